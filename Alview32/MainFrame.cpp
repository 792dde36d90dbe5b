// The hidden frame of the alarm presentation: command line, single
// instance, start-up, the requests of other programs and the dialogs it
// opens and registers.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "Alview32.h"
#include "CommonHelpers.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"

// Runs the alarm presentation around one hidden frame window. AlviewMain calls AlviewStart, which
// either hands the request to a running instance or sets up the frame, the tables and the first
// dialog; then AlviewRunLoop serves messages and AlviewExit takes everything down. AlviewFrameProc
// opens the dialogs on posted messages, and each dialog that ends reports to DialogClosed, which
// lets the frame close after the last one. All of them share the single state object returned
// here.
AlviewState& Av() {
    static AlviewState s;
    return s;
}

// Splits at blanks, tabs, commas and quotes, and runs of them make no empty tokens: "1,'002:015'"
// gives mode 1 and address "002:015". NOACTION means mode 2; any other word without a leading
// number becomes 0 through atoi. Further tokens are ignored, and an empty or null line leaves the
// defaults.
CommandLineRequest ParseAlviewCommandLine(const char* line) {
    CommandLineRequest r;
    std::vector<std::string> tokens;
    std::string cur;
    for (const char* p = line ? line : ""; ; ++p) {
        const char c = *p;
        if (c == 0 || c == ' ' || c == ',' || c == '\'' || c == '`' || c == '\t') {
            if (!cur.empty()) tokens.push_back(cur);
            cur.clear();
            if (c == 0) break;
        } else {
            cur += c;
        }
    }
    // The zero byte also passes through the separator branch above, so the last token is already
    // stored here.
    if (tokens.empty()) return r;
    if (strcasecmp(tokens[0].c_str(), "NOACTION") == 0) r.mode = 2;
    else r.mode = std::atoi(tokens[0].c_str());
    if (tokens.size() > 1) std::snprintf(r.address, sizeof r.address, "%.8s", tokens[1].c_str());
    return r;
}

namespace {

// Group 0 is the history dialog; group 1 is shared by the unaccepted list and the system alarms.
const char* TaskOf(int group) { return group == 0 ? "ALVIEW32H" : "ALVIEW32U"; }

// The table keeps 8 characters of a task name, so both rows are stored as
// "ALVIEW32" and told apart by their type: a removal takes away every row of
// the name and puts back the one that stays.
bool g_registered[2] = {false, false};

void Register(int group) {
    g_registered[group] = true;
    ZRInsertApplHandle(TaskOf(group), Av().frame, group, Av().title.c_str());
}

void Unregister(int group) {
    g_registered[group] = false;
    // Deletes until a call fails, at most eight times. With both groups registered, Unregister(0)
    // also takes the row of group 1 away, and the lines below put it back.
    for (int i = 0; i < 8 && ZRDeleteApplHandle(TaskOf(group)) == 0; ++i) {
    }
    const int other = 1 - group;
    if (g_registered[other]) ZRInsertApplHandle(TaskOf(other), Av().frame, other, Av().title.c_str());
}

// Carries the owner into FindPopup and the window found back out; found stays null when nothing
// fits.
struct PopupSearch {
    HWND owner;
    HWND found;
};
BOOL CALLBACK FindPopup(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<PopupSearch*>(lp);
    if (GetWindow(w, GW_OWNER) == s->owner && IsWindowVisible(w)) {
        s->found = w;
        // FALSE stops the enumeration at the first visible window of that owner.
        return FALSE;
    }
    return TRUE;
}

// Opens the history dialog unless there is one already; a second request is then ignored, address
// included.
void OpenHistory(int mode, LPARAM address) {
    AlviewState& a = Av();
    if (a.historyDlg) return;
    auto* d = new CAlarmHistoryDlg;
    d->mode = mode;
    // Undoes AddressTextToSystemAddress: 271 >> 7 is 2 and 271 & 0x7F is 15, which prints as
    // "002:015".
    std::snprintf(d->unitAddress, sizeof d->unitAddress, "%03u:%03u",
                  static_cast<unsigned>((address >> 7) & 0x1FF), static_cast<unsigned>(address & 0x7F));
    // The state points to the dialog before Create runs, so code reached during creation already
    // finds it there.
    a.historyDlg = d;
    if (d->Create(a.frame)) {
        EnableWindow(d->hwnd, TRUE);
        Register(0);
    } else {
        a.historyDlg = nullptr;
        delete d;
        // The null pointer means that nothing was registered: DialogClosed skips the tables and
        // only asks the frame to close if no other dialog is open.
        DialogClosed(nullptr);
    }
}

void OpenUnaccepted() {
    AlviewState& a = Av();
    if (a.unacceptedDlg) return;
    auto* d = new CAlarmHistoryDlg;
    d->mode = kUnacceptedMode;
    a.unacceptedDlg = d;
    if (d->Create(a.frame)) {
        // The group has one row for two dialogs, so only the first of them to open registers it.
        if (!a.systemDlg) Register(1);
    } else {
        a.unacceptedDlg = nullptr;
        delete d;
        DialogClosed(nullptr);
    }
}

void OpenSystem() {
    AlviewState& a = Av();
    if (a.systemDlg) return;
    auto* d = new CSystemAlarmDlg;
    a.systemDlg = d;
    if (d->Create(a.frame)) {
        // The same rule as in OpenUnaccepted, seen from the other dialog of the group.
        if (!a.unacceptedDlg) Register(1);
    } else {
        a.systemDlg = nullptr;
        delete d;
        DialogClosed(nullptr);
    }
}

// Read at start and again on WM_WININICHANGE, so a changed setting works without a restart.
void ReadHidePopUp() {
    Av().hidePopUp = static_cast<int>(GetPrivateProfileInt("Alarm", "HideAlarmPopUpWindow", 0, TeskIniFile()));
}

void BringUp(HWND dialog) {
    if (!dialog) return;
    // A minimized window would stay minimized when moved to the front, so it is restored first.
    if (IsIconic(dialog)) ShowWindow(dialog, SW_RESTORE);
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(dialog);
}

}  // namespace

// Forgets a dialog that has ended, without freeing it. The row of group 1 goes only when both of
// its dialogs are closed. The close posted at the end carries wParam 1, which the frame treats as
// a question, not an order.
void DialogClosed(void* dialog) {
    AlviewState& a = Av();
    if (dialog && dialog == a.historyDlg) {
        a.historyDlg = nullptr;
        Unregister(0);
    } else if (dialog && dialog == a.unacceptedDlg) {
        a.unacceptedDlg = nullptr;
        if (!a.systemDlg) Unregister(1);
    } else if (dialog && dialog == a.systemDlg) {
        a.systemDlg = nullptr;
        if (!a.unacceptedDlg) Unregister(1);
    }
    // Owned dialogs end before their frame: nothing is posted to a frame
    // that is going away (its handle may serve another window later).
    if (a.frame && !a.frameEnding) PostMessage(a.frame, WM_CLOSE, 1, 0);
}

CAlarmHistoryDlg* OtherListDialog(const CAlarmHistoryDlg* dlg) {
    return dlg == Av().historyDlg ? Av().unacceptedDlg : Av().historyDlg;
}

LRESULT CALLBACK AlviewFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    AlviewState& a = Av();
    switch (msg) {
    case WM_SVC_FIND:
        // Searches for other services get no answer at all.
        if (HIWORD(lParam) == SVC_ALARMVIEW)
            SendMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(window),
                        MAKELONG(FB_ACCEPTED, SVC_ALARMVIEW));
        return 0;
    case WM_SVC_REQUEST:
        // A request during start-up can't be served yet. One is kept, the newest replacing an
        // older one, and CompleteStartup posts it again.
        if (!a.startupComplete) {
            a.keptRequest = true;
            a.kept = MSG{window, msg, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
            return 0;
        }
        if (HIWORD(lParam) == REQ_SHOW_UNACCEPTED) {
            // An open dialog is only brought forward; otherwise the opening is posted, so the
            // sender doesn't wait for it.
            if (a.unacceptedDlg) BringUp(a.unacceptedDlg->hwnd);
            else PostMessage(window, AV_OPEN_UNACCEPTED, 0, 0);
        } else if (HIWORD(lParam) == REQ_SHOW_SYSTEM_ALARMS) {
            if (a.systemDlg) BringUp(a.systemDlg->hwnd);
            else PostMessage(window, AV_OPEN_SYSTEM, 0, 0);
        }
        return 0;
    case AV_OPEN_HISTORY:
        OpenHistory(static_cast<int>(wParam), lParam);
        return 0;
    case AV_OPEN_UNACCEPTED:
        OpenUnaccepted();
        return 0;
    case AV_OPEN_SYSTEM:
        OpenSystem();
        return 0;
    case WM_WININICHANGE:
        ReadHidePopUp();
        return 0;
    case WM_CLOSE:
        // A nonzero wParam comes from DialogClosed and closes the frame only if no dialog is left;
        // zero closes it in any case.
        if (wParam != 0 && (a.historyDlg || a.unacceptedDlg || a.systemDlg)) return 0;
        a.frameEnding = true;
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // The dialogs' end steps post nothing to a frame that is going away.
        a.frame = nullptr;
        // The handles are collected before the first one is destroyed, because closing a dialog
        // can clear the pointers in the state. IsWindow passes over those already gone.
        for (HWND d : {a.historyDlg ? a.historyDlg->hwnd : nullptr, a.unacceptedDlg ? a.unacceptedDlg->hwnd : nullptr,
                       a.systemDlg ? a.systemDlg->hwnd : nullptr})
            if (d && IsWindow(d)) DestroyWindow(d);
        // Ends AlviewRunLoop with exit code 0.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, msg, wParam, lParam);
    }
}

// Sets runLoop only when every step has succeeded. A return of 0 with runLoop false means that a
// running instance took the request; 1 means that the start failed.
int AlviewStart(HINSTANCE instance, const char* commandLine, bool* runLoop) {
    *runLoop = false;
    AlviewState& a = Av();
    const CommandLineRequest req = ParseAlviewCommandLine(commandLine);
    // 1. Another instance takes the request.
    if (HWND other = FindWindow(kAlviewClass, nullptr)) {
        if (req.mode == 0 || req.mode == 1) {
            // Only mode 1 carries a unit address, packed into lParam, since a pointer to text
            // would mean nothing in the other process.
            PostMessage(other, AV_OPEN_HISTORY, req.mode,
                        req.mode == 1 ? AddressTextToSystemAddress(req.address) : 0);
        } else {
            if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
            PopupSearch s{other, nullptr};
            EnumWindows(FindPopup, reinterpret_cast<LPARAM>(&s));
            // Prefers a visible dialog of the other instance, because its frame is normally
            // hidden.
            SetForegroundWindow(s.found ? s.found : other);
        }
        return 0;
    }
    // 2. The class and the hidden frame.
    WNDCLASS wc{};
    if (!GetClassInfo(instance, kAlviewClass, &wc)) {
        wc.style = CS_NOCLOSE | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = AlviewFrameProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(128));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = kAlviewClass;
        if (!RegisterClass(&wc)) return 1;
    }
    a.frame = CreateWindowEx(0, kAlviewClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, instance,
                             nullptr);
    if (!a.frame) return 1;
    ShowWindow(a.frame, SW_HIDE);
    UpdateWindow(a.frame);
    ReadHidePopUp();
    // 3. The record interface.
    const short init = ZRServerInitC();
    if (init == 0) a.recordInterfaceUp = true;
    if (init == 1 || init == 2) {
        char text[256] = {};
        ZRGetStringTxtTaskName(kAlviewTask, init == 1 ? 129 : 130, text, 255);
        MessageBox(nullptr, text, "", MB_OK);
        DestroyWindow(a.frame);
        return 1;
    }
    // 4. Local times follow the system's settings.
    unsetenv("TZ");
    tzset();
    // 5. The tables.
    struct OpenRow {
        const char* table;
        short mode, owner;
    };
    const OpenRow tables[] = {{"ALARLIST", 0, 0}, {"ALARLIST", -2, 1}, {"SYSTALAR", -2, 0},
                              {"ZRTBRUG", -2, 0}, {"LISTKRIT", 0, 0}};
    for (const OpenRow& t : tables) {
        // One failure ends the start: the tables opened so far are closed and the frame is
        // destroyed.
        const short rc = DbOpen(t.table, t.mode, t.owner);
        if (rc != 0) {
            char text[128];
            std::snprintf(text, sizeof text, "Error opening database %s. RC = %d", t.table, rc);
            MessageBox(nullptr, text, AlviewText(160).c_str(), MB_OK | MB_ICONWARNING);
            DbCloseAll();
            DestroyWindow(a.frame);
            return 1;
        }
    }
    // 6.-7.
    SetWindowText(a.frame, AlviewText(201).c_str());
    a.mode = req.mode;
    std::memcpy(a.unitAddress, req.address, sizeof a.unitAddress);
    if (req.mode == 0 || req.mode == 1) {
        // Posted, not called, so the dialog opens once the loop runs. By then the title that
        // Register needs has been set further down.
        PostMessage(a.frame, AV_OPEN_HISTORY, req.mode, req.address[0] ? AddressTextToSystemAddress(req.address) : 0);
    } else if (req.mode == 99) {
        // Mode 99 opens the system alarms and is remembered as mode 2.
        a.mode = 2;
        PostMessage(a.frame, AV_OPEN_SYSTEM, 0, 0);
    } else if (req.mode != 2) {
        // An unknown mode closes the frame as soon as the loop starts, since wParam is 0. Mode 2
        // matches no branch: the frame stays and waits for requests.
        PostMessage(a.frame, WM_CLOSE, 0, 0);
    }
    // 8. The title of the running-program rows.
    char version[41] = {};
    GetVersionInfoString("ALVIEW32.exe", 3, 0, version, sizeof version);
    a.title = AlviewText(128) + ", " + AlviewText(200) + " " + version;
    a.accel = LoadAccelerators(instance, MAKEINTRESOURCE(IDR_ALARM_ACCEL));
    // Comes last, because a kept request needs the tables, the title and the frame.
    CompleteStartup();
    *runLoop = true;
    return 0;
}

void CompleteStartup() {
    AlviewState& a = Av();
    a.startupComplete = true;
    if (a.keptRequest) {
        a.keptRequest = false;
        PostMessage(a.frame, a.kept.message, a.kept.wParam, a.kept.lParam);
    }
}

int AlviewRunLoop() {
    MSG msg;
    // Ends on the quit message, which gives 0, and also on an error, which gives -1.
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        AlviewState& a = Av();
        bool done = false;
        // The alarm windows share the accelerators: Ctrl+A, Esc, F5 (and the
        // period steps, which the system alarm window ignores).
        for (HWND w : {a.historyDlg ? a.historyDlg->hwnd : nullptr, a.unacceptedDlg ? a.unacceptedDlg->hwnd : nullptr,
                       a.systemDlg ? a.systemDlg->hwnd : nullptr}) {
            if (done || !w) continue;
            // Accelerators are tried before IsDialogMessage, which would otherwise use up keys
            // such as Esc itself. The pointers are read anew for each message, as a dialog may
            // have closed since the last.
            if ((msg.hwnd == w || IsChild(w, msg.hwnd)) && a.accel && TranslateAccelerator(w, a.accel, &msg))
                done = true;
            else if (IsDialogMessage(w, &msg))
                done = true;
        }
        if (done) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

// The windows go first, while the state and tables they use still exist; then the tables and the
// record interface are closed. Resetting the state lets a later start in the same process begin
// from nothing.
void AlviewExit() {
    AlviewState& a = Av();
    a.frameEnding = true;
    if (a.frame && IsWindow(a.frame)) DestroyWindow(a.frame);
    if (a.recordInterfaceUp) DbCloseAll();
    ZRServerUnInitC();
    a = AlviewState{};
    g_registered[0] = g_registered[1] = false;
}

int AlviewMain(HINSTANCE instance, const char* commandLine) {
    bool run = false;
    const int rc = AlviewStart(instance, commandLine, &run);
    if (!run) {
        // A request handed to another instance returns 0 before the record interface was started,
        // so there is nothing to end in that case.
        if (Av().recordInterfaceUp || rc != 0) ZRServerUnInitC();
        return rc;
    }
    const int code = AlviewRunLoop();
    AlviewExit();
    return code;
}
