// The optimiser's part of the function report.
#include "OptimiserReport.h"

#include <cstring>

#include "FixedText.h"
#include "IoList.h"
#include "MultiParamList.h"
#include "NETCNF.h"
#include "Optimiser.h"
#include "PeakGraph.h"
#include "ZR32.h"

namespace {

using Lines = std::vector<McfReport::ReportLine>;

// Turns the stored rows of an optimiser into printable lines: one function reports the settings
// row, the other walks the rows of a reference section and prints two lines for each. The first of
// the two carries the unit and the message from ReportFlagMessage, the second the parameter texts
// that ParamColumn gets through OptimiserParameterText. Columns line up only because headings and
// values use matching fixed widths, with headings filled to 110 characters, so a width changed in
// one has to change in the other. Rows are found by key, and each walk checks that a row still
// belongs to its section.
std::string Pad(const std::string& s) { return s.size() < 110 ? s + std::string(110 - s.size(), ' ') : s; }

// Copies the bytes out because fields such as the float at offset 19 are not aligned. The offset
// counts from the start of the row, not of its content, and is not checked against the row's size.
template <typename T>
T At(const McfRow& r, size_t rowOffset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&r) + rowOffset, sizeof v);
    return v;
}
const uint8_t* RowBytes(const McfRow& r) { return reinterpret_cast<const uint8_t*>(&r); }

}  // namespace

// Tests run in a fixed order and a later hit replaces the text, while a conflict once set stays.
// 0x10 alone gives text 217 without conflict; 0x12 gives the same text, but with the conflict that
// 0x02 brought.
std::string ReportFlagMessage(uint16_t flags, bool& conflict) {
    std::string message;
    conflict = false;
    if (flags & kRefUnitMissing) message = LoadMcfText(213), conflict = true;
    const std::pair<uint16_t, int> kMessages[] = {{0x02, 214}, {0x04, 215}, {0x08, 216}, {0x10, 217}};
    for (const auto& [bit, text] : kMessages)
        if (flags & bit) {
            message = LoadMcfText(text);
            conflict = conflict || text != 217;
        }
    // These two count only while there is no conflict yet. With 0x300 the first one sets it, so
    // text 291 stays and 292 is not reached; with 0x110, text 291 replaces 217.
    if (!conflict && (flags & 0x100)) message = LoadMcfText(291), conflict = true;
    if (!conflict && (flags & 0x200)) message = LoadMcfText(292), conflict = true;
    return message;
}

namespace {

// Fills to 15 characters and a blank, 16 in all; a longer text is not cut and pushes the rest of
// the line right. Pass null when the letter is not wanted.
std::string ParamColumn(const char* zrcId, const char* desId, bool output, const uint8_t* group, char* letter) {
    std::string text;
    const char l = OptimiserParameterText(zrcId, desId, output, group, text);
    if (letter) *letter = l;
    return mcfreport::Format("%-15s ", text.c_str());
}

}  // namespace

// Finds the loop letter by searching the controller type's Input or Output keys for the group's
// second and third byte, then looks up the text. The two results are independent: the letter can
// be '?' while the text is found, and the other way round.
char OptimiserParameterText(const char* zrcId, const char* desId, bool output, const uint8_t* group,
                            std::string& text) {
    if (!group[0] && !group[1] && !group[2]) {
        text.clear();
        return '?';
    }
    const std::string section = Funct8Section(zrcId);
    std::string letters = ZrcTypeValue(section, "LoopId");
    if (letters.empty()) letters = "ABC";
    letters = letters.substr(0, 9);
    char found = '?';
    uint8_t blockType = group[0];
    for (size_t i = 0; i < letters.size() && found == '?'; ++i)
        for (int n = 1;; ++n) {
            char key[24];
            std::snprintf(key, sizeof key, "%s%d%c", output ? "Output" : "Input", n, letters[i]);
            const std::string value = ZrcTypeValue(section, key);
            if (value.empty()) break;
            uint8_t t = 0, b = 0, p = 0;
            // The block type is left out of the comparison. On a match the type from the ini file
            // replaces the group's own for the text lookup; without a match the group's stays.
            if (ParseParamRef(value, t, b, p) && b == group[1] && p == group[2]) {
                found = letters[i];
                blockType = t;
                break;
            }
        }
    std::string def, custom;
    text = LookupParamTexts(desId, blockType, group[1], group[2], def, custom) == 0 ? def : "???";
    return found;
}

// Offsets here count from the start of the row, so they must follow its stored layout. Labels are
// fetched by dialog and control number, and 1134 names a different control in each of the two
// dialogs.
Lines OptimiserSettingsReport(uint8_t number) {
    McfRow r{};
    if (ReadMcfRow(number, kSlotSettings, 1, 0, r, DbOpGetEqual) != 0) return {};
    auto mark = [](bool on) { return on ? 'X' : ' '; };
    const uint8_t* b = RowBytes(r);
    Lines out;
    auto item = [](int dialog, int control, const char* english) { return LoadDialogItemText(dialog, control, english); };
    out.push_back({item(IDD_OPTIMISER, 1151, "Suction pressure optimizer"), McfReport::kBold});
    out.push_back({mcfreport::Format("%s: %0.1f, %s: [%c]", item(IDD_OPTIMISER, 1153, "Actual offset").c_str(),
                                     At<float>(r, 19), item(IDD_OPTIMISER, 1134, "Po Offset disable").c_str(),
                                     mark(b[18] != 0))});
    out.push_back({""});
    out.push_back({LoadMcfText(436), McfReport::kBold});
    // The period is divided by 60 in whole numbers, so a stored 90 prints as 1. The filter value
    // is printed as stored.
    out.push_back({mcfreport::Format("%s: [%c],  %s: %d,  %s: %d,  %s: %d,  %s: %0.1f,  %s: %0.1f",
                                     item(IDD_OPTIMISER_ADVANCED, 1134, "Alarm enable").c_str(), mark(b[24] != 0),
                                     item(IDD_OPTIMISER_ADVANCED, 1158, "Alarm delay").c_str(), At<uint16_t>(r, 25),
                                     item(IDD_OPTIMISER_ADVANCED, 1154, "Period").c_str(), At<uint16_t>(r, 6) / 60,
                                     item(IDD_OPTIMISER_ADVANCED, 1155, "Filter").c_str(), At<uint16_t>(r, 8),
                                     item(IDD_OPTIMISER_ADVANCED, 1156, "Kp").c_str(), At<float>(r, 10),
                                     item(IDD_OPTIMISER_ADVANCED, 1157, "Tn").c_str(), At<float>(r, 14))});
    out.push_back({mcfreport::Format("%s %s: [%c]", item(IDD_OPTIMISER_ADVANCED, 1170, "Communication option").c_str(),
                                     item(IDD_OPTIMISER_ADVANCED, 1171, "Enable").c_str(), mark(b[27] == 1))});
    return out;
}

// Gives no lines at all, not even the caption, when the section has no row. For the compressor
// only the first row is printed; for the evaporators every row up to the first failed lookup.
Lines OptimiserReferenceReport(const char* gateway, uint8_t number, uint8_t slotType, uint8_t slot,
                               const std::string& caption) {
    McfRow r{};
    short st = ReadMcfRow(number, slotType, slot, 0, r, DbOpGetGreaterOrEqual);
    // Greater-or-equal and greater reads run on into the next section, so this test is what ends
    // the walk.
    auto ours = [&](const McfRow& row) {
        return row.byMCFNo == number && row.bySlotType == slotType && row.bySlotNo == slot;
    };
    if (st != 0 || !ours(r)) return {};
    const bool output = slotType == kSlotOutputs;
    Lines out;
    out.push_back({caption, McfReport::kBold});
    out.push_back({Pad(mcfreport::Format("%-6s/%-10s %-16s %-13s%19s%-30s", LoadMcfText(310).c_str(),
                                 LoadMcfText(output ? 411 : 402).c_str(), LoadMcfText(311).c_str(),
                                 LoadMcfText(314).c_str(), " ", LoadMcfText(313).c_str()))});
    const int italicRule = McfReport::kItalic | McfReport::kUnderline;
    if (output)
        out.push_back({Pad(mcfreport::Format("%10s %-15s %-15s %-15s %-15s %-15s %-15s", " ", LoadMcfText(412).c_str(),
                                     LoadMcfText(413).c_str(), LoadMcfText(414).c_str(), LoadMcfText(415).c_str(),
                                     LoadMcfText(416).c_str(), LoadMcfText(417).c_str())),
                       italicRule});
    else
        out.push_back({Pad(mcfreport::Format("%-10s %-15s  %-15s %-15s %-15s %-15s", LoadMcfText(400).c_str(),
                                     LoadMcfText(404).c_str(), LoadMcfText(407).c_str(), LoadMcfText(408).c_str(),
                                     LoadMcfText(409).c_str(), LoadMcfText(410).c_str())),
                       italicRule});
    out.push_back({""});
    int caseNumber = 0;
    while (st == 0 && ours(r)) {
        const McfRow row = r;
        bool conflict = false;
        const std::string message = ReportFlagMessage(row.wValue, conflict);
        std::string idCode, zrcId, desId;
        // A controller not found or not readable (the failure shown) ends the section.
        if (!(row.wValue & kRefUnitMissing) &&
            LookupFieldbusUnit(gateway, row.byIORef, &idCode, &zrcId, &desId, nullptr) != 0)
            break;
        char letter = '?';
        std::string values;
        if (output) {
            values = std::string(11, ' ') + ParamColumn(zrcId.c_str(), desId.c_str(), true, row.byContent, &letter);
            // The compressor's five input groups are not in its own row but in the first inputs
            // row of slot 2, four bytes each.
            McfRow loop{};
            const short ls = ReadMcfRow(number, kSlotInputs, 2, 0, loop, DbOpGetGreaterOrEqual);
            const bool have = ls == 0 && loop.byMCFNo == number && loop.bySlotType == kSlotInputs && loop.bySlotNo == 2;
            for (int g = 0; g < 5; ++g) {
                const uint8_t none[4] = {};
                // Without that row the zero group gives blank columns, which keeps the line's
                // layout. The letter shown is the output's, so none is asked for here.
                values += ParamColumn(zrcId.c_str(), desId.c_str(), false, have ? loop.byContent + 4 * g : none, nullptr);
            }
        } else {
            ++caseNumber;
            // The evaporators' rows of settings slot 2 hold 20 cases each, in key
            // order (the editor numbers them from 1, an upload from 0).
            const int c = caseNumber - 1;
            int minutes = 0;
            McfRow delays{};
            short ds = ReadMcfRow(number, kSlotSettings, 2, 0, delays, DbOpGetGreaterOrEqual);
            // Goes one row on for each 20 cases. The walk may leave the section or fail, so the
            // key is checked again afterwards.
            for (int k = 0; k < c / 20 && ds == 0; ++k)
                ds = ReadMcfRow(delays.byMCFNo, delays.bySlotType, delays.bySlotNo, delays.byIORef, delays, DbOpGetGreater);
            if (c < 60 && ds == 0 && delays.byMCFNo == number && delays.bySlotType == kSlotSettings && delays.bySlotNo == 2)
                minutes = At<uint16_t>(delays, static_cast<size_t>(10 + 5 * (c % 20))) / 60;
            values = mcfreport::Format("-------%-3d %3d %13s", caseNumber, minutes, "");
            for (int g = 0; g < 4; ++g) {
                char l = '?';
                values += ParamColumn(zrcId.c_str(), desId.c_str(), false, row.byContent + 4 * g, &l);
                // Four groups are printed, but the letter on the first line comes from the first
                // group alone.
                if (g == 0) letter = l;
            }
        }
        // An exclamation mark in front flags a row in conflict.
        out.push_back({mcfreport::Format("%-2s%3d%1c %10s %-16s %-13s%19s%-30s", conflict ? "!" : " ", row.byIORef, letter, " ",
                                 idCode.c_str(), zrcId.c_str(), " ", message.c_str())});
        out.push_back({values, McfReport::kItalic});
        if (output) break;
        // Steps on from the key of the row just printed, so the delay reads made in between do not
        // disturb the walk.
        st = ReadMcfRow(row.byMCFNo, row.bySlotType, row.bySlotNo, row.byIORef, r, DbOpGetGreater);
    }
    return out;
}
