// The dialog of the index rebuilder and its two threads.
#pragma once

#include "Keybuild.h"

class CZR2LOG_Table_Prg {
public:
    INT_PTR DoModal();
    void Work();      // the worker thread
    void Progress();  // the progress thread

private:
    static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
    BOOL OnInitDialog();
    void OnProgress(int16_t value, HWND bar);

    HWND m_hWnd = nullptr;
    std::atomic<int16_t> m_mode{kProgressReset};
    int m_step = 0;
    DWORD m_lastStep = 0;
    HANDLE m_worker = nullptr;
    HANDLE m_progress = nullptr;
};
