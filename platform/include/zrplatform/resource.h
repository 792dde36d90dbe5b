// A program's resources (dialog templates, strings, menus, accelerators,
// icons, cursors, version information), declared in C++ beside the program.
//
// How a program declares them: one table per module, registered before the
// first window opens, usually by a static object in one source file:
//
//     #include <windows.h>
//     static const zrm::ResourceRegistration kResources(nullptr, [] {
//         zrm::Resources r;
//         r.dialogs.push_back({IDD_LOGIN, "Login", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
//                              0, 0, 0, 186, 95, {
//             {IDC_USER, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 60, 10, 110, 14},
//             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 30, 70, 50, 14},
//         }});
//         r.strings = {{101, "Connection lost"}, {102, "Retry?"}};
//         r.menus.push_back({IDR_MAIN, {{"&File", 0, MF_POPUP, {{"E&xit", IDM_EXIT}}}}});
//         r.accelerators.push_back({IDR_ACCEL, {{FVIRTKEY | FCONTROL, 'S', IDM_SAVE}}});
//         r.icons = {IDI_APP};
//         r.version.file = {3, 2, 0, 7};
//         r.version.strings = {{"FileVersion", "3.2.0.7"}, {"ProductName", "..."}};
//         return r;
//     }());
//
// The module handle is the HINSTANCE the program passes to LoadString,
// DialogBox and the other calls; a table registered for a null handle is the
// program's own and answers for every handle that has no table of its own
// (so WinMain's hInstance, GetModuleHandle(NULL) and NULL all find it).
// A library registers its table under its own handle. Registering again for
// the same handle replaces the table. The version table is also found by the
// program's file name (`file_name`, e.g. "ZRCB.EXE"; compared without case).
//
// Dialog coordinates are dialog units of the template's font (MapDialogRect).
// Item styles are taken as written, with WS_CHILD and WS_VISIBLE added: write
// what a resource script's statement implies (WS_TABSTOP for edits and push
// buttons, LBS_NOTIFY | WS_BORDER for list boxes, WS_GROUP where a group
// starts). An in-memory template for the ...Indirect calls is the same
// zrm::DialogTemplate (DLGTEMPLATE names it).
// Narrow texts are Windows-1252 bytes, as everywhere in the suite.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zrplatform/base.h"

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#endif

// ---- errors of resources and menus ----
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_INVALID_ACCEL_HANDLE 1403L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// ---- menu item flags ----
#define MF_INSERT 0x00000000u
#define MF_CHANGE 0x00000080u
#define MF_APPEND 0x00000100u
#define MF_DELETE 0x00000200u
#define MF_REMOVE 0x00001000u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_USECHECKBITMAPS 0x00000200u
#define MF_STRING 0x00000000u
#define MF_BITMAP 0x00000004u
#define MF_OWNERDRAW 0x00000100u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_UNHILITE 0x00000000u
#define MF_HILITE 0x00000080u
#define MF_DEFAULT 0x00001000u
#define MF_RIGHTJUSTIFY 0x00004000u
#define MF_END 0x00000080u
#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED

// GetMenuItemInfo
#define MIIM_STATE 0x00000001u
#define MIIM_ID 0x00000002u
#define MIIM_SUBMENU 0x00000004u
#define MIIM_CHECKMARKS 0x00000008u
#define MIIM_TYPE 0x00000010u
#define MIIM_DATA 0x00000020u
#define MIIM_STRING 0x00000040u
#define MIIM_BITMAP 0x00000080u
#define MIIM_FTYPE 0x00000100u
#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
#define MFS_HILITE MF_HILITE
#define MFS_DEFAULT MF_DEFAULT

// TrackPopupMenu
#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

// System menu commands beyond the window module's.
#ifndef SC_TASKLIST
#define SC_TASKLIST 0xF130
#endif

// ---- accelerators ----
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;

typedef struct tagMENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;          // MFT_*
    UINT fState;         // MFS_*
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;  // an owner-drawn item's value (the item given to AppendMenu)
    LPSTR dwTypeData;      // MIIM_STRING/MIIM_TYPE: the text's buffer; an MFT_BITMAP item's bitmap
    UINT cch;
    HBITMAP hbmpItem;      // an MFT_BITMAP item's bitmap
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef MENUITEMINFOA MENUITEMINFO;
typedef LPMENUITEMINFOA LPMENUITEMINFO;

// ---- stock icons and cursors ----
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// ---- version information ----
#define VS_FF_DEBUG 0x00000001L
#define VS_FF_PRERELEASE 0x00000002L
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

#ifdef __cplusplus
extern "C" {
#endif

// ---- module handles ----
// The handle of a module loaded in the process: NULL names the program
// itself, a name ("ZR32.DLL", "ZR32", "libZR32.so") the program or a shared
// library of that name, compared without regard to case, folder, extension
// and the "lib" of a library file. The handle is the module's load address,
// the same on every call: a library registers its resource table under it
// (zrm::this_module()), and the program's table, registered for NULL,
// answers for GetModuleHandle(NULL) too. NULL with ERROR_MOD_NOT_FOUND for a
// module that is not loaded.
HMODULE GetModuleHandleA(LPCSTR name);
#define GetModuleHandle GetModuleHandleA
// Loads a shared library by a Windows module name ("PICBANK32.DLL"): the
// library file of that module name (as GetModuleHandle compares them) in the
// program folder, the folder of the running program or the folder of the
// platform library, in that order. Its handle, the same as GetModuleHandle's;
// NULL with ERROR_MOD_NOT_FOUND when there is none that loads. Each load is
// undone by one FreeLibrary.
HMODULE LoadLibraryA(LPCSTR name);
#define LoadLibrary LoadLibraryA
BOOL FreeLibrary(HMODULE module);

// ---- strings ----
// Copies string `id` of the module's table (truncated to size-1 bytes) and
// returns the number of bytes copied; 0 (ERROR_RESOURCE_NAME_NOT_FOUND) when
// there is no such string or no room.
int LoadStringA(HINSTANCE inst, UINT id, LPSTR buf, int size);
#define LoadString LoadStringA

// ---- icons and cursors: handles standing for an id ----
HICON LoadIconA(HINSTANCE inst, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name);
#define LoadIcon LoadIconA
#define LoadCursor LoadCursorA
// The thread's cursor; returns the one before. Headless: state only.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor(void);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

// ---- menus ----
HMENU CreateMenu(void);
HMENU CreatePopupMenu(void);
// A new menu built from the module's menu template.
HMENU LoadMenuA(HINSTANCE inst, LPCSTR name);
#define LoadMenu LoadMenuA
// Destroys the menu and its pop-ups.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// `item` is a command id, or with MF_POPUP the pop-up's HMENU cast to UINT_PTR.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
// DeleteMenu destroys a pop-up the item opens; RemoveMenu leaves it alive.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// The previous state (MF_ENABLED/MF_GRAYED/MF_DISABLED, MF_CHECKED), or
// (UINT)-1 / (DWORD)-1 when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The command id at a position; (UINT)-1 for a pop-up, a separator's 0.
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buf, int size, UINT flags);
#define GetMenuString GetMenuStringA
// What fMask asks for of an item (by command, or by position with byPosition
// TRUE). With MIIM_STRING/MIIM_TYPE a null dwTypeData gives the text's length in
// cch; else up to cch - 1 bytes are copied and cch becomes the number copied.
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
#define GetMenuItemInfo GetMenuItemInfoA

// Windows and menus (the menu bar, the system menu, pop-up tracking).
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// The window's system menu (restore, move, size, minimize, maximize, close);
// with revert TRUE the window gets a fresh default one back and NULL is returned.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Headless: the choice comes from the pop-up policy (zrm::set_popup_menu_handler);
// without one the menu is logged and dismissed. With TPM_RETURNCMD the
// command is returned, else it is posted to `owner` as WM_COMMAND (or
// WM_SYSCOMMAND for the system menu) and TRUE returned.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// ---- accelerators ----
HACCEL LoadAcceleratorsA(HINSTANCE inst, LPCSTR name);
#define LoadAccelerators LoadAcceleratorsA
HACCEL CreateAcceleratorTableA(LPACCEL entries, int count);
#define CreateAcceleratorTable CreateAcceleratorTableA
BOOL DestroyAcceleratorTable(HACCEL accel);
int CopyAcceleratorTableA(HACCEL accel, LPACCEL entries, int count);
#define CopyAcceleratorTable CopyAcceleratorTableA
// TranslateAccelerator is declared with the dialog calls (dialog.h).

// ---- version information ----
DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD len, LPVOID data);
// "\\" gives the VS_FIXEDFILEINFO; "\\StringFileInfo\\<langcp>\\<name>" a
// string (its length in characters, with the terminating zero);
// "\\VarFileInfo\\Translation" the language and code page pair.
BOOL VerQueryValueA(LPCVOID block, LPCSTR sub, LPVOID* buffer, UINT* len);
#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
namespace zrm {

// One control of a dialog template. `cls` is a control class ("EDIT",
// "BUTTON", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR",
// "msctls_progress32") or any registered class. WS_CHILD and WS_VISIBLE are
// added for every item unless `hidden` is set.
struct DialogItemTemplate {
    DialogItemTemplate() = default;
    DialogItemTemplate(int id_, std::string cls_, std::string text_, DWORD style_, DWORD exstyle_, int x_, int y_,
                       int cx_, int cy_, bool hidden_ = false)
        : id(id_), cls(std::move(cls_)), text(std::move(text_)), style(style_), exstyle(exstyle_),
          x(static_cast<short>(x_)), y(static_cast<short>(y_)), cx(static_cast<short>(cx_)),
          cy(static_cast<short>(cy_)), hidden(hidden_) {}
    int id = 0;
    std::string cls;
    std::string text;
    DWORD style = 0;
    DWORD exstyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    bool hidden = false;
};

struct DialogTemplate {
    DialogTemplate() = default;
    DialogTemplate(int id_, std::string caption_, DWORD style_, DWORD exstyle_, int x_, int y_, int cx_, int cy_,
                   std::vector<DialogItemTemplate> items_)
        : id(id_), caption(std::move(caption_)), style(style_), exstyle(exstyle_), x(static_cast<short>(x_)),
          y(static_cast<short>(y_)), cx(static_cast<short>(cx_)), cy(static_cast<short>(cy_)),
          items(std::move(items_)) {}
    int id = 0;               // MAKEINTRESOURCE(id) finds it
    std::string caption;
    DWORD style = 0;
    DWORD exstyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::vector<DialogItemTemplate> items;
    std::string font = "MS Sans Serif";
    WORD point_size = 8;
    std::string name;         // a template found by name instead of id
    int menu = 0;             // menu template id, 0 for none
    std::string window_class; // empty: the dialog class
};

struct MenuItemTemplate {
    MenuItemTemplate() = default;
    MenuItemTemplate(std::string text_, UINT id_ = 0, UINT flags_ = 0, std::vector<MenuItemTemplate> popup_ = {})
        : text(std::move(text_)), id(id_), flags(flags_), popup(std::move(popup_)) {}
    std::string text;          // empty with MF_SEPARATOR
    UINT id = 0;
    UINT flags = 0;            // MF_GRAYED, MF_CHECKED, MF_SEPARATOR ...; MF_POPUP when `popup` is set
    std::vector<MenuItemTemplate> popup;
};

struct MenuTemplate {
    MenuTemplate() = default;
    MenuTemplate(int id_, std::vector<MenuItemTemplate> items_, std::string name_ = {})
        : id(id_), items(std::move(items_)), name(std::move(name_)) {}
    int id = 0;
    std::vector<MenuItemTemplate> items;
    std::string name;
};

struct AcceleratorTemplate {
    AcceleratorTemplate() = default;
    AcceleratorTemplate(int id_, std::vector<ACCEL> entries_, std::string name_ = {})
        : id(id_), entries(std::move(entries_)), name(std::move(name_)) {}
    int id = 0;
    std::vector<ACCEL> entries;
    std::string name;
};

struct VersionTemplate {
    std::vector<WORD> file;     // up to 4 parts: major, minor, build, revision
    std::vector<WORD> product;  // empty: as `file`
    DWORD file_type = VFT_APP;
    std::string lang_cp = "040904B0";
    std::vector<std::pair<std::string, std::string>> strings;  // FileVersion, ProductName, ...
};

struct Resources {
    std::vector<DialogTemplate> dialogs;
    std::map<UINT, std::string> strings;
    std::vector<MenuTemplate> menus;
    std::vector<AcceleratorTemplate> accelerators;
    std::vector<int> icons;
    std::vector<std::string> icon_names;  // icons named by a text (LoadIcon(inst, "NAME"))
    std::vector<int> cursors;
    VersionTemplate version;    // no version resource when `version.file` is empty
    std::string file_name;      // the program's file, for GetFileVersionInfo
};

// The module (program or shared library) an address lies in: its GetModuleHandle.
HMODULE module_of(const void* address);
namespace {
// The module of the code that calls it.
inline HMODULE this_module() {
    static const char anchor = 0;
    return module_of(&anchor);
}
}  // namespace

// Registers (or replaces) the table of a module. Thread-safe.
void register_resources(HINSTANCE inst, Resources resources);
void unregister_resources(HINSTANCE inst);

// Registers a table while the object lives: the usual static declaration.
class ResourceRegistration {
public:
    ResourceRegistration(HINSTANCE inst, Resources resources) : inst_(inst) {
        register_resources(inst, std::move(resources));
    }
    ~ResourceRegistration() { unregister_resources(inst_); }
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;

private:
    HINSTANCE inst_;
};

// The template a name (MAKEINTRESOURCE(id) or a text) stands for in the
// module's table; a copy, empty `ok` when there is none.
bool find_dialog_template(HINSTANCE inst, LPCSTR name, DialogTemplate& out);

// The resource id an icon or cursor handle stands for (0 for none), and
// whether it is a stock one (IDI_* / IDC_*).
int icon_resource_id(HICON icon);
// The name of an icon loaded by its text name (empty for one loaded by id).
std::string icon_resource_name(HICON icon);

// Builds a menu from template items (what LoadMenu does).
HMENU create_menu_from(const std::vector<MenuItemTemplate>& items, bool popup);

// The pop-up policy: sees the menu, its owner and the flags and returns the
// command chosen (0: dismissed). Returns the handler it replaces.
using PopupMenuHandler = UINT (*)(HMENU menu, HWND owner, UINT flags, void* context);
struct PopupMenuPolicy {
    PopupMenuHandler handler = nullptr;
    void* context = nullptr;
};
PopupMenuPolicy set_popup_menu_handler(PopupMenuPolicy policy);
// The screen point the calling thread's TrackPopupMenu was given (for a handler that shows the menu).
POINT popup_menu_point();

// Whether `ch` is the mnemonic of a menu item's or a control's text (the
// character after a single '&'), without regard to case (Windows-1252).
bool has_mnemonic(const std::string& text, int ch);

// The command of an accelerator table that a key matches (0 for none).
// `virt` is true for WM_KEYDOWN/WM_SYSKEYDOWN, false for WM_CHAR; mods are FSHIFT|FCONTROL|FALT.
WORD accelerator_command(HACCEL accel, bool virt, WORD key, BYTE mods);

}  // namespace zrm
#endif
