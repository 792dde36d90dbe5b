// The printed report of a gateway's control functions: the list of all
// functions, then each chosen function with its settings and references.
#include <algorithm>
#include <zrplatform/tz.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "FunctionReport.h"
#include "IoList.h"
#include "McfEditor.h"
#include "NETCNF.h"
#include "OptimiserReport.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "zrplatform/paths.h"
#include "zrplatform/printdlg.h"
#include "zrplatform/profile.h"
#include "zrplatform/resource.h"

namespace {

struct Section {
    int dialog;
    uint8_t slotType;
    uint8_t slots[4];
    int control;
    const char* english;  // the caption without a row of the text table
    std::string Caption() const { return LoadDialogItemText(dialog, control, english); }
};
struct TypeSections {
    int type;
    std::vector<Section> sections;
};

// Sections per type, in print order.
const std::vector<TypeSections>& SectionTable() {
    static const std::vector<TypeSections> kTable = {
        {0, {{30, 4, {1, 2, 3, 4}, 101, "Yearly Schedule"}}},
        {1, {{14, 4, {1}, 101, "Manual mode"}, {14, 1, {1, 2}, 36, "Compressor Controller"},
             {14, 2, {1, 2}, 35, "Injection Controllers"}}},
        {2, {{5, 4, {1, 2}, 101, "Manual mode"}, {5, 1, {1}, 36, "Indoor Temp"}, {5, 1, {2}, 37, "Outdoor Temp"},
             {5, 2, {1, 2}, 35, "Alarm Limit"}}},
        {3, {{17, 4, {1}, 101, "Manual mode"}, {17, 3, {1}, 36, "Schedules"}, {17, 1, {1}, 37, "External signal"},
             {17, 2, {1, 2}, 35, "Outputs"}}},
        {7, {{30, 4, {1, 2, 3}, 101, "Manual mode"}, {30, 1, {1}, 36, "Start signal"}, {30, 1, {2}, 38, "Stop signal"},
             {30, 2, {1}, 35, "Defrost"}, {30, 2, {2}, 37, "Coordinated"}}},
        {8, {{158, 4, {1}, 166, "Po optimizer setup"}, {158, 1, {1}, 1149, "Evaporator Controllers"},
             {158, 2, {1}, 1150, "Compressor controller"}}},
    };
    return kTable;
}
const TypeSections* SectionsOf(int type) {
    const int key = type == 5 ? 2 : type == 6 ? 3 : type;
    for (const TypeSections& t : SectionTable())
        if (t.type == key) return &t;
    return nullptr;
}

}  // namespace

namespace mcfreport {
std::string Format(const char* format, ...) {
    char text[400];
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string out = n < 0 ? std::string() : text;
    if (n >= static_cast<int>(sizeof text)) {
        // Longer than the line buffer (an export line): formatted whole.
        out.resize(static_cast<size_t>(n));
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    return out;
}
std::string Pad(const std::string& s) { return s.size() < 110 ? s + std::string(110 - s.size(), ' ') : s; }
}  // namespace mcfreport

namespace {
using mcfreport::Format;
using mcfreport::Pad;
std::string TypeName(int type) {
    std::string n;
    GetMcfTypeName(type, n);
    return n;
}

// The degree sign in the report's character set (Windows-1252).
#define DEGREE_C "\xb0" "C"

int16_t RowI16(const McfRow& r, int offset) {
    int16_t v;
    std::memcpy(&v, r.byContent + offset, 2);
    return v;
}

const char* kDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// The name of weekday d (0 Monday) as the dialog's control `first` + d shows it.
std::string DayName(int dialog, int first, int d) { return LoadDialogItemText(dialog, first + d, kDayNames[d]); }

}  // namespace

void McfReport::Line(const std::string& text, int style) { lines.push_back({text, style}); }

void McfReport::Overview(const char* gateway, const char* idCode) {
    const int used = (g_Memory.total - g_Memory.free) / 1000, total = g_Memory.total / 1000;
    Line(Format("%s: %s, %s, %s %dK [%dK]", LoadDialogItemText(IDD_OVERVIEW, 302, "Network").c_str(), gateway, idCode,
                LoadDialogItemText(IDD_OVERVIEW, 304, "Used memory").c_str(), used, total),
         kBold);
    Line("");
    Line(Pad(Format("%-20s %-20s %-10s %-30s", LoadMcfText(300).c_str(), LoadMcfText(301).c_str(),
                    LoadMcfText(305).c_str(), LoadMcfText(2002).c_str())),
         kBold | kUnderline);
    McfRow h{};
    short st = ReadMcfRow(1, 0, 0, 0, h, DbOpGetGreaterOrEqual);
    while (st == 0) {
        if (h.bySlotType == 0 && h.bySlotNo == 0 && h.byIORef == 0) {
            const uint8_t s = HeaderStatus(h);
            Line(Format("%-20s %-20s %-10d %-10s%-10s%-25s", TypeName(HeaderType(h)).c_str(), HeaderName(h).c_str(),
                        h.byMCFNo, LoadMcfText(s & kHeaderStarted ? 307 : 306).c_str(),
                        s & kHeaderManual ? LoadMcfText(304).c_str() : "", s & kHeaderError ? LoadMcfText(303).c_str() : ""));
        }
        if (h.byMCFNo >= 105) break;
        st = ReadMcfRow(static_cast<uint8_t>(h.byMCFNo + 1), 0, 0, 0, h, DbOpGetGreaterOrEqual);
    }
    Line(Pad(""), kBold | kUnderline);
}

void McfReport::Function(const char* gateway, const McfRow& header, bool first) {
    const uint8_t type = HeaderType(header), status = HeaderStatus(header);
    const std::string name = HeaderName(header), typeName = TypeName(type);
    Line("", first ? kNewFunction | kFirstFunction : kNewFunction);
    Line(std::string(60, '*'), kBold);
    const std::string t305 = LoadMcfText(305), t301 = LoadMcfText(301), t300 = LoadMcfText(300), t2002 = LoadMcfText(2002);
    const int n = static_cast<int>(name.size() + t305.size() + t301.size() + t300.size() + typeName.size());
    Line(Format("%s: %-3d %s: %s  %s: %s,%*s: %s, %s", t305.c_str(), header.byMCFNo, t301.c_str(), name.c_str(),
                t300.c_str(), typeName.c_str(), static_cast<int>(t2002.size()) - n + 54, t2002.c_str(),
                LoadMcfText(status & kHeaderStarted ? 307 : 306).c_str(), status & kHeaderError ? LoadMcfText(303).c_str() : ""),
         kBold);
    Line("");
    const TypeSections* t = SectionsOf(type);
    if (!t) return;
    if (type == 8) {  // the optimiser's own layout
        for (const Section& s : t->sections) {
            const std::vector<ReportLine> part =
                s.slotType == 4 ? OptimiserSettingsReport(header.byMCFNo)
                                : OptimiserReferenceReport(gateway, header.byMCFNo, s.slotType, s.slots[0], s.Caption().c_str());
            for (const ReportLine& l : part) Line(l.text, l.style);
        }
        return;
    }
    for (const Section& s : t->sections)
        if (s.slotType == 4) DataSection(header, s.slots, s.Caption().c_str());
    for (const Section& s : t->sections)
        if (s.slotType != 4) References(gateway, header.byMCFNo, s.slotType, s.slots, s.Caption().c_str());
}

void McfReport::DataSection(const McfRow& header, const uint8_t* slots, const char* caption) {
    const uint8_t type = HeaderType(header), number = header.byMCFNo;
    for (int i = 0; i < 4 && slots[i]; ++i) {
        McfRow r{};
        if (ReadMcfRow(number, 4, slots[i], 0, r, DbOpGetEqual) != 0) continue;
        if (slots[i] == 1 && type != 0) {
            const std::string state = LoadMcfText(!(HeaderStatus(header) & kHeaderManual) ? 330 : r.byContent[0] ? 331 : 332);
            if (type == 2 || type == 5) {
                int16_t v;
                std::memcpy(&v, r.byContent + 1, 2);
                Line(Format("%s: %s, %d K", caption, state.c_str(), v), kBold);
            } else {
                Line(Format("%s: %s", caption, state.c_str()), kBold);
            }
            Line("");
        } else if (slots[i] == 2 && type == 0) {
            Weekly(number, r);
        } else if (slots[i] == 2 && (type == 2 || type == 5)) {
            AlarmSettings(type, r);
        } else if (slots[i] == 3 && type == 7) {
            DefrostSchedules(r);
        } else if (slots[i] == 4 && type == 0) {
            Exceptions(number);
        }
    }
}

void McfReport::AlarmSettings(uint8_t type, const McfRow& r) {
    Line(LoadDialogItemText(IDD_ALARMLIMIT, 107, "Settings"), kBold);
    const std::string outdoor = LoadDialogItemText(IDD_ALARMLIMIT, 23, "Act. if outdoor Temp >");
    const std::string range = LoadDialogItemText(IDD_ALARMLIMIT, 111, "Outdoor Temp");
    std::string line = Format("[%c] %s: %d" DEGREE_C ", %s: %d" DEGREE_C " --> %d" DEGREE_C, r.byContent[0] ? 'X' : ' ',
                              outdoor.c_str(), RowI16(r, 1), range.c_str(), RowI16(r, 3), RowI16(r, 5));
    if (type == 5) line += Format(", %s: %d" DEGREE_C ",", LoadMcfText(244).c_str(), RowI16(r, 7));
    Line(line);
}

void McfReport::DefrostSchedules(const McfRow& r) {
    Line(LoadDialogItemText(IDD_DEFROST, 17, "Defrost Schedules"), kBold);
    std::string names[3];
    for (int c = 0; c < 3; ++c) names[c] = LoadDialogItemText(IDD_DEFROSTSCHEDULE, 2009 + c);
    Line(Format("%-14s %-14s %-14s %-17.17s", names[0].c_str(), names[1].c_str(), names[2].c_str(), " "), kUnderline);
    DefrostSchedule d{};
    std::memcpy(&d, r.byContent, sizeof d);
    for (int row = 0; row < 8; ++row) {
        std::string line;
        for (int c = 0; c < 3; ++c) {
            const int16_t t = d.times[8 * c + row];
            line += t < 1 ? "  :            " : Format("%02d:%02d          ", t / 60, t % 60);
        }
        if (row < 7) {
            const uint8_t used = d.weekdays[row];
            line += Format("%-5s: %s", DayName(IDD_DEFROSTSCHEDULE, 2101, row).c_str(), used < 3 ? names[used].c_str() : "");
        }
        Line(line);
    }
}

void McfReport::Weekly(uint8_t number, const McfRow& first) {
    Line(LoadDialogItemText(IDD_YEARLY, 2000, "Basic schedule"), kBold);
    const std::string on = LoadDialogItemText(IDD_YEARLY, 2009, "On"), off = LoadDialogItemText(IDD_YEARLY, 2010, "Off");
    std::string head = "     ";
    for (int p = 0; p < 4; ++p) head += Format(" %-5s - %-5s   ", on.c_str(), off.c_str());
    Line(head, kUnderline);
    McfRow more{};
    const bool hasMore = ReadMcfRow(number, 4, 3, 0, more, DbOpGetEqual) == 0;
    for (int d = 0; d < 7; ++d) {
        int16_t on, off;
        std::memcpy(&on, first.byContent + 4 * d, 2);
        std::memcpy(&off, first.byContent + 4 * d + 2, 2);
        const std::string day = DayName(IDD_YEARLY, 2001, d);
        std::string line = off < 1 ? Format("%-5s   :       :  ", day.c_str())
                                   : Format("%-5s %02d:%02d - %02d:%02d", day.c_str(), on / 60, on % 60, off / 60, off % 60);
        for (int p = 0; p < 3; ++p) {
            on = off = 0;
            if (hasMore) {
                std::memcpy(&on, more.byContent + 12 * d + 4 * p, 2);
                std::memcpy(&off, more.byContent + 12 * d + 4 * p + 2, 2);
            }
            line += off < 1 ? "      :       :  " : Format("    %02d:%02d - %02d:%02d", on / 60, on % 60, off / 60, off % 60);
        }
        Line(line);
    }
}

void McfReport::Exceptions(uint8_t number) {
    Line("");
    Line(LoadDialogItemText(IDD_YEARLY, 2017, "Forced periods"), kBold);
    for (uint8_t k = 0; k < 3; ++k) {
        McfRow r{};
        if (ReadMcfRow(number, 4, 4, k, r, DbOpGetEqual) != 0) break;
        for (const ForcedPeriod& p : ForcedPeriodsOfRow(r)) Line(ForcedPeriodLine(p, ' '));
    }
}

void McfReport::References(const char* gateway, uint8_t number, uint8_t slotType, const uint8_t* slots,
                           const char* caption) {
    for (int i = 0; i < 4 && slots[i]; ++i) {
        McfRow r{};
        short st = ReadMcfRow(number, slotType, slots[i], 0, r, DbOpGetGreaterOrEqual);
        if (st != 0 || r.byMCFNo != number || r.bySlotType != slotType || r.bySlotNo != slots[i]) continue;
        Line("");
        Line(caption, kBold);
        if (slotType == kSlotSchedules)
            Line(Pad(Format("%-5s  %-17s", LoadMcfText(310).c_str(), LoadMcfText(301).c_str())), kUnderline);
        else
            Line(Pad(Format("%-5s  %-16s %-20s %-13s%9s%-30s", LoadMcfText(310).c_str(), LoadMcfText(311).c_str(),
                            LoadMcfText(312).c_str(), LoadMcfText(314).c_str(), " ", LoadMcfText(313).c_str())),
                 kUnderline);
        Line("");
        while (st == 0 && r.byMCFNo == number && r.bySlotType == slotType && r.bySlotNo == slots[i]) {
            if (!ReferenceLine(gateway, r)) break;
            st = ReadMcfRow(r.byMCFNo, r.bySlotType, r.bySlotNo, r.byIORef, r, DbOpGetGreater);
        }
    }
}

// False when the controller cannot be found: the section's listing ends.
bool McfReport::ReferenceLine(const char* gateway, const McfRow& r) {
    std::string message, ident, param, zrcId;
    bool conflict = false;
    const uint16_t flags = r.wValue;
    if (flags & kRefUnitMissing) {
        message = LoadMcfText(213);
        conflict = true;
    } else if (r.bySlotType == kSlotSchedules) {
        McfRow h{};
        ident = ReadMcfRow(r.byIORef, 0, 0, 0, h, DbOpGetEqual) == 0 ? HeaderName(h) : "???";
    } else {
        std::string desId;
        // Not found or not readable (the read failure shown): the section ends.
        if (LookupFieldbusUnit(gateway, r.byIORef, &ident, &zrcId, &desId, nullptr) != 0) return false;
        if (r.byContent[0] == 255) {
            param = LoadMcfText(218);
        } else if (!(flags & (kRefNoDescription | kRefNoParameter))) {
            std::string custom;
            if (LookupParamTexts(desId.c_str(), r.byContent[0], r.byContent[1], r.byContent[2], param, custom) != 0)
                param = "???";
        }
    }
    bool flagged = false;
    const std::string flagText = ReportFlagMessage(flags, flagged);
    if (!flagText.empty()) message = flagText;
    conflict = conflict || flagged;
    Line(Format("%-2s %-3d %-16s %-20s %-13s%9s%-30s", conflict ? "!" : " ", r.byIORef, ident.c_str(), param.c_str(),
                zrcId.c_str(), " ", message.c_str()));
    return true;
}

void McfReport::Build(const char* gateway, const char* idCode, const std::vector<uint8_t>& numbers) {
    lines.clear();
    bool overviewDone = false;
    for (uint8_t n : numbers) {
        McfRow h{};
        if (ReadMcfRow(n, 0, 0, 0, h, DbOpGetEqual) != 0) continue;
        const bool first = !overviewDone;
        if (first) {
            Overview(gateway, idCode);
            overviewDone = true;
        }
        Function(gateway, h, first);
    }
}

namespace {

HFONT ReportFont(HDC dc, int points, int style) {
    return CreateFont(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, style & McfReport::kBold ? FW_BOLD : FW_NORMAL,
                      (style & McfReport::kItalic) != 0, (style & McfReport::kUnderline) != 0, 0, ANSI_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "MS Sans Serif");
}

std::string PageHeader(int page) {
    std::string user;
    ZRTBRUG u{};
    if (DbRelGetC("ZRTBRUG", 0, &u, sizeof u, DbOpGetFirst, 0) == 0)
        user = " " + std::string(u.szBrugNavn, strnlen(u.szBrugNavn, sizeof u.szBrugNavn)) + " [" +
               std::string(u.szBrugInit, strnlen(u.szBrugInit, sizeof u.szBrugInit)) + "] ";
    char stamp[32];
    const time_t now = time(nullptr);
    struct tm tm{};
    zrm_localtime(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M", &tm);
    return LoadMcfText(2000) + user + std::string(29, ' ') + stamp + "   " + LoadMcfText(2001) + "   " +
           std::to_string(page);
}

}  // namespace

bool McfReport::Print(HDC dc, bool pageBreak) {
    DOCINFO info{};
    info.cbSize = sizeof info;
    const std::string name = LoadMcfText(57365);
    info.lpszDocName = name.c_str();
    if (StartDoc(dc, &info) <= 0) return false;
    HFONT normal = ReportFont(dc, 8, 0);
    HGDIOBJ old = SelectObject(dc, normal);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int height = tm.tmHeight + tm.tmExternalLeading;
    const int perPage = GetDeviceCaps(dc, VERTRES) / height - 3;
    int counter = 0, page = 1;
    bool open = false;
    auto endPage = [&] {
        if (open) EndPage(dc);
        open = false;
        counter = 0;
    };
    auto put = [&](const std::string& text, int style, int points) {
        if (!open) {
            StartPage(dc);
            open = true;
        }
        if (counter == 0 && points != 9) {
            HFONT f = ReportFont(dc, 9, 0);
            HGDIOBJ prev = SelectObject(dc, f);
            const std::string h = PageHeader(page++);
            TextOut(dc, 0, height, h.c_str(), static_cast<int>(h.size()));
            SelectObject(dc, prev);
            DeleteObject(f);
            counter = 3;
        }
        HFONT f = style ? ReportFont(dc, points, style) : nullptr;
        HGDIOBJ prev = f ? SelectObject(dc, f) : nullptr;
        TextOut(dc, 0, (counter + 1) * height, text.c_str(), static_cast<int>(text.size()));
        if (f) {
            SelectObject(dc, prev);
            DeleteObject(f);
        }
        if (++counter >= perPage) endPage();
    };
    for (const ReportLine& l : lines) {
        if (l.style & kNewFunction) {
            if ((pageBreak && !(l.style & kFirstFunction)) || perPage - counter < 15) endPage();
            else put("", 0, 8);
            continue;
        }
        put(l.text, l.style, 8);
    }
    endPage();
    SelectObject(dc, old);
    DeleteObject(normal);
    return EndDoc(dc) > 0;
}

namespace {

struct ReportRun {
    McfReport* report = nullptr;
    bool pageBreak = false;
    bool printed = false;
};

INT_PTR CALLBACK PrintMcfProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        auto* run = reinterpret_cast<ReportRun*>(lParam);
        PRINTDLG pd{};
        pd.lStructSize = sizeof pd;
        pd.hwndOwner = dialog;
        pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE;
        if (PrintDlg(&pd) && pd.hDC) run->printed = run->report->Print(pd.hDC, run->pageBreak);
        if (pd.hDC) DeleteDC(pd.hDC);
        if (pd.hDevMode) GlobalFree(pd.hDevMode);
        if (pd.hDevNames) GlobalFree(pd.hDevNames);
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDOK);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

bool RunReportPrint(HWND owner, McfReport& report, bool pageBreak) {
    ReportRun run{&report, pageBreak};
    DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PRINTMCF), owner, PrintMcfProc, reinterpret_cast<LPARAM>(&run));
    return run.printed;
}

bool PrintFunctionReport(const char* gateway, const char* idCode, const std::vector<uint8_t>& numbers, HWND owner) {
    if (numbers.empty()) return false;
    McfReport report;
    report.Build(gateway, idCode, numbers);
    const bool pageBreak = GetPrivateProfileInt("PLANTFUNC", "PageBreak", 0, TeskIniFile()) != 0;
    return RunReportPrint(owner, report, pageBreak);
}
