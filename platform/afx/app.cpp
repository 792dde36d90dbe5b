// The application object, its command line, profile settings and message
// loop; the library's global functions.
#include <cstring>
#include <strings.h>

#include "internal.h"

// Holds the single application object and drives a program from start to exit. AfxWinMain fills in
// the instance handle, arguments, names and profile file of the object that the CWinApp
// constructor registered, then calls InitInstance and, if that succeeds, Run. Run alternates idle
// work with PumpMessage until the quit message arrives, and ExitInstance supplies the exit code.
// Documents go through the first registered template, and settings go to the registry once
// SetRegistryKey has been called, else to an INI file. The Afx functions read the same registered
// object, and several have a fallback for when none exists.
IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

namespace {
CWinApp* g_app = nullptr;
HINSTANCE g_resource = nullptr;
// Kept apart from the handle so that a null handle set on purpose differs from one never set.
bool g_resource_set = false;
}  // namespace

CWinApp::CWinApp(LPCSTR appName) {
    if (appName) {
        m_appName = appName;
        // Points into m_appName, so changing that string later would leave this pointer stale.
        m_pszAppName = m_appName.c_str();
    }
    // The object constructed last is the one AfxGetApp returns.
    g_app = this;
}

CWinApp::~CWinApp() {
    // The application owns its templates from AddDocTemplate on.
    for (CDocTemplate* t : m_templates) delete t;
    m_templates.clear();
    // A newer application object may have registered itself meanwhile, and it must stay
    // registered.
    if (g_app == this) g_app = nullptr;
}

HINSTANCE CWinApp::AfxGetResourceHandleOf() { return AfxGetResourceHandle(); }

int CWinApp::Run() {
    for (;;) {
        MSG m;
        // PM_NOREMOVE leaves the message queued for PumpMessage to fetch. Idle work runs with
        // counts 0, 1, 2 and so on while the queue is empty and OnIdle asks for more; after a
        // FALSE, PumpMessage blocks in GetMessage, so an idle program uses no processor time.
        for (LONG idle = 0; !::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);)
            if (!OnIdle(idle++)) break;
        if (!PumpMessage()) return ExitInstance();
    }
}

BOOL CWinApp::PumpMessage() {
    MSG m;
    BOOL got = ::GetMessage(&m, nullptr, 0, 0);
    // GetMessage returns 0 for WM_QUIT, whose wParam is the code given to PostQuitMessage, and -1
    // on failure. Both end the loop, and a failure makes the exit code -1.
    if (got <= 0) {
        m_nExitCode = got == 0 ? static_cast<int>(m.wParam) : -1;
        return FALSE;
    }
    // A message consumed here, such as a dialog key, must not be dispatched as well.
    if (!PreTranslateMessage(&m)) {
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
    }
    return TRUE;
}

int CWinApp::ExitInstance() { return m_nExitCode; }

BOOL CWinApp::OnIdle(LONG count) {
    // Temporary wrappers are released on the first idle call after messages have been handled, so
    // a pointer to one must not be kept from one message to the next.
    if (count == 0) AfxDeleteTemporaryObjects();
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
    return CWnd::WalkPreTranslateTree(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, pMsg);
}

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL) {
    // Switches are matched without regard to case, and unknown ones are ignored.
    if (flag) {
        if (!strcasecmp(param, "Embedding")) {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (!strcasecmp(param, "Automation")) {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        } else if (!strcasecmp(param, "Register") || !strcasecmp(param, "Regserver")) {
            m_nShellCommand = AppRegister;
        } else if (!strcasecmp(param, "Unregister") || !strcasecmp(param, "Unregserver")) {
            m_nShellCommand = AppUnregister;
        } else if (!strcasecmp(param, "p")) {
            m_nShellCommand = FilePrint;
        } else if (!strcasecmp(param, "dde")) {
            m_nShellCommand = FileDDE;
        } else if (!strcasecmp(param, "nologo")) {
            m_bShowSplash = FALSE;
        }
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = param;
        // Only the default command turns into FileOpen. With "/p a.txt" the command is already
        // FilePrint and stays so, while "a.txt" alone gives FileOpen. Further file names are
        // dropped, as the first one is kept.
        if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    // Element 0 is the program name.
    for (size_t i = 1; i < m_argv.size(); ++i) {
        const char* p = m_argv[i].c_str();
        // A lone "-" or "/" has nothing after it and counts as a plain parameter.
        BOOL flag = (p[0] == '/' || p[0] == '-') && p[1];
        info.ParseParam(flag ? p + 1 : p, flag, i + 1 == m_argv.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
        case CCommandLineInfo::FileNew:
            // Routing comes first so that a message map can handle the command; OnFileNew is the
            // fallback when nothing does.
            if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) OnFileNew();
            // Success means that a main window exists afterwards, not that a document was
            // returned.
            return m_pMainWnd != nullptr;
        case CCommandLineInfo::FileOpen:
            return OpenDocumentFile(info.m_strFileName) != nullptr;
        case CCommandLineInfo::AppRegister:
        case CCommandLineInfo::AppUnregister:
            return FALSE;  // registration is all such a start does
        default:
            return TRUE;
    }
}

void CWinApp::SetRegistryKey(LPCSTR key) {
    m_registryKey = key ? key : "";
    // A non-null pointer here is what switches the four profile methods from the INI file to the
    // registry.
    m_pszRegistryKey = m_registryKey.c_str();
    m_profileName = m_pszAppName ? m_pszAppName : "";
    m_pszProfileName = m_profileName.c_str();
}

namespace {

// The registry key of a profile section: HKEY_CURRENT_USER\Software\<key>\<application>\<section>.
HKEY section_key(const std::string& key, LPCSTR app, LPCSTR section, bool create) {
    std::string path = "Software\\" + key + "\\" + (app ? app : "") + "\\" + (section ? section : "");
    HKEY h = nullptr;
    // Only writers create the key; a read of a missing section opens nothing and the caller
    // returns its default.
    LSTATUS st = create ? ::RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr)
                        : ::RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &h);
    return st == ERROR_SUCCESS ? h : nullptr;
}

}  // namespace

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int def) {
    if (m_pszRegistryKey) {
        HKEY h = section_key(m_registryKey, m_pszAppName, section, false);
        if (!h) return static_cast<UINT>(def);
        DWORD type = 0, value = 0, size = sizeof value;
        LSTATUS st = ::RegQueryValueEx(h, entry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
        ::RegCloseKey(h);
        // A value of another type counts as absent. A negative number comes back as its unsigned
        // pattern: -1 is stored as 0xFFFFFFFF and becomes -1 again when cast to int.
        return st == ERROR_SUCCESS && type == REG_DWORD ? value : static_cast<UINT>(def);
    }
    return ::GetPrivateProfileInt(section, entry, def, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR def) {
    if (m_pszRegistryKey) {
        HKEY h = section_key(m_registryKey, m_pszAppName, section, false);
        if (!h) return CString(def);
        DWORD type = 0, size = 0;
        // The first query asks only for type and size, so the buffer can be sized to fit.
        LSTATUS st = ::RegQueryValueEx(h, entry, nullptr, &type, nullptr, &size);
        CString out(def);
        if (st == ERROR_SUCCESS && type == REG_SZ) {
            // The extra zero byte ends the text even if the stored value has no terminator.
            std::string buf(size + 1, '\0');
            DWORD n = size + 1;
            if (::RegQueryValueEx(h, entry, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &n) == ERROR_SUCCESS)
                out = buf.c_str();
        }
        ::RegCloseKey(h);
        return out;
    }
    // INI text is limited by this buffer to 4095 characters and a terminator.
    std::string buf(4096, '\0');
    DWORD n = ::GetPrivateProfileString(section, entry, def ? def : "", buf.data(), static_cast<DWORD>(buf.size()),
                                        m_pszProfileName);
    buf.resize(n);
    return CString(buf);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
    if (m_pszRegistryKey) {
        HKEY h = section_key(m_registryKey, m_pszAppName, section, true);
        if (!h) return FALSE;
        DWORD v = static_cast<DWORD>(value);
        LSTATUS st = ::RegSetValueEx(h, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        ::RegCloseKey(h);
        return st == ERROR_SUCCESS;
    }
    // Stored as decimal text, which GetPrivateProfileInt parses back.
    return ::WritePrivateProfileString(section, entry, std::to_string(value).c_str(), m_pszProfileName);
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
    if (m_pszRegistryKey) {
        HKEY h = section_key(m_registryKey, m_pszAppName, section, true);
        if (!h) return FALSE;
        // A null value deletes the entry, as WritePrivateProfileString also does below. The size
        // given for REG_SZ includes the terminator.
        LSTATUS st = value ? ::RegSetValueEx(h, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                             static_cast<DWORD>(std::strlen(value) + 1))
                           : ::RegDeleteValue(h, entry);
        ::RegCloseKey(h);
        return st == ERROR_SUCCESS;
    }
    return ::WritePrivateProfileString(section, entry, value, m_pszProfileName);
}

void CWinApp::AddDocTemplate(CDocTemplate* tmpl) {
    // Ownership passes to the application, and the destructor deletes each entry, so a template
    // must be added only once.
    if (tmpl) m_templates.push_back(tmpl);
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR path) {
    return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(path);
}

void CWinApp::OnFileNew() {
    // A null path asks the template for a new document.
    if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnAppExit() {
    // WM_CLOSE lets the main window run its own closing steps; without a window the loop is ended
    // directly.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
    else ::PostQuitMessage(0);
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
    for (CDocTemplate* t : m_templates) t->CloseAllDocuments(endSession);
}

int CWinApp::DoMessageBox(LPCSTR prompt, UINT type, UINT) {
    // The active window is preferred as owner, so a box raised from a dialog disables that dialog
    // rather than the main window behind it.
    HWND owner = ::GetActiveWindow();
    if (!owner && m_pMainWnd) owner = m_pMainWnd->m_hWnd;
    return ::MessageBox(owner, prompt, m_pszAppName ? m_pszAppName : "", type);
}

// ---- global functions ----

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app && g_app->m_hInstance ? g_app->m_hInstance : ::GetModuleHandle(nullptr); }
HINSTANCE AfxGetResourceHandle() { return g_resource_set ? g_resource : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE inst) {
    g_resource = inst;
    g_resource_set = true;
}

LPCSTR AfxGetAppName() { return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : ""; }

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
    if (g_app) return g_app->DoMessageBox(text, type, helpId);
    return ::MessageBox(nullptr, text, "", type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
    CString s;
    s.LoadString(textId);
    // A help id of -1 means none was given, and the text id takes its place.
    return AfxMessageBox(s, type, helpId == static_cast<UINT>(-1) ? textId : helpId);
}

void AfxDeleteTemporaryObjects() {
    zrm::afx::delete_temporary_windows();
    zrm::afx::delete_temporary_gdi();
}

BOOL AfxEnableControlContainer() {
    ::InitCommonControls();
    return TRUE;
}

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "no application object\n");
        return 1;
    }
    app->m_hInstance = ::GetModuleHandle(nullptr);
    app->m_argv.assign(argv, argv + argc);
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        bool quote = std::strchr(argv[i], ' ') != nullptr;
        line += quote ? "\"" + std::string(argv[i]) + "\"" : std::string(argv[i]);
    }
    // Static because the application object keeps raw pointers into these strings after this
    // function's locals are gone.
    static std::string cmdline, exe, app_name, profile;
    cmdline = line;
    app->m_lpCmdLine = cmdline.data();
    exe = argc > 0 ? argv[0] : "";
    size_t slash = exe.find_last_of("/\\");
    if (slash != std::string::npos) exe.erase(0, slash + 1);
    // A dot in first place is part of the name. "/opt/demo.exe" becomes "demo", while ".demo"
    // stays whole.
    if (size_t dot = exe.rfind('.'); dot != std::string::npos && dot > 0) exe.erase(dot);
    app->m_pszExeName = exe.c_str();
    if (!app->m_pszAppName) {
        app_name = exe;
        app->m_pszAppName = app_name.c_str();
    }
    // InitInstance runs after this, so a SetRegistryKey call made there finds the application name
    // set and replaces this profile name.
    if (!app->m_pszProfileName) {
        profile = exe + ".INI";
        app->m_pszProfileName = profile.c_str();
    }
    ::InitCommonControls();
    // A failed start skips the message loop but still goes through ExitInstance.
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}
