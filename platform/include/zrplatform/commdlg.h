// The common dialogs (file open and save, font choice), the clipboard and
// movable memory blocks.
//
// The dialogs are ordinary dialogs of the dialog layer, so the test driver
// acts on them as on any other (zrm::driver::OnDialog by template id or by
// caption):
//   file dialogs (template kFileDialogTemplate, caption lpstrTitle, else
//   "Open" / "Save As"): edit kFileNameEdit holds the file name, combo box
//   kFileTypeCombo the filter's descriptions, OK and Cancel. A relative name
//   counts from lpstrInitialDir (else the working folder); the chosen file
//   comes back as a Linux path. Label kFolderLabel and combo box
//   kFolderCombo show the folder a name counts from.
//   A program's own part of a file dialog (OFN_ENABLEHOOK, OFN_ENABLETEMPLATE
//   with hInstance/lpTemplateName, or OFN_ENABLETEMPLATEHANDLE with hInstance
//   pointing at a DLGTEMPLATE) is a child dialog below the standard controls,
//   the file dialog its parent, run by the hook (or by no procedure when there
//   is none): WM_INITDIALOG with the OPENFILENAMEA as lParam, WM_COMMAND of
//   its controls, then WM_NOTIFY with an OFNOTIFYA: CDN_INITDONE once open,
//   CDN_TYPECHANGE when the type is chosen, CDN_FILEOK on OK with the chosen
//   path already in lpstrFile (a nonzero DWLP_MSGRESULT keeps the dialog
//   open). The hook acts on the file dialog through GetParent(hook dialog):
//   the CDM_ messages, or EndDialog(parent, IDCANCEL) to close it.
//   font dialog (template kFontDialogTemplate, caption "Font"): combo boxes
//   kFontFaceCombo (the faces), kFontStyleCombo ("Regular", "Italic", "Bold",
//   "Bold Italic") and kFontSizeCombo (points, typed or chosen), OK and Cancel.
//
// The clipboard holds text (CF_TEXT) for the whole session: it lives in the
// file "clipboard" of the session folder, so another program of the session
// reads what one program copied.
#pragma once

#include "zrplatform/base.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- movable memory ----
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_DDESHARE 0x2000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
// Null on success, the block when it is not one.
HGLOBAL GlobalFree(HGLOBAL mem);

// ---- the clipboard ----
#define CF_TEXT 1
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard(void);
BOOL EmptyClipboard(void);
// The clipboard takes the block (the caller no longer frees it).
HANDLE SetClipboardData(UINT format, HANDLE mem);
// A block the clipboard owns until it is closed.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

// ---- file dialogs ----
#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_SHOWHELP 0x00000010u
#define OFN_NOVALIDATE 0x00000100u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_EXTENSIONDIFFERENT 0x00000400u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_EXPLORER 0x00080000u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_ENABLETEMPLATE 0x00000040u
#define OFN_ENABLETEMPLATEHANDLE 0x00000080u

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // pairs "description\0pattern\0", ending with "\0"
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based
    LPSTR lpstrFile;     // in: the initial name; out: the chosen path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;  // with OFN_ENABLEHOOK
    LPCSTR lpTemplateName;   // with OFN_ENABLETEMPLATE, found in hInstance's resources
} OPENFILENAMEA, OPENFILENAME, *LPOPENFILENAMEA, *LPOPENFILENAME;

// What the hook's dialog is told (WM_NOTIFY; hdr.hwndFrom is the file dialog).
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002)
#define CDN_FILEOK (CDN_FIRST - 0x0005)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006)
// hdr is laid out as NMHDR (commctrl.h), which a hook may cast it to.
typedef struct _OFNOTIFYA {
    struct {
        HWND hwndFrom;
        UINT_PTR idFrom;
        UINT code;
    } hdr;
    LPOPENFILENAMEA lpOFN;
    LPSTR pszFile;
} OFNOTIFYA, OFNOTIFY, *LPOFNOTIFYA, *LPOFNOTIFY;

// Sent to the file dialog (the hook dialog's parent).
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)        // the file name field; wp size, lp buffer; length + 1
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)    // the path the field names
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)  // the folder names count from
#define CDM_SETCONTROLTEXT (CDM_FIRST + 0x0004) // wp control id, lp text
#define CDM_HIDECONTROL (CDM_FIRST + 0x0005)    // wp control id
#define CommDlg_OpenSave_HideControl(d, id) ((void)SendMessage((d), CDM_HIDECONTROL, (WPARAM)(id), 0))
#define CommDlg_OpenSave_SetControlText(d, id, text) \
    ((void)SendMessage((d), CDM_SETCONTROLTEXT, (WPARAM)(id), (LPARAM)(LPCSTR)(text)))

// TRUE when a file was chosen; FALSE on Cancel (CommDlgExtendedError 0) or
// on an error (FNERR_BUFFERTOOSMALL when lpstrFile cannot hold the path).
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA

// ---- font dialog ----
#define CF_SCREENFONTS 0x00000001u
#define CF_PRINTERFONTS 0x00000002u
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_INITTOLOGFONTSTRUCT 0x00000040u
#define CF_EFFECTS 0x00000100u
#define CF_ANSIONLY 0x00000400u
#define CF_NOVECTORFONTS 0x00000800u
#define CF_FORCEFONTEXIST 0x00010000u
#define CF_FIXEDPITCHONLY 0x00004000u
#define CF_TTONLY 0x00040000u
#define CF_NOSCRIPTSEL 0x00800000u

struct tagLOGFONTA;
typedef struct tagCHOOSEFONTA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    struct tagLOGFONTA* lpLogFont;  // in with CF_INITTOLOGFONTSTRUCT; out: the font chosen
    INT iPointSize;                 // out: tenths of a point
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    INT nSizeMin;
    INT nSizeMax;
} CHOOSEFONTA, CHOOSEFONT, *LPCHOOSEFONTA, *LPCHOOSEFONT;

BOOL ChooseFontA(LPCHOOSEFONTA cf);
#define ChooseFont ChooseFontA

// The colour dialog: red, green and blue of one colour.
#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
typedef struct tagCHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;  // in with CC_RGBINIT; out: the colour chosen
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
} CHOOSECOLORA, CHOOSECOLOR, *LPCHOOSECOLORA, *LPCHOOSECOLOR;

BOOL ChooseColorA(LPCHOOSECOLORA cc);
#define ChooseColor ChooseColorA

#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003
DWORD CommDlgExtendedError(void);

#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace zrm {
constexpr int kFileDialogTemplate = 1536;
constexpr int kFontDialogTemplate = 1543;
constexpr int kColorDialogTemplate = 1544;
constexpr int kColorRedEdit = 706, kColorGreenEdit = 707, kColorBlueEdit = 708;
constexpr int kFileNameEdit = 1152;
constexpr int kFileTypeCombo = 1136;
constexpr int kFolderCombo = 1137, kFolderLabel = 1091;
constexpr int kFontFaceCombo = 1136;
constexpr int kFontStyleCombo = 1137;
constexpr int kFontSizeCombo = 1138;
// The faces the font dialog offers (fixed pitch only, or all).
std::vector<std::string> font_dialog_faces(bool fixed_pitch_only);
}  // namespace zrm
#endif
