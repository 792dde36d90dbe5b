/*
 * Keeps named curve selections as ZRLIST records and shows each as one tabbed line of a list box.
 * The line is the way back to its record: UserListLine writes it at fixed columns and
 * UserListKeyOfLine cuts the key out of them, so the two must change together. Loading, deleting
 * and the auto-print switch take the selected line, rebuild its key and read the record before
 * acting on it. Curves travel through the shared g_CurveSelection, which saving reads and loading
 * fills. g_UserListBoxIndex must point at the shown box before a line is read or the box is
 * filled.
 */
#include "UserLists.h"

#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "CurveData.h"
#include "LogLoader.h"
#include "Settings.h"
#include "ZR32.h"

int g_UserListBoxIndex = 0;

namespace {

constexpr const char* kTable = "ZRLIST";

void TrimRight(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
}

HWND ShownListBox(HWND dialog) { return GetDlgItem(dialog, 101 + g_UserListBoxIndex); }

// The text of the selected line of the shown list box; false when none.
bool SelectedLine(HWND dialog, char* line, int size, int* index = nullptr) {
    HWND box = ShownListBox(dialog);
    int sel = static_cast<int>(SendMessage(box, LB_GETCURSEL, 0, 0));
    // With no current line the selected items are asked for instead. A single-selection box
    // answers that with LB_ERR, which is not 1, so the result is false.
    if (sel < 0) {
        int items[1];
        if (SendMessage(box, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(items)) != 1) return false;
        sel = items[0];
    }
    // The size counts the closing zero: with 101, a text of 100 characters fits and one of 101 is
    // refused. An LB_ERR length passes here and is caught by LB_GETTEXT below.
    if (SendMessage(box, LB_GETTEXTLEN, sel, 0) >= size) return false;
    if (SendMessage(box, LB_GETTEXT, sel, reinterpret_cast<LPARAM>(line)) < 0) return false;
    if (index) *index = sel;
    return true;
}

}  // namespace

// The padding fixes the columns: name at 0, title at 17, the auto-print sign at 48, the mode digit
// at 50 and the index at 52. The functions that read a line back count on these positions.
std::string UserListLine(const ZRLIST& list) {
    char name[17] = {}, title[31] = {};
    std::memcpy(name, list.szLogLstName, 16);
    std::memcpy(title, list.szLogLstTitle, 30);
    char line[128];
    int n = std::snprintf(line, sizeof line, "%-16s\t%-30s\t%c\t%c\t", name, title, list.bAutoPrint ? '+' : ' ',
                          list.u_dbMode.byMode == 2 ? '1' : '2');
    std::string out(line, n);
    // The index is appended as a raw byte. An index of 0 would end the C string, so it is left
    // out, and a line of just 52 characters is read back as index 0.
    if (list.u_dbMode.byDbIdx) out += static_cast<char>(list.u_dbMode.byDbIdx);
    return out;
}

ZRLIST_KEY UserListKeyOfLine(const char* line) {
    ZRLIST_KEY key{};
    size_t len = std::strlen(line);
    std::memcpy(key.szLogLstName, line, len < 16 ? len : 16);
    TrimRight(key.szLogLstName);
    uint8_t index = len > 52 ? static_cast<uint8_t>(line[52]) : 0;
    int digit = len > 50 ? line[50] - '0' : 0;
    // The digit alone does not tell mode 3 from mode 4, so the index decides: '1' with index 0
    // gives 2, '2' with index 1 gives 3, '2' with index 2 gives 4. The key then holds the mode in
    // its low byte and the index in its high byte, so the last case becomes 0x0204.
    uint8_t mode = static_cast<uint8_t>(digit + (index == 2 ? 2 : 1));
    key.u_iMode = static_cast<int16_t>(mode | (index << 8));
    return key;
}

void FillUserListBox(HWND dialog) {
    HWND box = ShownListBox(dialog);
    // One stop, in dialog units, for each of the four tabs in a line.
    int stops[4] = {75, 200, 280, 310};
    SendMessage(box, LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(stops));
    SendMessage(box, WM_SETREDRAW, FALSE, 0);
    SendMessage(box, LB_RESETCONTENT, 0, 0);
    ZRLIST_KEY key{};
    key.u_iMode = 2;
    ZRLIST rec{};
    short st = DbGetC(kTable, 0, &key, sizeof key, &rec, sizeof rec, DbOpGetGreaterOrEqual, 0);
    while (st == 0) {
        uint8_t mode = rec.u_dbMode.byMode;
        // Modes 2 to 4 match the kinds 0 to 2 of SaveUserList; records of other modes are passed
        // over, as the line's digit cannot express them.
        if (mode >= 2 && mode <= 4) {
            std::string line = UserListLine(rec);
            LRESULT r = SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            // Leaves the loop rather than the function when the box takes no more, so that
            // redrawing is switched on again below.
            if (r == LB_ERR || r == LB_ERRSPACE) break;
        }
        st = DbGetC(kTable, 0, &key, sizeof key, &rec, sizeof rec, DbOpGetNext, 0);
    }
    SendMessage(box, WM_SETREDRAW, TRUE, 0);
}

// Replaces g_CurveSelection by the curves of the selected list and returns its database index. The
// old selection is cleared first, so a missing line or record leaves none behind. A result of 0
// means either no line or index 0.
uint8_t LoadUserListSelection(HWND dialog) {
    ClearCurveSelection();
    char line[101] = {};
    if (!SelectedLine(dialog, line, sizeof line)) return 0;
    ZRLIST_KEY key = UserListKeyOfLine(line);
    uint8_t index = static_cast<uint8_t>(static_cast<uint16_t>(key.u_iMode) >> 8);
    ZRLIST rec{};
    if (DbGetC(kTable, 0, &key, sizeof key, &rec, sizeof rec, DbOpGetEqual, 0) == 0) {
        char name[17] = {}, title[31] = {};
        std::memcpy(name, rec.szLogLstName, 16);
        std::memcpy(title, rec.szLogLstTitle, 30);
        std::snprintf(g_SelectionTitle, sizeof g_SelectionTitle, "%s , %s", name, title);
        // The stored count is capped so that a larger one cannot run past g_CurveSelection.
        int count = rec.byCnt > MAX_CURVES ? MAX_CURVES : rec.byCnt;
        for (int i = 0; i < count; ++i) {
            const ZRLIST_ENTRY& e = rec.entries[i];
            CurveSelection& s = g_CurveSelection[i];
            if (rec.u_dbMode.byMode == 2) {
                std::memcpy(s.szZRASysAdr, e.u_szZRASysAdr, 7);
                std::memcpy(s.szZRCSysAdr, e.szZRCSysAdr, 7);
                s.iBlockType = e.iBlockType;
                s.iBlockNo = e.iBlockNo;
            } else {
                s.v2.uVirAddr = e.u_uVirAddr;
            }
            s.wLogNo = e.wLogNo;
            s.iParNo = e.iParNo;
            s.byLogType = e.byLogType;
        }
    }
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return index;
}

void ShowUserListFields(HWND dialog, HWND) {
    char line[101] = {};
    if (!SelectedLine(dialog, line, sizeof line)) {
        SetDlgItemText(dialog, 201, "");
        SetDlgItemText(dialog, 202, "");
        return;
    }
    char name[17] = {}, title[31] = {};
    size_t len = std::strlen(line);
    std::memcpy(name, line, len < 16 ? len : 16);
    // The title begins after the 16 name characters and the tab. A line too short to reach column
    // 17 leaves it blank.
    if (len > 17) std::memcpy(title, line + 17, len - 17 < 30 ? len - 17 : 30);
    TrimRight(name);
    TrimRight(title);
    SetDlgItemText(dialog, 201, name);
    SetDlgItemText(dialog, 202, title);
    CheckDlgButton(dialog, 301, len > 48 && line[48] == '+' ? BST_CHECKED : BST_UNCHECKED);
}

// The record is read first because the update call carries no key of its own. The list box is
// changed only after the update has succeeded, so it does not show a sign that was not stored.
void SetUserListAutoPrint(HWND dialog, int on) {
    char line[101] = {};
    int index = 0;
    if (!SelectedLine(dialog, line, sizeof line, &index)) return;
    ZRLIST_KEY key = UserListKeyOfLine(line);
    ZRLIST rec{};
    if (DbGetC(kTable, 0, &key, sizeof key, &rec, sizeof rec, DbOpGetEqual, 0) != 0) return;
    rec.bAutoPrint = on == 1 ? 1 : 0;
    if (DbUpdateC(kTable, 0, &rec, sizeof rec) != 0) return;
    if (std::strlen(line) > 48) line[48] = on == 1 ? '+' : ' ';
    HWND box = ShownListBox(dialog);
    // A list box cannot change an item's text in place, so the line is removed and inserted at the
    // same index. That drops the selection, which is set again afterwards.
    SendMessage(box, LB_DELETESTRING, index, 0);
    SendMessage(box, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(line));
    SendMessage(box, LB_SETCURSEL, index, 0);
}

int CheckSpecialCharacters(const char* text) {
    char forbidden[101] = {};
    GetPrivateProfileString("SpecialCharacter", "Character", "", forbidden, sizeof forbidden,
                            GetINIFullPath("DATABASE.INI"));
    for (const char* p = forbidden; *p; ++p) {
        // Commas only separate the characters in the setting, so a comma in the text is never
        // refused. With "?,*" the text "a?b" gives the message and 1, while "a,b" gives 0.
        if (*p == ',' || !std::strchr(text, *p)) continue;
        char message[81] = {}, caption[41] = {};
        LoadTextString(nullptr, nullptr, 1132, message, sizeof message);
        LoadTextString(nullptr, nullptr, 576, caption, sizeof caption);
        std::string shown = std::string(message) + forbidden;
        MessageBox(nullptr, shown.c_str(), caption, MB_ICONINFORMATION | MB_TASKMODAL);
        return 1;
    }
    return 0;
}

// Stores the first count entries of g_CurveSelection under the name in field 201. It returns 0,
// with nothing written, when count is not positive, a text is refused or the user declines to
// overwrite. Kind 0 stores controller addresses, the other kinds a uVirAddr.
int SaveUserList(HWND dialog, int count, int kind) {
    if (count <= 0) return 0;
    if (count > MAX_CURVES) count = MAX_CURVES;
    char name[17] = {};
    GetDlgItemText(dialog, 201, name, sizeof name);
    TrimRight(name);
    if (CheckSpecialCharacters(name)) {
        SetFocus(GetDlgItem(dialog, 201));
        return 0;
    }
    ZRLIST_KEY key{};
    std::memcpy(key.szLogLstName, name, sizeof name);
    // Saved under the dialog's database, which its line carries back.
    key.u_iMode = static_cast<int16_t>((kind + 2) | (GetDbSelect() << 8));
    ZRLIST rec{};
    short st = DbGetC(kTable, 0, &key, sizeof key, &rec, sizeof rec, DbOpGetEqual, 0);
    bool exists = st == 0;
    if (exists && ShowTextMessageCaption(dialog, 260, 576, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    if (!exists) {
        rec = ZRLIST{};
        std::memcpy(rec.szLogLstName, name, sizeof name);
        rec.u_iMode = key.u_iMode;
    }
    // An overwritten record keeps its entries beyond this count; loading stops at byCnt and does
    // not reach them.
    rec.byCnt = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        const CurveSelection& s = g_CurveSelection[i];
        ZRLIST_ENTRY& e = rec.entries[i];
        if (kind == 0) {
            std::memset(e.u_szZRASysAdr, 0, 8);
            std::memcpy(e.u_szZRASysAdr, s.szZRASysAdr, 7);
            std::memset(e.szZRCSysAdr, 0, 8);
            std::memcpy(e.szZRCSysAdr, s.szZRCSysAdr, 7);
            e.iBlockType = s.iBlockType;
            e.iBlockNo = s.iBlockNo;
        } else {
            e.u_uVirAddr = s.v2.uVirAddr;
            if (kind == 2) {
                e.iBlockNo = s.iBlockNo;
                e.iBlockType = s.iBlockType;
            }
        }
        e.byLogType = s.byLogType;
        e.wLogNo = s.wLogNo;
        e.iParNo = s.iParNo;
    }
    char title[31] = {};
    GetDlgItemText(dialog, 202, title, sizeof title);
    // The title is checked after the record has been filled, but still before the first write, so
    // refusing it leaves the table as it was.
    if (CheckSpecialCharacters(title)) {
        SetFocus(GetDlgItem(dialog, 202));
        return 0;
    }
    std::memset(rec.szLogLstTitle, 0, sizeof rec.szLogLstTitle);
    std::memcpy(rec.szLogLstTitle, title, sizeof title - 1);
    // A record that was not found takes status 4 without an update, which leads to the insert
    // below. An update that itself answers 4 or 9 goes the same way. Only inserted records have
    // auto-print reset; an updated one keeps its setting.
    short up = exists ? DbUpdateC(kTable, 0, &rec, sizeof rec) : 4;
    if (up == 4 || up == 9) {
        rec.bAutoPrint = 0;
        DbInsertC(kTable, 0, &rec, sizeof rec);
    }
    return 1;
}

// Returns 1 once the user has confirmed, even if the delete fails, which is reported by text 250.
// The line stays in the list box until that is filled again.
int DeleteUserList(HWND dialog) {
    char caption[41] = {}, question[81] = {};
    LoadTextString(dialog, nullptr, 61, caption, sizeof caption);
    LoadTextString(dialog, nullptr, 62, question, sizeof question);
    char line[101] = {};
    if (!SelectedLine(dialog, line, sizeof line)) return 0;
    ZRLIST_KEY key = UserListKeyOfLine(line);
    ZRLIST rec{};
    if (DbGetC(kTable, 0, &key, sizeof key, &rec, sizeof rec, DbOpGetEqual, 0) != 0) return 0;
    char name[17] = {}, title[31] = {};
    std::memcpy(name, rec.szLogLstName, 16);
    std::memcpy(title, rec.szLogLstTitle, 30);
    char text[200];
    std::snprintf(text, sizeof text, "%s\n\n%-s\n%-s", question, name, title);
    if (MessageBox(dialog, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    if (DbDeleteC(kTable, 0) != 0) ShowTextMessageCaption(dialog, 250, 0, MB_ICONINFORMATION);
    SetFocus(ShownListBox(dialog));
    return 1;
}
