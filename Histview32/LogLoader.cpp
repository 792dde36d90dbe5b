#include "LogLoader.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include <strings.h>

#include "CommonHelpers.h"
#include "NETCNF.h"
#include "Settings.h"
#include "SqlText.h"
#include "VNETCNF.h"
#include "ZR2LOG.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRLOG.h"

namespace {

using zrsql::QuoteField;
using zrsql::QuoteText;

template <size_t N>
void CopyText(char (&to)[N], const char* from, size_t max) {
    size_t n = strnlen(from, max < N - 1 ? max : N - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

template <size_t N>
void CopyWide(char (&to)[N], const char16_t* from, size_t max) {
    size_t limit = max < N - 1 ? max : N - 1;
    size_t i = 0;
    // The text stands at an odd address inside a packed record: read bytewise.
    char16_t c;
    for (; i < limit && (std::memcpy(&c, from + i, sizeof c), c); ++i) to[i] = c < 256 ? static_cast<char>(c) : '?';
    to[i] = 0;
}

// Adds a unit text to the title of a load: after a separator the text when
// the title stays within `limit` characters, else "+" (or nothing). What a
// slot adds goes in whole only when it fits in the title's buffer.
template <size_t N>
void AddToTitle(char (&title)[N], int slot, const char* text, size_t limit, bool plusWhenFull) {
    const size_t length = strnlen(title, N);
    if (!*text || length >= N || std::strstr(title, text)) return;
    std::string piece = slot != 0 ? ", " : "";
    if (length + piece.size() + std::strlen(text) <= limit)
        piece += text;
    else if (plusWhenFull)
        piece += "+";
    if (length + piece.size() < N) std::memcpy(title + length, piece.c_str(), piece.size() + 1);
}

bool OffsetsOn(HWND owner) {
    HWND box = owner ? GetDlgItem(owner, 701) : nullptr;
    return box && SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The state of one load, shared by both generations.
struct Load {
    HWND owner;
    GraphData* graph;
    std::vector<SampleRow>* rows = nullptr;
    int64_t start = 0, end = 0;
    bool offsets = false;
    int16_t flags = 0;
    bool truncated = false;
    bool gapMark = false;
    bool memoryMark = false;
    bool secondGen = false;
    bool zrsc = false;
    double sums[MAX_CURVES] = {};
    int64_t lastInterval[MAX_CURVES] = {};
};

// What the walk needs of a log row of either generation.
struct RowView {
    int64_t start;
    int64_t delTime;
    int maxIdx;
    int64_t interval;
    const float* values;
};

enum class Slot { Go, Stop, NextCurve };

// Curve v has filled the sample block: the block grows by a step, or the
// curve stops at the most a graph holds or when the block cannot grow.
[[gnu::noinline]] Slot BlockFull(Load& L) {
    if (L.graph->wSampleCapacity >= MAX_SAMPLES) {
        L.truncated = true;
        return Slot::Stop;
    }
    uint16_t grown = L.graph->wSampleCapacity + SAMPLE_BLOCK_STEP;
    if (!SampleBlocks::Grow(L.graph->hSamples, grown)) {
        if (L.secondGen) {
            L.memoryMark = true;
        } else {
            ShowTextMessageCaption(L.owner, 502, 575, MB_ICONEXCLAMATION);
        }
        return Slot::Stop;
    }
    L.graph->wSampleCapacity = grown;
    L.rows = SampleBlocks::Lock(L.graph->hSamples);
    return Slot::Go;
}

// Whether a sample holds no value: a NaN, the no-value mark, or an integer
// part of -32768; second generation also the marks from 4294967295 on
// (above it a gap in the log).
inline bool NoValue(Load& L, float value) {
    if (std::isnan(value) || value == NO_VALUE || (value > -32769.0f && value <= -32768.0f)) {
        if (L.secondGen) L.gapMark = true;
        return true;
    }
    if (L.secondGen && static_cast<double>(value) >= 4294967295.0) {
        if (static_cast<double>(value) > 4294967295.0) L.gapMark = true;
        return true;
    }
    return false;
}

enum class Walked { Row, FirstSample };

// Walks the slots of one data row of curve v from slot 0: a slot inside the
// period is stored in the sample block, one after it stops the curve, as does
// a full block. `j` ends at the slot that stopped the curve, or at the
// row's end. With `firstOnly` the walk ends at the first sample stored
// (FirstSample). Runs for every data row of a load: the curve's counters
// stay in locals and go back into the graph block at the end and before
// the block grows.
Walked WalkRow(Load& L, int v, const RowView& w, bool firstOnly, int& j, bool& stopped) {
    CurveInfo& c = L.graph->Curve[v];
    const float offset = L.offsets ? c.flOffset : 0.0f;
    const int64_t start = L.start, end = L.end, interval = w.interval, rowStart = w.start;
    const int slots = w.maxIdx;
    const float* values = w.values;
    float lowest = c.flMin, highest = c.flMax;
    double sum = L.sums[v];
    uint16_t count = c.wCount;
    uint16_t capacity = L.graph->wSampleCapacity;
    SampleRow* rows = L.rows->data();
    int k = 0;
    bool stop = stopped;
    auto keep = [&] {
        c.flMin = lowest;
        c.flMax = highest;
        L.sums[v] = sum;
        c.wCount = count;
        j = k;
        stopped = stop;
    };
    int64_t t = rowStart;
    while (k < slots && !stop) {
        if (t >= start && t <= end) {
            float value;  // the samples stand unaligned in the packed answer
            std::memcpy(&value, values + k, sizeof value);
            if (!NoValue(L, value)) {
                const float stored = value + offset;
                rows[count].tTime[v] = t;
                rows[count].flValue[v] = stored;
                if (stored > -FLT_MAX && stored < FLT_MAX) {
                    if (stored < lowest) lowest = stored;
                    if (stored > highest) highest = stored;
                    sum += stored;
                }
                ++count;
                if (count >= capacity) {
                    keep();
                    if (BlockFull(L) == Slot::Stop) stop = true;
                    capacity = L.graph->wSampleCapacity;
                    rows = L.rows->data();
                }
                if (firstOnly) {
                    keep();
                    return Walked::FirstSample;
                }
            }
        } else {
            if (t >= end) stop = true;
            if (rowStart < start) L.flags |= LOAD_MORE_BEFORE;
        }
        t += interval;
        if (!stop) ++k;
    }
    keep();
    return Walked::Row;
}

// The positioning reads and the row loop of one curve. The reader keeps the
// key buffer and the record of its generation.
template <class Reader>
void WalkCurve(Load& L, Reader& r, int v) {
    bool stopped = false;
    bool ok = r.Q1();
    for (int round = 0; round < 2; ++round) {
        if (ok && r.Matches() && r.View().start == 0) ok = r.Q2();
        if (round == 0 && !(L.flags & LOAD_MORE_BEFORE)) {
            ok = r.Q3(ok);
            RowView w = r.View();
            if (ok && r.Matches() && w.start != 0 && w.start <= L.start)
                L.flags |= LOAD_MORE_BEFORE;
            else
                L.flags &= ~LOAD_MORE_BEFORE;
        }
    }
    ok = r.Q4();
    int j = 0;
    RowView w{};
    bool special = L.zrsc && L.end - L.start == 3600;
    while (ok && !stopped && r.Matches()) {
        w = r.View();
        if (w.start > L.end) break;
        if (w.start != 0) L.lastInterval[v] = w.interval;
        j = 0;
        if (w.start != 0 && WalkRow(L, v, w, special && w.interval == 3600, j, stopped) == Walked::FirstSample) {
            L.flags = LOAD_MORE_AFTER | LOAD_MORE_BEFORE | LOAD_DRAWABLE;
            return;
        }
        if (!stopped) {
            ok = r.Next();
            j = 0;
        }
    }
    if (!(L.flags & LOAD_MORE_AFTER)) {
        RowView cur = r.View();
        if (j < cur.maxIdx && cur.start != 0 && ok && r.Matches() && (!L.secondGen || cur.delTime > L.start)) {
            L.flags |= LOAD_MORE_AFTER;
        } else {
            ok = r.Next();
            if ((ok && r.Matches() && r.View().start >= L.end) || L.truncated) L.flags |= LOAD_MORE_AFTER;
        }
    }
}

// Steps 2 to 4 of a load: clamps, offsets, the sample block. False when the
// load ends here with L.flags as its result.
bool Begin(Load& L, int64_t* start, int64_t* end) {
    if (*start < kEarliestPeriodStart) {
        *start = kEarliestPeriodStart;
        *end = kEarliestPeriodStart + 7 * 86400;
        L.flags = 0;
        return false;
    }
    if (*end > kLatestPeriodEnd) *end = kLatestPeriodEnd;
    L.start = *start;
    L.end = *end;
    L.offsets = OffsetsOn(L.owner);
    if (!L.graph) {
        ShowTextMessageCaption(L.owner, 500, 575, MB_ICONEXCLAMATION);
        L.flags = -1;
        return false;
    }
    L.graph->byLogGeneration = L.secondGen ? 1 : 0;
    if (L.graph->hSamples == 0) {
        for (CurveInfo& c : L.graph->Curve) c.wCount = 0;
        L.graph->wSampleCapacity = SAMPLE_BLOCK_STEP;
        L.graph->hSamples = SampleBlocks::Allocate(SAMPLE_BLOCK_STEP);
        if (!L.graph->hSamples) {
            ShowTextMessageCaption(L.owner, 501, 575, MB_ICONEXCLAMATION);
            return false;
        }
    }
    L.rows = SampleBlocks::Lock(L.graph->hSamples);
    if (!L.rows) {
        ShowTextMessageCaption(L.owner, 510, 575, MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void StartStatistics(CurveInfo& c) {
    c.flMin = FLT_MAX;
    c.flMax = -FLT_MAX;
    c.flAvg = 0;
}

// Steps 9 to 11: title, statistics and flags.
int16_t Finish(Load& L) {
    std::snprintf(L.graph->szTitle, sizeof L.graph->szTitle, "%.127s", g_SelectionTitle);
    if (L.truncated)
        L.flags |= LOAD_TRUNCATED;
    else
        L.flags &= ~LOAD_TRUNCATED;
    int64_t period = L.end - L.start;
    for (int v = 0; v < MAX_CURVES; ++v) {
        CurveInfo& c = L.graph->Curve[v];
        if (c.flMin == FLT_MAX) c.flMin = 0;
        if (c.flMax == -FLT_MAX) c.flMax = 0;
        c.flAvg = c.wCount > 1 ? static_cast<float>(L.sums[v] / c.wCount) : static_cast<float>(L.sums[v]);
        int needed = L.lastInterval[v] <= period ? 1 : 0;
        if (c.wCount > needed) L.flags |= LOAD_DRAWABLE;
        if (c.wCount == MAX_SAMPLES)
            c.byFlags |= 1;
        else
            c.byFlags &= ~1;
    }
    if (L.gapMark) L.flags |= LOAD_DRAWABLE;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return L.flags;
}

// The key buffer and record of one curve's reads, and the reads both
// generations make alike. The curve's rows are read once: the two at or
// before the period's start, then from them on to the period's end, a page
// at a time. The positioning reads and the row walk are answered from them,
// and only the rows after the period come from one more read. So the cost
// follows the period, not the length of the log.
template <class Key, class Record>
struct ReaderBase {
    static constexpr int kPage = 1024;
    const char* table;
    const CurveSelection& sel;
    Key key{};
    Record rec{};
    bool lastOk = false;
    std::string base;
    std::vector<std::string> tieOrder;
    int64_t periodEnd;
    // The curve's key fields (first generation), for the read of just the sample columns.
    Key curveKey{};
    bool narrow = false;
    std::vector<Record> pageRows;
    // The rows read, oldest first; `complete` when no row lies before them.
    std::vector<std::pair<Key, Record>> rows;
    bool complete = false, loaded = false;
    int at = -1;  // the current row's place in `rows`; -1: the current row was read from the table
    enum class Walk { None, Rows, TablePeriod, TableAfter } walk = Walk::None;
    std::string walkWhere;

    ReaderBase(const char* t, const CurveSelection& s, int64_t end) : table(t), sel(s), periodEnd(end) {}
    bool Read(short op, const std::string& tail) {
        at = -1;
        lastOk = ReadWhere(table, &key, sizeof key, &rec, sizeof rec, op, tail) == 0;
        return lastOk;
    }
    std::string StartCond(const char* cmp) const {
        return " AND lStartTime " + std::string(cmp) + " " + std::to_string(key.lStartTime);
    }
    std::string Order(const char* dir) const {
        // Rows of one start time in one order, whichever way they are read.
        std::string o = std::string(" ORDER BY lStartTime ") + dir;
        for (const std::string& column : tieOrder) o += ", " + column + " " + dir;
        return o;
    }
    // Reads rows by `tail` into `out`; the number read.
    size_t ReadAll(const std::string& tail, std::vector<std::pair<Key, Record>>& out) {
        Key k = key;
        Record r{};
        const size_t before = out.size();
        bool ok = ReadWhere(table, &k, sizeof k, &r, sizeof r, DbOpGetGreaterOrEqual, tail) == 0;
        while (ok) {
            out.emplace_back(k, r);
            ok = DbGetC(table, 0, &k, sizeof k, &r, sizeof r, DbOpGetNext, 0) == 0;
        }
        return out.size() - before;
    }
    // The two rows at or before the period's start, newest first, when they
    // were read with the other curves' (ReadNewestTogether).
    std::vector<int64_t> newestStarts;
    bool newestRead = false;
    // The table that holds the curve's rows, where its name is known.
    std::string physical;
    std::string NewestQuery(int64_t periodStart) const {
        return base + " AND lStartTime <= " + std::to_string(periodStart) + Order("DESC") + " LIMIT 2";
    }
    void Load(int64_t periodStart) {
        loaded = true;
        // The two rows at or before the period's start, newest first ...
        std::vector<int64_t> before = newestStarts;
        if (!newestRead) {
            std::vector<std::pair<Key, Record>> read;
            ReadAll(NewestQuery(periodStart), read);
            for (const auto& row : read) before.push_back(row.second.lStartTime);
        }
        complete = before.size() < 2;
        // ... and from the older of them on to the period's end, a page at a time.
        const std::string from = before.empty() ? " AND lStartTime > " + std::to_string(periodStart)
                                                : " AND lStartTime >= " + std::to_string(before.back());
        const std::string more = from + " AND lStartTime <= " + std::to_string(periodEnd) + Order("ASC");
        rows.clear();
        for (size_t offset = 0;; offset += kPage) {
            const std::string page = more + " LIMIT " + std::to_string(kPage) + " OFFSET " + std::to_string(offset);
            if (ReadPage(page, rows) < static_cast<size_t>(kPage)) break;
        }
    }
    // The key of a row read by its sample columns.
    Key KeyOf(const Record& r) const {
        Key k = curveKey;
        k.lStartTime = r.lStartTime;
        k.byRecType = r.byRecType;
        return k;
    }
    // One page of the curve's rows by `more` after the curve's conditions:
    // a first-generation curve reads just the columns of its samples where
    // the record interface serves that, else every column.
    size_t ReadPage(const std::string& more, std::vector<std::pair<Key, Record>>& out) {
        if constexpr (std::is_same_v<Record, ZRLOG>) {
            if (narrow) {
                std::vector<ZRLOG>& page = pageRows;
                page.clear();
                if (CMySQLZRLOG::ReadCurveRows(table, curveKey, more, page) == 0) {
                    out.reserve(out.size() + page.size());
                    for (const ZRLOG& r : page) out.emplace_back(KeyOf(r), r);
                    return page.size();
                }
                narrow = false;
            }
        }
        return ReadAll(base + more, out);
    }
    bool Take(int i) {
        at = i;
        key = rows[static_cast<size_t>(i)].first;
        rec = rows[static_cast<size_t>(i)].second;
        lastOk = true;
        return true;
    }
    bool NotFound() {
        at = -1;
        lastOk = false;
        return false;
    }
    // Whether the rows read hold every row of the curve starting after `from`
    // up to the period's end.
    bool HoldAllAfter(int64_t from) const { return complete || (!rows.empty() && from >= rows.front().second.lStartTime); }
    // The last row read that starts before `limit` (at or before with
    // `orEqual`; above 0 with `positive`): 1 found, 0 there is none, -1 the
    // rows read cannot tell.
    int LastBefore(int64_t limit, bool orEqual, bool positive) {
        if (limit > periodEnd) return -1;
        for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
            const int64_t st = rows[static_cast<size_t>(i)].second.lStartTime;
            if ((orEqual ? st <= limit : st < limit) && (!positive || st > 0)) {
                Take(i);
                return 1;
            }
        }
        return complete ? 0 : -1;
    }
    // Q1: the row at or before the period's start.
    bool Q1() {
        if (!loaded) Load(key.lStartTime);
        const int r = LastBefore(key.lStartTime, true, false);
        if (r >= 0) return r == 1 || NotFound();
        return Read(DbOpGetLessOrEqual, base + StartCond("<=") + Order("DESC") + " LIMIT 1");
    }
    // Q2: the first row after the current one's start that meets `meets` (`extra` in SQL).
    template <class Pred>
    bool After(const std::string& extra, Pred meets) {
        if (HoldAllAfter(key.lStartTime))
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].second.lStartTime > key.lStartTime && meets(rows[i].second)) return Take(static_cast<int>(i));
        return Read(DbOpGetGreater, base + StartCond(">") + extra + Order("ASC") + " LIMIT 1");
    }
    // Q3: the row before the current one's start (above 0 with `positive`).
    bool Before(const std::string& extra, bool positive) {
        const int r = LastBefore(key.lStartTime, false, positive);
        if (r >= 0) return r == 1 || NotFound();
        return Read(DbOpGetPrevious, base + StartCond("<") + extra + Order("DESC") + " LIMIT 1");
    }
    // Q4: the rows from the current one on; `where` has the current row's conditions.
    bool WalkFrom(const std::string& where) {
        walkWhere = where;
        if (at >= 0) {
            walk = Walk::Rows;
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].second.lStartTime >= key.lStartTime) return Take(static_cast<int>(i));
            return RowsAfterPeriod();
        }
        walk = Walk::TablePeriod;
        return Read(DbOpGetGreaterOrEqual, where + " AND lStartTime <= " + std::to_string(periodEnd) + Order("ASC")) ||
               RowsAfterPeriod();
    }
    // The first rows after the period, which tell whether there is more.
    bool RowsAfterPeriod() {
        walk = Walk::TableAfter;
        return Read(DbOpGetGreaterOrEqual,
                    walkWhere + " AND lStartTime > " + std::to_string(periodEnd) + Order("ASC") + " LIMIT 2");
    }
    bool Next() {
        if (walk == Walk::Rows) return at + 1 < static_cast<int>(rows.size()) ? Take(at + 1) : RowsAfterPeriod();
        if (at >= 0) return NotFound();
        lastOk = DbGetC(table, 0, &key, sizeof key, &rec, sizeof rec, DbOpGetNext, 0) == 0;
        if (!lastOk && walk == Walk::TablePeriod) return RowsAfterPeriod();
        return lastOk;
    }
    RowView Row(int64_t interval) const {
        int n = rec.u_LogDat.byMaxIdxUsed > 100 ? 100 : rec.u_LogDat.byMaxIdxUsed;
        return {rec.lStartTime, rec.lDelTime, n, interval, rec.u_LogDat.flDataTab};
    }
};

// The two newest rows at or before the period's start of several curves in
// the same table, in one read: one part per curve, each as the curve's
// reader would read it.
template <class Reader>
void ReadNewestTogether(std::vector<std::unique_ptr<Reader>>& readers, int64_t periodStart) {
    std::map<std::string, std::vector<Reader*>> tables;
    for (auto& r : readers)
        if (!r->physical.empty()) tables[r->physical].push_back(r.get());
    for (auto& [physical, all] : tables) {
        // As many curves to a read as its statement holds.
        for (size_t from = 0; from < all.size();) {
            std::vector<Reader*> group;
            std::string tail = "where 1 = 0";
            for (; from < all.size(); ++from) {
                const std::string part = " UNION ALL (SELECT * FROM `" + physical + "` " + all[from]->NewestQuery(periodStart) + ")";
                if (tail.size() + part.size() >= sizeof(DbExRequest::szSqlTail)) break;
                tail += part;
                group.push_back(all[from]);
            }
            if (group.size() < 2) {
                from += group.empty() ? 1 : 0;  // a curve alone reads its own
                continue;
            }
            Reader& first = *group.front();
            auto k = first.key;
            auto rec = first.rec;
            bool ok = ReadWhere(first.table, &k, sizeof k, &rec, sizeof rec, DbOpGetLessOrEqual, tail) == 0;
            // No row at all: each curve reads its own, which also tells a failed read from an empty one.
            if (!ok) continue;
            std::vector<std::pair<decltype(k), decltype(rec)>> rows;
            while (ok) {
                rows.emplace_back(k, rec);
                ok = DbGetC(first.table, 0, &k, sizeof k, &rec, sizeof rec, DbOpGetNext, 0) == 0;
            }
            for (Reader* r : group) {
                for (const auto& row : rows)
                    if (r->Owns(row.second) && r->newestStarts.size() < 2)
                        r->newestStarts.push_back(row.second.lStartTime);
                r->newestRead = true;
            }
        }
    }
}

// ---- first generation ----

// The start times of the two newest rows at or before the period's start of
// the first-generation curves, in one read of the key alone per table; where
// that cannot be read, as ReadNewestTogether reads them.
template <class Reader>
void ReadNewestStarts(std::vector<std::unique_ptr<Reader>>& readers, int64_t periodStart) {
    std::map<std::string, std::vector<Reader*>> tables;
    for (auto& r : readers)
        if (!r->physical.empty()) tables[r->physical].push_back(r.get());
    const std::string more = " AND lStartTime <= " + std::to_string(periodStart) + " ORDER BY lStartTime DESC LIMIT 2";
    for (auto& [physical, all] : tables) {
        std::vector<ZRLOG_KEY0> curves;
        for (Reader* r : all) curves.push_back(r->curveKey);
        std::vector<std::vector<int64_t>> starts;
        if (CMySQLZRLOG::ReadCurveStarts(all.front()->table, curves, std::vector<std::string>(all.size(), more), starts) !=
            0) {
            for (auto& r : readers) {
                r->newestStarts.clear();
                r->newestRead = false;
            }
            ReadNewestTogether(readers, periodStart);
            return;
        }
        for (size_t i = 0; i < all.size(); ++i) {
            all[i]->newestStarts = starts[i];
            all[i]->newestRead = true;
        }
    }
}

// The curve's conditions as one row comparison: short, so that the newest
// rows of all curves fit one read.
std::string FirstGenSlotConditions(const CurveSelection& s) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "where (szZRASysAdr,wLogNo,byRecType,byLogType,iParNo,szZRCSysAdr,iBlockType,iBlockNo) = "
                  "(%s,%u,1,%u,%d,%s,%d,%d)",
                  QuoteField(s.szZRASysAdr, 8).c_str(), s.wLogNo, s.byLogType, s.iParNo,
                  QuoteField(s.szZRCSysAdr, 8).c_str(), s.iBlockType, s.iBlockNo);
    return buf;
}

struct FirstGenReader : ReaderBase<ZRLOG_KEY0, ZRLOG> {
    FirstGenReader(const char* t, const CurveSelection& s, int64_t start, int64_t end) : ReaderBase(t, s, end) {
        std::memcpy(key.szZRASysAdr, s.szZRASysAdr, 8);
        key.lStartTime = static_cast<int32_t>(start);
        base = FirstGenSlotConditions(s);
        CopyText(curveKey.szZRASysAdr, s.szZRASysAdr, 7);
        curveKey.byLogType = s.byLogType;
        curveKey.wLogNo = s.wLogNo;
        CopyText(curveKey.szZRCSysAdr, s.szZRCSysAdr, 7);
        curveKey.iBlockType = s.iBlockType;
        curveKey.iBlockNo = s.iBlockNo;
        curveKey.iParNo = s.iParNo;
        narrow = true;
        physical = strcasestr(t, "_XXX") ? CMySQLZRLOG::SplitTableOf(s.szZRASysAdr) : std::string(t);
    }
    // Whether a row is one of the curve's (the conditions of `base`).
    bool Owns(const ZRLOG& r) const {
        return r.byRecType == 1 && strncmp(r.szZRASysAdr, sel.szZRASysAdr, 8) == 0 && r.wLogNo == sel.wLogNo &&
               r.byLogType == sel.byLogType && r.iParNo == sel.iParNo && strncmp(r.szZRCSysAdr, sel.szZRCSysAdr, 8) == 0 &&
               r.iBlockType == sel.iBlockType && r.iBlockNo == sel.iBlockNo;
    }
    bool Q2() {
        return After("", [](const ZRLOG&) { return true; });
    }
    bool Q3(bool) { return Before("", false); }
    bool Q4() {
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "where szZRASysAdr = %s AND wLogNo = %u AND byRecType = %u AND lStartTime >= %d AND "
                      "byLogType = %u AND iParNo = %d AND szZRCSysAdr = %s AND iBlockType = %d AND iBlockNo = %d",
                      QuoteField(key.szZRASysAdr, 8).c_str(), key.wLogNo, key.byRecType, key.lStartTime,
                      key.byLogType, key.iParNo, QuoteField(key.szZRCSysAdr, 8).c_str(), key.iBlockType,
                      key.iBlockNo);
        return WalkFrom(buf);
    }
    bool Matches() const {
        return lastOk && strncmp(key.szZRCSysAdr, sel.szZRCSysAdr, 8) == 0 && key.wLogNo == sel.wLogNo &&
               key.iBlockType == sel.iBlockType && key.iBlockNo == sel.iBlockNo && key.iParNo == sel.iParNo;
    }
    RowView View() const {
        int64_t interval = rec.u_LogDat.wLogInterval;
        if (rec.u_LogDat.fFoodSafety) interval *= 60;
        return Row(interval);
    }
};

std::string SplitName(const char* table) {
    if (strcasecmp(table, "ZRLOG") == 0 || strcasecmp(table, "ZR2LOG") == 0) return std::string(table) + "_XXX";
    return table;
}

// ---- second generation ----

struct SecondGenReader : ReaderBase<ZR2LOG_KEY0, ZR2LOG> {
    bool zrsc;
    int64_t periodStart;

    SecondGenReader(const char* t, const CurveSelection& s, bool sc, int64_t start, int64_t end)
        : ReaderBase(t, s, end), zrsc(sc), periodStart(start) {
        physical = strcasestr(t, "_XXX") ? CMySQLZR2LOG::UnitTable(s.v2.uVirAddr) : std::string(t);
        key.uVirAddr = s.v2.uVirAddr;
        key.lStartTime = static_cast<int32_t>(start);
        // The curve's conditions as one row comparison, as in the first generation.
        char buf[256];
        if (zrsc)
            std::snprintf(buf, sizeof buf, "where (uVirAddr,wLogGrp,byRecType,wLogProbe) = (%u,%u,1,%d)",
                          s.v2.uVirAddr, s.wLogNo, s.iParNo);
        else
            std::snprintf(buf, sizeof buf, "where (uVirAddr,wLogGrp,byRecType,wLogProbe,byLogType) = (%u,%u,1,%d,%u)",
                          s.v2.uVirAddr, s.wLogNo, s.iParNo, s.byLogType);
        base = buf;
        // Rows of one start time differ in these.
        tieOrder = {"byLogType", "wLogDid"};
    }
    bool Q2() {
        std::string extra = zrsc ? " AND lDelTime < " + std::to_string(periodStart) : "";
        const int64_t before = periodStart;
        const bool sc = zrsc;
        return After(extra, [sc, before](const ZR2LOG& r) { return !sc || r.lDelTime < before; });
    }
    bool Q3(bool currentOk) {
        bool normal = !zrsc || (currentOk && rec.lStartTime < periodStart && rec.lDelTime > periodStart);
        std::string extra = normal ? "" : " AND lStartTime > 0";
        return Before(extra, !normal);
    }
    bool Q4() {
        char buf[256];
        int n = std::snprintf(buf, sizeof buf,
                              "where uVirAddr = %u AND wLogGrp = %u AND byRecType = %u AND lStartTime >= %d AND "
                              "wLogProbe = %u",
                              key.uVirAddr, key.wLogGrp, key.byRecType, key.lStartTime, key.wLogProbe);
        if (!zrsc) std::snprintf(buf + n, sizeof buf - n, " AND byLogType = %u", key.byLogType);
        return WalkFrom(buf);
    }
    // Whether a row is one of the curve's (the conditions of `base`).
    bool Owns(const ZR2LOG& r) const {
        return r.byRecType == 1 && r.uVirAddr == sel.v2.uVirAddr && r.wLogGrp == sel.wLogNo &&
               r.wLogProbe == static_cast<uint16_t>(sel.iParNo) && (zrsc || r.byLogType == sel.byLogType);
    }
    bool Matches() const {
        return lastOk && rec.uVirAddr == sel.v2.uVirAddr && rec.wLogGrp == sel.wLogNo &&
               rec.wLogProbe == static_cast<uint16_t>(sel.iParNo);
    }
    RowView View() const {
        int64_t interval = rec.u_LogDat.wLogInterval;
        if (!zrsc && rec.u_LogDat.fFoodSafety) interval *= 60;
        return Row(interval);
    }
};

// The head and the parameter lines of the logs of a load, read together
// once per log, in key order.
struct LogLines {
    struct Log {
        bool headFound = false;
        ZRLOG head{};
        std::vector<ZRLOG> lines;
    };
    std::map<std::string, Log> logs;
    const Log& Of(const char* table, const CurveSelection& s) {
        char tail[384];
        std::snprintf(tail, sizeof tail,
                      "where szZRASysAdr = %s AND wLogNo = %u AND lStartTime = 0 AND byRecType IN (0, 1) AND "
                      "byLogType = %u ORDER BY szZRCSysAdr, iBlockType, iBlockNo, iParNo, byRecType",
                      QuoteField(s.szZRASysAdr, 8).c_str(), s.wLogNo, s.byLogType);
        auto it = logs.find(tail);
        if (it != logs.end()) return it->second;
        Log log;
        ZRLOG_KEY0 key{};
        std::memcpy(key.szZRASysAdr, s.szZRASysAdr, 8);
        ZRLOG r{};
        bool ok = ReadWhere(table, &key, sizeof key, &r, sizeof r, DbOpGetEqual, tail) == 0;
        while (ok) {
            if (r.byRecType == 1) {
                log.lines.push_back(r);
            } else if (!log.headFound) {
                log.head = r;
                log.headFound = true;
            }
            ok = DbGetC(table, 0, &key, sizeof key, &r, sizeof r, DbOpGetNext, 0) == 0;
        }
        return logs.emplace(tail, std::move(log)).first->second;
    }
    // The log's head; an empty one when it cannot be read.
    ZRLOG Head(const char* table, const CurveSelection& s) {
        const Log& log = Of(table, s);
        return log.headFound ? log.head : ZRLOG{};
    }
    // The curve's parameter line, the first in key order.
    bool Find(const char* table, const CurveSelection& s, ZRLOG* line) {
        for (const ZRLOG& r : Of(table, s).lines)
            if (r.iParNo == s.iParNo && r.iBlockNo == s.iBlockNo && r.iBlockType == s.iBlockType) {
                *line = r;
                return true;
            }
        return false;
    }
};

void BeforeSlot() {
    PumpMessages();
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

}  // namespace

short ReadWhere(const char* table, void* key, short keyLen, void* record, short recordLen, short op,
                const std::string& tail) {
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", tail.c_str());
    return DbGetCEx(table, 0, key, keyLen, record, recordLen, op, 0, &req);
}

void PumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

int16_t LoadFirstGenCurves(HWND owner, GraphData* graph, uint8_t, int64_t* start, int64_t* end) {
    Load L{owner, graph};
    const char* logTable = LogTableList[g_DbSelect < kMaxLogTables ? g_DbSelect : 0];
    std::string split = SplitName(logTable);
    if (!Begin(L, start, end)) return L.flags;
    bool titleEmpty = g_SelectionTitle[0] == 0;
    // The PC's own bus address, read when a curve's gateway needs it.
    char pcAddress[16] = {};
    auto pc = [&]() -> const char* {
        if (!pcAddress[0])
            GetPrivateProfileString("PC", "PCSysAdr", "255:124", pcAddress, sizeof pcAddress, GetINIFullPath("MLNK.INI"));
        return pcAddress;
    };

    LogLines lines;
    for (int v = 0; v < MAX_CURVES; ++v) {
        CurveSelection& s = g_CurveSelection[v];
        if (!s.szZRASysAdr[0]) continue;
        BeforeSlot();
        CurveInfo& c = graph->Curve[v];
        // A head that cannot be read leaves the curve without its texts.
        const ZRLOG head = lines.Head(logTable, s);
        CopyText(s.szSiteName, head.u_LogStmDat.szZRAIdCode, 16);
        if (titleEmpty) {
            const char* text = std::strstr(s.szZRASysAdr, "255:255") ? pc()
                               : s.szSiteName[0]                     ? s.szSiteName
                                                                     : s.szZRASysAdr;
            char unit[20];
            CopyText(unit, text, 16);
            AddToTitle(g_SelectionTitle, v, unit, 110, false);
        }
        CopyText(c.szUnitName, head.u_LogStmDat.szZRCIdCode, 16);
        CopyText(c.szAddress, head.szZRCSysAdr, 7);
    }
    std::map<std::string, std::pair<bool, NETCNF>> units;
    for (int v = 0; v < MAX_CURVES; ++v) {
        CurveSelection& s = g_CurveSelection[v];
        if (!s.szZRASysAdr[0]) continue;
        BeforeSlot();
        CurveInfo& c = graph->Curve[v];
        StartStatistics(c);
        ZRLOG line{};
        char tail[384];
        bool found = lines.Find(logTable, s, &line);
        c.szParText[0] = c.szParDefText[0] = 0;
        NETCNF unit{};
        std::snprintf(tail, sizeof tail, "where szSysAdr = %s AND DomainAdr = '00' AND SubNetAdr = '000'",
                      QuoteField(line.szZRCSysAdr, 8).c_str());
        // One read per controller and load.
        bool unitFound = false;
        if (found) {
            auto known = units.find(tail);
            if (known == units.end()) {
                unitFound = ReadWhere("NETCNF", nullptr, 0, &unit, sizeof unit, DbOpGetEqual, tail) == 0;
                units[tail] = {unitFound, unit};
            } else {
                unitFound = known->second.first;
                unit = known->second.second;
            }
        }
        if (unitFound) {
            ZRCDES des{};
            if (unit.szZRCId[0]) {
                std::snprintf(tail, sizeof tail,
                              "where szDesId = %s AND iBlockType = %03d AND iBlockNo = %d AND iParNo = %d",
                              QuoteField(unit.szZRCId, sizeof unit.szZRCId).c_str(), line.iBlockType, line.iBlockNo,
                              line.iParNo);
                if (ReadWhere("ZRCDES", nullptr, 0, &des, sizeof des, DbOpGetEqual, tail) != 0) des = ZRCDES{};
            }
            CopyText(c.szParText, line.u_ParStmDat.szParText, 31);
            CopyText(c.szParDefText, des.szParDefText, 31);
        }
        c.wCurveNo = static_cast<uint16_t>(v + 1);
    }
    std::vector<std::unique_ptr<FirstGenReader>> readers;
    for (int v = 0; v < MAX_CURVES; ++v)
        if (g_CurveSelection[v].szZRASysAdr[0])
            readers.push_back(std::make_unique<FirstGenReader>(split.c_str(), g_CurveSelection[v], L.start, L.end));
    ReadNewestStarts(readers, L.start);
    for (int v = 0, i = 0; v < MAX_CURVES; ++v) {
        if (!g_CurveSelection[v].szZRASysAdr[0]) continue;
        BeforeSlot();
        WalkCurve(L, *readers[static_cast<size_t>(i++)], v);
    }
    return Finish(L);
}

int16_t LoadSecondGenCurves(HWND owner, GraphData* graph, uint8_t, int64_t* start, int64_t* end) {
    Load L{owner, graph};
    L.secondGen = true;
    uint8_t select = GetDbSelect();
    L.zrsc = select == 2;
    const char* logTable = LogTableList[L.zrsc ? 1 : (select < kMaxLogTables ? select : 1)];
    std::string split = strcasecmp(logTable, "ZR2LOGXP") == 0 ? std::string(logTable) : std::string(logTable) + "_XXX";
    if (!Begin(L, start, end)) return L.flags;
    bool titleEmpty = g_SelectionTitle[0] == 0;

    for (int v = 0; v < MAX_CURVES; ++v) {
        CurveSelection& s = g_CurveSelection[v];
        if (!s.v2.uVirAddr) continue;
        BeforeSlot();
        CurveInfo& c = graph->Curve[v];
        ZR2LOG head{};
        ZR2LOG_KEY0 key{};
        key.uVirAddr = s.v2.uVirAddr;
        char tail[256];
        if (L.zrsc && s.v2.wLogDid != 16)
            std::snprintf(tail, sizeof tail, "where uVirAddr = %u AND wLogDid != 16 AND byRecType = 0", s.v2.uVirAddr);
        else if (L.zrsc)
            std::snprintf(tail, sizeof tail,
                          "where uVirAddr = %u AND wLogGrp = %u AND lStartTime = 0 AND byRecType = 0 AND wLogDid = %u",
                          s.v2.uVirAddr, s.wLogNo, s.v2.wLogDid);
        else
            std::snprintf(tail, sizeof tail, "where uVirAddr = %u AND wLogGrp = %u AND lStartTime = 0 AND byRecType = 0",
                          s.v2.uVirAddr, s.wLogNo);
        bool found = ReadWhere(logTable, &key, sizeof key, &head, sizeof head, DbOpGetEqual, tail) == 0;
        if (!found) head = ZR2LOG{};
        CopyWide(s.szSiteName, head.u_LogStmDat.szSiteName, 16);
        CopyWide(c.szUnitName, head.u_LogStmDat.szDeviceName, 16);
        CopyWide(c.szGroupName, head.u_LogStmDat.szLogGrpName, 32);
        if (titleEmpty) {
            // Devices behind a system manager are named by their device name.
            const char* text = (s.v2.uVirAddr & 0x3FF) > 1000 ? s.szSiteName : c.szUnitName;
            AddToTitle(g_SelectionTitle, v, text, 140, true);
        }
        if (found) {
            uint32_t a = head.uVirAddr;
            unsigned last = L.zrsc ? head.wLogGrp : (head.wLogDid & 0x3FF);
            char addr[32];
            std::snprintf(addr, sizeof addr, "%.2u.%.3u.%.3u:%.3u", a >> 26, (a >> 18) & 0xFF, (a >> 10) & 0xFF, last);
            CopyText(c.szAddress, addr, 15);
        } else {
            c.szAddress[0] = 0;
        }
    }
    for (int v = 0; v < MAX_CURVES; ++v) {
        CurveSelection& s = g_CurveSelection[v];
        if (!s.v2.uVirAddr) continue;
        BeforeSlot();
        CurveInfo& c = graph->Curve[v];
        StartStatistics(c);
        ZR2LOG line{};
        ZR2LOG_KEY0 key{};
        key.uVirAddr = s.v2.uVirAddr;
        char tail[256];
        if (L.zrsc)
            std::snprintf(tail, sizeof tail,
                          "where uVirAddr = %u AND wLogGrp = %u AND wLogProbe = %d AND lStartTime = 0 AND byRecType = 1 "
                          "AND wLogDid = %u",
                          s.v2.uVirAddr, s.wLogNo, s.iParNo, s.v2.wLogDid);
        else
            std::snprintf(tail, sizeof tail,
                          "where uVirAddr = %u AND wLogGrp = %u AND wLogProbe = %d AND byLogType = %u AND lStartTime = 0 "
                          "AND byRecType = 1",
                          s.v2.uVirAddr, s.wLogNo, s.iParNo, s.byLogType);
        // A parameter line that cannot be read leaves the curve without texts.
        bool found = ReadWhere(logTable, &key, sizeof key, &line, sizeof line, DbOpGetEqual, tail) == 0;
        if (!found) line = ZR2LOG{};
        CopyWide(c.szParText, line.u_ParStmDat.szParText, 31);
        c.szParDefText[0] = 0;
        if (!L.zrsc) {
            CopyWide(c.szParDefText, line.u_ParStmDat.szParDefText, 31);
        } else if (found) {
            VNETCNF vn{};
            std::snprintf(tail, sizeof tail, "where vn_u_vna_uVirAddr = %u", line.uVirAddr);
            if (ReadWhere("VNETCNF", nullptr, 0, &vn, sizeof vn, DbOpGetEqual, tail) == 0) {
                uint32_t na = vn.vn_u_vna_uVirAddr;
                char sys[16], dom[8], sub[8];
                std::snprintf(sys, sizeof sys, "%03u:%03u", (na >> 10) & 0xFF, line.wLogGrp);
                std::snprintf(dom, sizeof dom, "%02u", na >> 26);
                std::snprintf(sub, sizeof sub, "%03u", (na >> 18) & 0xFF);
                NETCNF unit{};
                std::snprintf(tail, sizeof tail, "where szSysAdr = %s AND DomainAdr = %s AND SubNetAdr = %s",
                              QuoteText(sys).c_str(), QuoteText(dom).c_str(), QuoteText(sub).c_str());
                if (ReadWhere("NETCNF", nullptr, 0, &unit, sizeof unit, DbOpGetEqual, tail) == 0 && unit.szZRCId[0]) {
                    ZRCDES des{};
                    std::snprintf(tail, sizeof tail, "where szDesId = %s AND iBlockType = %u AND iBlockNo = %u",
                                  QuoteField(unit.szZRCId, sizeof unit.szZRCId).c_str(), line.wCid, line.wVid);
                    if (ReadWhere("ZRCDES", nullptr, 0, &des, sizeof des, DbOpGetEqual, tail) == 0)
                        CopyText(c.szParDefText, des.szParDefText, 31);
                }
            }
        }
        c.wCurveNo = line.wLogProbe;
    }
    std::vector<std::unique_ptr<SecondGenReader>> readers;
    for (int v = 0; v < MAX_CURVES; ++v)
        if (g_CurveSelection[v].v2.uVirAddr)
            readers.push_back(
                std::make_unique<SecondGenReader>(split.c_str(), g_CurveSelection[v], L.zrsc, L.start, L.end));
    ReadNewestTogether(readers, L.start);
    for (int v = 0, i = 0; v < MAX_CURVES; ++v) {
        if (!g_CurveSelection[v].v2.uVirAddr) continue;
        BeforeSlot();
        WalkCurve(L, *readers[static_cast<size_t>(i++)], v);
        if (L.zrsc && L.flags == (LOAD_MORE_AFTER | LOAD_MORE_BEFORE | LOAD_DRAWABLE) && L.end - L.start == 3600)
            continue;
    }
    int16_t flags = Finish(L);
    if (L.memoryMark) ShowTextMessageCaption(owner, 502, 575, MB_ICONEXCLAMATION);
    return flags;
}

int ShowTextMessageCaption(HWND owner, int textNo, int captionNo, UINT style) {
    char text[81] = {}, caption[41] = {};
    LoadTextString(owner, nullptr, textNo, text, sizeof text);
    LoadTextString(owner, nullptr, captionNo, caption, sizeof caption);
    return MessageBox(owner, text, caption, style);
}

bool ReadFirstGenParameterLine(const char* table, const CurveSelection& s, ZRLOG* line) {
    ZRLOG_KEY0 key{};
    std::memcpy(key.szZRASysAdr, s.szZRASysAdr, 8);
    char tail[384];
    std::snprintf(tail, sizeof tail,
                  "where szZRASysAdr = %s AND wLogNo = %u AND iParNo = %d AND iBlockNo = %d AND iBlockType = %d "
                  "AND lStartTime = 0 AND byRecType = 1 AND byLogType = %u",
                  zrsql::QuoteField(s.szZRASysAdr, 8).c_str(), s.wLogNo, s.iParNo, s.iBlockNo, s.iBlockType, s.byLogType);
    return ReadWhere(table, &key, sizeof key, line, sizeof *line, DbOpGetEqual, tail) == 0;
}
