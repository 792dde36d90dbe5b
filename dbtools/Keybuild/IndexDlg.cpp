// The dialog of the index rebuilder: it shows the table being revised and a
// running bar, cannot be closed by the user, and closes itself when the
// worker is done.
#include "IndexDlg.h"

#include <zrplatform/process.h>

namespace {

DWORD WINAPI WorkerMain(LPVOID p) {
    static_cast<CZR2LOG_Table_Prg*>(p)->Work();
    return 0;
}

DWORD WINAPI ProgressMain(LPVOID p) {
    static_cast<CZR2LOG_Table_Prg*>(p)->Progress();
    return 0;
}

}  // namespace

INT_PTR CZR2LOG_Table_Prg::DoModal() {
    const INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_KEYBUILD_DIALOG), nullptr, Proc,
                                     reinterpret_cast<LPARAM>(this));
    if (m_worker) {
        WaitForSingleObject(m_worker, INFINITE);
        CloseHandle(m_worker);
    }
    if (m_progress) CloseHandle(m_progress);
    return r;
}

INT_PTR CALLBACK CZR2LOG_Table_Prg::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<CZR2LOG_Table_Prg*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        self = reinterpret_cast<CZR2LOG_Table_Prg*>(lp);
        SetWindowLongPtr(dlg, DWLP_USER, lp);
        self->m_hWnd = dlg;
        return self->OnInitDialog();
    case WM_KEYBUILD_PROGRESS:
        self->OnProgress(*reinterpret_cast<const int16_t*>(wp), reinterpret_cast<HWND>(lp));
        return TRUE;
    case WM_KEYBUILD_DONE:
        EndDialog(dlg, 0);
        return TRUE;
    case WM_COMMAND:
        // Enter and Escape do nothing: the work decides when the dialog closes.
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_CLOSE) return TRUE;
        return FALSE;
    }
    return FALSE;
}

BOOL CZR2LOG_Table_Prg::OnInitDialog() {
    MoveWindow(m_hWnd, 0, 0, 400, 150, TRUE);
    MoveWindow(GetDlgItem(m_hWnd, IDC_TABLETEXT), 30, 40, 350, 25, TRUE);
    MoveWindow(GetDlgItem(m_hWnd, IDC_PROGRESS), 20, 75, 360, 25, TRUE);
    if (HMENU sys = GetSystemMenu(m_hWnd, FALSE)) EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    SendDlgItemMessage(m_hWnd, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    m_worker = CreateThread(nullptr, 0, WorkerMain, this, 0, nullptr);
    if (!m_worker) EndDialog(m_hWnd, 1);
    return TRUE;
}

void CZR2LOG_Table_Prg::OnProgress(int16_t value, HWND bar) {
    const DWORD now = GetTickCount();
    if (value == 0) {
        m_step = 0;
        m_lastStep = 0;
    } else if (m_lastStep == 0 || now - m_lastStep >= 100) {
        m_lastStep = now;
        if (++m_step > 100) m_step = 0;
    }
    SendMessage(bar, PBM_SETPOS, m_step, 0);
}

void CZR2LOG_Table_Prg::Work() {
    LogIndexRebuilder rebuilder(m_hWnd, &m_mode);
    m_progress = CreateThread(nullptr, 0, ProgressMain, this, 0, nullptr);
    rebuilder.Run();
    // The bar's thread ends before the dialog does, so nothing is sent to a
    // dialog that has gone.
    if (m_progress) {
        m_mode.store(kProgressStop);
        WaitForSingleObject(m_progress, INFINITE);
    }
    PostMessage(m_hWnd, WM_KEYBUILD_DONE, 0, 0);
}

void CZR2LOG_Table_Prg::Progress() {
    HWND bar = GetDlgItem(m_hWnd, IDC_PROGRESS);
    for (;;) {
        const int16_t mode = m_mode.load();
        if (mode == kProgressStop) return;
        int16_t value = mode == kProgressRun ? 100 : 0;
        SendMessage(m_hWnd, WM_KEYBUILD_PROGRESS, reinterpret_cast<WPARAM>(&value), reinterpret_cast<LPARAM>(bar));
        Sleep(25);
    }
}
