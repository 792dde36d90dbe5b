/*
 * Starts and ends the program. InitInstance lets in one running copy, starts the core library,
 * opens the tables, creates the main frame and then picks the work from a number on the command
 * line. Modes 1 to 4 are posted to the frame as messages, mode 5 runs a conversion and closes, and
 * any other number just closes. ExitInstance undoes the library start, guided by m_connected.
 */
#include "Vuvud.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "Helpers.h"
#include "MainFrm.h"
#include "VuvudRecords.h"
#include "ZR32.h"
#include "ZRCommon.h"

// Opened in this order at start; the first failure ends the program. MIMICOBJ is opened twice,
// with different modes and owners.
const VuvudTableRow kVuvudTables[6] = {
    {"NETCNF", -2, 0}, {"ZRCDES", -2, 0}, {"ZRCOBJ", 0, 0}, {"MIMICOBJ", 0, 0}, {"MIMICOBJ", -2, 1}, {"ZRTBRUG", -2, 0},
};

int ReadCommandMode(const char* commandLine) {
    if (!commandLine) return 0;
    while (*commandLine == ' ' || *commandLine == '\t') ++commandLine;
    int mode = 0;
    // The bound keeps the number from overflowing: reading stops at six significant digits, so
    // "1234567" gives 123456. No digits give 0.
    for (; std::isdigit(static_cast<unsigned char>(*commandLine)) && mode < 100000; ++commandLine)
        mode = mode * 10 + (*commandLine - '0');
    return mode;
}

namespace {
std::string OwnString(UINT id) {
    char buf[256] = {};
    LoadString(AfxGetResourceHandle(), id, buf, sizeof buf);
    return buf;
}
}  // namespace

std::string CVuvudApp::VersionText() const {
    std::string file = std::string(m_pszExeName ? m_pszExeName : "Vuvud") + ".exe";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(file.c_str(), &handle);
    std::string block(size, '\0');
    void* value = nullptr;
    UINT len = 0;
    if (size == 0 || !GetFileVersionInfo(file.c_str(), 0, size, block.data()) ||
        !VerQueryValue(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &len) || !value)
        return "";
    std::string out;
    for (const char* v = static_cast<const char*>(value); *v && len--; ++v)
        if (*v != ' ') out += *v == ',' ? '.' : *v;
    return out;
}

std::string CVuvudApp::RegistrationTitle() const {
    return VuvudText(128) + ", " + VuvudText(200) + " " + VersionText();
}

BOOL CVuvudApp::InitInstance() {
    // 1. One copy only: the running one comes to the front.
    if (HWND running = FindWindow("VUVUD", nullptr)) {
        if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
        SetForegroundWindow(running);
        return FALSE;
    }
    AfxEnableControlContainer();
    // 3. The core library.
    const short init = ZRServerInit();
    // Set before the later steps can fail, because MFC calls ExitInstance even after InitInstance
    // returns FALSE, and the library is then released there.
    if (init == 0) m_connected = true;
    if (init == 1 || init == 2) {
        MessageBox(nullptr, OwnString(init == 1 ? 100 : 101).c_str(), "", MB_OK);
        return FALSE;
    }
    // 4. The tables of the whole program.
    for (const VuvudTableRow& row : kVuvudTables) {
        const short st = DbOpen(row.table, row.openMode, row.ownerId);
        if (st == 0) continue;
        char text[256];
        std::snprintf(text, sizeof text, "%s %s. RC = %d", VuvudText(1).c_str(), row.table, st);
        MessageBox(nullptr, text, VuvudText(5050).c_str(), MB_OK | MB_ICONERROR);
        DbCloseAll();
        return FALSE;
    }
    // 5. The frame's class.
    WNDCLASS wc{};
    if (!GetClassInfo(AfxGetInstanceHandle(), "VUVUD", &wc)) {
        wc.style = CS_NOCLOSE | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(1));
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = "VUVUD";
        if (!RegisterClass(&wc)) return FALSE;
    }
    // 6. The frame.
    auto* frame = new CMainFrame;
    if (!frame->CreateEx(0, "VUVUD", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, nullptr, nullptr, nullptr)) {
        delete frame;
        return FALSE;
    }
    m_pMainWnd = frame;
    // 7. The mode.
    m_mode = ReadCommandMode(m_lpCmdLine);
    struct ModeRow {
        int mode;
        UINT message;
    };
    static const ModeRow kModes[] = {
        {1, WM_VUVUD_BUILD}, {2, WM_VUVUD_BUILD}, {3, WM_VUVUD_EXPORT}, {4, WM_VUVUD_IMPORT}};
    const ModeRow* row = nullptr;
    for (const ModeRow& r : kModes)
        if (r.mode == m_mode) row = &r;
    // The conversion runs to its end here, before the message loop starts; the posted WM_CLOSE
    // then ends the program from within the loop.
    if (m_mode == 5) {
        frame->m_nMode = 5;
        frame->ShowWindow(SW_SHOWMAXIMIZED);
        frame->UpdateWindow();
        frame->RunConversion();
        frame->PostMessage(WM_CLOSE);
        return TRUE;
    }
    if (!row) {
        frame->PostMessage(WM_CLOSE);
        return TRUE;
    }
    frame->m_nMode = m_mode;
    frame->m_bPictureDialogs = true;
    // Posted, not sent, so the work starts only once the message loop runs and the frame is
    // registered and visible.
    frame->PostMessage(row->message);
    // 8. Registration.
    ZRInsertApplHandle("VUVUD", frame->m_hWnd, 0, RegistrationTitle().c_str());
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    frame->UpdateWindow();
    return TRUE;
}

int CVuvudApp::ExitInstance() {
    // The order is the reverse of the start: the handle goes first, then the tables, and the
    // library they depend on last.
    if (m_connected) {
        ZRDeleteApplHandle("VUVUD");
        DbCloseAll();
        ZRServerUnInitC();
        m_connected = false;
    }
    return CWinApp::ExitInstance();
}
