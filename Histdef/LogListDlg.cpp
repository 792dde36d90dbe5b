/*
 * Runs the log selection list: it fills the list box from the log table, offers the commands that
 * suit the selected lines, and brings the ZRLOGCOL row and the set-up file into line when it
 * closes. The list box itself is the working store, since each line's item data holds flags and
 * log number, and the later steps read them back from there. Init must run first, because it sets
 * the shared L that the dialog's helpers use; therefore one list can be open at a time.
 * Sub-dialogs get copies of the context, and their memory and check values are copied back
 * afterwards. A sub-dialog that clears keep makes the list close through the same path as Cancel.
 */
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "CopyDlg.h"
#include "DeleteDlg.h"
#include "EditLogDlg.h"
#include "PrintDlg.h"
#include "Frame.h"
#include "GatewayList.h"
#include "Helpers.h"
#include "LogList.h"
#include "NETCNF.h"
#include "StartStopDlg.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRLOG.h"

uint8_t g_LogInconsistency[171] = {};
LogListDialogs g_LogListDialogs{HISTDEF020CmdEditLogProc, HISTDEF006CmdDeleteLogProc, HISTDEF007CmdCopyLogProc,
                                 HISTDEF008CmdPrintLogsProc};

namespace {

#define MODULE HISTDEF_MODULE("001")
#define MODULE_COL HISTDEF_MODULE("003")

// State of the one open list. ctx belongs to the caller and must outlive the dialog, as results
// are written into it until the list closes. intervals is indexed by log number, so 0 to 999 are
// valid.
struct LogList {
    LogListContext* ctx = nullptr;
    HWND dialog = nullptr;
    uint16_t intervals[1000] = {};
    std::string editText, browseText;
};
LogList L;

HWND List() { return GetDlgItem(L.dialog, IDC_LL_LIST); }
int Count() { return static_cast<int>(SendMessage(List(), LB_GETCOUNT, 0, 0)); }
// Item data packs both values: log 5 with kLineStarted (0x100) is 0x01000005, so LOWORD gives 5
// and HIWORD gives 0x100.
DWORD DataOf(int i) { return static_cast<DWORD>(SendMessage(List(), LB_GETITEMDATA, static_cast<WPARAM>(i), 0)); }
// The flag word of a line (the high word of its item data).
DWORD FlagsAt(int i) { return HIWORD(DataOf(i)); }
// LB_GETSEL answers LB_ERR (-1) for a bad index, which the comparison counts as not selected.
bool Selected(int i) { return SendMessage(List(), LB_GETSEL, static_cast<WPARAM>(i), 0) > 0; }
// LB_GETTEXT takes no buffer size, so a line must stay below 256 characters. If the call fails,
// the zeroed buffer yields an empty text.
std::string TextOf(HWND list, int i) {
    char buf[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
}
// True for kKindZra61 alone. A kKindLogDataOnly gateway therefore gets no collection handling and
// no set-up file here, and LogTableOf gives it ZRLOGDEF.
bool IsGateway() { return L.ctx->kind == kKindZra61; }

// Clears all eight bytes before copying at most seven, so the key is terminated and has no stray
// bytes after a short address.
void Address8(char* key, const char* address) {
    std::memset(key, 0, 8);
    std::memcpy(key, address, strnlen(address, 7));
}

// Reads the gateway's ZRLOGCOL row; the DbStatus (4 or 9: none).
short ReadCollectionRow(ZRLOGCOL* row) {
    char key[8];
    Address8(key, L.ctx->address);
    *row = ZRLOGCOL{};
    return DbGetC("ZRLOGCOL", 0, key, sizeof key, row, sizeof *row, 5, 0);
}

ZRLOGCOL ZeroedRow() {
    ZRLOGCOL row{};
    Address8(row.szZRASysAdr, L.ctx->address);
    return row;
}

// Whether the log's controller is known and described.
bool ControllerKnown(const ZRLOGDEF& head) {
    NETCNF unit{};
    const short st = ReadFieldbusUnit(head.u_StmDat.szZRCSysAdr, &unit);
    // No such unit is an ordinary answer and is not reported; other failures are reported, and the
    // log also counts as unknown.
    if (st == 4 || st == 9) return false;
    if (st != 0) {
        ReportDatabaseError("NETCNF", st, MODULE, __LINE__);
        return false;
    }
    // A different controller may now sit at the address; the log then no longer belongs to it.
    if (std::strncmp(unit.szZRCId, head.u_StmDat.szZRCId, sizeof unit.szZRCId) != 0) return false;
    // The description id is tried first, then the controller id; an empty one is skipped. Only
    // existence matters, so no record is fetched, and a status other than 0 just moves on to the
    // next id.
    for (const char* id : {unit.szDesId, unit.szZRCId}) {
        if (!id[0]) continue;
        char desKey[sizeof(ZRCDES)] = {};
        const std::string t = "where  szDesId = " + Quoted(id, 14) + "AND iGrp > 0 limit 1";
        if (GetWhere("ZRCDES", 0, desKey, sizeof desKey, nullptr, 0, 58, t) == 0) return true;
    }
    return false;
}

std::string g_words[4];

void LoadWords() {
    const int texts[4] = {482, 476, 483, 484};
    for (int i = 0; i < 4; ++i) g_words[i] = HistdefText(texts[i]);
}

// Cuts the name out of a line built by LogLineText: seven characters of address and two blanks put
// it at offset 9, 20 characters wide. The padding blanks stay, which does no harm when the text is
// formatted again.
std::string ReadName(const std::string& text) { return text.size() > 9 ? text.substr(9, 20) : std::string(); }

// Rebuilds the list from the database and, for an editable gateway, tidies its ZRLOGCOL row. False
// means that a read failed and was already reported; a gateway without logs gives an empty list
// and true.
bool Fill() {
    HWND list = List();
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    const char* table = LogTableOf(L.ctx->kind);
    ZRLOGCOL col{};
    short colStatus = 4;
    if (IsGateway()) {
        colStatus = ReadCollectionRow(&col);
        if (colStatus != 0 && colStatus != 4 && colStatus != 9) {
            ReportDatabaseError("ZRLOGCOL", colStatus, MODULE, __LINE__);
            return false;
        }
    }
    char gateway[8];
    KeyAddress(gateway, L.ctx->address, L.ctx->kind);
    ZRLOG_KEY2 key{};
    std::memcpy(key.szZRASysAdr, gateway, 8);
    const std::string tail = "where  szZRASysAdr = " + Quoted(gateway, 8) +
                             "AND byRecType = 0 \t\t\t\t\t\t   ORDER BY szZRASysAdr ASC, byRecType ASC";
    ZRLOGDEF head{};
    bool seen[171] = {};
    int rows = 0;
    // GetWhere fetches the first row and DbRelGetC the following ones. Status 4 or 9 ends the loop
    // normally.
    for (short st = GetWhere(table, 2, &key, sizeof key, &head, sizeof head, 9, tail); st != 9 && st != 4;
         st = DbRelGetC(table, 2, &head, sizeof head, 6, 0)) {
        if (st != 0) {
            ReportDatabaseError(table, st, MODULE, __LINE__);
            return false;
        }
        // Every tenth row lets waiting messages through so that the window stays responsive. The
        // wait cursor is set again because a dispatched message may have changed it.
        if (++rows % 10 == 0) {
            PumpMessages();
            SetCursor(LoadCursor(nullptr, IDC_WAIT));
        }
        DWORD flags = 0;
        if (!ControllerKnown(head)) flags |= kLineError;
        const uint16_t n = head.wLogNo;
        if (IsGateway()) {
            // seen and g_LogInconsistency have 171 entries, so the number is checked before it
            // serves as an index. seen later tells which collection times still have a log.
            if (n <= 170) seen[n] = true;
            if (n <= 170 && g_LogInconsistency[n]) flags |= kLineError;
            if (ZrlogcolTime(col, n) != 0) flags |= kLineCollect;
        }
        if (head.u_StmDat.fStarted) flags |= kLineStarted;
        if (head.u_StmDat.bFoodSafety) flags |= kLineFoodSafety;
        if (n < 1000) L.intervals[n] = static_cast<uint16_t>(head.u_StmDat.wLogInterval / 60);
        char name[22] = {};
        std::memcpy(name, head.u_StmDat.szLogName, strnlen(head.u_StmDat.szLogName, 21));
        char controller[9] = {};
        std::memcpy(controller, head.u_StmDat.szZRCSysAdr, strnlen(head.u_StmDat.szZRCSysAdr, 8));
        if (AddLogLine(list, LogLineText(controller, name, flags), MAKELONG(n, flags), false) < 0) {
            ShowTextMessage(L.dialog, 417, MB_OK | MB_ICONWARNING);
            break;
        }
    }
    if (IsGateway() && L.ctx->editFlag == 1) {
        // Only 4 or 9 can be left here, since Fill has already returned on the other errors. An
        // editable gateway without a row gets an empty one.
        if (colStatus != 0) {
            ZRLOGCOL row = ZeroedRow();
            const short st = DbInsertC("ZRLOGCOL", 0, &row, sizeof row);
            if (st != 0) ReportDatabaseError("ZRLOGCOL", st, MODULE, __LINE__);
        } else {
            bool changed = false;
            // Clears the collection time of numbers that no longer have a log. ZrlogcolSetTime
            // stands before the || on purpose: with changed first, the short circuit would skip
            // the call after the first hit.
            for (int n = 0; n <= 170; ++n)
                if (!seen[n] && ZrlogcolTime(col, n) != 0) changed = ZrlogcolSetTime(col, n, 0) || changed;
            if (changed) {
                // The next collection time is derived from the single times, so it must be worked
                // out again after they change and before the row is written.
                col.lNextTimeToCollect = ZrlogcolNextTime(col);
                const short st = DbUpdateC("ZRLOGCOL", 0, &col, sizeof col);
                if (st != 0) ReportDatabaseError("ZRLOGCOL", st, MODULE, __LINE__);
            }
        }
    }
    return true;
}

// Counts the selected lines by state, then enables each command from these counts. It must run
// after each change of the selection, of the flags or of the number of lines. A mixed selection
// can enable opposite commands: one started log and one stopped, error-free log of the same
// network allow both Start and Stop when editing is allowed.
void UpdateButtons() {
    const int n = Count();
    int selected = 0, started = 0, collecting = 0, startable = 0, collectable = 0, errorFree = 0;
    std::string network;
    bool oneNetwork = true;
    for (int i = 0; i < n; ++i) {
        if (!Selected(i)) continue;
        const DWORD d = FlagsAt(i);
        ++selected;
        if (d & kLineStarted) ++started;
        if (d & kLineCollect) ++collecting;
        if (!(d & (kLineStarted | kLineError))) ++startable;
        if (!(d & (kLineError | kLineCollect))) ++collectable;
        if (!(d & kLineError)) ++errorFree;
        // The first three characters of a line are the network: "012:005" gives "012". Start is
        // offered only if all selected lines share it, including those that are already started.
        const std::string net = TextOf(List(), i).substr(0, 3);
        if (network.empty()) network = net;
        else if (net != network) oneNetwork = false;
    }
    auto enable = [&](int id, bool on) { EnableWindow(GetDlgItem(L.dialog, id), on ? TRUE : FALSE); };
    enable(IDC_LL_DELETE, selected > 0 && started == 0 && collecting == 0);
    // A single started log can only be viewed, as can every log when editing is off; the button
    // text says so. EditSelected applies the same rule to browseOnly, so change both together.
    const bool browse = (selected == 1 && started == 1) || L.ctx->editFlag == 0;
    SetDlgItemText(L.dialog, IDOK, (browse ? L.browseText : L.editText).c_str());
    enable(IDOK, selected == 1);
    enable(IDC_LL_PRINT, selected > 0);
    enable(IDC_LL_STOP, started > 0);
    enable(IDC_LL_MANCOL, IsGateway() && collecting > 0);
    const bool edit = L.ctx->editFlag == 1;
    const int limit = L.ctx->kind == kKindPc ? kMaxPcLogs : kMaxGatewayLogs;
    const bool room = (L.ctx->kind == kKindPc || IsGateway()) && n < limit;
    enable(IDC_LL_NEW, edit && room);
    enable(IDC_LL_AUTOCOL, edit && IsGateway() && collectable > 0);
    // Copy needs exactly one line. A started log qualifies even with an error flag, a stopped one
    // only without it.
    enable(IDC_LL_COPY, edit && selected == 1 && n < limit && (started == 1 || errorFree == 1));
    enable(IDC_LL_START, edit && startable > 0 && oneNetwork);
}

// Automatic (on) or manual collection of the selected lines.
void SwitchCollection(bool on) {
    EnableWindow(L.dialog, FALSE);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ZRLOGCOL row{};
    short st = ReadCollectionRow(&row);
    const bool exists = st == 0;
    if (st != 0 && st != 4 && st != 9) {
        ReportDatabaseError("ZRLOGCOL", st, MODULE_COL, __LINE__);
        EnableWindow(L.dialog, TRUE);
        return;
    }
    if (!exists) row = ZeroedRow();
    const char* table = LogTableOf(L.ctx->kind);
    const time_t now = time(nullptr);
    const int n = Count();
    std::vector<std::pair<int, DWORD>> changes;
    for (int i = 0; i < n; ++i) {
        if (!Selected(i)) continue;
        const DWORD d = FlagsAt(i);
        const WORD logNo = LOWORD(DataOf(i));
        // Lines the command does not apply to are passed over silently, as the button is enabled
        // when just one selected line qualifies.
        const bool eligible = on ? !(d & (kLineCollect | kLineError)) : (d & kLineCollect) != 0;
        if (!eligible) continue;
        // The head's contents are not used; the read proves that the log still exists before its
        // collection is changed.
        ZRLOGDEF head{};
        st = ReadLogHead(table, L.ctx->address, L.ctx->kind, logNo, &head);
        if (st != 0) {
            ReportDatabaseError(table, st, MODULE_COL, __LINE__);
            EnableWindow(L.dialog, TRUE);
            return;
        }
        // Switching on stores the current time rounded down to the full minute (1000 becomes 960),
        // switching off stores 0. Zero means "not collected", as Fill shows by testing the time
        // against 0.
        if (!ZrlogcolSetTime(row, logNo, on ? static_cast<int32_t>(now - now % 60) : 0)) continue;
        changes.emplace_back(logNo, on ? (d | kLineCollect) : (d & ~kLineCollect));
    }
    row.lNextTimeToCollect = ZrlogcolNextTime(row);
    st = exists ? DbUpdateC("ZRLOGCOL", 0, &row, sizeof row) : DbInsertC("ZRLOGCOL", 0, &row, sizeof row);
    if (st != 0) {
        ReportDatabaseError("ZRLOGCOL", st, MODULE_COL, __LINE__);
    } else {
        // The lines change only after the row is stored, so the list never shows a state that was
        // not saved. They are found by log number because replacing a line can shift the indexes.
        // The second value is a flag word, not full item data.
        for (const auto& [logNo, data] : changes) SetLogLineFlags(List(), logNo, data);
    }
    EnableWindow(L.dialog, TRUE);
    UpdateButtons();
    // UpdateButtons must come first, because a disabled button cannot take the focus.
    SetFocus(GetDlgItem(L.dialog, on ? IDC_LL_MANCOL : IDC_LL_AUTOCOL));
}

// For a gateway, stores the check value and brings the set-up file up to date before the dialog
// ends. Database and file errors are reported but do not keep the list open.
void CloseList() {
    if (IsGateway()) {
        const int n = Count();
        bool anyError = false;
        for (int i = 0; i < n; ++i) anyError = anyError || (FlagsAt(i) & kLineError);
        // A browse-only list or a line with an error cannot vouch for the set-up, so 0 is stored
        // in place of the gateway's value.
        if (L.ctx->editFlag == 0 || anyError) L.ctx->checkValue = 0;
        ZRLOGCOL row{};
        const short st = ReadCollectionRow(&row);
        if (st == 0) {
            if (n == 0 && L.ctx->editFlag == 1) {
                // The call takes no key: it relies on the read just above having found the
                // gateway's row, so no other access to the table may come between them.
                const short d = DbDeleteC("ZRLOGCOL", 0);
                if (d != 0) ReportDatabaseError("ZRLOGCOL", d, MODULE, __LINE__);
            } else if (n > 0 && (static_cast<uint32_t>(row.lCheckTime) != L.ctx->checkValue || row.fAlarmReported)) {
                row.lCheckTime = static_cast<int32_t>(L.ctx->checkValue);
                row.fAlarmReported = 0;
                const short u = DbUpdateC("ZRLOGCOL", 0, &row, sizeof row);
                if (u != 0) ReportDatabaseError("ZRLOGCOL", u, MODULE, __LINE__);
            }
        } else if ((st == 4 || st == 9) && L.ctx->insertFlag) {
            row = ZeroedRow();
            row.lCheckTime = static_cast<int32_t>(L.ctx->checkValue);
            const short i = DbInsertC("ZRLOGCOL", 0, &row, sizeof row);
            if (i != 0) ReportDatabaseError("ZRLOGCOL", i, MODULE, __LINE__);
        } else if (st != 4 && st != 9) {
            ReportDatabaseError("ZRLOGCOL", st, MODULE, __LINE__);
        }
        if (L.ctx->editFlag == 1) {
            if (n == 0) {
                // No logs are left, so the file is removed rather than written empty. A
                // browse-only list never touches the file.
                std::remove(LogSetupFilePath(L.ctx->address).c_str());
            } else {
                const int rc = WriteLogSetupFile(L.ctx->address, LogTableOf(L.ctx->kind), L.ctx->kind);
                if (rc == -1) ShowTextMessage(L.dialog, 10, MB_OK | MB_ICONWARNING);
                else if (rc != 0) ReportDatabaseError(LogTableOf(L.ctx->kind), rc, MODULE, __LINE__);
            }
        }
    }
    EndDialog(L.dialog, IDOK);
}

// keep starts at 1; a sub-dialog sets it to 0 to have this list closed. The memory and check
// values are copies, so the caller must take them back into L.ctx itself.
SubDialogContext SubContext() {
    SubDialogContext c{};
    std::memcpy(c.address, L.ctx->address, sizeof c.address);
    std::memcpy(c.idCode, L.ctx->idCode, sizeof c.idCode);
    c.kind = L.ctx->kind;
    c.logList = L.dialog;
    c.keep = 1;
    c.totalMemory = L.ctx->totalMemory;
    c.availableMemory = L.ctx->availableMemory;
    c.checkValue = L.ctx->checkValue;
    return c;
}

// A sub-dialog that may change the gateway: its results go back into the context.
void RunSubDialog(int templateId, DLGPROC proc, bool hideList) {
    if (!proc) return;
    SubDialogContext c = SubContext();
    if (hideList) ShowWindow(L.dialog, SW_HIDE);
    const INT_PTR rc = DialogBoxParam(g_Instance, MAKEINTRESOURCE(templateId), L.dialog, proc,
                                      reinterpret_cast<LPARAM>(&c));
    if (hideList) ShowWindow(L.dialog, SW_SHOW);
    // A result of 0 discards the sub-dialog's values, while keep is looked at whatever the result.
    if (rc != 0) {
        L.ctx->availableMemory = c.availableMemory;
        L.ctx->checkValue = c.checkValue;
    }
    // Posted, not sent, so the list closes only after this handler has finished with the dialog.
    if (c.keep == 0) PostMessage(L.dialog, WM_COMMAND, IDCANCEL, 0);
    UpdateButtons();
}

// The log definition dialog for the one selected line.
void EditSelected() {
    if (!g_LogListDialogs.edit) return;
    const int n = Count();
    int line = -1, selected = 0, started = 0;
    for (int i = 0; i < n; ++i)
        if (Selected(i)) {
            line = i;
            ++selected;
            if (FlagsAt(i) & kLineStarted) ++started;
        }
    if (line < 0) return;
    LogEditContext c{};
    std::memcpy(c.address, L.ctx->address, sizeof c.address);
    std::memcpy(c.idCode, L.ctx->idCode, sizeof c.idCode);
    c.logNo = LOWORD(DataOf(line));
    // Seven characters are the whole address; the eighth byte stays 0 from the initialisation and
    // ends the string.
    std::memcpy(c.controller, TextOf(List(), line).c_str(), 7);
    c.kind = L.ctx->kind;
    c.logList = L.dialog;
    c.keep = 1;
    c.browseOnly = L.ctx->editFlag == 0 || (selected == 1 && started == 1) ? 1 : 0;
    c.totalMemory = L.ctx->totalMemory;
    c.availableMemory = L.ctx->availableMemory;
    c.checkValue = L.ctx->checkValue;
    ShowWindow(L.dialog, SW_HIDE);
    const INT_PTR rc = DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_EDITLOG), L.dialog, g_LogListDialogs.edit,
                                      reinterpret_cast<LPARAM>(&c));
    ShowWindow(L.dialog, SW_SHOW);
    if (rc != 0) {
        L.ctx->availableMemory = c.availableMemory;
        L.ctx->checkValue = c.checkValue;
    }
    if (c.keep == 0) {
        // Turning editing off before the close makes CloseList store check value 0 and leave the
        // set-up file as it is.
        L.ctx->editFlag = 0;
        PostMessage(L.dialog, WM_COMMAND, IDCANCEL, 0);
    }
    UpdateButtons();
}

void StartStop(int command) {
    StartStopContext c{};
    std::memcpy(c.address, L.ctx->address, sizeof c.address);
    c.kind = L.ctx->kind;
    c.logList = L.dialog;
    c.command = static_cast<int16_t>(command);
    c.keep = 1;
    DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_PROGRESS), L.dialog, HISTDEF005CmdStartStopLogProc,
                   reinterpret_cast<LPARAM>(&c));
    if (c.keep == 0) PostMessage(L.dialog, WM_COMMAND, IDCANCEL, 0);
    UpdateButtons();
}

// L must be complete before PumpMessages and Fill, since messages dispatched there can reach this
// dialog's procedure, which reads L.ctx. A failed Fill ends the dialog with 0, whereas CloseList
// ends it with IDOK.
void Init(HWND dialog, LogListContext* ctx) {
    L = LogList{};
    L.ctx = ctx;
    L.dialog = dialog;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    InitDialogWindow(nullptr, dialog, IDD_LOGLIST, 0);
    L.editText = HistdefText(487);
    L.browseText = HistdefText(488);
    LoadWords();
    char caption[200] = {};
    GetWindowText(dialog, caption, sizeof caption);
    char full[300];
    std::snprintf(full, sizeof full, "%s - %s  %s", caption, ctx->address, ctx->idCode);
    SetWindowText(dialog, full);
    if (!IsGateway()) {
        ShowWindow(GetDlgItem(dialog, IDC_LL_AUTOCOL), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDC_LL_MANCOL), SW_HIDE);
    }
    PumpMessages();
    if (!Fill()) {
        EndDialog(dialog, 0);
        return;
    }
    UpdateButtons();
    EnableWindow(List(), TRUE);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
    if (ctx->editFlag == 0) SetFocus(GetDlgItem(dialog, IDCANCEL));
    WriteTestLine("Log Sel. list", ctx->totalMemory, ctx->availableMemory, static_cast<unsigned>(ctx->editFlag));
}

}  // namespace

const char* LogTableOf(uint8_t kind) { return kind == kKindZra61 ? "ZRA61LOG" : "ZRLOGDEF"; }

std::string LogLineText(const char* controller, const char* name, DWORD flags) {
    // Callers may come here before Init has loaded the column words, so they are fetched on first
    // use.
    if (g_words[0].empty()) LoadWords();
    char head[64];
    std::snprintf(head, sizeof head, "%-7.7s  %-20.20s", controller, name);
    std::string text = head;
    const DWORD bits[4] = {kLineStarted, kLineError, kLineCollect, kLineFoodSafety};
    for (int i = 0; i < 4; ++i) {
        text += "  ";
        // A flag that is not set leaves as many blanks as its word has characters, so the columns
        // line up and every line has the same length.
        text += (flags & bits[i]) ? g_words[i] : std::string(g_words[i].size(), ' ');
    }
    return text;
}

int AddLogLine(HWND list, const std::string& text, DWORD data, bool replace) {
    bool wasSelected = false;
    // Read before the deletion, which can scroll the list, and restored at the end.
    const int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    if (replace) {
        const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // Only the low word is compared, because the flags of the old line usually differ. The
            // first match alone is replaced; without a match the line is simply added.
            if (LOWORD(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) != LOWORD(data)) continue;
            wasSelected = SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
            SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
            break;
        }
    }
    const bool first = SendMessage(list, LB_GETCOUNT, 0, 0) == 0;
    const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at == LB_ERR || at == LB_ERRSPACE) return -1;
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(data));
    // The scroll width is set once, when the list was empty, as LogLineText gives all lines the
    // same number of characters.
    if (first) {
        HDC dc = GetDC(list);
        SIZE size{};
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        ReleaseDC(list, dc);
        SendMessage(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(size.cx + tm.tmMaxCharWidth), 0);
    }
    if (replace) {
        if (wasSelected) SendMessage(list, LB_SETSEL, TRUE, at);
        SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    }
    return static_cast<int>(at);
}

// A list box cannot change a line's text in place, so the line is rebuilt from its own address and
// name and then replaced. flags is the complete new word, not just the bits to add. An unknown log
// number changes nothing.
void SetLogLineFlags(HWND list, int logNo, DWORD flags) {
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        const DWORD d = static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (LOWORD(d) != logNo) continue;
        const std::string old = TextOf(list, i);
        const std::string text = LogLineText(old.substr(0, 7).c_str(), ReadName(old).c_str(), flags);
        AddLogLine(list, text, MAKELONG(logNo, flags), true);
        return;
    }
}

// Numbers outside 0 to 999 answer 0, the same as a log without an entry. The values remain after
// the list closes, until the next Init clears them.
int LogListInterval(int logNo) { return logNo >= 0 && logNo < 1000 ? L.intervals[logNo] : 0; }

void SetLogListInterval(int logNo, int minutes) {
    if (logNo >= 0 && logNo < 1000) L.intervals[logNo] = static_cast<uint16_t>(minutes);
}

int LogLineFlags(HWND list, int logNo) {
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        const DWORD d = static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (LOWORD(d) == logNo) return HIWORD(d);
    }
    return -1;
}

short ReadLogHead(const char* table, const char* gateway, uint8_t kind, uint16_t logNo, ZRLOGDEF* head) {
    ZRLOGDEF_KEY0 key{};
    KeyAddress(key.szZRASysAdr, gateway, kind);
    key.byLogType = kind;
    key.wLogNo = logNo;
    return DbGetC(table, 0, &key, sizeof key, head, sizeof *head, 5, 0);
}

INT_PTR CALLBACK HISTDEF001CmdLogLstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG:
        Init(dialog, reinterpret_cast<LogListContext*>(lParam));
        // FALSE tells Windows to leave the focus alone; TRUE would override the focus that Init
        // sets on Cancel for a browse-only list.
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDC_LL_LIST) {
            if (HIWORD(wParam) == LBN_SELCHANGE) UpdateButtons();
            if (HIWORD(wParam) == LBN_DBLCLK && SendMessage(List(), LB_GETSELCOUNT, 0, 0) == 1) EditSelected();
            return TRUE;
        }
        // Commands are ignored while the left button is held down in the list, when the selection
        // may still be changing. The list's own notifications are handled above and still get
        // through.
        if ((GetKeyState(VK_LBUTTON) & 0x8000) && GetFocus() == List()) return TRUE;
        switch (id) {
        case IDC_LL_NEW: {
            SubDialogContext c = SubContext();
            ShowWindow(dialog, SW_HIDE);
            DialogBoxParam(g_Instance, MAKEINTRESOURCE(200), dialog, HISTDEF011CmdZRCLstProc,
                           reinterpret_cast<LPARAM>(&c));
            ShowWindow(dialog, SW_SHOW);
            L.ctx->availableMemory = c.availableMemory;
            L.ctx->checkValue = c.checkValue;
            if (c.keep == 0) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            // The list is read again from the database, since the dialog may have added logs that
            // have no line yet.
            Fill();
            UpdateButtons();
            return TRUE;
        }
        case IDOK:
            if (SendMessage(List(), LB_GETSELCOUNT, 0, 0) < 1) {
                MessageBox(dialog, HistdefText(1055).c_str(), HistdefText(1056).c_str(), MB_OK);
                return TRUE;
            }
            EditSelected();
            return TRUE;
        case IDC_LL_DELETE: RunSubDialog(500, g_LogListDialogs.remove, false); return TRUE;
        case IDC_LL_COPY: RunSubDialog(600, g_LogListDialogs.copy, true); return TRUE;
        case IDC_LL_PRINT: RunSubDialog(700, g_LogListDialogs.print, false); return TRUE;
        case IDC_LL_START:
        case IDC_LL_STOP: StartStop(id); return TRUE;
        case IDC_LL_AUTOCOL: SwitchCollection(true); return TRUE;
        case IDC_LL_MANCOL: SwitchCollection(false); return TRUE;
        case IDCANCEL: CloseList(); return TRUE;
        default: return TRUE;
        }
    }
    }
    return FALSE;
}
