// The trend program's frame: start, the hidden main window that answers the
// trend service, the curve records of the client, and the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"
#include "Curveplot.h"
#include "ServerModes.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/profile.h"

// Keeps the program's one state object and runs its message intake around it. CurveplotStart sets
// up the server, database and hidden window; ProtoWndProc then hands each notification to a
// handler, which reads the record behind the handle and fills the slots, sources and titles that
// the trend and log dialogs share through Cp(). The record of curve 0 opens the modal trend
// dialog, and later notifications arrive nested inside that dialog's message loop. When the dialog
// returns, the client is told and the main window closes, which ends the message loop.
// CurveplotEnd undoes the start.
Curveplot& Cp() {
    static Curveplot c;
    return c;
}

namespace {

constexpr const char* kClass = "CURVEPLOT";

template <size_t N>
void CopyText(char (&to)[N], const char* from, size_t width) {
    // strnlen bounds the read, so a record field that fills its whole width without a terminator
    // is fine. The result is terminated within N: a width of 21 into char[21] copies at most 20
    // characters.
    const size_t n = strnlen(from, width < N ? width : N - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

std::string Text(int n, int width = 255) {
    char buf[256] = {};
    LoadTextString(Cp().main, Cp().instance, n, buf, width + 1);
    return buf;
}

void ErrorBox(int text) {
    char t[256] = {}, c[256] = {};
    ZRGetStringTxt(text, t, 255);
    ZRGetStringTxt(578, c, 255);
    MessageBox(nullptr, t, c, MB_OK | MB_ICONSTOP);
}

void EmptySamples(CurveSlot& s) {
    // kNoValue marks a gap; WriteDataRow leaves such samples out of the log.
    for (float& v : s.samples) v = kNoValue;
}

// A record of the store into a zeroed buffer; false when the store has none.
template <class Record>
bool ReadRecord(GlobalStructHandle h, Record& r) {
    r = Record{};
    return h != 0 && ZRGlobalGetStructC(h, &r, sizeof r) == 0;
}

void OnCurve(GlobalStructHandle h) {
    Curveplot& c = Cp();
    TrendCurveRecord r;
    if (!ReadRecord(h, r)) return;  // no record behind the handle
    if (r.curveIndex == 255) {
        // The log dialog, when open, comes to the front instead of the trend window.
        if (c.trend) SetForegroundWindow(c.logDialog ? c.logDialog : c.trend);
        return;
    }
    if (r.curveIndex < 0 || r.curveIndex >= kCurves) return;  // only eight slots
    if (r.curveIndex == 0) {
        // DialogBox below does not return until the trend window ends, so a second start record
        // during that time must not open another one.
        if (c.trend) return;  // the display runs already
        c.entry = 0;
        ValueIntake(c.curves[0], r);
        EmptySamples(c.curves[0]);
        CopyText(c.curves[0].name, r.name, 21);
        c.startRecord = h;
        DialogBox(c.instance, MAKEINTRESOURCE(IDD_TREND), c.main, DlgVisTrend);
        // The pointer is cleared before the closing messages go out, so that a later OnClose
        // closes the main window directly.
        c.trend = nullptr;
        if (c.client && IsWindow(c.client))
            PostMessage(c.client, WM_SVC_NOTIFY, reinterpret_cast<WPARAM>(c.main), MAKELONG(h, kTrendClose));
        PostMessage(c.main, WM_CLOSE, 0, 0);
        return;
    }
    // A further curve takes the next slot; a ninth has none.
    if (c.lastCurve + 1 >= kCurves) return;
    // entry tells OnSource which slot the next source record belongs to, so a source has to follow
    // its curve record. The name goes to the counted slot lastCurve and the value to slot
    // curveIndex, which agree when the curves arrive in the order 1, 2, 3.
    c.entry = static_cast<uint8_t>(r.curveIndex);
    ++c.lastCurve;
    EmptySamples(c.curves[c.lastCurve]);
    CopyText(c.curves[c.lastCurve].name, r.name, 21);
    c.redraw = true;
    ValueIntake(c.curves[r.curveIndex], r);
}

void OnValue(GlobalStructHandle h) {
    TrendCurveRecord r;
    if (!ReadRecord(h, r) || r.curveIndex < 0 || r.curveIndex >= kCurves) return;
    ValueIntake(Cp().curves[r.curveIndex], r);
}

void OnClose() {
    Curveplot& c = Cp();
    // The log dialog is told first, then the trend window. The main window is not closed here
    // while the trend window exists: OnCurve does that once DialogBox has returned.
    if (c.logDialog) PostMessage(c.logDialog, WM_COMMAND, IDCANCEL, 0);
    if (c.trend) {
        PostMessage(c.trend, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    PostMessage(c.main, WM_CLOSE, 0, 0);
}

void OnTitle(GlobalStructHandle h) {
    TrendTitleRecord r;
    const bool read = ReadRecord(h, r);
    // The title record is used up here and deleted even when it could not be read; curve and value
    // records are left in the store.
    if (h) ZRGlobalDeleteStructC(h);
    if (!read) return;
    r.text[132] = '\0';
    Curveplot& c = Cp();
    c.title = c.mainTitle + " - " + r.text;
    if (c.trend) SetWindowText(c.trend, c.title.c_str());
}

void OnSource(GlobalStructHandle h) {
    Curveplot& c = Cp();
    Sleep(100);
    TrendCurveSource r;
    const bool read = ReadRecord(h, r);
    if (h) ZRGlobalDeleteStructC(h);
    if (!read || c.entry >= kCurves) return;
    TrendCurveSource& s = c.sources[c.entry];
    s = TrendCurveSource{};
    CopyText(s.gateway, r.gateway, 7);
    CopyText(s.controller, r.controller, 7);
    s.blockType = r.blockType;
    s.blockNo = r.blockNo;
    s.parNo = r.parNo;
    CopyText(s.idCode, r.idCode, 16);
    s.parType = r.parType;
    CopyText(s.parText, r.parText, 31);
    CopyText(s.parDefText, r.parDefText, 31);
    AddSourceLine(s, c.curves[c.entry].name);
}

}  // namespace

// The text wins over the binary value when it is not empty. It is converted before it is
// shortened, so "12.3456" gives the value 12.3456 but the display text "12.34". A point after the
// fifth character needs no cut, since eight characters leave at most two decimals there. With an
// empty text, 21.5 is shown as "21.5" padded to eight characters.
void ValueIntake(CurveSlot& slot, const TrendCurveRecord& r) {
    char text[9] = {};
    std::memcpy(text, r.valueText, 8);
    if (text[0]) {
        slot.value = static_cast<float>(std::strtod(text, nullptr));
        const char* point = static_cast<const char*>(std::memchr(text, '.', 5));
        if (point && point - text < 5 && std::strlen(text) > static_cast<size_t>(point - text + 3))
            text[point - text + 3] = '\0';
        std::snprintf(slot.valueText, sizeof slot.valueText, "%s", text);
    } else {
        std::snprintf(slot.valueText, sizeof slot.valueText, "%8.1f", r.value);
        slot.value = r.value;
    }
}

// Two sets of eight colours fill entries 0 to 7 and 8 to 15. The hex number is used directly as a
// COLORREF, whose lowest byte is red, so "FF0000" is blue. A list that ends early leaves the
// remaining entries of its set as they were.
void ReadCurveColours() {
    const char* def = "FF0000,0000FF,00FF00,7F0000,00007F,007F00,BEBE00,FF00FF,FFFF00,007F7F,7F007F,7F7F7F,000000";
    for (int k = 0; k < 2; ++k) {
        char key[16], text[120] = {};
        std::snprintf(key, sizeof key, "CurveColor%u", k + 1);
        GetPrivateProfileString("HISTVIEW", key, def, text, sizeof text, TeskIniFile());
        const char* p = text;
        for (int i = 0; i < kCurves; ++i) {
            char* end = nullptr;
            Cp().colours[k * 8 + i] = static_cast<COLORREF>(std::strtoul(p, &end, 16));
            if (!end || !*end) break;
            p = end + 1;
        }
    }
}

LRESULT CALLBACK ProtoWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Curveplot& c = Cp();
    switch (msg) {
        case WM_SVC_FIND:
            if (HIWORD(lParam) == kSvcTrend) {
                c.client = reinterpret_cast<HWND>(static_cast<UINT_PTR>(LOWORD(wParam)));
                PostMessage(c.client, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0x8000, kSvcTrend));
            }
            break;
        case WM_SVC_NOTIFY: {
            const auto h = static_cast<GlobalStructHandle>(LOWORD(lParam));
            switch (HIWORD(lParam)) {
                case kTrendCurve: OnCurve(h); return 0;
                case kTrendValue: OnValue(h); return 0;
                case kTrendClose: OnClose(); return 0;
                case kTrendTitle: OnTitle(h); return 0;
                case kTrendSource: OnSource(h); return 0;
                default: break;
            }
            break;
        }
        case WM_CREATE:
            ReadCurveColours();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_PAINT:
            // Without validation Windows would keep sending WM_PAINT.
            ValidateRect(hwnd, nullptr);
            return 0;
        case WM_SIZE:
            return 0;
        case WM_QUERYOPEN:
            // Zero refuses to open the window from its icon.
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool CurveplotStart(HINSTANCE instance) {
    Curveplot& c = Cp();
    c.instance = instance;
    const short init = ZRServerInitC();
    if (init == 1 || init == 2) return false;
    WNDCLASS wc{};
    wc.style = CS_NOCLOSE | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ProtoWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_CURVEPLOT));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClass;
    if (!GetClassInfo(instance, kClass, &wc) && !RegisterClass(&wc)) ErrorBox(579);
    DbOpenC("ZRLOG", 0);
    // The window is created without a title because Text() loads its strings with Cp().main, which
    // must be set first.
    c.main = CreateWindowEx(0, kClass, "", WS_OVERLAPPED | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr, nullptr, instance,
                            nullptr);
    c.mainTitle = Text(1, 15);
    c.title = c.mainTitle;
    if (c.main) SetWindowText(c.main, c.title.c_str());
    char version[10] = {};
    GetVersionInfoString("curveplot.exe", 3, 1, version, sizeof version);
    RegisterApplication(kClass, c.main, 0, (c.title + " " + Text(2, 10) + " " + version).c_str());
    if (!c.main) ErrorBox(580);
    Pgrs000RegisterClasses(0, instance);
    return c.main != nullptr;
}

void CurveplotEnd() {
    UnregisterApplication(kClass);
    DbCloseAllC();
    ZRServerUnInitC();
}
