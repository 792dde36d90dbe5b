// The log printout: every auto-print list of one kind as a table of its
// logs merged by sample time, in column groups that fit the page, with a
// header and legend; a check pass first, then the print pass. The time of
// the last sample each column has passed is kept per list in TASKRUN.INI.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zrplatform/tz.h>

#include "CommonHelpers.h"
#include "DbTypes.h"
#include "SqlText.h"
#include "Taskrun32.h"
#include "ZR2LOG.h"
#include "ZR32.h"
#include "ZRLIST.h"
#include "ZRLOG.h"

namespace {

// One data row of a log, of either generation.
struct DataRow {
    // Time of sample 0 on the log tables' scale; sample i lies at start + i * step.
    int64_t start = 0;
    // Used samples, at most 100, the size of the arrays below.
    int count = 0;
    // Seconds between samples, never below 1.
    int64_t step = 1;
    float values[100] = {};
    bool gap[100] = {};
};

// A log of the list with a reading position: row and index name the next sample to print.
// candidate is that sample's time during one merge step, or -1 if the column has none to offer.
struct PrintColumn {
    std::vector<DataRow> rows;  // ascending start
    std::string legend;         // "[nn] ..." without the number
    int64_t start = 0;          // first sample time it may print
    int64_t mark = 0;           // the state word
    size_t row = 0;             // current row
    int index = 0;              // sample index, 100 when finished
    bool finished = false;
    int64_t candidate = 0;
};

struct ListPrint {
    // Borrowed, not owned: the record must outlive this structure.
    const ZRLIST* list;
    int kind;
    int64_t from, to;
    std::vector<PrintColumn> columns;
    // False for the check pass, which walks the same samples but neither prints nor writes the
    // state words.
    bool printMode = false;
    int printOption = 0;
};

// PrintLogKind sets it to 0 and Header counts it up, so the numbers run on through all lists of
// one kind.
int g_page = 0;  // the job's page counter

// Record fields may fill their whole width without a terminator, hence the bounded length.
std::string Field(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// Compares the bits because this pattern is a NaN, which is unequal to everything, itself
// included, in a float comparison.
bool IsGap(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b == 0xFFFFFFFFu;
}

// Reads the first record that fits the SQL condition; 0 means found. The column readers then go on
// with DbOpGetNext on the same table.
short ReadWhere(const char* table, void* key, short keyLen, void* record, short recordLen, short op,
                const std::string& tail) {
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail.c_str());
    return DbGetCEx(table, 0, key, keyLen, record, recordLen, op, 0, &req);
}

template <class Row>
DataRow Convert(const Row& r, bool foodSafety) {
    DataRow d;
    d.start = r.lStartTime;
    d.count = std::min<int>(r.u_LogDat.byMaxIdxUsed, 100);
    // A food-safety log counts its interval in minutes, in both generations.
    d.step = static_cast<int64_t>(r.u_LogDat.wLogInterval) * (foodSafety ? 60 : 1);
    // Locate and PrintList divide by the step, so a zero interval must not get through.
    if (d.step <= 0) d.step = 1;
    for (int i = 0; i < 100; ++i) {
        d.values[i] = r.u_LogDat.flDataTab[i];
        d.gap[i] = IsGap(r.u_LogDat.flDataTab[i]);
    }
    return d;
}

// ---- columns of a list ----

void FirstGenColumns(ListPrint& p) {
    const ZRLIST& l = *p.list;
    // 13 is also the number of state words kept per list.
    for (int e = 0; e < l.byCnt && e < 13; ++e) {
        const ZRLIST_ENTRY& en = l.entries[e];
        const std::string zra = zrsql::QuoteField(en.u_szZRASysAdr, 8), zrc = zrsql::QuoteField(en.szZRCSysAdr, 8);
        ZRLOG_KEY0 key{};
        std::memcpy(key.szZRASysAdr, en.u_szZRASysAdr, 8);
        ZRLOG head{};
        char tail[512];
        std::snprintf(tail, sizeof tail,
                      "where szZRASysAdr = %s AND wLogNo = %u AND lStartTime = 0 AND byRecType = 0 AND byLogType = %u",
                      zra.c_str(), en.wLogNo, en.byLogType);
        // A missing head only leaves the id code blank; the column is still printed.
        const std::string idCode =
            ReadWhere("ZRLOG", &key, sizeof key, &head, sizeof head, DbOpGetGreaterOrEqual, tail) == 0
                ? Field(head.u_LogStmDat.szZRCIdCode, 17)
                : std::string();
        std::snprintf(tail, sizeof tail,
                      "where szZRASysAdr = %s AND wLogNo = %u AND byRecType = 1 AND byLogType = %u AND iParNo = %d "
                      "AND szZRCSysAdr = %s AND iBlockType = %d AND iBlockNo = %d",
                      zra.c_str(), en.wLogNo, en.byLogType, en.iParNo, zrc.c_str(), en.iBlockType, en.iBlockNo);
        // Shared by the next two reads: lStartTime = 0 selects the parameter record, greater than
        // 0 the data rows.
        const std::string base = tail;
        ZRLOG par{};
        // An entry gets no column if its parameter record is missing or has lDelTime 0.
        if (ReadWhere("ZRLOG", &key, sizeof key, &par, sizeof par, DbOpGetEqual, base + " AND lStartTime = 0") != 0 ||
            par.lDelTime == 0)
            continue;
        PrintColumn c;
        char legend[160];
        std::snprintf(legend, sizeof legend, "%-s %-17s %-20s %-20s", Field(par.szZRCSysAdr, 8).c_str(), idCode.c_str(),
                      Field(par.u_ParStmDat.szParText, 32).c_str(), Field(par.u_ParStmDat.szParDefText, 32).c_str());
        c.legend = legend;
        ZRLOG row{};
        for (short st = ReadWhere("ZRLOG_XXX", &key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual,
                                  base + " AND lStartTime > 0 ORDER BY lStartTime ASC");
             st == 0; st = DbGetC("ZRLOG_XXX", 0, &key, sizeof key, &row, sizeof row, DbOpGetNext, 0)) {
            // Reading on may leave the wanted log, so the first row that belongs to another one
            // ends the column.
            if (row.lStartTime <= 0 || row.wLogNo != en.wLogNo || row.iParNo != en.iParNo ||
                std::strncmp(row.szZRCSysAdr, en.szZRCSysAdr, 8) != 0 || row.iBlockType != en.iBlockType ||
                row.iBlockNo != en.iBlockNo || row.byLogType != en.byLogType)
                break;
            c.rows.push_back(Convert(row, row.u_LogDat.fFoodSafety));
        }
        p.columns.push_back(std::move(c));
    }
}

// Works like FirstGenColumns, but finds the unit by its numeric address. Kind 2 narrows the head
// by log type; kind 3 narrows the parameter by wCid and wVid, which the list entry holds in
// iBlockType and iBlockNo.
void SecondGenColumns(ListPrint& p) {
    const ZRLIST& l = *p.list;
    for (int e = 0; e < l.byCnt && e < 13; ++e) {
        const ZRLIST_ENTRY& en = l.entries[e];
        const uint32_t unit = en.u_uVirAddr;
        ZR2LOG_KEY0 key{};
        key.uVirAddr = unit;
        char tail[512];
        std::snprintf(tail, sizeof tail,
                      "where uVirAddr = %u AND byRecType = 0 AND wLogGrp = %u%s", unit, en.wLogNo,
                      p.kind == 2 ? (" AND byLogType = " + std::to_string(en.byLogType)).c_str() : "");
        ZR2LOG head{};
        const std::string group =
            ReadWhere("ZR2LOG", &key, sizeof key, &head, sizeof head,
                      p.kind == 3 ? DbOpGetEqual : DbOpGetGreaterOrEqual, tail) == 0
                ? NarrowText(head.u_LogStmDat.szLogGrpName, 33)
                : std::string();
        std::snprintf(tail, sizeof tail,
                      "where uVirAddr = %u AND byRecType = 1 AND byLogType = %u AND wLogGrp = %u AND wLogProbe = %d%s",
                      unit, en.byLogType, en.wLogNo, en.iParNo,
                      p.kind == 3 ? (" AND wCid = " + std::to_string(en.iBlockType) + " AND wVid = " +
                                     std::to_string(en.iBlockNo))
                                        .c_str()
                                  : "");
        const std::string base = tail;
        ZR2LOG par{};
        if (ReadWhere("ZR2LOG", &key, sizeof key, &par, sizeof par, DbOpGetEqual, base + " AND lStartTime = 0") != 0 ||
            par.lDelTime == 0)
            continue;
        PrintColumn c;
        char address[32], legend[200];
        // Unpacks the address into its top 6 bits and the two groups of 8 below: 0x04080C00 with
        // log group 4 prints as "01.002.003:004". The lowest 10 bits are not shown.
        std::snprintf(address, sizeof address, "%.2u.%.3u.%.3u:%.3u", unit >> 26, (unit >> 18) & 0xFF,
                      (unit >> 10) & 0xFF, static_cast<unsigned>(par.wLogGrp));
        std::snprintf(legend, sizeof legend, "%-s %-20s %-20s", address, group.c_str(),
                      NarrowText(par.u_ParStmDat.szParText, 31).c_str());
        c.legend = legend;
        ZR2LOG row{};
        for (short st = ReadWhere("ZR2LOG_XXX", &key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual,
                                  base + " AND lStartTime > 0 ORDER BY lStartTime ASC");
             st == 0; st = DbGetC("ZR2LOG_XXX", 0, &key, sizeof key, &row, sizeof row, DbOpGetNext, 0)) {
            if (row.lStartTime <= 0 || row.uVirAddr != unit || row.wLogGrp != en.wLogNo ||
                row.wLogProbe != static_cast<uint16_t>(en.iParNo) || row.byLogType != en.byLogType)
                break;
            c.rows.push_back(Convert(row, row.u_LogDat.fFoodSafety));
        }
        p.columns.push_back(std::move(c));
    }
}

// ---- state words ----

std::vector<uint32_t> ReadWords(const ZRLIST& l) {
    // 13 words of 8 digits and 12 commas make 116 characters, so a full line fits with its
    // terminator.
    char text[119] = {};
    GetPrivateProfileString("TASKRUN", Field(l.szLogLstName, 17).c_str(), "0,0,0,0,0,0,0,0,0,0,0,0,0", text,
                            sizeof text, GetINIFullPath("TASKRUN.INI"));
    std::vector<uint32_t> w(13, 0);
    const char* p = text;
    for (int i = 0; i < 13 && *p; ++i) {
        w[static_cast<size_t>(i)] = static_cast<uint32_t>(std::strtoul(p, nullptr, 16));
        const char* c = std::strchr(p, ',');
        if (!c) break;
        p = c + 1;
    }
    return w;
}

// Takes the old words by value and replaces only those of existing columns, so the rest of the
// line keeps its content.
void WriteWords(const ZRLIST& l, std::vector<uint32_t> w, const std::vector<PrintColumn>& columns) {
    for (size_t i = 0; i < columns.size() && i < 13; ++i) w[i] = static_cast<uint32_t>(columns[i].mark);
    char text[160];
    std::snprintf(text, sizeof text, "%lx,%lx,%lx,%lx,%lx,%lx,%lx,%lx,%lx,%lx,%lx,%lx,%lx", (unsigned long)w[0],
                  (unsigned long)w[1], (unsigned long)w[2], (unsigned long)w[3], (unsigned long)w[4],
                  (unsigned long)w[5], (unsigned long)w[6], (unsigned long)w[7], (unsigned long)w[8],
                  (unsigned long)w[9], (unsigned long)w[10], (unsigned long)w[11], (unsigned long)w[12]);
    WritePrivateProfileString("TASKRUN", Field(l.szLogLstName, 17).c_str(), text, GetINIFullPath("TASKRUN.INI"));
}

// ---- lines ----

struct tm Utc(int64_t t) {
    const time_t x = static_cast<time_t>(t);
    struct tm f {};
    zrm_gmtime(&x, &f);
    return f;
}

// The header font: the one selected before is out of use once the next is selected.
void SelectHeaderFont(int printOption) {
    static HFONT own = nullptr;
    const HFONT font =
        Prnt000SelectFont(Prnt000GetDC(), 8, printOption == 1 ? FW_NORMAL : FW_BOLD, FIXED_PITCH, "MS Sans Serif");
    // If no font could be made, the former one stays selected and must not be deleted.
    if (!font) return;
    if (own) DeleteObject(own);
    own = font;
}

// The first generation's row font: 10 points high and 36 device units wide
// on the 600-dpi printers it was made for, the same size on this device.
void SelectRowFont(int weight) {
    static HFONT own = nullptr;
    const HDC dc = Prnt000GetDC();
    if (!dc) return;
    LOGFONT lf{};
    // A negative height asks for the character height without the internal leading: 10 points at
    // 600 dpi give -83 units.
    lf.lfHeight = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    // Scales with the device: 36 units at 600 dpi become 18 at 300 dpi.
    lf.lfWidth = MulDiv(36, GetDeviceCaps(dc, LOGPIXELSX), 600);
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Sans Serif");
    const HFONT font = CreateFontIndirect(&lf);
    if (!font) return;
    // The new font is selected before the old one is deleted, because GDI objects must not be
    // deleted while selected in a device context.
    SelectObject(dc, font);
    if (own) DeleteObject(own);
    own = font;
}

// Translates the print call's codes: 1 means the line ended the page, which the caller must answer
// with a new header; 2 means failure and gives false.
bool Line(const std::string& text, bool* pageEnded = nullptr) {
    const int rc = Prnt000PrintLine(text.c_str(), static_cast<int>(text.size()));
    if (pageEnded) *pageEnded = rc == 1;
    return rc != 2;
}

// Prints the title with page number, the list name with its period, the legend if wanted, and the
// column heading. It returns false as soon as a line fails, and the caller then gives up the list.
bool Header(const ListPrint& p, size_t first, size_t last, int64_t headerStart, bool legend) {
    ++g_page;
    const time_t now = TrNow();
    const struct tm n = Utc(now);
    const int freq = static_cast<int>(GetPrivateProfileInt("Histview", "iFrequency", 0, TeskIniFile()));
    const std::string title = TrText(1100, 25) + " (" + TrText(1101 + freq, 15) + ")";
    char line[300];
    std::snprintf(line, sizeof line, "%-45s %4i.%02i.%02i  %02i:%02i     %-8s %u", title.c_str(), n.tm_year + 1900,
                  n.tm_mon + 1, n.tm_mday, n.tm_hour, n.tm_min, TrText(1110, 7).c_str(), static_cast<unsigned>(g_page));
    if (!Line(line) || !Line("")) return false;
    std::string name = Field(p.list->szLogLstTitle, 31);
    // A list without a title is headed by its name.
    if (name.empty()) name = Field(p.list->szLogLstName, 17);
    const struct tm a = Utc(headerStart), b = Utc(p.to);
    std::snprintf(line, sizeof line, "%-31s  %02i-%02i-%02i %02i:%02i:00 -> %02i-%02i-%02i %02i:%02i:00", name.c_str(),
                  a.tm_year + 1900, a.tm_mon + 1, a.tm_mday, a.tm_hour, a.tm_min, b.tm_year + 1900, b.tm_mon + 1,
                  b.tm_mday, b.tm_hour, b.tm_min);
    if (!Line(line) || !Line("")) return false;
    if (legend) {
        for (size_t i = first; i < last; ++i) {
            std::snprintf(line, sizeof line, "[%02d] %s", static_cast<int>(i + 1), p.columns[i].legend.c_str());
            if (!Line(line)) return false;
        }
    }
    if (!Line("")) return false;
    std::snprintf(line, sizeof line, " %9s/%-8s", TrText(1111, 9).c_str(), TrText(1112, 8).c_str());
    std::string heading = line;
    for (size_t i = first; i < last; ++i) {
        // Nine characters, the width of a column. The number counts over the whole list, so it
        // matches the legend in later groups too.
        std::snprintf(line, sizeof line, "     [%02d]", static_cast<int>(i + 1));
        heading += line;
    }
    return Line(heading);
}

// Rounds up, so a start time between two samples leads to the later one: 61 seconds at step 60
// give 2. Zero and negative distances give 0.
int64_t CeilDiv(int64_t a, int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// The current row of a column for its start time.
void Locate(PrintColumn& c) {
    c.finished = true;
    // Searches backwards for the last row that begins at or before the start time; this relies on
    // the rows' ascending order.
    for (size_t i = c.rows.size(); i-- > 0;) {
        const DataRow& r = c.rows[i];
        if (r.start > c.start) continue;
        // The row serves only if it still has a sample at or after the start. With row start 1000,
        // step 60, 10 samples and column start 1130, the index is 3, the sample at 1180.
        if (r.start != 0 && CeilDiv(c.start - r.start, r.step) < r.count) {
            c.row = i;
            c.finished = false;
            return;
        }
        break;
    }
    // Otherwise the first row that begins later is taken; without one the column stays finished.
    for (size_t i = 0; i < c.rows.size(); ++i)
        if (c.rows[i].start > c.start) {
            c.row = i;
            c.finished = false;
            return;
        }
}

// Prints (or checks) one list: 1 rows found, 0 none, 2 aborted.
int PrintList(ListPrint& p) {
    if (p.printMode && !Prnt000GetDC()) return 2;  // the printer went away: nothing may count as printed
    const std::vector<uint32_t> words = ReadWords(*p.list);
    for (size_t i = 0; i < p.columns.size(); ++i) {
        PrintColumn& c = p.columns[i];
        // A stored word is the time of a sample already printed, so the column goes on one second
        // later. A zero word starts it at the period's beginning.
        c.start = words[i] ? static_cast<int64_t>(words[i]) + 1 : p.from;
        c.mark = c.start;
        Locate(c);
    }
    const int width = Tr().pageChars ? Tr().pageChars : LOWORD(Prnt000GetPageChars());
    const bool gen2 = p.kind != 1;
    // The time takes 19 or 20 characters and each column 9: a second-generation page of 100
    // characters holds (100 - 20) / 9 = 8 columns.
    int n = (width - (gen2 ? 20 : 19)) / 9;
    // From 12 on, one group takes all 13 columns a list can have.
    if (n >= 12) n = 13;
    bool found = false;
    if (n > 0) {
        // Each group runs through the whole period for its own columns before the next group
        // begins.
        for (size_t first = 0; first < p.columns.size(); first += static_cast<size_t>(n)) {
            const size_t last = std::min(p.columns.size(), first + static_cast<size_t>(n));
            for (size_t i = first; i < last; ++i) {
                PrintColumn& c = p.columns[i];
                if (c.finished) continue;
                const DataRow& r = c.rows[c.row];
                // Index of the first sample not before the column's start; a row that begins later
                // starts at its sample 0. The cap of 100 stands for no sample left in the row.
                c.index = c.start >= r.start ? static_cast<int>(std::min<int64_t>(CeilDiv(c.start - r.start, r.step), 100))
                                             : 0;
            }
            bool printed = false;
            // Each turn merges one line: it finds the earliest waiting sample time, takes the
            // samples of that time from all columns, and moves those columns on.
            for (;;) {
                int64_t t = 0, headerStart = p.from;
                bool any = false, firstFound = false;
                for (size_t i = first; i < last; ++i) {
                    PrintColumn& c = p.columns[i];
                    c.candidate = -1;
                    if (c.finished) continue;
                    const DataRow& r = c.rows[c.row];
                    if (c.index >= 100 || c.index >= r.count) continue;
                    const int64_t cand = r.start + c.index * r.step;
                    // The end is exclusive: a sample exactly at p.to belongs to the next period.
                    if (cand < c.start || cand >= p.to) continue;
                    c.candidate = cand;
                    // Samples left over from an earlier printout can lie before the period; the
                    // header then starts at the first such column's sample.
                    if (!firstFound) headerStart = std::min(p.from, cand), firstFound = true;
                    if (!any || cand < t) t = cand;
                    any = true;
                }
                // No column of the group has a sample left in the period.
                if (!any) break;
                found = true;
                std::vector<std::string> cells;
                bool nonEmpty = false;
                for (size_t i = first; i < last; ++i) {
                    PrintColumn& c = p.columns[i];
                    std::string cell;
                    // A column whose next sample is later gets an empty cell and keeps its
                    // position.
                    if (c.candidate == t && !c.finished) {
                        const DataRow& r = c.rows[c.row];
                        const float v = r.values[c.index];
                        const bool gap = r.gap[c.index];
                        // Moves on for gaps too, or the loop would meet the same time again
                        // without end.
                        ++c.index;
                        // Only a sample printed as a number moves the column's
                        // time: a gap or a value out of range is printed again
                        // by the next printout.
                        if (gap) {
                        } else if (v > 10000000.0f || v < -10000000.0f) {
                            cell = "********";
                        } else {
                            char b[32];
                            std::snprintf(b, sizeof b, gen2 ? "%8.1f" : "%9.1f", static_cast<double>(v));
                            cell = b;
                            c.mark = t;
                        }
                    }
                    nonEmpty = nonEmpty || !cell.empty();
                    cells.push_back(cell);
                }
                const struct tm f = Utc(t);
                char b[64];
                std::snprintf(b, sizeof b, gen2 ? "%d-%02d-%02d %02d:%02d:%02d" : "%4d-%02d-%02d %02d:%02d:%02d",
                              f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
                std::string row = b;
                for (const std::string& cell : cells) {
                    char cb[32];
                    if (!gen2)
                        std::snprintf(cb, sizeof cb, "%-9s", cell.c_str());
                    else if (p.printOption == 1)
                        std::snprintf(cb, sizeof cb, cell.empty() ? "     " : "%-4s", cell.c_str());
                    else
                        std::snprintf(cb, sizeof cb, "%9s", cell.c_str());
                    row += cb;
                }
                // A line of nothing but gaps is not printed.
                if (p.printMode && nonEmpty) {
                    // The header waits for the first line with content, so a group without one
                    // uses no page.
                    if (!printed) {
                        // The first header of the list stands in the row font of
                        // the first generation; after a page feed in the header font.
                        if (first > 0) {
                            Prnt000NewPage();
                            SelectHeaderFont(p.printOption);
                        } else if (!gen2) {
                            SelectRowFont(FW_NORMAL);
                        }
                        if (!Header(p, first, last, headerStart, true)) return 2;
                        printed = true;
                    }
                    if (!gen2) SelectRowFont(FW_NORMAL);
                    bool ended = false;
                    if (!Line(row, &ended)) return 2;
                    if (ended) {
                        if (gen2)
                            SelectHeaderFont(p.printOption);
                        else
                            SelectRowFont(p.printOption == 1 ? FW_NORMAL : FW_BOLD);
                        // Continuation pages repeat the title and heading but not the legend.
                        if (!Header(p, first, last, headerStart, false)) return 2;
                    }
                }
                for (size_t i = first; i < last; ++i) {
                    PrintColumn& c = p.columns[i];
                    if (c.finished) continue;
                    // A used-up row hands over to the next one if that begins no later than p.to;
                    // otherwise the column is finished.
                    if (c.index >= c.rows[c.row].count) {
                        if (c.row + 1 < c.rows.size() && c.rows[c.row + 1].start <= p.to) {
                            ++c.row;
                            c.index = 0;
                        } else {
                            c.finished = true;
                            c.index = 100;
                        }
                    }
                }
            }
        }
    }
    // Reached only when the whole list went through. An aborted list returns earlier and keeps its
    // old words, so its samples are printed again.
    if (p.printMode) WriteWords(*p.list, words, p.columns);
    return found ? 1 : 0;
}

// For kind 1 the query is wider than the wanted set and the test in the loop picks the auto-print
// lists; for the other kinds the condition does it alone.
std::vector<ZRLIST> ListsOf(int kind) {
    std::vector<ZRLIST> out;
    const char* tail =
        kind == 1 ? "where szLogLstName >= '' AND u_dbMode_byMode >= 2 AND u_dbMode_byDbIdx = 0 ORDER BY szLogLstName "
                    "DESC, u_iMode DESC, u_dbMode_byMode DESC, u_dbMode_byDbIdx DESC"
        : kind == 2 ? "where u_iMode > 2 AND u_dbMode_byMode = 3 AND u_dbMode_byDbIdx = 1 AND bAutoPrint = 1"
                    : "where u_iMode > 2 AND u_dbMode_byMode = 4 AND u_dbMode_byDbIdx = 2 AND bAutoPrint = 1";
    ZRLIST_KEY key{};
    ZRLIST l{};
    for (short st = ReadWhere("ZRLIST", &key, sizeof key, &l, sizeof l, DbOpGetGreaterOrEqual, tail); st == 0;
         st = DbRelGetC("ZRLIST", 0, &l, sizeof l, DbOpGetNext, 0)) {
        if (kind == 1 && !(l.u_iMode == 2 && l.bAutoPrint != 0)) continue;
        out.push_back(l);
    }
    return out;
}

// Reads the list's logs anew, with the reading positions at the beginning. The result points at l,
// so l must stay in place while it is used.
ListPrint Prepare(const ZRLIST& l, int kind, int64_t from, int64_t to, int printOption) {
    ListPrint p{&l, kind, from, to, {}, false, printOption};
    if (kind == 1)
        FirstGenColumns(p);
    else
        SecondGenColumns(p);
    return p;
}

}  // namespace

// Opens the printer once just to measure the page in the header font, and changes the settings
// only if the page is too narrow.
void PreparePageOrientation() {
    const int open = Prnt000OpenPrinter(1, TeskIniFile());
    if (open != 0 && open != 1) return;
    const HFONT font = Prnt000SelectFont(Prnt000GetDC(), 8, FW_NORMAL, FIXED_PITCH, "MS Sans Serif");
    const int width = LOWORD(Prnt000GetPageChars());
    Prnt000ClosePrinter();
    // Deleted after the close, since a font must not be deleted while selected in a device
    // context.
    if (font) DeleteObject(font);
    // 14 columns need 20 + 14 * 9 = 146 characters; from that width on the orientation stays as it
    // is.
    if ((width - 20) / 9 >= 14) return;
    // Too narrow for a second-generation group: the curve printer's settings
    // turned to landscape serve every later printer opening.
    char entry[81] = {};
    GetPrivateProfileString("Printers", "CurvePrinter", "", entry, sizeof entry, TeskIniFile());
    std::string name(entry);
    // Only the part before the first comma is the printer's name; without a comma the whole entry
    // is taken.
    name = name.substr(0, name.find(','));
    if (name.empty()) return;
    HANDLE printer = nullptr;
    if (!OpenPrinter(name.data(), &printer, nullptr)) return;
    // Mode 0 asks only for the size. Drivers append private data to DEVMODE, so the structure's
    // own size may be too small for the buffer.
    const LONG size = DocumentProperties(nullptr, printer, name.data(), nullptr, nullptr, 0);
    std::vector<char> buffer(std::max<size_t>(size > 0 ? static_cast<size_t>(size) : 0, sizeof(DEVMODEA)));
    auto* settings = reinterpret_cast<DEVMODEA*>(buffer.data());
    if (size > 0 && DocumentProperties(nullptr, printer, name.data(), settings, nullptr, DM_OUT_BUFFER) == IDOK) {
        settings->dmOrientation = DMORIENT_LANDSCAPE;
        // Marks the orientation field as set; a driver goes by these flags.
        settings->dmFields |= DM_ORIENTATION;
        Prnt000SetDeviceSettings(settings);
    }
    ClosePrinter(printer);
}

// A check pass over the lists finds the first one with rows, and only then is a document started.
// The result is 1 for a complete document, 0 for a failed one and 2 if the check pass yields no
// list to print.
int PrintLogKind(int64_t from, int64_t to, int kind) {
    const int printOption = static_cast<int>(GetPrivateProfileInt("TASKRUN", "PrintOption", 0, TeskIniFile()));
    g_page = 0;
    // The data rows lie in the split tables of their gateway or unit.
    DbOpenC("ZRLOG_XXX", -2);
    DbOpenC("ZR2LOG_XXX", -2);
    DbOpenC("ZR2LOG", -2);
    const int open = Prnt000OpenPrinter(1, TeskIniFile());
    const bool opened = open == 0 || open == 1;
    if (opened) SelectHeaderFont(printOption);
    const std::vector<ZRLIST> lists = ListsOf(kind);
    // The list count stands for no list found.
    size_t first = lists.size();
    for (size_t i = 0; i < lists.size() && opened; ++i) {
        ListPrint p = Prepare(lists[i], kind, from, to, printOption);
        if (PrintList(p) == 1) {
            first = i;
            break;
        }
    }
    // Closed after the check and opened again below for the document itself.
    if (opened) Prnt000ClosePrinter();
    int result = 2;
    bool failed = !opened;
    if (first < lists.size()) {
        const int again = Prnt000OpenPrinter(1, TeskIniFile());
        if (again != 0 && again != 1) {
            result = 0;
            failed = true;
        } else {
            failed = false;
            std::string doc = TrText(306, 30);
            Prnt000StartDoc(doc.c_str());
            if (GetPrivateProfileInt("TASKRUN", "bStartWithNewPage", 0, TeskIniFile())) Prnt000NewPage();
            result = 1;
            for (size_t i = first; i < lists.size(); ++i) {
                ListPrint p = Prepare(lists[i], kind, from, to, printOption);
                // The first list has already passed its check above, so it is printed straight
                // away.
                if (i > first) {
                    // A further list prints when its check finds rows, on a new page.
                    if (PrintList(p) != 1) continue;
                    Prnt000NewPage();
                    // The check has moved the reading positions to the end, so the list must be
                    // prepared again for printing.
                    p = Prepare(lists[i], kind, from, to, printOption);
                }
                // Each list begins in the header font, since the one before may have left the row
                // font selected.
                SelectHeaderFont(printOption);
                MSG m;
                // Keeps the program's windows alive during a long job. Messages are dispatched
                // between lists, not within one.
                while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&m);
                    DispatchMessage(&m);
                }
                p.printMode = true;
                if (PrintList(p) == 2) {
                    result = 0;  // a failed line fails the run: the period stays due
                    break;
                }
            }
            // Also reached after a failed list, so a document once started is ended.
            Prnt000EndDoc();
        }
    }
    if (failed)
        MessageBox(Tr().mainWindow, TrText(909).c_str(), TrText(575).c_str(), MB_OK | MB_ICONWARNING);
    else if (first < lists.size())
        Prnt000ClosePrinter();
    return result;
}
