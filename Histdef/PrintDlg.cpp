/*
 * Prints the selected lines of the log list, one log after another, while a small dialog offers
 * Cancel. The dialog posts itself a message, and its handler opens the printer, builds the user
 * line, prints the logs and closes the dialog. For each log the stored head row gives the settings
 * and status lines, and the parameter rows after it give one line each. All text goes through one
 * line function, which starts pages and remembers a printer failure. The single state object P is
 * shared by all of these, so it must be reset before a print begins.
 */
#include "PrintDlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "Helpers.h"
#include "LogList.h"
#include "NETCNF.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRTBRUG.h"

namespace {

#define MODULE HISTDEF_MODULE("008")

constexpr UINT kMsgPrint = 1034;

// State of one print run, cleared in WM_INITDIALOG. Both stop and failed end the loop over the
// logs, but failed also silences Line, while stop lets the current log finish.
struct Print {
    SubDialogContext* ctx = nullptr;
    bool stop = false;
    bool failed = false;
    int page = 0;
    std::string userLine;
};
Print P;

// Declared ahead because Line and Header call each other.
void Line(const std::string& text);

void Header() {
    // The page number must rise before the first Line call. Line starts a header itself while the
    // page is 0, so counting later would make the two functions call each other without end.
    ++P.page;
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s - %s  %s", HistdefText(4).c_str(), P.ctx->address, P.ctx->idCode);
    Line(buf);
    Line(P.userLine + std::to_string(P.page));
    Line(" ");
}

// The first line of a run brings out the first header by itself. After that, result 1 from the
// printer leads to a header on the new page, and result 2 sets failed, after which further calls
// do nothing and callers need not check each line.
void Line(const std::string& text) {
    if (P.failed) return;
    if (P.page == 0) Header();
    const int rc = Prnt000PrintLine(text.c_str(), static_cast<int>(text.size()));
    if (rc == 2) P.failed = true;
    // A new page begins with the header.
    if (rc == 1 && !P.failed) Header();
}

void UserLine() {
    ZRTBRUG user{};
    char key[9] = {};
    // The question marks stay in the header when the user record can't be read; printing goes on
    // without it.
    std::string name(20, '?'), initials(8, '?');
    if (DbGetC("ZRTBRUG", 0, key, sizeof key, &user, sizeof user, 12, 0) == 0) {
        name.assign(user.szBrugNavn, strnlen(user.szBrugNavn, sizeof user.szBrugNavn));
        initials.assign(user.szBrugInit, strnlen(user.szBrugInit, sizeof user.szBrugInit));
    }
    char now[20] = {};
    GetNowText(now);
    const auto* t = reinterpret_cast<const DateTimeText*>(now);
    char buf[200];
    std::snprintf(buf, sizeof buf, "%-15.15s %-21.21s %-8.8s    %2s.%2s.%2s %2s:%2s %8.8s ", HistdefText(472).c_str(),
                  name.c_str(), initials.c_str(), t->szYear, t->szMonth, t->szDay, t->szHour, t->szMinute,
                  HistdefText(479).c_str());
    // The text ends in a blank because Header appends the page number to it. It is built once per
    // run, so each page shows the same time.
    P.userLine = buf;
}

// The display form of the stored interval and disk period (the limits rows of the definition dialog).
void DisplayValues(const ZRLOGDEF& h, bool gateway, int* interval, long* disk, std::string* diskUnit) {
    // Food safety counts for gateway logs alone. A stored interval of 900 is shown as 15 for an
    // ordinary log and as 900 for a food safety log; a disk period of 2880 is shown as 48 or as 2,
    // with the unit text chosen to match. The divisions drop any remainder.
    const bool food = gateway && h.u_StmDat.bFoodSafety;
    *interval = food ? h.u_StmDat.wLogInterval : h.u_StmDat.wLogInterval / 60;
    *disk = food ? h.u_StmDat.lDiskPeriod / 1440 : h.u_StmDat.lDiskPeriod / 60;
    *diskUnit = HistdefText(food ? 485 : 481);
}

void PrintLog(uint16_t logNo, DWORD flags) {
    const char* table = LogTableOf(P.ctx->kind);
    const bool gateway = P.ctx->kind == kKindZra61;
    char gatewayKey[8];
    KeyAddress(gatewayKey, P.ctx->address, P.ctx->kind);
    // Record type and parameter numbers stay zero, so the read starts at the beginning of the
    // log's rows, where the head (record type 0) comes before its parameters.
    ZRLOGDEF_KEY0 key{};
    std::memcpy(key.szZRASysAdr, gatewayKey, 8);
    key.byLogType = P.ctx->kind;
    key.wLogNo = logNo;
    ZRLOGDEF row{};
    NETCNF unit{};
    bool unitKnown = false, stopLog = false;
    short st = DbGetC(table, 0, &key, sizeof key, &row, sizeof row, 9, 0);
    for (; st == 0 && !stopLog && !P.failed; st = DbGetC(table, 0, &key, sizeof key, &row, sizeof row, 6, 0)) {
        // The reads follow key order and don't stop at the end of a log, so the first row of
        // another gateway, number or type ends the loop.
        if (std::strncmp(row.szZRASysAdr, gatewayKey, 8) != 0 || row.wLogNo != logNo || row.byLogType != P.ctx->kind)
            break;
        if (row.byRecType == 0) {
            // Keeps the head block together on one page. The page is changed here directly and not
            // through Line, so the header must be printed here as well.
            if (Prnt000GetLinesPerPage() - Prnt000GetLineNo() < 6) {
                Prnt000NewPage();
                Header();
            }
            char buf[256];
            std::snprintf(buf, sizeof buf, "%-9.9s%-24.24s%-13.13s%-13.13s%s", HistdefText(473).c_str(),
                          HistdefText(474).c_str(), HistdefText(477).c_str(), HistdefText(478).c_str(),
                          gateway ? HistdefText(486).substr(0, 17).c_str() : "");
            Line(buf);
            int interval = 0;
            long disk = 0;
            std::string diskUnit;
            DisplayValues(row, gateway, &interval, &disk, &diskUnit);
            char gw[40] = "";
            if (gateway) std::snprintf(gw, sizeof gw, "%5ld", static_cast<long>(row.u_StmDat.lZRALogPeriod / 60));
            std::snprintf(buf, sizeof buf, "%-7.7s  %-20.20s  %5d %-6.6s  %5ld %-6.6s  %5.5s %-6.6s",
                          row.u_StmDat.szZRCSysAdr, row.u_StmDat.szLogName, interval, HistdefText(480).c_str(), disk,
                          diskUnit.c_str(), gw, gateway ? HistdefText(481).c_str() : "");
            Line(buf);
            Line(" ");
            std::string f = "     ";
            const std::string on = HistdefText(482), err = HistdefText(476), col = HistdefText(483);
            f += (flags & kLineStarted) ? on : std::string(on.size(), ' ');
            f += "  " + ((flags & kLineError) ? err : std::string(err.size(), ' '));
            f += "  " + ((flags & kLineCollect) ? col : std::string(col.size(), ' '));
            if (flags & kLineFoodSafety) f += "  " + HistdefText(484);
            Line(f);
            Line(" ");
            // The first six bits each have their own message, numbered from 561: bit 0 prints text
            // 561 and bit 2 text 563. The number is checked before it is used as an index.
            if (gateway && logNo <= 170)
                for (int bit = 0; bit < 6; ++bit)
                    if (g_LogInconsistency[logNo] & (1 << bit)) Line("*** " + HistdefText(561 + bit) + " ***");
            unitKnown = ReadFieldbusUnit(row.u_StmDat.szZRCSysAdr, &unit) == 0;
            if (!unitKnown) {
                Line("*** " + HistdefText(421) + " ***");
                // The continue still runs the loop's next read; stopLog then ends the loop before
                // that row is used. Without the unit there is no description to take parameter
                // names from.
                stopLog = true;
                continue;
            }
            // A changed controller id gives a warning, but the parameters are still printed, with
            // names from the unit's present description.
            if (std::strncmp(unit.szZRCId, row.u_StmDat.szZRCId, sizeof unit.szZRCId) != 0)
                Line("*** " + HistdefText(423) + " ***");
            char desKey[16] = {};
            const std::string dt = "where  szDesId = " + zrsql::QuoteField(unit.szDesId, 14) + "AND iGrp > 0 limit 1";
            if (GetWhere("ZRCDES", 0, desKey, sizeof desKey, nullptr, 0, 58, dt) != 0) {
                Line("*** " + HistdefText(420) + " '" + DescriptionIdText(unit.szDesId) + "'. ***");
                Line(" ");
                stopLog = true;
                continue;
            }
            if (flags & kLineError) Line(" ");
        } else if (unitKnown) {
            struct {
                char desId[14];
                int16_t blockType, blockNo, parNo, group;
            } dk{};
            std::memcpy(dk.desId, unit.szDesId, sizeof dk.desId);
            dk.blockType = row.iBlockType, dk.blockNo = row.iBlockNo, dk.parNo = row.iParNo;
            ZRCDES d{};
            // The group is left at 0, so the read can land on a later parameter than the one
            // wanted. The three numbers are therefore compared afterwards, and text 437 stands in
            // when they differ or no row is found.
            const short ds = DbGetC("ZRCDES", 1, &dk, sizeof dk, &d, sizeof d, 9, 0);
            std::string text = HistdefText(437);
            if (ds == 0 && d.iBlockType == row.iBlockType && d.iBlockNo == row.iBlockNo && d.iParNo == row.iParNo) {
                // The user's own text needs both TxtMode 1 and a non-empty field; otherwise the
                // standard text is used. The length is limited to 32 because the field may be
                // filled without a terminator.
                const bool user = GetPrivateProfileInt("ZRCCtrl", "TxtMode", 0, TeskIniFile()) == 1 && d.szParDefText[0];
                text.assign(user ? d.szParDefText : d.szParText, strnlen(user ? d.szParDefText : d.szParText, 32));
            } else if (ds != 0 && ds != 4 && ds != 9) {
                ReportDatabaseError("ZRCDES", ds, MODULE, __LINE__);
                return;
            }
            char buf[160];
            std::snprintf(buf, sizeof buf, "     %-7.7s %-16.16s   %s", unit.szSysAdr, unit.szIdCode, text.c_str());
            Line(buf);
        }
    }
    if (st != 0 && st != 4 && st != 9) ReportDatabaseError(table, st, MODULE, __LINE__);
}

void PrintAll(HWND dialog) {
    if (Prnt000OpenPrinter(1, TeskIniFile()) >= 2) {
        ShowTextMessage(dialog, 5, MB_OK | MB_ICONERROR);
        return;
    }
    if (Prnt000StartDoc(HistdefText(3).c_str()) != 0) {
        ShowTextMessage(dialog, 5, MB_OK | MB_ICONERROR);
        Prnt000ClosePrinter();
        return;
    }
    // Must come before the first Line call, since the header of page 1 already uses this text.
    UserLine();
    HWND list = GetDlgItem(P.ctx->logList, IDC_LL_LIST);
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    bool first = true;
    for (int i = 0, printed = 0; i < n && printed < 999 && !P.stop && !P.failed; ++i) {
        if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
        ++printed;
        if (!first) {
            Line(" ");
            Line(" ");
        }
        first = false;
        // The item data packs the log number in the low word and the line flags in the high word,
        // the same layout the save dialog writes.
        const DWORD d = static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        PrintLog(LOWORD(d), HIWORD(d));
        // Printing runs inside one message handler, so a click on Cancel gets through when
        // messages are pumped here, and takes effect between two logs.
        PumpMessages();
    }
    Prnt000EndDoc();
    Prnt000ClosePrinter();
}

}  // namespace

INT_PTR CALLBACK HISTDEF008CmdPrintLogsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG:
        P = Print{};
        P.ctx = reinterpret_cast<SubDialogContext*>(lParam);
        InitDialogWindow(nullptr, dialog, IDD_PRINT, 0);
        SetWindowText(dialog, HistdefText(3).c_str());
        SetDlgItemText(dialog, 701, HistdefText(4).c_str());
        // Posted and not called, so that initialisation finishes before the long print run begins.
        PostMessage(dialog, kMsgPrint, 0, 0);
        return TRUE;
    case kMsgPrint:
        PrintAll(dialog);
        EndDialog(dialog, IDOK);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // The dialog isn't ended here, because PrintAll is still running further up the call
            // stack; it leaves its loop, closes the printer, and then kMsgPrint ends the dialog.
            // Disabling the window shows that the click was taken.
            P.stop = true;
            EnableWindow(dialog, FALSE);
        }
        return TRUE;
    }
    return FALSE;
}
