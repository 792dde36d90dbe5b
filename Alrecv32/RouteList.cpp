// The routing icon that shows while routing schedules exist (its icon tells
// whether the executor is busy), and the route list of the rows waiting in
// the routing buffer, from which the whole buffer can be cleared.
#include <cstdio>
#include <cstring>
#include <string>

#include "ARUTEBUF.h"
#include "ARUTEDEF.h"
#include "Alrecv32.h"
#include "CommonHelpers.h"
#include "Routing.h"
#include "ZR32.h"

// Keeps a minimised icon window alive while the executor is busy or ARUTEDEF has a row, and opens
// from its menu a modal list of the ARUTEBUF rows. UpdateRouteIcon creates, re-icons or destroys
// the icon. Menu choices come back to RouteIconProc, which starts the dialog with the icon window
// as its owner. Both windows share one IconState: its list handle is set when the dialog starts
// and cleared when it closes, so RefreshRouteList does nothing without an open dialog. The
// dialog's position is kept in the ini file on each move or size.
extern "C" INT_PTR CALLBACK ALRECV060ShowRouteListProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

constexpr UINT kRouteListItem = 64;
// Compared with the whole wParam of WM_SYSCOMMAND. 1234 is 0x4D2, so masking with 0xFFF0 would
// turn it into 0x4D0 and the comparison would fail.
constexpr UINT kClearBuffer = 1234;

struct IconState {
    HWND icon = nullptr;
    HWND list = nullptr;
    // Horizontal scroll width of the list in pixels. It starts at the client width when the dialog
    // opens and then only grows as wider rows are measured.
    int extent = 0;
    std::string name;
    bool registered = false;
    // True while the close message box is open. The box runs its own message loop, so a second
    // close request can arrive meanwhile and must not stack another box.
    bool closeBox = false;
};
IconState& Is() {
    static IconState s;
    return s;
}

// Cuts up to width characters at offset and stops early at a NUL. The bytes before offset are not
// checked, so the buffer must reach at least that far. With "2024-01-15 08:30:00", offset 5 and
// width 2 give "01".
std::string F(const char* t, int offset, int width) { return std::string(t + offset, strnlen(t + offset, width)); }

// Copies a fixed-size field that may fill its array with no terminator; strnlen stops at N in that
// case.
template <size_t N>
std::string T(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Offers the route list at the cursor, unless the dialog is already open. TrackPopupMenu is called
// without a return flag, so the choice reaches RouteIconProc as WM_COMMAND.
void IconMenu(HWND hwnd) {
    if (Is().list) return;
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, kRouteListItem, AlrecvText(495).c_str());
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(menu, 0, at.x, at.y, 0, hwnd, nullptr);
    DestroyMenu(menu);
}

LRESULT CALLBACK RouteIconProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    IconState& s = Is();
    switch (msg) {
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command internally, so they are masked off
        // before comparing with SC_CLOSE. Returning 0 keeps DefWindowProc from closing the icon.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            if (!s.closeBox) {
                s.closeBox = true;
                char text[400];
                std::snprintf(text, sizeof text, AlrecvText(206).c_str(), AlrecvText(402).c_str());
                MessageBox(hwnd, text, AlrecvText(207).c_str(), MB_OK | MB_ICONINFORMATION);
                s.closeBox = false;
            }
            return 0;
        }
        if (wParam == kRouteListItem) {
            // The system menu entry is turned into the same WM_COMMAND that the popup menu sends,
            // so the dialog is opened in one place.
            PostMessage(hwnd, WM_COMMAND, kRouteListItem, 0);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDBLCLK:
    // Returning 0 to WM_QUERYOPEN refuses to restore the window, so it stays an icon.
    case WM_QUERYOPEN:
    case WM_NCLBUTTONDBLCLK: return 0;
    case WM_RBUTTONDOWN: IconMenu(hwnd); return 0;
    // Leads to the same popup menu as a right click. The zero coordinates do no harm because
    // IconMenu asks for the cursor position itself.
    case 0x0313: PostMessage(hwnd, WM_RBUTTONDOWN, 0, 0); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kRouteListItem)
            DialogBoxParam(Ar().instance, MAKEINTRESOURCE(IDD_ROUTE_LIST), hwnd, ALRECV060ShowRouteListProc, 0);
        return 0;
    case WM_PAINT: ValidatePaint(hwnd); return 0;
    case WM_DESTROY:
        if (s.icon == hwnd) s.icon = nullptr;
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

bool RegisterRouteIconClass(HINSTANCE instance) {
    WNDCLASS wc{};
    wc.style = CS_NOCLOSE | CS_DBLCLKS;
    wc.lpfnWndProc = RouteIconProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "alrecvrut0");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "AlrecvARouteIcon";
    return RegisterClass(&wc) != 0;
}

// Returns null after an error box if the window cannot be created. A failed class registration
// leaves registered false, so the next call tries again.
HWND CreateRouteIcon(HINSTANCE instance, const char* iconName) {
    IconState& s = Is();
    if (!s.registered) s.registered = RegisterRouteIconClass(instance);
    HWND w = CreateWindowEx(0, "AlrecvARouteIcon", AlrecvText(402).c_str(), WS_MINIMIZE | WS_SYSMENU, 0, 0, 0, 0,
                            nullptr, nullptr, instance, nullptr);
    if (!w) {
        MessageBox(nullptr, AlrecvText(725).c_str(), AlrecvText(714).c_str(), MB_OK | MB_ICONERROR);
        return nullptr;
    }
    if (HMENU sys = GetSystemMenu(w, FALSE)) AppendMenu(sys, MF_STRING, kRouteListItem, AlrecvText(495).c_str());
    // The icon belongs to the window class, not to the window, so the class value is replaced here
    // and again in UpdateRouteIcon.
    if (HICON icon = LoadIcon(instance, iconName)) SetClassLongPtr(w, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    ShowWindow(w, SW_SHOWMINNOACTIVE);
    return w;
}

// Packs width into the low word and height into the high word; the caller takes the width with
// LOWORD.
int TextWidth(HDC dc, const char* text, int length) {
    SIZE size{};
    GetTextExtentPoint32(dc, text, length, &size);
    return MAKELONG(size.cx, size.cy);
}

// Puts the label and the row count along the bottom edge and gives the list the rest. With a
// client area of 300 by 200 and a label 16 high, the list is 298 by 179 and ends at y 180, and the
// label starts at y 182.
void ListLayout(HWND dlg) {
    RECT c{};
    GetClientRect(dlg, &c);
    HWND label = GetDlgItem(dlg, 1001), number = GetDlgItem(dlg, 1000), list = GetDlgItem(dlg, 100);
    RECT lr{};
    GetWindowRect(label, &lr);
    const int lh = lr.bottom - lr.top, lw = lr.right - lr.left;
    MoveWindow(list, 1, 1, c.right - 2, c.bottom - lh - 4 - 1, TRUE);
    MoveWindow(label, 2, c.bottom - lh - 2, lw, lh, TRUE);
    MoveWindow(number, 2 + lw + 4, c.bottom - lh - 2, 60, lh, TRUE);
    SendMessage(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(Is().extent), 0);
}

void StorePosition(HWND dlg) {
    RECT r{};
    GetWindowRect(dlg, &r);
    char text[64];
    // The order is left, right, top, bottom, which differs from the order in a RECT. PlaceList
    // reads the values in this same order.
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", static_cast<int>(r.left), static_cast<int>(r.right),
                  static_cast<int>(r.top), static_cast<int>(r.bottom));
    WritePrivateProfileString("Alarmrouting", "RouterListPos", text, TeskIniFile());
}

void PlaceList(HWND dlg) {
    char pos[64] = {};
    GetPrivateProfileString("Alarmrouting", "RouterListPos", "0,0,0,0", pos, sizeof pos, TeskIniFile());
    int l = 0, r = 0, t = 0, b = 0;
    // Four zeros, which is also the default for a missing entry, count as no stored position and
    // lead to centring. Text that does not give four numbers does the same.
    if (std::sscanf(pos, "%d,%d,%d,%d", &l, &r, &t, &b) == 4 && (l || r || t || b)) {
        const bool top = GetPrivateProfileInt("Alarmrouting", "RouterListOnTop", 0, TeskIniFile()) != 0;
        SetWindowPos(dlg, top ? HWND_TOPMOST : HWND_NOTOPMOST, l, t, r - l, b - t, SWP_SHOWWINDOW);
        return;
    }
    RECT w{}, c{}, screen{};
    GetWindowRect(dlg, &w);
    GetClientRect(dlg, &c);
    GetWindowRect(GetDesktopWindow(), &screen);
    // Widens the client area by 40 and adds the frame back. A window 416 wide with a client width
    // of 400 becomes 400 + 40 + 16 = 456.
    const int width = c.right + 40 + (w.right - w.left - c.right), height = w.bottom - w.top;
    SetWindowPos(dlg, nullptr, (screen.right - screen.left - width) / 2, (screen.bottom - screen.top - height) / 2,
                 width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
}

void ClearBuffer() {
    ARUTEBUF row{};
    // Reads the first row again after each delete, until the table is empty. A failing delete also
    // ends the loop; otherwise the same row would be fetched for ever.
    while (DbRelGetC("ARUTEBUF", 0, &row, sizeof row, DbOpGetFirst, 0) == 0 && DbDeleteC("ARUTEBUF", 0) == 0) {
    }
}

}  // namespace

void UpdateRouteIcon() {
    IconState& s = Is();
    std::string name = "alrecvrut1";
    // While busy, the icon stays without a look at the table. When idle, any nonzero code from
    // reading the first ARUTEDEF row counts as no schedules and removes the icon.
    if (!Rt().busy) {
        ARUTEDEF def{};
        if (DbRelGetC("ARUTEDEF", 0, &def, sizeof def, DbOpGetFirst, 0) != 0) {
            if (s.icon) DestroyWindow(s.icon);
            s.icon = nullptr;
            s.name.clear();
            return;
        }
        name = "alrecvrut0";
    }
    if (s.icon && IsWindow(s.icon)) {
        if (name != s.name)
            if (HICON icon = LoadIcon(Ar().instance, name.c_str())) {
                SetClassLongPtr(s.icon, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
                FlashWindow(s.icon, FALSE);
            }
    } else {
        s.icon = CreateRouteIcon(Ar().instance, name.c_str());
    }
    s.name = name;
}

HWND RouteIconWindow() { return Is().icon; }

void RefreshRouteList() {
    IconState& s = Is();
    if (!s.list || !IsWindow(s.list)) return;
    HWND list = GetDlgItem(s.list, 100);
    const INT tabs[] = {120, 240, 375};
    SendMessage(list, LB_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(tabs));
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    // The list is rebuilt from nothing, with redraw off until the end so the intermediate states
    // are not painted.
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    HDC dc = GetDC(list);
    const bool received = GetPrivateProfileInt("Alarmrouting", "ShowRcvTime", 1, TeskIniFile()) == 1;
    ARUTEBUF row{};
    for (short rc = DbRelGetC("ARUTEBUF", 0, &row, sizeof row, DbOpGetFirst, 0); rc == 0;
         rc = DbRelGetC("ARUTEBUF", 0, &row, sizeof row, DbOpGetNext, 0)) {
        char line[512];
        // The address packs 6, 8, 8 and 10 bits. 0x04080C05 prints as 01.002.003:0005 in the first
        // form and as 00.000.003:_005 in the second, which leaves out the two upper parts.
        const uint32_t v = row.uVirAddr;
        if (row.byDevType == 0x23 || row.byDevType == 0x25)
            std::snprintf(line, sizeof line, "%02u.%03u.%03u:%04u  %-16.16s \t- %-16.16s \t%-31.31s \t(%d)", v >> 26,
                          (v >> 18) & 0xFF, (v >> 10) & 0xFF, v & 0x3FF, T(row.szIdCodeZRA).c_str(),
                          T(row.szIdCodeZRC).c_str(), T(row.szAlarmTxt).c_str(), row.byAlarmStat);
        else
            std::snprintf(line, sizeof line, "00.000.%03u:_%03u  %-16.16s \t- %-16.16s \t%-31.31s \t(%d)",
                          (v >> 10) & 0xFF, v & 0x3FF, T(row.szIdCodeZRA).c_str(), T(row.szIdCodeZRC).c_str(),
                          T(row.szAlarmTxt).c_str(), row.byAlarmStat);
        const int width = LOWORD(TextWidth(dc, line, static_cast<int>(std::strlen(line))));
        if (width > s.extent) {
            s.extent = width;
            SendMessage(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width), 0);
        }
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        std::string label, second;
        RouteKindText(row, label, second);
        const ARUTEBUF_ROUTE& e = ActiveEntry(row);
        char address[128];
        // The group decides which destination field counts: 1 to 3 a station pair, 4 and 5 a phone
        // number, the rest a mail address. Stations are zero-filled, so 1 and 12 give 001:012.
        if (row.iARouteGroup >= 1 && row.iARouteGroup <= 3)
            std::snprintf(address, sizeof address, "%-3.3d:%-3.3d", e.saDestAdr_byNetAdr, e.saDestAdr_byBusAdr);
        else if (row.iARouteGroup == 4 || row.iARouteGroup == 5)
            std::snprintf(address, sizeof address, "%s", T(e.szPhoneNo).c_str());
        else
            std::snprintf(address, sizeof address, "%s", T(e.szEmailId).c_str());
        const char* t = received ? row.AModTid : row.TidStemp;
        const char* n = row.TimeToSend;
        int len = std::snprintf(line, sizeof line, "%s.%s.%s %s:%s:%s --> %s:%s:%s \t %s --> %s  <%d : %d>",
                                F(t, 0, 4).c_str(), F(t, 5, 2).c_str(), F(t, 8, 2).c_str(), F(t, 11, 2).c_str(),
                                F(t, 14, 2).c_str(), F(t, 17, 2).c_str(), F(n, 11, 2).c_str(), F(n, 14, 2).c_str(),
                                F(n, 17, 2).c_str(), label.c_str(), address, row.iNoOfEntries, Rt().maxRetries);
        // snprintf returns the length it wanted, which can exceed the buffer. The suffix is added
        // only when the line fitted, so line + len stays inside it.
        if (row.byDevType == 0x25 && len > 0 && len < static_cast<int>(sizeof line))
            std::snprintf(line + len, sizeof line - len, "    Action Code --> %d", row.byReserved[13]);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
    }
    ReleaseDC(list, dc);
    const LRESULT lines = SendMessage(list, LB_GETCOUNT, 0, 0);
    // Each row adds three entries, two of text and one blank, so 12 entries mean 4 rows.
    SetDlgItemInt(s.list, 1000, static_cast<UINT>(lines / 3), FALSE);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
}

extern "C" INT_PTR CALLBACK ALRECV060ShowRouteListProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    IconState& s = Is();
    switch (msg) {
    case WM_INITDIALOG: {
        if (HMENU sys = GetSystemMenu(dlg, FALSE)) {
            for (UINT item : {0xF020u, 0xF030u, 0xF120u}) DeleteMenu(sys, item, MF_BYCOMMAND);
            AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
            AppendMenu(sys, MF_STRING, kClearBuffer, AlrecvText(496).c_str());
        }
        RECT c{};
        GetClientRect(dlg, &c);
        s.extent = c.right;
        // Must be set before RefreshRouteList, which returns at once while the handle is null.
        // PlaceList comes last because its move and size messages run ListLayout with the extent
        // measured by then.
        s.list = dlg;
        SetDialogTexts(IDD_ROUTE_LIST, dlg);
        RefreshRouteList();
        PlaceList(dlg);
        return 0;
    }
    case WM_SIZE:
        ListLayout(dlg);
        StorePosition(dlg);
        return 0;
    case WM_MOVE: StorePosition(dlg); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // Cleared before EndDialog, so a refresh arriving during the close finds no list.
            s.list = nullptr;
            EndDialog(dlg, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        if (wParam == kClearBuffer &&
            MessageBox(dlg, AlrecvText(497).c_str(), AlrecvText(496).c_str(), MB_OKCANCEL | MB_ICONERROR) == IDOK)
            ClearBuffer();
        // Runs after any system command, whether or not the buffer was cleared. Returning 0 then
        // leaves the command to the default dialog handling, which turns a close into IDCANCEL.
        RefreshRouteList();
        return 0;
    case WM_DESTROY:
        // Covers an end without IDCANCEL: destroying the icon window also destroys this dialog,
        // which it owns.
        if (s.list == dlg) s.list = nullptr;
        return 0;
    default: return 0;
    }
}
