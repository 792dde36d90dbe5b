/*
 * Copies the log selected in the log list to the controllers marked in the dialog, one after
 * another. Open loads the source rows and lists the candidates; Start checks name, number of logs,
 * password and memory, then posts the first step. NextCopy takes the first marked line: a PC log
 * goes straight to WriteCopy, while a gateway log is first sent as a telegram and written when the
 * answer arrives. After each written copy the line is unmarked and the next step posted, until
 * Finish makes the dialog usable again. All steps share K, which therefore serves one dialog at a
 * time.
 */
#include "CopyDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GatewayList.h"
#include "GlobalStruct.h"
#include "Helpers.h"
#include "LogList.h"
#include "NETCNF.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "StartStopDlg.h"
#include "Telegrams.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRLOG.h"

namespace {

#define MODULE HISTDEF_MODULE("007")

// The steps of a copy are posted, not called, so the message queue is served between them and a
// cancel can arrive.
constexpr UINT kMsgNextCopy = 1037, kMsgWriteCopy = 1035;
constexpr int kProgressCancel = 10000;

// The first members last as long as the dialog; those of the copy under way are set by NextCopy
// and read by WriteCopy and the answer handlers.
struct Copy {
    HWND dialog = nullptr;
    SubDialogContext* ctx = nullptr;
    NETCNF source{};
    // Open refuses a log whose first row is not the head (byRecType 0), so rows[0].u_StmDat may be
    // used everywhere after it.
    std::vector<ZRLOGDEF> rows;  // the source log: head first
    std::string typedName;
    // Gateway memory one copy takes, summed in Start and taken off the available memory after each
    // accepted telegram.
    int32_t memory = 0;
    // Copies that may still be made; each written one lowers it, and NextCopy stops at 0.
    int room = 0;
    bool cancelled = false;
    int result = 1;
    // The copy under way.
    int destLine = -1;
    NETCNF dest{};
    uint16_t newNo = 0;
    std::string nameText;
    // Held from ZRGlobalAddStructC until the answer or the failure message arrives; 0 means none
    // is waiting.
    GlobalStructHandle telegram = 0;
};
Copy K;

// Window handles carry only 32 significant bits, also in 64-bit programs, so the narrowing loses
// nothing.
unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }
HWND LogListBox() { return GetDlgItem(K.ctx->logList, IDC_LL_LIST); }
HWND Dest() { return GetDlgItem(K.dialog, IDC_CP_DESTINATIONS); }
bool Gateway() { return K.ctx->kind == kKindZra61; }
bool SourceFood() { return !K.rows.empty() && K.rows[0].u_StmDat.bFoodSafety; }

bool ReadUnit(const char* address, NETCNF* unit) { return ReadFieldbusUnit(address, unit) == 0; }

// Gives the lowest marked line of a multiple-selection list, or -1. LB_GETSEL is positive for a
// marked line; 0 and the negative LB_ERR both count as not marked.
int SelectedLine(HWND list) {
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) return i;
    return -1;
}

void EnableOk() {
    EnableWindow(GetDlgItem(K.dialog, IDOK), SendMessage(Dest(), LB_GETSELCOUNT, 0, 0) > 0);
}

// Prepares the dialog for the first marked log. False makes WM_INITDIALOG close the dialog with 0.
bool Open(HWND dialog, SubDialogContext* ctx) {
    // K is set before anything else because LogListBox, Dest and Gateway all read it.
    K = Copy{};
    K.dialog = dialog;
    K.ctx = ctx;
    ctx->keep = 1;
    InitDialogWindow(nullptr, dialog, IDD_COPY, 0);
    CheckDlgButton(dialog, IDC_CP_USE_ID, BST_CHECKED);
    SendDlgItemMessage(dialog, IDC_CP_NAME, EM_LIMITTEXT, 16, 0);
    const int line = SelectedLine(LogListBox());
    if (line < 0) {
        MessageBox(dialog, HistdefText(1055).c_str(), HistdefText(1060).c_str(), MB_OK);
        return false;
    }
    char text[256] = {};
    SendMessage(LogListBox(), LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text));
    SetDlgItemText(dialog, IDC_CP_SOURCE, std::string(text, strnlen(text, 29)).c_str());
    // The name stands from column 9 of the line and is at most 16 wide; a line of nine characters
    // or fewer gives an empty name. The padding is cut off so the name can be edited.
    std::string name = std::strlen(text) > 9 ? std::string(text + 9, strnlen(text + 9, 16)) : "";
    while (!name.empty() && name.back() == ' ') name.pop_back();
    K.typedName = name;
    // The source log's rows.
    const uint16_t logNo = LOWORD(SendMessage(LogListBox(), LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
    ZRLOGDEF_KEY0 key{};
    KeyAddress(key.szZRASysAdr, ctx->address, ctx->kind);
    key.byLogType = ctx->kind;
    key.wLogNo = logNo;
    // The reads below are handed the key itself, so the gateway is compared with a separate copy.
    char gw[8];
    std::memcpy(gw, key.szZRASysAdr, 8);
    ZRLOGDEF row{};
    for (short st = DbGetC(LogTableOf(ctx->kind), 0, &key, sizeof key, &row, sizeof row, 9, 0); st == 0;
         st = DbGetC(LogTableOf(ctx->kind), 0, &key, sizeof key, &row, sizeof row, 6, 0)) {
        // The walk runs on into the following logs, so the first row of another gateway, number or
        // type ends it. Without this test their rows would be copied too.
        if (std::strncmp(row.szZRASysAdr, gw, 8) != 0 || row.wLogNo != logNo || row.byLogType != ctx->kind) break;
        K.rows.push_back(row);
    }
    if (K.rows.empty() || K.rows[0].byRecType != 0) return false;
    if (!ReadUnit(K.rows[0].u_StmDat.szZRCSysAdr, &K.source)) {
        MessageBox(dialog, (HistdefText(421) + HistdefText(462)).c_str(), "", MB_OK | MB_ICONWARNING);
        return false;
    }
    // The controllers of the same type on the network.
    const std::string pattern = std::string(K.source.szSysAdr, 3) + ":???";
    bool full = false;
    ForEachUnit(true, pattern, [&](const NETCNF& u) {
        if (full || (u.iUSType != 32 && u.iUSType != 31)) return;
        // Only controllers with the same szZRCId are offered, since the copy takes over the
        // source's block and parameter numbers unchanged. The source controller itself is left
        // out.
        if (std::strncmp(u.szZRCId, K.source.szZRCId, sizeof u.szZRCId) != 0) return;
        if (std::strncmp(u.szSysAdr, K.source.szSysAdr, 8) == 0) return;
        char l[64];
        // NextCopy reads the address back from the first seven columns.
        std::snprintf(l, sizeof l, "%-7s   %-16s", u.szSysAdr, u.szIdCode);
        const LRESULT at = SendMessage(Dest(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l));
        full = at == LB_ERR || at == LB_ERRSPACE;
    });
    // A list that could not take every controller closes the dialog instead of offering a part of
    // them.
    if (full) {
        ShowTextMessage(dialog, 417, MB_OK | MB_ICONWARNING);
        return false;
    }
    // The asterisks stand in the disabled field while names come from the controllers; K.typedName
    // keeps the real text for when the box is cleared.
    SetDlgItemText(dialog, IDC_CP_NAME, "****************");
    EnableWindow(GetDlgItem(dialog, IDC_CP_NAME), FALSE);
    EnableOk();
    return true;
}

// Undoes what Start did to both windows and closes the progress display. The dialog stays open for
// another round unless keep was set to 0.
void Finish() {
    SendMessage(LogListBox(), WM_SETREDRAW, TRUE, 0);
    EnableWindow(K.dialog, TRUE);
    Pgrs000Close();
    EnableOk();
    if (K.ctx->keep == 0) EndDialog(K.dialog, 0);
}

// Ends the run through a posted message, so Finish runs after the current handler has returned.
// With keep false the dialog closes as well.
void Fail(bool keep = true) {
    K.result = 0;
    if (!keep) K.ctx->keep = 0;
    PostMessage(K.dialog, kMsgEndDialog, 0, 0);
}

// Everything that can refuse or ask is done before the progress display opens, so an early return
// leaves both windows as they were.
void Start() {
    char typed[18] = {};
    GetDlgItemText(K.dialog, IDC_CP_NAME, typed, sizeof typed);
    const bool useId = IsDlgButtonChecked(K.dialog, IDC_CP_USE_ID) == BST_CHECKED;
    // While the box is checked the field holds only asterisks, which must not replace the
    // remembered name.
    if (!useId) K.typedName = typed;
    if (!useId && K.typedName.empty()) {
        ShowTextMessage(K.dialog, 429, MB_OK | MB_ICONWARNING);
        return;
    }
    const int lines = static_cast<int>(SendMessage(LogListBox(), LB_GETCOUNT, 0, 0));
    int food = 0, service = 0;
    // The high word of a line's item data holds its flags and the low word the log number. Food
    // safety logs and others are counted apart because a gateway limits them separately.
    for (int i = 0; i < lines; ++i)
        (HIWORD(SendMessage(LogListBox(), LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) & kLineFoodSafety ? food
                                                                                                       : service)++;
    const int maximum = !Gateway() ? kMaxPcLogs : SourceFood() ? 120 : 50;
    K.room = !Gateway() ? kMaxPcLogs - lines : SourceFood() ? 120 - food : 50 - service;
    const int wanted = static_cast<int>(SendMessage(Dest(), LB_GETSELCOUNT, 0, 0));
    // With 48 other logs on a gateway the room is 2. Five marked controllers then bring up the
    // question with 3 too many, and Yes copies to the first two, as NextCopy works from the top.
    if (wanted > K.room) {
        const std::string text = HistdefText(463) + " " + std::to_string(maximum) + ".\n" + HistdefText(464) + " " +
                                 std::to_string(wanted - K.room) + " " + HistdefText(465) + "\n" + HistdefText(466) +
                                 " " + std::to_string(K.room) + " ?";
        if (MessageBox(K.dialog, text.c_str(), "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    uint8_t net = 0, node = 0;
    ParseAddress(K.ctx->address, &net, &node);
    if (CheckUserPassword(K.dialog, net, Gateway() && TeskZRMmMode() == 0 ? 1 : 0) != 1) return;
    const ZRLOGDEF& h = K.rows[0];
    K.memory = 0;
    // Row 0 is the head and takes no parameter memory, but its interval and period apply to each
    // parameter.
    for (size_t i = 1; i < K.rows.size(); ++i)
        K.memory += ParameterLogRam(K.rows[i].u_ParDat.iParType, h.u_StmDat.wLogInterval, h.u_StmDat.lZRALogPeriod,
                                    h.u_StmDat.bFoodSafety != 0);
    const int copies = std::min(wanted, K.room);
    // The whole batch must fit before the first copy starts: three copies of 400 need 1200, so
    // 1000 available refuses all three.
    if (Gateway() && K.ctx->availableMemory < copies * K.memory) {
        char text[400];
        std::snprintf(text, sizeof text, "%s\n%s %ld.\n%s %ld.", HistdefText(502).c_str(), HistdefText(503).c_str(),
                      static_cast<long>(K.ctx->availableMemory), HistdefText(504).c_str(),
                      static_cast<long>(copies * K.memory));
        MessageBox(K.dialog, text, "", MB_OK | MB_ICONWARNING);
        return;
    }
    Pgrs000Open(K.dialog, g_Instance);
    Pgrs000SetText(102, HistdefText(467).c_str());
    Pgrs000SetText(2, HistdefText(452).c_str());
    const int rows = static_cast<int>(K.rows.size());
    // WriteCopy steps twice per row, and a gateway's answer steps once more. Two copies of five
    // rows make 2 * (5 * 2 + 1) = 22 steps for a gateway and 20 for a PC.
    Pgrs000SetRange(static_cast<int16_t>(Gateway() ? copies * (rows * 2 + 1) : rows * 2 * copies));
    // The dialog is locked so the marks cannot change during the run, and the log list is not
    // redrawn for each added line. Finish reverses both.
    EnableWindow(K.dialog, FALSE);
    SendMessage(LogListBox(), WM_SETREDRAW, FALSE, 0);
    K.cancelled = false;
    K.result = 1;
    PostMessage(K.dialog, kMsgNextCopy, 0, 0);
}

void NextCopy() {
    K.destLine = SelectedLine(Dest());
    // Cancel is looked at only here, between copies, so a copy already begun is still completed.
    if (K.destLine < 0 || K.room <= 0 || K.cancelled) return Finish();
    char line[64] = {};
    SendMessage(Dest(), LB_GETTEXT, static_cast<WPARAM>(K.destLine), reinterpret_cast<LPARAM>(line));
    if (!ReadUnit(std::string(line, 7).c_str(), &K.dest)) return Fail();
    // By now WriteCopy has added the previous copy's line to the list the number is sought from.
    K.newNo = static_cast<uint16_t>(NewLogNumber(LogListBox()));
    if (K.newNo == 0) {
        ShowTextMessage(K.dialog, 435, MB_OK | MB_ICONINFORMATION);
        return Finish();
    }
    const bool useId = IsDlgButtonChecked(K.dialog, IDC_CP_USE_ID) == BST_CHECKED;
    // A controller without an id code gives its address as the name.
    const std::string name = useId ? (K.dest.szIdCode[0] ? K.dest.szIdCode : K.dest.szSysAdr) : K.typedName;
    char nameText[32];
    // "Boiler" with number 7 becomes "Boiler" padded to 16 columns, a blank and "007". The fixed
    // width lets the gateway record take exactly the first 16 characters.
    std::snprintf(nameText, sizeof nameText, "%-16.16s %03u", name.c_str(), static_cast<unsigned>(K.newNo));
    K.nameText = nameText;
    Pgrs000PrintText(101, "%s  %s", K.dest.szSysAdr, nameText);
    if (!Gateway()) {
        PostMessage(K.dialog, kMsgWriteCopy, 0, 0);
        return;
    }
    const ZRLOGDEF& h = K.rows[0];
    GatewayLogSetup s{};
    std::memcpy(s.gateway, K.ctx->address, 7);
    s.logNo = K.newNo;
    std::memcpy(s.controller, K.dest.szSysAdr, 7);
    s.kind = K.ctx->kind;
    s.foodSafety = h.u_StmDat.bFoodSafety;
    s.interval = h.u_StmDat.wLogInterval;
    s.gatewayPeriod = h.u_StmDat.lZRALogPeriod;
    s.diskPeriod = h.u_StmDat.lDiskPeriod;
    std::memcpy(s.name, nameText, 16);
    std::memcpy(s.controllerId, h.u_StmDat.szZRCId, sizeof s.controllerId);
    // Row 0 is the head, so the parameters start at 1; the record takes at most 13.
    for (size_t i = 1; i < K.rows.size() && s.paramCount < 13; ++i) {
        // The record is packed: the four words are copied in, not written through a pointer.
        const int16_t p[4] = {K.rows[i].iBlockType, K.rows[i].iBlockNo, K.rows[i].iParNo, K.rows[i].u_ParDat.iParType};
        std::memcpy(s.params[s.paramCount++], p, sizeof p);
    }
    const GatewayRecord r = MakeGatewayRecord(K.ctx->address, SetupData(s), false);
    K.telegram = ZRGlobalAddStructC(r.data(), static_cast<WORD>(r.size()));
    if (!K.telegram) {
        ReportGlobalRamError(MODULE, __LINE__);
        return Fail();
    }
    // The copy pauses here. WM_SVC_DATA or WM_SVC_ANSWER continues it and releases the telegram,
    // which must exist until then.
    PostMsgLong(g_FieldbusWindow, WM_SVC_REQUEST2, Word(K.dialog), SvcHalves(K.telegram, kReqGatewayLog));
}

// Writes each source row again under the new number, together with its ZRLOG row. It returns false
// at the first database error, after reporting it.
bool WriteCopy() {
    const char* table = LogTableOf(K.ctx->kind);
    const ZRLOGDEF& h = K.rows[0];
    const bool food = h.u_StmDat.bFoodSafety != 0;
    // The definition rows keep the plain kind, while ZRLOG uses a type that also depends on food
    // safety. The two must not be exchanged in the keys.
    const uint8_t logType = LogTypeOf(K.ctx->kind, food);
    char gateway[8];
    KeyAddress(gateway, K.ctx->address, K.ctx->kind);
    for (const ZRLOGDEF& src : K.rows) {
        // The change is made to a copy because K.rows is the pattern for the next controller too.
        ZRLOGDEF row = src;
        row.wLogNo = K.newNo;
        // Only the head names the controller and carries the running state, so the copy begins as
        // not started with no collection time.
        if (row.byRecType == 0) {
            std::memcpy(row.u_StmDat.szZRCSysAdr, K.dest.szSysAdr, 8);
            row.u_StmDat.lTimeToCollect = 0;
            row.u_StmDat.fStarted = 0;
            std::snprintf(row.u_StmDat.szLogName, sizeof row.u_StmDat.szLogName, "%s", K.nameText.c_str());
        }
        short st = DbInsertC(table, 0, &row, sizeof row);
        if (st != 0) {
            ReportDatabaseError(table, st, MODULE, __LINE__);
            return false;
        }
        if (row.byRecType == 0) {
            const DWORD flags = food ? kLineFoodSafety : 0;
            AddLogLine(LogListBox(), LogLineText(K.dest.szSysAdr, K.nameText.c_str(), flags), MAKELONG(K.newNo, flags),
                       false);
            // The interval is handed over as stored for a food safety log, but divided by 60 for
            // others: 900 becomes 15.
            SetLogListInterval(K.newNo, food ? row.u_StmDat.wLogInterval : row.u_StmDat.wLogInterval / 60);
        }
        Pgrs000StepPos(1);
        // The copy's ZRLOG row.
        ZRLOG z{};
        z.byRecType = row.byRecType;
        std::memcpy(z.szZRASysAdr, gateway, 8);
        z.wLogNo = K.newNo;
        z.byLogType = logType;
        std::memcpy(z.szZRCSysAdr, K.dest.szSysAdr, 8);
        z.iBlockType = row.iBlockType, z.iBlockNo = row.iBlockNo, z.iParNo = row.iParNo;
        ZRLOG_KEY0 key{};
        std::memcpy(key.szZRASysAdr, gateway, 8);
        key.byLogType = logType;
        key.wLogNo = K.newNo;
        std::memcpy(key.szZRCSysAdr, K.dest.szSysAdr, 8);
        key.iBlockType = z.iBlockType, key.iBlockNo = z.iBlockNo, key.iParNo = z.iParNo;
        key.byRecType = z.byRecType;
        ZRLOG existing{};
        // A ZRLOG row that already exists is left as it is; only a missing one is inserted.
        if (DbGetC("ZRLOG", 0, &key, sizeof key, &existing, sizeof existing, 5, 0) != 0) {
            if (row.byRecType == 0) {
                std::memcpy(z.u_LogStmDat.szZRAIdCode, K.ctx->idCode, sizeof z.u_LogStmDat.szZRAIdCode);
                std::memcpy(z.u_LogStmDat.szZRCIdCode, K.dest.szIdCode, sizeof z.u_LogStmDat.szZRCIdCode);
                std::snprintf(z.u_LogStmDat.szLogName, sizeof z.u_LogStmDat.szLogName, "%s", K.nameText.c_str());
            } else {
                struct {
                    char desId[14];
                    int16_t blockType, blockNo, parNo, group;
                } dk{};
                std::memcpy(dk.desId, K.dest.szDesId, sizeof dk.desId);
                char tail[300];
                std::snprintf(tail, sizeof tail,
                              "where szDesId = %s AND iBlockType = %d AND  iBlockNo = %d AND iParNo = %d AND iGrp >= %d",
                              zrsql::QuoteField(K.dest.szDesId, 14).c_str(), row.iBlockType, row.iBlockNo, row.iParNo,
                              0);
                ZRTrace("select * from zrcdes %s\n", tail);
                ZRCDES d{};
                // If no description is found, the parameter type and texts stay zero and the row
                // is still written.
                if (GetWhere("ZRCDES", 1, &dk, sizeof dk, &d, sizeof d, 9, tail) == 0) {
                    z.u_ParStmDat.byParType = d.byParType;
                    std::memcpy(z.u_ParStmDat.szParText, d.szParText, 32);
                    std::memcpy(z.u_ParStmDat.szParDefText, d.szParDefText, 32);
                }
                // The disk period is multiplied by 60: 1440 gives 86400. Head rows keep 0.
                z.lDelTime = h.u_StmDat.lDiskPeriod * 60;
            }
            st = DbInsertC("ZRLOG", 0, &z, sizeof z);
            if (st != 0) {
                ReportDatabaseError("ZRLOG", st, MODULE, __LINE__);
                return false;
            }
        }
        Pgrs000StepPos(1);
        // Lets the progress display react and a cancel set K.cancelled while the rows are being
        // written.
        PumpMessages();
    }
    return true;
}

}  // namespace

INT_PTR CALLBACK HISTDEF007CmdCopyLogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG:
        if (!Open(dialog, reinterpret_cast<SubDialogContext*>(lParam))) EndDialog(dialog, 0);
        return TRUE;
    case kMsgNextCopy: NextCopy(); return TRUE;
    case kMsgWriteCopy:
        if (WriteCopy()) {
            --K.room;
            // The mark must go, or NextCopy would find the same line again. The index must be a
            // real one, since LB_SETSEL with -1 clears the whole list.
            SendMessage(Dest(), LB_SETSEL, FALSE, K.destLine);
            PostMessage(dialog, kMsgNextCopy, 0, 0);
        } else {
            // For a gateway the log has already been accepted there when the database write fails,
            // so the dialog closes; for PC logs it stays open.
            Fail(!Gateway());
        }
        return TRUE;
    case WM_SVC_DATA: {
        Pgrs000StepPos(1);
        const int rc = LogAnswerCheck(dialog, LOWORD(lParam), nullptr, &K.ctx->checkValue);
        // The telegram is released whatever the answer says, before any further step is posted.
        if (K.telegram) ZRGlobalDeleteStructC(K.telegram), K.telegram = 0;
        if (rc == 0) {
            // Only an accepted log lowers the available memory, and the database rows follow after
            // that.
            K.ctx->availableMemory -= K.memory;
            PostMessage(dialog, kMsgWriteCopy, 0, 0);
        } else {
            // Result 2 closes the dialog as well; other errors leave it open for another try.
            Fail(rc != 2);
        }
        return TRUE;
    }
    case WM_SVC_ANSWER:
        if (K.telegram) ZRGlobalDeleteStructC(K.telegram), K.telegram = 0;
        ShowTextMessage(dialog, 8, MB_OK | MB_ICONERROR);
        Fail();
        return TRUE;
    case kMsgEndDialog: Finish(); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CP_DESTINATIONS:
            if (HIWORD(wParam) == LBN_SELCHANGE) EnableOk();
            return TRUE;
        case IDC_CP_USE_ID: {
            const bool useId = IsDlgButtonChecked(dialog, IDC_CP_USE_ID) == BST_CHECKED;
            if (useId) {
                // The typed text is saved before the asterisks overwrite it, so clearing the box
                // brings it back.
                char typed[18] = {};
                GetDlgItemText(dialog, IDC_CP_NAME, typed, sizeof typed);
                K.typedName = typed;
                SetDlgItemText(dialog, IDC_CP_NAME, "****************");
            } else {
                SetDlgItemText(dialog, IDC_CP_NAME, K.typedName.c_str());
            }
            EnableWindow(GetDlgItem(dialog, IDC_CP_NAME), !useId);
            return TRUE;
        }
        case IDOK: Start(); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kProgressCancel:
            K.cancelled = true;
            Pgrs000DisableCancel();
            Pgrs000SetText(102, HistdefText(454).c_str());
            return TRUE;
        default: return TRUE;
        }
    }
    return FALSE;
}
