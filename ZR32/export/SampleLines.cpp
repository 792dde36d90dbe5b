// The sample lines of one log: one line per time stamp, found by stepping
// with the log's interval or by merging the columns' own sample times.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "ExportText.h"
#include "LogExportFile.h"
#include "LogExporter.h"
#include "SqlText.h"

using zrexport::Fmt;

namespace {

// Columns are numbered from 1, so the arrays below hold kMaxColumns + 1 entries and leave entry 0
// unused.
constexpr int kMaxColumns = zrlogfile::kMaxColumns;
// Both gap numbers are exact as floats, so they survive CellNumber's cast and AppendCell can
// compare them with ==.
constexpr double kNoValue = 4294967296.0;   // 2^32: a gap
// This is 2^32 - 32768, the bit pattern of a 32-bit -32768 read as unsigned.
constexpr double kNoValue2 = 4294934528.0;  // FFFF8000
constexpr uint32_t kNoTime = 2147483647u;

bool IsGapText(const char* text) { return strcasecmp(text, "-1.#QNAN0") == 0 || strcasecmp(text, "1.#QNAN0") == 0; }

// The value as the cell sees it: its "%f" text read back into a float.
double CellNumber(const zrexport::ValueStore::Value& v) {
    // Stored text takes precedence over the raw sample. Text that is no number reads as 0 through
    // strtod, so the gap spellings have to be caught first.
    if (v.text) {
        if (IsGapText(v.text->c_str())) return kNoValue;
        return static_cast<float>(std::strtod(v.text->c_str(), nullptr));
    }
    if (v.gap) return kNoValue;
    const float raw = v.row->RawValue(v.index);
    // NaN has to become a gap here: it compares unequal to both gap numbers and would otherwise
    // reach the number formatting in AppendCell.
    if (std::isnan(raw)) return kNoValue;
    // From 16 on a float's step is wider than 2e-6, so six decimals read back
    // give the same float; whole numbers print exactly.
    if (std::isfinite(raw) && (std::fabs(raw) >= 16.0f || raw == std::trunc(raw))) return raw;
    // What is left is a fraction below 16 or an infinity. A raw 0.1234567 becomes "0.123457" and
    // is read back as the float nearest to that.
    char text[64];
    const size_t n = zrexport::ValueText(double(raw), text);
    double d = 0;
    // An infinity skips the parsing and goes back unchanged; AppendCell then prints it as
    // asterisks, since it lies beyond the ten million limit.
    if (std::isinf(raw)) return raw;
    std::from_chars(text, text + n, d);
    return static_cast<float>(d);
}

// "%d-%02d-%02d %02d:%02d:%02d" of the time as a calendar time without any zone.
size_t TimeText(uint32_t t, char* out) {
    // Example: t = 0 gives days 0 and z 719468, hence era 4, doe 135080, yoe 369, doy 306 and mp
    // 10. That is day 1 of month 1, and the year moves from 1969 to 1970.
    const int64_t days = t / 86400;
    const int secs = static_cast<int>(t % 86400);
    // Civil date from days since 1970-01-01.
    int64_t z = days + 719468;
    // An era is 400 years or 146097 days. Since t is unsigned, z is positive and plain division
    // rounds the right way.
    const int64_t era = z / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = static_cast<int64_t>(yoe) + era * 400;
    // Years are counted from 1 March here, which puts the leap day at the end of the year and
    // keeps the month formula free of leap cases.
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so the calendar year is one
    // higher.
    if (m <= 2) ++y;
    auto two = [&](char* p, unsigned v) {
        p[0] = static_cast<char>('0' + v / 10 % 10);
        p[1] = static_cast<char>('0' + v % 10);
    };
    size_t n = 0;
    // A 32-bit time lies between 1970 and 2106, so four digits are written by hand. The text is
    // then 19 characters, and out needs room for 20 with the closing zero.
    if (y >= 1000 && y <= 9999) {
        for (int i = 3; i >= 0; --i) {
            out[i] = static_cast<char>('0' + y % 10);
            y /= 10;
        }
        n = 4;
    } else {
        n = static_cast<size_t>(std::snprintf(out, 16, "%d", static_cast<int>(y)));
    }
    out[n] = '-';
    two(out + n + 1, m);
    out[n + 3] = '-';
    two(out + n + 4, d);
    out[n + 6] = ' ';
    two(out + n + 7, static_cast<unsigned>(secs / 3600));
    out[n + 9] = ':';
    two(out + n + 10, static_cast<unsigned>(secs / 60 % 60));
    out[n + 12] = ':';
    two(out + n + 13, static_cast<unsigned>(secs % 60));
    out[n + 15] = 0;
    return n + 15;
}

// The column's first value time at or after t, 0 when none.
uint32_t FirstValueFrom(const CLogColumn& c, uint32_t t) {
    // Time 0 has its own path because t - 1 would wrap around to the largest 32-bit time.
    if (t == 0) return c.GetFirstTime();
    return c.GetNextTime(t - 1);
}

}  // namespace

// Writes one cell and its separator, and returns whether the cell shows anything. The separator is
// added for a gap too, so later cells stay under their own column titles.
bool CLogExporter::AppendCell(std::string& line, const zrexport::ValueStore::Value& value, bool unitColumn) const {
    const double f = CellNumber(value);
    bool text = false;
    // -32768 means a gap only in columns without a unit address; with unitColumn set it is printed
    // as an ordinary number.
    if (f != kNoValue && f != kNoValue2 && (f != -32768.0 || unitColumn)) {
        if (f > 10000000.0 || f < -10000000.0) {
            line += "********";
        } else {
            char buf[64];
            // The precision is the expDecimals that SampleLines has limited to 1 to 3, so the
            // buffer has ample room. With 2 decimals, 21.5 becomes "21.50".
            auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed, expDecimals);
            if (decimalSeparator[0]) {
                for (char* p = buf; p < r.ptr; ++p)
                    if (*p == '.') *p = decimalSeparator[0];
            }
            line.append(buf, r.ptr);
        }
        text = true;
    }
    line.append(listSeparator, listSeparator[0] ? 1 : 0);
    return text;
}

// Gives 0 for a failed statement, a missing row and a null field alike; SampleLines treats 0 as a
// type that neither steps nor merges by itself.
int CLogExporter::MessageTypeOf(uint32_t unitAddress) {
    int type = 0;
    if (textDb.Execute(Fmt("SELECT vn_MsgType FROM VNETCNF WHERE vn_u_vna_uVirAddr = %u", unitAddress), 0) == 0) {
        if (zrsql::Row row = textDb.FetchRow()) type = row[0] ? std::atoi(row[0]) : 0;
    }
    textDb.FreeResult();
    return type;
}

int CLogExporter::UnitTypeOf(const char* gatewayAddress, bool* found) {
    *found = false;
    // The found flag tells a stored type 0 from a missing row or a failed statement, which also
    // return 0.
    int type = 0;
    // The gateway's own row is the field bus's: units of a system manager's
    // domain and subnet may share its address.
    const std::string sql = "SELECT iUSType FROM NETCNF WHERE szSysAdr = " +
                            zrsql::QuoteText(std::string(gatewayAddress).substr(0, 7)) +
                            " AND DomainAdr = '00' AND SubNetAdr = '000'";
    if (textDb.Execute(sql, 0) == 0) {
        if (zrsql::Row row = textDb.FetchRow()) {
            type = row[0] ? std::atoi(row[0]) : 0;
            *found = true;
        }
    }
    textDb.FreeResult();
    return type;
}

std::string CLogExporter::BuildSampleLines(CLogQuery& query, int countMode, int columnCount) {
    std::string out;
    // This sink accepts each line, so only a stop can end the run early. The lines gathered until
    // then are dropped and the caller gets an empty string.
    const LinesOutcome r = SampleLines(query, countMode, columnCount, [&](const std::string& line) {
        out += line;
        return true;
    });
    return r == kLinesDone ? out : std::string();
}

CLogExporter::LinesOutcome CLogExporter::SampleLines(CLogQuery& q, int countMode, int columnCount,
                                                     const LineSink& sink) {
    auto& state = zrexport::State();
    // Times are held in 64 bits so that adding an interval close to the 32-bit limit cannot wrap
    // and keep the loops running.
    const uint64_t start = static_cast<uint32_t>(state.exportStart.load());
    uint64_t end = static_cast<uint32_t>(state.exportEnd.load());
    uint64_t t = start;
    int s = q.GetColumnCount();
    // The limit is written back to the member because AppendCell reads it from there.
    expDecimals = static_cast<int16_t>(std::clamp<int>(expDecimals, 1, 3));
    const uint32_t unit = q.GetVirtualAddress();
    const int32_t interval = q.GetLogInterval();
    const int M = MessageTypeOf(unit);
    int T = 0;
    bool haveT = false;
    CLogColumn* first = q.GetColumn(1);
    if (unit == 0 && interval == 0) {
        if (first) T = UnitTypeOf(first->GetZRASysAdr(), &haveT);
    } else if (unit != 0 && interval == 0 && M != 37) {
        // A system manager's log definitions carry no interval (its history
        // does not give one): its lines merge the columns' own sample times,
        // taken from their data rows, and need none.
        return kLinesDone;
    }
    const uint32_t earliest = q.GetEarliestTime(), latest = q.GetLatestTime();
    if (earliest == 0 || latest == 0) return kLinesDone;
    // The log's own earliest and latest times narrow the period only where they fall inside it;
    // otherwise the requested bound stays.
    if (earliest >= start && earliest <= end) t = earliest;
    if (latest >= start && latest <= end) end = latest;
    const bool mergedType = haveT && T >= 31 && T <= 33;
    // Merging wins over stepping: types 34 and 35 step with the interval unless the first column's
    // address is 255:255. A log that fits neither way gives no lines.
    const bool merging = M == 36 || M == 37 || mergedType || (first && std::strcmp(first->GetZRASysAdr(), "255:255") == 0);
    const bool stepping = !merging && (M == 34 || M == 35);
    if (!merging && !stepping) return kLinesDone;
    const bool kind5 = state.exportPeriodKind.load() == 5;
    CLogColumn* cols[kMaxColumns + 1] = {};
    // Either the query's own count or columnCount may become the cell count below, so pointers are
    // fetched for the larger one. Numbers without a column stay null and print as empty cells.
    for (int p = 1; p <= std::min<int>(std::max<int>(s, columnCount), kMaxColumns); ++p) cols[p] = q.GetColumn(p);
    const size_t sepLen = listSeparator[0] ? 1 : 0;

    std::string line;
    line.reserve(256);
    auto beginLine = [&](uint64_t time) {
        char buf[40];
        line.assign(buf, TimeText(static_cast<uint32_t>(time), buf));
        line.append(listSeparator, sepLen);
    };
    auto emit = [&]() -> bool {
        line += zrlogfile::kLineEnd;
        // Bytes are counted before the sink sees the line, while sampleLineCount grows only once
        // the sink has accepted it.
        CountBytes(static_cast<int32_t>(line.size()), countMode);
        if (!sink(line)) return false;
        ++sampleLineCount;
        return true;
    };

    if (stepping) {
        s = columnCount;
        const int n = std::min(s, kMaxColumns);
        if (kind5 && first) {
            // The log begins at column 1's first value at or after the start (t
            // may already stand on the log's earliest value, which must not be
            // stepped over); without one it keeps the start (never stepping from time 0).
            if (const uint32_t next = FirstValueFrom(*first, static_cast<uint32_t>(t))) t = next;
        }
        // An interval of zero would keep t in place and the loop would never end.
        if (interval <= 0) return kLinesDone;  // no steps to take
        // Start 1000, interval 300 and end 1700 give the times 1000, 1300 and 1600.
        for (; t <= end; t += static_cast<uint32_t>(interval)) {
            beginLine(t);
            bool content = false;
            for (int p = 1; p <= n; ++p) {
                if (Stopping() || zrexport::StopRequested()) return kLinesStopped;
                CLogColumn* c = cols[p];
                if (c && c->GetSampleCount() > 0) {
                    if (auto v = c->ValueAt(static_cast<uint32_t>(t))) {
                        AppendCell(line, *v, c->GetVirtualAddress() != 0);
                        // A stored value counts as content here even if its cell prints as a gap;
                        // the merging loop below asks for printed text.
                        content = true;
                        continue;
                    }
                }
                line.append(listSeparator, sepLen);
            }
            // Times at which no column has a value leave no line.
            if (content && !emit()) return kLinesRefused;
        }
        return kLinesDone;
    }

    // Merging.
    if (countMode == 1 && (M == 36 || M == 37)) s = columnCount;
    const int n = std::min(s, kMaxColumns);
    // k[p] is the number of steps from the column's first time to its next candidate: candidate =
    // first time + step * k.
    int64_t k[kMaxColumns + 1] = {};
    uint64_t step[kMaxColumns + 1] = {};  // 0: the column gives no candidates
    for (int p = 1; p <= n; ++p) {
        CLogColumn* c = cols[p];
        if (!c || c->GetSampleCount() == 0) continue;
        const CLogSample* row = c->GetSample(0);
        if (!row) continue;
        // The interval is multiplied by 60 when GetFoodSafety is set, so 15 becomes a step of 900.
        // A column without a step proposes no times but still fills cells at the times of others.
        step[p] = uint64_t(uint32_t(row->GetLogInterval())) * (row->GetFoodSafety() ? 60 : 1);
        if (step[p] == 0) continue;
        const int64_t d = int64_t(start) - int64_t(c->GetFirstTime());
        // Rounds up to the first step not before the start: first time 1000, step 300 and start
        // 1500 give k = 2, time 1600.
        k[p] = d >= 0 ? (d + int64_t(step[p]) - 1) / int64_t(step[p]) : 0;
    }
    bool havePrevious = false;
    uint64_t previous = kNoTime;
    bool restart = false;
    uint64_t candidate[kMaxColumns + 1];
    while (t <= end) {
        if (Stopping() || zrexport::StopRequested()) return kLinesStopped;
        uint64_t best = UINT64_MAX;
        for (int w = 1; w <= n; ++w) {
            candidate[w] = UINT64_MAX;
            CLogColumn* c = cols[w];
            if (!c || c->GetSampleCount() == 0 || !c->GetSample(0) || step[w] == 0 || c->ValueCount() == 0) continue;
            const uint64_t low = kind5 ? FirstValueFrom(*c, static_cast<uint32_t>(start)) : start;
            const uint64_t firstTime = c->GetFirstTime();
            uint64_t D = firstTime + step[w] * uint64_t(k[w]);
            // A candidate before the low bound or not after the previous line's
            // time moves on to the column's next step, so time only goes forward.
            const uint64_t floor = std::max(low, havePrevious ? previous + 1 : 0);
            if (D < floor) {
                // The subtraction cannot go below zero, as firstTime <= D < floor. With first time
                // 1000, step 300 and a previous line at 1600, floor is 1601, k becomes 3 and D
                // 1900.
                k[w] = static_cast<int64_t>((floor - firstTime + step[w] - 1) / step[w]);
                D = firstTime + step[w] * uint64_t(k[w]);
            }
            candidate[w] = D;
            // The earliest candidate within the period gives the line its time.
            if (D < best && D <= end) best = D;
        }
        if (best == UINT64_MAX) break;  // no column has a further sample time
        t = best;
        previous = t;
        havePrevious = true;
        beginLine(t);
        bool content = false;
        for (int p = 1; p <= n; ++p) {
            CLogColumn* c = cols[p];
            if (!c || c->GetSampleCount() == 0) {
                line.append(listSeparator, sepLen);
                continue;
            }
            if (auto v = c->ValueAt(static_cast<uint32_t>(t))) {
                // A gap value adds only its separator: it is no content and does not move the
                // column on.
                if (AppendCell(line, *v, c->GetVirtualAddress() != 0)) {
                    content = true;
                    ++k[p];
                }
                continue;
            }
            if (c->GetLastTime() < t) {
                line.append(listSeparator, sepLen);
                continue;
            }
            if (mergedType && c->GetSample(0)) {
                uint32_t found = 0;
                const std::string text = c->FindValueText(static_cast<uint32_t>(t),
                                                          static_cast<uint32_t>(c->GetSample(0)->GetLogInterval()), &found);
                if (!text.empty()) {
                    // The text found is not printed; it only tells from which time the column goes
                    // on. Its step count starts again from the first time left after the drop.
                    c->DropValuesBefore(found);
                    if (c->GetFirstTime() <= end) {
                        k[p] = 0;
                        restart = true;
                    } else {
                        // The first time already lies after the end, so this column's candidates
                        // are no longer chosen.
                        k[p] = 100;
                    }
                }
            }
            line.append(listSeparator, sepLen);
        }
        if (content) {
            if (!emit()) return kLinesRefused;
        } else {
            for (int w = 1; w <= n; ++w) {
                if (candidate[w] != t) continue;
                // The first column standing on t uses up the restart flag and keeps its k; the
                // others move on one step.
                if (restart)
                    restart = false;
                else
                    ++k[w];
            }
        }
    }
    return kLinesDone;
}
