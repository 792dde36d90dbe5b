/*
 * Keeps the values of one log column in a time-indexed store and fills that store from MySQL log
 * tables of two layouts, gen1 and gen2. A load first counts matching rows, then looks for the row
 * to start from, then reads rows from there in start-time order. Each row read becomes a
 * CLogSample, whose start, interval and length are expanded into a run of times in the ValueStore.
 * The store and the column's sample map share ownership of those samples, so a sample lives until
 * both have let go. Lookups then turn a time into text, either stored as such or formatted from
 * the sample's float. The steps of a load share the column's one database result, so each step
 * frees it before the next begins.
 */
#include "LogColumn.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "ExportText.h"
#include "LogExporter.h"
#include "SqlText.h"

namespace zrexport {

// Writes the number with six decimals and a closing zero, and returns the length without that
// zero. The caller's buffer must hold 64 bytes, since each branch may use up to 63 characters plus
// the terminator. NaN and infinity get fixed texts of their own; a negative NaN is told apart by
// its sign bit because comparisons with NaN are always false.
size_t ValueText(double value, char* out) {
    if (std::isnan(value)) {
        const char* t = std::signbit(value) ? "-1.#QNAN0" : "1.#QNAN0";
        std::strcpy(out, t);
        return std::strlen(t);
    }
    if (std::isinf(value)) {
        const char* t = value < 0 ? "-1.#INF00" : "1.#INF00";
        std::strcpy(out, t);
        return std::strlen(t);
    }
    // Below 1e50 a value needs at most 50 digits, a sign, a point and six decimals, 58 characters
    // in all, so the to_chars call further down always fits in 63. A larger double can need over
    // 300 characters, hence the roomy local buffer and the cut.
    if (std::fabs(value) >= 1e50) {
        // Beyond any float: not a value of a log; cut to the buffer.
        char big[400];
        std::snprintf(big, sizeof big, "%f", value);
        const size_t n = std::min<size_t>(std::strlen(big), 63);
        std::memcpy(out, big, n);
        out[n] = 0;
        return n;
    }
    // The same digits as "%f", without the locale.
    auto r = std::to_chars(out, out + 63, value, std::chars_format::fixed, 6);
    *r.ptr = 0;
    return static_cast<size_t>(r.ptr - out);
}

std::string ValueText(double value) {
    char buf[64];
    return std::string(buf, ValueText(value, buf));
}

// ---- the value store ----

void ValueStore::Clear() {
    runs_.clear();
    texts_.clear();
    singles_.clear();
    max_ = 0;
    hint_ = 0;
}

// Returns the last run that starts at or before t, or null if t precedes them all; the caller must
// still check that t is not past the run's end. Relies on runs_ being sorted by t0. The method is
// const but moves hint_, so even plain lookups change the store's state.
const ValueStore::Run* ValueStore::RunAtOrBefore(uint32_t t) const {
    if (runs_.empty()) return nullptr;
    // Lookups mostly walk forward in time: try the last run found and the next one first.
    if (hint_ < runs_.size() && runs_[hint_].t0 <= t) {
        if (hint_ + 1 == runs_.size() || runs_[hint_ + 1].t0 > t) return &runs_[hint_];
        if (hint_ + 2 == runs_.size() || runs_[hint_ + 2].t0 > t) return &runs_[++hint_];
    }
    // Finds the first run starting after t; the one before it is the answer. This path serves
    // jumps backwards or over more than one run, and leaves hint_ at the new place for the next
    // lookup.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), t, [](uint32_t v, const Run& r) { return v < r.t0; });
    if (it == runs_.begin()) return nullptr;
    hint_ = static_cast<size_t>(it - runs_.begin()) - 1;
    return &runs_[hint_];
}

// Looks in the runs, then the single values, then the texts. The add methods refuse a time that is
// already present, so at most one of the three holds t and the search order does not affect the
// result.
std::optional<ValueStore::Value> ValueStore::Find(uint32_t t) const {
    if (const Run* r = RunAtOrBefore(t); r && t <= r->Last()) {
        const uint32_t d = t - r->t0;
        // A time inside a run's span counts only if it falls on a step. With t0 1000, step 60 and
        // count 3, time 1120 gives d 120 and offset 2, while 1090 is no value of this run and may
        // still be a single or a text. A run of one value can have step 0, so it must be tested
        // apart to avoid dividing by zero.
        if (r->count == 1 ? d == 0 : d % r->step == 0) {
            Value v;
            v.row = r->row.get();
            v.index = r->first + (r->count == 1 ? 0 : d / r->step);
            // The time exists in the log but the row has no value for it; the caller gets a hit
            // marked as a gap, which is different from no hit at all.
            v.gap = !v.row->HasValue(v.index);
            return v;
        }
    }
    if (!singles_.empty()) {
        if (auto it = singles_.find(t); it != singles_.end()) {
            Value v;
            v.row = it->second.first.get();
            v.index = it->second.second;
            v.gap = !v.row->HasValue(v.index);
            return v;
        }
    }
    if (!texts_.empty()) {
        if (auto it = texts_.find(t); it != texts_.end()) {
            Value v;
            v.text = &it->second;
            return v;
        }
    }
    return std::nullopt;
}

// Gives the smallest stored time strictly after t, taken as the least candidate from runs, singles
// and texts. t itself need not be stored.
std::optional<uint32_t> ValueStore::Next(uint32_t t) const {
    std::optional<uint32_t> best;
    auto take = [&](uint64_t c) {
        if (c <= 0xFFFFFFFFull && (!best || c < *best)) best = static_cast<uint32_t>(c);
    };
    if (!runs_.empty()) {
        const Run* r = RunAtOrBefore(t);
        if (r && t < r->Last()) {
            const uint32_t d = t - r->t0;
            // Next step of the run that spans t: with t0 1000, step 60 and t 1090, d is 90, 90 /
            // 60 + 1 is 2, and the result is 1120. The test t < Last() means the run has more than
            // one value, so step is not zero here. The sum is done in 64 bits so that it cannot
            // wrap.
            take(uint64_t(r->t0) + uint64_t(r->step) * (d / r->step + 1));
        } else {
            auto it = std::upper_bound(runs_.begin(), runs_.end(), t, [](uint32_t v, const Run& x) { return v < x.t0; });
            if (it != runs_.end()) take(it->t0);
        }
    }
    if (auto it = singles_.upper_bound(t); it != singles_.end()) take(it->first);
    if (auto it = texts_.upper_bound(t); it != texts_.end()) take(it->first);
    return best;
}

std::optional<uint32_t> ValueStore::First() const {
    std::optional<uint32_t> best;
    if (!runs_.empty()) best = runs_.front().t0;
    if (!singles_.empty() && (!best || singles_.begin()->first < *best)) best = singles_.begin()->first;
    if (!texts_.empty() && (!best || texts_.begin()->first < *best)) best = texts_.begin()->first;
    return best;
}

// Adds count values at t0, t0 + step and so on, where value i is entry i of the row. A time
// already present keeps its old value. max_ is one past the highest time stored, so a run starting
// at or after it can be appended whole, which keeps runs_ sorted and free of overlaps.
void ValueStore::AddRun(uint32_t t0, uint32_t step, unsigned count, std::shared_ptr<const CLogSample> row) {
    if (count == 0) return;
    if (step == 0) count = 1;  // every value at t0: the first one stays
    const uint64_t last = uint64_t(t0) + uint64_t(step) * (count - 1);
    if (uint64_t(t0) >= max_) {
        // After everything present: one run, nothing to compare.
        runs_.push_back(Run{t0, step, count, 0, std::move(row)});
        max_ = last + 1;
        return;
    }
    // The run starts among times already present, so each time is checked and stored alone. After
    // a run at 1000, 1060 and 1120, adding t0 1060 with step 30 and count 4 skips 1060 and 1120,
    // stores 1090 and 1150 as singles, and raises max_ from 1121 to 1151.
    for (unsigned i = 0; i < count; ++i) {
        const uint64_t t = uint64_t(t0) + uint64_t(step) * i;
        if (t > 0xFFFFFFFFull) break;
        if (Has(static_cast<uint32_t>(t))) continue;
        singles_.emplace(static_cast<uint32_t>(t), std::make_pair(row, i));
        max_ = std::max(max_, t + 1);
    }
}

// The first value at a time wins here too. Raising max_ matters even for a text: it stops a later
// run from being appended across this time without a check.
void ValueStore::AddText(uint32_t t, std::string text) {
    if (Has(t)) return;
    texts_.emplace(t, std::move(text));
    max_ = std::max<uint64_t>(max_, uint64_t(t) + 1);
}

// Makes t the earliest time held. If t has no value, the whole store is emptied, including
// anything later than t. Otherwise t survives, the highest time stays the same, and max_ needs no
// update.
void ValueStore::DropBefore(uint32_t t) {
    if (!Has(t)) {
        Clear();
        return;
    }
    std::vector<Run> kept;
    for (Run& r : runs_) {
        if (r.Last() < t) continue;
        // t may be a single lying between two steps of this run, so the number of values to skip
        // is rounded up. With t0 1000, step 60 and t 1090, (90 + 59) / 60 is 2: the run now starts
        // at 1120, and first moves on by 2 so that each time still maps to the same entry of the
        // row.
        if (r.t0 < t) {
            // t lies in this run (every earlier run ends before it): the run starts there now.
            const unsigned skip = (t - r.t0 + r.step - 1) / r.step;
            r.t0 = static_cast<uint32_t>(uint64_t(r.t0) + uint64_t(r.step) * skip);
            r.first += skip;
            r.count -= skip;
        }
        kept.push_back(std::move(r));
    }
    runs_ = std::move(kept);
    singles_.erase(singles_.begin(), singles_.lower_bound(t));
    texts_.erase(texts_.begin(), texts_.lower_bound(t));
    // The old hint was an index into the vector before runs were removed.
    hint_ = 0;
}

size_t ValueStore::Size() const {
    size_t n = singles_.size() + texts_.size();
    for (const Run& r : runs_) n += r.count;
    return n;
}

}  // namespace zrexport

// ---- the column ----

namespace {

// Cuts text that is too long to width - 1 characters and always closes it, which strncpy alone
// does not do. A null text leaves the field as it was.
void CopyText(char* dest, size_t width, const char* text) {
    if (!text) return;
    std::strncpy(dest, text, width - 1);
    dest[width - 1] = 0;
}

long ToLong(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }

}  // namespace

// Copies what identifies the column, not what it has loaded: values, samples, the sample count and
// the last value time are not carried over. The base is default-constructed instead of copied, so
// no database state comes from the other column. A new identifying field must be added to this
// list by hand.
CLogColumn::CLogColumn(const CLogColumn& o) : CMySQLDirect() {
    std::memcpy(szZRASysAdr, o.szZRASysAdr, sizeof szZRASysAdr);
    std::memcpy(szZRCSysAdr, o.szZRCSysAdr, sizeof szZRCSysAdr);
    std::memcpy(szParText, o.szParText, sizeof szParText);
    std::memcpy(szParDefText, o.szParDefText, sizeof szParDefText);
    uVirAddr = o.uVirAddr;
    wLogDid = o.wLogDid;
    wLogId = o.wLogId;
    iBlockType = o.iBlockType;
    iBlockNo = o.iBlockNo;
    iParNo = o.iParNo;
    byLogType = o.byLogType;
    byParType = o.byParType;
    wPointNo = o.wPointNo;
}

CLogColumn::~CLogColumn() {
    m_values.Clear();
    mapSamples.clear();
}

void CLogColumn::SetZRASysAdr(const char* text) { CopyText(szZRASysAdr, sizeof szZRASysAdr, text); }
void CLogColumn::SetZRCSysAdr(const char* text) { CopyText(szZRCSysAdr, sizeof szZRCSysAdr, text); }
void CLogColumn::SetParText(const char* text) { CopyText(szParText, sizeof szParText, text); }
void CLogColumn::SetParDefText(const char* text) { CopyText(szParDefText, sizeof szParDefText, text); }

// The argument is not used; the number comes from wLogDid alone, which must be set first. The low
// six bits give 0 to 63, and identifiers from 0x2C01 up are moved by 1000: 0x2C05 gives 5 + 1000 =
// 1005.
void CLogColumn::ComputePointNo(int) {
    wPointNo = static_cast<uint16_t>((wLogDid & 0x3F) + (wLogDid >= 0x2C01 ? 1000 : 0));
}

// lLastValueTime records the time last handed in, even if the store already had a value there and
// kept it, or if the time is lower than an earlier one.
void CLogColumn::AddValue(uint32_t time, const std::string& text) {
    m_values.AddText(time, text);
    lLastValueTime = static_cast<int32_t>(time);
}

// An empty string means that no value is stored at this time. A gap in a row is formatted as NaN,
// so it yields the NaN text and can be told from a missing time.
std::string CLogColumn::GetValueText(uint32_t time) const {
    auto v = m_values.Find(time);
    if (!v) return std::string();
    if (v->text) return *v->text;
    return zrexport::ValueText(v->gap ? std::nan("") : double(v->row->RawValue(v->index)));
}

// Prefers the value at exactly this time; in that case foundTime is not written, so the caller
// should set it beforehand. Otherwise it takes the first value after time - tolerance, with no
// upper limit. For time 1000 and tolerance 30 the search starts just above 970, so a value at 971
// qualifies and one at 970 does not.
std::string CLogColumn::FindValueText(uint32_t time, uint32_t tolerance, uint32_t* foundTime) const {
    if (m_values.Find(time)) return GetValueText(time);
    const uint32_t from = time - tolerance;  // unsigned, as the times are
    std::optional<uint32_t> next = m_values.Next(from);
    if (!next) return std::string();
    if (foundTime) *foundTime = *next;
    return GetValueText(*next);
}

// Affects only the time index; the samples stay reachable through GetSample. A time without a
// value empties the index.
void CLogColumn::DropValuesBefore(uint32_t time) { m_values.DropBefore(time); }

// 0 stands for an empty store, so a value at time 0 looks the same as none.
uint32_t CLogColumn::GetFirstTime() const { return m_values.First().value_or(0); }

// 0 means that nothing follows, which ends a walk from GetFirstTime; a real next time is greater
// than the argument and so never 0.
uint32_t CLogColumn::GetNextTime(uint32_t time) const { return m_values.Next(time).value_or(0); }

// The pointer is borrowed: the column keeps ownership. Null comes back both for an unknown index
// and for one whose sample was freed.
CLogSample* CLogColumn::GetSample(int32_t index) const {
    auto it = mapSamples.find(index);
    return it == mapSamples.end() ? nullptr : it->second.get();
}

// Gives up the map's share only. The entry stays with a null pointer, so the index still counts as
// in use, and the row itself lives on while the value store refers to it.
void CLogColumn::FreeSample(int32_t index) {
    auto it = mapSamples.find(index);
    if (it != mapSamples.end()) it->second.reset();
}

// Indexes restart at 0 with every result read, so a second load on the same column meets indexes
// in use. Its rows then are not entered in the map, though their values remain in the store, which
// holds its own share. The count goes up either way.
void CLogColumn::Store(int32_t index, std::shared_ptr<CLogSample> row) {
    mapSamples.emplace(index, std::move(row));  // an index in use keeps its row
    ++wSampleCount;
}

std::string CLogColumn::ZRA() const { return zrsql::EscapeText(szZRASysAdr); }
std::string CLogColumn::ZRC() const { return zrsql::EscapeText(szZRCSysAdr); }

// The table is chosen by the first three characters of the address, so "ABCD" leads to ZRLOG_ABC.
// The name goes into statements unquoted, hence the check; an empty result tells the callers to
// issue no statement.
std::string CLogColumn::Gen1DataTable() const {
    const std::string name = std::string("ZRLOG_") + std::string(szZRASysAdr).substr(0, 3);
    return TableIdentifier(name).empty() ? std::string() : name;
}

std::string CLogColumn::Gen2DataTable() const { return "ZR2LOG_" + std::to_string(uVirAddr); }

// ---- filling and expanding rows ----

std::unique_ptr<CLogSample> CLogColumn::FillSample(zrsql::Row row, bool gen2) {
    // Lengths and column count belong to the current result and row, so this must run before the
    // next FetchRow or FreeResult.
    return zrexport::SampleOfRow(row, GetRowLengths(), GetColumnCount(), gen2);
}

// Reads columns by position, so it depends on the column order that SELECT * delivers for each
// table layout. A column that is NULL or beyond n reads as 0, and a missing value block leaves
// values empty. Fields that exist in only one layout are left at their defaults for the other.
std::unique_ptr<CLogSample> zrexport::SampleOfRow(zrsql::Row row, const unsigned long* len, int n, bool gen2) {
    auto s = std::make_unique<CLogSample>();
    auto at = [&](int i) -> const char* { return i < n ? row[i] : nullptr; };
    const int pStart = gen2 ? 9 : 8, pDel = gen2 ? 10 : 9, pMax = gen2 ? 18 : 16, pInt = gen2 ? 19 : 17,
              pFood = gen2 ? 22 : 18, pData = gen2 ? 27 : 22;
    s->byRecType = static_cast<uint8_t>(ToLong(at(0)));
    if (gen2) {
        s->uVirAddr = static_cast<uint32_t>(std::strtoul(at(1) ? at(1) : "0", nullptr, 10));
        s->wLogNo = static_cast<uint16_t>(ToLong(at(3)));
        s->wLogProbe = static_cast<uint16_t>(ToLong(at(4)));
        s->byLogType = static_cast<uint8_t>(ToLong(at(8)));
    } else {
        s->wLogNo = static_cast<uint16_t>(ToLong(at(2)));
        s->iParNo = static_cast<int16_t>(ToLong(at(6)));
        s->byLogType = static_cast<uint8_t>(ToLong(at(7)));
    }
    s->lStartTime = static_cast<int32_t>(ToLong(at(pStart)));
    s->lDelTime = static_cast<int32_t>(ToLong(at(pDel)));
    s->byMaxIdxUsed = static_cast<uint8_t>(ToLong(at(pMax)));
    s->lLogInterval = static_cast<int32_t>(ToLong(at(pInt)));
    s->fFoodSafety = static_cast<uint8_t>(ToLong(at(pFood)));
    if (const char* blob = at(pData)) {
        // 100 little-endian floats; never more than the value holds.
        const size_t bytes = len ? std::min<size_t>(len[pData], 400) : 0;
        s->values.resize(bytes / 4);
        for (size_t i = 0; i < s->values.size(); ++i) {
            // Putting the bits together byte by byte gives the same float on any host byte order
            // and needs no alignment of the block.
            uint32_t bits = uint32_t(uint8_t(blob[4 * i])) | uint32_t(uint8_t(blob[4 * i + 1])) << 8 |
                            uint32_t(uint8_t(blob[4 * i + 2])) << 16 | uint32_t(uint8_t(blob[4 * i + 3])) << 24;
            std::memcpy(&s->values[i], &bits, 4);
        }
    }
    return s;
}

std::unique_ptr<CLogSample> CLogColumn::FillGen1Sample(zrsql::Row row) { return FillSample(row, false); }
std::unique_ptr<CLogSample> CLogColumn::FillGen2Sample(zrsql::Row row) { return FillSample(row, true); }

// Counts how many times the row covers, up to byMaxIdxUsed, 100 or the end of the export,
// whichever comes first, then adds them as one run. With start 1000, step 60, n 3 and a distant
// end, the times are 1000, 1060 and 1120. Returns false only on a stop request, and the row is
// then discarded without being stored.
bool CLogColumn::ExpandGen1Sample(int32_t index, std::unique_ptr<CLogSample> row) {
    const uint64_t end = static_cast<uint32_t>(zrexport::State().exportEnd.load());
    const unsigned n = row->byMaxIdxUsed;
    // Food safety rows have their interval multiplied by 60. The 64-bit product cannot overflow,
    // and the unsigned casts here and on the times keep values above the int32 range positive.
    const uint64_t step = uint64_t(uint32_t(row->lLogInterval)) * (row->fFoodSafety ? 60 : 1);
    uint64_t t = static_cast<uint32_t>(row->lStartTime);
    unsigned count = 0, i = 0;
    uint64_t last = t;
    while (t <= end) {
        if (zrexport::StopRequested()) return false;
        last = t;
        ++count;
        t += step;
        if (t > end || t > 0xFFFFFFFFull) break;
        // Takes effect only when n is 0: i then passes n without ever equalling it, and the loop
        // ends after two times.
        if (i > n) break;
        ++i;
        if (i == 100 || i == n) break;
    }
    std::shared_ptr<CLogSample> shared(std::move(row));
    // A row starting after the export end adds no values and leaves lLastValueTime alone, but is
    // still stored as a sample. A step beyond 32 bits can be passed as 0 because the loop has then
    // stopped after one value, and a single value needs no step.
    if (count > 0) {
        m_values.AddRun(static_cast<uint32_t>(shared->lStartTime), static_cast<uint32_t>(step > 0xFFFFFFFFull ? 0 : step),
                        count, shared);
        lLastValueTime = static_cast<int32_t>(last);
    }
    Store(index, std::move(shared));
    return true;
}

// Here the row's own lDelTime is the limit, not the end of the export, and the interval is taken
// unscaled. Start 1000, end 1150 and step 60 give 1000, 1060 and 1120. With step 0 the loop runs
// to 100, and AddRun reduces that to one value.
bool CLogColumn::ExpandGen2Sample(int32_t index, std::unique_ptr<CLogSample> row) {
    const uint64_t e = static_cast<uint32_t>(row->lDelTime);
    const uint64_t step = static_cast<uint32_t>(row->lLogInterval);
    uint64_t t = static_cast<uint32_t>(row->lStartTime);
    unsigned count = 0, i = 0;
    uint64_t last = t;
    while (t <= e) {
        if (zrexport::StopRequested()) return false;
        last = t;
        ++count;
        t += step;
        if (t > e || t > 0xFFFFFFFFull) break;
        if (++i == 100) break;
    }
    std::shared_ptr<CLogSample> shared(std::move(row));
    if (count > 0) {
        m_values.AddRun(static_cast<uint32_t>(shared->lStartTime), static_cast<uint32_t>(step), count, shared);
        lLastValueTime = static_cast<int32_t>(last);
    }
    Store(index, std::move(shared));
    return true;
}

// ---- loading ----

using zrexport::Fmt;

namespace {

// The period as the statements give it: times are unsigned, so an end of -1
// is the top of the clock.
long PeriodStart() { return static_cast<long>(static_cast<uint32_t>(zrexport::State().exportStart.load())); }
long PeriodEnd() { return static_cast<long>(static_cast<uint32_t>(zrexport::State().exportEnd.load())); }

}  // namespace

namespace {
// A count statement: false when it fails or gives no row.
bool CountOf(CMySQLDirect& db, const std::string& sql, long& count) {
    bool ok = false;
    count = 0;
    if (db.Execute(sql, 0) == 0) {
        if (zrsql::Row r = db.FetchRow()) {
            ok = true;
            count = ToLong(r[0]);
        }
    }
    // Runs on failure as well, so that the same object is ready for its next statement.
    db.FreeResult();
    return ok;
}
}  // namespace

// Null means that the statement failed or matched nothing. The sample is filled before the result
// is freed, because the row's text belongs to the result.
std::unique_ptr<CLogSample> CLogColumn::FirstRow(const std::string& sql, bool gen2) {
    std::unique_ptr<CLogSample> s;
    if (Execute(sql, 0) == 0) {
        if (zrsql::Row r = FetchRow()) s = FillSample(r, gen2);
    }
    FreeResult();
    return s;
}

// Expects an executed SELECT * whose result is still open, and frees it on every way out. A stop
// request keeps the rows expanded so far.
void CLogColumn::StoreRows(bool gen2) {
    const int32_t rows = GetRowCount();
    for (int32_t i = 0; i < rows; ++i) {
        if (zrexport::StopRequested()) break;
        zrsql::Row r = FetchRow();
        if (!r) break;
        if (!(gen2 ? ExpandGen2Sample(i, FillSample(r, true)) : ExpandGen1Sample(i, FillSample(r, false)))) break;
    }
    FreeResult();
}

// Asks in up to three counts whether the column has anything to load: rows starting in the period,
// rows ending in it, then rows starting anywhere before it. The first hit decides, and a failed
// statement counts as no data. A condition is pasted in after the last test, so it must continue
// the WHERE clause, for example by beginning with AND.
bool CLogColumn::HasGen1Data(const std::string& condition, bool filtered) {
    const std::string table = Gen1DataTable();
    if (table.empty()) return false;
    const int16_t par = static_cast<int16_t>(iParNo);
    const std::string zra = ZRA(), zrc = ZRC();
    const char* cond = condition.c_str();
    bool ok;
    long count;
    std::string sql =
        filtered ? Fmt("SELECT count(*) FROM %s where  wLogNo = %d AND iParNo = %d AND szZRASysAdr='%s' AND "
                       "szZRCSysAdr='%s'\t\t\t\t\t  AND  iBlockType = %d AND iBlockNo= %d AND  (lStartTime between "
                       "%ld AND %ld) %s ",
                       table.c_str(), wLogId, par, zra.c_str(), zrc.c_str(), iBlockType, iBlockNo,
                       PeriodStart(), PeriodEnd(), cond)
                 : Fmt("SELECT count(*) FROM %s where  wLogNo = %d AND iParNo = %d AND szZRASysAdr='%s' AND "
                       "szZRCSysAdr='%s'\t\t\t\t\t  AND  iBlockType = %d AND iBlockNo= %d AND  (lStartTime between "
                       "%ld AND %ld)",
                       table.c_str(), wLogId, par, zra.c_str(), zrc.c_str(), iBlockType, iBlockNo,
                       PeriodStart(), PeriodEnd());
    ok = CountOf(*this, sql, count);
    if (!ok) return false;
    if (count >= 1) return true;
    sql = filtered ? Fmt("SELECT count(*) FROM %s where wLogNo = %d AND iParNo = %d AND szZRASysAdr='%s' AND "
                         "szZRCSysAdr='%s'\t\t\t\t\t\t\t\t  AND  iBlockType = %d AND iBlockNo = %d  AND  (lDelTime "
                         "between %ld AND %ld) %s",
                         table.c_str(), wLogId, par, zra.c_str(), zrc.c_str(), iBlockType, iBlockNo,
                         PeriodStart(), PeriodEnd(), cond)
                   : Fmt("SELECT count(*) FROM %s where wLogNo = %d AND iParNo = %d AND szZRASysAdr='%s' AND "
                         "szZRCSysAdr='%s'\t\t\t\t\t\t\t\t  AND  iBlockType = %d AND iBlockNo= %d  AND  (lDelTime "
                         "between %ld AND %ld)",
                         table.c_str(), wLogId, par, zra.c_str(), zrc.c_str(), iBlockType, iBlockNo,
                         PeriodStart(), PeriodEnd());
    ok = CountOf(*this, sql, count);
    if (!ok) return false;
    if (count > 0) return true;
    sql = filtered ? Fmt("SELECT count(*) FROM %s where wLogNo = %d AND iParNo = %d AND szZRASysAdr='%s' AND "
                         "szZRCSysAdr='%s'\t\t\t\t\t\t\t\t\t\t  AND  iBlockType = %d AND iBlockNo= %d  AND  "
                         "(lStartTime < %ld) AND (lStartTime > 0)  %s ",
                         table.c_str(), wLogId, par, zra.c_str(), zrc.c_str(), iBlockType, iBlockNo,
                         PeriodStart(), cond)
                   : Fmt("SELECT count(*) FROM %s where wLogNo = %d AND iParNo = %d AND szZRASysAdr='%s' AND "
                         "szZRCSysAdr='%s'\t\t\t\t\t\t\t\t\t\t  AND  iBlockType = %d AND iBlockNo= %d  AND  "
                         "(lStartTime < %ld) AND (lStartTime > 0)",
                         table.c_str(), wLogId, par, zra.c_str(), zrc.c_str(), iBlockType, iBlockNo,
                         PeriodStart());
    ok = CountOf(*this, sql, count);
    return ok && count > 0;
}

// Picks the latest row starting at or before the period, since its values may reach into it, and
// failing that the earliest row after it. For a period from 5000 and rows at 4800 and 5200 it
// returns the one at 4800.
std::unique_ptr<CLogSample> CLogColumn::FindGen1StartRow(const std::string& condition, bool filtered) {
    const std::string table = Gen1DataTable();
    if (table.empty()) return nullptr;
    const std::string zra = ZRA(), zrc = ZRC();
    const char* cond = condition.c_str();
    auto first = [&](const std::string& sql) { return FirstRow(sql, false); };
    // The two variants name their columns in different orders, block type and block number
    // included. Each argument list follows its own format text, so they must be changed together.
    std::string sql =
        filtered ? Fmt("SELECT * FROM %s where wLogNo = %d AND \t\tiParNo = %d AND iBlockNo=%d and iBlockType=%d AND "
                       "byLogType=%d AND\t\tszZRASysAdr='%s' AND szZRCSysAdr='%s' AND lStartTime <= %ld AND "
                       "lStartTime >0 AND byRecType = %d %s ORDER BY lStartTime DESC LIMIT 1",
                       table.c_str(), wLogId, iParNo, iBlockNo, iBlockType, byLogType, zra.c_str(), zrc.c_str(),
                       PeriodStart(), 1, cond)
                 : Fmt("SELECT * FROM %s where byLogType = %d AND wLogNo = %d AND iBlockType=%d and iBlockNo=%d\t\tand "
                       "iParNo = %d AND szZRASysAdr='%s' AND szZRCSysAdr='%s' AND lStartTime <= %ld AND lStartTime "
                       ">0 AND byRecType = %d ORDER BY lStartTime DESC LIMIT 1",
                       table.c_str(), byLogType, wLogId, iBlockType, iBlockNo, iParNo, zra.c_str(), zrc.c_str(),
                       PeriodStart(), 1);
    if (auto s = first(sql)) return s;
    sql = filtered ? Fmt("SELECT * FROM %s where wLogNo = %d AND \t\t\tiParNo = %d AND iBlockNo=%d and iBlockType=%d "
                         "AND byLogType=%d AND szZRASysAdr='%s' AND szZRCSysAdr='%s' AND lStartTime > %ld AND "
                         "byRecType = %d %s ORDER BY lStartTime ASC LIMIT 1",
                         table.c_str(), wLogId, iParNo, iBlockNo, iBlockType, byLogType, zra.c_str(), zrc.c_str(),
                         PeriodStart(), 1, cond)
                   : Fmt("SELECT * FROM %s where byLogType = %d AND wLogNo = %d AND \t\t\tiParNo = %d AND "
                         "iBlockNo=%d and iBlockType=%d AND byLogType=%d AND szZRASysAdr='%s' AND szZRCSysAdr='%s' "
                         "AND lStartTime > %ld AND byRecType = %d ORDER BY lStartTime ASC LIMIT 1",
                         table.c_str(), byLogType, wLogId, iParNo, iBlockNo, iBlockType, byLogType, zra.c_str(),
                         zrc.c_str(), PeriodStart(), 1);
    return first(sql);
}

// Reads from the start row's time, which may lie before the period, up to the period's end. Rows
// arrive in ascending start time, which lets the store append most of them as whole runs.
void CLogColumn::ReadGen1Rows(const CLogSample* start, const std::string& condition, bool filtered) {
    if (zrexport::StopRequested()) return;
    const std::string table = Gen1DataTable();
    if (table.empty()) return;
    const long from = start ? long(uint32_t(start->lStartTime)) : PeriodStart();
    const std::string zra = ZRA(), zrc = ZRC();
    const char* cond = condition.c_str();
    std::string sql =
        filtered ? Fmt("SELECT * FROM %s where szZRASysAdr='%s'AND szZRCSysAdr='%s' AND iBlockType=%d AND iBlockNo=%d "
                       "AND byLogType = %d AND wLogNo = %d AND \t\t\t\t\t  iParNo = %d AND (lStartTime BETWEEN %ld AND "
                       "%ld)AND byRecType = %d %s ORDER BY lStartTime ASC",
                       table.c_str(), zra.c_str(), zrc.c_str(), iBlockType, iBlockNo, byLogType, wLogId, iParNo,
                       from, PeriodEnd(), 1, cond)
                 : Fmt("SELECT * FROM %s where szZRASysAdr='%s'AND szZRCSysAdr='%s' AND iBlockType=%d AND iBlockNo=%d "
                       "AND byLogType = %d AND wLogNo = %d AND \t\t\t\t\t  iParNo = %d AND (lStartTime BETWEEN %ld AND "
                       "%ld)AND byRecType = %d ORDER BY lStartTime ASC",
                       table.c_str(), zra.c_str(), zrc.c_str(), iBlockType, iBlockNo, byLogType, wLogId, iParNo,
                       from, PeriodEnd(), 1);
    if (Execute(sql, 0) != 0) {
        FreeResult();
        return;
    }
    // Happens when the start row lies after the period: with a period of 5000 to 6000 and a start
    // row at 7000, the range is empty. Rows before the start row are then read instead.
    if (GetRowCount() == 0) {
        sql = filtered ? Fmt("SELECT * FROM %s where szZRASysAdr='%s'AND szZRCSysAdr='%s' AND iBlockType=%d AND "
                             "iBlockNo=%d AND byLogType = %d AND wLogNo = %d AND \t\t\t\t\t\t\t  iParNo = %d AND "
                             "(lStartTime <%ld)AND byRecType = %d %s and lStartTime > 0 ORDER BY lStartTime ASC",
                             table.c_str(), zra.c_str(), zrc.c_str(), iBlockType, iBlockNo, byLogType, wLogId, iParNo,
                             from, 1, cond)
                       : Fmt("SELECT * FROM %s where szZRASysAdr='%s'AND szZRCSysAdr='%s' AND iBlockType=%d AND "
                             "iBlockNo=%d AND byLogType = %d AND wLogNo = %d AND \t\t\t\t\t\t\t  iParNo = %d AND "
                             "(lStartTime <%ld)AND byRecType = %d ORDER BY lStartTime ASC",
                             table.c_str(), zra.c_str(), zrc.c_str(), iBlockType, iBlockNo, byLogType, wLogId, iParNo,
                             from, 1);
        if (Execute(sql, 0) != 0) {
            FreeResult();
            return;
        }
    }
    StoreRows(false);
}

// Like the gen1 check, but a row from before the period counts only if it ends inside it or spans
// it whole. The filtered flag changes nothing but a trailing blank in the statement.
bool CLogColumn::HasGen2Data(bool filtered) {
    const std::string table = Gen2DataTable();
    const int16_t probe = static_cast<int16_t>(iParNo);
    bool ok;
    long count;
    std::string sql = Fmt(filtered ? "SELECT count(*) FROM %s where uVirAddr = %u AND wLogGrp = %d AND wlogprobe = %d "
                                     "\t\t\t\t\t  AND  (lStartTime between %ld AND %ld) "
                                   : "SELECT count(*) FROM %s where uVirAddr = %u AND wLogGrp = %d AND wlogprobe = %d "
                                     "\t\t\t\t\t  AND  (lStartTime between %ld AND %ld)",
                          table.c_str(), uVirAddr, wLogId, probe, PeriodStart(), PeriodEnd());
    ok = CountOf(*this, sql, count);
    if (!ok) return false;
    if (count >= 1) return true;
    sql = Fmt(filtered ? "SELECT count(*) FROM %s where uVirAddr = %u AND wLogGrp = %d AND wlogprobe = %d "
                         "\t\t\t\t\t\t\t\t  AND  (lDelTime between %ld AND %ld) "
                       : "SELECT count(*) FROM %s where uVirAddr = %u AND wLogGrp = %d AND wlogprobe = %d "
                         "\t\t\t\t\t\t\t\t  AND  (lDelTime between %ld AND %ld)",
              table.c_str(), uVirAddr, wLogId, probe, PeriodStart(), PeriodEnd());
    ok = CountOf(*this, sql, count);
    if (!ok) return false;
    if (count >= 1) return true;
    // Catches a row that neither starts nor ends in the period: for 5000 to 6000, one running from
    // 4000 to 7000.
    sql = Fmt("SELECT count(*) FROM %s where uVirAddr = %u AND wLogGrp = %d AND wlogprobe = %d \t\t\t\t\t\t\t\t\t\t\t  "
              "AND  lStartTime < %ld AND lDeltime > %ld AND lStartTime > 0",
              table.c_str(), uVirAddr, wLogId, probe, PeriodStart(), PeriodEnd());
    ok = CountOf(*this, sql, count);
    return ok && count > 0;
}

// Same choice as for gen1: the latest row at or before the period's start, else the first one
// after it. The filtered variant differs by leaving out the byLogType test.
std::unique_ptr<CLogSample> CLogColumn::FindGen2StartRow(bool filtered) {
    const std::string table = Gen2DataTable();
    auto first = [&](const std::string& sql) { return FirstRow(sql, true); };
    std::string sql =
        filtered ? Fmt("SELECT * FROM %s where uVirAddr = %u AND wLogGrp = %d AND \t\twlogprobe = %d AND lStartTime <= "
                       "%ld AND lStartTime >0 AND byRecType = %d ORDER BY lStartTime DESC LIMIT 1",
                       table.c_str(), uVirAddr, wLogId, iParNo, PeriodStart(), 1)
                 : Fmt("SELECT * FROM %s where uVirAddr = %u AND byLogType = %d AND wLogGrp = %d AND \t\twlogprobe = "
                       "%d AND lStartTime <= %ld AND lStartTime >0 AND byRecType = %d ORDER BY lStartTime DESC LIMIT 1",
                       table.c_str(), uVirAddr, byLogType, wLogId, iParNo, PeriodStart(), 1);
    if (auto s = first(sql)) return s;
    sql = filtered ? Fmt("SELECT * FROM %s where uVirAddr = %u AND wLogGrp = %d AND \t\t\twlogprobe = %d AND lStartTime "
                         "> %ld AND byRecType = %d  ORDER BY lStartTime ASC LIMIT 1",
                         table.c_str(), uVirAddr, wLogId, iParNo, PeriodStart(), 1)
                   : Fmt("SELECT * FROM %s where uVirAddr = %u AND byLogType = %d AND wLogGrp = %d AND \t\t\twlogprobe "
                         "= %d AND lStartTime > %ld AND byRecType = %d ORDER BY lStartTime ASC LIMIT 1",
                         table.c_str(), uVirAddr, byLogType, wLogId, iParNo, PeriodStart(), 1);
    return first(sql);
}

// There is no second try with earlier rows as in gen1: an empty range simply stores nothing.
void CLogColumn::ReadGen2Rows(const CLogSample* start, bool filtered) {
    if (zrexport::StopRequested()) return;
    const std::string table = Gen2DataTable();
    const long from = start ? long(uint32_t(start->lStartTime)) : PeriodStart();
    const std::string sql =
        filtered ? Fmt("SELECT * FROM %s where uVirAddr = %u AND wLogGrp = %d AND \t\t\t\t\t  wlogprobe = %d AND "
                       "(lStartTime BETWEEN %ld AND %ld)AND byRecType = %d  ORDER BY lStartTime ASC",
                       table.c_str(), uVirAddr, wLogId, iParNo, from, PeriodEnd(), 1)
                 : Fmt("SELECT * FROM %s where uVirAddr = %u AND byLogType = %d AND wLogGrp = %d AND \t\twlogprobe = "
                       "%d AND (lStartTime BETWEEN %ld AND %ld)AND byRecType = %d ORDER BY lStartTime ASC",
                       table.c_str(), uVirAddr, byLogType, wLogId, iParNo, from, PeriodEnd(), 1);
    if (Execute(sql, 0) != 0) {
        FreeResult();
        return;
    }
    StoreRows(true);
}

void CLogColumn::LoadGen1Samples() {
    if (!HasGen1Data(std::string(), false)) return;
    std::unique_ptr<CLogSample> start = FindGen1StartRow(std::string(), false);
    // Still possible after a successful check, because the counts do not test byLogType or
    // byRecType while this search does.
    if (!start) return;
    ReadGen1Rows(start.get(), std::string(), false);
}

// The same condition must go to all three steps, otherwise the start row could be one that the
// final read leaves out.
void CLogColumn::LoadGen1SamplesFiltered(const std::string& condition) {
    if (!HasGen1Data(condition, true)) return;
    std::unique_ptr<CLogSample> start = FindGen1StartRow(condition, true);
    if (!start) return;
    ReadGen1Rows(start.get(), condition, true);
}

void CLogColumn::LoadGen2Samples() {
    if (!HasGen2Data(false)) return;
    std::unique_ptr<CLogSample> start = FindGen2StartRow(false);
    if (!start) return;
    ReadGen2Rows(start.get(), false);
}

// The condition is ignored for gen2 tables; the filtered path only widens the selection to every
// byLogType.
void CLogColumn::LoadGen2SamplesFiltered(const std::string&) {
    if (!HasGen2Data(true)) return;
    std::unique_ptr<CLogSample> start = FindGen2StartRow(true);
    if (!start) return;
    ReadGen2Rows(start.get(), true);
}
