/*
 * Deletes logs from the database and, for gateway logs, from the gateway as well. The first dialog
 * works through the marked lines by posted messages: NextLog removes the rows of the first marked
 * log, a gateway is then sent a delete telegram, and the line disappears once that is accepted,
 * which makes the next marked line the first. D carries the state between these steps. The second
 * dialog removes all ZRLOG rows of one gateway in a single pass and keeps its own static state.
 * DeleteLogSamplesAndRows gives other code the row deletion without dialog or progress.
 */
#include "DeleteDlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GatewayList.h"
#include "GlobalStruct.h"
#include "Helpers.h"
#include "LogList.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "StartStopDlg.h"
#include "Telegrams.h"
#include "ZR32.h"
#include "ZRLOG.h"

namespace {

#define MODULE HISTDEF_MODULE("006")
#define MODULE_ALL HISTDEF_MODULE("015")

constexpr UINT kMsgNextLog = 1034;
constexpr int kProgressCancel = 10000;

// Reset at WM_INITDIALOG and used only by the dialog for marked logs.
struct Delete {
    HWND dialog = nullptr;
    SubDialogContext* ctx = nullptr;
    // Becomes the dialog's return value: 1 unless an error or a cancel calls End(0).
    int result = 1;
    bool cancelled = false;
    // Counts down for the caption only; the run ends when no marked line is left.
    int left = 0;
    // The line whose log is being deleted, remembered while the gateway's answer is awaited; -1
    // when there is none.
    int currentLine = -1;
    int32_t memory = 0;
    GlobalStructHandle telegram = 0;
};
Delete D;

unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }
HWND LogListBox() { return GetDlgItem(D.ctx->logList, IDC_LL_LIST); }

// The last argument is 1 only for a gateway while TeskZRMmMode gives 0. Any result but 1 counts as
// refused.
bool AskAreaPassword(HWND dialog, const char* address, uint8_t kind) {
    uint8_t net = 0, node = 0;
    ParseAddress(address, &net, &node);
    const int ask = kind == kKindZra61 && TeskZRMmMode() == 0 ? 1 : 0;
    return CheckUserPassword(dialog, net, ask) == 1;
}

void OpenProgress(HWND dialog, int caption) {
    Pgrs000Open(dialog, g_Instance);
    Pgrs000SetText(2, HistdefText(452).c_str());
    if (caption) Pgrs000SetText(102, HistdefText(caption).c_str());
}

// The ZRLOG rows a where-tail selects, counted for the bar's range while the
// waiting messages are taken every 10 rows; -1 when a cancel came meanwhile.
int CountZrlogRows(const std::string& where, const bool& cancelled) {
    ZRLOG_KEY0 key{};
    ZRLOG row{};
    int n = 0;
    for (short st = GetWhere("ZRLOG", 0, &key, sizeof key, &row, sizeof row, 9, where); st == 0;
         st = DbRelGetC("ZRLOG", 0, &row, sizeof row, 6, 0)) {
        if (++n % 10 == 0) PumpMessages();
        // The flag is a reference to the caller's variable, which the dialog procedure sets while
        // PumpMessages runs. A copy taken at the call would never change.
        if (cancelled) return -1;
    }
    return n;
}

void ProgressCancel(HWND dialog) {
    Pgrs000DisableCancel();
    Pgrs000SetText(102, HistdefText(454).c_str());
    (void)dialog;
}

// Removes one log's rows: its samples, its definition rows and its ZRLOG
// rows, each with one statement per table. False on a database error or a cancel.
bool DeleteLogRows(uint16_t logNo, uint8_t kind, const char* address, int32_t* memory) {
    const char* table = LogTableOf(kind);
    char gateway[8];
    KeyAddress(gateway, address, kind);
    ZRLOGDEF head{};
    // The head is read before anything is deleted: it decides the ZRLOG type and holds the
    // interval and period the memory sum needs.
    short st = ReadLogHead(table, address, kind, logNo, &head);
    if (st != 0) {
        ReportDatabaseError(table, st, MODULE, __LINE__);
        return false;
    }
    const bool food = head.u_StmDat.bFoodSafety != 0;
    const uint8_t logType = LogTypeOf(kind, food);
    // The gateway memory the log's parameters take.
    *memory = 0;
    ZRLOGDEF_KEY0 key{};
    std::memcpy(key.szZRASysAdr, gateway, 8);
    key.byLogType = kind;
    key.wLogNo = logNo;
    ZRLOGDEF row{};
    for (st = DbGetC(table, 0, &key, sizeof key, &row, sizeof row, 9, 0); st == 0;
         st = DbGetC(table, 0, &key, sizeof key, &row, sizeof row, 6, 0)) {
        // The walk would go on into the next log, whose memory must not be counted.
        if (std::strncmp(row.szZRASysAdr, gateway, 8) != 0 || row.wLogNo != logNo || row.byLogType != kind) break;
        if (row.byRecType != 0)
            *memory += ParameterLogRam(row.u_ParDat.iParType, head.u_StmDat.wLogInterval, head.u_StmDat.lZRALogPeriod,
                                       food);
    }
    const std::string split = CMySQLZRLOG::SplitTableOf(gateway);
    // This condition uses logType and fits ZRLOG and the split table. The definition table is
    // keyed by the plain kind and gets its own condition below.
    const std::string where = CMySQLZRLOG::LogRowsWhere(gateway, logNo, logType);
    // The bar counts the log's ZRLOG rows and, for a gateway, its telegram.
    const int rows = CountZrlogRows(where, D.cancelled);
    if (rows < 0) return false;
    Pgrs000SetPos(0);
    // With 40 rows the range is 40 for a PC log and 41 for a gateway, whose answer makes the last
    // step.
    Pgrs000SetRange(static_cast<int16_t>(rows + (kind == kKindZra61 ? 1 : 0)));
    // The samples go first, so a cancel after this statement still finds the definition intact. An
    // empty split name means there is no such table for the gateway.
    if (!split.empty() && (st = CMySQLZRLOG::DeleteRowsWhere(split.c_str(), where + " AND lStartTime > 0 AND byRecType != 0")) != 0) {
        ReportDatabaseError(split.c_str(), st, MODULE, __LINE__);
        return false;
    }
    PumpMessages();
    if (D.cancelled) return false;  // the log stays, without its samples
    // From here on no cancel is looked at, so the definition and the ZRLOG rows go together unless
    // the database reports an error.
    if ((st = CMySQLZRLOG::DeleteRowsWhere(table, CMySQLZRLOG::LogRowsWhere(gateway, logNo, kind))) != 0) {
        ReportDatabaseError(table, st, MODULE, __LINE__);
        return false;
    }
    // The split table is visited a second time with the wider condition, which takes the rows the
    // sample statement left.
    for (const std::string& t : {std::string("ZRLOG"), split}) {
        if (t.empty()) continue;
        if ((st = CMySQLZRLOG::DeleteRowsWhere(t.c_str(), where)) != 0) {
            ReportDatabaseError(t.c_str(), st, MODULE, __LINE__);
            return false;
        }
    }
    Pgrs000StepPos(static_cast<int16_t>(rows));
    PumpMessages();
    return true;
}

int FirstSelected() {
    const int n = static_cast<int>(SendMessage(LogListBox(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (SendMessage(LogListBox(), LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) return i;
    return -1;
}

// The index is cleared at once because the following line moves into its place, and a second call
// would delete that one.
void RemoveCurrentLine() {
    if (D.currentLine >= 0) SendMessage(LogListBox(), LB_DELETESTRING, static_cast<WPARAM>(D.currentLine), 0);
    D.currentLine = -1;
}

// Posts the end instead of closing at once, so the handler that called it can finish first.
void End(int result) {
    D.result = result;
    PostMessage(D.dialog, kMsgEndDialog, 0, 0);
}

void NextLog() {
    const int line = FirstSelected();
    // Running out of marked lines is the normal end and keeps the result; a cancel with lines
    // still marked gives 0.
    if (line < 0 || D.cancelled) return End(line < 0 ? D.result : 0);
    char caption[80];
    std::snprintf(caption, sizeof caption, "%s %d", HistdefText(453).c_str(), D.left);
    Pgrs000SetText(102, caption);
    --D.left;
    char text[256] = {};
    SendMessage(LogListBox(), LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text));
    Pgrs000PrintText(101, "%.29s", text);
    const uint16_t logNo = LOWORD(SendMessage(LogListBox(), LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
    D.currentLine = line;
    // False stands for a database error as well as a cancel; in both cases the line stays in the
    // list.
    if (!DeleteLogRows(logNo, D.ctx->kind, D.ctx->address, &D.memory)) return End(0);
    // A PC log exists only in the database, so its line can go now. A gateway's line waits for the
    // answer.
    if (D.ctx->kind != kKindZra61) {
        RemoveCurrentLine();
        PostMessage(D.dialog, kMsgNextLog, 0, 0);
        return;
    }
    const GatewayRecord r = MakeGatewayRecord(D.ctx->address, DeleteData(static_cast<uint8_t>(logNo)), false);
    D.telegram = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
    if (!D.telegram) {
        ReportGlobalRamError(MODULE, __LINE__);
        return End(0);
    }
    // The run stops here until WM_SVC_DATA or WM_SVC_ANSWER arrives, and the telegram must stay
    // valid until then.
    PostMsgLong(g_FieldbusWindow, WM_SVC_REQUEST2, Word(D.dialog), SvcHalves(D.telegram, kReqGatewayLog));
}

void DeleteTelegram() {
    if (D.telegram) ZRGlobalDeleteStructC(D.telegram);
    D.telegram = 0;
}

}  // namespace

// logType is the type stored in ZRLOG, not the kind of the definition table, whose rows are not
// touched. The first failing statement keeps the later ones from running, and its status is the
// one reported.
bool DeleteLogSamplesAndRows(const char* gateway, uint16_t logNo, uint8_t logType) {
    const std::string split = CMySQLZRLOG::SplitTableOf(gateway);
    const std::string where = CMySQLZRLOG::LogRowsWhere(gateway, logNo, logType);
    short st = 0;
    if (!split.empty()) st = CMySQLZRLOG::DeleteRowsWhere(split.c_str(), where + " AND lStartTime > 0 AND byRecType != 0");
    for (const std::string& t : {std::string("ZRLOG"), split})
        if (st == 0 && !t.empty()) st = CMySQLZRLOG::DeleteRowsWhere(t.c_str(), where);
    if (st != 0) ReportDatabaseError("ZRLOG", st, MODULE, __LINE__);
    return st == 0;
}

INT_PTR CALLBACK HISTDEF006CmdDeleteLogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG:
        D = Delete{};
        D.dialog = dialog;
        D.ctx = reinterpret_cast<SubDialogContext*>(lParam);
        D.ctx->keep = 1;
        InitDialogWindow(nullptr, dialog, IDD_DELETE, 0);
        return TRUE;
    case kMsgNextLog: NextLog(); return TRUE;
    case WM_SVC_DATA: {
        Pgrs000StepPos(1);
        const int rc = LogAnswerCheck(dialog, LOWORD(lParam), nullptr, &D.ctx->checkValue);
        DeleteTelegram();
        if (rc == 0) {
            // The memory summed up before the rows were deleted is credited only now that the
            // gateway has confirmed.
            D.ctx->availableMemory += D.memory;
            RemoveCurrentLine();
            PostMessage(dialog, kMsgNextLog, 0, 0);
        } else {
            // Result 2 also tells the caller, through keep, not to stay open.
            if (rc == 2) D.ctx->keep = 0;
            End(0);
        }
        return TRUE;
    }
    // The request itself failed, so there is no answer to check; the line stays and the caller is
    // told to close.
    case WM_SVC_ANSWER:
        DeleteTelegram();
        ShowTextMessage(dialog, 8, MB_OK | MB_ICONERROR);
        D.ctx->keep = 0;
        End(0);
        return TRUE;
    case kMsgEndDialog:
        InvalidateRect(LogListBox(), nullptr, TRUE);
        Pgrs000Close();
        EndDialog(dialog, D.result);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (!AskAreaPassword(dialog, D.ctx->address, D.ctx->kind)) return TRUE;
            OpenProgress(dialog, 0);
            // The window is only hidden because it still receives the posted steps and the
            // gateway's answers.
            ShowWindow(dialog, SW_HIDE);
            D.left = static_cast<int>(SendMessage(LogListBox(), LB_GETSELCOUNT, 0, 0));
            PostMessage(dialog, kMsgNextLog, 0, 0);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kProgressCancel:
            D.cancelled = true;
            ProgressCancel(dialog);
            return TRUE;
        default: return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CALLBACK HISTDEF015DelAllLogsToNetProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    static SubDialogContext* ctx = nullptr;
    // Both variables are static because a cancel reaches this procedure in a nested call, while
    // the IDOK branch is inside PumpMessages, and must change the same flag.
    static bool cancelled = false;
    switch (msg) {
    case WM_INITDIALOG: {
        ctx = reinterpret_cast<SubDialogContext*>(lParam);
        cancelled = false;
        InitDialogWindow(nullptr, dialog, IDD_DELETEALL, 0);
        char caption[128] = {};
        GetWindowText(dialog, caption, sizeof caption);
        const std::string full = std::string(caption) + " " + ctx->address;
        SetWindowText(dialog, full.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            OpenProgress(dialog, 490);
            Pgrs000SetText(101, HistdefText(456).c_str());
            ShowWindow(dialog, SW_HIDE);
            PumpMessages();
            Pgrs000ClearText();
            char gateway[8] = {};
            // Seven characters are copied into eight zeroed bytes, so the last one stays zero as
            // terminator.
            std::memcpy(gateway, ctx->address, 7);
            // Neither log number nor type is given, so the condition covers all logs of the
            // gateway.
            const std::string where = "where szZRASysAdr = " + zrsql::QuoteField(gateway, 8);
            const std::string split = CMySQLZRLOG::SplitTableOf(gateway);
            // The bar counts the gateway's ZRLOG rows; the samples go first,
            // with one statement.
            const int rows = CountZrlogRows(where, cancelled);
            short st = 0;
            // A cancel during the count gives -1, and then nothing is deleted.
            if (rows >= 0) {
                Pgrs000SetPos(0);
                Pgrs000SetRangeLong(rows);
                if (!split.empty())
                    st = CMySQLZRLOG::DeleteRowsWhere(split.c_str(), where + " AND lStartTime > 0 AND byRecType != 0");
                // A cancel taken in here leaves the remaining ZRLOG rows in place; only the
                // samples are gone by then.
                PumpMessages();
                for (const std::string& t : {std::string("ZRLOG"), split})
                    if (st == 0 && !cancelled && !t.empty()) st = CMySQLZRLOG::DeleteRowsWhere(t.c_str(), where);
                if (st == 0 && !cancelled) Pgrs000StepPos(static_cast<int16_t>(rows));
            }
            if (st != 0) ReportDatabaseError("ZRLOG", st, MODULE_ALL, __LINE__);
            // The gateway's line and its ZRLOGCOL record go only after a complete run, so after a
            // cancel or an error it can be chosen again.
            if (rows >= 0 && st == 0 && !cancelled) {
                HWND list = GetDlgItem(ctx->logList, IDC_UL_LIST);
                const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
                if (sel != LB_ERR) SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
                char key[8] = {};
                std::memcpy(key, gateway, 7);
                ZRLOGCOL row{};
                // DbDeleteC is given no key and works on the record just read, so it may run only
                // after a successful DbGetC.
                if (DbGetC("ZRLOGCOL", 0, key, sizeof key, &row, sizeof row, 5, 0) == 0) DbDeleteC("ZRLOGCOL", 0);
            }
            Pgrs000Close();
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kProgressCancel:
            cancelled = true;
            ProgressCancel(dialog);
            return TRUE;
        default: return TRUE;
        }
    }
    return FALSE;
}
