// The alarm list program's start and end: the gray backdrop frame, the
// record interface, the running-program row and the unit selection dialog.
#include "ZRAlrList.h"

#include "ServerModes.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"

CZRAlrListApp::CZRAlrListApp() : CWinApp(kTaskName) {}

// Returns FALSE on each path, so MFC runs no main message loop and goes on to ExitInstance.
BOOL CZRAlrListApp::InitInstance() {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_NOCLOSE;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = kTaskName;
    ::RegisterClass(&wc);

    // The frame deletes itself when its window is destroyed, so there is no delete here and only
    // m_pMainWnd is reset.
    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    // Needs the window class registered above under the same name.
    if (!frame->Create(kTaskName, "", WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX)) {
        m_pMainWnd = nullptr;
        return FALSE;
    }
    short r = ZRServerInit();
    if (r != 0) {
        // Only status 1 shows a message; other failures end the program silently.
        if (r == 1) {
            char text[256], caption[64];
            ZRGetStringTxt(IDS_NO_SERVER, text, sizeof text);
            ZRGetStringTxt(IDS_ERROR, caption, sizeof caption);
            ::MessageBox(nullptr, text, caption, MB_OK);
        }
        frame->DestroyWindow();
        m_pMainWnd = nullptr;
        return FALSE;
    }
    // Lets ExitInstance shut the server link down only if it came up.
    m_serverUp = true;
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    ZRInsertApplHandle(kTaskName, frame->GetSafeHwnd(), 0, kTitle);
    frame->SetWindowText(kTaskName);

    {
        // The block destroys the dialog before the frame goes.
        CSelectNetworkDlg select;
        select.DoModal();
    }
    frame->DestroyWindow();
    m_pMainWnd = nullptr;
    return FALSE;  // the program ends with the selection dialog
}

// Also runs after a failed start.
int CZRAlrListApp::ExitInstance() {
    ZRDeleteApplHandle(kTaskName);
    DbCloseAll();
    if (m_serverUp) ZRServerUnInitC();
    m_serverUp = false;
    return CWinApp::ExitInstance();
}
