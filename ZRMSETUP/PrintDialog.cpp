// The printout of the configuration: the listing of the working record with
// the settings dialog's own labels, shown in a list and printed on the report
// printer with a header line on every page.
#include <zrplatform/tz.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "CommonHelpers.h"
#include "SetupDialogs.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "zrplatform/profile.h"

using namespace setupdlg;

namespace {

const char kSeparator[] = "////////////////////////////////////////";

// Appends to list box 101 of the print dialog and reads captions from the settings dialog behind
// it. It keeps only the two window handles, so it is of use just while both windows exist; the
// lines stay in the list box, where SetupPrintOut reads them back.
class Listing {
public:
    Listing(HWND dialog, HWND settings) : dialog_(dialog), settings_(settings) {}
    void Line(const std::string& text) { ListAdd(dialog_, 101, text); }
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // vsnprintf stops at 511 characters plus the terminator, so an overlong text shortens the
        // line instead of overrunning the buffer.
        char line[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        Line(line);
    }
    // What the settings dialog's control n shows.
    std::string Label(int n) const { return settings_ ? Text(settings_, n) : std::string(); }
    static std::string T(int n) { return SetupText(n); }
    static std::string Flag(long on) { return SetupText(on ? 293 : 292); }
    void Separated(const std::string& title) {
        Line(kSeparator);
        Line(title);
        Line(kSeparator);
    }

private:
    HWND dialog_, settings_;
};

// Port 0 means no port and gives "None " whatever host says. The callers pad the result to five
// columns, which "COM " with its four characters needs.
std::string PortColumn(const LineSetting& l, bool host) {
    return l.Port ? (host ? "Host " : "COM ") : "None ";
}

// Port 0 leaves the number blank and 255 shows as 1. Together with PortColumn a row reads "None",
// "COM  3" for port 3, or "Host 1" for 255 on a host line.
std::string NumberColumn(const LineSetting& l) {
    return l.Port ? std::to_string(l.Port == 255 ? 1 : l.Port) : std::string();
}

// Finds the slot by its Number, not by its position, and skips slots without a name. The result
// points into w or to a literal, so it holds only as long as the InitiateBlock of w is left alone.
const char* InitiateName(const SetupConfig& w, int number) {
    for (const InitiateString& s : w.InitiateBlock)
        if (s.Number == number && s.Name[0]) return s.Name;
    return "";
}

}  // namespace

// Rounds the body down to whole groups of four lines and adds three lines for the page head. 66
// lines give (63 / 4) * 4 + 3 = 63; fewer than 7 lines give 3, which leaves no body at all, and
// SetupPrintOut has to allow for that.
int SetupPrintPageLength(int lines) { return ((lines - 3) / 4) * 4 + 3; }

// Lists the working record, not what is stored, so edits that have reached Setup().work show up
// here. The order of the calls is the order on paper, because SetupPrintOut prints the list box
// line by line.
void SetupPrintList(HWND dialog) {
    const SetupConfig& w = Setup().work;
    // The parent must be the settings dialog, since the captions are read from its controls by
    // number. Without a parent the captions and the title come out empty, but the values are still
    // listed.
    HWND settings = GetParent(dialog);
    Listing L(dialog, settings);
    // label reads a control of the settings dialog while t reads a text by its number, so the same
    // number means different things: label(324) and t(324) are unrelated.
    auto label = [&](int n) { return L.Label(n); };
    auto t = [](int n) { return Listing::T(n); };
    auto flag = [](long on) { return Listing::Flag(on); };
    char title[128] = {};
    if (settings) GetWindowText(settings, title, sizeof title);
    L.Separated(title);
    L.Format("%-28.28s   %s:%s", label(315).c_str(), w.PCNet, w.PCNode);
    L.Line(" ");
    L.Line(label(319));
    L.Format("  %-28s %-6s  %-28s %d", label(307).c_str(), flag(w.AlarmSound).c_str(), label(312).c_str(),
             w.AlarmBeepLength);
    // The width 65 puts a lone value under the second value of the two-column lines: 2 + 65 + 1 =
    // 68 and 2 + 28 + 1 + 6 + 2 + 28 + 1 = 68.
    L.Format("  %-65s %d", label(320).c_str(), w.HistoricalData);
    L.Line("");
    L.Line(label(321));
    L.Format("  %-28s %-6s  %-28s %-6s", label(304).c_str(), flag(w.AlarmPrint).c_str(), label(310).c_str(),
             flag(w.PrnSpChanges).c_str());
    L.Format("  %-28s %-6s  %-28s %-6s", label(305).c_str(), flag(w.AlarmAcknoPrint).c_str(), label(325).c_str(),
             flag(w.PrintLogonLogoff).c_str());
    L.Format("  %-65s %d", label(322).c_str(), w.PrintJobDistance);
    L.Line("");
    L.Line(label(326));
    L.Format("  %-28s %-6s  %-28s %-6s", label(327).c_str(), flag(w.UseCallback).c_str(), label(328).c_str(),
             flag(w.bStartWithNewPage).c_str());
    L.Line("");
    L.Format("%-17s %16.16s     %-28s %-s", label(324).c_str(), label(323).c_str(), label(333).c_str(),
             label(334).c_str());
    // The style picks one of the texts 500 to 502; a value above 2 falls back to 500.
    L.Format("%-15s %20s", label(303).c_str(), t(500 + (w.FontStyle <= 2 ? w.FontStyle : 0)).c_str());
    L.Format("%-30s %-3s     %-28s %d", label(311).c_str(), flag(w.AutoStart).c_str(), label(503).c_str(),
             w.AutoStartDelay);
    L.Line("");
    L.Separated(t(294));
    L.Line(t(295));
    static const int torlink[] = {20, 35, 55, 75}, remote[] = {2, 5, 10, 15, 20}, password[] = {5, 15, 30, 60, 120};
    // The record stores positions in these tables, not the values themselves: a TORLINKTimeOut of
    // 2 prints 55. A position outside the table prints the first entry, so a bad record cannot
    // read past the end.
    auto pick = [](const int* table, int n, int i) { return i >= 0 && i < n ? table[i] : table[0]; };
    L.Format("  %-40s %d", t(296).c_str(), pick(torlink, 4, w.TORLINKTimeOut));
    L.Format("  %-40s %d", t(297).c_str(), pick(remote, 5, w.RemoteTimeOut));
    L.Format("  %-40s %d", t(298).c_str(), pick(password, 5, w.PasswordTimeOut));
    L.Format("  %-40s %d", t(390).c_str(), w.CyclicDelay);
    L.Line("");
    L.Line(t(299));
    L.Format("  %-40s %s", t(333).c_str(), flag(w.HideAlarmPopUpWindow).c_str());
    L.Format("  %-40s %d", t(328).c_str(), w.MaxRetries);
    L.Line("");
    L.Line(t(301));
    L.Format("  %-40s %s", t(302).c_str(), flag(w.DisplayPhoneNo).c_str());
    L.Format("  %-40s %s", t(303).c_str(), flag(w.DisplayComWindow).c_str());
    L.Line("");
    L.Line(t(324));
    L.Format("  %-40s %02d:%02d", t(325).c_str(), w.CollectHour, w.CollectMinute);
    // The weekday texts start at 90, so day 3 prints text 93; a day outside 0 to 6 prints text 90.
    // Without weekly collection the day is left out and the line shows the "off" text.
    if (w.WeeklyCollect)
        L.Format("  %-40s %s", t(330).c_str(), t(90 + (w.CollectDay >= 0 && w.CollectDay <= 6 ? w.CollectDay : 0)).c_str());
    else
        L.Format("  %-40s %s", t(329).c_str(), flag(0).c_str());
    L.Format("  %-40s %d", t(326).c_str(), w.TrigDelay);
    L.Format("  %-40s %s", t(327).c_str(), flag(w.DropLine).c_str());
    L.Format("  %-40s %s", t(385).c_str(), flag(w.RealTimeBackup).c_str());
    L.Line("");
    L.Line(t(380));
    L.Format("  %-40s %d:00", t(381).c_str(), w.DeleteTime);
    if (w.SelClrZRAPer)
        L.Format("  %-40s", t(382).c_str());
    else
        L.Format("  %-40s %d %-10s", t(383).c_str(), w.ZRMKeepTime, t(384).c_str());
    L.Line("");
    L.Line(t(304));
    // The comparison ignores case, so "all" and "ALL" both choose text 306; every other content
    // chooses 305.
    L.Format("  %-45s", t(strcasecmp(w.Aktiv, "ALL") == 0 ? 306 : 305).c_str());
    L.Format("  %-40s %s", t(332).c_str(), flag(w.NotActiv).c_str());
    // Whole division drops the remainder: a Time of 150 prints 2.
    L.Format("  %-40s %ld", t(307).c_str(), static_cast<long>(w.Time / 60));
    L.Format("  %-40s %s", t(308).c_str(), flag(w.UsePassword).c_str());
    L.Line("");
    L.Line(t(391));
    L.Format("  %-40s %s", t(392).c_str(), flag(w.HarddiskCache).c_str());
    L.Line("");
    L.Separated(t(309));
    L.Format("%-20s %-15s", t(315).c_str(), t(312).c_str());
    // Channels of this group start at 10. PortCount says how many are in use and 18 is the last
    // one listed: with a count of 3 the rows are channels 10, 11 and 12.
    for (int c = 10; c <= 18 && c - 10 < PortCount(w.PortArray, 0); ++c) {
        const LineSetting& l = w.Lines[c];
        L.Format("%-10s, %-5s%-2s, %s", LineName(c), PortColumn(l, false).c_str(), NumberColumn(l).c_str(), l.Speed);
    }
    L.Line("");
    L.Line(kSeparator);
    L.Format("%-20s %-10s %-10s %s", t(310).c_str(), t(312).c_str(), t(313).c_str(), t(314).c_str());
    auto modem = [&](int c) {
        const LineSetting& l = w.Lines[c];
        // Initiate serves as a position in InitiateBlock here, unlike the router lines below,
        // which go through InitiateName and match the slot's Number. A position past the end
        // prints an empty text.
        const char* init = l.Initiate < w.InitiateBlock.size() ? w.InitiateBlock[l.Initiate].Text : "";
        L.Format("%-10s, %-5s%-2s, %-10s %-10d %s", LineName(c), PortColumn(l, false).c_str(), NumberColumn(l).c_str(),
                 l.Speed, l.LifeTime, init);
    };
    // Channels from 20 and from 50 share one table and one row layout, but each group has its own
    // port count.
    for (int c = 20; c <= 28 && c - 20 < PortCount(w.PortArray, 1); ++c) modem(c);
    for (int c = 50; c <= 58 && c - 50 < PortCount(w.PortArray, 4); ++c) modem(c);
    L.Line("");
    L.Line(kSeparator);
    L.Format("%-20s %-10s %-10s %-15s", t(340).c_str(), t(312).c_str(), t(313).c_str(), t(341).c_str());
    for (int c = 30; c <= 38 && c - 30 < PortCount(w.PortArray, 2); ++c) {
        const LineSetting& l = w.Lines[c];
        L.Format("%-10s, %-5s%-2s, %-10s %-10d %s, %s, %s", LineName(c), PortColumn(l, false).c_str(),
                 NumberColumn(l).c_str(), l.Speed, l.LifeTime, l.IPaddr, l.GWaddr, l.SNaddr);
    }
    L.Line("");
    L.Line(kSeparator);
    L.Format("%-20s %-10s %-10s %-15s %-20s", t(360).c_str(), t(313).c_str(), t(362).c_str(), t(341).c_str(),
             t(361).c_str());
    // These three channels are listed even when no port is set; PortColumn gets host = true, so a
    // port in use reads "Host" instead of "COM".
    for (int c : {4, 7, 8}) {
        const LineSetting& l = w.Lines[c];
        L.Format("%-11s, %-5s%-2s, %-10d %-10s %-15s,%s", LineName(c), PortColumn(l, true).c_str(),
                 NumberColumn(l).c_str(), l.LifeTime, l.IPport, l.IPaddr, l.Command);
    }
    L.Line("");
    L.Line(kSeparator);
    L.Format("%-20s %-10s %-10s %-15s", t(350).c_str(), t(312).c_str(), t(313).c_str(), t(351).c_str());
    {
        const LineSetting& l = w.Lines[5];
        L.Format("%-10s, %-5s%-2s, %-10s %-10d %03d %s", LineName(5), PortColumn(l, false).c_str(),
                 NumberColumn(l).c_str(), l.Speed, l.LifeTime, w.NetAddr, t(352).c_str());
    }
    L.Line("");
    L.Line(kSeparator);
    L.Format("%-20s %-10s %-10s %-15s", t(370).c_str(), t(312).c_str(), t(371).c_str(), t(372).c_str());
    {
        const LineSetting& l = w.Lines[6];
        // For channel 6 the content of IPaddr is replaced by asterisks before it enters the list.
        // The printout is taken from the list, so the masking here covers the paper as well.
        const std::string pin(std::strlen(l.IPaddr), '*');
        L.Format("%-10s, %-5s%-2s, %-10s %-10s %s", LineName(6), PortColumn(l, false).c_str(), NumberColumn(l).c_str(),
                 l.Speed, pin.c_str(), l.GWaddr);
    }
    L.Line("");
    L.Separated(t(314));
    for (const InitiateString& s : w.InitiateBlock)
        if (s.Name[0]) L.Format("     %-16s: %s", s.Name, s.Text);
    L.Line("");
    L.Separated(t(316));
    L.Format("  %-10s  %-10s %-30s %s", t(317).c_str(), t(386).c_str(), t(318).c_str(), t(314).c_str());
    // RouterSave stores the own network at position 0 and the catch-all line last, and both are
    // left out here. With a RouterLineCount of 5 the loop lists entries 1 to 3; the size check
    // covers a count larger than the block.
    for (int n = 1; n <= w.RouterLineCount - 2 && n < static_cast<int>(w.RouterBlock.size()); ++n) {
        const RouterLine& r = w.RouterBlock[n];
        // A network takes 128 numbers, so dividing gives it back: a From of 641 prints as 005, and
        // a To of 765 does too.
        L.Format("  %03u->%03u  <%-10s> %-30s %-16s", static_cast<unsigned>(r.From / 128),
                 static_cast<unsigned>(r.To / 128), LineName(r.Channel), r.Phone, InitiateName(w, r.Initiate));
    }
}

// Prints what list box 101 holds, so SetupPrintList must have run before. Returns 1 only when the
// document cannot be started; a printer that does not open is reported by a message and returns 0,
// like a finished print.
int SetupPrintOut(HWND dialog) {
    char face[31] = {};
    GetPrivateProfileString("Fonts", "DefaultFont", "MS Sans Serif", face, sizeof face, TeskIniFile());
    const int opened = Prnt000OpenPrinter(1, TeskIniFile());
    // 0 and 1 both let the print go on. Result 2 needs the printer closed again before the
    // message; other results show text 319 and close nothing.
    if (opened != 0 && opened != 1) {
        if (opened == 2) Prnt000ClosePrinter();
        MessageBox(dialog, SetupText(opened == 2 ? 320 : 319).c_str(), "", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The font is made for the printer's device context, so the printer must be open by now. From
    // here on each way out has to delete the font.
    HFONT font = Prnt000SelectFont(Prnt000GetDC(), 10, FW_NORMAL, FIXED_PITCH, face);
    // The header: who prints, when.
    ZRTBRUG user{};
    // Question marks stand in the header when the table does not open or has no first record, so a
    // database failure does not stop the print.
    std::string name(20, '?'), initials(8, '?');
    if (DbOpenC("ZRTBRUG", 0) == 0) {
        if (DbGetC("ZRTBRUG", 0, nullptr, 0, &user, sizeof user, DbOpGetFirst, 0) == 0) {
            // strnlen keeps the copy inside the field even when a name fills it completely and has
            // no terminator.
            name.assign(user.szBrugNavn, strnlen(user.szBrugNavn, sizeof user.szBrugNavn));
            initials.assign(user.szBrugInit, strnlen(user.szBrugInit, sizeof user.szBrugInit));
        }
        DbCloseC("ZRTBRUG");
    }
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    zrm_localtime(&now, &tm);
    // The remainder keeps two digits of tm_year, which counts from 1900: 125 becomes "25". The
    // month needs + 1 at the call because tm_mon starts at 0.
    auto two = [](int v) {
        char s[4];
        std::snprintf(s, sizeof s, "%02d", v % 100);
        return std::string(s);
    };
    if (Prnt000StartDoc(SetupText(1).c_str()) != 0) {
        Prnt000ClosePrinter();
        if (font) DeleteObject(font);
        return 1;
    }
    const int page = SetupPrintPageLength(Prnt000GetLinesPerPage());
    // At least one line a page, otherwise a very short page would never advance i and the loop
    // below would not end.
    const int perPage = page - 3 > 0 ? page - 3 : 1;
    const int n = static_cast<int>(SendDlgItemMessage(dialog, 101, LB_GETCOUNT, 0, 0));
    // i == 0 lets an empty list through once, so it still gives a page with a header. With 130
    // lines and 60 a page the pages hold 60, 60 and 10 lines.
    for (int i = 0, number = 1; i < n || i == 0; ++number) {
        // The page break comes before the second and later pages, not after each one, so no blank
        // page follows the last.
        if (number > 1) Prnt000NewPage();
        char header[256];
        // The precisions cap every text, so the header stays well below 256 bytes and len is its
        // true length.
        const int len = std::snprintf(header, sizeof header, "%-20.20s %-20.20s %-8.8s                  %2s.%2s.%2s %2s:%2s %8.8s %d",
                                      SetupText(290).c_str(), name.c_str(), initials.c_str(), two(tm.tm_year).c_str(),
                                      two(tm.tm_mon + 1).c_str(), two(tm.tm_mday).c_str(), two(tm.tm_hour).c_str(),
                                      two(tm.tm_min).c_str(), SetupText(291).c_str(), number);
        Prnt000PrintLine(header, len);
        Prnt000PrintLine("", 0);
        for (int k = 0; k < perPage && i < n; ++k, ++i) {
            char line[101] = {};
            // Lines are cut at 100 characters, not wrapped, which keeps one list line to one
            // printed line and the page count right.
            const int m = std::snprintf(line, sizeof line, "%.100s", ListLine(dialog, 101, i).c_str());
            Prnt000PrintLine(line, m < 100 ? m : 100);
        }
        // With an empty list i stays 0 and the loop condition stays true; this is the way out.
        if (n == 0) break;
    }
    Prnt000EndDoc();
    Prnt000ClosePrinter();
    // The font goes after the printer is closed, since GDI does not allow deleting a font still
    // selected into a device context.
    if (font) DeleteObject(font);
    return 0;
}

INT_PTR CALLBACK SetupPrintDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (INT_PTR painted = 0; PaintMessage(msg, wParam, lParam, painted)) return painted;
    switch (msg) {
        case WM_INITDIALOG:
            SetupWaitCursor();
            InitDialogWindow(Setup().instance, dialog, IDD_PRINT, 0);
            SetupPrintList(dialog);
            SetupArrowCursor();
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
            } else if (LOWORD(wParam) == 3) {
                SetupWaitCursor();
                // The dialog stays open when the document could not be started, so the user can
                // try again or cancel.
                if (SetupPrintOut(dialog) == 0) EndDialog(dialog, IDOK);
                SetupArrowCursor();
            }
            return TRUE;
        default: return FALSE;
    }
}
