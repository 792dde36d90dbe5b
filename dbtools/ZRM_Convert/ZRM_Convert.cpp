// ZRM_Convert: the wizard that copies the plant's old record files into
// MySQL. No argument: the dialog waits for Convert. "-s": unattended, the
// dialog shows the status and the bar, starts at once and closes at the end.
// Any first argument beginning with "/" or "-" closes the dialog at the end.
// The exit code is 0 after a run, 1 after a fatal error or a cancel.
#include <pthread.h>
#include <signal.h>
#include <strings.h>

#include <windows.h>

#include <zrplatform/resource.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "ConvertRun.h"
#include "ZR32.h"

#define IDD_ABOUTBOX 100
#define IDD_ZRM_CONVERT_DIALOG 102
#define IDC_HIDDEN_EDIT 1000
#define IDC_RESULTS 1002
#define IDC_PROGRESS 1005
#define IDC_STATUS 1006
#define IDC_CONVERT 1004
#define IDM_ABOUTBOX 16

#define WM_STEP_FORWARD (WM_APP + 1)
#define WM_SET_STATUS (WM_APP + 2)
#define WM_STEP_BACK (WM_APP + 3)
// Posted by the worker when the run has ended.
#define WM_RUN_DONE (WM_APP + 4)
// Sent by the worker: wParam the index, lParam the result line.
#define WM_RESULT_LINE (WM_APP + 5)

namespace {

constexpr UINT_PTR kRollbackTimer = 1;

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({IDD_ZRM_CONVERT_DIALOG, "ZRM Database Migration",
                         DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 330, 200, {
        {IDC_STATUS, "STATIC", "", SS_LEFT, 0, 10, 8, 310, 12},
        {IDC_PROGRESS, "msctls_progress32", "", WS_BORDER, 0, 10, 24, 310, 12},
        {IDC_RESULTS, "LISTBOX", "", WS_BORDER | WS_VSCROLL, 0, 10, 42, 310, 124},
        {IDC_CONVERT, "BUTTON", "Conver&t", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 200, 176, 56, 14},
        {IDCANCEL, "BUTTON", "&Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 264, 176, 56, 14},
        {IDC_HIDDEN_EDIT, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER, 0, 10, 176, 40, 14, true},
    }});
    r.dialogs.push_back({IDD_ABOUTBOX, "About ZRM_Convert", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                         0, 0, 0, 200, 56, {
        {-1, "STATIC", "ZRM_Convert Version 1.0", SS_LEFT | SS_NOPREFIX, 0, 40, 10, 119, 8},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 143, 34, 50, 14},
    }});
    return r;
}());

INT_PTR CALLBACK AboutProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(dlg, 0);
        return TRUE;
    }
    return FALSE;
}

class CZRM_ConvertDlg {
public:
    CZRM_ConvertDlg(bool unattended, bool autoClose) : m_unattended(unattended), m_autoClose(autoClose) {}

    INT_PTR DoModal() {
        return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_ZRM_CONVERT_DIALOG), nullptr, Proc,
                              reinterpret_cast<LPARAM>(this));
    }
    bool failed() const { return m_failed; }

private:
    static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<CZRM_ConvertDlg*>(GetWindowLongPtr(dlg, DWLP_USER));
        if (msg == WM_INITDIALOG) {
            self = reinterpret_cast<CZRM_ConvertDlg*>(lp);
            SetWindowLongPtr(dlg, DWLP_USER, lp);
            self->m_hWnd = dlg;
            return self->OnInitDialog();
        }
        if (!self) return FALSE;
        switch (msg) {
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) == IDM_ABOUTBOX) {
                DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_ABOUTBOX), dlg, AboutProc, 0);
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND:
            if (LOWORD(wp) == IDC_CONVERT) self->OnConvert();
            if (LOWORD(wp) == IDCANCEL) self->OnCancel();
            return TRUE;
        case WM_CLOSE:
            self->OnCancel();
            return TRUE;
        case WM_STEP_FORWARD:
        case WM_STEP_BACK:
            self->OnStep(msg == WM_STEP_FORWARD);
            return TRUE;
        case WM_SET_STATUS:
            SetDlgItemText(dlg, IDC_STATUS, reinterpret_cast<const char*>(lp));
            SetWindowLongPtr(dlg, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_RESULT_LINE:
            SendDlgItemMessage(dlg, IDC_RESULTS, LB_INSERTSTRING, wp, lp);
            return TRUE;
        case WM_RUN_DONE:
            KillTimer(dlg, kRollbackTimer);
            self->OnRunDone();
            return TRUE;
        case WM_TIMER:
            if (wp == kRollbackTimer) self->OnStep(false);
            return TRUE;
        }
        return FALSE;
    }

    BOOL OnInitDialog() {
        if (HMENU sys = GetSystemMenu(m_hWnd, FALSE)) {
            AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
            AppendMenu(sys, MF_STRING, IDM_ABOUTBOX, "&About ZRM_Convert...");
        }
        SendDlgItemMessage(m_hWnd, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        if (m_unattended) {
            for (int id : {IDCANCEL, IDC_CONVERT, IDC_RESULTS}) ShowWindow(GetDlgItem(m_hWnd, id), SW_HIDE);
            MoveWindow(m_hWnd, 0, 0, 300, 150, TRUE);
            MoveWindow(GetDlgItem(m_hWnd, IDC_PROGRESS), 20, 75, 260, 25, TRUE);
            MoveWindow(GetDlgItem(m_hWnd, IDC_STATUS), 30, 40, 250, 25, TRUE);
            if (HMENU sys = GetSystemMenu(m_hWnd, FALSE)) EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
            OnConvert();
        }
        return TRUE;
    }

    void OnConvert() {
        if (m_run) return;
        EnableWindow(GetDlgItem(m_hWnd, IDC_CONVERT), FALSE);
        SetFocus(GetDlgItem(m_hWnd, IDCANCEL));
        SetDlgItemText(m_hWnd, IDCANCEL, "&Cancel");
        HWND dlg = m_hWnd;
        m_run = std::make_unique<zrmconvert::ConvertRun>(zrmconvert::ConvertRun::Observer{
            [dlg](const std::string& text) { SendMessage(dlg, WM_SET_STATUS, 0, reinterpret_cast<LPARAM>(text.c_str())); },
            [dlg] { SendMessage(dlg, WM_STEP_FORWARD, 0, 0); },
            [dlg](size_t i, const std::string& line) {
                SendMessage(dlg, WM_RESULT_LINE, i, reinterpret_cast<LPARAM>(line.c_str()));
            },
            [dlg] { PostMessage(dlg, WM_RUN_DONE, 0, 0); }});
        m_run->Start();
    }

    void OnCancel() {
        if (!m_run || m_done) {
            EndDialog(m_hWnd, IDCANCEL);
            return;
        }
        if (m_asking || m_run->cancelled()) return;
        m_asking = true;
        m_run->RequestPause();
        const int answer = MessageBox(m_hWnd, "Do you want to cancel migration?", "ZRM Database Migration",
                                      MB_YESNO | MB_ICONQUESTION);
        m_asking = false;
        if (answer == IDYES) {
            SetDlgItemText(m_hWnd, IDC_STATUS, "Performing Rollback Operation");
            // The bar runs backwards until the worker has rolled back and ended.
            SetTimer(m_hWnd, kRollbackTimer, 200, nullptr);
        }
        m_run->Answer(answer == IDYES);
    }

    void OnStep(bool forward) {
        const DWORD now = GetTickCount();
        if (m_lastStepTick == 0) m_lastStepTick = now;
        if (now - m_lastStepTick <= (forward ? 100u : 50u)) return;
        m_lastStepTick = now;
        if (forward) m_progressPos = m_progressPos >= 100 ? 0 : m_progressPos + 1;
        else m_progressPos = m_progressPos <= 1 ? 100 : m_progressPos - 1;
        SendDlgItemMessage(m_hWnd, IDC_PROGRESS, PBM_SETPOS, m_progressPos, 0);
    }

    void OnRunDone() {
        m_run->Join();
        m_done = true;
        m_failed = m_run->fatalText() != 0 || m_run->cancelled();
        SendDlgItemMessage(m_hWnd, IDC_PROGRESS, PBM_SETPOS, 100, 0);
        SetDlgItemText(m_hWnd, IDCANCEL, "&Close");
        if (m_run->fatalText()) {
            // A run that could not start says why, then the program ends.
            MessageBox(m_hWnd, zrmconvert::ConvertRun::Text(m_run->fatalText()).c_str(), "", MB_OK);
            EndDialog(m_hWnd, IDOK);
            return;
        }
        if (m_run->cancelled() || m_autoClose) EndDialog(m_hWnd, IDCANCEL);
    }

    HWND m_hWnd = nullptr;
    bool m_unattended, m_autoClose;
    std::unique_ptr<zrmconvert::ConvertRun> m_run;
    bool m_asking = false, m_done = false, m_failed = false;
    int m_progressPos = 0;
    DWORD m_lastStepTick = 0;
};

// Termination requests are taken by a thread of their own (a handler could
// not safely write the profile): it sets the mode back, then lets the
// signal end the program. A run that cannot do that (SIGKILL, a crash)
// leaves the mode to the next start.
const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndSignals) sigaddset(&set, s);
    return set;
}

void WatchEndSignals(zrmconvert::ServerModeHold& hold) {
    std::thread([&hold] {
        sigset_t set = EndSignals();
        int sig = 0;
        if (sigwait(&set, &sig) != 0) return;
        hold.Restore();
        signal(sig, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        raise(sig);
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    const bool unattended = argc > 1 && strcasecmp(argv[1], "-s") == 0;
    const bool autoClose = argc > 1 && (argv[1][0] == '/' || argv[1][0] == '-');
    // Every thread started from here on has the end signals blocked.
    sigset_t ends = EndSignals();
    pthread_sigmask(SIG_BLOCK, &ends, nullptr);
    static zrmconvert::ServerModeHold hold;
    WatchEndSignals(hold);
    // The data folder is written back so that the key exists afterwards.
    char dataDir[261];
    GetPrivateProfileString("Install", "DATADir", "C:\\ZRM\\DATAB\\", dataDir, sizeof dataDir, TeskIniFile());
    WritePrivateProfileString("Install", "DATADir", dataDir, TeskIniFile());
    CZRM_ConvertDlg dlg(unattended, autoClose);
    dlg.DoModal();
    hold.Restore();
    return dlg.failed() ? 1 : 0;
}
