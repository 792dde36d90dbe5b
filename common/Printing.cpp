// Line printing on one of the nine configured printers: one open printer
// per program, lines counted per page, jobs separated by a page break or,
// on continuous forms, by blank lines or one end-of-page character.
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "ZR32.h"
#include "zrplatform/print.h"

namespace {

struct Printer {
    HDC dc = nullptr;
    bool open = false;
    int lineHeight = 0;
    int linesPerPage = 0;
    int line = 0;
    bool pageBreak = true;
    bool form = false;
    int jobDistance = 0;
};
Printer g;

// Device settings with which every later opening creates its device
// context (none: each printer's own settings).
bool g_haveSettings = false;
DEVMODEA g_settings{};

// The end-of-page character of continuous-form printers.
const char kEndOfPage[] = "\x80";

struct PrinterKey {
    const char* key;
    bool form;
};

// Key of [Printers] and form flag of printer numbers 1 to 9 (4: WIN.INI).
PrinterKey KeyOf(int number) {
    static const PrinterKey keys[] = {{"RAPPORTPRINTER", true}, {"ALARMPRINTER", false}, {"SYSTEMPRINTER", false},
                                      {nullptr, true},          {"REMOTEPRINTER1", false}, {"REMOTEPRINTER2", false},
                                      {"REMOTEPRINTER3", false}, {"REMOTEPRINTER4", false}, {"CURVEPRINTER", true}};
    return keys[number - 1];
}

std::string Trimmed(std::string s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void Split(const std::string& entry, std::string& device, std::string& driver, std::string& port) {
    const size_t a = entry.find(',');
    device = Trimmed(entry.substr(0, a));
    if (a == std::string::npos) return;
    const size_t b = entry.find(',', a + 1);
    driver = Trimmed(entry.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    if (b != std::string::npos) port = Trimmed(entry.substr(b + 1));
}

// Line height and lines per page with the font selected into the printer.
void Measure() {
    TEXTMETRIC tm{};
    GetTextMetrics(g.dc, &tm);
    g.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    if (g.lineHeight <= 0) g.lineHeight = 1;
    POINT page{};
    Escape(g.dc, GETPHYSPAGESIZE, 0, nullptr, &page);
    g.linesPerPage = page.y / g.lineHeight - 6;
    if (g.linesPerPage < 1) g.linesPerPage = 1;
}

int LineOut(const char* text, int length) {
    return TextOut(g.dc, 0, g.line * g.lineHeight, text, length) ? 0 : 2;
}

}  // namespace

int Prnt000OpenPrinter(int number, const char* iniFile) {
    if (g.open) return 2;
    if (number < 1 || number > 9) return 3;
    const PrinterKey k = KeyOf(number);
    char entry[81] = {};
    if (k.key) GetPrivateProfileString("Printers", k.key, "", entry, sizeof entry, iniFile);
    int result = 0;
    if (!entry[0]) {
        GetProfileString("windows", "DEVICE", "", entry, sizeof entry);
        if (!entry[0]) return 3;
        if (k.key) result = 1;
    }
    std::string device, driver, port;
    Split(entry, device, driver, port);
    g.dc = CreateDC(driver.c_str(), device.c_str(), port.c_str(), g_haveSettings ? &g_settings : nullptr);
    if (!g.dc) return 3;
    Measure();
    g.line = 0;
    char brk[16] = {};
    GetProfileString(device.c_str(), "PageBreak", "Yes", brk, sizeof brk);
    g.pageBreak = !(brk[0] == 'N' || brk[0] == 'n');
    g.form = k.form;
    g.jobDistance = !g.pageBreak && !g.form
                        ? static_cast<int>(GetPrivateProfileInt("Printers", "PrintJobDistance", 5, iniFile))
                        : 0;
    g.open = true;
    return result;
}

void Prnt000SetDeviceSettings(const DEVMODEA* settings) {
    g_haveSettings = settings != nullptr;
    g_settings = settings ? *settings : DEVMODEA{};
}

int Prnt000ClosePrinter() {
    if (!g.dc) {
        g.open = false;
        return 0;
    }
    const BOOL ok = DeleteDC(g.dc);
    g = Printer{};
    return ok ? 0 : 1;
}

int Prnt000StartDoc(const char* documentName) {
    if (!g.open) return 1;
    DOCINFO di{};
    di.cbSize = sizeof di;
    di.lpszDocName = documentName;
    SetAbortProc(g.dc, Prnt000AbortProc);
    if (StartDoc(g.dc, &di) <= 0) {
        g.open = false;
        return 1;
    }
    StartPage(g.dc);
    g.line = 0;
    return 0;
}

int Prnt000PrintLine(const char* text, int length) {
    if (!g.open) return 2;
    if (LineOut(text ? text : "", length) != 0) return 2;
    ++g.line;
    if (g.line < g.linesPerPage) return 0;
    if (g.form && !g.pageBreak) LineOut(kEndOfPage, 1);
    if (EndPage(g.dc) <= 0) return 2;
    StartPage(g.dc);
    g.line = 0;
    return 1;
}

int Prnt000PrintLines(const void* firstNode) {
    int rc = 0;
    for (const uint8_t* node = static_cast<const uint8_t*>(firstNode); node;) {
        const char* text = reinterpret_cast<const char*>(node + 4);
        rc = Prnt000PrintLine(text, static_cast<int>(strnlen(text, 151)));
        if (rc == 2) return rc;
        const uint8_t* next = nullptr;
        std::memcpy(&next, node + 155, sizeof next);
        node = next;
    }
    return rc;
}

int Prnt000NewPage() {
    if (!g.open) return 1;
    if (!g.pageBreak) LineOut(kEndOfPage, 1);
    if (EndPage(g.dc) <= 0) return 1;
    g.line = 0;
    return StartPage(g.dc) > 0 ? 0 : 1;
}

int Prnt000EndDoc() {
    if (!g.open) return 1;
    if (!g.pageBreak) {
        if (g.form) {
            LineOut(kEndOfPage, 1);
        } else {
            for (int i = 0; i < g.jobDistance; ++i) {
                LineOut("\r", 1);
                ++g.line;
            }
        }
    }
    const bool pageOk = EndPage(g.dc) > 0;
    const bool docOk = EndDoc(g.dc) > 0;
    g.line = 0;
    return pageOk && docOk ? 0 : 1;
}

int Prnt000GetLinesPerPage() { return g.open ? g.linesPerPage : 0; }
int Prnt000GetLineNo() { return g.line; }
int Prnt000GetJobDistance() { return g.open ? g.jobDistance : 0; }
HDC Prnt000GetDC() { return g.dc; }

LONG Prnt000GetPageSize() {
    if (!g.open) return 0;
    return MAKELONG(GetDeviceCaps(g.dc, HORZRES), GetDeviceCaps(g.dc, VERTRES));
}

LONG Prnt000GetPageChars() {
    if (!g.open) return 0;
    TEXTMETRIC tm{};
    GetTextMetrics(g.dc, &tm);
    const int columns = tm.tmAveCharWidth > 0 ? GetDeviceCaps(g.dc, HORZRES) / tm.tmAveCharWidth : 0;
    return MAKELONG(columns, GetDeviceCaps(g.dc, VERTRES) / g.lineHeight);
}

HFONT Prnt000SelectFont(HDC dc, int points, int weight, BYTE pitchAndFamily, const char* face) {
    LOGFONT lf{};
    lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_CHARACTER_PRECIS;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (face) std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    HFONT font = CreateFontIndirect(&lf);
    if (font) SelectObject(dc, font);
    // The open printer's lines follow its new font.
    if (font && g.open && dc == g.dc) Measure();
    return font;
}

BOOL CALLBACK Prnt000AbortProc(HDC, int) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return TRUE;
}
