// The trace viewer's application: one instance per desktop, the start and
// the end of the record interface, the About box.
#include "ServerModes.h"
#include "ZRTrace.h"

BEGIN_MESSAGE_MAP(CZRTraceApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CZRTraceApp::CZRTraceApp() : CWinApp("ZR Trace") {}

BOOL CZRTraceApp::InitInstance() {
    // A second start brings the running viewer to the front and ends.
    if (HWND running = ::FindWindow(kMainWindowClass, nullptr)) {
        if (::IsIconic(running)) ::ShowWindow(running, SW_RESTORE);
        ::SetForegroundWindow(running);
        return FALSE;
    }
    short r = ZRServerInitC();
    if (r == 1 || r == 2) return FALSE;
    m_serverUp = true;
    SetRegistryKey("ZRM");

    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        m_pMainWnd = nullptr;
        return FALSE;
    }
    frame->ShowAtStoredPlacement(m_nCmdShow);
    frame->UpdateWindow();
    return TRUE;
}

int CZRTraceApp::ExitInstance() {
    if (m_serverUp) ZRServerUnInitC();
    m_serverUp = false;
    return CWinApp::ExitInstance();
}

void CZRTraceApp::OnAppAbout() {
    CDialog about(IDD_ABOUTBOX, m_pMainWnd);
    about.DoModal();
}
