// A page of samples into the sample rows of its point: the newest stored row
// is continued, trimmed or replaced, gaps start new rows, future samples are
// not stored, and every row goes into the working table and the unit's table.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ServerModes.h"
#include "ZR2LOGC.h"
#include "ZR32.h"

std::atomic<int32_t> g_InsertedRows{0};

namespace {

constexpr float kNoValue = 4294967296.0f;

bool RowHasValues(const ZR2LOG& r) {
    for (size_t i = 0; i < sizeof r.u_LogDat.flDataTab / sizeof(float); ++i) {
        float v;  // packed: copied out, not read through an odd address
        std::memcpy(&v, &r.u_LogDat.flDataTab[i], sizeof v);
        if (std::isnan(v) || v == kNoValue) continue;
        if (std::fabs(v) < 2147483648.0f && static_cast<int32_t>(v) == -32768) continue;
        return true;
    }
    return false;
}

bool ContinuesRow(const ZR2LOGDF& d, const ZR2LOG& r) {
    return r.byRecType == 1 && r.lStartTime != 0 && r.uVirAddr == d.uVirAddr && r.uVirAddr != 0 &&
           r.wLogGrp == d.wLogGrp && r.wLogProbe == d.wLogProb && r.byLogType == d.byLogType;
}

std::string Tail(const char* format, const ZR2LOGDF& d, int32_t t0) {
    char text[400];
    std::snprintf(text, sizeof text, format, d.uVirAddr, d.wLogGrp, 1, t0, d.byLogType, d.wLogProb);
    return text;
}

const char* const kNewer =
    "where uVirAddr = %u AND wLogGrp = %d AND byRecType = %d \t\t\t\t\t\t\t   AND lStartTime > %d AND byLogType = %d AND "
    "wLogProbe = %d\t\t\t\t\t\t\t   ORDER BY lStartTime DESC LIMIT 1";
const char* const kLastSplit =
    "where uVirAddr = %u AND wLogGrp = %d AND byRecType = %d \t\t\t\t\t\t\t   AND lStartTime <= %d AND byLogType = %d AND "
    "wLogProbe = %d\t\t\t\t\t\t\t   ORDER BY lStartTime DESC LIMIT 1";
// The newest row of the point in the working table, whatever its start: one
// read answers both whether the working table holds a newer row than the
// page and which row starts last at or before it.
const char* const kNewestWork =
    "where uVirAddr = %u AND wLogGrp = %d AND byRecType = %d \t\t\t\t\t\t   AND byLogType = %d AND "
    "wLogProbe = %d\t\t\t\t\t\t   ORDER BY lStartTime DESC LIMIT 1";
const char* const kSameStart =
    "where uVirAddr = %u AND wLogGrp = %d AND byRecType = %d \t\t\t\t\t\t\t\t\tAND lStartTime = %d AND byLogType = %d AND "
    "wLogProbe = %d ";

std::string NewestTail(const ZR2LOGDF& d) {
    char text[400];
    std::snprintf(text, sizeof text, kNewestWork, d.uVirAddr, d.wLogGrp, 1, d.byLogType, d.wLogProb);
    return text;
}

// Only the first row of each read is used: the reads ask for no more.
enum class Plan { NewRow, Continue, Ignore };

// What one statement tells of the point before a page: whether the unit's
// table holds a sample row newer than the page, and the start of the newest
// sample row in the working table (0 when it holds none). The server answers
// both from the ends of the key point_time, without weighing keys or sending
// whole rows. The statement runs whole through the ZR2LOG table class (key
// 2), so the answer arrives in the first two fields of a record: the flag in
// byRecType, the start in uVirAddr, decoded as lStartTime is; an empty
// maximum (NULL) decodes as 0.
struct PointEnds {
    bool unitNewer = false;
    int32_t workNewest = 0;
};

bool ReadPointEnds(const ZR2LOGDF& d, int32_t t0, PointEnds& out) {
    char cond[200];
    std::snprintf(cond, sizeof cond,
                  "WHERE uVirAddr = %u AND wLogGrp = %d AND byRecType = 1 AND byLogType = %d AND wLogProbe = %d",
                  d.uVirAddr, d.wLogGrp, d.byLogType, d.wLogProb);
    char sql[600];
    std::snprintf(sql, sizeof sql,
                  "SELECT (SELECT MAX(lStartTime) > %d FROM ZR2LOG_%u %s) AS newer, "
                  "(SELECT MAX(lStartTime) FROM ZR2LOGTM %s) AS newest",
                  t0, d.uVirAddr, cond, cond);
    DbExRequest r = MakeExRequest(1, sql);
    ZR2LOG row{};
    if (DbGetCEx("ZR2LOG", 2, nullptr, 0, &row, sizeof row, 5, 0, &r) != 0) return false;
    out.unitNewer = row.byRecType != 0;
    uint32_t bits = row.uVirAddr;
    std::memcpy(&out.workNewest, &bits, sizeof bits);
    return true;
}

// A sample row of the point, without samples, starting at `start`.
ZR2LOG RowOf(const ZR2LOGDF& d, const ZR2LOGDF& head, int32_t start) {
    ZR2LOG r{};
    r.wSMDid = d.wSMDid;
    r.uVirAddr = d.uVirAddr;
    r.byLogType = d.byLogType;
    r.wLogGrp = d.wLogGrp;
    r.wLogProbe = d.wLogProb;
    r.wCid = d.wCid;
    r.wVid = d.wVid;
    r.wLogDid = head.u_StmDat.wLogDid;
    r.lStartTime = start;
    r.byRecType = 1;
    return r;
}

ZR2LOG_KEY0 KeyOf(const ZR2LOG& r) {
    return ZR2LOG_KEY0{r.uVirAddr, r.byLogType, r.wLogGrp, r.wLogProbe, r.wLogDid, r.lStartTime, r.byRecType};
}

}  // namespace

uint8_t ParTypeOfValueType(int valueType) {
    static const uint8_t codes[9] = {255, 249, 252, 249, 252, 247, 246, 250, 248};
    return valueType >= 1 && valueType <= 8 ? codes[valueType] : 255;
}

bool MergePageRows(const LogPageInfo& page, const ZR2LOGDF& d, const ZR2LOGDF& head, const ZR2MsgServer* owner) {
    const int n = page.Count();
    const int32_t iv = page.interval;
    if (n == 0 || iv <= 0) return true;  // an interval of 0 places no sample
    // A page that carries the unit's own answer word and another point's
    // number belongs to that other point.
    const uint16_t channel = static_cast<uint16_t>((d.wLogGrp - 1) * 10 + d.wLogProb);
    if (page.pageUnit == d.uVirAddr && page.pagePoint != channel) return true;
    const int32_t t0 = page.firstTime;
    char split[32];
    std::snprintf(split, sizeof split, "ZR2LOG_%u", d.uVirAddr);
    const ZR2LOG_KEY0 key = KeyOf(RowOf(d, head, t0));
    ZR2LOG R{};
    auto read = [&](const char* table, const char* format, short op, ZR2LOG& row) {
        DbExRequest r = MakeExRequest(1, Tail(format, d, t0));
        ZR2LOG_KEY0 k = key;
        return DbGetCEx(table, 0, &k, sizeof k, &row, sizeof row, op, 0, &r) == 0;
    };
    DBZR2Log log;
    // Sample rows written through the name ZR2LOG go to the unit's table (made
    // on first use) and only there.
    auto store = [&](ZR2LOG& row) {
        if (log.Insert("ZR2LOGTM", 0, &row, sizeof row, owner) != 0) return false;
        log.Insert("ZR2LOG", 0, &row, sizeof row, owner);
        return true;
    };
    auto rewrite = [&](ZR2LOG& row) {
        if (DbUpdateC("ZR2LOGTM", 0, &row, sizeof row) == 0) DbUpdateC("ZR2LOG", 0, &row, sizeof row);
    };

    Plan plan = Plan::NewRow;
    // Most pages begin a hundred intervals or more after the start of the
    // newest working row: that row cannot be continued, whatever interval it
    // has, so the page starts a new row without the row being read. Every
    // other case reads the row itself. (With a start of 0 or no unit the
    // reads below name other tables, so the ends are not asked for; nor are
    // they from the legacy record servers, which run no statement text.)
    PointEnds ends;
    const bool haveEnds = t0 != 0 && d.uVirAddr != 0 && zr32::ServerMode() == 0 && ReadPointEnds(d, t0, ends);
    if (haveEnds && (ends.workNewest > t0 || ends.unitNewer)) return true;
    const bool decided = haveEnds && ends.workNewest != 0 &&
                         static_cast<int64_t>(t0) - ends.workNewest >= 100 * static_cast<int64_t>(iv);
    for (int pass = 0; !decided && pass < 2; ++pass) {
        ZR2LOG newer{};
        DbExRequest newest = MakeExRequest(1, NewestTail(d));
        ZR2LOG_KEY0 nk = key;
        const bool work = DbGetCEx("ZR2LOGTM", 0, &nk, sizeof nk, &R, sizeof R, 11, 0, &newest) == 0;
        if (work && R.lStartTime > t0) return true;
        // The unit's table was just found without a newer row.
        if (!(pass == 0 && haveEnds) && read("ZR2LOG", kNewer, 8, newer)) return true;
        if (work && ContinuesRow(d, R)) {
            const int32_t stored = R.u_LogDat.wLogInterval;
            const int64_t idx = stored > 0 ? (static_cast<int64_t>(t0) - R.lStartTime) / stored : -1;
            if (iv != stored || idx < 0 || idx >= 100) {
                plan = Plan::NewRow;
            } else if (idx == 0) {
                if (n < R.u_LogDat.byMaxIdxUsed) return true;
                DbExRequest del = MakeExRequest(1, Tail(kSameStart, d, t0));
                DbDeleteCEx("ZR2LOGTM", 0, &del);
                ZR2LOG same{};
                if (read(split, kSameStart, 11, same)) DbDeleteCEx(split, 0, &del);
                plan = Plan::NewRow;
            } else if (t0 == R.lDelTime + iv) {
                plan = Plan::Continue;
            } else if (t0 > R.lDelTime + iv) {
                plan = Plan::NewRow;
            } else {
                const int k = (R.lDelTime - t0) / iv + 1;
                if (n <= k || k > R.u_LogDat.byMaxIdxUsed) return true;
                R.u_LogDat.byMaxIdxUsed = static_cast<uint8_t>(R.u_LogDat.byMaxIdxUsed - k);
                for (int i = R.u_LogDat.byMaxIdxUsed; i < 100; ++i) R.u_LogDat.flDataTab[i] = 0.0f;
                R.lDelTime = R.lStartTime + (R.u_LogDat.byMaxIdxUsed - 1) * iv;
                rewrite(R);
                plan = Plan::Continue;
            }
            break;
        }
        if (read("ZR2LOG", kLastSplit, 11, R) && ContinuesRow(d, R) &&
            static_cast<uint32_t>(R.lStartTime + R.u_LogDat.byMaxIdxUsed * R.u_LogDat.wLogInterval) >=
                static_cast<uint32_t>(t0)) {
            // The stored row goes into the working table and is decided on there;
            // if the working table refuses it, nothing is written twice: the page waits.
            if (pass == 0 && DbInsertC("ZR2LOGTM", 0, &R, sizeof R) == 0) continue;
            return true;
        }
        plan = Plan::NewRow;
        ZR2LOG par{};
        ZR2LOG_KEY0 pk = key;
        pk.lStartTime = 0;
        if (DbGetC("ZR2LOG", 0, &pk, sizeof pk, &par, sizeof par, 5, 0) == 0 && par.u_ParStmDat.byParType == 0) {
            par.u_ParStmDat.byParType = ParTypeOfValueType(page.valueType);
            DbUpdateC("ZR2LOG", 0, &par, sizeof par);
        }
        break;
    }

    int32_t now = FamilyNow(kFamilySM);
    int32_t t = t0;
    bool pendingNew = plan == Plan::NewRow;
    bool inserted = plan == Plan::Continue;
    for (int i = 0; i < n; ++i) {
        if (t > now) break;  // no sample from the future
        const float v = page.Value(i);
        if (pendingNew) {
            R = RowOf(d, head, t);
            std::memset(R.u_LogDat.flDataTab, 0xFF, sizeof R.u_LogDat.flDataTab);
            R.u_LogDat.byMaxIdxUsed = 1;
            R.u_LogDat.wLogInterval = iv;
            R.u_LogDat.flDataTab[0] = v;
            R.lDelTime = t;
            inserted = false;
            pendingNew = false;
        } else {
            R.lDelTime = t;
            R.u_LogDat.flDataTab[R.u_LogDat.byMaxIdxUsed] = v;
            R.u_LogDat.byMaxIdxUsed = static_cast<uint8_t>(R.u_LogDat.byMaxIdxUsed + 1);
        }
        R.u_LogDat.fDST = page.dstMarker == 1 ? 1 : 0;
        if (R.u_LogDat.byMaxIdxUsed >= 100) {
            pendingNew = true;
            if (!inserted) {
                // Only rows that were stored are counted.
                if (RowHasValues(R) && store(R)) ++g_InsertedRows;
            } else {
                rewrite(R);
            }
            inserted = true;
        }
        if (t + iv > now) break;
        t += iv;
    }
    now = FamilyNow(kFamilySM);
    if (t <= now && !pendingNew) {
        if (!inserted) {
            if (store(R)) ++g_InsertedRows;
        } else if (R.u_LogDat.byMaxIdxUsed < 100) {
            rewrite(R);
        }
    }
    return true;
}
