// The field-bus service program: start, main window, message loop and end.
#include "Servicekit.h"

#include <cstring>

#include "CommonHelpers.h"
#include "DialogManager.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "ZR32.h"

namespace {
constexpr const char* kClassName = "servicekit";
constexpr const char* kTaskName = "SERVICEKIT";
}  // namespace

// One object holds the state shared by the window procedure, the dialogs and the state table; it
// is built on the first call and lives until the process ends.
Kit& TheKit() {
    static Kit kit;
    return kit;
}

// Turns window messages into table events. KitDispatch ignores an event without a cell for the
// current state, so most cases raise theirs without checking the state first.
LRESULT CALLBACK KitWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Kit& k = TheKit();
    switch (msg) {
        case kKitEvent:
            // Stored before the dispatch, because the action runs inside KitDispatch and not
            // later.
            k.eventParam = lParam;
            switch (wParam) {
                case kKitStart: KitDispatch(kEvStart); break;
                case kKitNoDispatcher: KitDispatch(kEvNoDispatcher); break;
                case kKitAllDone: KitDispatch(kEvAllDone); break;
                case kKitOtherNetwork: KitDispatch(kEvOtherNetwork); break;
                case kKitError: KitDispatch(kEvError); break;
                default: break;
            }
            return 0;
        case WM_USER: {
            // A command of the unit dialog, forwarded.
            WORD id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == IDOK) KitDispatch(kEvOk);
            else if (id == IDCANCEL) KitDispatch(kEvClose);
            else if (id == IDC_NETWORK_BUTTON) KitDispatch(kEvNetwork);
            else if (id == IDC_UNIT_LIST && code == LBN_SELCHANGE) {
                // Done apart from the event, since the buttons must follow the selection even in
                // states that ignore event 6, such as 12.
                UpdateDialogButtons();
                KitDispatch(kEvSelChange);
            } else if (id == IDC_UNIT_LIST && code == LBN_DBLCLK) {
                KitDispatch(kEvDoubleClick);
            }
            return 0;
        }
        case WM_SVC_ANSWER: {
            // The high word names the answered request, the low word carries its result.
            WORD code = HIWORD(lParam), low = LOWORD(lParam);
            k.answerLow = low;
            k.eventParam = lParam;
            if (code == kSvcFieldbus) {
                // Only the answer to the search gives the dispatcher's window.
                if (k.state != 1) return 0;
                KillTimer(hwnd, kFindTimer);
                // Set before the dispatch, so that the action for this answer already finds the
                // window.
                k.dispatcher = reinterpret_cast<HWND>(static_cast<UINT_PTR>(LOWORD(wParam)));
                KitDispatch(kEvAnswer);
            } else if (code == kReqConnect) {
                // A low word of 0 means refused: in mode 0, state 5, this raises event 7, whose
                // cell leads to state 12.
                KitDispatch(low ? kEvAnswer : kEvRefused);
            } else if (code == kReqDisconnect || code == kReqCheck || code == kReqReset) {
                KitDispatch(kEvAnswer);
            }
            return 0;
        }
        case WM_SVC_END:
        case WM_SVC_DDE_TERMINATE:
            KillTimer(hwnd, kEndTimer);
            // Only state 9 has a cell for this event; in other states the table ignores it.
            KitDispatch(kEvDispatcherEnded);
            return 0;
        case WM_TIMER:
            // Windows timers repeat until killed, so this makes each of them fire once.
            KillTimer(hwnd, wParam);
            if (wParam == kFindTimer) PostMessage(hwnd, kKitEvent, kKitNoDispatcher, 0);
            // The dispatcher did not confirm the end: the program ends anyway.
            if (wParam == kEndTimer) KitDispatch(kEvDispatcherEnded);
            return 0;
        case WM_QUERYENDSESSION:
            UnregisterApplication(kTaskName);
            return TRUE;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A step that fails after the server was initialised releases the server, and the window if there
// is one, before returning false. KitEnd is owed only after true.
bool KitStart(HINSTANCE instance, const char* commandLine) {
    Kit& k = TheKit();
    // Clears what an earlier start in the same process left, so the table begins in state 1 again.
    k = Kit{};
    k.instance = instance;
    short init = ZRServerInitC();
    if (init == 1 || init == 2) return false;
    char mode = commandLine ? commandLine[0] : '\0';
    // Only the first character counts: '1' selects mode 1 (reset alarms), '2' selects mode 0
    // (check). Null or empty text ends the start.
    if (mode != '1' && mode != '2') {
        ZRServerUnInitC();
        return false;
    }
    k.mode = mode == '1' ? 1 : 0;

    WNDCLASS wc{};
    // The class outlives its window, so a second start in the same process finds it and need not
    // register it again.
    if (!GetClassInfo(instance, kClassName, &wc)) {
        wc.lpfnWndProc = KitWindowProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_SERVICEKIT));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
        wc.lpszClassName = kClassName;
        RegisterClass(&wc);
    }
    k.main = CreateWindowEx(0, kClassName, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!k.main) {
        ZRServerUnInitC();
        return false;
    }
    ShowWindow(k.main, SW_SHOWMAXIMIZED);
    std::string title = KitText(k.mode == 0 ? IDS_TITLE_CHECK : IDS_TITLE_RESET);
    SetWindowText(k.main, title.c_str());
    char path[MAX_PATH] = {}, version[10] = {};
    GetModuleFileName(nullptr, path, sizeof path);
    GetVersionInfoString(path, 3, 1, version, sizeof version);
    std::string registered = title + " " + KitText(IDS_VERSION) + " " + version;
    if (RegisterApplication(kTaskName, k.main, 0, registered.c_str()) != 0) {
        DestroyWindow(k.main);
        k.main = nullptr;
        ZRServerUnInitC();
        return false;
    }
    DbOpenC("ZRCDES", -2);
    DbOpenC("NETCNF", -2);
    // The window stays enabled while the dispatcher is looked for, so that it
    // can be closed meanwhile; the unit dialog disables it when it opens.
    PostMessage(k.main, kKitEvent, kKitStart, 0);
    return true;
}

void KitEnd() {
    Kit& k = TheKit();
    UnregisterApplication(kTaskName);
    DbCloseAllC();
    DlgClose(IDD_SELECT_UNIT);
    // When the user closes the window it is already destroyed, which is what ended the message
    // loop; hence the IsWindow test.
    if (k.main && IsWindow(k.main)) DestroyWindow(k.main);
    // With a null dialog handle, UnitList and UpdateDialogButtons no longer reach for the closed
    // window.
    k.dialog = k.main = nullptr;
    ZRServerUnInitC();
}
