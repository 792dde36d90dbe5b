// The printout of every stored routing schedule row and of the holiday
// period, on the report printer.
#include <cstdio>
#include <cstring>

#include "Alroute32.h"
#include "CommonHelpers.h"
#include "ZR32.h"

namespace {

constexpr const char kFace[] = "MS Sans Serif";

// The printer's font: normal or bold, the one in use selected.
struct Fonts {
    HFONT original = nullptr, normal = nullptr, bold = nullptr;
    void Open() {
        original = Prnt000SelectFont(Prnt000GetDC(), 10, FW_NORMAL, FIXED_PITCH, kFace);
        normal = static_cast<HFONT>(GetCurrentObject(Prnt000GetDC(), OBJ_FONT));
    }
    void Bold(bool on) {
        HDC dc = Prnt000GetDC();
        if (on && !bold) {
            Prnt000SelectFont(dc, 10, FW_BOLD, FIXED_PITCH, kFace);
            bold = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
        } else if (!on && bold) {
            SelectObject(dc, normal);
            DeleteObject(bold);
            bold = nullptr;
        }
    }
    // The selected font is the one Open made (what the selection answers is the new font, not the
    // one before it): the device takes its stock font back before that font is deleted.
    void Close() {
        Bold(false);
        if (normal) {
            if (HDC dc = Prnt000GetDC()) SelectObject(dc, GetStockObject(SYSTEM_FONT));
            DeleteObject(normal);
        }
        original = normal = nullptr;
    }
};

void Print(const std::string& text, size_t max = 0) {
    const std::string t = max && text.size() > max ? text.substr(0, max) : text;
    Prnt000PrintLine(t.c_str(), static_cast<int>(t.size()));
}

// Texts at fixed columns, each cut where the next begins.
std::string At(std::initializer_list<std::pair<int, std::string>> parts) {
    std::string out;
    std::vector<std::pair<int, std::string>> v(parts);
    for (size_t i = 0; i < v.size(); ++i) {
        if (out.size() < static_cast<size_t>(v[i].first)) out.resize(v[i].first, ' ');
        out.resize(v[i].first);
        std::string t = v[i].second;
        if (i + 1 < v.size() && v[i].first + t.size() > static_cast<size_t>(v[i + 1].first))
            t.resize(v[i + 1].first - v[i].first);
        out += t;
    }
    return out;
}

std::string Fmt(const char* format, const std::string& a) {
    char t[256];
    std::snprintf(t, sizeof t, format, a.c_str());
    return t;
}

template <size_t N>
std::string Get(const char (&f)[N]) {
    return std::string(f, strnlen(f, N));
}

// The ranges in the editor's own text form, on one line.
std::string RangeLine(const ARUTEDEF& r) {
    std::string out;
    for (const auto& s : r.sa) {
        if (s.uLo == 1 && s.uHi == kWholeRange) return "*";
        if (!s.uLo && !s.uHi) continue;
        if (!out.empty()) out += ", ";
        out += AddressText(s.uLo) + " -> " + AddressText(s.uHi);
    }
    return out;
}

}  // namespace

int PrintSchedules(HWND owner) {
    const std::string ini = TeskIniFile();  // the path buffer is shared with other look-ups
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const int open = Prnt000OpenPrinter(1, ini.c_str());
    Fonts fonts;
    if (open == 0 || open == 1) fonts.Open();
    if (open != 0 && open != 1) {
        int text = 484;
        if (open == 2) {
            Prnt000ClosePrinter();
            text = 485;
        }
        Warn(owner, Txt(text));
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return 0;
    }
    const std::string off = Txt(498), on = Txt(499);
    std::string printedBy = Txt(480), page = Txt(481);
    if (printedBy.size() > 23) printedBy.resize(23);
    if (page.size() > 9) page.resize(9);
    std::string name(20, '?'), initials(8, '?');
    {
        std::string n, i;
        if (SignedOnUser(n, i)) name = n, initials = i;
    }
    char now[20] = {};
    GetNowText(now);
    char pc[8] = {};
    GetPrivateProfileString("PC", "PCSysAdr", "", pc, sizeof pc, GetINIFullPath("MLNK.INI"));
    const std::string title = std::string("ZRM ") + pc + "  " + Txt(403);
    const std::string doc = Txt(403);
    const int started = Prnt000StartDoc(doc.c_str());
    if (started != 0) {
        fonts.Close();
        Prnt000ClosePrinter();
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return started;
    }
    const int lines = Prnt000GetLinesPerPage();
    const int pageLines = 3 + 4 * ((lines - 3) / 4);
    int line = pageLines - 1, pageNo = 0;
    auto checkPage = [&]() -> int {
        if (line < pageLines - 1) return 0;
        if (pageNo > 0)
            if (const int rc = Prnt000NewPage()) return rc;
        ++pageNo;
        Print(title);
        char h[200];
        std::snprintf(h, sizeof h, "%-20.20s %-20.20s %-8.8s  %2s.%2s.%2s %2s:%2s %8.8s %d", printedBy.c_str(),
                      name.c_str(), initials.c_str(), now, now + 5, now + 8, now + 11, now + 14, page.c_str(), pageNo);
        Print(h);
        Print("");
        return 0;
    };
    auto onOff = [&](bool b) { return b ? on : off; };

    ARUTEDEF r{};
    // From the lowest key on, in key order (a first read keeps the server's order).
    ARUTEDEF_KEY0 key{0, 0, 0, 0};
    int previousType = -1;
    short rc = DbGetC("ARUTEDEF", 0, &key, sizeof key, &r, sizeof r, DbOpGetGreaterOrEqual, 0);
    while (rc == 0) {
        if (r.fLayoutMark == 0) ConvertOldRanges(r);
        const bool newType = r.iARouteType != previousType;
        previousType = r.iARouteType;
        std::string group, columns;
        if (newType) {
            group = Txt(482) + " - " + Txt(410 + (r.iARouteType ? 1 : 0));
            columns = At({{0, Fmt("  %-11s", Txt(491))}, {13, Fmt("%-11s", Txt(492))}, {24, Fmt("%-12s", Txt(493))},
                          {36, Fmt("%-9s", Txt(494))}, {45, Fmt("%-9s", Txt(495))}, {54, Fmt("%-11s", Txt(496))},
                          {65, Fmt("%-30s", Txt(497))}});
        }
        char t[512];
        std::snprintf(t, sizeof t, "%-16s %-18s", Get(r.szARouteName).c_str(), Txt(518).c_str());
        const std::string nameLine = t;
        const bool prio[4] = {r.fAPrio1 != 0, r.fAPrio2 != 0, r.fAPrio3 != 0, r.fAPrio4 != 0};
        const bool st[4] = {r.fStatus0 != 0, r.fStatus1 != 0, r.fStatus2 != 0, r.fStatus3 != 0};
        std::snprintf(t, sizeof t,
                      "  %-3s %02d:%02d  %-3s %02d:%02d  %s  %s  %s  %s  %03d:%03d  %03d:%03d  %03d:%03d    %3s/%-3s/%s-%s-%s-%s/%-3s",
                      WeekdayText(MondayFirst(r.towStart_day)).c_str(), r.towStart_hrs, r.towStart_min,
                      WeekdayText(MondayFirst(r.towStop_day)).c_str(), r.towStop_hrs, r.towStop_min,
                      prio[0] ? "1" : " ", prio[1] ? "2" : " ", prio[2] ? "3" : " ", prio[3] ? "4" : " ",
                      r.saPrimaryDest_byNetAdr, r.saPrimaryDest_byBusAdr, r.saAlternateDest_byNetAdr,
                      r.saAlternateDest_byBusAdr, r.saCopyDest_byNetAdr, r.saCopyDest_byBusAdr,
                      onOff(r.bLocalZRA != 0).c_str(), onOff(r.bAutoAcce != 0).c_str(), st[0] ? "0" : " ",
                      st[1] ? "1" : " ", st[2] ? "2" : " ", st[3] ? "3" : " ", onOff(r.u_sms_Options5 != 0).c_str());
        const std::string rowLine = t;
        if (const int p = checkPage()) return p;
        if (newType) {
            fonts.Bold(true);
            Print(group);
            Print("");
            fonts.Bold(false);
            Print(columns);
        }
        fonts.Bold(true);
        Print(nameLine, 50);
        const char* phones[4] = {r.u_sms_zPhoneNo1, r.u_sms_zPhoneNo2, r.u_sms_zPhoneNo3, r.u_sms_zPhoneNo4};
        const char* mails[4] = {r.u_sms_zEmailID0, r.u_sms_zEmailID1, r.u_sms_zEmailID2, r.u_sms_zEmailID3};
        for (int n = 0; n < 4; ++n) {
            std::snprintf(t, sizeof t, "Phone%d: %.30s", n + 1, phones[n]);
            Print(t);
        }
        for (int n = 0; n < 4; ++n) {
            std::snprintf(t, sizeof t, "Email Ids%d: %.75s", n + 1, std::string(mails[n], strnlen(mails[n], 63)).c_str());
            Print(t);
        }
        fonts.Bold(false);
        Print(rowLine, 101);
        Print("  " + RangeLine(r), 103);
        line = Prnt000GetLineNo();
        rc = DbGetC("ARUTEDEF", 0, &key, sizeof key, &r, sizeof r, DbOpGetNext, 0);
    }
    Print("");
    Print("");
    if (const int p = checkPage()) return p;
    fonts.Bold(true);
    Print(Txt(482) + " - " + Txt(413));
    fonts.Bold(false);
    Print("");
    Print(Txt(486) + ": " + onOff(GetPrivateProfileInt("Alarmrouting", "HolidayAlways", 0, ini.c_str()) != 0));
    Print("");
    Print(At({{0, Fmt("%-20s", Txt(491))}, {20, Fmt("%-20s", Txt(492))}}));
    char start[13] = {}, stop[13] = {};
    GetPrivateProfileString("Alarmrouting", "HolidayStart", "19950101000000", start, sizeof start, ini.c_str());
    GetPrivateProfileString("Alarmrouting", "HolidayStop", "19950101000000", stop, sizeof stop, ini.c_str());
    auto when = [](const char* s) {
        char t[40];
        std::snprintf(t, sizeof t, "%.4s-%.2s-%.2s %.2s:%.2s", s, s + std::min<size_t>(4, std::strlen(s)),
                      s + std::min<size_t>(6, std::strlen(s)), s + std::min<size_t>(8, std::strlen(s)),
                      s + std::min<size_t>(10, std::strlen(s)));
        return std::string(t);
    };
    Print(At({{0, when(start)}, {20, when(stop)}}));
    Prnt000EndDoc();
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    fonts.Close();
    Prnt000ClosePrinter();
    return 0;
}
