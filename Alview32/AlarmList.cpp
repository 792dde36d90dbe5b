// The alarm list of an alarm list dialog: the items with their active and
// cancel events, their flags, the columns and cells, colours, sort and the
// header's arrow, and the look-ups that merge rows and copies into them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>

#include "Alview32.h"
#include "commctrl.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCommon.h"

namespace {

// The fields that name one event of an alarm, into a copy record or a key.
template <class T>
void CopyEventFields(const ALARLIST& r, T* out) {
    out->APrio = r.APrio;
    std::memcpy(out->dtAOpsTid, r.dtAOpsTid, sizeof out->dtAOpsTid);
    out->byNetAdr = r.saSysAdr_byNetAdr;
    out->byBusAdr = r.saSysAdr_byBusAdr;
    out->byBlockNo = r.byBlockNo;
    out->byAlarmNo = r.byAlarmNo;
    out->byAlarmStat = r.byAlarmStat;
}

bool SameAlarm(const ALARLIST& a, const ALARLIST& b) {
    return a.saSysAdr_byNetAdr == b.saSysAdr_byNetAdr && a.saSysAdr_byBusAdr == b.saSysAdr_byBusAdr &&
           a.byBlockType == b.byBlockType && a.byBlockNo == b.byBlockNo && a.byAlarmNo == b.byAlarmNo &&
           a.byDeviceType == b.byDeviceType;
}

bool SameTime(const char* a, const char* b) { return std::memcmp(a, b, 20) == 0; }

// The network and node that a row's unit text ("NNN:NNN") shows.
int UnitNetwork(const AlarmListItem& it) { return std::atoi(it.unitText); }
int UnitNode(const AlarmListItem& it) { return std::atoi(it.unitText + 4); }

// The digits of `n` characters of a text as a number (other characters,
// such as the '_' of a unit's point text, are passed over).
uint32_t Digits(const char* text, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n && text[i]; ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i]))) v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    return v;
}

// The virtual address of a point text "PP.PPP.PPP:PPPP".
uint32_t PointTextAddress(const char* t) {
    return (Digits(t, 2) << 26) | (Digits(t + 3, 3) << 18) | (Digits(t + 7, 3) << 10) | (Digits(t + 11, 4) & 0x3FFu);
}

bool Empty(const ALARLIST& r) { return r.dtAOpsTid[0] == 0; }

// The system manager's key texts (szFill), exactly or ignoring case.
bool SameKeyText(const char* a, const char* b, bool exact) {
    const size_t n = sizeof ALARLIST{}.szFill;
    return exact ? strncmp(a, b, n) == 0 : strncasecmp(a, b, n) == 0;
}

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

constexpr uint8_t kSystemManagerType = 37;  // '%'

// One column of the lists: the history list has all 16, the current-alarm
// list those with a current position.
struct AlarmColumnDef {
    bool right;
    int defaultWidth;
    int historyPosition, currentPosition;  // -1: not in that list
    int textNo;                            // 0: the fixed heading
    const char* heading;
};
constexpr AlarmColumnDef kColumns[16] = {
    {false, 47, 0, 0, 202, nullptr},       {false, 90, 1, 1, 203, nullptr},
    {false, 80, 2, 2, 204, nullptr},       {false, 81, 3, 3, 208, nullptr},
    {false, 87, 4, 4, 209, nullptr},       {true, 34, 5, 5, 210, nullptr},
    {false, 111, 6, 6, 205, nullptr},      {false, 111, 9, 7, 206, nullptr},
    {true, 39, 12, 8, 207, nullptr},       {true, 111, 13, 9, 0, "Action Code"},
    {false, 111, 7, -1, 0, "Accepted at"}, {false, 75, 8, -1, 0, "Accepted by"},
    {false, 111, 10, -1, 0, "Cleared at"}, {false, 75, 11, -1, 0, "Cleared by"},
    {false, 120, 14, 10, 0, "Alarm Condition"}, {false, 75, 15, 11, 0, "Alarm Value"},
};
enum ColumnRow {
    kAddr, kSite, kController, kAlarmText, kCustomText, kState, kActiveAt, kCancelledAt, kDuration,
    kActionCode, kAcceptedAt, kAcceptedBy, kClearedAt, kClearedBy, kCondition, kValue
};

// The first click on positions 6, 7 and 8 sorts descending, elsewhere ascending.
int FirstClickDirection(int position) { return position >= 6 && position <= 8 ? 0 : 1; }

// The saved widths of the table rows: "16 w0 .. w15" (at least 17 numbers,
// the rest ignored) or "12 w0 .. w9 w14 w15" (exactly 13 numbers).
bool ParseWidths(const char* text, bool current, int widths[16]) {
    std::istringstream in(text);
    std::vector<long> numbers;
    std::string token;
    while (in >> token) {
        char* end = nullptr;
        const long v = std::strtol(token.c_str(), &end, 10);
        if (*end) return false;
        numbers.push_back(v);
    }
    if (current) {
        if (numbers.size() != 13 || numbers[0] != 12) return false;
        int k = 1;
        for (int row = 0; row < 16; ++row)
            if (kColumns[row].currentPosition >= 0) widths[row] = static_cast<int>(numbers[static_cast<size_t>(k++)]);
        return true;
    }
    if (numbers.size() < 17 || numbers[0] != 16) return false;
    for (int row = 0; row < 16; ++row) widths[row] = static_cast<int>(numbers[static_cast<size_t>(row) + 1]);
    return true;
}

// Texts compare case-blind, character by character.
int CompareText(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
int CompareNumber(long a, long b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The texts a row's record holds (the cells show some of them changed).
std::string ActiveAt(const AlarmListItem& it) {
    return (it.flags & ITEM_ACTIVE) ? DisplayTime(it.active.dtAOpsTid) : std::string();
}
std::string CancelledAt(const AlarmListItem& it) {
    return (it.flags & ITEM_CANCELLED) ? DisplayTime(it.cancel.dtAOpsTid) : std::string();
}
std::string AcceptedAt(const AlarmListItem& it) {
    return (it.flags & ITEM_ACTIVE_ACCEPTED) ? DisplayTime(it.active.dtAKvitTid) : std::string();
}
std::string AcceptedBy(const AlarmListItem& it) {
    return (it.flags & ITEM_ACTIVE_ACCEPTED) ? Field(it.active.BrugInit, sizeof it.active.BrugInit) : std::string();
}
std::string ClearedAt(const AlarmListItem& it) {
    return (it.flags & ITEM_CANCELLED) && !IsZeroDateTime(it.cancel.dtAKvitTid) ? DisplayTime(it.cancel.dtAKvitTid)
                                                                                : std::string();
}
std::string ClearedBy(const AlarmListItem& it) {
    return (it.flags & ITEM_CANCELLED) ? Field(it.cancel.BrugInit, sizeof it.cancel.BrugInit) : std::string();
}
const ALARLIST& Source(const AlarmListItem& it) { return (it.flags & ITEM_ACTIVE) ? it.active : it.cancel; }
bool SystemManager(const AlarmListItem& it) { return Source(it).byDeviceType == kSystemManagerType; }
std::string Condition(const AlarmListItem& it) {
    return SystemManager(it) ? Field(it.active.Setting, sizeof it.active.Setting) : std::string("NA");
}
std::string Value(const AlarmListItem& it) {
    const ALARLIST& r = (it.flags & ITEM_CANCELLED) ? it.cancel : it.active;
    return SystemManager(it) ? Field(r.Value, sizeof r.Value) : std::string();
}
int ActionCode(const AlarmListItem& it) { return SystemManager(it) ? Source(it).ActionCode : 0; }

// The sort comparison of two rows by a table row.
int CompareBy(int row, const AlarmListItem& a, const AlarmListItem& b) {
    const ALARLIST& x = Source(a);
    const ALARLIST& y = Source(b);
    switch (row) {
    case kAddr: return CompareText(a.addressText, b.addressText);
    case kSite: return CompareText(Field(x.szIdCodeZRA, 17), Field(y.szIdCodeZRA, 17));
    case kController: return CompareText(Field(x.szIdCodeZRC, 17), Field(y.szIdCodeZRC, 17));
    case kAlarmText: return CompareText(Field(x.szAlarmTxt, 31), Field(y.szAlarmTxt, 31));
    case kCustomText: return CompareText(Field(x.szUserTxt, 31), Field(y.szUserTxt, 31));
    case kState: return CompareNumber(a.state, b.state);
    case kActiveAt: return CompareText(ActiveAt(a), ActiveAt(b));
    case kAcceptedAt:
        return CompareText((a.flags & ITEM_ACTIVE) ? AcceptedAt(a) : ClearedAt(a),
                           (b.flags & ITEM_ACTIVE) ? AcceptedAt(b) : ClearedAt(b));
    case kAcceptedBy:
        return CompareText((a.flags & ITEM_ACTIVE) ? AcceptedBy(a) : ClearedBy(a),
                           (b.flags & ITEM_ACTIVE) ? AcceptedBy(b) : ClearedBy(b));
    case kCancelledAt: return CompareText(CancelledAt(a), CancelledAt(b));
    case kClearedAt: return CompareText(ClearedAt(a), ClearedAt(b));
    case kClearedBy: return CompareText(ClearedBy(a), ClearedBy(b));
    case kDuration: return CompareNumber(a.duration, b.duration);
    case kActionCode: return CompareNumber(ActionCode(a), ActionCode(b));
    case kCondition: return CompareText(Condition(a), Condition(b));
    case kValue: return CompareText(Value(a), Value(b));
    default: return 0;
    }
}

// The unit and point texts of a row.
// `width` decimal digits of v (which has no more) at out; answers the end.
char* PutDigits(char* out, unsigned v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10) out[i] = static_cast<char>('0' + v % 10);
    return out + width;
}

// The texts are made for every row a reading adds, so without a format.
void FillAddressTexts(AlarmListItem* it) {
    const ALARLIST& r = Source(*it);
    const unsigned net = r.saSysAdr_byNetAdr, node = r.saSysAdr_byBusAdr;
    char* u = PutDigits(it->unitText, net, 3);  // "NNN:NNN"
    *u++ = ':';
    *PutDigits(u, node, 3) = 0;
    char* a = it->addressText;
    if (r.byDeviceType == '#' || r.byDeviceType == '%') {
        const uint32_t v = r.uVirAddr;  // "DD.SSS.NNN:PPPP"
        a = PutDigits(a, (v >> 26) & 0x3Fu, 2);
        *a++ = '.';
        a = PutDigits(a, (v >> 18) & 0xFFu, 3);
        *a++ = '.';
        a = PutDigits(a, (v >> 10) & 0xFFu, 3);
        *a++ = ':';
        a = PutDigits(a, v & 0x3FFu, 4);
    } else {
        std::memcpy(a, "00.000.", 7);  // "00.000.NNN:_NNN"
        a = PutDigits(a + 7, net, 3);
        *a++ = ':';
        *a++ = '_';
        a = PutDigits(a, node, 3);
    }
    *a = 0;
}

}  // namespace

std::string DisplayTime(const char* t) {
    if (!t || !t[0]) return std::string();
    char out[20];
    std::snprintf(out, sizeof out, "%.4s.%.2s.%.2s %.2s:%.2s:%.2s", t, t + 5, t + 8, t + 11, t + 14, t + 17);
    return out;
}

bool DisplayTimeToDateTime(const char* d, char* t) {
    if (!d || strnlen(d, 19) < 19) return false;
    std::memset(t, 0, 20);
    std::memcpy(t, d, 4);
    for (int off : {5, 8, 11, 14, 17}) std::memcpy(t + off, d + off, 2);
    return true;
}

namespace {
// The calendar time of a DateTimeText within the years given; -1 outside.
long long CalendarSeconds(const char* t, int lastYear) {
    if (!t[0]) return -1;
    auto num = [&](int off, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(t[off + i]))) return -1;
            v = v * 10 + (t[off + i] - '0');
        }
        return v;
    };
    std::tm tm{};
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
    if (y < 1990 || y > lastYear || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || mi < 0 || s < 0) return -1;
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    return static_cast<long long>(timegm(&tm));
}
}  // namespace

int32_t DurationMinutes(const char* activeTime, const char* cancelTime) {
    const long long a = CalendarSeconds(activeTime, 2038), c = CalendarSeconds(cancelTime, 2037);
    if (a < 0 || c < 0) return -1;
    return static_cast<int32_t>((c - a) / 60);
}

HIMAGELIST CreateSortArrows() {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK, 2, 2);
    if (!list) return nullptr;
    HINSTANCE inst = GetModuleHandle(nullptr);
    ImageList_ReplaceIcon(list, -1, LoadIcon(inst, MAKEINTRESOURCE(IDI_ARROW_UP)));
    ImageList_ReplaceIcon(list, -1, LoadIcon(inst, MAKEINTRESOURCE(IDI_ARROW_DOWN)));
    return list;
}

void ShowHeaderSortArrow(HWND list, HIMAGELIST arrows, int column, int direction, int columns) {
    HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
    if (!header) return;
    SendMessage(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(arrows));
    for (int c = 0; c < columns; ++c) {
        HDITEM hd{};
        hd.mask = HDI_FORMAT;
        hd.fmt = HDF_STRING | HDF_LEFT;
        if (c == column) {
            char text[51] = {};
            HDITEM get{};
            get.mask = HDI_TEXT;
            get.pszText = text;
            get.cchTextMax = 50;
            SendMessage(header, HDM_GETITEM, c, reinterpret_cast<LPARAM>(&get));
            const int textWidth = static_cast<int>(SendMessage(list, LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(text)));
            const int width = static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, c, 0));
            if (textWidth < width - 40) {
                hd.mask |= HDI_IMAGE;
                hd.fmt = HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
                hd.iImage = direction == 1 ? 0 : 1;
            } else {
                hd.fmt = HDF_STRING;
            }
        }
        SendMessage(header, HDM_SETITEM, c, reinterpret_cast<LPARAM>(&hd));
    }
}

// The screen is the desktop window's rectangle.
CAlarmHistoryList::CAlarmHistoryList() {
    RECT screen{};
    if (GetWindowRect(GetDesktopWindow(), &screen)) smallScreen = screen.right - screen.left <= 640;
}

CAlarmHistoryList::~CAlarmHistoryList() {
    if (arrows) ImageList_Destroy(arrows);
}

int CAlarmHistoryList::RowAtPosition(int position) const {
    for (int row = 0; row < 16; ++row)
        if ((currentMode ? kColumns[row].currentPosition : kColumns[row].historyPosition) == position) return row;
    return -1;
}

void CAlarmHistoryList::Attach(HWND list) {
    window = list;
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    if (!arrows) arrows = CreateSortArrows();
    // Widths: [ColumnWidth] in table-row order.
    const std::string ini = AlviewIni();
    int widths[16];
    for (int row = 0; row < 16; ++row) widths[row] = kColumns[row].defaultWidth;
    if (smallScreen) widths[kActionCode] = 54;
    char text[128] = {};
    GetPrivateProfileString("ColumnWidth", currentMode ? "Alarm" : "AlarmHistory", "", text, sizeof text, ini.c_str());
    int saved[16];
    std::copy(widths, widths + 16, saved);
    if (ParseWidths(text, currentMode, saved)) std::copy(saved, saved + 16, widths);
    for (int row = 0; row < 16; ++row) {
        const AlarmColumnDef& d = kColumns[row];
        const int pos = currentMode ? d.currentPosition : d.historyPosition;
        if (pos < 0) continue;
        std::string heading = d.heading ? d.heading : AlviewText(d.textNo);
        if (heading.size() > 31) heading.resize(31);
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.fmt = d.right ? LVCFMT_RIGHT : LVCFMT_LEFT;
        col.cx = widths[row];
        col.pszText = const_cast<char*>(heading.c_str());
        SendMessage(list, LVM_INSERTCOLUMN, pos, reinterpret_cast<LPARAM>(&col));
    }
    ShowSortArrow(sortColumn, sortDirection);
    // State colours: [AlarmColors].
    useColors = static_cast<int>(GetPrivateProfileInt("AlarmColors", "UseColors", 1, ini.c_str()));
    constexpr int kDefaults[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 128, 128}, {0, 255, 0}};
    for (int k = 0; k < 4; ++k) {
        char key[8], def[16], value[32] = {};
        std::snprintf(key, sizeof key, "Stat%d", k);
        std::snprintf(def, sizeof def, "%d,%d,%d", kDefaults[k][0], kDefaults[k][1], kDefaults[k][2]);
        GetPrivateProfileString("AlarmColors", key, def, value, sizeof value, ini.c_str());
        int r = 0, g = 0, b = 0;
        stateColours[k] = std::sscanf(value, "%d,%d,%d", &r, &g, &b) == 3
                              ? RGB(((r % 256) + 256) % 256, ((g % 256) + 256) % 256, ((b % 256) + 256) % 256)
                              : RGB(0, 0, 0);
    }
    // The header's notifications and the end come to the list's own window.
    SetWindowLongPtr(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    baseProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CAlarmHistoryList::ListProc)));
}

LRESULT CALLBACK CAlarmHistoryList::ListProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CAlarmHistoryList*>(GetWindowLongPtr(w, GWLP_USERDATA));
    if (!self) return DefWindowProc(w, msg, wParam, lParam);
    const WNDPROC base = self->baseProc_;
    switch (msg) {
    case WM_NOTIFY: {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        if (code == HDN_ENDTRACKA || code == HDN_ENDTRACKW || code == HDN_DIVIDERDBLCLICKA ||
            code == HDN_DIVIDERDBLCLICKW)
            PostMessage(w, AV_SHOW_ARROW, 0, 0);
        break;
    }
    case AV_SHOW_ARROW:
        self->ShowSortArrow(self->sortColumn, self->sortDirection);
        return 0;
    case WM_DESTROY:
        self->SaveWidths(w);
        self->items.clear();
        self->window = nullptr;
        SetWindowLongPtr(w, GWLP_USERDATA, 0);
        SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
        break;
    default: break;
    }
    return CallWindowProc(base, w, msg, wParam, lParam);
}

void CAlarmHistoryList::SaveWidths(HWND w) {
    std::string text = currentMode ? "12" : "16";
    for (int row = 0; row < 16; ++row) {
        const int pos = currentMode ? kColumns[row].currentPosition : kColumns[row].historyPosition;
        if (pos < 0) continue;
        text += " " + std::to_string(SendMessage(w, LVM_GETCOLUMNWIDTH, pos, 0));
    }
    WritePrivateProfileString("ColumnWidth", currentMode ? "Alarm" : "AlarmHistory", text.c_str(), AlviewIni().c_str());
}

void CAlarmHistoryList::ShowSortArrow(int column, int direction) {
    if (window) ShowHeaderSortArrow(window, arrows, column, direction, 16);
}

void CAlarmHistoryList::SetSort(int column, int direction) {
    sortColumn = column < 0 || column > 15 ? 6 : column;
    sortDirection = direction == 0 || direction == 1 ? direction : 0;
    Sort();
    ShowSortArrow(sortColumn, sortDirection);
}

std::string CAlarmHistoryList::CellText(const AlarmListItem& it, int position) const {
    const ALARLIST& r = Source(it);
    const bool sm = SystemManager(it);
    switch (RowAtPosition(position)) {
    case kAddr: return it.addressText;
    case kSite: return Field(r.szIdCodeZRA, sizeof r.szIdCodeZRA);
    case kController: return Field(r.szIdCodeZRC, sizeof r.szIdCodeZRC);
    case kAlarmText: return Field(r.szAlarmTxt, sizeof r.szAlarmTxt);
    case kCustomText: return Field(r.szUserTxt, sizeof r.szUserTxt);
    case kState: return (it.flags & ITEM_CANCELLED) ? std::string("0") : std::to_string(it.state);
    case kActiveAt: return ActiveAt(it);
    case kAcceptedAt: return AcceptedAt(it);
    case kAcceptedBy: return AcceptedBy(it);
    case kCancelledAt: {
        std::string t = CancelledAt(it);
        if (smallScreen && (it.flags & ITEM_ACTIVE) && t.size() > 11) t.erase(0, 11);
        return t;
    }
    case kClearedAt: {
        const std::string t = ClearedAt(it);
        return t == "0000.00.00 00:00:00" ? std::string() : t;
    }
    case kClearedBy: return ClearedBy(it);
    case kDuration: {
        if (it.duration < 0) return std::string();
        char buf[24];
        std::snprintf(buf, sizeof buf, "%d:%02d", it.duration / 60, it.duration % 60);
        return buf;
    }
    case kActionCode: return sm ? std::to_string(ActionCode(it)) : std::string("-");
    case kCondition: return sm ? Condition(it) : std::string("-");
    case kValue: return sm ? Value(it) : std::string("-");
    default: return std::string();
    }
}

bool CAlarmHistoryList::OnNotify(const NMHDR* hdr, LRESULT* result) {
    *result = 0;
    switch (hdr->code) {
    case LVN_GETDISPINFOA: {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(const_cast<NMHDR*>(hdr));
        if ((di->item.mask & LVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0) {
            const int i = di->item.iItem;
            const std::string t = i >= 0 && i < GetItemCount() ? CellText(items[i], di->item.iSubItem) : std::string();
            std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s", t.c_str());
        }
        return true;
    }
    case LVN_COLUMNCLICK: {
        const int p = reinterpret_cast<const NMLISTVIEW*>(hdr)->iSubItem;
        if (p < 0 || p >= ColumnCount()) return true;
        sortDirection = p == sortColumn ? !sortDirection : FirstClickDirection(p);
        sortColumn = p;
        Sort();
        ShowSortArrow(sortColumn, sortDirection);
        return true;
    }
    case NM_CUSTOMDRAW: {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(hdr));
        *result = CDRF_DODEFAULT;
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) *result = CDRF_NOTIFYITEMDRAW;
        else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && !(cd->nmcd.uItemState & CDIS_SELECTED)) {
            COLORREF c;
            if (TextColour(static_cast<int>(cd->nmcd.dwItemSpec), &c)) cd->clrText = c;
        }
        return true;
    }
    default: return false;
    }
}

void CAlarmHistoryList::DeleteAllItems() {
    items.clear();
    eventCount = 0;
    if (window) SendMessage(window, LVM_DELETEALLITEMS, 0, 0);
}

bool CAlarmHistoryList::CopyItem(int i, AlarmListItem* out) const {
    if (i < 0 || i >= GetItemCount()) return false;
    *out = items[i];
    return true;
}

bool CAlarmHistoryList::GetAcceptCopy(int i, bool cancel, alrecv::AlarmCopy* out) const {
    if (i < 0 || i >= GetItemCount()) return false;
    const AlarmListItem& it = items[i];
    const uint32_t has = cancel ? ITEM_CANCELLED : ITEM_ACTIVE;
    const uint32_t done = cancel ? ITEM_CANCEL_ACCEPTED : ITEM_ACTIVE_ACCEPTED;
    if (!(it.flags & has) || (it.flags & done)) return false;
    const ALARLIST& r = cancel ? it.cancel : it.active;
    *out = alrecv::AlarmCopy{};
    CopyEventFields(r, out);
    out->byDeviceType = r.byDeviceType;
    return true;
}

void CAlarmHistoryList::RefreshRow(int i) {
    if (!window || bulk || i < 0 || i >= GetItemCount()) return;
    SendMessage(window, LVM_REDRAWITEMS, i, i);
}

void CAlarmHistoryList::InsertRow(int i) {
    LVITEM lv{};
    lv.mask = LVIF_TEXT;
    lv.iItem = i;
    lv.pszText = LPSTR_TEXTCALLBACK;
    const int at = static_cast<int>(SendMessage(window, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&lv)));
    if (at < 0) return;
    for (int c = 1; c < ColumnCount(); ++c) {
        LVITEM sub{};
        sub.iSubItem = c;
        sub.pszText = LPSTR_TEXTCALLBACK;
        SendMessage(window, LVM_SETITEMTEXT, at, reinterpret_cast<LPARAM>(&sub));
    }
}

void CAlarmHistoryList::Refill() {
    bulk = false;
    if (!window) return;
    SendMessage(window, LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < GetItemCount(); ++i) InsertRow(i);
}

namespace {

// The first row of ALARLIST for a condition and order, into *row.
bool FirstStoredRow(const std::string& tail, ALARLIST* row) {
    DbExRequest req{};
    req.iSqlMode = AlarListExTail;
    if (tail.size() >= sizeof req.szSqlTail) return false;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail.c_str());
    *row = ALARLIST{};
    return DbGetCEx("ALARLIST", 3, nullptr, 0, row, sizeof *row, 9, 0, &req) == 0;
}

std::string Quoted(const char* text, size_t size) { return zrsql::QuoteText(Field(text, size)); }

// The alarm's identity and, for the cancel rows, its state 0.
std::string SameAlarmCondition(const ALARLIST& a) {
    char c[256];
    std::snprintf(c, sizeof c,
                  "saSysAdr_byNetAdr = %d AND saSysAdr_byBusAdr = %d AND byBlockNo = %d AND byAlarmNo = %d AND "
                  "byAlarmStat = 0",
                  a.saSysAdr_byNetAdr, a.saSysAdr_byBusAdr, a.byBlockNo, a.byAlarmNo);
    return c;
}

std::string IdCodeCondition(const ALARLIST& a) {
    return " AND szIdCodeZRC = " + Quoted(a.szIdCodeZRC, sizeof a.szIdCodeZRC) +
           " AND szIdCodeZRA = " + Quoted(a.szIdCodeZRA, sizeof a.szIdCodeZRA);
}

std::string TimeLiteral(const char* t) { return zrsql::QuoteText(DateTimeSql(t)); }

}  // namespace

int CAlarmHistoryList::AddAlarm(const ALARLIST* activeRow, const ALARLIST* cancelRow, int sense) {
    ALARLIST a = activeRow ? *activeRow : ALARLIST{};
    const ALARLIST b = cancelRow ? *cancelRow : ALARLIST{};
    const bool hasA = !Empty(a), hasB = !Empty(b);
    if (!hasA && !hasB) return -1;
    ALARLIST q{};
    bool found = false;
    if (hasA) {
        const bool sameSecond = activeOnly && (a.byDeviceType == 34 || a.byDeviceType == 35);
        const bool lookup = !hasB && !activeOnly && a.byDeviceType != kSystemManagerType;
        // The table layer keeps quotes of id codes as backquotes.
        if (sameSecond || lookup) {
            ReplaceCharacter("ALARLIST", a.szIdCodeZRC, 0, '\'', '`');
            ReplaceCharacter("ALARLIST", a.szIdCodeZRA, 0, '\'', '`');
        }
        // An alarm cancelled in the second it became active stays out of an
        // active-only list (and the reading goes on).
        if (sameSecond &&
            FirstStoredRow("WHERE dtAOpsTid = " + TimeLiteral(a.dtAOpsTid) + " AND " + SameAlarmCondition(a) +
                               " AND byDeviceType <> 37" + IdCodeCondition(a),
                           &q))
            return 0;
        if (lookup)
            found = FirstStoredRow("WHERE dtAOpsTid >= " + TimeLiteral(a.dtAOpsTid) + " AND " + SameAlarmCondition(a) +
                                       " AND byDeviceType <> 37" + IdCodeCondition(a) +
                                       (unacceptedOnly ? " AND dtAKvitTid = '0000-00-00 00:00:00'" : "") +
                                       " ORDER BY APrio, saSysAdr_byNetAdr, saSysAdr_byBusAdr, byBlockNo, byAlarmNo, "
                                       "dtAOpsTid",
                                   &q);
        if (a.byDeviceType == kSystemManagerType && !activeOnly)
            found = FirstStoredRow("WHERE dtAOpsTid >= " + TimeLiteral(a.dtAOpsTid) + " AND " + SameAlarmCondition(a) +
                                       " AND szFill = " + Quoted(a.szFill, sizeof a.szFill) +
                                       " AND byDeviceType = 37 ORDER BY APrio, saSysAdr_byNetAdr, saSysAdr_byBusAdr, "
                                       "byBlockNo, byAlarmNo, szFill, dtAOpsTid",
                                   &q);
        // An unaccepted list takes no cancel that someone has accepted.
        if (found && unacceptedOnly && q.BrugInit[0]) found = false, q = ALARLIST{};
    }
    AlarmListItem it;
    int events = 0;
    bool duplicate = false;
    if (hasA) {
        it.active = a;
        it.flags |= ITEM_ACTIVE;
        ++events;
        if (!IsZeroDateTime(a.dtAKvitTid)) it.flags |= ITEM_ACTIVE_ACCEPTED;
    } else {
        duplicate = FindByCancel(b) >= 0;
    }
    const ALARLIST* used = nullptr;  // the cancel row the item shows
    if (hasA && a.byDeviceType == kSystemManagerType) {
        if (found) used = &q;
    } else if (found) {
        used = &q;
        if (FindByCancel(q) < 0) ++events;
    } else if (hasB) {
        used = &b;
        ++events;
    }
    if (used) {
        it.cancel = *used;
        it.flags |= ITEM_CANCELLED;
        if (used == &q && hasA && a.byDeviceType == kSystemManagerType && FindByCancel(q) < 0) ++events;
        if (!IsZeroDateTime(used->dtAKvitTid)) it.flags |= ITEM_CANCEL_ACCEPTED;
    }
    const ALARLIST& r = hasA ? it.active : it.cancel;
    it.state = static_cast<uint8_t>(sense);
    if (r.byAlarmStat != it.state) it.flags |= ITEM_STATE_INVERTED;
    FillAddressTexts(&it);
    if (hasA && used) it.duration = DurationMinutes(a.dtAOpsTid, used->dtAOpsTid);
    const bool both = (it.flags & (ITEM_ACTIVE | ITEM_CANCELLED)) == (ITEM_ACTIVE | ITEM_CANCELLED);
    if (!both && ((hasA && a.bAlarmSuppressed) || (used && used->bAlarmSuppressed))) it.flags |= ITEM_HIDDEN;
    if (duplicate) return 0;
    // Unaccepted lists keep only what is still to be accepted: a row whose
    // events are all accepted could never leave the list by an acceptance.
    if (unacceptedOnly && (it.flags & (ITEM_ACTIVE | ITEM_ACTIVE_ACCEPTED)) != ITEM_ACTIVE &&
        (it.flags & (ITEM_CANCELLED | ITEM_CANCEL_ACCEPTED)) != ITEM_CANCELLED)
        return 0;
    eventCount += events;
    items.push_back(it);
    const int i = GetItemCount() - 1;
    if (window && !bulk) InsertRow(i);
    return i;
}

bool CAlarmHistoryList::TextColour(int i, COLORREF* colour) const {
    if (i < 0 || i >= GetItemCount()) return false;
    const AlarmListItem& it = items[i];
    if (it.flags & ITEM_HIDDEN) {
        *colour = RGB(125, 125, 125);
        return true;
    }
    if (!useColors) return false;
    const bool both = (it.flags & (ITEM_ACTIVE | ITEM_CANCELLED)) == (ITEM_ACTIVE | ITEM_CANCELLED);
    const int state = both ? 0 : it.state;
    if (state >= 4) return false;
    *colour = stateColours[state];
    return true;
}

int CAlarmHistoryList::FindByCancel(const ALARLIST& cancel) const {
    for (int i = 0; i < GetItemCount(); ++i)
        if ((items[i].flags & ITEM_CANCELLED) && SameAlarm(items[i].cancel, cancel) &&
            SameTime(items[i].cancel.dtAOpsTid, cancel.dtAOpsTid))
            return i;
    return -1;
}

bool CAlarmHistoryList::SetCancel(int i, const ALARLIST& cancel) { return SetCancelAt(i, cancel, true); }

bool CAlarmHistoryList::SetCancelAt(int i, const ALARLIST& cancel, bool sortNow) {
    if (i < 0 || i >= GetItemCount() || (items[i].flags & ITEM_CANCELLED)) return false;
    AlarmListItem& it = items[i];
    it.cancel = cancel;
    it.flags |= ITEM_CANCELLED;
    ++eventCount;
    it.duration = DurationMinutes(it.active.dtAOpsTid, cancel.dtAOpsTid);
    // The cleared-at time and its user come with the row; an accepted
    // cancel is marked so, as the list marks it everywhere else.
    if (!IsZeroDateTime(cancel.dtAKvitTid)) it.flags |= ITEM_CANCEL_ACCEPTED;
    // The new cancel moves rows sorted by the cancel time or the duration.
    const int row = RowAtPosition(sortColumn);
    if (sortNow && !bulk && (row == kCancelledAt || row == kDuration)) Sort();
    else RefreshRow(i);
    return true;
}

bool CAlarmHistoryList::ApplyCancel(const ALARLIST& cancel) {
    bool took = false;
    const bool pointAddress = cancel.byDeviceType == 34 || cancel.byDeviceType == 35;
    const bool keyed = cancel.byDeviceType == 36 || cancel.byDeviceType == 37;
    for (int i = 0; i < GetItemCount(); ++i) {
        const AlarmListItem& it = items[i];
        if ((it.flags & (ITEM_ACTIVE | ITEM_CANCELLED)) != ITEM_ACTIVE || it.cancel.dtAOpsTid[0]) continue;
        const ALARLIST& a = it.active;
        if (UnitNetwork(it) != cancel.saSysAdr_byNetAdr || UnitNode(it) != cancel.saSysAdr_byBusAdr ||
            a.byBlockNo != cancel.byBlockNo || a.byAlarmNo != cancel.byAlarmNo || a.byDeviceType != cancel.byDeviceType ||
            std::memcmp(cancel.dtAOpsTid, a.dtAOpsTid, 20) < 0)
            continue;
        if (pointAddress && cancel.uVirAddr != PointTextAddress(it.addressText)) continue;
        // A system manager's cancel names its alarm by the key text too.
        if (keyed && (cancel.uVirAddr != a.uVirAddr || !SameKeyText(a.szFill, cancel.szFill, false))) continue;
        // Sorted once at the end, so that no row of the visit moves.
        took = SetCancelAt(i, cancel, false) || took;
    }
    const int row = RowAtPosition(sortColumn);
    if (took && !bulk && (row == kCancelledAt || row == kDuration)) Sort();
    return took;
}

AlarmEventKey EventKeyOf(const alrecv::AlarmCopy& c) {
    AlarmEventKey k;
    k.priority = c.APrio;
    k.network = c.byNetAdr;
    k.node = c.byBusAdr;
    k.blockNo = c.byBlockNo;
    k.alarmNo = c.byAlarmNo;
    std::memcpy(k.eventTime, c.dtAOpsTid, sizeof k.eventTime);
    k.state = c.byAlarmStat;
    return k;
}

int CAlarmHistoryList::FindItemForCopy(const AlarmEventKey& k, bool anyTime) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        const AlarmListItem& it = items[i];
        const ALARLIST& s = Source(it);
        if (UnitNetwork(it) != k.network || UnitNode(it) != k.node || s.byBlockNo != k.blockNo ||
            s.byAlarmNo != k.alarmNo)
            continue;
        if (s.byDeviceType != 34 && s.byDeviceType != 35 && s.APrio != k.priority) continue;
        if (anyTime) return i;
        if ((it.flags & ITEM_ACTIVE) && it.active.byAlarmStat == k.state && SameTime(it.active.dtAOpsTid, k.eventTime))
            return i;
        if ((it.flags & ITEM_CANCELLED) && it.cancel.byAlarmStat == k.state &&
            SameTime(it.cancel.dtAOpsTid, k.eventTime))
            return i;
    }
    return -1;
}

bool CAlarmHistoryList::ApplyAcceptance(int i, const alrecv::AlarmCopy& c, bool onlyUnaccepted) {
    if (i < 0 || i >= GetItemCount()) return false;
    AlarmListItem& it = items[i];
    for (int ev = 0; ev < 2; ++ev) {
        ALARLIST& r = ev ? it.cancel : it.active;
        if (!(it.flags & (ev ? ITEM_CANCELLED : ITEM_ACTIVE)) || !SameTime(r.dtAOpsTid, c.dtAOpsTid) ||
            r.byAlarmStat != c.byAlarmStat)
            continue;
        std::memcpy(r.dtAKvitTid, c.dtAKvitTid, 20);
        std::memcpy(r.BrugInit, c.BrugInit, 25);
        it.flags |= ev ? ITEM_CANCEL_ACCEPTED : ITEM_ACTIVE_ACCEPTED;
    }
    // One cancel row of the table may be shown by several rows: all of them
    // show its acceptance.
    if (c.byAlarmStat == 0 && c.byDeviceType != kSystemManagerType) {
        for (int j = 0; j < GetItemCount(); ++j) {
            AlarmListItem& other = items[j];
            ALARLIST& r = other.cancel;
            if (j == i || !(other.flags & ITEM_CANCELLED) || r.APrio != c.APrio || r.byAlarmNo != c.byAlarmNo ||
                r.byBlockNo != c.byBlockNo || r.byDeviceType != c.byDeviceType || r.saSysAdr_byBusAdr != c.byBusAdr ||
                r.saSysAdr_byNetAdr != c.byNetAdr || !SameTime(r.dtAOpsTid, c.dtAOpsTid))
                continue;
            std::memcpy(r.dtAKvitTid, c.dtAKvitTid, 20);
            std::memcpy(r.BrugInit, c.BrugInit, 25);
            other.flags |= ITEM_CANCEL_ACCEPTED;
            RefreshRow(j);
        }
    }
    const bool activeOpen = (it.flags & (ITEM_ACTIVE | ITEM_ACTIVE_ACCEPTED)) == ITEM_ACTIVE;
    const bool cancelOpen = (it.flags & (ITEM_CANCELLED | ITEM_CANCEL_ACCEPTED)) == ITEM_CANCELLED;
    if (onlyUnaccepted && !activeOpen && !cancelOpen) return DeleteItem(i);
    RefreshRow(i);
    return false;
}

bool CAlarmHistoryList::KeepCancelOnly(int i, const alrecv::AlarmCopy& c) {
    if (i < 0 || i >= GetItemCount()) return true;
    AlarmListItem& it = items[i];
    const ALARLIST& s = Source(it);
    char unit[16];
    std::snprintf(unit, sizeof unit, "%03d:%03d", c.byNetAdr, c.byBusAdr);
    if (s.byDeviceType != c.byDeviceType || Field(s.szFill, sizeof s.szFill) != Field(c.szFill, sizeof c.szFill) ||
        s.byAlarmNo != c.byAlarmNo || s.byBlockNo != c.byBlockNo || std::strcmp(it.unitText, unit) != 0 ||
        (it.flags & (ITEM_CANCELLED | ITEM_CANCEL_ACCEPTED)) != ITEM_CANCELLED)
        return true;
    if (it.flags & ITEM_ACTIVE) --eventCount;
    it.flags = ITEM_CANCELLED;
    it.active = ALARLIST{};
    it.state = 0;
    it.duration = -1;
    RefreshRow(i);
    if (!bulk) Sort();
    return true;
}

bool CAlarmHistoryList::RemoveCancelledActive(const ALARLIST& cancel) {
    bool removed = false;
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        const AlarmListItem& it = items[i];
        if ((it.flags & (ITEM_ACTIVE | ITEM_CANCELLED)) != ITEM_ACTIVE || !SameAlarm(it.active, cancel) ||
            std::memcmp(it.active.dtAOpsTid, cancel.dtAOpsTid, 20) > 0)
            continue;
        if ((cancel.byDeviceType == 36 || cancel.byDeviceType == 37) && !SameKeyText(it.active.szFill, cancel.szFill, true))
            continue;
        removed = DeleteItem(i) || removed;
    }
    return removed;
}

namespace {

struct SortContext {
    const std::deque<AlarmListItem>* items;
    int row, direction;
};

// The order of two rows tagged with their item numbers; equal rows keep
// their order.
int CALLBACK CompareTaggedRows(LPARAM a, LPARAM b, LPARAM context) {
    const SortContext& s = *reinterpret_cast<const SortContext*>(context);
    const int c = CompareBy(s.row, (*s.items)[static_cast<size_t>(a)], (*s.items)[static_cast<size_t>(b)]);
    if (c != 0) return s.direction == 1 ? c : -c;
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

// While the rows stand for the items the rows are sorted in place, so that
// the selection and the focus move with their alarms; after a reading the
// rows are made anew from the sorted items.
void CAlarmHistoryList::Sort() {
    const int row = RowAtPosition(sortColumn);
    const int n = GetItemCount();
    if (!window || bulk || static_cast<int>(SendMessage(window, LVM_GETITEMCOUNT, 0, 0)) != n) {
        if (row >= 0)
            std::stable_sort(items.begin(), items.end(), [row, this](const AlarmListItem& a, const AlarmListItem& b) {
                const int c = CompareBy(row, a, b);
                return sortDirection == 1 ? c < 0 : c > 0;
            });
        Refill();
        return;
    }
    if (row < 0) return;
    SortContext context{&items, row, sortDirection};
    items = SortRowsInPlace(window, items, CompareTaggedRows, reinterpret_cast<LPARAM>(&context));
    InvalidateRect(window, nullptr, FALSE);
}

std::vector<int> CAlarmHistoryList::Selected() const {
    std::vector<int> out;
    if (!window) return out;
    int i = -1;
    while ((i = static_cast<int>(SendMessage(window, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0) out.push_back(i);
    return out;
}

void CAlarmHistoryList::Select(int i, bool on) {
    LVITEM lv{};
    lv.stateMask = LVIS_SELECTED;
    lv.state = on ? LVIS_SELECTED : 0;
    SendMessage(window, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&lv));
}

void CAlarmHistoryList::SetRedraw(bool on) {
    if (!window) return;
    SendMessage(window, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    if (on) InvalidateRect(window, nullptr, TRUE);
}

bool CAlarmHistoryList::GetEventKey(int i, bool cancel, ALARLIST_KEY0* key) const {
    if (i < 0 || i >= GetItemCount()) return false;
    const AlarmListItem& it = items[i];
    if (!(it.flags & (cancel ? ITEM_CANCELLED : ITEM_ACTIVE))) return false;
    const ALARLIST& r = cancel ? it.cancel : it.active;
    *key = ALARLIST_KEY0{};
    std::memcpy(key->dtAKvitTid, r.dtAKvitTid, sizeof key->dtAKvitTid);
    CopyEventFields(r, key);
    return true;
}

bool CAlarmHistoryList::DeleteItem(int i) {
    if (i < 0 || i >= GetItemCount()) return false;
    eventCount -= ((items[i].flags & ITEM_ACTIVE) ? 1 : 0) + ((items[i].flags & ITEM_CANCELLED) ? 1 : 0);
    items.erase(items.begin() + i);
    if (window && !bulk) SendMessage(window, LVM_DELETEITEM, i, 0);
    return true;
}

void CAlarmHistoryList::SetHidden(int i, bool hidden) {
    if (i < 0 || i >= GetItemCount()) return;
    if (hidden) items[i].flags |= ITEM_HIDDEN;
    else items[i].flags &= ~ITEM_HIDDEN;
    RefreshRow(i);
}
