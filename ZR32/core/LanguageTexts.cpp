// Dialog, menu and string texts from the text table of the current language.
#include "ZRTexts.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "TESKTEXT.h"
#include "ZR32.h"

namespace {

using TextKey = TESKTEXT_KEY;
using TextRow = TESKTEXT;

// Finds texts by task name, kind and index in a database table and puts them into strings, dialogs
// and menus. LookupString fetches a single row and WalkRows hands a run of rows to a callback;
// both open the table for the one call and close it through Finish. The string functions fall back
// on the program's resources when no row is found, yet still return the table's status, so a
// status other than 0 does not mean an empty text. Without a task name, the class name of the
// calling thread's main window serves instead. The font functions at the end do not use the table.
constexpr const char kTextTable[] = "TESKTEXT";
constexpr int16_t kDialogText = TeskTextDialog, kMenuText = TeskTextMenu, kStringText = TeskTextString;

// Builds the key from zeros, so a short name is padded with them and a name of 8 characters has no
// terminator. "commspy32" becomes "COMMSPY3", and the index keeps its low 16 bits only.
TextKey MakeKey(const std::string& task, int16_t kind, int index) {
    TextKey k{};
    for (size_t i = 0; i < 8 && i < task.size(); ++i) {
        k.szTaskName[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(task[i])));
    }
    k.iTextType = kind;
    k.iIndex = static_cast<uint16_t>(index);
    return k;
}

// TRUE asks for the next window and FALSE ends the enumeration, so the first window without an
// owner wins. If there is none, the caller's variable stays as it was.
BOOL CALLBACK FirstOwnerless(HWND hwnd, LPARAM out) {
    if (GetWindow(hwnd, GW_OWNER)) return TRUE;
    *reinterpret_cast<HWND*>(out) = hwnd;
    return FALSE;
}

std::string TaskOrThread(const char* task) { return task && *task ? std::string(task) : ZRTaskNameOfThread(); }

// The table's status when its open failed, else the close status unless
// the last lookup answered 2.
short Finish(short lastLookup) {
    // The close comes before the choice of status, so the table is closed whatever the lookup
    // answered.
    const short close = DbClose(kTextTable, 0);
    return lastLookup == 2 ? 2 : close;
}

// The return value is the status from Finish, not that of the read, which is why a hit is reported
// separately in found.
short LookupString(const std::string& task, int id, TextRow& row, bool& found) {
    found = false;
    const short open = DbOpen(kTextTable, -2, 0);
    if (open != 0) return open;
    TextKey key = MakeKey(task, kStringText, id);
    const short rc = DbGet(kTextTable, 0, &key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, 0);
    found = rc == 0;
    return Finish(rc);
}

// Walks the rows of one dialog or menu in key order.
template <class Fn>
short WalkRows(const std::string& task, int16_t kind, int index, Fn fn) {
    const short open = DbOpen(kTextTable, -2, 0);
    if (open != 0) return open;
    TextKey key = MakeKey(task, kind, index);
    TextRow row{};
    short rc = DbGet(kTextTable, 0, &key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0, 0);
    // The key only sets the starting point, so each row must be checked. The first row of another
    // task, index or kind ends the walk with rc still 0. The name is compared over its full width
    // because it may lack a terminator.
    while (rc == 0 && std::strncmp(row.szTaskName, key.szTaskName, sizeof key.szTaskName) == 0 &&
           row.iIndex == key.iIndex && row.iTextType == kind) {
        // A text that fills its field has no terminator, and the callbacks pass it on as a C
        // string.
        row.szText[sizeof row.szText - 1] = 0;
        fn(row);
        // The next row overwrites the same variable, so a callback must not keep a pointer to the
        // text.
        rc = DbRelGet(kTextTable, 0, &row, sizeof row, DbOpGetNext, 0, 0);
    }
    return Finish(rc);
}

// Cuts the text to fit and always terminates it: with destLength 5, "Window" becomes "Wind". A
// null or zero-sized destination is left alone.
void CopyCut(char* dest, int destLength, const char* text) {
    if (!dest || destLength <= 0) return;
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(destLength - 1));
    std::memcpy(dest, text, n);
    dest[n] = 0;
}

bool IsListBox(HWND child) {
    char cls[17] = {};
    GetClassName(child, cls, sizeof cls);
    return strcasecmp(cls, "Listbox") == 0;
}

}  // namespace

std::string ZRTaskNameOfThread() {
    HWND main = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FirstOwnerless, reinterpret_cast<LPARAM>(&main));
    if (!main) return "ZRM APP";
    // At most 9 characters ("COMMSPY32"); a text key holds the first 8.
    char cls[10] = {};
    GetClassName(main, cls, sizeof cls);
    std::string task = cls;
    for (char& c : task) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return task;
}

short ZRGetStringTxtTaskName(const char* task, int id, char* dest, int destLength) {
    TextRow row{};
    bool found = false;
    const short rc = LookupString(TaskOrThread(task), id, row, found);
    if (found) {
        row.szText[sizeof row.szText - 1] = 0;
        CopyCut(dest, destLength, row.szText);
    } else if (dest && destLength > 0) {
        // Emptied first, so that the caller gets an empty string if the resource is missing too.
        dest[0] = 0;
        LoadString(nullptr, static_cast<UINT>(id), dest, destLength);
    }
    return rc;
}

short ZRGetStringTxt(int id, char* dest, int destLength) { return ZRGetStringTxtTaskName(nullptr, id, dest, destLength); }

short ZRGetStringTxt(const CString& task, UINT id, CString& text) {
    TextRow row{};
    bool found = false;
    const short rc = LookupString(TaskOrThread(task.GetString()), static_cast<int>(id), row, found);
    // Texts in this variant are cut to 254 characters, whether from the table or from resources.
    char buf[255] = {};
    if (found) {
        row.szText[sizeof row.szText - 1] = 0;
        CopyCut(buf, sizeof buf, row.szText);
    } else if (LoadString(nullptr, id, buf, sizeof buf) <= 0) {
        // Then the libraries of the program, this one included.
        LoadString(zr32::LibraryInstance(), id, buf, sizeof buf);
    }
    text = buf;
    return rc;
}

short ZRGetStringTxt(UINT id, CString& text) { return ZRGetStringTxt(CString(), id, text); }

short ZRShowDlgTxtTaskName(const char* task, int dialogId, HWND dialog) {
    return WalkRows(TaskOrThread(task), kDialogText, dialogId, [&](const TextRow& row) {
        // Sub-index 0 is the dialog's title; any other value is the id of the control that gets
        // the text.
        if (row.iSubIndex == 0) {
            SetWindowText(dialog, row.szText);
        } else {
            SetDlgItemText(dialog, row.iSubIndex, row.szText);
        }
    });
}

short ZRShowDlgTxt(int dialogId, HWND dialog) { return ZRShowDlgTxtTaskName(nullptr, dialogId, dialog); }

short ZRShowMenuTxt(int menuNumber, HWND window) {
    const short rc = WalkRows(ZRTaskNameOfThread(), kMenuText, menuNumber, [&](const TextRow& row) {
        HMENU bar = GetMenu(window);
        if (!bar) return;
        // The sub-index packs a place in the menu bar and a place in its popup, the latter counted
        // from 1. 120 gives q 2 and r 20, the item at position 19 of popup 2; 100 gives r 0, the
        // caption of popup 2 itself.
        const int q = row.iSubIndex / 50, r = row.iSubIndex % 50;
        if (r != 0) {
            HMENU popup = GetSubMenu(bar, q);
            if (!popup) return;
            // ModifyMenu sets the id along with the text, so the present id is read and handed
            // back to keep the command.
            const UINT id = GetMenuItemID(popup, r - 1);
            ModifyMenu(popup, static_cast<UINT>(r - 1), MF_BYPOSITION | MF_STRING, id, row.szText);
        } else if (HMENU popup = GetSubMenu(bar, q)) {
            // Passing the same popup handle again keeps the submenu attached while its caption
            // changes.
            ModifyMenu(bar, static_cast<UINT>(q), MF_BYPOSITION | MF_STRING | MF_POPUP,
                       reinterpret_cast<UINT_PTR>(popup), row.szText);
        } else {
            ModifyMenu(bar, static_cast<UINT>(q), MF_BYPOSITION | MF_STRING, GetMenuItemID(bar, q), row.szText);
        }
    });
    // Status 2 can come from the read that ended the walk, after earlier rows have already changed
    // the menu, so the bar is redrawn then as well.
    if (rc == 0 || rc == 2) DrawMenuBar(window);
    return rc;
}

// Matches rows to items of the first popup by command id, not by position as ZRShowMenuTxt does.
// Without a popup the count is 0, and the walk still runs to give the status.
short ZRGetMenuItemTxt(int menuNumber, HMENU menu) {
    HMENU popup = GetSubMenu(menu, 0);
    const int count = popup ? GetMenuItemCount(popup) : 0;
    return WalkRows(ZRTaskNameOfThread(), kMenuText, menuNumber, [&](const TextRow& row) {
        for (int i = 0; i < count; ++i) {
            if (GetMenuItemID(popup, i) == row.iSubIndex) {
                ModifyMenu(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, row.iSubIndex, row.szText);
                break;
            }
        }
    });
}

void ZRSetFixedListFont(HWND window) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (IsListBox(c)) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
    }
}

void ZRSetAnsiFont(HWND window, int flags) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // Bit 0 of flags gives list boxes the fixed font; without it every child gets the
        // proportional one.
        const int font = (flags & 1) && IsListBox(c) ? ANSI_FIXED_FONT : ANSI_VAR_FONT;
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(font)), FALSE);
    }
}
