// The scan report: the "Scan On" entries on printer 1, a page header of the
// log printout on every page.
#include <cstdio>
#include <cstring>

#include <zrplatform/tz.h>

#include "CommonHelpers.h"
#include "Taskrun32.h"
#include "ZR32.h"

namespace {

bool PrintHeader(int page) {
    const time_t now = TrNow();
    struct tm tm {};
    zrm_localtime(&now, &tm);
    char line[200];
    const std::string title = TrText(440) + std::string(15, ' ');
    std::snprintf(line, sizeof line, "%-45s %4i.%02i.%02i  %02i:%02i     %-8s %u", title.c_str(), tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, TrText(1110, 9).c_str(),
                  static_cast<unsigned>(page));
    if (Prnt000PrintLine(line, static_cast<int>(std::strlen(line))) == 2) return false;
    return Prnt000PrintLine("", 0) != 2;
}

// The entry's tab-separated pieces joined by two blanks; before the third
// piece 20 blanks when it is a single character.
std::string ReportLine(const std::string& entry) {
    std::string out;
    size_t at = 0;
    for (int piece = 0;; ++piece) {
        const size_t tab = entry.find('\t', at);
        const std::string p = entry.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
        if (piece == 1) out += "  ";
        if (piece == 2) out += std::string(p.size() == 1 ? 20 : 2, ' ');
        if (piece > 2) out += "  ";
        out += p;
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    return out;
}

}  // namespace

bool PrintScanReport(const std::vector<std::string>& entries) {
    const int open = Prnt000OpenPrinter(1, TeskIniFile());
    if (open != 0 && open != 1) return false;
    bool ok = Prnt000StartDoc("Scan Report") == 0;
    HFONT font = nullptr;  // the report's font: deleted once the printer is closed
    if (ok) {
        font = Prnt000SelectFont(Prnt000GetDC(), 10, FW_NORMAL, FIXED_PITCH, "MS Sans Serif");
        int page = 1;
        ok = PrintHeader(page);
        for (const std::string& e : entries) {
            if (!ok) break;
            const std::string line = ReportLine(e);
            const int rc = Prnt000PrintLine(line.c_str(), static_cast<int>(line.size()));
            if (rc == 2) ok = false;
            if (rc == 1) ok = PrintHeader(++page);
        }
        Prnt000EndDoc();
    }
    Prnt000ClosePrinter();
    if (font) DeleteObject(font);
    return ok;
}
