// The trace viewer's main window: takes the trace records, shows them in the
// text window and writes them to the log file; its menus switch the output,
// the prefixes and the suite-wide trace options.
#include <fcntl.h>
#include <zrplatform/tz.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "ZRTrace.h"

namespace {

CWinApp& App() { return *AfxGetApp(); }

// Any non-zero stored number counts as true; def applies when the entry is missing.
BOOL ReadBool(const char* key, int def) { return App().GetProfileInt("Settings", key, def) != 0; }
void WriteBool(const char* key, BOOL value) { App().WriteProfileInt("Settings", key, value ? 1 : 0); }

// Whether a rectangle overlaps the screen.
bool OnScreen(const RECT& r) {
    // Without a screen DC both extents are 0, so no rectangle passes and the caller falls back to
    // its default placement.
    HDC dc = ::GetDC(nullptr);
    int cx = dc ? ::GetDeviceCaps(dc, HORZRES) : 0, cy = dc ? ::GetDeviceCaps(dc, VERTRES) : 0;
    if (dc) ::ReleaseDC(nullptr, dc);
    return r.left < cx && r.right > 0 && r.top < cy && r.bottom > 0 && r.left < r.right && r.top < r.bottom;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SETFOCUS()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_COPYDATA()
    ON_COMMAND(ID_FILE_SAVE_BUFFER, OnFileSaveBuffer)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_BUFFER, OnUpdateFileSaveBuffer)
    ON_COMMAND(ID_EDIT_FONT, OnEditFont)
    ON_COMMAND(ID_OUTPUT_WINDOW, OnOutputWindow)
    ON_COMMAND(ID_OUTPUT_FILE, OnOutputFile)
    ON_COMMAND(ID_TRACE_ON, OnTraceOn)
    ON_COMMAND(ID_OUTPUT_FILENAME, OnOutputFilename)
    ON_COMMAND(ID_OPTIONS_APPNAME, OnOptionsAppName)
    ON_COMMAND(ID_OPTIONS_TIME, OnOptionsTime)
    ON_COMMAND(ID_OPTIONS_AFXTRACE, OnOptionsAfxTrace)
    ON_COMMAND(ID_OPTIONS_DEBUGGER, OnOptionsDebugger)
    ON_COMMAND(ID_OPTIONS_ONTOP, OnOptionsOnTop)
    ON_COMMAND(ID_OPTIONS_ROTATING, OnOptionsRotating)
    ON_COMMAND(ID_OPTIONS_READONLY, OnOptionsReadOnly)
    ON_UPDATE_COMMAND_UI(ID_OUTPUT_WINDOW, OnUpdateOutputWindow)
    ON_UPDATE_COMMAND_UI(ID_OUTPUT_FILE, OnUpdateOutputFile)
    ON_UPDATE_COMMAND_UI(ID_TRACE_ON, OnUpdateTraceOn)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_APPNAME, OnUpdateOptionsAppName)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_TIME, OnUpdateOptionsTime)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_AFXTRACE, OnUpdateOptionsAfxTrace)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_DEBUGGER, OnUpdateOptionsDebugger)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_ONTOP, OnUpdateOptionsOnTop)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_ROTATING, OnUpdateOptionsRotating)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_READONLY, OnUpdateOptionsReadOnly)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() {
    // The settings must be loaded here, before the window exists: PreCreateWindow already needs
    // m_keepOnTop, and OnCreate needs the read-only, log file and append settings.
    m_showApplFileName = ReadBool("ShowApplFileName", 0);
    m_showTime = ReadBool("ShowTime", 0);
    m_outputToWindow = ReadBool("OutputToWindow", 1);
    m_outputToLogFile = ReadBool("OutputToLogFile", 0);
    m_rotating = ReadBool("RotatingTraceWindow", 1);
    m_readOnly = ReadBool("ReadOnlyWindow", 1);
    m_keepOnTop = ReadBool("KeepOnTop", 0);
    m_append = ReadBool("ToLogFileAppend", 0);
    m_logFileSizeMax = App().GetProfileInt("Settings", "LogFileSizeMax", 0);
    // Keeps a larger stored value within the range the settings dialog accepts; otherwise its
    // range check would refuse OK until the user corrected the field.
    if (m_logFileSizeMax > 9999) m_logFileSizeMax = 9999;
    m_logFileName = App().GetProfileString("Settings", "LogFileName", "ZRTrace.log");
    m_directory = App().GetProfileString("Settings", "Directory", "");
    m_placement = App().GetProfileString("Settings", "MainWindow", "");
    if (!m_directory.IsEmpty()) {
        std::string dir = zrm::map_path(m_directory.GetString());
        // Restored before OnCreate opens the log file, because a relative log file name depends on
        // the working directory. If the change fails, the process stays in its current directory.
        if (::chdir(dir.c_str()) != 0) m_directory.Empty();
    }
    ZRTraceGetOptions(m_traceOptions);
}

CMainFrame::~CMainFrame() { CloseLogFile(); }

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    // The class the core library looks for: a copy of the frame's standard one.
    WNDCLASS wc{};
    HINSTANCE inst = AfxGetInstanceHandle();
    // Registers the class only if the name is not known yet, since registering the same name twice
    // fails.
    if (!::GetClassInfo(inst, kMainWindowClass, &wc)) {
        if (!::GetClassInfo(inst, cs.lpszClass, &wc)) return FALSE;
        wc.lpszClassName = kMainWindowClass;
        wc.hIcon = ::LoadIcon(inst, MAKEINTRESOURCE(IDR_MAINFRAME));
        if (!::RegisterClass(&wc)) return FALSE;
    }
    cs.lpszClass = kMainWindowClass;
    if (m_keepOnTop) cs.dwExStyle |= WS_EX_TOPMOST;
    return TRUE;
}

// Copy, clear and select all are handled by CBufWnd's message map; what it does not handle falls
// through to the frame. The handle check covers commands routed before OnCreate has made the edit
// field.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Commands go to the text window first.
    if (m_wndBuf.m_hWnd && m_wndBuf.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    CRect rc;
    GetClientRect(&rc);
    if (!m_wndBuf.Create(WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL |
                             ES_AUTOVSCROLL | ES_NOHIDESEL,
                         rc, this, kBufWndId))
        return -1;
    // Reaching this limit raises EN_MAXTEXT, which CBufWnd turns into m_outOfSpace; AppendToWindow
    // relies on that signal to make room.
    m_wndBuf.LimitText(kBufWndLimit);
    m_font.Read();
    m_wndBuf.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Font()), TRUE);
    m_wndBuf.SetReadOnly(m_readOnly);
    // A log file that cannot be opened does not stop the start: the output is switched off, so the
    // menu shows it unchecked, and the window is still created.
    if (m_outputToLogFile && !OpenLogFile()) {
        AfxMessageBox(IDS_OPEN_LOGFILE_FAILED);
        m_outputToLogFile = FALSE;
    }
    return 0;
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
    CFrameWnd::OnSize(type, cx, cy);
    // WM_SIZE can arrive before the edit field exists.
    if (m_wndBuf.m_hWnd) m_wndBuf.MoveWindow(0, 0, cx, cy);
}

// Passes the focus on to the edit field, so that keyboard selection and scrolling work when the
// frame is activated.
void CMainFrame::OnSetFocus(CWnd*) {
    if (m_wndBuf.m_hWnd) m_wndBuf.SetFocus();
}

void CMainFrame::ShowAtStoredPlacement(int cmdShow) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    int show = 0, flags = 0;
    RECT& n = wp.rcNormalPosition;
    // The field order must match SaveSettings. Note that the rectangle is stored as left, right,
    // top, bottom, which is not the order of RECT's members.
    int fields = std::sscanf(m_placement.GetString(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &show, &flags,
                             &wp.ptMinPosition.x, &wp.ptMinPosition.y, &wp.ptMaxPosition.x, &wp.ptMaxPosition.y,
                             &n.left, &n.right, &n.top, &n.bottom);
    // An empty or shortened entry gives fewer than ten fields and takes the default path. So does
    // a rectangle wholly off the screen, such as one with left 2000 on a screen 1920 wide.
    if (fields == 10 && OnScreen(n)) {
        wp.showCmd = static_cast<UINT>(show);
        wp.flags = static_cast<UINT>(flags);
        ::SetWindowPlacement(m_hWnd, &wp);
    } else {
        ShowWindow(cmdShow);
    }
}

// Needs a live window, as placement and topmost state are read from it; OnClose therefore calls it
// before the base class destroys the frame.
void CMainFrame::SaveSettings() {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (::GetWindowPlacement(m_hWnd, &wp)) {
        char text[160];
        const RECT& n = wp.rcNormalPosition;
        // Ten numbers of at most 11 characters and nine commas need 119 characters plus the NUL,
        // so the buffer holds any placement.
        std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", static_cast<int>(wp.showCmd),
                      static_cast<int>(wp.flags), static_cast<int>(wp.ptMinPosition.x),
                      static_cast<int>(wp.ptMinPosition.y), static_cast<int>(wp.ptMaxPosition.x),
                      static_cast<int>(wp.ptMaxPosition.y), static_cast<int>(n.left), static_cast<int>(n.right),
                      static_cast<int>(n.top), static_cast<int>(n.bottom));
        App().WriteProfileString("Settings", "MainWindow", text);
    }
    // The window's own style decides, not the member, so the stored value matches what the window
    // really is.
    m_keepOnTop = (GetExStyle() & WS_EX_TOPMOST) != 0;
    WriteBool("KeepOnTop", m_keepOnTop);
    WriteBool("ShowApplFileName", m_showApplFileName);
    WriteBool("ShowTime", m_showTime);
    WriteBool("RotatingTraceWindow", m_rotating);
    WriteBool("ReadOnlyWindow", m_readOnly);
    WriteBool("OutputToWindow", m_outputToWindow);
    WriteBool("OutputToLogFile", m_outputToLogFile);
    WriteBool("ToLogFileAppend", m_append);
    App().WriteProfileInt("Settings", "LogFileSizeMax", static_cast<int>(m_logFileSizeMax));
    App().WriteProfileString("Settings", "LogFileName", m_logFileName);
    char cwd[MAX_PATH + 1] = {};
    // Stores the working directory as it is at closing, not the m_directory read at the start.
    if (::getcwd(cwd, sizeof cwd)) App().WriteProfileString("Settings", "Directory", cwd);
    m_font.Write();
}

void CMainFrame::OnClose() {
    SaveSettings();
    CFrameWnd::OnClose();
}

// ---- the log file ----

bool CMainFrame::OpenLogFile() {
    // Any earlier file is closed first, so at most one descriptor is held, and a failure below
    // leaves the log closed.
    CloseLogFile();
    if (m_logFileName.IsEmpty()) return false;
    std::string path = zrm::map_path(m_logFileName.GetString());
    // Opened without O_TRUNC on purpose: emptying the file has to wait for the lock, or a second
    // viewer would wipe the log of the one still writing.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Other writers are kept out while the viewer writes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // With the lock held, append mode moves to the end and the other mode empties the file. The
    // position is set once here; later writes simply continue from it.
    bool ok = m_append ? ::lseek(fd, 0, SEEK_END) >= 0 : ::ftruncate(fd, 0) == 0;
    if (!ok) {
        ::close(fd);
        return false;
    }
    // Set only after every step has succeeded, so LogFileOpen() is true only for a locked,
    // positioned file.
    m_logFd = fd;
    return true;
}

// May be called repeatedly, also with no file open. Closing the descriptor releases the lock too.
void CMainFrame::CloseLogFile() {
    if (m_logFd >= 0) ::close(m_logFd);
    m_logFd = -1;
}

// ---- trace records ----

BOOL CMainFrame::OnCopyData(CWnd*, COPYDATASTRUCT* cds) {
    // Read again for each record, so a change of the shared options takes effect with the next
    // one. Option 0 is the main switch: when it is 0 the record is refused.
    ZRTraceGetOptions(m_traceOptions);
    if (!cds || m_traceOptions[0] == 0) return FALSE;
    char now[16] = {};
    if (m_showTime) {
        std::time_t t = std::time(nullptr);
        struct tm local{};
        zrm_localtime(&t, &local);
        std::strftime(now, sizeof now, "%H:%M:%S", &local);
    }
    // Refuses records with another code or without a terminated module name. m_line is reused for
    // every record and holds the same text for both outputs.
    if (!BuildTraceLine(*cds, m_showTime, m_showApplFileName, now, m_line)) return FALSE;
    if (m_outputToWindow) AppendToWindow(m_line);
    if (m_outputToLogFile && m_logFd >= 0) {
        size_t n = std::strlen(m_line);
        // A short write counts as a failure like an error does. The log is closed and its output
        // switched off, so later records go to the window only; the part already written stays in
        // the file.
        if (::write(m_logFd, m_line, n) != static_cast<ssize_t>(n)) {
            CloseLogFile();
            m_outputToLogFile = FALSE;
        }
    }
    return TRUE;
}

// Appends at the end and lets the edit field report whether it fitted. The notification arrives
// while ReplaceSel runs, so the flag must be cleared before and tested straight after.
void CMainFrame::AppendToWindow(const char* line) {
    // The bound stops an endless loop. Each failed round drops up to ten lines, and once the
    // window is empty a line of at most 1026 characters fits well within the limit of 65535.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_wndBuf.m_outOfSpace = false;
        int end = m_wndBuf.GetWindowTextLength();
        // Also discards any selection the user made; otherwise ReplaceSel would overwrite the
        // selected text.
        m_wndBuf.SetSel(end, end);
        m_wndBuf.ReplaceSel(line, FALSE);
        if (!m_wndBuf.m_outOfSpace) {
            m_wndBuf.SendMessage(EM_SCROLLCARET);
            return;
        }
        // Without rotation the window just stays full: what fitted of this line remains, and
        // nothing older is removed.
        if (!m_rotating) return;
        // What went in of the line comes out again, and the oldest lines make room.
        m_wndBuf.SetSel(end, -1);
        // The partial line must go before the next attempt, or its beginning would appear twice.
        m_wndBuf.ReplaceSel("", FALSE);
        DropOldestLines();
    }
}

void CMainFrame::DropOldestLines() {
    // Drawing is off while the text is selected and removed, to avoid flicker. It must be switched
    // on again on both paths, and Invalidate then paints what was not drawn meanwhile.
    m_wndBuf.SetRedraw(FALSE);
    if (m_wndBuf.GetLineCount() <= 10) {
        m_wndBuf.SetWindowText("");
    } else {
        m_wndBuf.SetSel(0, m_wndBuf.LineIndex(10));
        m_wndBuf.ReplaceSel("", FALSE);
    }
    m_wndBuf.SetRedraw(TRUE);
    m_wndBuf.Invalidate();
}

// ---- commands ----

void CMainFrame::OnFileSaveBuffer() {
    char path[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!::GetSaveFileName(&ofn)) return;
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        MessageBox("Failed to open file.", "ZR Trace", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    char text[256];
    for (int i = 0, n = m_wndBuf.GetLineCount(); i < n; ++i) {
        int len = m_wndBuf.GetLine(i, text, 255);
        // GetLine does not terminate the text, so its returned length decides what is written; a
        // negative one is taken as 0 before the cast to an unsigned size.
        std::fwrite(text, 1, static_cast<size_t>(len > 0 ? len : 0), f);
        std::fputc('\n', f);
    }
    std::fclose(f);
}

void CMainFrame::OnUpdateFileSaveBuffer(CCmdUI* ui) { ui->Enable(!m_wndBuf.IsEmpty()); }

void CMainFrame::OnEditFont() {
    if (!m_font.Choose(this)) return;
    // Has to follow a successful Choose directly: that call deleted the font the edit field was
    // still using, and Font() now creates the new one.
    m_wndBuf.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Font()), TRUE);
    m_wndBuf.Invalidate();
}

void CMainFrame::OnOutputWindow() { m_outputToWindow = !m_outputToWindow; }

// The flag is set only once the file is really open, so the check mark never promises a log that
// failed to open.
void CMainFrame::OnOutputFile() {
    if (m_outputToLogFile) {
        CloseLogFile();
        m_outputToLogFile = FALSE;
    } else if (OpenLogFile()) {
        m_outputToLogFile = TRUE;
    } else {
        AfxMessageBox(IDS_OPEN_LOGFILE_FAILED);
    }
}

// Reads the shared options first because all three are written back together; stale values would
// undo a change made elsewhere. With {1, 0, 1}, index 1 gives {1, 1, 1}. The index must be 0 to 2.
void CMainFrame::ToggleTraceOption(int index) {
    ZRTraceGetOptions(m_traceOptions);
    m_traceOptions[index] = m_traceOptions[index] ? 0 : 1;
    ZRTraceSetOptions(m_traceOptions[0], m_traceOptions[1], m_traceOptions[2]);
}

void CMainFrame::OnTraceOn() { ToggleTraceOption(0); }
void CMainFrame::OnOptionsAfxTrace() { ToggleTraceOption(1); }
void CMainFrame::OnOptionsDebugger() { ToggleTraceOption(2); }

// While the log file is open the dialog can only be cancelled, so the name and append mode never
// change under an open descriptor. New values take effect at the next OpenLogFile.
void CMainFrame::OnOutputFilename() {
    CLogFileSettings dlg(this, LogFileOpen());
    dlg.m_name = m_logFileName;
    dlg.m_sizeMax = m_logFileSizeMax;
    dlg.m_append = m_append ? 1 : 0;
    if (dlg.DoModal() != IDOK) return;
    m_logFileName = dlg.m_name;
    m_logFileSizeMax = dlg.m_sizeMax;
    m_append = dlg.m_append != 0;
}

void CMainFrame::OnOptionsAppName() { m_showApplFileName = !m_showApplFileName; }
void CMainFrame::OnOptionsTime() { m_showTime = !m_showTime; }

// Toggles from the window's actual style, as the member could be out of step with it.
void CMainFrame::OnOptionsOnTop() {
    bool top = (GetExStyle() & WS_EX_TOPMOST) != 0;
    ::SetWindowPos(m_hWnd, top ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_keepOnTop = !top;
}

void CMainFrame::OnOptionsRotating() { m_rotating = !m_rotating; }

void CMainFrame::OnOptionsReadOnly() {
    m_readOnly = !m_readOnly;
    m_wndBuf.SetReadOnly(m_readOnly);
}

void CMainFrame::OnUpdateOutputWindow(CCmdUI* ui) { ui->SetCheck(m_outputToWindow ? 1 : 0); }

void CMainFrame::OnUpdateOutputFile(CCmdUI* ui) {
    ui->SetCheck(m_outputToLogFile ? 1 : 0);
    // OpenLogFile refuses an empty name, so the command is offered only when there is one.
    ui->Enable(!m_logFileName.IsEmpty());
}

void CMainFrame::OnUpdateTraceOn(CCmdUI* ui) {
    // Fetched again so the check mark also follows changes made outside this window; the two other
    // trace options do the same.
    ZRTraceGetOptions(m_traceOptions);
    ui->SetCheck(m_traceOptions[0] ? 1 : 0);
}

void CMainFrame::OnUpdateOptionsAppName(CCmdUI* ui) { ui->SetCheck(m_showApplFileName ? 1 : 0); }
void CMainFrame::OnUpdateOptionsTime(CCmdUI* ui) { ui->SetCheck(m_showTime ? 1 : 0); }

void CMainFrame::OnUpdateOptionsAfxTrace(CCmdUI* ui) {
    ZRTraceGetOptions(m_traceOptions);
    ui->SetCheck(m_traceOptions[1] ? 1 : 0);
}

void CMainFrame::OnUpdateOptionsDebugger(CCmdUI* ui) {
    ZRTraceGetOptions(m_traceOptions);
    ui->SetCheck(m_traceOptions[2] ? 1 : 0);
}

void CMainFrame::OnUpdateOptionsOnTop(CCmdUI* ui) { ui->SetCheck((GetExStyle() & WS_EX_TOPMOST) ? 1 : 0); }
void CMainFrame::OnUpdateOptionsRotating(CCmdUI* ui) { ui->SetCheck(m_rotating ? 1 : 0); }
void CMainFrame::OnUpdateOptionsReadOnly(CCmdUI* ui) { ui->SetCheck(m_readOnly ? 1 : 0); }
