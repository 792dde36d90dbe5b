// The small routines the windows of the alarm presentation share.
#include <sys/statvfs.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Alview32.h"
#include "CommonHelpers.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/paths.h"
#include "zrplatform/process.h"

// Gives the alarm windows their shared helpers for texts, message boxes, date and address forms,
// wildcard matching, window state and control layout. Texts come by number through AlviewText, and
// settings are kept in the file that AlviewIni names. What one helper writes another reads back:
// SaveWindowState and LoadWindowState share one format, and ToggleKeepOnTop stores the value
// InstallKeepOnTop starts from. AnchoredLayout must measure a dialog at its starting size before
// Apply can place anything.
std::string AlviewText(int id) {
    char buf[256] = {};
    ZRGetStringTxtTaskName(kAlviewTask, id, buf, 201);
    return buf;
}

std::string AlviewIni() { return GetINIFullPath("ALVIEW.INI"); }

// The box has no owner window, so no dialog is disabled while it stands; MB_TOPMOST keeps it in
// front instead. The result is the button MessageBox reports, which matters when flags ask a
// question.
int ShowWarningText(int textNo, UINT flags) {
    const std::string text = AlviewText(textNo);
    MessageBeep(MB_OK);
    return MessageBox(nullptr, text.c_str(), AlviewText(161).c_str(), flags | MB_TOPMOST);
}

int ShowDatabaseError(const char* table, short status) {
    char t140[51] = {}, t141[51] = {};
    ZRGetStringTxtTaskName(kAlviewTask, 140, t140, sizeof t140);
    ZRGetStringTxtTaskName(kAlviewTask, 141, t141, sizeof t141);
    char text[256];
    // Builds text 140, the quoted table name, text 141 and the status, as in "... 'ALARLIST' ... =
    // 4". snprintf cuts an overlong line to the buffer.
    std::snprintf(text, sizeof text, "%s '%s' %s = %hd", t140, table, t141, status);
    MessageBeep(MB_OK);
    return MessageBox(nullptr, text, AlviewText(160).c_str(), MB_OK | MB_ICONERROR);
}

// Lets a long loop keep its windows alive: it handles what is waiting and returns as soon as the
// queue is empty. Handlers run inside this call, so the caller's state can change under it.
void PumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The end of the program reached inside a long loop is left for the
        // main loop to see.
        if (msg.message == WM_QUIT) {
            // PM_REMOVE has already taken the quit message out of the queue, so it must be posted
            // again with its exit code.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // The message's own window is offered as the dialog, so what IsDialogMessage handles must
        // not be dispatched a second time.
        if (msg.hwnd && IsWindow(msg.hwnd) && IsDialogMessage(msg.hwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

uint32_t FreeBytesOfPath(const char* root) {
    struct statvfs s {};
    // A path that can't be queried gives 0, which a caller can't tell from a full disk.
    if (statvfs(root, &s) != 0) return 0;
    const unsigned long long bytes = static_cast<unsigned long long>(s.f_bavail) * s.f_frsize;
    // The result has 32 bits, so 4 GiB or more is reported as 0xFFFFFFFF; a plain cast would turn
    // 5 GiB into 1 GiB.
    return bytes >= 0x100000000ULL ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

uint32_t GetFreeDiskBytes(char drive) {
    const char root[4] = {drive, ':', '\\', 0};
    const std::string path = zrm::map_path(root);
    return FreeBytesOfPath(path.empty() ? "/" : path.c_str());
}

namespace {
// Used for both printing and scanning, so the thirteen fields keep one order: length, flags, show
// command, eight coordinates, sort column and sort direction.
constexpr const char kStateFormat[] = "%d %lu %lu %ld %ld %ld %ld %ld %ld %ld %ld %d %d";
}

// Returns false and leaves all three outputs untouched when the entry is missing, has fewer than
// thirteen numbers or doesn't start with 12. The caller's defaults then stay in force.
bool LoadWindowState(const char* section, WINDOWPLACEMENT* wp, int* sortColumn, int* sortDirection) {
    char value[129] = {};
    GetPrivateProfileString(section, "State", "", value, sizeof value, AlviewIni().c_str());
    if (!value[0]) return false;
    int length = 0;
    unsigned long flags = 0, show = 0;
    long v[8] = {};
    int col = 0, dir = 0;
    if (std::sscanf(value, kStateFormat, &length, &flags, &show, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                    &v[7], &col, &dir) < 13 ||
        length != 12)
        return false;
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    p.flags = static_cast<UINT>(flags);
    // A stored 0 would be SW_HIDE and bring the window back invisible, so it becomes a normal
    // show.
    p.showCmd = show == 0 ? SW_SHOWNORMAL : static_cast<UINT>(show);
    p.ptMinPosition = {static_cast<LONG>(v[0]), static_cast<LONG>(v[1])};
    p.ptMaxPosition = {static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
    RECT r{static_cast<LONG>(v[4]), static_cast<LONG>(v[5]), static_cast<LONG>(v[6]), static_cast<LONG>(v[7])};
    RECT work{};
    if (!GetWindowRect(GetDesktopWindow(), &work)) return false;
    // Width and height are taken before the edges are moved, so the size survives: top -30 and
    // bottom 370 give a height of 400 and end as top 0 and bottom 400.
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (r.right < 0) r.left = 0 - w;
    if (r.left > work.right) r.left = work.right;
    if (r.top < 0) r.top = 0;
    if (r.top > work.bottom) r.top = work.bottom;
    r.right = r.left + w;
    r.bottom = r.top + h;
    p.rcNormalPosition = r;
    *wp = p;
    *sortColumn = col;
    *sortDirection = dir;
    return true;
}

void SaveWindowState(const char* section, const WINDOWPLACEMENT* wp, int sortColumn, int sortDirection) {
    char value[160];
    // The leading 12 is the mark LoadWindowState checks, not the size of the structure; changing
    // it makes stored entries unreadable.
    std::snprintf(value, sizeof value, kStateFormat, 12, static_cast<unsigned long>(wp->flags),
                  static_cast<unsigned long>(wp->showCmd), static_cast<long>(wp->ptMinPosition.x),
                  static_cast<long>(wp->ptMinPosition.y), static_cast<long>(wp->ptMaxPosition.x),
                  static_cast<long>(wp->ptMaxPosition.y), static_cast<long>(wp->rcNormalPosition.left),
                  static_cast<long>(wp->rcNormalPosition.top), static_cast<long>(wp->rcNormalPosition.right),
                  static_cast<long>(wp->rcNormalPosition.bottom), sortColumn, sortDirection);
    WritePrivateProfileString(section, "State", value, AlviewIni().c_str());
}

void StarToQuestionMarks(char* text, int fieldLength) {
    TrimBlanks(text);
    const char* star = static_cast<const char*>(std::memchr(text, '*', std::strlen(text)));
    if (!star || star - text >= fieldLength) return;
    for (int i = static_cast<int>(star - text); i < fieldLength; ++i) text[i] = '?';
    text[fieldLength] = 0;
}

bool MatchWildcardText(const char* text, const char* pattern) {
    const size_t lt = std::strlen(text), lp = std::strlen(pattern);
    const size_t n = lt > lp ? lt : lp;
    for (size_t i = 0; i < n; ++i) {
        const char p = i < lp ? pattern[i] : 0;
        const char t = i < lt ? text[i] : 0;
        if (p == '?') continue;
        if (std::tolower(static_cast<unsigned char>(p)) != std::tolower(static_cast<unsigned char>(t))) return false;
    }
    return true;
}

// Reads fixed places: three characters, one separator of any kind, three characters. "002:015"
// gives 2 * 128 + 15 = 271. Numbers must be padded with zeros, since "5:7" leaves nothing at place
// 4 and yields 640. OpenHistory splits the value again.
SystemAddress AddressTextToSystemAddress(const char* text) {
    char net[4] = {}, node[4] = {};
    const size_t len = std::strlen(text);
    for (size_t i = 0; i < 3 && i < len; ++i) net[i] = text[i];
    for (size_t i = 0; i < 3 && 4 + i < len; ++i) node[i] = text[4 + i];
    return static_cast<SystemAddress>(std::atoi(net) * 128 + static_cast<uint8_t>(std::atoi(node)));
}

// Picks the digits by position and ignores the separators, so "2024-03-05-14.07.09" becomes
// "2024-03-05 14:07:09". An empty time stays empty; any other must reach the seconds at offset 17.
std::string DateTimeSql(const char* t) {
    if (!t[0]) return std::string();
    char out[24];
    std::snprintf(out, sizeof out, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", t, t + 5, t + 8, t + 11, t + 14, t + 17);
    return out;
}

bool IsZeroDateTime(const char* t) {
    if (!t[0]) return true;
    if (std::strncmp(t, "0000", 4) != 0) return false;
    // These are the offsets of month, day, hour, minute and second. A part that begins with a zero
    // byte counts as zero too.
    for (int off : {5, 8, 11, 14, 17})
        if (t[off] && std::strncmp(t + off, "00", 2) != 0) return false;
    return true;
}

std::string QuoteArgument(const std::string& a) { return zrm::quote_argument(a); }

void InstallKeepOnTop(HWND window, const char* section) {
    // With no entry stored, a window starts on top.
    const int onTop = static_cast<int>(GetPrivateProfileInt(section, "WindowOnTop", 1, AlviewIni().c_str()));
    // FALSE asks for this window's own copy of the system menu, so the changes don't reach other
    // windows.
    if (HMENU sys = GetSystemMenu(window, FALSE)) {
        RemoveMenu(sys, 5, MF_BYPOSITION);
        const std::string t113 = AlviewText(113);
        if (!t113.empty()) {
            AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
            AppendMenu(sys, MF_STRING | (onTop ? MF_CHECKED : 0), IDM_KEEP_ON_TOP, t113.c_str());
        }
    }
    if (onTop == 1) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

BOOL ToggleKeepOnTop(HWND window, WPARAM command, const char* section) {
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing. FALSE tells the caller that the command is still unhandled.
    if ((command & 0xFFF0) != IDM_KEEP_ON_TOP && command != IDM_KEEP_ON_TOP) return FALSE;
    HMENU sys = GetSystemMenu(window, FALSE);
    // The check mark in the menu holds the current state; the new state is its opposite and goes
    // to the menu, the INI file and the window alike.
    const bool on = !(GetMenuState(sys, IDM_KEEP_ON_TOP, MF_BYCOMMAND) & MF_CHECKED);
    CheckMenuItem(sys, IDM_KEEP_ON_TOP, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    WritePrivateProfileString(section, "WindowOnTop", on ? "1" : "0", AlviewIni().c_str());
    SetWindowPos(window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

// Stores each control's distance to the edges it follows. In a client area 400 wide, a right-hand
// control at 320 gets dx 80, and Apply puts it at 520 once the width is 600. Measuring again
// replaces the old anchors.
void AnchoredLayout::Measure(HWND window, int list, const std::vector<int>& left, const std::vector<int>& right) {
    RECT client{}, lr{};
    GetClientRect(window, &client);
    listId = list;
    GetWindowRect(GetDlgItem(window, list), &lr);
    // Window rectangles come in screen coordinates; the two points of the rectangle are converted
    // to client coordinates here.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&lr), 2);
    listBottomMargin = client.bottom - lr.bottom;
    anchors.clear();
    auto add = [&](int id, bool isRight) {
        RECT r{};
        GetWindowRect(GetDlgItem(window, id), &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        anchors.push_back({id, isRight, isRight ? client.right - r.left : r.left, client.bottom - r.top});
    };
    for (int id : left) add(id, false);
    for (int id : right) add(id, true);
}

// Works in two passes, because the left-hand controls can only be judged once the leftmost visible
// right-hand control is known. The list keeps its top left corner and gets a right margin equal to
// its left one.
void AnchoredLayout::Apply(HWND window) const {
    HWND lw = GetDlgItem(window, listId);
    if (!lw || anchors.empty()) return;
    RECT client{}, lr{};
    GetClientRect(window, &client);
    GetWindowRect(lw, &lr);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&lr), 2);
    MoveWindow(lw, lr.left, lr.top, client.right - 2 * lr.left, client.bottom - listBottomMargin - lr.top, TRUE);
    int widest = -1, widestLeft = client.right;
    for (const Anchor& a : anchors) {
        HWND c = GetDlgItem(window, a.id);
        RECT r{};
        GetWindowRect(c, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        const int x = a.right ? client.right - a.dx : a.dx;
        MoveWindow(c, x, client.bottom - a.dy, w, h, TRUE);
        if (a.right && IsWindowVisible(c) && a.dx > widest) widest = a.dx, widestLeft = x;
    }
    for (const Anchor& a : anchors) {
        if (a.right) continue;
        HWND c = GetDlgItem(window, a.id);
        RECT r{};
        GetWindowRect(c, &r);
        // With the right-hand group starting at 300, a left control at 10 that is 300 wide would
        // end at 310 and is hidden; it shows again when there is room.
        ShowWindow(c, a.dx + (r.right - r.left) > widestLeft ? SW_HIDE : SW_SHOW);
    }
}

bool AnchoredLayout::MinTrackSize(HWND window, MINMAXINFO* mmi) const {
    // Windows asks for size limits already while a window is being created, before Measure has
    // run; false leaves the defaults alone.
    if (anchors.empty()) return false;
    int widest = 0;
    for (const Anchor& a : anchors)
        if (a.right && IsWindowVisible(GetDlgItem(window, a.id)) && a.dx > widest) widest = a.dx;
    mmi->ptMinTrackSize.x = widest + 10;
    mmi->ptMinTrackSize.y = 150;
    return true;
}
