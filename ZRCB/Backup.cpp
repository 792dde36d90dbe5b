// Backup, copy and restore of controller settings (dialog 11): a controller
// into a file, a controller into others through the temporary file, a file
// into controllers; each destination marked with its result and logged.
// The network link it shares with the documentation print is here too.
#include <cstring>

#include "CommonHelpers.h"
#include "EVENTLOG.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "ZrcFile.h"
#include "Zrcb.h"

namespace {

// Turns a window handle into the number that the service messages carry in wParam.
unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }

constexpr int kSource = 201, kDestinations = 101, kPickSource = 3, kPickDestinations = 4;
// The three radio buttons must keep consecutive numbers, because CheckRadioButton clears the whole
// range from kToFile to kFromFile.
constexpr int kToFile = 701, kToUnits = 702, kFromFile = 703;

// What a running copy must remember between messages, since each step is a separate posted
// message. transfersDone tells the first transfer from later ones. nextDestination is the line to
// take next, so the line being served is one less. The dialog starts it afresh when it opens, and
// OK resets the two counters for a new copy.
struct BackupState {
    CopyLink link;
    int transfersDone = 0;
    int nextDestination = 0;
    bool typeMismatch = false;
};
BackupState B;

// Falls back to kToFile when no button is checked.
int Direction(HWND dialog) {
    for (int id : {kToFile, kToUnits, kFromFile})
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id;
    return kToFile;
}

std::string Text(HWND dialog, int id, size_t max = 255) {
    char b[300] = {};
    GetDlgItemText(dialog, id, b, sizeof b);
    return std::string(b).substr(0, max);
}

std::string Line(HWND dialog, int line) {
    char b[300] = {};
    if (SendDlgItemMessage(dialog, kDestinations, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(b)) ==
        LB_ERR)
        return "";
    return b;
}

int Lines(HWND dialog) { return static_cast<int>(SendDlgItemMessage(dialog, kDestinations, LB_GETCOUNT, 0, 0)); }

void AddLine(HWND dialog, const std::string& text) {
    SendDlgItemMessage(dialog, kDestinations, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// OK needs a source and at least one destination, so whatever changes either of them must call
// this.
void UpdateCopyButton(HWND dialog) {
    EnableWindow(GetDlgItem(dialog, IDOK), !Text(dialog, kSource).empty() && Lines(dialog) > 0);
}

// Reads all lines before the reset empties the box, then adds them again; the selection is lost
// with it.
void ReinsertDestinations(HWND dialog) {
    std::vector<std::string> lines;
    for (int i = 0; i < Lines(dialog); ++i) lines.push_back(Line(dialog, i));
    SendDlgItemMessage(dialog, kDestinations, LB_RESETCONTENT, 0, 0);
    for (const std::string& l : lines) AddLine(dialog, l);
}

// Pads or cuts the text to 44 characters and puts the result text after it, so a line marked a
// second time loses its old mark instead of growing. The address in the first 7 characters
// survives, which TakeDestination relies on. Result 1, for example, shows text 111.
std::string MarkedText(const std::string& text, int result) {
    char line[80];
    std::snprintf(line, sizeof line, "%-44.44s %-3s", text.c_str(), ZrcbText(110 + result).c_str());
    return line;
}

// The address of a destination line, "xxx:xxx" when there is none.
void TakeDestination(HWND dialog) {
    // Moves on even past the last line. With two lines the calls serve 0 and 1, and the third
    // gives "xxx:xxx", which IsNoUnit recognises as the end.
    const int n = B.nextDestination++;
    if (n < Lines(dialog)) {
        SendDlgItemMessage(dialog, kDestinations, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
        std::snprintf(B.link.unitAdr, sizeof B.link.unitAdr, "%.7s", Line(dialog, n).c_str());
    } else {
        std::strcpy(B.link.unitAdr, "xxx:xxx");
    }
}

// The database fields have a fixed size and may fill it without a terminator; strnlen stops at the
// field's end.
std::string Field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

// Logs one copy with user, time, source and destination. The user is the first ZRTBRUG row;
// without one the zeroed record gives blank names and the entry is still written.
void WriteCopyEvent(HWND dialog, const std::string& destination) {
    ZRTBRUG user{};
    DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0);
    DateTimeText now{};
    GetNowText(reinterpret_cast<char*>(&now));
    EVENTLOG row{};
    row.byEventType = 10;
    std::memcpy(row.dtTidStemp, &now, sizeof row.dtTidStemp);
    std::snprintf(row.szBrugInit, sizeof row.szBrugInit, "%s", Field(user.szBrugInit, sizeof user.szBrugInit).c_str());
    char userLine[96], from[128], to[128];
    std::snprintf(userLine, sizeof userLine, "%-20s     %-6s   %4s.%2s.%2s  %2s:%2s",
                  Field(user.szBrugNavn, sizeof user.szBrugNavn).c_str(),
                  Field(user.szBrugInit, sizeof user.szBrugInit).c_str(), now.szYear, now.szMonth, now.szDay,
                  now.szHour, now.szMinute);
    std::snprintf(from, sizeof from, "%-5.5s %-s  ", ZrcbText(1031).c_str(), Text(dialog, kSource, 79).c_str());
    std::snprintf(to, sizeof to, "%-5.5s %-s  ", ZrcbText(1032).c_str(), destination.substr(0, 79).c_str());
    const std::string text = std::string(userLine) + "\n" + from + "\n" + to;
    // Copies at most the field's size less one, so the last zero of the cleared row ends the text.
    std::memcpy(row.szEventTxt, text.data(), std::min(text.size(), sizeof row.szEventTxt - 1));
    // The row is written whether this call opened the table or it was open already.
    const short open = DbOpenC("EVENTLOG", 0);
    DbInsertC("EVENTLOG", 0, &row, sizeof row);
    if (open == 0) DbCloseC("EVENTLOG");
}

void MarkSourceResult(HWND dialog, int result) {
    SetDlgItemText(dialog, kSource, MarkedText(Text(dialog, kSource, 44), result).c_str());
}

void MarkDestinationResult(HWND dialog, int line, int result) {
    // The line may be out of range, as nextDestination - 1 is before the first destination is
    // taken.
    if (line < 0 || line >= Lines(dialog)) return;
    const std::string marked = MarkedText(Line(dialog, line), result);
    // A list box cannot change a line in place, so the line is deleted and put back at the same
    // index, which keeps the numbering that nextDestination counts on.
    SendDlgItemMessage(dialog, kDestinations, LB_DELETESTRING, static_cast<WPARAM>(line), 0);
    SendDlgItemMessage(dialog, kDestinations, LB_INSERTSTRING, static_cast<WPARAM>(line),
                       reinterpret_cast<LPARAM>(marked.c_str()));
    WriteCopyEvent(dialog, marked);
}

// Upload reads from the controller, download writes to it. The dialog is modal, so the call
// returns the transfer's result only when it has ended.
int RunTransfer(HWND dialog, bool upload) {
    return static_cast<int>(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_TRANSFER), dialog,
                                           upload ? ZRCB013UploadZRCProc : ZRCB013DownloadZRCProc, 0));
}

// The unit list dialog takes its table and role from globals, so both are set for the call and put
// back afterwards for whoever used them before. Cancel and a failed dialog both give 0; the chosen
// addresses are left in g_Selection.
int PickUnits(HWND dialog, int role) {
    const int table = g_StateTable, oldRole = g_UnitListRole;
    g_StateTable = 1;
    g_UnitListRole = role;
    const INT_PTR r = DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_UNITLIST), dialog, ZRXB001CmdZRLstProc, IDD_UNITLIST);
    g_StateTable = table;
    g_UnitListRole = oldRole;
    return r > 0 ? 1 : 0;
}

void PickCopySource(HWND dialog) {
    if (Direction(dialog) == kFromFile) {
        // Removes what an earlier copy left before another file is opened, even if the user then
        // cancels.
        DeleteTempParamFile();
        if (DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_OPENFILE), dialog, ZRCB012OpenFileProc, 0) == 1)
            SetDlgItemText(dialog, kSource, g_FileDlg.selected.c_str());
    } else if (PickUnits(dialog, 2)) {
        NETCNF unit{};
        char adr[8] = {};
        std::memcpy(adr, g_Selection, 7);
        if (ReadCopyUnit(adr, &unit)) SetDlgItemText(dialog, kSource, CopyUnitLine(unit).c_str());
    }
    UpdateCopyButton(dialog);
}

void PickCopyDestinations(HWND dialog) {
    if (Direction(dialog) == kToFile) {
        if (DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_SAVEFILE), dialog, ZRCB012SaveFileProc, 0) == 1) {
            // Emptied only after the dialog was confirmed, so a cancelled choice keeps the old
            // destination.
            SendDlgItemMessage(dialog, kDestinations, LB_RESETCONTENT, 0, 0);
            AddLine(dialog, g_FileDlg.selected);
        }
    } else if (PickUnits(dialog, 3)) {
        SendDlgItemMessage(dialog, kDestinations, LB_RESETCONTENT, 0, 0);
        // g_Selection holds entries of 8 bytes with the address in the first 7, so the third entry
        // starts at byte 16. A zero at an entry's start ends the list. Units that cannot be read
        // are left out.
        for (int i = 0; i < 255 && g_Selection[8 * i]; ++i) {
            char adr[8] = {};
            std::memcpy(adr, g_Selection + 8 * i, 7);
            NETCNF unit{};
            if (ReadCopyUnit(adr, &unit)) AddLine(dialog, CopyUnitLine(unit));
        }
    }
    UpdateCopyButton(dialog);
}

// Posts, so the running action finishes before the next event reaches the state table.
void Step(HWND dialog, WPARAM w) { PostMessage(dialog, WM_ZRCB_STEP, w, 0); }

// Carries out the action the state table chose: 6 connects, 7 transfers, 9 takes the next
// destination, 11 goes on after a disconnect. Most actions end by posting a step, which comes back
// through CopyLinkEvent and RunEvent. The numbers must agree with kCopyStateTable.
void BackupCopyRunAction(int action, HWND dialog) {
    const int direction = Direction(dialog);
    switch (action) {
    case 1: EndDialog(dialog, 1); break;
    case 6:
        // At the start of a copy, the first unit to reach is the first destination when a file is
        // the source, otherwise the source controller.
        if (B.transfersDone == 0) {
            ReinsertDestinations(dialog);
            if (direction == kFromFile) TakeDestination(dialog);
            else std::snprintf(B.link.unitAdr, sizeof B.link.unitAdr, "%.7s", Text(dialog, kSource).c_str());
        }
        if (!ReadCopyUnit(B.link.unitAdr, &g_Unit)) {
            Step(dialog, kStepFailed);
            break;
        }
        CopyLinkConnect(dialog, B.link);
        break;
    case 7: {
        int result;
        if (B.transfersDone == 0) {
            B.typeMismatch = false;
            if (direction == kFromFile) {
                result = RunTransfer(dialog, false);
                MarkDestinationResult(dialog, B.nextDestination - 1, result);
            } else {
                result = RunTransfer(dialog, true);
                MarkSourceResult(dialog, result);
            }
            ++B.transfersDone;
        } else if (direction != kToFile) {
            result = RunTransfer(dialog, false);
            MarkDestinationResult(dialog, B.nextDestination - 1, result);
        } else {
            result = kTransferDone;
        }
        // Only remembered here: the copy goes on with the other destinations, and action 11
        // reports it after the last one.
        if (result == kTransferOtherType) B.typeMismatch = true;
        Step(dialog, result == kTransferFailed ? kStepFailed : kStepNext);
        // Still in time although it follows Step, because the step is only posted. Action 9
        // compares the next address with this one.
        std::memcpy(B.link.lastAdr, B.link.unitAdr, sizeof B.link.lastAdr);
        break;
    }
    case 9:
        if (direction == kToFile) {
            Step(dialog, kStepDisconnect);
            break;
        }
        TakeDestination(dialog);
        // A destination on the same network keeps the connection; another network needs a
        // disconnect first.
        Step(dialog, DiffersFromNetwork(B.link.unitAdr, B.link.lastAdr) ? kStepDisconnect : kStepConnect);
        break;
    case 11:
        // The record can go now: the disconnect request still carried its handle, so it could not
        // be freed earlier.
        CopyLinkRelease(B.link);
        if (!IsNoUnit(B.link.unitAdr) && DiffersFromNetwork(B.link.unitAdr, B.link.lastAdr))
            Step(dialog, kStepConnect);
        else if (IsNoUnit(B.link.unitAdr) && B.typeMismatch)
            ShowTextMessage(dialog, 229, MB_OK | MB_ICONINFORMATION);
        else
            Step(dialog, kStepNext);
        break;
    default: CopyLinkCommonAction(action, dialog, B.link); break;
    }
}

void RunEvent(HWND dialog, int event) { BackupCopyRunAction(CopyLinkStep(B.link, event), dialog); }

}  // namespace

// ---- the link ----

int CopyLinkStep(CopyLink& link, int event) {
    link.event = static_cast<int16_t>(event);
    // Both look-ups need the old state, so link.state is overwritten last. The new state is in
    // place before the caller runs the action.
    const int action = StateTableAction(kCopyStateTable, link.state, static_cast<int16_t>(event));
    link.state = StateTableNext(kCopyStateTable, link.state, static_cast<int16_t>(event));
    return action;
}

// The actions that do not depend on what is being copied. Returns false for a number it does not
// know.
bool CopyLinkCommonAction(int action, HWND dialog, CopyLink& link) {
    switch (action) {
    case 8: ShowTextMessage(dialog, 201, MB_OK | MB_ICONERROR); return true;
    case 10: CopyLinkDisconnect(dialog, link); return true;
    case 12: CopyLinkLeave(dialog); return true;
    case 13: PostMessage(dialog, WM_ZRCB_STEP, kStepDisconnect, 0); return true;
    case 14: ShowTextMessage(dialog, 200, MB_OK | MB_ICONERROR); return true;
    default: return false;
    }
}

bool IsNoUnit(const char* adr) { return std::strncmp(adr, "xxx:xxx", 7) == 0; }

// Translates a window message into an event number of the state table, or -1 when it is none.
// Events 1 and 2 do not come from here: the dialog raises them for OK and Cancel.
int CopyLinkEvent(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SVC_DDE_TERMINATE:
    case WM_SVC_END: return 0;
    case WM_SVC_ANSWER: {
        // The high half tells which request is answered, the low half how: FB_ACCEPTED gives event
        // 5, zero gives 6, and other values are ignored.
        const WORD code = HIWORD(lParam), low = LOWORD(lParam);
        if (code != SVC_FIELDBUS && code != kReqNetConnect && code != kReqNetDisconnect) return -1;
        // The first answer also names the dispatcher's window, to which the later requests are
        // posted.
        if (code == SVC_FIELDBUS) g_Dispatcher = reinterpret_cast<HWND>(wParam);
        if (low == FB_ACCEPTED) return 5;
        return low == 0 ? 6 : -1;
    }
    case WM_ZRCB_STEP:
        switch (wParam) {
        case kStepFailed: return 7;
        case kStepNext: return 9;
        case kStepConnect: return 11;
        case kStepDisconnect: return 12;
        default: return -1;
        }
    }
    return -1;
}

void CopyLinkConnect(HWND dialog, CopyLink& link) {
    // With the link already up, the dialog posts itself the answer of an accepted connect, so the
    // state table follows the same path as after a real one.
    if (link.connected) {
        PostMsgLong(dialog, WM_SVC_ANSWER, Word(g_Dispatcher), SvcHalves(FB_ACCEPTED, kReqNetConnect));
        return;
    }
    link.record = MakeConnectRecord(g_Unit.iUSType, link.unitAdr);
    link.handle = ZRGlobalAddStructC(&link.record, sizeof link.record);
    // Without a handle the dialog gets the answer of a refused connect, which becomes event 6.
    if (!link.handle) {
        PostMsgLong(dialog, WM_SVC_ANSWER, Word(g_Dispatcher), SvcHalves(0, kReqNetConnect));
        return;
    }
    PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Word(dialog), SvcHalves(link.handle, kReqNetConnect));
    link.connected = true;
}

// With no connection there is no answer to wait for, so the next step is posted at once. The
// handle is kept here; CopyLinkRelease frees it.
void CopyLinkDisconnect(HWND dialog, CopyLink& link) {
    if (link.connected)
        PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Word(dialog), SvcHalves(link.handle, kReqNetDisconnect));
    else
        PostMessage(dialog, WM_ZRCB_STEP, kStepNext, 0);
    link.connected = false;
}

void CopyLinkRelease(CopyLink& link) {
    if (link.handle) ZRGlobalDeleteStructC(link.handle);
    // Zeroed so that a second call does nothing.
    link.handle = 0;
}

void CopyLinkLeave(HWND dialog) {
    DeleteTempParamFile();
    PostMsgLong(g_Dispatcher, WM_SVC_END, Word(dialog), SvcHalves(0, SVC_FIELDBUS));
}

// ---- the dialog ----

INT_PTR CALLBACK ZRCB011ZRCBackupCopyProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The brush has to be returned as the procedure's own result, before the other messages are
    // looked at.
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG:
        // Must come before FindDispatcher, whose answer starts moving the link's state.
        B = BackupState{};
        g_BackupDialog = dialog;
        InitDialogWindow(g_Instance, dialog, IDD_BACKUPCOPY, 0);
        SetControlFont(GetDlgItem(dialog, kSource), 2);
        FindDispatcher(dialog);
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        CheckRadioButton(dialog, kToFile, kFromFile, kToFile);
        SetFocus(GetDlgItem(dialog, kToFile));
        // Copies into controllers need the right to change settings.
        if (!ChangeAllowed()) {
            EnableWindow(GetDlgItem(dialog, kToUnits), FALSE);
            EnableWindow(GetDlgItem(dialog, kFromFile), FALSE);
        }
        // FALSE tells Windows to keep the focus set above.
        return FALSE;
    case WM_DESTROY:
        if (g_BackupDialog == dialog) g_BackupDialog = nullptr;
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kToFile:
        case kToUnits:
        case kFromFile:
            CheckRadioButton(dialog, kToFile, kFromFile, LOWORD(wParam));
            // Source and destinations mean something else in each direction, so both are cleared
            // and OK is disabled again.
            SetDlgItemText(dialog, kSource, "");
            SendDlgItemMessage(dialog, kDestinations, LB_RESETCONTENT, 0, 0);
            UpdateCopyButton(dialog);
            return TRUE;
        case kPickSource:
            // From state 2 on a copy is under way, and its source and destinations must not
            // change.
            if (B.link.state <= 1) PickCopySource(dialog);
            return TRUE;
        case kPickDestinations:
            if (B.link.state <= 1) PickCopyDestinations(dialog);
            return TRUE;
        case IDOK:
            // Only state 1 starts a new copy. In any other state OK is just an event for the
            // table, and the counters must keep their place.
            if (B.link.state == 1) {
                B.transfersDone = 0;
                B.nextDestination = 0;
            }
            RunEvent(dialog, 1);
            return TRUE;
        case IDCANCEL:
            // Without a dispatcher there is nothing to leave.
            if (B.link.state == 0) {
                EndDialog(dialog, 1);
                return TRUE;
            }
            RunEvent(dialog, 2);
            return TRUE;
        }
        break;
    default: {
        // Every message not handled above is offered to the link; those that are no event fall
        // through to FALSE.
        const int event = CopyLinkEvent(msg, wParam, lParam);
        if (event >= 0) {
            RunEvent(dialog, event);
            return TRUE;
        }
    }
    }
    return FALSE;
}
