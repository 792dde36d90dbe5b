// The print queue: reports are queued in PRINTQUE while an alarm comes in
// and printed by the hidden print window, one after the other.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <zrplatform/tz.h>

#include "Alrecv32.h"
#include "BRUGER.h"
#include "CommonHelpers.h"
#include "PRINTQUE.h"
#include "PlaceholderMessages.h"
#include "ServiceMessage.h"
#include "ZR32.h"

using alrecv::PrintRecord;

namespace {

// QueueReport stores a report as a row of PRINTQUE and posts AR_PRINT to the hidden window, whose
// PrintRun prints the oldest row and deletes it only afterwards. Reading and deleting share the
// table's current position, so PeekReport must come directly before the matching DropReport, with
// no other read of the queue between. Ar() holds the flags that keep runs from nesting, the open
// printer and the number of queued rows, which is negative until the rows have been counted.
// KeepQueueBounded trims the queue when a report is added outside a run and again when a run ends.
void QueueError(short rc, const char* module) {
    const std::string s = std::to_string(rc);
    StoreReport("06", FormatPlaceholderText(410, 3, s.c_str(), "PRINTQUE", module));
}

// The oldest queued report, left in the queue: 0, or 1/4/9 when none.
short PeekReport(PRINTQUE& row) {
    const short rc = DbRelGetC("PRINTQUE", 0, &row, sizeof row, DbOpGetFirst, 0);
    if (rc != 0 && rc != 1 && rc != 4 && rc != 9) QueueError(rc, "Alrecv008-2");
    return rc;
}


// Removes the report just printed.
void DropReport() {
    // Deletes the row that PeekReport read last. The count is lowered only above 0, so the
    // negative mark for "not counted yet" survives.
    if (short rc = DbDeleteC("PRINTQUE", 0); rc != 0) QueueError(rc, "Alrecv008-2");
    else if (Ar().printQueued > 0) --Ar().printQueued;
}

// Read from the settings at each call, so a change takes effect without a restart; values below 1
// count as 1.
int QueueLimit() {
    const int n = static_cast<int>(GetPrivateProfileInt("alarm", "PrintQueueLimit", 1000, AlrecvIni().c_str()));
    return n < 1 ? 1 : n;
}

// The oldest reports beyond the limit leave the queue; false when none had to.
bool DropOldest() {
    AlrecvState& a = Ar();
    // With a limit of 1000 and 1003 queued rows this is 3, and the three oldest rows go.
    int over = a.printQueued - QueueLimit();
    if (over <= 0) return false;
    for (PRINTQUE row{}; over > 0 && DbRelGetC("PRINTQUE", 0, &row, sizeof row, DbOpGetFirst, 0) == 0; --over) {
        // After a failed delete the next read would only find the same row again.
        if (DbDeleteC("PRINTQUE", 0) != 0) break;
        --a.printQueued;
        ++a.printDropped;
    }
    return true;
}

// Reports are kept while there is no printer, but not without bound: beyond
// the limit the oldest go, with one system alarm a day saying how many.
void KeepQueueBounded() {
    // Rows left from an earlier session are counted once by walking the table. This moves the
    // queue's position, one more reason to stay out of here during a print run.
    if (Ar().printQueued < 0) {
        Ar().printQueued = 0;
        PRINTQUE row{};
        for (short rc = DbRelGetC("PRINTQUE", 0, &row, sizeof row, DbOpGetFirst, 0); rc == 0;
             rc = DbRelGetC("PRINTQUE", 0, &row, sizeof row, DbOpGetNext, 0))
            ++Ar().printQueued;
    }
    if (!DropOldest()) return;
    const time_t now = time(nullptr);
    struct tm t {};
    zrm_localtime(&now, &t);
    // Year and day of the year in one number: 2 January 2025 gives 2025001. With the year in it,
    // the same day a year later counts as a new day.
    const int day = (t.tm_year + 1900) * 1000 + t.tm_yday;
    // printDropped is left standing here, so what is dropped later the same day appears in the
    // next day's alarm.
    if (day == Ar().printDroppedDay) return;
    Ar().printDroppedDay = day;
    char text[133];
    std::snprintf(text, sizeof text, "Print queue full (%d reports, no printer): %d oldest report(s) dropped",
                  QueueLimit(), Ar().printDropped);
    // Reset before the alarm is stored, so that rows dropped because of the alarm's own report
    // count towards the next one.
    Ar().printDropped = 0;
    StoreReport("12", text);
    DropOldest();  // the system alarm's own report went in too
}

// 5 to 8 become REMOTEPRINTER1 to REMOTEPRINTER4; a number without a name is shown as digits.
std::string PrinterName(int n) {
    if (n == 2) return "ALARMPRINTER";
    if (n == 4) return "DEFAULTPRINTER";
    if (n >= 5 && n <= 8) return "REMOTEPRINTER" + std::to_string(n - 4);
    return std::to_string(n);
}

void ClosePrinter() {
    AlrecvState& a = Ar();
    // -1 means that no printer is open, so a second call does nothing.
    if (a.openPrinter < 0) return;
    if (a.docStarted) Prnt000EndDoc();
    a.docStarted = false;
    Prnt000ClosePrinter();
    a.openPrinter = -1;
}

std::string UserLine(const char* initials) {
    BRUGER u{};
    // The key has the full width of the field and is filled up with zeros, since the lookup
    // compares by key length.
    char key[sizeof u.szBrugInit] = {};
    std::snprintf(key, sizeof key, "%s", initials);
    // Stays in the line when the user is not found; the initials are then blank.
    std::string name = "???????", init;
    if (DbGetC("BRUGER", 0, key, sizeof key, &u, sizeof u, DbOpGetEqual, 0) == 0) {
        // The field may be filled to its last byte without a closing zero.
        name.assign(u.szBrugNavn, strnlen(u.szBrugNavn, sizeof u.szBrugNavn));
        init.assign(u.szBrugInit, strnlen(u.szBrugInit, sizeof u.szBrugInit));
    }
    char buf[100];
    std::snprintf(buf, sizeof buf, "%-5.5s %.8s      %.20s", AlrecvText(606).c_str(), init.c_str(), name.c_str());
    return buf;
}

// Prints one report; false when no printer could be opened.
bool PrintReport(const PrintRecord& r, int printer) {
    AlrecvState& a = Ar();
    // One printer is open at a time; a report for another one ends the current document first.
    if (a.openPrinter >= 0 && a.openPrinter != printer) ClosePrinter();
    if (a.openPrinter < 0) {
        const int rc = Prnt000OpenPrinter(printer, AlrecvIni().c_str());
        // Both 0 and 1 count as opened.
        if (rc < 0 || rc > 1) {
            // Reported once until an open succeeds. The error makes a report of its own, so
            // repeating it at each try would fill the queue it complains about.
            if (!a.printerErrorReported) StoreReport("12", FormatPlaceholderText(451, 1, PrinterName(printer).c_str()));
            a.printerErrorReported = true;
            return false;
        }
        a.printerErrorReported = false;
        a.openPrinter = printer;
    }
    if (!a.docStarted) {
        if (Prnt000StartDoc(AlrecvText(601).c_str()) != 0) return false;
        a.docStarted = true;
    }
    HDC dc = Prnt000GetDC();
    HFONT font = nullptr, old = nullptr;
    if (dc) {
        // Ten points in device units: at 600 dpi MulDiv(10, 600, 72) gives 83. The minus sign asks
        // for character height rather than cell height.
        font = CreateFont(-MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                          0, FIXED_PITCH, "MS Sans Serif");
        old = static_cast<HFONT>(SelectObject(dc, font));
    }
    std::string lines[6];
    const int n = ReportLines(r, lines);
    for (int i = 0; i < n; ++i)
        if (!lines[i].empty()) Prnt000PrintLine(lines[i].c_str(), static_cast<int>(lines[i].size()));
    if (dc) {
        // A font that is still selected into a device context cannot be deleted, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    return true;
}

void PrintRun() {
    AlrecvState& a = Ar();
    a.queueEmpty = false;
    // PumpPendingMessages below can deliver AR_PRINT or WM_TIMER in the middle of a run; the flag
    // stops a second run from starting inside the first.
    if (a.printing || a.spoolJobs >= 17) return;
    PRINTQUE row{};
    if (PeekReport(row) != 0) return;
    a.printStop = false;
    a.printing = true;
    for (;;) {
        PumpPendingMessages();
        // A row of another type is removed below without being printed.
        if (row.AnfordType == 1) {
            PrintRecord r;
            std::memcpy(&r, &row.report, sizeof r);
            // A report that finds no printer stays queued for the next run.
            if (!PrintReport(r, row.PrinterDest)) break;
        }
        // Deleted only after printing: if the program ends in between, the report is printed twice
        // rather than lost.
        DropReport();
        // Set by WM_WININICHANGE. The run ends after the current report with queueEmpty still
        // false, so a new run is posted below and opens the printer with the settings as they are
        // then.
        if (a.printStop) break;
        if (PeekReport(row) != 0) {
            a.queueEmpty = true;
            break;
        }
        // 0 puts each report on a new page; any other distance is that many empty lines between
        // reports.
        const int distance = Prnt000GetJobDistance();
        if (distance == 0)
            Prnt000NewPage();
        else
            for (int i = 0; i < distance; ++i) Prnt000PrintLine("\r", 1);
    }
    ClosePrinter();
    a.printing = false;
    // What was queued meanwhile (the printer's own error report among it).
    KeepQueueBounded();
    // After a reported printer error no run is posted at once; the next WM_TIMER tries again.
    if (!a.queueEmpty && !a.printerErrorReported)
        PostMessage(a.printWindow, AR_INTERNAL, reinterpret_cast<WPARAM>(a.printWindow), MAKELONG(0, AR_PRINT));
}

}  // namespace

void QueueReport(const PrintRecord& r) {
    AlrecvState& a = Ar();
    PRINTQUE row{};
    AddSecondsText(row.AnfordTid, 0);
    row.AnfordType = 1;
    // 2 is ALARMPRINTER in PrinterName.
    row.PrinterDest = 2;
    std::memcpy(&row.report, &r, sizeof r);
    const short rc = DbInsertC("PRINTQUE", 0, &row, sizeof row);
    if (rc == 0) {
        // While the rows are not counted yet the number stays negative; KeepQueueBounded will find
        // this row when it counts.
        if (Ar().printQueued >= 0) ++Ar().printQueued;
        // Not while a report is being printed: the print run holds the
        // queue's position. The system alarm of a full queue is queued too.
        static bool bounding = false;
        if (!bounding && !a.printing) {
            bounding = true;
            KeepQueueBounded();
            bounding = false;
        }
        PostMessage(a.printWindow, AR_INTERNAL, reinterpret_cast<WPARAM>(a.printWindow), MAKELONG(0, AR_PRINT));
        return;
    }
    // The report of a failed queue is itself printed: it is made once, not again for its own failure.
    static bool reporting = false;
    if (reporting || IsOutage(rc)) return;
    reporting = true;
    QueueError(rc, "Alrecv008-1");
    reporting = false;
}

// Splits at most 133 characters into up to three lines of up to 72 and returns how many were used;
// the other entries of out are not touched.
int WrapEventText(const char* text, std::string out[3]) {
    int line = 0;
    size_t i = 0;
    const size_t len = strnlen(text, 133);
    for (; line < 3 && i < len; ++line) {
        while (i < len && text[i] == ' ') ++i;
        std::string s;
        while (i < len && s.size() < 72) s += text[i++];
        // Only a full line with more text behind it can have cut a word. If neither a space nor a
        // hyphen is in it, it stays cut at 72.
        if (s.size() == 72 && i < len) {
            const char c = s.back();
            const size_t cut = s.find_last_of(" -");
            if (c != ' ' && c != '-' && cut != std::string::npos) {
                // With the last space at index 69 the line keeps 69 characters and i goes back by
                // 2, so the two letters after the space open the next line. A hyphen at 69 stays,
                // which makes 70.
                const size_t keep = s[cut] == '-' ? cut + 1 : cut;
                i -= s.size() - (cut + 1);
                s.resize(keep);
            }
        }
        out[line] = s;
    }
    return line;
}

// Returns the number of lines for the record's type: 3 for 203, 4 for 205, 5 for 204 and 6 for
// 208, where 205 and 208 end with the user's line.
int ReportLines(const PrintRecord& r, std::string lines[6]) {
    char buf[300];
    // The stamp is used as six texts at offsets 0, 5, 8, 11, 14 and 17, and each needs its own
    // closing zero, because %s prints up to the next zero.
    const char* t = r.dtTidStemp;
    auto stateName = [](unsigned s) { return s == 0 ? AlrecvText(621) : s <= 3 ? AlrecvText(622) : std::string(); };
    if (r.iARappType == 203 || r.iARappType == 205) {
        // The address is split into 6, 8, 8 and 10 bits: 67636228 prints as 01.002.003:0004.
        const uint32_t v = r.uVirAddr;
        std::snprintf(buf, sizeof buf, "%-15.15s %02u.%03u.%03u:%04u       %-27.17s%.17s", AlrecvText(602).c_str(), v >> 26,
                      (v >> 18) & 0xFF, (v >> 10) & 0xFF, v & 0x3FF, r.us.szIdCodeZRA, r.us.szIdCodeZRC);
        lines[0] = buf;
        std::snprintf(buf, sizeof buf, "%-15.15s %s.%s.%s %s:%s:%s%10s%-16.16s (%u)",
                      AlrecvText(r.iARappType == 203 ? 603 : 604).c_str(), t, t + 5, t + 8, t + 11, t + 14, t + 17, "",
                      stateName(r.us.byAlarmStat).c_str(), r.us.byAlarmStat);
        lines[1] = buf;
        std::snprintf(buf, sizeof buf, "%-30.31s      %.31s", r.us.szAlarmTxt, r.us.szUserTxt);
        lines[2] = buf;
        if (r.iARappType == 205) {
            lines[3] = UserLine(r.BrugInit);
            return 4;
        }
        return 3;
    }
    if (r.iARappType == 204 || r.iARappType == 208) {
        std::snprintf(buf, sizeof buf, "%-15.15s %3.3u:%3.3u       %-6.6s  %-2.2s  %.20s", AlrecvText(602).c_str(),
                      r.byNetAdr, r.byBusAdr, AlrecvText(607).c_str(), r.sys.SYSLOGTP, r.sys.SYSLOGTPTX);
        lines[0] = buf;
        std::snprintf(buf, sizeof buf, "%-15.15s %s.%s.%s  %s:%s:%-23s", AlrecvText(r.iARappType == 204 ? 603 : 604).c_str(),
                      t, t + 5, t + 8, t + 11, t + 14, t + 17);
        lines[1] = buf;
        WrapEventText(r.sys.SYSLOGTX, lines + 2);
        if (r.iARappType == 208) {
            lines[5] = UserLine(r.BrugInit);
            return 6;
        }
        return 5;
    }
    // An unknown type gives no lines; PrintReport still succeeds, so the row leaves the queue.
    return 0;
}

LRESULT CALLBACK AlrecvPrintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    AlrecvState& a = Ar();
    switch (msg) {
    case WM_SPOOLERSTATUS:
        if (wParam == 0) a.spoolJobs = LOWORD(lParam);
        return 0;
    case WM_WININICHANGE: a.printStop = true; return 0;
    case WM_TIMER:
        // The timer only retries what an earlier run left behind; new reports announce themselves
        // through AR_PRINT.
        if (a.printing || a.queueEmpty) return 0;
        PrintRun();
        return 0;
    case AR_INTERNAL:
        if (HIWORD(lParam) == AR_PRINT) PrintRun();
        return 0;
    case WM_PAINT: ValidatePaint(hwnd); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
