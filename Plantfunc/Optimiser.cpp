// The suction-pressure optimiser: settings row, evaporator and compressor
// lists on MCDEF, change-log lines.
#include "Optimiser.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "FixedText.h"
#include "ZR32.h"

namespace {

// Goes through memcpy because fields sit at odd offsets in the row, such as the float at 13, where
// a direct typed read would be misaligned. Nothing checks the range, so `at` plus the size of T
// must stay inside byContent.
template <typename T>
T DataAt(const McfRow& r, size_t at) {
    T v;
    std::memcpy(&v, r.byContent + at, sizeof v);
    return v;
}
// Callers name T explicitly, so the stored width follows the row layout and not the type of the
// argument.
template <typename T>
void PutAt(McfRow& r, size_t at, T v) {
    std::memcpy(r.byContent + at, &v, sizeof v);
}

// Just the value 1 reads as on; 0 and 255 both give text 1132.
std::string OnOff(int v) { return LoadMcfText(v == 1 ? 1131 : 1132); }

}  // namespace

// The offsets here and in PutOptimiserSettings describe the same layout and must be changed
// together. Multi-byte fields are taken in the machine's own byte order.
OptimiserSettings OptimiserSettingsOfRow(const McfRow& row) {
    OptimiserSettings s;
    // The row holds seconds and the editor minutes. Integer division drops a remainder: 1200 gives
    // 20, and so does 1230, which is then written back as 1200.
    s.period = static_cast<int16_t>(DataAt<uint16_t>(row, 0) / 60);
    s.filter = static_cast<int16_t>(DataAt<uint16_t>(row, 2));
    s.kp = DataAt<float>(row, 4);
    s.tn = DataAt<float>(row, 8);
    s.offsetDisable = row.byContent[12];
    // Adding 0.5 before the cut rounds a positive value: 9.96 becomes 99.6, then 100.1, is cut to
    // 100 and gives 10.0.
    s.actualOffset = static_cast<float>(std::trunc(DataAt<float>(row, 13) * 10.0 + 0.5) / 10.0);
    s.compressorSection = row.byContent[17];
    s.alarmEnable = row.byContent[18];
    s.alarmDelay = static_cast<int16_t>(DataAt<uint16_t>(row, 19));
    s.commOption = row.byContent[21];
    return s;
}

// The section comes in as its own argument, and s.compressorSection is ignored, because the letter
// in the compressor list decides it at saving. Bytes 13 to 16 are not touched, so an existing row
// has to be read before it is passed in.
void PutOptimiserSettings(McfRow& row, const OptimiserSettings& s, uint8_t compressorSection) {
    PutAt<uint16_t>(row, 0, static_cast<uint16_t>(s.period * 60));
    PutAt<uint16_t>(row, 2, static_cast<uint16_t>(s.filter));
    PutAt<float>(row, 4, s.kp);
    PutAt<float>(row, 8, s.tn);
    row.byContent[12] = static_cast<uint8_t>(s.offsetDisable);
    row.byContent[17] = compressorSection;
    row.byContent[18] = static_cast<uint8_t>(s.alarmEnable);
    PutAt<uint16_t>(row, 19, static_cast<uint16_t>(s.alarmDelay));
    row.byContent[21] = static_cast<uint8_t>(s.commOption);
}

// ---- evaporators ----

CEvaporatorList::CEvaporatorList() : CMultiParmList(1) {
    columns = {{400, 20, kColPosition}, {401, 37, kColNode},  {402, 38, kColLetter},  {403, 86, kColIdCode},
               {404, 67, kColDefrostDelay}, {405, 87, kColZrcId}, {406, 68, kColMessage}, {407, 65, kColInput1},
               {408, 70, kColInput2}, {409, 70, kColInput3}, {410, 70, kColInput4}};
}

// The base class fills the items first; the rows of settings slot 2 then add delay and letter to
// them in list order. Items beyond the last stored entry keep what the base load gave them.
int CEvaporatorList::LoadFromMcdef(const char* network, uint8_t number, uint8_t slotType) {
    if (!CMultiParmList::LoadFromMcdef(network, number, slotType)) return 0;
    McfRow row{};
    short st = ReadMcfRow(number, kSlotSettings, 2, 0, row, DbOpGetGreaterOrEqual);
    size_t k = 0;
    // The read may land on a row of another slot or function, so the key is compared on each
    // round. The walk also ends once every item has had its entry.
    while (st == 0 && row.byMCFNo == number && row.bySlotType == kSlotSettings && row.bySlotNo == 2 &&
           k < items.size()) {
        for (const LoadEntry& e : RowEntries(row)) {
            if (k >= items.size()) break;
            EXTRALISTBOXDATA& d = items[k].data;
            // An entry counts for item k only if node and position both agree. Position 1, section
            // 2 and delay 1800 give the second item the letter C and 30 minutes. Otherwise the
            // delay is left alone and the letter is searched for if the node still fits, or shown
            // as '?'.
            if (e.node == d.node && e.position == k) {
                d.defrostDelay = e.value;
                d.letter = static_cast<char>('A' + e.section);
            } else {
                const int l = e.node == d.node ? FindLoopLetter(d) : 255;
                d.letter = l < 255 ? static_cast<char>('A' + l) : '?';
            }
            ++k;
        }
        st = DbRelGetC("MCDEF", 0, &row, sizeof row, DbOpGetNext, 0);
    }
    // 4 and 9 mean that no further row was found, which is a normal end of the walk; another
    // non-zero status is reported and fails the load.
    if (st != 0 && st != 4 && st != 9) {
        ReportDbError("MCDEF", st);
        return 0;
    }
    Redraw();
    return 1;
}

int CEvaporatorList::SaveToMcdef(int type, uint8_t number, uint8_t mode) {
    if (mode == 1) return CMultiParmList::SaveToMcdef(type, number, kSlotInputs);
    if (mode != 4) return 0;
    // Three rows hold every evaporator a function may have; more is refused
    // rather than cut.
    if (items.size() > static_cast<size_t>(kMaxEvaporators)) return 0;
    // The old rows go only after the size check, so a refused list leaves the stored ones as they
    // were.
    if (!DeleteMcdefRows(number, kSlotSettings, 2)) return 0;
    // Rows count from 1 and take 20 entries each: 45 evaporators give rows of 20, 20 and 5. The
    // stored position is the index in the whole list, so row 2 starts with position 20, which is
    // what the load compares with its running k.
    for (size_t first = 0, row = 1; first < items.size(); first += kEntriesPerRow, ++row) {
        LoadEntry entries[kEntriesPerRow] = {};
        int n = 0;
        for (size_t i = first; i < items.size() && n < kEntriesPerRow; ++i, ++n) {
            const EXTRALISTBOXDATA& d = items[i].data;
            entries[n] = {static_cast<uint8_t>(i), d.node, static_cast<uint8_t>(d.letter - 'A'), d.defrostDelay};
        }
        McfRow r = McfRowKey(number, kSlotSettings, 2, static_cast<uint8_t>(row));
        PutRowEntries(r, entries, n);
        const short st = DbInsertC("MCDEF", 0, &r, sizeof r);
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return 0;
        }
    }
    return 1;
}

// ---- compressor ----

CCompList::CCompList() : CMultiParmList(2) {
    columns = {{310, 37, kColNode},     {411, 41, kColLetter},   {311, 84, kColIdCode},   {314, 86, kColZrcId},
               {406, 86, kColMessage},  {412, 68, kColOutput},   {413, 65, kColInput1b},  {414, 70, kColInput2b},
               {415, 70, kColInput3b},  {416, 70, kColInput4b},  {417, 70, kColInput5}};
}

// The third argument is a mode here, not a slot type. Mode 1 has to run first, since it creates
// the item that mode 2 completes.
int CCompList::LoadFromMcdef(const char* network, uint8_t number, uint8_t mode) {
    if (mode == 1) {
        if (!CMultiParmList::LoadFromMcdef(network, number, kSlotInputs)) return 0;
        if (!items.empty()) {
            const int l = FindLoopLetter(items[0].data);
            items[0].data.letter = l > 254 ? '?' : static_cast<char>('A' + l);
            Redraw();
        }
        return 1;
    }
    if (mode != 2) return 0;
    // Without a compressor there is nothing to attach an output to, and that counts as success.
    if (items.empty()) return 1;
    McfRow row{};
    // Output rows are keyed by node in the last key part, so a search from 0 upwards finds the row
    // without knowing the node. The key test below rejects a row that belongs elsewhere.
    const short st = ReadMcfRow(number, kSlotOutputs, 1, 0, row, DbOpGetGreaterOrEqual);
    if (st != 0 && st != 4 && st != 9) {
        ReportDbError("MCDEF", st);
        return 0;
    }
    if (st == 0 && row.byMCFNo == number && row.bySlotType == kSlotOutputs && row.bySlotNo == 1) {
        EXTRALISTBOXDATA& d = items[0].data;
        std::memcpy(&d.output, row.byContent, 4);
        const std::string desId = zrfixed::Text(d.desId);
        LookupMultiParmTexts(desId.c_str(), d.output);
        Redraw();
    }
    return 1;
}

int CCompList::SaveToMcdef(int type, uint8_t number, uint8_t mode) {
    if (mode == 1) return CMultiParmList::SaveToMcdef(type, number, kSlotInputs);
    // A function type without an output of this kind is turned down before any row is deleted.
    if (mode != 2 || GetMcfIoDescriptor(type, false, 1).byKind == 0) return 0;
    if (!DeleteMcdefRows(number, kSlotOutputs, 1)) return 0;
    for (const Item& it : items) {
        const EXTRALISTBOXDATA& d = it.data;
        const std::string zrcId = zrfixed::Text(d.zrcId);
        const uint16_t check = McfIdChecksum(32, zrcId.c_str());
        McfRow r = McfRowKey(number, kSlotOutputs, 1, d.node);
        std::memcpy(r.byContent, &d.output, 4);
        std::memcpy(r.byContent + 4, &check, 2);
        short st = DbInsertC("MCDEF", 0, &r, sizeof r);
        // The entry name ends in the section letter, for example "Output2A", so the letter must be
        // set before this save. Only a text that parses as a parameter reference leads to a row in
        // slot 2.
        const std::string second =
            ZrcTypeValue(Funct8Section(zrcId.c_str()), std::string("Output2") + d.letter);
        uint8_t t = 0, b = 0, p = 0;
        if (st == 0 && ParseParamRef(second, t, b, p)) {
            if (!DeleteMcdefRows(number, kSlotOutputs, 2)) return 0;
            McfRow two = McfRowKey(number, kSlotOutputs, 2, d.node);
            two.byContent[0] = t, two.byContent[1] = b, two.byContent[2] = p, two.byContent[3] = 0xF9;
            std::memcpy(two.byContent + 4, &check, 2);
            st = DbInsertC("MCDEF", 0, &two, sizeof two);
        }
        // One check serves both inserts: a failure in slot 1 skips the block above and arrives
        // here unchanged.
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return 0;
        }
    }
    return 1;
}

// ---- change log ----

std::vector<std::string> OptimiserLogLines(const OptimiserLogInput& in) {
    // An empty result tells the caller that none of these fields changed.
    std::vector<std::string> lines;
    char t[300];
    if (in.nameAtStart != in.nameSaved) {
        std::snprintf(t, sizeof t, "%s: %s -> %s", LoadMcfText(1130).c_str(), in.nameAtStart.c_str(),
                      in.nameSaved.c_str());
        lines.push_back(t);
    }
    if (in.before.offsetDisable != in.after.offsetDisable) {
        std::snprintf(t, sizeof t, "%s %s -> %s", LoadMcfText(436).c_str(), OnOff(in.before.offsetDisable).c_str(),
                      OnOff(in.after.offsetDisable).c_str());
        lines.push_back(t);
    }
    if (in.before.alarmEnable != in.after.alarmEnable) {
        std::snprintf(t, sizeof t, "%s %s -> %s", LoadMcfText(437).c_str(), OnOff(in.before.alarmEnable).c_str(),
                      OnOff(in.after.alarmEnable).c_str());
        lines.push_back(t);
    }
    if (in.before.alarmDelay != in.after.alarmDelay) {
        std::snprintf(t, sizeof t, "%s %d -> %d", LoadMcfText(438).c_str(), in.before.alarmDelay, in.after.alarmDelay);
        lines.push_back(t);
    }
    // Alarm values are edited among the advanced settings too, so a delay changed there from 240
    // to 300 gives its own line and this general one.
    if (in.advancedChanged) lines.push_back(LoadMcfText(436) + " " + LoadMcfText(1124));
    if (in.delaysChanged) lines.push_back(LoadMcfText(404) + " " + LoadMcfText(1124));
    return lines;
}
