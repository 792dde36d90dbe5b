// Small pieces the whole plant-picture program shares: the two standard
// message boxes, the import's conflict question, the progress dialog of
// long record loops, unit addresses, the message pump, the debug log and
// the text form of a controller parameter value.
#pragma once

#include <afxwin.h>

#include <string>

// The name the conflict question shows (filled by the caller before DoModal).
extern CString g_ConflictName;

// "Overwrite conflicts": ends with 78 (Yes), 73 (Yes to All), 74 (Skip) or 79 (Cancel).
class CMsgBox : public CDialog {
public:
    enum { IDD = 147 };
    explicit CMsgBox(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// The progress of a long loop: control 3 the bar, static 4 the text.
class CProgressDlg : public CDialog {
public:
    enum { IDD = 2 };
    explicit CProgressDlg(CWnd* parent = nullptr) : CDialog(IDD, parent), m_pParent(parent) {}
    BOOL Create() { return CDialog::Create(IDD, m_pParent); }
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    bool m_bAutoDelete = false;

private:
    CWnd* m_pParent;
};

// A text of the program's task, at most `limit` characters.
std::string VuvudText(int id, int limit = 255);
short ShowTextMessage(int textId, UINT style);
short ShowDatabaseError(const char* table, int status, const char* file, int line);
#define SHOW_DB_ERROR(table, status) ShowDatabaseError((table), (status), __FILE__, __LINE__)
// Network x 128 + node of a "nnn:nnn" text.
int ParseSystemAddress(const char* text);
int PumpMessages();
void WriteDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The shown text of a value of the parameter type (at most 32 bytes with the NUL).
void FormatParameterValue(const void* value, unsigned char parType, char* out);
