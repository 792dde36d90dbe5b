// The picture on one printed page: two header lines, then the picture as
// the view shows it, scaled to the page width.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Helpers.h"
#include "MainFrm.h"
#include "VuvudView.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTBRUG.h"
#include "zrplatform/printdlg.h"

namespace {

// Shared by PrintAbortProc and PrintPicture, which clears it before each job.
bool g_printAbort = false;

// GDI calls this while it spools. Pumping the waiting messages keeps the program's windows alive
// meanwhile; FALSE cancels the job, which happens once a positive error code has set the flag.
BOOL CALLBACK PrintAbortProc(HDC, int error) {
    MSG msg;
    while (!g_printAbort && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (error > 0) g_printAbort = true;
    return !g_printAbort;
}

// The printer the user chooses in the print dialog; none on Cancel.
HDC ChoosePrinter(HWND owner) {
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
    const BOOL ok = PrintDlg(&pd);
    // Both handles belong to the caller after PrintDlg; only the device context is passed on, for
    // PrintPicture to delete.
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (!ok && pd.hDC) {
        DeleteDC(pd.hDC);
        return nullptr;
    }
    return ok ? pd.hDC : nullptr;
}

// Text 413, then name and initials from the first ZRTBRUG row, or text 70 when no row can be read,
// and at the end date and time.
std::string PrintedBy() {
    std::string line = VuvudText(413) + " ";
    ZRTBRUG user{};
    unsigned char buf[256] = {};
    if (DbRelGet("ZRTBRUG", 0, buf, sizeof buf, DbOpGetFirst, 0, 0) == 0) {
        std::memcpy(&user, buf, std::min(sizeof user, sizeof buf));
        line += std::string(user.szBrugNavn, strnlen(user.szBrugNavn, sizeof user.szBrugNavn)) + " [" +
                std::string(user.szBrugInit, strnlen(user.szBrugInit, sizeof user.szBrugInit)) + "] ";
    } else {
        line += VuvudText(70);
    }
    DateTimeText t{};
    GetTimeStamp(reinterpret_cast<char*>(&t));
    char when[40];
    std::snprintf(when, sizeof when, " %s-%s-%s %s:%s", t.szYear, t.szMonth, t.szDay, t.szHour, t.szMinute);
    return line + when;
}

}  // namespace

// Draws the composed picture into a screen bitmap through OnDraw, reads its pixels as 24 bit rows
// and stretches them onto the printer. The scroll position plays no part, since only OnPaint
// applies it.
void CVuvudView::PrintPicture() {
    HDC printer = ChoosePrinter(m_hWnd);
    if (!printer) return;
    const std::string document = VuvudText(411) + " - " + VuvudText(128);
    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = document.c_str();
    g_printAbort = false;
    if (SetAbortProc(printer, PrintAbortProc) <= 0 || StartDoc(printer, &info) <= 0) {
        AbortDoc(printer);
        DeleteDC(printer);
        return;
    }
    const std::string line1 = VuvudText(128) + ": " + (m_pFrame ? m_pFrame->m_pictureName : "") + " " +
                              (m_pFrame ? m_pFrame->m_pictureTitle : "");
    const std::string line2 = PrintedBy();
    StartPage(printer);
    CRect objects;
    if (m_pZrcObj) m_pZrcObj->GetMinVuvudSize(&objects);
    // right and bottom are used, not the width, since the objects need not begin at 0: objects
    // reaching 700 beside a background 640 wide give 700.
    const int w = std::max<int>(std::max<int>(objects.right, 0), m_background.Width());
    const int h = std::max<int>(std::max<int>(objects.bottom, 0), m_background.Height());
    HDC screen = ::GetDC(m_hWnd);
    // Made from the screen's context, because a bitmap compatible with a fresh memory context
    // would be monochrome.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(w, 1), std::max(h, 1));
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = bitmap ? SelectObject(mem, bitmap) : nullptr;
    if (old) {
        OnDraw(CDC::FromHandle(mem));
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        bmi.bmiHeader.biHeight = h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 24;
        // Bitmap rows fill whole groups of four bytes: 101 pixels are 303 bytes, rounded up to
        // 304.
        bmi.bmiHeader.biSizeImage = static_cast<DWORD>(((w * 3 + 3) & ~3) * h);
        // GetDIBits requires that the bitmap is not selected into a device context.
        SelectObject(mem, old);
        std::vector<unsigned char> pixels(bmi.bmiHeader.biSizeImage);
        GetDIBits(mem, bitmap, 0, static_cast<UINT>(h), pixels.data(), &bmi, DIB_RGB_COLORS);
        // One factor for both directions keeps the proportions: 4960 printer dots over 640 pixels
        // give 7.75.
        const double scale = static_cast<double>(GetDeviceCaps(printer, HORZRES)) / std::max(w, 1);
        // Eight points in printer dots, 67 at 600 dpi; the minus sign asks for character height
        // instead of cell height.
        HFONT font = CreateFont(-MulDiv(8, GetDeviceCaps(printer, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                ANSI_CHARSET, 0, 0, 0, 0, "arial");
        HGDIOBJ oldFont = SelectObject(printer, font);
        TextOut(printer, 10, 0, line1.c_str(), static_cast<int>(line1.size()));
        TextOut(printer, 10, 80, line2.c_str(), static_cast<int>(line2.size()));
        SelectObject(printer, oldFont);
        DeleteObject(font);
        StretchDIBits(printer, 0, 160, static_cast<int>(w * scale), static_cast<int>(h * scale), 0, 0, w, h,
                      pixels.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
        EndPage(printer);
        EndDoc(printer);
    } else {
        AbortDoc(printer);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(mem);
    ::ReleaseDC(m_hWnd, screen);
    DeleteDC(printer);
}
