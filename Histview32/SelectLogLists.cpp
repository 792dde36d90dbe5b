// The log types, logs and parameters of the Select Log dialog.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "LogLoader.h"
#include "NETCNF.h"
#include "SelectLog.h"
#include "Settings.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCDES.h"

namespace {

using zrsql::QuoteField;
using zrsql::QuoteText;

struct LogTypeItem {
    int text;
    int first, last;  // first-generation range of log types; -1 any second-generation type
};
// Field-bus units: types 0 PC, 1 trend, 2 service, 3 food safety.
constexpr LogTypeItem kFieldbusTypes[] = {{810, 0, 3}, {811, 0, 0}, {812, 2, 3}, {814, 2, 2}, {815, 3, 3}, {813, 1, 1}};
// System managers: the filter on byLogType (-1 any).
constexpr LogTypeItem kManagerTypes[] = {{810, -1, -1}, {817, -1, -1}, {814, 1, 1}, {815, 0, 0}, {813, 2, 2}};

const char* FirstTable() { return LogTableList[g_DbSelect < kMaxLogTables ? g_DbSelect : 0]; }
const char* SecondTable() { return LogTableList[1]; }

std::string CurrentLine(HWND dialog, int id) {
    HWND combo = GetDlgItem(dialog, id);
    int sel = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
    if (sel < 0) return std::string();
    char buf[128] = {};
    SendMessage(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(buf));
    return buf;
}

int TypeChoice(HWND dialog) { return static_cast<int>(SendDlgItemMessage(dialog, IDC_SL_TYPE, CB_GETCURSEL, 0, 0)); }

void NoLogs(HWND dialog) {
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_SL_LOGS), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_SL_PARAMS), FALSE);
    char text[64] = {};
    LoadTextString(dialog, nullptr, 2001, text, sizeof text);
    SendDlgItemMessage(dialog, IDC_SL_PARAMS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void StartFill(HWND dialog) {
    PumpMessages();
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    EnableWindow(GetDlgItem(dialog, IDC_SL_LOGS), TRUE);
    SendDlgItemMessage(dialog, IDC_SL_LOGS, CB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(dialog, IDC_SL_PARAMS, LB_RESETCONTENT, 0, 0);
}

void BeginParameterList(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_SL_PARAMS);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EnableWindow(list, TRUE);
}

void EndParameterList(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_SL_PARAMS);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    if (n > 0) {
        SendMessage(list, LB_SETSEL, TRUE, -1);
        EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    }
}

// The indexes of the selected lines of list 101, at most 13, in list order.
int SelectedLines(HWND dialog, std::string* lines) {
    HWND list = GetDlgItem(dialog, IDC_SL_PARAMS);
    int items[MAX_CURVES];
    int n = static_cast<int>(SendMessage(list, LB_GETSELITEMS, MAX_CURVES, reinterpret_cast<LPARAM>(items)));
    if (n < 0) n = 0;
    for (int i = 0; i < n; ++i) {
        char buf[128] = {};
        SendMessage(list, LB_GETTEXT, items[i], reinterpret_cast<LPARAM>(buf));
        lines[i] = buf;
    }
    return n;
}

template <size_t N>
void CopyText(char (&to)[N], const char* from, size_t max) {
    size_t n = strnlen(from, max < N - 1 ? max : N - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// The field may stand at an odd address inside a packed record: read it bytewise.
std::string Narrow(const char16_t* text, size_t max) {
    std::string out;
    char16_t c;
    for (size_t i = 0; i < max && (std::memcpy(&c, text + i, sizeof c), c); ++i) out += c < 256 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

std::string NarrowText(const char16_t* text, size_t max) { return Narrow(text, max); }

long LineNumber(const char* line, size_t column) {
    if (std::strlen(line) <= column) return 0;
    return std::strtol(line + column, nullptr, 10);
}

std::string FirstGenLogComboLine(const ZRLOG& head) {
    char name[22] = {}, adr[8] = {};
    CopyText(name, head.u_LogStmDat.szLogName, 21);
    CopyText(adr, head.szZRASysAdr, 7);
    char line[64];
    std::snprintf(line, sizeof line, "%c%-25s%-7s %1u%03u", head.byLogType == 3 ? '~' : ' ', name, adr,
                  head.byLogType % 10u, head.wLogNo % 1000u);
    return line;
}

std::string SecondGenLogComboLine(const ZR2LOG& head, const char* unitName) {
    uint32_t a = head.uVirAddr;
    char line[80];
    std::snprintf(line, sizeof line, "%c%-25.25s%.2u:%.3u:%.3u:%.3u      %1u%03u", head.byLogType == 0 ? '~' : ' ',
                  unitName, (a >> 26) % 100u, ((a >> 18) & 0xFF), ((a >> 10) & 0xFF), head.wLogGrp % 1000u,
                  head.byLogType % 10u, head.wLogDid % 1000u);
    return line;
}

std::string FirstGenParameterLine(const ZRLOG& line, const char* text) {
    char adr[8] = {};
    CopyText(adr, line.szZRCSysAdr, 7);
    char out[96];
    std::snprintf(out, sizeof out, "%-30.30s \t  %03u %03d %03d %03d %1u %-7s", text, line.wLogNo % 1000u,
                  line.iBlockType, line.iBlockNo, line.iParNo, line.byLogType % 10u, adr);
    return out;
}

std::string SecondGenParameterLine(const ZR2LOG& line) {
    std::string text = Narrow(line.u_ParStmDat.szParText, 32);
    char out[112];
    std::snprintf(out, sizeof out, "%-30.30s \t    %03u %3u %05u %05u %1u %03u %013u", text.c_str(), line.wLogGrp,
                  line.wLogDid, line.wCid, line.wVid, line.byLogType % 10u, line.wLogProbe, line.uVirAddr);
    return out;
}

void FillLogTypeCombo(HWND dialog, int family) {
    HWND combo = GetDlgItem(dialog, IDC_SL_TYPE);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    const LogTypeItem* items = family == 0 ? kFieldbusTypes : kManagerTypes;
    int count = family == 0 ? 6 : 5;
    if (TeskZRMmMode() != 0) --count;  // the trend item is last
    for (int i = 0; i < count; ++i) {
        char text[40] = {};
        LoadTextString(dialog, nullptr, items[i].text, text, sizeof text);
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessage(combo, CB_SETCURSEL, HistviewInt("iType", 0), 0);
}

int FindNextLogHead(ZRLOG_KEY0* key) {
    for (;;) {
        ZRLOG_KEY0 copy = *key;
        if (DbGetC(FirstTable(), 0, &copy, sizeof copy, nullptr, 0, 59, 0) != 0) return 0;
        // Rows of another owner end the walk as well.
        if (copy.byLogType != key->byLogType || strncmp(copy.szZRASysAdr, key->szZRASysAdr, 8) != 0) return 0;
        if (copy.byRecType == 0) {
            *key = copy;
            return 1;
        }
        // On past the rows of the log found, to the next log number.
        key->wLogNo = static_cast<uint16_t>(copy.wLogNo + 1);
        key->iBlockType = key->iBlockNo = key->iParNo = 0;
        key->lStartTime = 0;
        key->byRecType = 0;
        if (key->wLogNo == 0) return 0;
    }
}

int FindNextParameterRow(ZRLOG_KEY0* key, ZRLOG* record) {
    const uint16_t logNo = key->wLogNo;
    const uint8_t logType = key->byLogType;
    for (;;) {
        if (DbGetC(FirstTable(), 0, key, sizeof *key, record, sizeof *record, DbOpGetGreaterOrEqual, 0) != 0) return 0;
        if (key->wLogNo != logNo || key->byLogType != logType) return 0;
        if (key->lStartTime == 0 && key->byRecType == 1) return 1;
        if (key->lStartTime == 0) {
            key->byRecType = 1;
        } else {
            ++key->iParNo;
            key->lStartTime = 0;
            key->byRecType = 1;
        }
    }
}

int FillFirstGenLogCombo(HWND dialog, const char* unitAddress) {
    StartFill(dialog);
    int choice = TypeChoice(dialog);
    int first = 0, last = 3;
    if (choice >= 0 && choice < 6) {
        first = kFieldbusTypes[choice].first;
        last = kFieldbusTypes[choice].last;
    }
    const bool noTrend = TeskZRMmMode() != 0;
    for (int t = first; t <= last; ++t) {
        // Without trend logs "All" still lists each other type once.
        if (noTrend && t == 1) continue;
        ZRLOG_KEY0 key{};
        if (t <= 1)
            std::memcpy(key.szZRASysAdr, "255:255", 7);
        else
            std::snprintf(key.szZRASysAdr, sizeof key.szZRASysAdr, "%.3s:125", unitAddress);
        key.byLogType = static_cast<uint8_t>(t);
        std::memcpy(key.szZRCSysAdr, unitAddress, strnlen(unitAddress, 7));
        while (FindNextLogHead(&key)) {
            if (strncmp(key.szZRCSysAdr, unitAddress, 8) == 0) {
                ZRLOG head{};
                ZRLOG_KEY0 k = key;
                if (DbGetC(FirstTable(), 0, &k, sizeof k, &head, sizeof head, DbOpGetEqual, 0) == 0) {
                    std::string line = FirstGenLogComboLine(head);
                    SendDlgItemMessage(dialog, IDC_SL_LOGS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
                }
            }
            ++key.wLogNo;
            std::memset(key.szZRCSysAdr, 0, sizeof key.szZRCSysAdr);
            std::memcpy(key.szZRCSysAdr, unitAddress, strnlen(unitAddress, 7));
            key.iBlockType = key.iBlockNo = key.iParNo = 0;
            key.lStartTime = 0;
            key.byRecType = 0;
            if (key.wLogNo == 0) break;
        }
    }
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (SendDlgItemMessage(dialog, IDC_SL_LOGS, CB_GETCOUNT, 0, 0) > 0) {
        SendDlgItemMessage(dialog, IDC_SL_LOGS, CB_SETCURSEL, 0, 0);
        return 1;
    }
    NoLogs(dialog);
    return 0;
}

void FillFirstGenParameterList(HWND dialog, const char* unitAddress) {
    PumpMessages();
    int textMode = GetPrivateProfileInt("ZRCCtrl", "TxtMode", 0, TeskIniFile());
    std::string combo = CurrentLine(dialog, IDC_SL_LOGS);
    BeginParameterList(dialog);
    if (combo.size() >= 38) {
        ZRLOG_KEY0 key{};
        std::memcpy(key.szZRASysAdr, combo.c_str() + 26, 7);
        key.byLogType = static_cast<uint8_t>(combo[34] - '0');
        key.wLogNo = static_cast<uint16_t>(LineNumber(combo.c_str(), 35));
        std::memcpy(key.szZRCSysAdr, unitAddress, strnlen(unitAddress, 7));
        key.byRecType = 1;
        char tail[512];
        std::snprintf(tail, sizeof tail,
                      "where szZRASysAdr = %s AND byLogType = %u AND wLogNo = %u AND szZRCSysAdr = %s AND iParNo >= 0 "
                      "AND lStartTime = 0 AND byRecType = 1 ORDER BY szZRASysAdr, byLogType, wLogNo, szZRCSysAdr, "
                      "iParNo ASC",
                      QuoteField(key.szZRASysAdr, 8).c_str(), key.byLogType, key.wLogNo,
                      QuoteField(key.szZRCSysAdr, 8).c_str());
        ZRLOG row{};
        short st = ReadWhere(FirstTable(), &key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, tail);
        NETCNF unit{};
        bool unitFound = false;
        if (textMode && st == 0) {
            std::string t = "where szSysAdr = " + QuoteField(row.szZRCSysAdr, 8) + " AND DomainAdr=00 AND SubnetAdr=000 ";
            NETCNF probe{};
            unitFound = ReadWhere("NETCNF", nullptr, 0, &probe, sizeof probe, DbOpGetEqual, t) == 0;
            if (unitFound) unit = probe;
            // The parameter rows' result was replaced by that read: read them again.
            st = ReadWhere(FirstTable(), &key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, tail);
        }
        std::vector<ZRLOG> rows;
        while (st == 0) {
            rows.push_back(row);
            st = DbGetC(FirstTable(), 0, &key, sizeof key, &row, sizeof row, DbOpGetNext, 0);
        }
        for (const ZRLOG& r : rows) {
            char text[33] = {};
            CopyText(text, r.u_ParStmDat.szParText, 31);
            if (textMode && unitFound && unit.szDesId[0]) {
                char t[256];
                std::snprintf(t, sizeof t,
                              "where szDesId=%s AND iBlockType=%03d AND iBlockNo=%d AND iParNo=%d ",
                              QuoteField(unit.szDesId, sizeof unit.szDesId).c_str(), r.iBlockType, r.iBlockNo,
                              r.iParNo);
                ZRCDES des{};
                if (ReadWhere("ZRCDES", nullptr, 0, &des, sizeof des, DbOpGetEqual, t) == 0 && des.szParDefText[0])
                    CopyText(text, des.szParDefText, 31);
            }
            std::string line = FirstGenParameterLine(r, text);
            SendDlgItemMessage(dialog, IDC_SL_PARAMS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
    }
    EndParameterList(dialog);
}

namespace {

// The where-tails of the second-generation lists by the log-type choice.
std::string SecondGenLogTail(int choice, uint32_t v, int group, const std::string& name) {
    char buf[512];
    const char* models = "u_LogStmDat_szLogGrpName IN ('SC617', 'CS617', 'SC717')";
    const bool self = group == 0;
    switch (choice) {
    case 0:
    case 1:
        if (self)
            std::snprintf(buf, sizeof buf,
                          "where uVirAddr = %u AND byLogType >= 0 AND u_LogStmDat_szDeviceName = %s AND %s AND "
                          "wLogDid != 16",
                          v, name.c_str(), models);
        else
            std::snprintf(buf, sizeof buf,
                          "where uVirAddr = %u AND byLogType >= 0 AND wLogGrp = %d AND u_LogStmDat_szLogGrpName = %s "
                          "AND wLogDid = 16",
                          v, group, name.c_str());
        break;
    case 2:
        if (self)
            std::snprintf(buf, sizeof buf, "where uVirAddr = %u AND byLogType = 1 AND %s AND wLogDid != 16", v, models);
        else
            std::snprintf(buf, sizeof buf,
                          "where uVirAddr = %u AND byLogType = 1 AND wLogGrp = %d AND u_LogStmDat_szLogGrpName = %s "
                          "AND wLogDid = 16",
                          v, group, name.c_str());
        break;
    case 3:
        if (self)
            std::snprintf(buf, sizeof buf, "where uVirAddr = %u AND byLogType = 0 AND wLogDid != 16", v);
        else
            std::snprintf(buf, sizeof buf, "where uVirAddr = %u AND byLogType = 0 AND wLogGrp = %d AND wLogDid = 16", v,
                          group);
        break;
    default:
        std::snprintf(buf, sizeof buf,
                      "where uVirAddr = %u AND byLogType = 2 AND wLogGrp = %d AND u_LogStmDat_szLogGrpName = %s", v,
                      group, name.c_str());
        break;
    }
    return std::string(buf) + " AND byRecType = 0 ORDER BY wLogProbe ASC";
}

int GroupOf(const char* unitAddress) { return static_cast<int>(LineNumber(unitAddress, 4)); }

}  // namespace

int FillSecondGenLogCombo(HWND dialog, const char* unitAddress, const char* unitName, int) {
    StartFill(dialog);
    std::string tail = SecondGenLogTail(TypeChoice(dialog), g_SelectLog.virtualAddress, GroupOf(unitAddress),
                                        QuoteText(unitName));
    ZR2LOG head{};
    bool found = ReadWhere(SecondTable(), nullptr, 0, &head, sizeof head, DbOpGetGreaterOrEqual, tail) == 0;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (found) {
        std::string line = SecondGenLogComboLine(head, unitName);
        SendDlgItemMessage(dialog, IDC_SL_LOGS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        SendDlgItemMessage(dialog, IDC_SL_LOGS, CB_SETCURSEL, 0, 0);
        return 1;
    }
    NoLogs(dialog);
    return 0;
}

void FillSecondGenParameterList(HWND dialog, const char* unitAddress, const char*, int) {
    PumpMessages();
    std::string combo = CurrentLine(dialog, IDC_SL_LOGS);
    BeginParameterList(dialog);
    if (combo.size() >= 50) {
        const uint32_t v = g_SelectLog.virtualAddress;
        const long g = LineNumber(combo.c_str(), 37);  // behind the third ':' of columns 26-39
        const long d = LineNumber(combo.c_str(), 47);
        const bool self = GroupOf(unitAddress) == 0;
        int choice = TypeChoice(dialog);
        char tail[512];
        auto device = [&](const char* type, long did) {
            std::snprintf(tail, sizeof tail,
                          "where uVirAddr = %u AND byLogType %s AND wLogGrp = %ld AND lStartTime = 0 AND byRecType = 1 "
                          "AND wLogProbe > 0 AND wLogDid = %ld ORDER BY wLogProbe ASC",
                          v, type, g, did);
        };
        auto manager = [&](const char* type) {
            std::snprintf(tail, sizeof tail,
                          "where uVirAddr = %u AND wLogDid != 16 AND byLogType %s AND lStartTime = 0 AND byRecType = 1 "
                          "ORDER BY wLogProbe ASC",
                          v, type);
        };
        const char* types[] = {">= 0", ">= 0", "= 1", "= 0"};
        if (choice >= 0 && choice <= 3) {
            if (self)
                manager(types[choice]);
            else
                device(types[choice], choice == 3 ? 16 : d);
        } else {
            device("= 2", d);
        }
        ZR2LOG row{};
        short st = ReadWhere(SecondTable(), nullptr, 0, &row, sizeof row, DbOpGetGreaterOrEqual, tail);
        while (st == 0) {
            std::string line = SecondGenParameterLine(row);
            SendDlgItemMessage(dialog, IDC_SL_PARAMS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            st = DbRelGetC(SecondTable(), 0, &row, sizeof row, DbOpGetNext, 0);
        }
    }
    EndParameterList(dialog);
}

void UpdateCollectButton(HWND dialog) {
    BOOL enable = TRUE;
    if (g_SelectLog.family == 0) {
        std::string combo = CurrentLine(dialog, IDC_SL_LOGS);
        enable = !(combo.size() > 34 && combo[34] == '1');
    }
    EnableWindow(GetDlgItem(dialog, IDC_SL_COLLECT), enable);
}

void TakeFirstGenSelection(HWND dialog) {
    ClearCurveSelection();
    std::string lines[MAX_CURVES];
    int n = SelectedLines(dialog, lines);
    for (int i = 0; i < n; ++i) {
        const char* l = lines[i].c_str();
        if (lines[i].size() < 59) continue;
        CurveSelection& s = g_CurveSelection[i];
        s.byLogType = static_cast<uint8_t>(l[50] - '0');
        std::memcpy(s.szZRCSysAdr, l + 52, 7);
        if (s.byLogType <= 1)
            std::memcpy(s.szZRASysAdr, "255:255", 7);
        else
            std::snprintf(s.szZRASysAdr, sizeof s.szZRASysAdr, "%.3s:125", s.szZRCSysAdr);
        s.wLogNo = static_cast<uint16_t>(LineNumber(l, 34));
        s.iBlockType = static_cast<int16_t>(LineNumber(l, 38));
        s.iBlockNo = static_cast<int16_t>(LineNumber(l, 42));
        s.iParNo = static_cast<int16_t>(LineNumber(l, 46));
    }
}

void TakeSecondGenSelection(HWND dialog) {
    ClearCurveSelection();
    std::string lines[MAX_CURVES];
    int n = SelectedLines(dialog, lines);
    for (int i = 0; i < n; ++i) {
        const char* l = lines[i].c_str();
        if (lines[i].size() < 75) continue;
        CurveSelection& s = g_CurveSelection[i];
        s.v2.uVirAddr = g_SelectLog.virtualAddress;
        s.v2.wLogDid = static_cast<uint16_t>(LineNumber(l, 40));
        s.wLogNo = static_cast<uint16_t>(LineNumber(l, 36));
        s.iParNo = static_cast<int16_t>(LineNumber(l, 58));
        s.byLogType = static_cast<uint8_t>(l[56] - '0');
    }
}
