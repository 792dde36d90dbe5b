// The samples of the open graph printed as a table on the curve printer:
// one line per sample time, one column per curve, in column groups.
#include <cmath>
#include <zrplatform/tz.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "CurveData.h"
#include "Frame.h"
#include "GraphPaint.h"
#include "GraphView.h"
#include "LogLoader.h"
#include "Period.h"
#include "Printing.h"
#include "Settings.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "ZR2LOG.h"
#include "ZRLOG.h"
#include "SqlText.h"
#include "ExtLogSelection.h"
#include "LogTree.h"
#include "PrintColumns.h"
#include "UserLists.h"
#include <memory>
#include <strings.h>
#include <thread>

// Prints curve samples as a table by merging several time-ordered sources into rows of equal time.
// PrintGraphTable takes the samples of a graph in memory, while PrintLogTables reads user lists or
// checked logs from the database, one table per job. Both open the printer, start the document and
// select the font, then build a Legend and an array of cursors indexed by curve number, with null
// for an unused curve. Column groups go through PrintGroup, which draws rows from the cursors and
// sends them to a TableOut, either straight to the printer or into a queue flushed later. The page
// counter g_page and the flag g_PrintCancelled are shared by the whole run.
void LinkHistviewResources();

namespace {

// Number of the last page headed. The two print functions set it to 0 and HeaderBlock raises it
// before printing, so the first header shows 1. PrintGroupLines also compares it to see whether a
// group was printed.
uint16_t g_page = 0;

// The buffer has one character more than size for the terminator and starts zeroed; the string is
// then cut at its first null, so callers get no trailing nulls.
std::string Txt(int id, int size = 64) {
    std::string s(static_cast<size_t>(size) + 1, '\0');
    LoadTextString(g_MainWindow, nullptr, id, s.data(), size + 1);
    s.resize(std::strlen(s.c_str()));
    return s;
}

// tm_year counts from 1900 and tm_mon from 0, hence the additions: year 124, month 0, day 5 gives
// 2024-01-05. The text is 19 characters for a four-digit year, the width the column heading in
// HeaderBlock is built to.
std::string TimeText(int64_t t) {
    struct tm b {};
    BreakDownSeconds(t, &b);
    char text[40];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour,
                  b.tm_min, b.tm_sec);
    return text;
}

// A curve's samples in time order, whatever they come from.
struct Cursor {
    // LogTable deletes its cursors through pointers to this base, so the destructor must be
    // virtual for the strings in the derived cursors to be released.
    virtual ~Cursor() = default;
    virtual bool Has() const = 0;
    // Time and Value may be asked for only while Has is true. Times must not go backwards on
    // Advance, because the merge in PrintGroup looks at nothing but the current sample of a curve.
    virtual int64_t Time() const = 0;
    virtual float Value() const = 0;
    virtual void Advance() = 0;
};

// The texts a header block writes of the curves.
struct Legend {
    std::string title;
    std::string lines[MAX_CURVES];  // empty: the curve is not in use
    // Set for tables read from the database: PrintGroup then leaves missing values blank instead
    // of starring them, and the header gets an empty line after the legend.
    bool logTables = false;
};

// Where the lines go: the printer directly, or a queue printed at the end.
struct TableOut {
    int fontWeight = 700;
    const char* face = nullptr;  // the program's default face when null
    bool compressed = false;     // [HISTVIEW] PrintOption 1
    bool firstGen = false;       // a first-generation table is printed
    // Once set it stays set; PrintGroup returns at its next row and the loops over groups and
    // tables end.
    bool cancelled = false;
    bool queued = false;
    std::vector<std::string> queue;
    // Lines queued since the last counted page end. It stands in for the printer's own page break,
    // which cannot happen while lines are merely stored.
    int queuedOnPage = 0;
    HFONT font = nullptr;
    // Selecting a font hands back the one it replaces. On the first call that is the device
    // context's own font, which must not be deleted; on later calls it is the font made here
    // before, which is deleted so that page changes do not pile up GDI objects.
    void SelectFont() {
        HDC dc = Prnt000GetDC();
        if (!dc) return;
        HFONT old = SelectTableFont(dc, 8, fontWeight, FIXED_PITCH, face ? face : g_DefaultFontFace);
        if (font) DeleteObject(old);
        font = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    }
    // 1 a new page was started (the queue: its page is full), 2 cancelled.
    int Line(const std::string& text) {
        // A queued line is cut to 150 characters and the page end is worked out by counting. With
        // 60 lines per page the 60th call returns 1 and restarts the count, so PrintGroup queues
        // its next header at the same place as in direct printing. A page length of 0 or less
        // reports no page end.
        if (queued) {
            queue.push_back(text.substr(0, 150));
            if (g_PrintCancelled) cancelled = true;
            const int perPage = Prnt000GetLinesPerPage();
            return perPage > 0 && ++queuedOnPage >= perPage ? (queuedOnPage = 0, 1) : 0;
        }
        const int r = Prnt000PrintLine(text.c_str(), static_cast<int>(text.size()));
        if (r == 2 || g_PrintCancelled) cancelled = true;
        return r;
    }
    // Page ends reported here need no answer, as the headers were queued at the counted page ends.
    // Printing stops at the first cancelled line, but the queue is emptied either way so that the
    // next table does not repeat these lines.
    void Flush() {
        for (const std::string& l : queue) {
            if (Prnt000PrintLine(l.c_str(), static_cast<int>(l.size())) == 2) break;
        }
        queue.clear();
    }
};

// first and last are curve indices, both included. The legend is written when a group begins and
// left out on its continuation pages.
void HeaderBlock(TableOut& out, const Legend& legend, int first, int last, int64_t from, int64_t to, bool withLegend) {
    char line[512];
    out.Line(Txt(1010));
    // The record is zeroed beforehand and the result of the read is not tested, so a read that
    // fills nothing leaves the name and initials blank.
    ZRTBRUG user{};
    char key[9] = {};
    DbGetC("ZRTBRUG", 0, key, sizeof key, &user, sizeof user, DbOpGetFirst, 0);
    time_t now = time(nullptr);
    struct tm n {};
    zrm_localtime(&now, &n);
    char y[16], mo[16], d[16], h[16], mi[16];
    std::snprintf(y, sizeof y, "%04d", n.tm_year + 1900);
    std::snprintf(mo, sizeof mo, "%02d", n.tm_mon + 1);
    std::snprintf(d, sizeof d, "%02d", n.tm_mday);
    std::snprintf(h, sizeof h, "%02d", n.tm_hour);
    std::snprintf(mi, sizeof mi, "%02d", n.tm_min);
    // The precision in %20.20s cuts a long name to 20 characters, which keeps the fields after it
    // in their columns. This is the one place where the page number is raised, so a header must be
    // written exactly once per page.
    std::snprintf(line, sizeof line, "   %20.20s     %6.8s    %4s.%2s.%2s  %2s:%2s           %-8s %u", user.szBrugNavn,
                  user.szBrugInit, y, mo, d, h, mi, Txt(1011).c_str(), static_cast<unsigned>(++g_page));
    out.Line(line);
    struct tm a {}, b {};
    BreakDownSeconds(from, &a);
    BreakDownSeconds(to, &b);
    // The period is shown to the minute; the seconds are a literal 00, so a start at 10:15:42
    // reads 10:15:00.
    std::snprintf(line, sizeof line, "%s:  %02i-%02i-%02i %02i:%02i:00 -> %02i-%02i-%02i %02i:%02i:00", Txt(80, 16).c_str(),
                  a.tm_year + 1900, a.tm_mon + 1, a.tm_mday, a.tm_hour, a.tm_min, b.tm_year + 1900, b.tm_mon + 1,
                  b.tm_mday, b.tm_hour, b.tm_min);
    out.Line(line);
    out.Line(legend.title);
    out.Line("");
    if (withLegend)
        for (int c = first; c <= last; ++c)
            if (!legend.lines[c].empty()) out.Line(legend.lines[c]);
    if (legend.logTables) out.Line("");
    // The widths must match the rows of PrintGroup: 1 + 9 + 1 + 8 makes the 19 characters of
    // TimeText, and the six blanks with [01] make the 10 characters of a cell.
    std::snprintf(line, sizeof line, " %9s/%-8s", "Date", "Time");
    std::string header = line;
    for (int c = first; c <= last; ++c) {
        if (!legend.lines[c].empty()) {
            std::snprintf(line, sizeof line, "      [%02d]", c + 1);
            header += line;
        } else {
            // An unused curve keeps its 10 blanks, since the rows also write an empty cell for it;
            // otherwise the headings to its right would shift.
            header += std::string(10, ' ');
        }
    }
    out.Line(header);
}

// One column group for the whole period: the row merge.
void PrintGroup(TableOut& out, const Legend& legend, Cursor* const* cursors, int first, int last, int64_t from, int64_t to) {
    // The header waits for the first row that has something to show, so a group without samples in
    // the period prints nothing at all.
    bool headed = false;
    // Each round takes the smallest current time of the group, writes the curves that have a
    // sample at exactly that time and advances just those. With curve 1 at 10:00 and 10:10 and
    // curve 2 at 10:05, three rows come out, each with one filled cell.
    for (;;) {
        if (out.cancelled) return;
        int64_t t = INT64_MAX;
        for (int c = first; c <= last; ++c) {
            Cursor* k = cursors[c];
            if (!k) continue;
            // Samples before the period are passed over.
            while (k->Has() && k->Time() < from) k->Advance();
            // Both ends of the period are included. A curve whose next sample lies after the end
            // no longer offers a time, and when no curve offers one, t stays at INT64_MAX and the
            // group is finished.
            if (k->Has() && k->Time() <= to && k->Time() < t) t = k->Time();
        }
        if (t == INT64_MAX) return;
        std::string line = TimeText(t);
        bool any = false;
        for (int c = first; c <= last; ++c) {
            char cell[32] = "";
            Cursor* k = cursors[c];
            if (k && k->Has() && k->Time() == t) {
                // The value is taken before Advance, which may load another record over the
                // current one.
                const float v = k->Value();
                k->Advance();
                // The NaN test comes before the cast because converting NaN to an integer is
                // undefined. The cast drops decimals, so -32768.4 also counts as an empty cell.
                if (legend.logTables && (v == NO_VALUE || std::isnan(v) || static_cast<int64_t>(v) == -32768)) {
                    // an empty cell
                } else if (std::isnan(v) || v > 1e7f || v < -1e7f) {
                    // NaN in a graph table, and values beyond plus or minus ten million, are shown
                    // as stars. Stars count as content, so such a row is still printed.
                    std::snprintf(cell, sizeof cell, "********");
                } else {
                    std::snprintf(cell, sizeof cell, "%8.1f", static_cast<double>(v));
                }
                any = any || cell[0];
            }
            char col[40];
            std::snprintf(col, sizeof col, " %9s", cell);
            line += col;
        }
        // A time at which the curves have nothing but empty cells gives no row. The cursors have
        // already moved on, so the loop still makes progress.
        if (!any) continue;
        if (!headed) {
            HeaderBlock(out, legend, first, last, from, to, true);
            headed = true;
        }
        // The row itself is already out when 1 comes back. Face and weight must change before
        // SelectFont, and the font must be selected before the header that opens the new page.
        if (out.Line(line) == 1) {
            // A compressed first-generation table goes on in the proportional face.
            if (out.compressed && out.firstGen) {
                out.face = "MS Sans Serif";
                out.fontWeight = 400;
            }
            out.SelectFont();
            HeaderBlock(out, legend, first, last, from, to, false);
        }
    }
}

// PrintGroup that tells whether the group gave a line.
bool PrintGroupLines(TableOut& out, const Legend& legend, Cursor* const* cursors, int first, int last, int64_t from,
                     int64_t to) {
    // A queued group shows by a longer queue, a directly printed one by a higher page number,
    // because its first row brings a header with it.
    const size_t queued = out.queue.size();
    const int page = g_page;
    PrintGroup(out, legend, cursors, first, last, from, to);
    return out.queue.size() != queued || g_page != page;
}

// The graph's own samples, less the curve's offset.
struct GraphCursor : Cursor {
    // Held by reference, so the rows must outlive the cursor and must not be reallocated while it
    // is in use.
    const std::vector<SampleRow>& rows;
    int c, n, i = 0;
    float offset;
    GraphCursor(const std::vector<SampleRow>& r, int curve, int count, float off)
        : rows(r), c(curve), n(count < MAX_SAMPLES ? count : MAX_SAMPLES), offset(off) {
        // The count ends up as the smallest of the curve's own count, MAX_SAMPLES and the rows
        // present, so Has keeps the index within the vector.
        if (n > static_cast<int>(rows.size())) n = static_cast<int>(rows.size());
    }
    bool Has() const override { return i < n; }
    int64_t Time() const override { return rows[i].tTime[c]; }
    // Undoes the shift of the curve: a stored 25 with an offset of 5 is printed as 20.
    float Value() const override { return rows[i].flValue[c] - offset; }
    void Advance() override { ++i; }
};

// The comparison ignores case. Only the row cursors read under the suffixed name; the
// first-generation parameter line is read under the plain one.
std::string SplitOf(const char* table) {
    if (strcasecmp(table, "ZRLOG") == 0 || strcasecmp(table, "ZR2LOG") == 0) return std::string(table) + "_XXX";
    return table;
}

// The data rows of a log table, one row at a time.
template <class Key, class Record>
struct RowCursor : Cursor {
    // cond is the where clause built by the derived constructor, and table is filled in by
    // LogTable::Prepare. Both must be set before Start, as each read is made from them.
    std::string table, cond;
    Key key{};
    Record row{};
    // Position within the current record. A record holds a run of evenly spaced samples beginning
    // at lStartTime, so the curve is walked on two levels: samples in a record, then records by
    // start time.
    int index = 0;
    bool inUse = false;
    int64_t to = 0;
    bool Read(short op, const std::string& tail) {
        return ReadWhere(table.c_str(), &key, sizeof key, &row, sizeof row, op, tail) == 0;
    }
    // Checks the record just read against the selected curve; a record that does not match ends
    // the curve.
    virtual bool Belongs() const = 0;
    virtual int64_t Interval() const = 0;
    // The stored count is limited to 100, which bounds the index used on flDataTab.
    int MaxIdx() const { return row.u_LogDat.byMaxIdxUsed > 100 ? 100 : row.u_LogDat.byMaxIdxUsed; }
    // Looks first for the latest record that starts at or before the period, since its samples may
    // reach into it. With a record starting at 1000, an interval of 60 and from = 1150, the index
    // is 150 / 60 = 2, which is time 1120; PrintGroup passes over that sample and begins at 1180.
    void Start(int64_t from, int64_t until) {
        to = until;
        const std::string at = std::to_string(from);
        bool found = Read(DbOpGetLessOrEqual, cond + " AND lStartTime <= " + at + " ORDER BY lStartTime DESC LIMIT 1") &&
                     Belongs() && row.lStartTime != 0;
        // The interval is tested before it is used as a divisor, as it can be 0. An index at or
        // past the sample count means the record ended before the period, and the next one is
        // sought below.
        if (found && Interval() > 0 && (from - row.lStartTime) / Interval() < MaxIdx()) {
            index = static_cast<int>((from - row.lStartTime) / Interval());
            inUse = true;
            return;
        }
        // Goes on after the record that was found. With none found, from - 1 is used so that the
        // strict comparison still admits a record starting exactly at from.
        const std::string after = std::to_string(found ? static_cast<int64_t>(row.lStartTime) : from - 1);
        inUse = Read(DbOpGetGreater, cond + " AND lStartTime > " + after + " ORDER BY lStartTime ASC LIMIT 1") &&
                Belongs() && row.lStartTime <= to;
        index = 0;
    }
    bool Has() const override { return inUse && index < MaxIdx(); }
    int64_t Time() const override { return row.lStartTime + index * Interval(); }
    float Value() const override { return row.u_LogDat.flDataTab[index]; }
    // After the last sample the next record by start time is read. The strict comparison keeps the
    // same record from coming back, and a start after the end of the period finishes the curve.
    void Advance() override {
        if (++index < MaxIdx()) return;
        // Made into text before the read, which overwrites row.
        const std::string after = std::to_string(row.lStartTime);
        inUse = Read(DbOpGetGreater, cond + " AND lStartTime > " + after + " ORDER BY lStartTime ASC LIMIT 1") &&
                Belongs() && row.lStartTime <= to;
        index = 0;
    }
};

struct FirstGenCursor : RowCursor<ZRLOG_KEY0, ZRLOG> {
    CurveSelection sel;
    explicit FirstGenCursor(const CurveSelection& s) : sel(s) {
        // The address is a field of 8 bytes that need not end in a null, so it is copied, quoted
        // and compared by length.
        std::memcpy(key.szZRASysAdr, s.szZRASysAdr, 8);
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "where szZRASysAdr = %s AND wLogNo = %u AND byRecType = 1 AND byLogType = %u AND iParNo = %d "
                      "AND szZRCSysAdr = %s AND iBlockType = %d AND iBlockNo = %d",
                      zrsql::QuoteField(s.szZRASysAdr, 8).c_str(), s.wLogNo, s.byLogType, s.iParNo,
                      zrsql::QuoteField(s.szZRCSysAdr, 8).c_str(), s.iBlockType, s.iBlockNo);
        cond = buf;
    }
    // The log type and szZRCSysAdr are not compared here; for those the where clause alone
    // decides.
    bool Belongs() const override {
        return std::strncmp(row.szZRASysAdr, sel.szZRASysAdr, 8) == 0 && row.wLogNo == sel.wLogNo &&
               row.iBlockType == sel.iBlockType && row.iBlockNo == sel.iBlockNo && row.iParNo == sel.iParNo;
    }
    // The result is in seconds. The stored interval counts minutes when fFoodSafety is set: 15
    // means 900 seconds with the flag and 15 without.
    int64_t Interval() const override {
        return static_cast<int64_t>(row.u_LogDat.wLogInterval) * (row.u_LogDat.fFoodSafety ? 60 : 1);
    }
};

struct SecondGenCursor : RowCursor<ZR2LOG_KEY0, ZR2LOG> {
    CurveSelection sel;
    explicit SecondGenCursor(const CurveSelection& s) : sel(s) {
        key.uVirAddr = s.v2.uVirAddr;
        char buf[256];
        std::snprintf(buf, sizeof buf, "where uVirAddr = %u AND wLogGrp = %u AND wLogProbe = %d AND byRecType = 1",
                      s.v2.uVirAddr, s.wLogNo, s.iParNo);
        cond = buf;
        // A system manager's probe is told apart by its device and ids.
        if (g_DbSelect == 2) {
            // In this database the selection's iBlockType and iBlockNo carry wCid and wVid. The
            // casts take them as unsigned 16-bit numbers, so a stored -1 is searched as 65535.
            std::snprintf(buf, sizeof buf, " AND wLogDid = %u AND wCid = %d AND wVid = %d", s.v2.wLogDid,
                          static_cast<uint16_t>(s.iBlockType), static_cast<uint16_t>(s.iBlockNo));
            cond += buf;
        }
    }
    bool Belongs() const override {
        return row.uVirAddr == sel.v2.uVirAddr && row.wLogGrp == sel.wLogNo &&
               row.wLogProbe == static_cast<uint16_t>(sel.iParNo);
    }
    int64_t Interval() const override {
        return static_cast<int64_t>(row.u_LogDat.wLogInterval) * (row.u_LogDat.fFoodSafety ? 60 : 1);
    }
};

// A field filled to its last character has no terminator, so the length is limited to the size of
// the array, which the template takes from the argument.
template <size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The title, parameter rows and column texts of the selection (the checked
// log of the tree or the chosen user list) read for printing.
struct PrintTexts {
    // Stays empty unless the source is the log tree and its title could be read.
    std::string title;
    // Raw parameter records; rows[n] and details[n] describe the same curve, and count tells how
    // many pairs are filled.
    unsigned char rows[MAX_CURVES][440] = {};
    PrintColumnDetail details[MAX_CURVES] = {};
    int count = 0;
    // The texts of a curve: those of its own parameter row.
    const PrintColumnDetail* Of(const CurveSelection& s, bool secondGen) const {
        for (int n = 0; n < count; ++n) {
            if (!secondGen) {
                ZRLOG r;
                // The bytes are copied into a real record rather than read through a cast, as a
                // byte array promises no alignment for it. When no row matches, null is returned
                // and Prepare keeps the legend line it has already built.
                std::memcpy(&r, rows[n], sizeof r);
                if (std::strncmp(r.szZRASysAdr, s.szZRASysAdr, 8) == 0 && std::strncmp(r.szZRCSysAdr, s.szZRCSysAdr, 8) == 0 &&
                    r.wLogNo == s.wLogNo && r.iBlockType == s.iBlockType && r.iBlockNo == s.iBlockNo && r.iParNo == s.iParNo)
                    return &details[n];
            } else {
                ZR2LOG r;
                std::memcpy(&r, rows[n], sizeof r);
                if (r.uVirAddr == s.v2.uVirAddr && r.wLogGrp == s.wLogNo && r.wLogProbe == static_cast<uint16_t>(s.iParNo))
                    return &details[n];
            }
        }
        return nullptr;
    }
};
// Of copies sizeof r bytes out of a 440-byte row, so a record that grew would read into the next
// row. Change the size of rows together with the records.
static_assert(sizeof(ZRLOG) == 440 && sizeof(ZR2LOG) == 440);

PrintTexts PreparePrintCurves(HWND dialog, uint16_t source) {
    PrintTexts t;
    char title[160] = {};
    unsigned char key[32] = {}, head[440] = {};
    if (source == IDC_LOGTREE && GetLogTitle(dialog, title, sizeof title, key, head, source)) t.title = title;
    t.count = ReadPrintColumns(dialog, t.rows, t.details, source);
    return t;
}

// The curves of the selection, their legend lines and the table's column groups.
struct LogTable {
    Legend legend;
    // Holds the cursors for as long as the table lives; use points into it by curve number.
    std::vector<std::unique_ptr<Cursor>> owned;
    Cursor* use[MAX_CURVES] = {};
    bool secondGen = false;

    // Needs g_DbSelect and g_CurveSelection already set for this table. Cursors are added without
    // clearing earlier ones, so each table takes a new LogTable.
    void Prepare(HWND dialog, int kind) {
        secondGen = kind != 0;
        legend = Legend{};
        legend.logTables = true;
        const PrintTexts texts = PreparePrintCurves(dialog, GetSelectionSource());
        // A user list keeps the title its loading gave it; a log of the tree takes its own.
        legend.title = g_SelectionTitle[0] ? std::string(g_SelectionTitle) : texts.title;
        // A database number outside the list falls back to the first table name.
        const char* table = LogTableList[g_DbSelect < LogTableCount ? g_DbSelect : 0];
        if (secondGen) table = LogTableList[LogTableCount > 1 ? 1 : 0];
        const std::string split = SplitOf(table);
        for (int c = 0; c < MAX_CURVES; ++c) {
            const CurveSelection& s = g_CurveSelection[c];
            char line[256];
            if (!secondGen) {
                // An empty address marks an unused curve: its cursor stays null and its legend
                // line empty, while the others keep their numbers.
                if (!s.szZRASysAdr[0]) continue;
                ZRLOG text{};
                ReadFirstGenParameterLine(table, s, &text);
                std::snprintf(line, sizeof line, "[%02d] %-s %-17s %-20.31s %-20.31s", c + 1,
                              std::string(s.szZRCSysAdr, strnlen(s.szZRCSysAdr, 8)).c_str(), "",
                              text.u_ParStmDat.szParText, text.u_ParStmDat.szParDefText);
                auto k2 = std::make_unique<FirstGenCursor>(s);
                k2->table = split;
                use[c] = k2.get();
                owned.push_back(std::move(k2));
            } else {
                if (!s.v2.uVirAddr) continue;
                const uint32_t v = s.v2.uVirAddr;
                // The address is packed as 6, 8, 8 and 10 bits from the top: 67636228 is written
                // 01.002.003.0004.
                std::snprintf(line, sizeof line, "[%02d] %02u.%03u.%03u.%04u %-17s %s: %-31s %-20s", c + 1, v >> 26,
                              (v >> 18) & 0xFF, (v >> 10) & 0xFF, v & 0x3FF, s.szSiteName, s.szText33, s.szText71,
                              s.szText103);
                auto k2 = std::make_unique<SecondGenCursor>(s);
                k2->table = split;
                use[c] = k2.get();
                owned.push_back(std::move(k2));
            }
            // The texts read for printing, where the curve's parameter row was found.
            if (const PrintColumnDetail* d = texts.Of(s, secondGen)) {
                const std::string name = Text(d->name), par = Text(d->parText), own = Text(d->customText);
                if (!secondGen) {
                    std::snprintf(line, sizeof line, "[%02d] %-s %-17s %-20s %-20s", c + 1, Text(d->address).c_str(),
                                  name.c_str(), par.c_str(), own.c_str());
                } else {
                    uint32_t v = 0;
                    // For the second generation this field holds the packed 32-bit address itself,
                    // not text as in the first.
                    std::memcpy(&v, d->address, sizeof v);
                    std::snprintf(line, sizeof line, "[%02d] %02u.%03u.%03u.%04u %-17s %s: %-31s %-20s", c + 1, v >> 26,
                                  (v >> 18) & 0xFF, (v >> 10) & 0xFF, v & 0x3FF, name.c_str(), Text(d->group).c_str(),
                                  par.c_str(), own.c_str());
                }
            }
            legend.lines[c] = line;
        }
    }
    void Start(int64_t from, int64_t to) {
        for (Cursor* c : use)
            if (c) StartCursor(c, from, to);
    }
    // Start is not part of Cursor, so the real type must be known. The cast holds because Prepare
    // fills the whole table with cursors of the one kind that secondGen names.
    void StartCursor(Cursor* c, int64_t from, int64_t to) {
        if (secondGen) static_cast<SecondGenCursor*>(c)->Start(from, to);
        else static_cast<FirstGenCursor*>(c)->Start(from, to);
    }
    // Column groups of c curves (all 13 in one when c is 12 or more).
    void Print(TableOut& out, int64_t from, int64_t to) {
        // A page of 80 characters gives (80 - 20) / 9 = 6, so the groups are curves 1-6, 7-12 and
        // 13; 132 characters give 12 and one group of 13. A very narrow page still gets one curve
        // per group.
        const int c = static_cast<int>((LOWORD(Prnt000GetPageChars()) - 20) / 9);
        const int size = c >= 12 ? MAX_CURVES : c < 1 ? 1 : c;
        for (int first = 0; first < MAX_CURVES && !out.cancelled; first += size) {
            const int last = first + size - 1 < MAX_CURVES ? first + size - 1 : MAX_CURVES - 1;
            // Positioning reads the database, so it is done just before the group that needs these
            // curves and on the thread that runs Print.
            for (int i = first; i <= last; ++i)
                if (use[i]) StartCursor(use[i], from, to);
            const bool lines = PrintGroupLines(out, legend, use, first, last, from, to);
            // Compressed system-manager tables: the group of curves 12 and 13
            // without a line still gets a page of its own with its header.
            if (!lines && out.queued && out.compressed && g_DbSelect == 2 && first == MAX_CURVES - 2 &&
                last == MAX_CURVES - 1 && !out.cancelled) {
                Prnt000NewPage();
                TableOut direct;
                direct.fontWeight = out.fontWeight;
                HeaderBlock(direct, legend, first, last, from, to, true);
            }
        }
    }
};

}  // namespace

void PrintGraphTable(HWND window, const GraphData* g, int64_t from, int64_t to) {
    if (!g) return;
    const std::vector<SampleRow>* rows = SampleBlocks::Lock(g->hSamples);
    const int option = HistviewInt("PrintOption", 0);
    g_page = 0;
    // Keeps the main window from taking input during the run. The branches below all come back to
    // the line that enables it again.
    EnableWindow(g_MainWindow, FALSE);
    LinkHistviewResources();
    g_PrintProgressDialog =
        CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_PRINTPROGRESS), g_MainWindow, PrintProgressDlgProc, 0);
    const int opened = Prnt000OpenPrinter(9, TeskIniFile());
    // 0 and 1 let the printing go on, 2 just closes the printer again, and other results show a
    // message.
    if (opened == 0 || opened == 1) {
        TableOut out;
        out.fontWeight = option == 0 ? 700 : 400;
        // A document that fails to start is treated as a cancel: the groups are skipped and the
        // closing steps still run.
        if (Prnt000StartDoc(Txt(901, 31).c_str()) != 0) g_PrintCancelled = true;
        out.SelectFont();
        Legend legend;
        legend.title = std::string(g->szTitle, strnlen(g->szTitle, sizeof g->szTitle));
        std::vector<GraphCursor> cursors;
        // use keeps pointers to the elements, so the vector must not grow past this reservation; a
        // reallocation would leave them dangling.
        cursors.reserve(MAX_CURVES);
        Cursor* use[MAX_CURVES] = {};
        for (int c = 0; c < MAX_CURVES && rows; ++c) {
            const CurveInfo& i = g->Curve[c];
            if (!i.szAddress[0]) continue;
            char line[256];
            std::snprintf(line, sizeof line, "[%02d] %-s %-17s %-20s %-20s", c + 1, i.szAddress, i.szUnitName, i.szParText,
                          i.szParDefText);
            legend.lines[c] = line;
            cursors.emplace_back(*rows, c, +i.wCount, +i.flOffset);  // packed fields: passed as values
            use[c] = &cursors.back();
        }
        const int c = static_cast<int>((LOWORD(Prnt000GetPageChars()) - 20) / 9);
        // A group holds at most 12 curves here, so curve 13 gets a group of its own even on a wide
        // page, unlike in LogTable::Print.
        const int size = c >= 12 ? 12 : c < 1 ? 1 : c;
        for (int first = 0; first < MAX_CURVES && rows && !g_PrintCancelled && !out.cancelled; first += size)
            PrintGroup(out, legend, use, first, first + size - 1 < MAX_CURVES ? first + size - 1 : MAX_CURVES - 1, from, to);
        if (out.font) DeleteObject(out.font);
        Prnt000EndDoc();
        Prnt000ClosePrinter();
    } else if (opened == 2) {
        Prnt000ClosePrinter();
    } else {
        ShowTextMessageCaption(window, 909, 575, MB_OK | MB_ICONEXCLAMATION);
    }
    // Enabled before the dialog is destroyed; with its owner still disabled, Windows would
    // activate some other window instead.
    EnableWindow(g_MainWindow, TRUE);
    if (g_PrintProgressDialog) DestroyWindow(g_PrintProgressDialog);
    g_PrintProgressDialog = nullptr;
}

// Returns 0 when the tables were printed or nothing was selected, 1 when the printer could not be
// opened or the worker not started, and 2 after a cancel.
int PrintLogTables(HWND dialog, int64_t from, int64_t to) {
    const int option = HistviewInt("PrintOption", 0);
    g_page = 0;
    // Cleared here because a cancel left from an earlier run would end the job loop before its
    // first table.
    g_PrintCancelled = false;
    const bool fromList = GetSelectionSource() != IDC_LOGTREE;
    HWND list = GetDlgItem(dialog, 101 + g_UserListBoxIndex);
    std::vector<int> lines;
    int logs = 0;
    if (fromList) {
        // A list box with single selection answers this with an error, a negative number, and its
        // one line is then asked for with LB_GETCURSEL. The chosen lines are copied, at most 2048,
        // because the job loop changes the selection.
        const int n = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
        if (n > 0) {
            lines.resize(static_cast<size_t>(n > 2048 ? 2048 : n));
            SendMessage(list, LB_GETSELITEMS, lines.size(), reinterpret_cast<LPARAM>(lines.data()));
        } else if (SendMessage(list, LB_GETCURSEL, 0, 0) >= 0) {
            lines.push_back(static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)));
        }
    } else {
        // The number of logs is in the upper 16 bits of the result: 0x30000 means 3.
        logs = static_cast<int>(CollectCheckedParameters(GetDlgItem(dialog, IDC_LOGTREE), 1) >> 16);
    }
    const int jobs = fromList ? static_cast<int>(lines.size()) : logs;
    // Leaves before the dialog and the printer are opened, so no empty document is made.
    if (jobs == 0) return 0;
    LinkHistviewResources();
    g_PrintProgressDialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_PRINTPROGRESS), dialog, PrintProgressDlgProc, 0);
    const int opened = Prnt000OpenPrinter(9, TeskIniFile());
    if (opened != 0 && opened != 1) {
        if (opened == 2) Prnt000ClosePrinter();
        else ShowTextMessageCaption(dialog, 909, 575, MB_OK | MB_ICONEXCLAMATION);
        DestroyWindow(g_PrintProgressDialog);
        g_PrintProgressDialog = nullptr;
        return 1;
    }
    if (Prnt000StartDoc(Txt(901, 31).c_str()) != 0) g_PrintCancelled = true;
    TableOut out;
    out.compressed = option == 1;
    int result = 0;
    for (int job = 0; job < jobs && !g_PrintCancelled && !out.cancelled && result == 0; ++job) {
        PumpMessages();
        if (fromList) {
            // Leaves this job's line as the sole selection before the list is loaded. LB_SETSEL
            // works on multiple-selection boxes and LB_SETCURSEL on single-selection ones, so both
            // are sent.
            SendMessage(list, LB_SETSEL, FALSE, -1);
            SendMessage(list, LB_SETSEL, TRUE, lines[static_cast<size_t>(job)]);
            SendMessage(list, LB_SETCURSEL, lines[static_cast<size_t>(job)], 0);
            // Each list is printed from its own database.
            SetDbSelect(LoadUserListSelection(dialog));
        }
        if (job > 0) {
            Prnt000NewPage();
            // Later logs are fetched by this call with 2; the first job relies on the counting
            // call with 1 made before the loop.
            if (!fromList) CollectCheckedParameters(GetDlgItem(dialog, IDC_LOGTREE), 2);
        }
        const int kind = GetTableKind(g_DbSelect);
        // Each table begins in the table font.
        out.face = nullptr;
        out.fontWeight = option == 0 ? 700 : 400;
        out.firstGen = kind == 0;
        out.SelectFont();
        LogTable table;
        table.Prepare(dialog, kind);
        if (kind == 0) {
            table.Print(out, from, to);
            // First-generation tables print line by line on this thread and do not use the queue.
            continue;
        }
        // The second generation is read and queued by a worker while this
        // window keeps serving its messages (the progress dialog's Cancel).
        out.queued = true;
        // Set by the worker as its last step and polled here; atomic because two threads use it.
        std::atomic<bool> done{false};
        try {
            std::thread worker([&] {
                table.Print(out, from, to);
                done = true;
            });
            // A cancel handled by these messages reaches the worker through g_PrintCancelled,
            // which Line checks at each queued line. The short sleep keeps the wait from using a
            // full processor.
            while (!done) {
                PumpMessages();
                Sleep(5);
            }
            // The worker uses table and out by reference, so it must have ended before the queue
            // is flushed and table goes out of scope.
            worker.join();
        } catch (const std::system_error&) {
            // The std::thread constructor throws this when no thread can be started. Setting
            // result ends the loop over the tables, and the document is still closed below.
            ShowTextMessageCaption(dialog, 910, 575, MB_OK | MB_ICONEXCLAMATION);
            result = 1;
        }
        out.Flush();
        out.queued = false;
    }
    if (out.font) DeleteObject(out.font);
    Prnt000EndDoc();
    Prnt000ClosePrinter();
    if (g_PrintProgressDialog) DestroyWindow(g_PrintProgressDialog);
    g_PrintProgressDialog = nullptr;
    // A cancel takes precedence over an error noted in result.
    return g_PrintCancelled || out.cancelled ? 2 : result;
}
