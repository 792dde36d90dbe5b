// Page services of the printed pages: margins, the line cursor, the page
// header, the column heads of curve information and two dialog helpers.
#include <cstdio>
#include <zrplatform/tz.h>
#include <cstring>
#include <ctime>
#include <string>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GraphPaint.h"
#include "Survey.h"
#include "ZR32.h"
#include "ZRTBRUG.h"

// Lays out printed pages by measuring the font selected in the device context and moving a shared
// line cursor, PrintLineY, down the page. The margins must be set first, because the cursor starts
// at TopMargin and the full-page test uses BottomMargin. Printing code asks for a new page before
// it writes, advances the cursor by whole lines and draws text at it. The page header stands apart
// from this: it draws where it is told and counts the page.
int16_t LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
int16_t PrintLineY = 0;

namespace {

TEXTMETRIC Metrics(HDC dc) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return tm;
}

}  // namespace

// The size is the longest text wanted, without the null; the string is then cut to the length
// actually loaded.
std::string SurveyText(int id, int size) {
    std::string s(static_cast<size_t>(size) + 1, '\0');
    LoadTextString(g_MainWindow, nullptr, id, s.data(), size + 1);
    s.resize(std::strlen(s.c_str()));
    return s;
}

// Gives 0 when the text cannot be measured, as the size starts out zeroed.
int SurveyTextWidth(HDC dc, const std::string& t) {
    SIZE s{};
    GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &s);
    return s.cx;
}

// The results depend on the selected font, so the print font has to be in the context before the
// call. A line height of 50 and an average width of 25 give left 200, right 125, top 100 and
// bottom 150.
void SetPrintMargins(HDC dc) {
    const TEXTMETRIC tm = Metrics(dc);
    LeftMargin = static_cast<int16_t>(8 * tm.tmAveCharWidth);
    RightMargin = static_cast<int16_t>(5 * tm.tmAveCharWidth);
    TopMargin = static_cast<int16_t>(2 * tm.tmHeight);
    BottomMargin = static_cast<int16_t>(3 * tm.tmHeight);
    g_PrintMargins[0] = LeftMargin;
    g_PrintMargins[1] = RightMargin;
    g_PrintMargins[2] = TopMargin;
    g_PrintMargins[3] = BottomMargin;
}

void ResetPrintLine(HDC) { PrintLineY = TopMargin; }
int GetPrintLineHeight(HDC dc) { return Metrics(dc).tmHeight; }
int GetPrintCharsWidth(HDC dc, int n) { return n * Metrics(dc).tmAveCharWidth; }
int AdvancePrintLines(HDC dc, int n) {
    PrintLineY = static_cast<int16_t>(PrintLineY + n * GetPrintLineHeight(dc));
    return PrintLineY;
}

// The returned font is the one that was selected before. Callers select it again and delete the
// font made here, as in DeleteObject(SelectObject(dc, old)).
HFONT CreatePrintFont(HDC dc, int points, int weight, int pitchAndFamily, const char* face) {
    return SelectPointFont(dc, points, weight, pitchAndFamily, face);
}

// With a page height of 3000 and a bottom margin of 150, a cursor at 2850 still fits and 2851
// starts a new page. The font is made anew for that page and the caller's kept handle is replaced,
// so the caller must restore through the pointer. The return value 1 tells the caller to print its
// page top again.
int NewPageIfFull(HDC dc, HFONT* kept) {
    if (PrintLineY <= GetDeviceCaps(dc, VERTRES) - BottomMargin) return 0;
    if (kept && *kept) DeleteObject(SelectObject(dc, *kept));
    EndPage(dc);
    StartPage(dc);
    HFONT previous = CreatePrintFont(dc, 8, 700, FIXED_PITCH, g_DefaultFontFace);
    if (kept) *kept = previous;
    ResetPrintLine(dc);
    return 1;
}

int PrintPageHeader(HDC dc, int x, int y, int rightEdge, int* pageNo) {
    ZRTBRUG user{};
    char key[32] = {};
    std::string name, initials;
    // The first user record supplies the name and initials; when the read fails, both print empty.
    if (DbGetC("ZRTBRUG", 0, key, sizeof key, &user, sizeof user, DbOpGetFirst, 0) == 0) {
        name.assign(user.szBrugNavn, strnlen(user.szBrugNavn, sizeof user.szBrugNavn));
        initials.assign(user.szBrugInit, strnlen(user.szBrugInit, sizeof user.szBrugInit));
    }
    time_t t = time(nullptr);
    struct tm n {};
    zrm_localtime(&t, &n);
    char y4[16], mo[16], d[16], h[16], mi[16];
    std::snprintf(y4, sizeof y4, "%04d", n.tm_year + 1900);
    std::snprintf(mo, sizeof mo, "%02d", n.tm_mon + 1);
    std::snprintf(d, sizeof d, "%02d", n.tm_mday);
    std::snprintf(h, sizeof h, "%02d", n.tm_hour);
    std::snprintf(mi, sizeof mi, "%02d", n.tm_min);
    char line[256];
    std::snprintf(line, sizeof line, "%s: %-s  [%s]  %4s.%2s.%2s  %2s:%2s   ", SurveyText(1010, 40).c_str(), name.c_str(),
                  initials.c_str(), y4, mo, d, h, mi);
    const UINT old = SetTextAlign(dc, TA_LEFT | TA_TOP);
    PrintText(dc, x, y, line);
    const int width = SurveyTextWidth(dc, line);
    // Raised before printing, so a counter that starts at 0 gives page 1.
    ++*pageNo;
    char page[64];
    std::snprintf(page, sizeof page, "%-s %4u", SurveyText(1011, 41).c_str(), static_cast<unsigned>(*pageNo & 0xFFFF));
    PrintText(dc, rightEdge - SurveyTextWidth(dc, page) - GetPrintCharsWidth(dc, 3), y, page);
    SetTextAlign(dc, old);
    return width & 0xFFFF;
}

int PrintPageHeaderLine(HDC dc, int x, int y, int right, int* page) { return PrintPageHeader(dc, x, y, right, page); }

void PrintCurveInfoHeads(HDC dc, int x, int columnX, int y, int columnWidth, uint32_t flags) {
    DrawLegendHeading(dc, x, columnX, y, columnWidth, flags);
}

void PrintText(HDC dc, int x, int y, const char* text) { TextOut(dc, x, y, text, static_cast<int>(std::strlen(text))); }

// The buffer must hold 8 bytes: seven characters and the null. Without an entry in the INI file
// the address is "255:124".
void ReadPcSystemAddress(char* buffer) {
    char text[16] = {};
    GetPrivateProfileString("PC", "PCSysAdr", "255:124", text, sizeof text, GetINIFullPath("MLNK.INI"));
    std::snprintf(buffer, 8, "%.7s", text);
}

void SetDlgItemReal(HWND dialog, int id, double value, int width, int precision, int rightAlign) {
    char text[64];
    std::snprintf(text, sizeof text, rightAlign ? "%*.*f" : "%-*.*f", width, precision, value);
    // Cuts the blanks that left alignment adds behind the number. 3.14159 with width 8 and
    // precision 2 becomes "3.14", or the same with four leading blanks when aligned right.
    for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' ';) text[--n] = 0;
    SetDlgItemText(dialog, id, text);
}
