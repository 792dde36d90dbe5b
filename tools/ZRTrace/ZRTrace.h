// The debug trace viewer: the application, its frame with the text window,
// the log file settings dialog and the font of the text window.
#pragma once

#include <afxwin.h>

#include <string>

#include "Trace.h"

// ---- resources ----
#define IDR_MAINFRAME 2          // menu, accelerators, icon and title of the frame
#define IDS_SPECIFY_LOGFILE 3
#define IDD_ABOUTBOX 100
#define IDD_LOGFILE_SETTINGS 104
#define IDC_LOGFILE_BROWSE 1009
#define IDC_LOGFILE_SPIN 1022
#define IDC_LOGFILE_NAME 1024
#define IDC_LOGFILE_APPEND 1025
#define IDC_LOGFILE_MAXSIZE 1026
#define IDS_OPEN_LOGFILE_FAILED 57666

// ---- commands ----
#define ID_FILE_SAVE_BUFFER 57604
#define ID_EDIT_CLEAR_ALL 57633
#define ID_EDIT_COPY 57634
#define ID_EDIT_SELECT_ALL 57642
#define ID_EDIT_FONT 32777
#define ID_OUTPUT_WINDOW 32771
#define ID_OUTPUT_FILE 32772
#define ID_TRACE_ON 32773
#define ID_OPTIONS_ONTOP 32774
#define ID_OPTIONS_APPNAME 32784
#define ID_OPTIONS_AFXTRACE 32785
#define ID_OPTIONS_DEBUGGER 32786
#define ID_OPTIONS_TIME 32788
#define ID_OUTPUT_FILENAME 32789
#define ID_OPTIONS_ROTATING 32790
#define ID_OPTIONS_READONLY 32791

constexpr UINT kBufWndId = 0xE900;
constexpr int kBufWndLimit = 65535;
constexpr const char* kMainWindowClass = "ZRTrace Main Window";
// The line built from one record: at most 1026 characters and its NUL.
constexpr size_t kLineBufferSize = 1027;

// The line a trace record shows as: the prefixes, then the text with every
// line feed written as CR LF, bounded as the viewer bounds it. False for a
// record that is not one (another code, no module name ended within its
// length). `timeText` is the "%H:%M:%S" of now.
bool BuildTraceLine(const COPYDATASTRUCT& record, bool showTime, bool showModule, const char* timeText,
                    char (&line)[kLineBufferSize]);

class CZRTraceApp : public CWinApp {
public:
    CZRTraceApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OnAppAbout();

private:
    bool m_serverUp = false;
    DECLARE_MESSAGE_MAP()
};

// The font of the text window: kept in the profile as "face,points,weight,italic".
class CFontUI {
public:
    CFontUI();
    ~CFontUI();
    // Reads the profile entry; without a usable one, Courier at 8 points.
    void Read();
    void Write() const;
    // The font dialog; true when a font was chosen.
    bool Choose(CWnd* owner);
    HFONT Font();
    const LOGFONTA& LogFont() const { return m_lf; }
    static std::string Format(const LOGFONTA& lf);
    static bool Parse(const char* text, LOGFONTA& lf);

private:
    LOGFONTA m_lf{};
    HFONT m_font = nullptr;
};

class CBufWnd : public CEdit {
public:
    bool m_outOfSpace = false;
    bool IsEmpty() const { return GetWindowTextLength() == 0; }
    void OnEditCopy();
    void OnEditClearAll();
    void OnEditSelectAll();
    void OnUpdateEditCopy(CCmdUI* ui);
    void OnUpdateNeedText(CCmdUI* ui);
    void OnErrSpace();
    DECLARE_MESSAGE_MAP()
};

class CMainFrame : public CFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Applies the stored placement, or shows the window in the given state.
    void ShowAtStoredPlacement(int cmdShow);

    int OnCreate(LPCREATESTRUCT cs);
    void OnSetFocus(CWnd* old);
    void OnSize(UINT type, int cx, int cy);
    void OnClose();
    BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* cds);

    void OnFileSaveBuffer();
    void OnUpdateFileSaveBuffer(CCmdUI* ui);
    void OnEditFont();
    void OnOutputWindow();
    void OnOutputFile();
    void OnTraceOn();
    void OnOutputFilename();
    void OnOptionsAppName();
    void OnOptionsTime();
    void OnOptionsAfxTrace();
    void OnOptionsDebugger();
    void OnOptionsOnTop();
    void OnOptionsRotating();
    void OnOptionsReadOnly();
    void OnUpdateOutputWindow(CCmdUI* ui);
    void OnUpdateOutputFile(CCmdUI* ui);
    void OnUpdateTraceOn(CCmdUI* ui);
    void OnUpdateOptionsAppName(CCmdUI* ui);
    void OnUpdateOptionsTime(CCmdUI* ui);
    void OnUpdateOptionsAfxTrace(CCmdUI* ui);
    void OnUpdateOptionsDebugger(CCmdUI* ui);
    void OnUpdateOptionsOnTop(CCmdUI* ui);
    void OnUpdateOptionsRotating(CCmdUI* ui);
    void OnUpdateOptionsReadOnly(CCmdUI* ui);

    // The settings, as the profile keeps them.
    BOOL m_showApplFileName = FALSE;
    BOOL m_showTime = FALSE;
    BOOL m_outputToWindow = TRUE;
    BOOL m_outputToLogFile = FALSE;
    BOOL m_rotating = TRUE;
    BOOL m_readOnly = TRUE;
    BOOL m_keepOnTop = FALSE;
    BOOL m_append = FALSE;
    UINT m_logFileSizeMax = 0;
    CString m_logFileName;
    CString m_directory;
    CString m_placement;
    int m_traceOptions[3] = {0, 0, 0};

    CBufWnd m_wndBuf;
    CFontUI m_font;
    bool LogFileOpen() const { return m_logFd >= 0; }

private:
    bool OpenLogFile();
    void CloseLogFile();
    void AppendToWindow(const char* line);
    void DropOldestLines();
    void ToggleTraceOption(int index);
    void SaveSettings();

    int m_logFd = -1;
    char m_line[kLineBufferSize] = {};
    DECLARE_MESSAGE_MAP()
};

class CLogFileSettings : public CDialog {
public:
    CLogFileSettings(CWnd* parent, bool logFileOpen);
    CString m_name;
    UINT m_sizeMax = 0;
    int m_append = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnBrowse();

private:
    bool m_open;
    DECLARE_MESSAGE_MAP()
};
