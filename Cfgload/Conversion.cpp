// Description update and parameter-file conversion: the checks of the
// dialog's fields, the rebuilding of the target's rows, the value look-up in
// the old parameter file, the new file and the printed report.
#include "Conversion.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

#include "Cfgload.h"
#include "CommonHelpers.h"
#include "DescriptionFile.h"
#include "ListPrint.h"
#include "NetcnfAccess.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "zrplatform/paths.h"

// Carries the settings of a stored description or a parameter file over to the rows of a target
// description held in TMPDES, and reports the rows that found no counterpart. The field checks
// resolve what the user typed and leave the source path in g_Convert. ConvertIntoTemp then updates
// TMPDES for a parameter file, or inserts a new description into ZRCDES, and fills the status
// list. WriteParamFileFromDescription reads the updated TMPDES rows and PrintConversionReport
// reads the status list, so both have to run after it. Folder, ids, names and type pass between
// the steps through g_Convert.
ConversionState g_Convert;

namespace {


// Reads at most max characters; the extra byte is for the terminator, which GetDlgItemText counts
// in its limit.
std::string ControlText(HWND dialog, int control, size_t max) {
    std::vector<char> b(max + 1, 0);
    GetDlgItemText(dialog, control, b.data(), static_cast<int>(b.size()));
    std::string s = b.data();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string IdText(const char* id) { return Trimmed(id, 13); }

// The field is 14 bytes: at most 13 characters are copied, so the last byte stays zero and a
// longer id is cut.
void PutId(char* out, const std::string& id) {
    std::memset(out, 0, 14);
    std::memcpy(out, id.data(), std::min<size_t>(id.size(), 13));
}

bool HasFolder(const std::string& name) { return name.find_first_of("\\:/") != std::string::npos; }

#pragma pack(push, 1)
// Packed, because the structure is passed byte for byte as the search key: 14 bytes of id, then
// the group, 16 in all.
struct DesKey0 {
    char desId[14];
    int16_t group;
};
#pragma pack(pop)

// The first ZRCDES row at or after (id, group 0).
bool FirstRowFrom(const std::string& id, ZRCDES& row) {
    DesKey0 key{};
    std::memcpy(key.desId, id.data(), std::min<size_t>(id.size(), 13));
    // The row found may belong to the next id when the wanted one is not stored, so callers must
    // compare szDesId before using it.
    return DbGetC("ZRCDES", 0, &key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0) == 0;
}

// Fills four controls with consecutive numbers starting at first; a null row blanks them. The
// strings in own must live until the last loop, since texts only points into them.
void SetTexts(HWND dialog, int first, const ZRCDES* r) {
    const char* texts[4] = {"", "", "", ""};
    std::string own[4];
    if (r) {
        own[0] = Trimmed(r->szGrpText, sizeof r->szGrpText);
        own[1] = Trimmed(r->szParText, sizeof r->szParText);
        own[2] = Trimmed(r->szGrpDefText, sizeof r->szGrpDefText);
        own[3] = Trimmed(r->szParDefText, sizeof r->szParDefText);
        for (int i = 0; i < 4; ++i) texts[i] = own[i].c_str();
    }
    for (int i = 0; i < 4; ++i) SetDlgItemText(dialog, first + i, texts[i]);
}

// The whole field is cleared first so that no remains of a longer text stay in the stored row.
// Text is cut to N - 1 characters to keep a terminator.
template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Turns blank padding into zeros, so that texts differing only in their padding compare equal in
// the strncmp of ConvertIntoTemp.
void TrimField(char* field, size_t width) {
    const std::string t = Trimmed(field, width);
    std::memset(field, 0, width);
    std::memcpy(field, t.data(), t.size());
}

using ParamKey = std::tuple<int, int, int, int>;
// Two rows are counterparts when block type, block number, parameter number and group agree. The
// parameter type is not part of the key.
ParamKey KeyOf(const ZRCDES& r) { return {r.iBlockType, r.iBlockNo, r.iParNo, r.iGrp}; }

}  // namespace

// Answers 1 when the field can be used and 0 once the user has been told why not. outId receives
// the controller id of the description, not the description id; for a new name, which has no row
// yet, it receives the entered id. mustBeNew has no effect for a parameter file.
int CheckConvertField(HWND dialog, int control, bool mustBeNew, int expectedKind, char* outId) {
    const std::string text = ControlText(dialog, control, 33);
    int kind = 0;
    char id[14] = {};
    if (expectedKind == kKindParamFile) {
        // A bare name is appended directly to the folder, so g_Convert.folder has to end with a
        // separator. No extension is added here.
        const std::string path = HasFolder(text) ? text : g_Convert.folder + text;
        ZrcParamFile file;
        // A file that is not of this kind or whose records overrun their
        // length counts as damaged, as one whose sum is wrong.
        const int refusal = ReadZrcFile(path, &file);
        if (refusal == 252) {
            CfgMessageBox(dialog, CfgText(252), MB_OK | MB_ICONINFORMATION, CfgText(575));
            return 0;
        }
        if (refusal != 0) {
            CfgMessageBox(dialog, CfgText(259), MB_OK | MB_ICONWARNING, CfgText(575));
            return 0;
        }
        // Set only after the file was read without refusal; ConvertIntoTemp opens this path again.
        g_Convert.sourcePath = path;
        std::memcpy(id, file.header.id, sizeof id);
        id[13] = 0;
        kind = kDesDefault;
    } else {
        ParseDesIdFromDisplay(kind, id, text.c_str());
    }
    const std::string wanted = IdText(id);
    ZRCDES found{};
    // The search can stop at a neighbour: asking for "ABC" may give the first row of "ABD", so the
    // ids are compared as well.
    const bool exists = kind != kDesSpecial && !wanted.empty() && FirstRowFrom(wanted, found) &&
                        IdText(found.szDesId) == wanted;
    int message = 0;
    std::string extra;
    if (kind == kDesDefault || kind == kDesCustom) {
        if (expectedKind != kKindParamFile) {
            if (mustBeNew && exists) message = 702;
            if (!mustBeNew && !exists) message = 703, extra = "\n[" + wanted + "]";
        }
        // The kind checks come last and override the messages above. An unknown default id in a
        // field for custom ones first gets 703 with its id, then ends as 704 with the id removed.
        if (kind == kDesDefault && expectedKind == kDesCustom) message = 704, extra.clear();
        if (kind == kDesCustom && expectedKind == kDesDefault) message = 701, extra.clear();
    } else if (kind == kDesIllegal) {
        message = 526;
    } else if (kind == kDesTooLong) {
        message = 748;
    } else {
        return 0;  // special characters: already told
    }
    if (message) {
        CfgMessageBox(dialog, CfgText(message) + extra, MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(dialog, control));
        return 0;
    }
    // The controller id of the description found; a parameter file whose
    // description is not stored keeps its own id rather than a neighbour's.
    if (outId) PutId(outId, exists ? IdText(found.szZRCId) : wanted);
    return 1;
}

// Answers 1 when the file may be written: the name is bare and either nothing has that name yet or
// the user agreed to replace it.
int CheckParamFileTarget(HWND dialog, int control) {
    const std::string name = ControlText(dialog, control, 33);
    if (name.empty() || HasFolder(name)) {
        CfgMessageBox(dialog, CfgText(258), MB_OK | MB_ICONINFORMATION, CfgText(575));
        return 0;
    }
    const std::string path = g_Convert.folder + name + ".zrc";
    std::error_code ec;
    if (!std::filesystem::exists(zrm::map_path(path), ec)) return 1;
    return CfgMessageBox(dialog, CfgText(251), MB_YESNO | MB_ICONWARNING, CfgText(576)) == IDYES ? 1 : 0;
}

// The value is cleared before the search, so a caller that ignores the answer 0 gets zeros rather
// than old data.
int LookupZrcValue(const ZrcEntryIndex& file, int blockType, int blockNo, int parNo, int parType, DesValue* value) {
    *value = DesValue{};
    const uint8_t* e = file.Find(static_cast<uint8_t>(blockType), static_cast<uint8_t>(blockNo),
                                 static_cast<uint8_t>(parNo), static_cast<uint8_t>(parType));
    if (!e) return 0;
    ApplyEntryToData(e, value);
    return 1;
}

std::string FormatZrcValue(int parType, const DesValue& v) {
    switch (parType) {
    case 246: case 247: return CfgFormat("%ld", static_cast<long>(v.lVal));
    // Only 0 and 1 have texts; other byte values are shown as numbers.
    case 248:
        if (v.bVal == 0) return g_Convert.offText;
        if (v.bVal == 1) return g_Convert.onText;
        return CfgFormat("%d", v.bVal);
    case 249: return CfgFormat("%d", v.iVal);
    case 250: return CfgFormat("%.2f", static_cast<double>(v.flVal));
    // The time is a count of minutes: 125 gives 125 / 60 = 2 and 125 % 60 = 5, shown as "02:05".
    case 251: return CfgFormat("%02d:%02d", v.tVal / 60, v.tVal % 60);
    case 252: return CfgFormat("%u", static_cast<unsigned>(v.wVal));
    default: return "";
    }
}

// For a parameter file the TMPDES rows are changed in place; for a custom description they are
// only the pattern, and the results go to ZRCDES under g_Convert.resultId. The status list is not
// emptied at the start, so the caller has to hand it over empty.
void ConvertIntoTemp(HWND dialog, const char* sourceId, const char* targetId, int type) {
    WaitCursor wait;
    HWND list = GetDlgItem(dialog, IDC_STATUSLIST);
    ZrcParamFile file;
    ZrcEntryIndex index;
    if (type == kConvertParamFile) {
        if (ReadZrcFile(g_Convert.sourcePath, &file) != 0) {
            CfgMessageBox(dialog, CfgText(252), MB_OK | MB_ICONINFORMATION, CfgText(575));
            return;
        }
        index.Build(file.records.data(), file.records.size());
    }
    // The source's rows by parameter and by group, read once.
    std::map<ParamKey, ZRCDES> sourceRows;
    std::map<int, ZRCDES> sourceGroups;
    for (const ZRCDES& s : ReadDescriptionRows(sourceId)) {
        sourceRows.emplace(KeyOf(s), s);
        // emplace keeps the first entry for a key, so the first row read of a group supplies the
        // group's text and level.
        sourceGroups.emplace(s.iGrp, s);
    }
    // The rows are read completely before the first write, so updating TMPDES in the loop cannot
    // disturb the reading.
    const std::vector<ZRCDES> targetRows = ReadDescriptionRows(targetId, "TMPDES");
    auto body = [&] {
        int lastGroup = -1;
        std::string groupText;
        int16_t groupLevel = 0;
        for (ZRCDES t : targetRows) {
            TrimField(t.szGrpText, sizeof t.szGrpText);
            TrimField(t.szParText, sizeof t.szParText);
            // Group values are worked out once when the group changes. Without a fitting source
            // group the default text stays empty and the level is the target's own.
            if (t.iGrp != lastGroup) {
                lastGroup = t.iGrp;
                groupText.clear();
                groupLevel = t.iGrpAut;
                if (auto g = sourceGroups.find(t.iGrp); g != sourceGroups.end()) {
                    const ZRCDES& s = g->second;
                    // An equal group number is not enough: the text must agree too, or both rows
                    // must come from the same controller id, in which case a reworded text does no
                    // harm.
                    if (Trimmed(s.szGrpText, sizeof s.szGrpText) == Trimmed(t.szGrpText, sizeof t.szGrpText) ||
                        std::strncmp(s.szZRCId, t.szZRCId, sizeof s.szZRCId) == 0) {
                        groupText = Trimmed(s.szGrpDefText, sizeof s.szGrpDefText);
                        groupLevel = s.iGrpAut;
                    }
                }
            }
            ZRCDES s{};
            const auto found = sourceRows.find(KeyOf(t));
            if (found != sourceRows.end()) {
                s = found->second;
                TrimField(s.szParText, sizeof s.szParText);
            }
            bool match = found != sourceRows.end() &&
                         (std::strncmp(s.szParText, t.szParText, sizeof s.szParText) == 0 ||
                          std::strncmp(s.szZRCId, t.szZRCId, sizeof s.szZRCId) == 0);
            // For a parameter file the stored description supplies only texts and flags; the value
            // of a row with fAtt 1 comes from the file. If the file has no such entry, the row
            // counts as unmatched and nothing of it is carried over.
            if (match && type == kConvertParamFile && s.fAtt == 1) {
                DesValue v{};
                if (LookupZrcValue(index, s.iBlockType, s.iBlockNo, s.iParNo, s.byParType, &v)) s.Data = v;
                else match = false;
            }
            if (match) {
                // Only the default text, flags and value move across. Address, parameter type and
                // the parameter's own text stay those of the target.
                std::memcpy(t.szParDefText, s.szParDefText, sizeof t.szParDefText);
                t.fAPrio = s.fAPrio;
                t.fCustom1 = s.fCustom1;
                t.fCustom2 = s.fCustom2;
                t.Data = s.Data;
                SetTexts(dialog, IDC_SOURCETEXTS, &s);
            } else {
                SetTexts(dialog, IDC_SOURCETEXTS, nullptr);
            }
            // The id changes only for a new description. A parameter-file row must keep its TMPDES
            // address, or the update below would not find it.
            if (type == kConvertCustom) {
                std::memcpy(t.szDesId, g_Convert.resultId, sizeof t.szDesId);
                PutText(t.szGrpDefText, groupText);
                t.iGrpAut = groupLevel;
                SetTexts(dialog, IDC_TARGETTEXTS, &t);
            }
            if (HWND bar = GetDlgItem(dialog, IDC_CONVBAR)) SendMessage(bar, PBM_STEPIT, 0, 0);
            // Dialog messages are handled here in the middle of the run, for a new description
            // even inside the open transaction.
            PumpWaitingMessages();
            // The row of the target by its whole address (key 1): key 0 would
            // name every row of its group.
            const short written = type == kConvertParamFile ? DbUpdateC("TMPDES", 1, &t, sizeof t)
                                                            : DbInsertC("ZRCDES", 0, &t, sizeof t);
            // The first failed write ends the run. For a new description this undoes the
            // transaction; for a parameter file the TMPDES rows already updated stay changed.
            if (written != 0) return false;
            // For a parameter file only rows with fAtt 1 outside group 0 are reported, the same
            // ones WriteParamFileFromDescription puts into the file.
            if (!match && (type == kConvertCustom || (t.fAtt == 1 && t.iGrp != 0))) {
                std::string value;
                if (type == kConvertParamFile) {
                    DesValue v{};
                    // Looks up the target's own address, so the line shows what the old file holds
                    // there although it was not taken over; with no entry it shows the zero value.
                    LookupZrcValue(index, t.iBlockType, t.iBlockNo, t.iParNo, t.byParType, &v);
                    value = FormatZrcValue(t.byParType, v);
                }
                // 705 means the target row has no text, 707 that there is no source row or it has
                // no text, and 706 that both have texts but the row was not carried over. s stays
                // zeroed when no source row was found, which makes the 707 test work.
                const int status = !t.szParText[0] ? 705 : !s.szParText[0] ? 707 : 706;
                const std::string line =
                    CfgFormat("%-30.30s,%-20.20s,%-20.20s, %-10.10s : %s", t.szGrpText, s.szParText, t.szParText,
                           value.c_str(), CfgText(status, 21).c_str());
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            }
        }
        return true;
    };
    // A new description goes in whole or not at all.
    const bool ok = type == kConvertCustom ? netcnf::InTransaction(body) : body();
    if (!ok) {
        // Lines collected before the failure would describe a result that does not stand, so they
        // are dropped.
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        CfgMessageBox(dialog, CfgText(267), MB_OK | MB_ICONINFORMATION, CfgText(575));
        return;
    }
    // An empty list means everything was carried over; the line added here also gives the printed
    // report a body.
    if (SendMessage(list, LB_GETCOUNT, 0, 0) == 0) {
        const std::string none = CfgText(708);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
    }
}

// Answers 1 once the file is written. Without rows in TMPDES the file is still requested, with a
// zeroed id and no records.
int WriteParamFileFromDescription(HWND dialog) {
    WaitCursor wait;
    const std::string path = g_Convert.folder + g_Convert.resultName + ".ZRC";
    const std::vector<ZRCDES> rows = ReadDescriptionRows(g_Convert.targetId, "TMPDES");
    char id[14] = {};
    if (!rows.empty()) std::memcpy(id, rows.front().szZRCId, sizeof id);
    std::vector<FieldbusRequest> records;
    FieldbusRequest record{};
    for (const ZRCDES& r : rows) {
        if (std::strncmp(r.szDesId, rows.front().szDesId, sizeof r.szDesId) != 0) break;
        if (r.fAtt != 1 || r.iGrp == 0) continue;
        // A refused entry means the record is full: it is stored and the same row goes into a
        // fresh one. Without the second call that row would be lost.
        if (!AppendValueEntry(&record, r)) {
            records.push_back(record);
            record = FieldbusRequest{};
            AppendValueEntry(&record, r);
        }
    }
    // The last record is usually only partly filled and would be missing without this; the test
    // keeps out one that received no entry.
    if (record.data[1] > 0) records.push_back(record);
    const int failure = WriteZrcFile(path, id, records);
    if (failure == 0) return 1;
    // 259 is shown with text 267. Other failures answer 0 without a message from here.
    if (failure == 257 || failure == 259)
        CfgMessageBox(dialog, CfgText(failure == 257 ? 257 : 267), MB_OK | MB_ICONINFORMATION);
    return 0;
}

// ---- the report ----

namespace {

void PrintText(const std::string& line) { Prnt000PrintLine(line.c_str(), static_cast<int>(line.size())); }

HFONT ReportFont() { return Prnt000SelectFont(Prnt000GetDC(), 8, 400, 1, "MS Sans Serif"); }

}  // namespace

void PrintReportHeader(int page) {
    std::string user, initials;
    PrintingUser(user, initials);
    DateTimeText now{};
    GetNowText(reinterpret_cast<char*>(&now));
    PrintText(CfgText(709));
    PrintText(CfgFormat("%s : %s   [%s]   %4s.%2s.%2s  %2s:%2s  %5.6s %u", CfgText(480).c_str(), user.c_str(),
                     initials.c_str(), now.szYear, now.szMonth, now.szDay, now.szHour, now.szMinute,
                     CfgText(481).c_str(), static_cast<unsigned>(page)));
    PrintText("");
}

void PrintReportColumns() {
    const bool file = g_Convert.type == kConvertParamFile;
    PrintText(CfgFormat(file ? "%s %s -> %s.zrc [%s]" : "%s %s -> %s [%s]", CfgText(735).c_str(),
                     g_Convert.sourceText.c_str(), g_Convert.resultName.c_str(), g_Convert.targetShown.c_str()));
    const std::string controller = IdText(g_Convert.sourceZrcId);
    const std::string columns =
        file ? CfgFormat("%-30s [%-13s  <->  %-13s]      %-10.10s   %-20s", CfgText(730).c_str(), controller.c_str(),
                      g_Convert.targetShown.c_str(), CfgText(732).c_str(), CfgText(733).c_str())
             : CfgFormat("%-30s [%-13s  <->  %-13s]                    %-20s", CfgText(730).c_str(), controller.c_str(),
                      g_Convert.targetShown.c_str(), CfgText(733).c_str());
    PrintText(columns);
    // The rule is as long as the heading actually printed, which varies with the loaded texts.
    PrintText(std::string(columns.size(), '='));
}

// Answers 0 after printing, otherwise the code of the step that stopped it. Opening may answer 0
// or 1 to go on; 2 ends without a message. Once the printer is open, each way out closes it.
int PrintConversionReport(HWND dialog) {
    const int opened = Prnt000OpenPrinter(1, TeskIniFile());
    if (opened == 2) {
        Prnt000ClosePrinter();
        return opened;
    }
    if (opened != 0 && opened != 1) {
        CfgMessageBox(dialog, CfgText(484), MB_OK | MB_ICONWARNING);
        return opened;
    }
    const int started = Prnt000StartDoc(CfgText(709).c_str());
    if (started != 0) {
        Prnt000ClosePrinter();
        return started;
    }
    // The font has to be selected before the lines per page are asked for, since that number
    // depends on it.
    HFONT font = ReportFont();
    // The lines of a page in the report's font.
    const int perPage = Prnt000GetLinesPerPage();
    int page = 1;
    PrintReportHeader(page);
    PrintReportColumns();
    HWND list = GetDlgItem(dialog, IDC_STATUSLIST);
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT is given no buffer size, so list lines must stay under 300 characters. Those
        // of ConvertIntoTemp have 87 characters before the status text.
        char line[300] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
        PrintText(line);
        // With 60 lines per page the break comes once the line number reaches 59. The test on i
        // prevents a last page with nothing but headings.
        if (i + 1 < n && Prnt000GetLineNo() >= perPage - 1) {
            if (font) DeleteObject(font);
            Prnt000NewPage();
            font = ReportFont();
            PrintReportHeader(++page);
            PrintReportColumns();
        }
    }
    if (font) DeleteObject(font);
    Prnt000EndDoc();
    Prnt000ClosePrinter();
    return 0;
}
