// The logs of the unit a survey prints (the work list 104 and, for the
// second generation, the item array), and the curves and title of each log.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "LogLoader.h"
#include "SelectLog.h"
#include "Settings.h"
#include "SqlText.h"
#include "Survey.h"
#include "ZR2LOG.h"
#include "ZR32.h"
#include "ZRLOG.h"

// Lists the logs of one survey unit in the dialog's work list, and afterwards turns a chosen line
// into a curve selection with its title. First-generation lines hold the log's key in their text
// at fixed columns, while second-generation lines hold an index into the item array as item data,
// so the two select methods find their key in different places. Listing has to come before
// selecting, and the array must stay unchanged in between. Curves go to g_CurveSelection, except
// with g_DbSelect 2, a system manager, where the longer list goes to g_ManagerCurves together with
// its count.
std::vector<SurveyLogItem> g_SurveyItems;
CurveSelection g_ManagerCurves[40];
int g_ManagerCurveCount = 0;

namespace {

const char* FirstTable() { return LogTableList[0]; }
// A table list of one entry makes both generations read entry 0.
const char* SecondTable() { return LogTableList[LogTableCount > 1 ? 1 : 0]; }

HWND WorkList(HWND dialog) { return GetDlgItem(dialog, IDC_SURVEY_LOGS); }

// CB_GETCURSEL answers -1 while nothing is selected; that counts as choice 0, which lists the
// widest range of log types.
int LogTypeChoice(HWND dialog) {
    const LRESULT at = SendDlgItemMessage(dialog, 103, CB_GETCURSEL, 0, 0);
    return at < 0 ? 0 : static_cast<int>(at);
}

// Zeroes the whole field and then copies at most N - 1 bytes, so a long text is cut and still ends
// in a null: 20 characters put into a field of 17 keep the first 16.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}
// Reads a fixed-width record field. The length is bounded by n because a field filled to its full
// width need not hold a terminating null.
std::string Field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

std::string PcAddress() {
    char pc[8] = {};
    ReadPcSystemAddress(pc);
    return pc;
}

// The gateway address of a unit key: the PC's own logs lie under "255:255".
std::string GatewayOf(const char* unitKey) {
    const std::string pc = PcAddress();
    // Three characters decide. With the PC at "255:124", the key "255:000" gives "255:255", while
    // the key "012:000" gives "012:125".
    if (pc.compare(0, 3, unitKey, 0, 3) == 0) return "255:255";
    char gw[16];
    std::snprintf(gw, sizeof gw, "%.3s:125", unitKey);
    return gw;
}

// Step 3 of both listings: no logs gives the single line of text 2001.
void EndList(HWND dialog) {
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    HWND list = WorkList(dialog);
    if (SendMessage(list, LB_GETCOUNT, 0, 0) <= 0) {
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        char text[32] = {};
        LoadTextString(dialog, nullptr, 2001, text, sizeof text);
        const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // Item data -1 lies outside the array's indexes, so the print run can tell this text line
        // from a log of the second generation.
        SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(-1));
    } else {
        SendMessage(list, LB_SETCURSEL, 0, 0);
    }
}

// Keeps the array and the list box in step: the item is pushed first, then its index is stored
// with the line. Marker '~', group 5 and device 12 give "~005 0012 " followed by the group name.
// Once kSurveyItems items are held, further logs are dropped without a message.
void AddItem(HWND dialog, std::vector<SurveyLogItem>& items, const SurveyLogItem& item) {
    if (static_cast<int>(items.size()) >= kSurveyItems) return;
    char line[96];
    std::snprintf(line, sizeof line, "%c%03u %04u %s", item.marker, item.wLogGrp, item.wLogDid,
                  NarrowText(item.szLogGrpName, 32).c_str());
    items.push_back(item);
    HWND list = WorkList(dialog);
    const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    // The line's item in the array, whatever the sorting makes of its position.
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(items.size() - 1));
}

// Copies what a later selection needs out of the row, since the row buffer is overwritten by the
// next read. With deviceZeroMarked, device 0 is kept as 0xFFFF, and SelectSecondGenLogCurves turns
// it back into 0 before it queries.
SurveyLogItem ItemOf(const ZR2LOG& row, bool deviceZeroMarked) {
    SurveyLogItem it{};
    it.marker = row.byLogType == 0 ? '~' : ' ';
    it.uVirAddr = row.uVirAddr;
    it.wLogGrp = row.wLogGrp;
    it.wLogDid = deviceZeroMarked && row.wLogDid == 0 ? 0xFFFF : row.wLogDid;
    std::memcpy(it.szLogGrpName, row.u_LogStmDat.szLogGrpName, sizeof it.szLogGrpName);
    it.byLogType = row.byLogType;
    return it;
}

// Fills the key and the two parameter texts and leaves the site, device and log name fields alone.
// The callers rely on this: they put those texts into entry 0 separately, before or after the rows
// are walked.
void FillSecondGenEntry(CurveSelection& e, const ZR2LOG& row) {
    e.v2.uVirAddr = row.uVirAddr;
    e.v2.wLogDid = row.wLogDid;
    e.wLogNo = row.wLogGrp;
    e.iParNo = static_cast<int16_t>(row.wLogProbe);
    e.byLogType = row.byLogType;
    Put(e.szText71, NarrowText(row.u_ParStmDat.szParText, 32));
    Put(e.szText103, NarrowText(row.u_ParStmDat.szParDefText, 32));
}

// Rows of a where-tail, the first with ">=", the others with "next".
template <class Row, class F>
void EachRow(const char* table, const std::string& tail, F&& f) {
    // One row buffer serves the whole walk, so the callback must copy what it wants to keep. It
    // ends the walk by returning false; a failed first read means that it is never called.
    Row row{};
    bool ok = ReadWhere(table, nullptr, 0, &row, sizeof row, DbOpGetGreaterOrEqual, tail) == 0;
    for (; ok; ok = DbGetC(table, 0, nullptr, 0, &row, sizeof row, DbOpGetNext, 0) == 0) {
        // Handles waiting window messages between rows, so the program keeps responding during a
        // long listing.
        PumpMessages();
        if (!f(row)) break;
    }
}

// A system manager's logs: the heads of type 1 (log-type choices 0 and 3)
// or the grouped parameter lines of type 0 (choice 4) of the unit's own
// devices; after an own device's log the unit's other groups, and with
// choice 4 then the logs of the log group devices (16).
void ListManagerUnitLogs(HWND dialog, uint32_t v, int choice, std::vector<SurveyLogItem>& items) {
    // The other log-type choices have no listing for a system manager and leave the list empty,
    // which EndList then turns into its text line.
    if (choice != 0 && choice != 3 && choice != 4) return;
    const int t = choice == 3 ? 1 : 0;
    const std::string addr = std::to_string(v), type = std::to_string(t);
    const std::string heads = "where uVirAddr = " + addr +
                              " AND wLogGrp >= 0 AND byRecType = 0 AND lStartTime >= 0 AND byLogType = 1 "
                              "ORDER BY uVirAddr ASC,wLogGrp ASC";
    // Choice 4 works from parameter rows, not heads. The GROUP BY folds the rows of a group and
    // device into one, so a log with eight probes gives one line.
    auto grouped = [&](const char* device) {
        return "where uVirAddr =" + addr + " AND wLogGrp >= 0 AND wLogDid " + device +
               "16 AND lStartTime >= 0 AND byLogType = " + type +
               " AND wLogProbe > 0 GROUP BY wLogGrp,wLogDid ORDER BY uVirAddr,wLogGrp,wLogProbe";
    };
    const std::string deviceSixteen = grouped("=");
    ZR2LOG row{};
    auto read = [&](const std::string& tail) {
        return ReadWhere(SecondTable(), nullptr, 0, &row, sizeof row, DbOpGetGreaterOrEqual, tail);
    };
    short st = choice == 4 ? read(grouped("!=")) : read(heads);
    // A unit without own devices' logs of this type goes straight to the log group devices.
    if (choice == 4 && st != 0) st = read(deviceSixteen);
    while (st == 0) {
        if (row.byRecType == 1) row.wLogProbe = 0, row.byRecType = 0;
        // A row of another unit, or one without an address, ends the listing.
        if (row.uVirAddr != v || row.uVirAddr == 0) break;
        AddItem(dialog, items, ItemOf(row, false));
        if (row.wLogDid != 16) {
            // The unit's other groups, each once; this read takes over the
            // table's result, so the walk above ends with it.
            const std::string others =
                "where uVirAddr = " + addr + " AND wLogGrp != " + std::to_string(row.wLogGrp) + " AND byRecType = 1" +
                (choice == 0 ? " AND wLogDid != 16 GROUP BY wLogGrp,wLogDid ORDER BY uVirAddr ASC,wLogGrp ASC,byRecType ASC"
                             : " AND byLogType = " + type +
                                   " and wLogDid != 16 GROUP BY wLogGrp,wLogDid ORDER BY uVirAddr ASC,wLogGrp ASC");
            // The rows come sorted by group, so comparing with the previous group is enough to
            // drop repeats: group 5 on devices 1 and 2 gives two rows but one line. The start
            // value 0 also keeps a leading group 0 out.
            unsigned previous = 0;
            EachRow<ZR2LOG>(SecondTable(), others, [&](const ZR2LOG& r) {
                if (r.wLogGrp != previous) AddItem(dialog, items, ItemOf(r, false));
                previous = r.wLogGrp;
                return true;
            });
            if (choice == 4) {
                // Starts a fresh query and goes back to the loop test with its first row. These
                // rows have device 16, so the branch above is not entered a second time and the
                // loop goes on with plain next reads.
                st = read(deviceSixteen);
                continue;
            }
        }
        PumpMessages();
        st = DbGetC(SecondTable(), 0, nullptr, 0, &row, sizeof row, DbOpGetNext, 0);
    }
}

}  // namespace

void ListFirstGenUnitLogs(HWND dialog, const char* unitKey, int unitLogType) {
    const std::string gateway = GatewayOf(unitKey);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    HWND list = WorkList(dialog);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // First and last log type for each choice: choice 0 covers types 0 to 3, choice 2 covers 2 and
    // 3, and choices 1, 3, 4 and 5 take the single types 0, 2, 3 and 1. The choice has to lie
    // between 0 and 5.
    static const int kFirst[6] = {0, 0, 2, 2, 3, 1}, kLast[6] = {3, 0, 3, 2, 3, 1};
    const int choice = LogTypeChoice(dialog);
    for (int t = kFirst[choice]; t <= kLast[choice]; ++t) {
        if (t == 1 && TeskZRMmMode() != 0) continue;
        // The PC's own logs (types 0 and 1) under its line only, the gateway's under its.
        std::string zra;
        if (unitLogType <= 1) {
            if (t != unitLogType) continue;
            zra = "255:255";
        } else {
            if (t < 2) continue;
            zra = gateway;
        }
        const std::string tail = "where szZRASysAdr = " + zrsql::QuoteText(zra) + " AND byLogType = " +
                                 std::to_string(t) + " AND byRecType = 0 AND lStartTime = 0 ORDER BY wLogNo ASC";
        EachRow<ZRLOG>(FirstTable(), tail, [&](const ZRLOG& h) {
            // The key is checked again on each row, and the first row outside the wanted address,
            // type or record kind ends the walk.
            if (h.byRecType != 0 || h.byLogType != t || Field(h.szZRASysAdr, 8) != zra) return false;
            // The line is a fixed-column record that SelectFirstGenLogCurves takes apart again:
            // marker at 0, szZRCSysAdr from 1, log name from 9, szZRASysAdr from 34, log type at
            // 42 and the log number from 43. Moving a column here means changing the offsets
            // there, and the length test in the print run. The copies leave out terminators so
            // that the padding blanks stay in place.
            char item[76];
            std::memset(item, ' ', 75);
            item[75] = 0;
            item[0] = h.byLogType == 3 ? '~' : ' ';
            std::memcpy(item + 1, h.szZRCSysAdr, strnlen(h.szZRCSysAdr, 8));
            std::memcpy(item + 9, h.u_LogStmDat.szLogName, strnlen(h.u_LogStmDat.szLogName, 21));
            std::memcpy(item + 34, h.szZRASysAdr, strnlen(h.szZRASysAdr, 8));
            item[42] = static_cast<char>('0' + h.byLogType);
            // Writes three digits and the null, so the finished line is 46 characters long; log 7
            // of type 2 ends in "2007".
            std::snprintf(item + 43, 4, "%03u", static_cast<unsigned>(h.wLogNo % 1000));
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            return true;
        });
    }
    EndList(dialog);
}

// Needs an item laid out by ListFirstGenUnitLogs, since the key is cut from fixed columns. Without
// a head record for that key the selection stays cleared and no title is made.
void SelectFirstGenLogCurves(HWND, const char* item, const char* unitKey) {
    ClearCurveSelection();
    const std::string gateway = GatewayOf(unitKey);
    const std::string zra(item + 34, 7);
    const int type = item[42] - '0';
    const int logNo = std::atoi(item + 43);
    const std::string base = "where szZRASysAdr = " + zrsql::QuoteText(zra) + " AND byLogType = " +
                             std::to_string(type) + " AND wLogNo = " + std::to_string(logNo);
    ZRLOG head{};
    if (ReadWhere(FirstTable(), nullptr, 0, &head, sizeof head, DbOpGetEqual,
                  base + " AND byRecType = 0 AND lStartTime = 0") != 0)
        return;
    // The head's texts go into entry 0, which the first curve shares; the walk below writes other
    // fields of that entry, so both sets survive.
    CurveSelection& e0 = g_CurveSelection[0];
    Put(e0.szSiteName, Field(head.u_LogStmDat.szZRAIdCode, 17));
    Put(e0.szText33, Field(head.u_LogStmDat.szZRCIdCode, 17));
    Put(e0.szText50, Field(head.u_LogStmDat.szLogName, 21));
    int n = 0;
    EachRow<ZRLOG>(FirstTable(),
                   base + " AND byRecType = 1 AND lStartTime = 0 ORDER BY szZRCSysAdr ASC, iBlockType ASC, iBlockNo "
                          "ASC, iParNo ASC",
                   [&](const ZRLOG& r) {
                       if (n >= MAX_CURVES) return false;
                       if (Field(r.szZRASysAdr, 8) != zra || r.wLogNo != logNo || r.byLogType != type) return false;
                       // Passes over a row with lDelTime 0, and takes no curve when the log's
                       // address is not the unit's gateway. Such rows use up no entry, so the
                       // selection has no gaps.
                       if (r.lDelTime == 0 || zra != gateway) return true;
                       CurveSelection& e = g_CurveSelection[n++];
                       std::memcpy(e.szZRASysAdr, r.szZRASysAdr, 8);
                       std::memcpy(e.szZRCSysAdr, r.szZRCSysAdr, 8);
                       Put(e.szText71, Field(r.u_ParStmDat.szParText, 32));
                       Put(e.szText103, Field(r.u_ParStmDat.szParDefText, 32));
                       e.wLogNo = r.wLogNo;
                       e.iBlockType = r.iBlockType;
                       e.iBlockNo = r.iBlockNo;
                       e.iParNo = r.iParNo;
                       e.byLogType = r.byLogType;
                       return true;
                   });
    // The address in the title is that of the first curve taken, and stays blank when there was
    // none.
    std::snprintf(g_SelectionTitle, sizeof g_SelectionTitle, "%s, %s, %s, %s",
                  Field(g_CurveSelection[0].szZRCSysAdr, 8).c_str(), Field(e0.szSiteName, 17).c_str(),
                  Field(e0.szText33, 17).c_str(), Field(e0.szText50, 21).c_str());
}

int ListSecondGenUnitLogs(HWND dialog, uint32_t v, std::vector<SurveyLogItem>& items) {
    HWND list = WorkList(dialog);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // Emptied together with the list box, because the lines' item data are indexes into this
    // array.
    items.clear();
    const int choice = LogTypeChoice(dialog);
    const std::string unit = "where uVirAddr = " + std::to_string(v);
    if (g_DbSelect != 2) {
        // Choice 3 lists type 1, choice 4 type 0, and any other choice both, one query after the
        // other.
        std::vector<int> types = choice == 3 ? std::vector<int>{1} : choice == 4 ? std::vector<int>{0} : std::vector<int>{0, 1};
        for (int t : types) {
            EachRow<ZR2LOG>(SecondTable(),
                            unit + " AND wLogGrp > 0 AND byRecType = 0 AND lStartTime >= 0 AND byLogType = " +
                                std::to_string(t) + " ORDER BY uVirAddr ASC,wLogGrp ASC",
                            [&](const ZR2LOG& h) {
                                if (h.uVirAddr != v || h.byLogType != t || h.uVirAddr == 0) return false;
                                AddItem(dialog, items, ItemOf(h, true));
                                return true;
                            });
        }
    } else {
        ListManagerUnitLogs(dialog, v, choice, items);
    }
    EndList(dialog);
    // Judged by the array and not by the list box, which by now holds a text line even when there
    // are no logs.
    return items.empty() ? 0 : 1;
}

// Fills g_CurveSelection, or g_ManagerCurves for a system manager, from an item of
// ListSecondGenUnitLogs. Unlike the first generation, a missing head does not stop it: the names
// stay blank and the curves are still read.
void SelectSecondGenLogCurves(HWND, const char*, uint32_t v, const SurveyLogItem& item) {
    ClearCurveSelection();
    const uint16_t device = item.wLogDid == 0xFFFF ? 0 : item.wLogDid;
    const std::string unit = "where uVirAddr = " + std::to_string(v);
    if (g_DbSelect != 2) {
        ZR2LOG head{};
        if (ReadWhere(SecondTable(), nullptr, 0, &head, sizeof head, DbOpGetEqual,
                      unit + " AND byRecType = 0 AND byLogType = " + std::to_string(item.byLogType) +
                          " AND wLogGrp = " + std::to_string(item.wLogGrp) + " AND wLogDid = " +
                          std::to_string(device) + " AND lStartTime = 0") == 0) {
            CurveSelection& e0 = g_CurveSelection[0];
            Put(e0.szSiteName, NarrowText(head.u_LogStmDat.szSiteName, 32));
            Put(e0.szText33, NarrowText(head.u_LogStmDat.szDeviceName, 16));
            Put(e0.szText50, NarrowText(head.u_LogStmDat.szLogGrpName, 32));
        }
        int n = 0;
        EachRow<ZR2LOG>(SecondTable(),
                        unit + " AND wLogGrp = " + std::to_string(item.wLogGrp) + " AND byRecType = 1 AND byLogType = " +
                            std::to_string(item.byLogType) + " AND wLogDid = " + std::to_string(device) +
                            " AND lStartTime = 0 ORDER BY wLogProbe ASC",
                        [&](const ZR2LOG& r) {
                            if (r.uVirAddr != v || r.wLogGrp != item.wLogGrp || n >= MAX_CURVES) return false;
                            if (r.lDelTime != 0) FillSecondGenEntry(g_CurveSelection[n++], r);
                            return true;
                        });
        const CurveSelection& e0 = g_CurveSelection[0];
        std::snprintf(g_SelectionTitle, sizeof g_SelectionTitle, "%.2u.%.3u.%.3u.%.4u - %d, %s, %s, %s", v >> 26,
                      (v >> 18) & 0xFF, (v >> 10) & 0xFF, e0.v2.wLogDid & 1023u, e0.wLogNo,
                      Field(e0.szSiteName, 17).c_str(), Field(e0.szText33, 17).c_str(), Field(e0.szText50, 21).c_str());
        return;
    }
    // A system manager: up to 40 curves, printed in groups of 13.
    std::memset(g_ManagerCurves, 0, sizeof g_ManagerCurves);
    g_ManagerCurveCount = 0;
    std::string site, group;
    ZR2LOG head{};
    // For an own device, the names come from a head of the unit outside the log group devices,
    // whatever its group.
    if (device != 16 && ReadWhere(SecondTable(), nullptr, 0, &head, sizeof head, DbOpGetEqual,
                                  unit + " AND byRecType=0 AND wLogDid != 16 ") == 0) {
        site = NarrowText(head.u_LogStmDat.szSiteName, 32);
        group = NarrowText(head.u_LogStmDat.szLogGrpName, 32);
    }
    if (ReadWhere(SecondTable(), nullptr, 0, &head, sizeof head, DbOpGetEqual,
                  unit + " AND lStartTime = 0 AND byRecType = 0 AND wLogGrp = " + std::to_string(item.wLogGrp) +
                      " AND wLogDid = " + std::to_string(device) + " ORDER BY lStartTime ASC limit 1") == 0 &&
        head.wLogDid == 16) {
        // Replaces the names when the log's own head belongs to device 16. The device is tested
        // after the read, since the read is what fills the head.
        site = NarrowText(head.u_LogStmDat.szSiteName, 32);
        group = NarrowText(head.u_LogStmDat.szLogGrpName, 32);
    }
    // The dialog parameter is unnamed here, so the choice is taken from the survey dialog's global
    // handle.
    const int choice = LogTypeChoice(g_SurveyDialog);
    // An own device's log collects the whole group across the unit's devices other than 16, which
    // fits the listing, where such a group has one line whatever its number of devices.
    std::string tail = unit + " AND byRecType = 1 AND wLogGrp = " + std::to_string(item.wLogGrp) +
                       (device != 16 ? " AND wLogDid != 16" : " AND wLogDid = 16") + " AND lStartTime = 0";
    if (choice == 3) tail += " AND byLogType=1";
    if (choice == 4) tail += " AND byLogType=0";
    tail += " ORDER BY uVirAddr ASC,wLogGrp ASC,wLogProbe ASC";
    EachRow<ZR2LOG>(SecondTable(), tail, [&](const ZR2LOG& r) {
        if (g_ManagerCurveCount >= 40 || r.uVirAddr != v) return false;
        if (r.lDelTime != 0) FillSecondGenEntry(g_ManagerCurves[g_ManagerCurveCount++], r);
        return true;
    });
    // Set after the walk and for entry 0 alone, so just the first printed group of 13 gets these
    // names from its entries.
    Put(g_ManagerCurves[0].szSiteName, site);
    Put(g_ManagerCurves[0].szText50, group);
    const CurveSelection& e0 = g_ManagerCurves[0];
    std::snprintf(g_SelectionTitle, sizeof g_SelectionTitle, "%.2u.%.3u.%.3u.%.4u - %d, %s,%s", v >> 26,
                  (v >> 18) & 0xFF, (v >> 10) & 0xFF, e0.v2.wLogDid & 1023u, e0.wLogNo, site.c_str(), group.c_str());
}
