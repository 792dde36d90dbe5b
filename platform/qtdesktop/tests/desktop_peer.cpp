// Another program of the session: asks a window by its title and broadcasts.
// Prints "answer=<n> reached=<n>"; exit code 0 when the window was found.
// With --window it is a program that shows a window instead, with --dialog a
// program that shows a modal dialog.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "windows.h"

namespace {

LRESULT CALLBACK shown_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    if (msg == WM_KEYDOWN && wp == VK_ESCAPE) {  // the user closes it
        DestroyWindow(h);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// "--window TITLE X Y W H [topmost]": a program's first window (topmost when
// asked), shown as WinExec asked, until it is closed (Escape closes it) or half
// a minute has passed.
int show_window(int argc, char** argv) {
    WNDCLASS wc{};
    wc.lpfnWndProc = shown_proc;
    wc.lpszClassName = "PeerWindow";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    if (!RegisterClass(&wc)) return 3;
    const DWORD ex = argc == 8 && std::string(argv[7]) == "topmost" ? WS_EX_TOPMOST : 0;
    HWND w = CreateWindowEx(ex, "PeerWindow", argv[2], WS_OVERLAPPEDWINDOW, std::atoi(argv[3]), std::atoi(argv[4]),
                            std::atoi(argv[5]), std::atoi(argv[6]), nullptr, nullptr, nullptr, nullptr);
    if (!w) return 4;
    ShowWindow(w, SW_SHOWNORMAL);
    UINT_PTR bound = SetTimer(nullptr, 0, 30000, nullptr);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.wParam == bound) break;
        DispatchMessage(&m);
    }
    return 0;
}

INT_PTR CALLBACK one_button(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK)) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

// "--dialog TITLE CX CY": a program whose first window is a modal dialog of
// that size in dialog units with one button; Escape ends it.
int show_dialog(char** argv) {
    const short cx = static_cast<short>(std::atoi(argv[3])), cy = static_cast<short>(std::atoi(argv[4]));
    DLGTEMPLATE t(1, argv[2], WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 30, 30, cx, cy,
                  {{IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, static_cast<short>(cx / 2 - 25),
                    static_cast<short>(cy - 20), 50, 14}});
    return DialogBoxIndirectParam(nullptr, &t, nullptr, one_button, 0) == IDCANCEL ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 7 || argc == 8) && std::string(argv[1]) == "--window") return show_window(argc, argv);
    if (argc == 5 && std::string(argv[1]) == "--dialog") return show_dialog(argv);
    if (argc < 4) return 2;
    HWND target = FindWindow(nullptr, argv[1]);
    if (!target) return 1;
    UINT ask = static_cast<UINT>(std::atoi(argv[2])), told = static_cast<UINT>(std::atoi(argv[3]));
    DWORD_PTR answer = 0;
    if (!SendMessageTimeout(target, ask, 7, 0, SMTO_NORMAL, 5000, &answer)) answer = static_cast<DWORD_PTR>(-1);
    int reached = zrm::broadcast_message(told, 0, 0, true);
    std::printf("answer=%ld reached=%d\n", static_cast<long>(answer), reached);
    return 0;
}
