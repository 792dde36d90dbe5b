// The collector's application: one instance per desktop, the record
// server, the tables, the hidden frame and the registration as a running
// program, and their release at the end.
#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "ServerModes.h"
#include "ZR2LOGC.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"

namespace {
struct TableRow {
    char name[9];
    int16_t openMode;
    int16_t ownerId;
};
const TableRow kTables[] = {
    {"ZR2LOG", 0, 0}, {"ZR2LOGDF", 0, 0}, {"ZR2LOGCL", 0, 0}, {"ZR2LOGTM", -1, 0}, {"VNETCNF", -2, 0}, {"", 0, 0},
};
std::string g_appName;
}  // namespace

CZR2LogCApp::CZR2LogCApp() : CWinApp("ZR2LOGC") {}

BOOL CZR2LogCApp::InitInstance() {
    if (::FindWindow(kCollectorClass, nullptr)) return FALSE;
    AfxEnableControlContainer();

    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_NOCLOSE;
    // The class library's procedure: it hands the frame its own creation
    // messages and passes everything else on to the default procedure.
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = LoadIcon(IDI_ZR2LOGC);
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = kCollectorClass;
    if (!RegisterClass(&wc)) return FALSE;

    auto* frame = new CMainFrame;
    if (!frame->Create(kCollectorClass, "", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr, nullptr)) {
        return FALSE;  // gone with its PostNcDestroy
    }
    m_pMainWnd = frame;

    const short r = ZRServerInit();
    if (r == 0) m_serverInitialised = 1;
    if (r == 1 || r == 2) {
        MessageBox(nullptr, CollectorText(r == 1 ? IDS_OLE_INIT_FAILED : IDS_SERVER_OBJECT_FAILED).c_str(), nullptr,
                   MB_OK);
        return FALSE;
    }
    _putenv("TZ=");
    _tzset();

    for (const TableRow* t = kTables; t->name[0]; ++t) {
        const DbStatus st = DbOpen(t->name, t->openMode, t->ownerId);
        if (st != 0) {
            char text[300];
            std::snprintf(text, sizeof text, "%s %s. RC = %d", CollectorText(IDS_DB_OPEN_ERROR).c_str(), t->name, st);
            MessageBox(nullptr, text, CollectorText(IDS_ERROR).c_str(), MB_ICONSTOP);
            DbCloseAll();
            return FALSE;
        }
    }
    g_appName = CollectorText(IDS_APP_NAME);
    m_pszAppName = g_appName.c_str();

    if (CMenu* menu = frame->GetSystemMenu(FALSE))
        for (UINT cmd : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_MOVE}) menu->DeleteMenu(cmd, MF_BYCOMMAND);
    frame->SetWindowText(CollectorText(IDS_TITLE).c_str());
    frame->ShowWindow(SW_HIDE);
    frame->UpdateWindow();

    char version[41] = {};
    GetVersionInfoString("ZR2LOGC.exe", 3, 1, version, sizeof version);
    const std::string title = CollectorText(IDS_APP_NAME) + ", " + CollectorText(IDS_VERSION) + " " + version;
    ZRInsertApplHandle(kCollectorTask, frame->GetSafeHwnd(), 1, title.c_str());
    SetZR2LogCApplHandle(frame->GetSafeHwnd());
    return TRUE;
}

int CZR2LogCApp::ExitInstance() {
    if (m_serverInitialised) {
        ZRDeleteApplHandle(kCollectorTask);
        DbCloseAll();
    }
    ZRServerUnInitC();
    return CWinApp::ExitInstance();
}
