// The printout of an alarm list: every row in list order as text lines on
// the report printer, with a page header on every page.
#include <cstdio>
#include <cstring>
#include <string>

#include "Alview32.h"
#include "CommonHelpers.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTBRUG.h"

namespace {

// PrintAlarmList disables these for the length of the job. At its end it sets five of them
// directly and posts AV_SELECTION, leaving IDC_ACCEPT and IDC_SERVICE untouched.
constexpr int kPrintButtons[] = {IDC_HIDE, IDC_VIEWS, IDC_ACCEPT, IDC_PRINT, IDC_NEXT_PERIOD, IDC_PREV_PERIOD,
                                 IDC_SERVICE};

void Line(const std::string& text) { Prnt000PrintLine(text.c_str(), static_cast<int>(text.size())); }

int LinesLeft() { return Prnt000GetLinesPerPage() - Prnt000GetLineNo(); }

// The length stops at width, so a field filled to its last byte without a terminating zero is not
// read past its end.
std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

}  // namespace

// The lines of one row (without the empty line between rows).
std::vector<std::string> AlarmPrintLines(const AlarmListItem& it) {
    std::vector<std::string> out;
    // A row that has both halves takes its texts from the active one; the cancel half serves only
    // when there is no active half.
    const ALARLIST& r = (it.flags & ITEM_ACTIVE) ? it.active : it.cancel;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s %-16.16s %-16.16s %s, %s", it.addressText,
                  Field(r.szIdCodeZRA, 17).c_str(), Field(r.szIdCodeZRC, 17).c_str(), Field(r.szAlarmTxt, 31).c_str(),
                  Field(r.szUserTxt, 31).c_str());
    out.push_back(buf);
    const std::string accepted = AlviewText(174);
    if (it.flags & ITEM_CANCELLED) {
        char duration[24] = "";
        if (it.flags & ITEM_ACTIVE) {
            // The difference is cancel minus active. 11159 seconds give 185 whole minutes and
            // print as <3:05>; hours run on past 24, and a negative difference leaves the duration
            // empty.
            const double secs = DiffTimeText(it.cancel.dtAOpsTid, it.active.dtAOpsTid);
            if (secs >= 0) {
                const long minutes = static_cast<long>(secs) / 60;
                std::snprintf(duration, sizeof duration, "<%ld:%02ld>", minutes / 60, minutes % 60);
            }
        }
        std::snprintf(buf, sizeof buf, "    %s  %-11.11s (%d) %11s", DateTimeSql(it.cancel.dtAOpsTid).c_str(),
                      AlviewText(172).c_str(), it.cancel.byAlarmStat, duration);
        // The text is copied out first because buf is used again for the accept part.
        std::string line = buf;
        if (it.flags & ITEM_CANCEL_ACCEPTED) {
            std::snprintf(buf, sizeof buf, "    %-11.11s %s (%s)", accepted.c_str(),
                          DateTimeSql(it.cancel.dtAKvitTid).c_str(), Field(it.cancel.BrugInit, 25).c_str());
            line += buf;
        }
        out.push_back(line);
    }
    if (it.flags & ITEM_ACTIVE) {
        std::snprintf(buf, sizeof buf, "    %s  %-11.11s (%d)", DateTimeSql(it.active.dtAOpsTid).c_str(),
                      AlviewText(173).c_str(), it.active.byAlarmStat);
        std::string line = buf;
        if (it.flags & ITEM_ACTIVE_ACCEPTED) {
            // The 16 blanks stand for what the cancel line has here, a space, the 11 columns of
            // the duration and 4 spaces, so the accept texts of both lines start in the same
            // column.
            std::snprintf(buf, sizeof buf, "%16s%-11.11s %s (%s)", "", accepted.c_str(),
                          DateTimeSql(it.active.dtAKvitTid).c_str(), Field(it.active.BrugInit, 25).c_str());
            line += buf;
        }
        out.push_back(line);
    }
    if (r.byDeviceType == '%') {
        std::snprintf(buf, sizeof buf, "%d  %-25.25s  %-25.25s ", r.ActionCode, Field(r.szExtraText, 20).c_str(),
                      Field(r.Setting, 50).c_str());
        out.push_back(buf);
    }
    return out;
}

void PrintAlarmList(CAlarmHistoryDlg* dlg) {
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const std::string t162 = AlviewText(162).substr(0, 35), t163 = AlviewText(163).substr(0, 8),
                      t157 = AlviewText(157).substr(0, 80), t148 = AlviewText(148);
    std::string period, from, to;
    dlg->views.GetPeriodTexts(&period, &from, &to);
    ZRTBRUG user{};
    const short st = DbRelGetC("ZRTBRUG", 0, &user, sizeof user, 12, 0);
    std::string name, initials;
    // Status 9 does not stop the printout: question marks take the place of the user. Other errors
    // end it before the printer is opened.
    if (st == 9) {
        name.assign(20, '?');
        initials.assign(8, '?');
    } else if (st != 0) {
        ShowDatabaseError("ZRTBRUG", st);
        SetCursor(old);
        return;
    } else {
        name = Field(user.szBrugNavn, sizeof user.szBrugNavn);
        initials = Field(user.szBrugInit, sizeof user.szBrugInit);
    }
    char now[20] = {};
    GetTimeStamp(now);
    if (Prnt000OpenPrinter(1, TeskIniFile()) >= 2) {
        ShowWarningText(165, MB_ICONEXCLAMATION);
        SetCursor(old);
        return;
    }
    char face[64] = {};
    GetPrivateProfileString("Fonts", "DefaultFont", "MS Sans Serif", face, sizeof face, TeskIniFile());
    HDC dc = Prnt000GetDC();
    // From here on the printer is open, so a failed start has to close it. The buttons are still
    // enabled at this point and need no restoring.
    if (Prnt000StartDoc(t157.c_str()) != 0) {
        Prnt000ClosePrinter();
        SetCursor(old);
        return;
    }
    for (int id : kPrintButtons) EnableWindow(GetDlgItem(dlg->hwnd, id), FALSE);
    HFONT font = Prnt000SelectFont(dc, 9, FW_NORMAL, FIXED_PITCH, face);
    int page = 0;
    const int count = dlg->list.GetItemCount();
    for (int i = 0; i < count; ++i) {
        // AlarmPrintLines gives at most four lines (texts, cancel, active and the '%' line), so a
        // row that starts with four lines left is not split over two pages. The first row gets a
        // header whatever the line count.
        if (i == 0 || LinesLeft() < 4) {
            if (page > 0) Prnt000NewPage();
            ++page;
            char stamp[96], head[320];
            // The parts of now are read as separate strings at offsets 0, 5, 8, 11 and 14; the
            // seconds are not printed.
            std::snprintf(stamp, sizeof stamp, "%4s.%2s.%2s %2s:%2s %8.8s %d", now, now + 5, now + 8, now + 11,
                          now + 14, t163.c_str(), page);
            std::snprintf(head, sizeof head, "%-35.35s %-20.20s %-8.8s %46s", t162.c_str(), name.c_str(),
                          initials.c_str(), stamp);
            Line(head);
            std::snprintf(head, sizeof head, "%s  : %s -> %s", period.c_str(), from.c_str(), to.c_str());
            std::string second = head;
            if (dlg->search.RowsLeftOut()) second += "    [" + t148 + "]";
            Line(second);
            Line("");
        }
        AlarmListItem it;
        if (!dlg->list.CopyItem(i, &it)) continue;
        for (const std::string& l : AlarmPrintLines(it)) Line(l);
        // No empty line follows the last row, nor is one printed when three or fewer lines are
        // left, since the next row then starts a new page anyway.
        if (i + 1 < count && LinesLeft() > 3) Line("");
    }
    Prnt000EndDoc();
    Prnt000ClosePrinter();
    // The font is deleted only after the document has ended and the printer is closed.
    if (font) DeleteObject(font);
    for (int id : {IDC_HIDE, IDC_VIEWS, IDC_NEXT_PERIOD, IDC_PREV_PERIOD}) EnableWindow(GetDlgItem(dlg->hwnd, id), TRUE);
    EnableWindow(GetDlgItem(dlg->hwnd, IDC_PRINT), count > 0);
    // The message is posted, not sent, so the dialog handles it after this function has returned.
    PostMessage(dlg->hwnd, AV_SELECTION, 0, 0);
    SetCursor(old);
}
