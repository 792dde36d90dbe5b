/*
 * Reads logs and their parameters from the database, with separate statements for the Gen1 and
 * Gen2 tables, and keeps the queries of a group together. A read takes the head row first for
 * site, device, name and interval, then matches parameter rows to the columns, and each matched
 * column loads its own samples. The manual reads take the title from the owner window's list,
 * while the filtered reads use a log type condition and the stored name. Columns must be added
 * beforehand under indexes from 1 upwards, because they decide which rows are asked for. The read
 * methods return nothing; ReadFailed tells afterwards whether a statement failed.
 */
#include "LogQuery.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ExportText.h"
#include "SqlText.h"

using zrexport::Fmt;

namespace {

long ToLong(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }

// Bounds the time scans, the Gen2 statement and the probe search. The Gen1 parameter reads go
// through the whole map instead.
constexpr int kMaxColumns = 13;

}  // namespace

CLogQuery::~CLogQuery() { ClearColumns(); }

// Takes ownership in either case: a column whose index is in use is destroyed, so the caller's
// pointer must not be used again. The loops run from 1 to wColumnCount, so an index beyond the
// count would be passed over.
void CLogQuery::AddColumn(int32_t index, CLogColumn* column) {
    if (!column) return;
    std::unique_ptr<CLogColumn> owned(column);
    mapColumns.emplace(index, std::move(owned));  // an index in use keeps its first column
    wColumnCount = static_cast<int16_t>(mapColumns.size());
}

CLogColumn* CLogQuery::GetColumn(int32_t index) const {
    auto it = mapColumns.find(index);
    return it == mapColumns.end() ? nullptr : it->second.get();
}

void CLogQuery::ClearColumns() {
    mapColumns.clear();
    wColumnCount = 0;
}

// A time of 0 means none and never replaces a real one: 0, 500 and 300 give 300. The result is 0
// when no column has a time.
uint32_t CLogQuery::GetEarliestTime() const {
    uint32_t result = 0;
    const int n = std::min<int>(wColumnCount, kMaxColumns);
    for (int i = 1; i <= n; ++i) {
        const CLogColumn* c = GetColumn(i);
        if (!c) continue;
        const uint32_t t = c->GetFirstTime();
        if (result == 0 || (t != 0 && t < result)) result = t;
    }
    return result;
}

uint32_t CLogQuery::GetLatestTime() const {
    uint32_t result = 0;
    const int n = std::min<int>(wColumnCount, kMaxColumns);
    for (int i = 1; i <= n; ++i) {
        const CLogColumn* c = GetColumn(i);
        if (!c) continue;
        const uint32_t t = c->GetLastTime();
        if (result == 0 || (t != 0 && t > result)) result = t;
    }
    return result;
}

std::string CLogQuery::TrimRight(const std::string& text) {
    size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    return text.substr(0, n);
}

// Turns an export code into a condition that is appended to a statement: 4 gives ">= 2", 10 and 13
// ">= 0", 11 and 14 "= 1", 12 and 15 "= 0". Other codes up to 15 stand for themselves, and those
// outside are cut to a byte, so 300 gives 44. The leading " AND byLogType " is cut off by length
// in CLogList::ReadEntries, so the two must change together.
std::string CLogQuery::LogTypeCondition(int code) {
    const char* op = "=";
    int value = code;
    switch (code) {
        case 4: op = ">="; value = 2; break;
        case 10: case 13: op = ">="; value = 0; break;
        case 11: case 14: value = 1; break;
        case 12: case 15: value = 0; break;
        default:
            if (code < 0 || code > 15) value = code & 0xFF;
            break;
    }
    return Fmt(" AND byLogType %s %d", op, value);
}

// ---- statements ----

std::string CLogQuery::Gen1HeadQuery() const {
    // Column 1 stands for the whole log here. The addresses are cut to 7 characters before
    // escaping; the other way round an escape sequence could be split.
    const CLogColumn* c = GetColumn(1);
    const std::string zra = c ? zrsql::EscapeText(std::string(c->GetZRASysAdr()).substr(0, 7)) : std::string();
    const std::string zrc = c ? zrsql::EscapeText(std::string(c->GetZRCSysAdr()).substr(0, 7)) : std::string();
    return Fmt("SELECT %s, %s, %s, %s FROM \t\t\t\t\t\t  %s WHERE wLogNo = %d  AND byRecType = %d  AND szZRASysAdr='%s'  "
               "AND szZRCSysAdr= '%s' AND iBlockType =0 AND iBlockNo=0  ",
               "u_LogStmDat_szZRAIdCode", "u_LogStmDat_szZRCIdCode", "u_LogStmDat_szLogName", "u_LogDat_wLogInterval",
               "ZRLOG", lLogId, 0, zra.c_str(), zrc.c_str());
}

// The four fields come in the same order as in Gen1HeadQuery, since TakeHeadRow reads both by
// position.
std::string CLogQuery::Gen2HeadQuery() const {
    return Fmt("SELECT %s, %s, %s, %s FROM \t\t\t\t\t\t  %s WHERE uVirAddr = %u AND wLogGrp = %d AND byRecType = %d ",
               "u_StmDat_szSiteName", "u_StmDat_szDeviceName", "u_StmDat_szLogGrpName", "u_StmDat_lLogInterval",
               "ZR2LOGDF", uVirAddr, lLogId, 0);
}

// Record type 1 selects parameter rows, where the head queries use 0. TakeGen1Line reads the eight
// fields by position, so their order is fixed.
std::string CLogQuery::Gen1ParameterQuery(const CLogColumn& c) const {
    const std::string zra = zrsql::EscapeText(c.GetZRASysAdr()), zrc = zrsql::EscapeText(c.GetZRCSysAdr());
    return Fmt("SELECT %s, %s, %s, %s,%s, %s ,%s ,%s FROM %s WHERE wLogNo = %d AND byRecType = %d  AND szZRASysAdr='%s' "
               "AND szZRCSysAdr='%s' AND\t\t\tlStartTime = %ld and lDelTime !=%ld AND iParNo = %d AND iBlockType=%d "
               "AND iBlockNo=%d",
               "u_ParStmDat_byParType", "u_ParStmDat_szParText", "u_ParStmDat_szParDefText", "wLogNo", "byLogType",
               "iBlockType", "iBlockNo", "iParNo", "ZRLOG", lLogId, 1, zra.c_str(), zrc.c_str(), 0L, 0L, c.GetParNo(),
               c.GetBlockType(), c.GetBlockNo());
}

// With the probe the row has an eighth field, which Gen2Lines needs to find the column of a row.
std::string CLogQuery::Gen2ParameterQuery(bool withProbe) const {
    std::string sql =
        withProbe
            ? Fmt("SELECT %s, %s, %s, %s,%s, %s ,%s ,%s FROM %s WHERE uVirAddr = %u AND wLogGrp = %d AND byRecType = "
                  "%d  AND \t\tlStartTime = %ld and lDelTime !=%ld AND (",
                  "u_ParStmDat_byParType", "u_ParStmDat_szParText", "u_ParStmDat_szParDefText", "wLogDid", "byLogType",
                  "wCid", "wVid", "wLogProbe", "ZR2LOG", uVirAddr, lLogId, 1, 0L, 0L)
            : Fmt("SELECT %s, %s, %s, %s,%s, %s ,%s FROM %s WHERE uVirAddr = %u AND wLogGrp = %d AND byRecType = %d  "
                  "AND \t\tlStartTime = %ld and lDelTime !=%ld AND (",
                  "u_ParStmDat_byParType", "u_ParStmDat_szParText", "u_ParStmDat_szParDefText", "wLogDid", "byLogType",
                  "wCid", "wVid", "ZR2LOG", uVirAddr, lLogId, 1, 0L, 0L);
    const int last = std::min<int>(wColumnCount, kMaxColumns);
    // Joins the columns' numbers, as in "( wLogProbe = 3  OR  wLogProbe = 5 )". The parentheses
    // keep the conditions before and after them valid for each number.
    bool any = false;
    for (int i = 1; i <= last; ++i) {
        const CLogColumn* c = GetColumn(i);
        if (!c) continue;
        if (any) sql += " OR ";
        sql += Fmt(" wLogProbe = %d ", c->GetParNo());
        any = true;
    }
    sql += ")";
    return sql;
}

// ---- head and title ----

bool CLogQuery::TakeHeadRow(const std::string& statement) {
    // The result set stays open on return, so the callers free it before the next statement. The
    // old texts are cleared only once a row is there; a NULL field leaves its text empty.
    if (Execute(statement, 0) != 0) return false;
    zrsql::Row row = FetchRow();
    if (!row) return false;
    strSite.clear();
    strDevice.clear();
    strName.clear();
    if (row[0]) strSite = row[0];
    if (row[1]) strDevice = row[1];
    if (row[2]) strName = row[2];
    lLogInterval = static_cast<int32_t>(ToLong(row[3]));
    return true;
}

std::string CLogQuery::OwnerTitle(bool gen1) const {
    // In this mode the name comes from the head row, so TakeHeadRow has to run first. Otherwise
    // the title is taken from the selected line of list box 102, and without a selection it is
    // empty.
    if (wTitleMode == 1001) return strName;
    std::string text;
    HWND list = hOwnerWnd ? GetDlgItem(hOwnerWnd, 102) : nullptr;
    if (list) {
        const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
        if (sel != LB_ERR) {
            const LRESULT len = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
            if (len > 0 && len < 65536) {
                std::string buf(static_cast<size_t>(len) + 1, '\0');
                if (SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf.data())) > 0)
                    text.assign(buf.c_str());
            }
        }
    }
    if (text.size() > 80) text.resize(80);
    const std::string first = TrimRight(text.substr(0, 16));
    // The list line has fixed places: the first name in characters 0 to 15, the second from 18 on,
    // with 30 characters for Gen1 and 16 otherwise. Both are trimmed, so "Boiler" and "Supply"
    // give "Boiler,Supply"; if either is missing, the first stands alone.
    const std::string second = text.size() > 18 ? TrimRight(text.substr(18, gen1 ? 30 : 16)) : std::string();
    return !first.empty() && !second.empty() ? first + "," + second : first;
}

// ---- parameter lines ----

void CLogQuery::TakeGen1Line(CLogColumn& c, zrsql::Row row, bool withParNo) {
    c.SetParType(static_cast<uint32_t>(ToLong(row[0])));
    c.SetParText(row[1]);
    c.SetParDefText(row[2]);
    c.SetLogId(static_cast<uint32_t>(ToLong(row[3])));
    c.SetLogType(static_cast<uint32_t>(ToLong(row[4])));
    c.SetBlockType(static_cast<int32_t>(ToLong(row[5])));
    c.SetBlockNo(static_cast<int32_t>(ToLong(row[6])));
    if (withParNo) c.SetParNo(static_cast<int32_t>(ToLong(row[7])));
}

std::vector<std::pair<CLogColumn*, std::vector<std::string>>> CLogQuery::Gen2Lines(const std::string& sql) {
    // Each parameter line goes to the column of its probe, whatever order the server gives.
    Execute(sql, 0);
    // The rows are copied and the result is freed before the caller starts loading samples. Eight
    // fields are read, so the statement has to be built with the probe.
    std::vector<std::vector<std::string>> rows;
    while (zrsql::Row row = FetchRow()) {
        std::vector<std::string> v(8);
        for (int i = 0; i < 8; ++i) v[i] = row[i] ? row[i] : "";
        rows.push_back(std::move(v));
    }
    FreeResult();
    std::map<int32_t, bool> taken;
    std::vector<std::pair<CLogColumn*, std::vector<std::string>>> out;
    for (auto& v : rows) {
        // A row whose probe has no free column left is dropped. The number is read before the
        // row's strings are moved away.
        if (CLogColumn* c = ColumnOfProbe(static_cast<int>(ToLong(v[7].c_str())), taken)) out.emplace_back(c, std::move(v));
    }
    return out;
}

// Field 3 goes to the device id here, while TakeGen1Line puts its field 3 into the log id.
void CLogQuery::TakeGen2Line(CLogColumn& c, const std::vector<std::string>& v, bool withProbe) {
    c.SetParType(static_cast<uint32_t>(ToLong(v[0].c_str())));
    c.SetParText(v[1].c_str());
    c.SetParDefText(v[2].c_str());
    c.SetDeviceId(static_cast<uint32_t>(ToLong(v[3].c_str())));
    c.SetLogType(static_cast<uint32_t>(ToLong(v[4].c_str())));
    c.SetBlockType(static_cast<int32_t>(ToLong(v[5].c_str())));
    c.SetBlockNo(static_cast<int32_t>(ToLong(v[6].c_str())));
    if (withProbe) c.SetParNo(static_cast<int32_t>(ToLong(v[7].c_str())));
}

// Adds up this object's own statements and those of its columns, as the columns count their
// failures themselves.
bool CLogQuery::ReadFailed() const {
    if (FailedStatements() > 0) return true;
    for (const auto& [index, column] : mapColumns) {
        if (column && column->FailedStatements() > 0) return true;
    }
    return false;
}

// ---- manual reads ----

void CLogQuery::ReadGen1Log(int16_t logType) {
    if (!GetColumn(1)) return;  // the head is found by column 1's addresses
    const bool head = TakeHeadRow(Gen1HeadQuery() + Fmt(" And ByLogType = %d ", logType));
    if (!head) {
        FreeResult();
        return;
    }
    // The title is set while the head data is fresh; the result is then freed because
    // ReadGen1Parameters runs new statements on this same object.
    SetTitle(OwnerTitle(true));
    FreeResult();
    ReadGen1Parameters(logType);
}

void CLogQuery::ReadGen1Parameters(int16_t logType) {
    for (auto& [index, column] : mapColumns) {
        CLogColumn& c = *column;
        // One column whose statement fails keeps its old values, and the others are still read.
        if (Execute(Gen1ParameterQuery(c) + Fmt(" And ByLogType = %d ", logType), 0) != 0) {
            FreeResult();
            continue;
        }
        // With several rows the last one decides the column's fields, but samples are loaded for
        // each row. This query's result is still open meanwhile.
        while (zrsql::Row row = FetchRow()) {
            TakeGen1Line(c, row, true);
            c.LoadGen1Samples();
        }
        FreeResult();
    }
}

void CLogQuery::ReadGen2Log(int16_t mode) {
    if (!TakeHeadRow(Gen2HeadQuery())) {
        FreeResult();
        return;
    }
    SetTitle(OwnerTitle(false));
    FreeResult();
    ReadGen2Parameters(mode);
}

// Two columns may ask for the same probe. If columns 1 and 2 both have number 5, the first row
// with 5 goes to column 1, the second to column 2, and a third finds none. The caller passes the
// same taken map for all rows of one read.
CLogColumn* CLogQuery::ColumnOfProbe(int probe, std::map<int32_t, bool>& taken) const {
    const int last = std::min<int>(wColumnCount, kMaxColumns);
    for (int i = 1; i <= last; ++i) {
        CLogColumn* c = GetColumn(i);
        if (c && c->GetParNo() == probe && !taken[i]) {
            taken[i] = true;
            return c;
        }
    }
    return nullptr;
}

void CLogQuery::ReadGen2Parameters(int16_t mode) {
    for (const auto& [c, v] : Gen2Lines(Gen2ParameterQuery(true))) {
        TakeGen2Line(*c, v, false);
        c->LoadGen2Samples();
        // The point number is worked out after TakeGen2Line has filled in the fields of the row.
        if (mode == 1) c->ComputePointNo(0);
    }
}

// ---- filtered reads of the automatic export ----

void CLogQuery::ReadGen1LogFiltered(int16_t mode, int16_t code) {
    // Unlike ReadGen1Log, this goes on to the parameters even without a head row; site, name and
    // interval then keep their earlier values.
    const std::string condition = LogTypeCondition(code);
    if (GetColumn(1) && TakeHeadRow(Gen1HeadQuery() + condition)) {
        if (mode == 1) SetTitle(strName);
    }
    FreeResult();
    ReadGen1ParametersFiltered(mode, condition);
}

void CLogQuery::ReadGen1ParametersFiltered(int16_t mode, const std::string& condition) {
    // Counts the parameter rows of this read alone; samples aren't included.
    lParameterRows = 0;
    for (auto& [index, column] : mapColumns) {
        CLogColumn& c = *column;
        if (Execute(Gen1ParameterQuery(c) + condition, 0) != 0) {
            FreeResult();
            continue;
        }
        while (zrsql::Row row = FetchRow()) {
            TakeGen1Line(c, row, mode == 1);
            ++lParameterRows;
            c.LoadGen1SamplesFiltered(condition);
        }
        FreeResult();
    }
}

void CLogQuery::ReadGen2LogFiltered(int16_t mode, int16_t code) {
    std::string condition;
    // For code 12 in mode 1 the head row is looked up with log type 1, although
    // LogTypeCondition(12) asks for 0. Modes other than 1 use no condition at all.
    if (mode == 1) condition = code == 12 ? std::string(" AND byLogType = 1") : LogTypeCondition(code);
    if (!TakeHeadRow(Gen2HeadQuery() + condition)) {
        FreeResult();
        return;
    }
    if (mode == 1) SetTitle(strName);
    FreeResult();
    ReadGen2ParametersFiltered(mode, condition, code);
}

void CLogQuery::ReadGen2ParametersFiltered(int16_t mode, const std::string& condition, int16_t code) {
    std::string cond = condition;
    // The parameters and samples of code 12 go back to log type 0; passing on the condition of the
    // head row would select type 1.
    if (mode == 1 && code == 12) cond = LogTypeCondition(12);
    lParameterRows = 0;
    for (const auto& [c, v] : Gen2Lines(Gen2ParameterQuery(true) + cond)) {
        // In mode 1 the number is set again from the row, which leaves it as it was because the
        // row was matched by that number.
        TakeGen2Line(*c, v, mode == 1);
        ++lParameterRows;
        c->LoadGen2SamplesFiltered(cond);
        if (code == 13 || code == 14 || code == 15) c->ComputePointNo(0);
    }
}

// ---- the group ----

void CLogQueryGroup::Add(int32_t number, CLogQuery* query) {
    // Takes ownership. A number in use keeps its first query and the new one is destroyed, while
    // CLogExporter::AddGroup replaces the old entry.
    if (!query) return;
    std::unique_ptr<CLogQuery> owned(query);
    m_queries.emplace(number, std::move(owned));
    m_count = static_cast<int32_t>(m_queries.size());
}

// The group still owns the query, so the pointer ends with DeleteAll or with the group itself.
CLogQuery* CLogQueryGroup::Find(int32_t number) const {
    auto it = m_queries.find(number);
    return it == m_queries.end() ? nullptr : it->second.get();
}

void CLogQueryGroup::ReleaseSamples(int32_t number) {
    // The mutex isn't recursive, so Find, which is called under it, must not lock it too.
    std::lock_guard<std::mutex> lk(m_lock);
    CLogQuery* q = Find(number);
    if (!q) return;
    for (int i = q->GetColumnCount(); i >= 1; --i) {
        CLogColumn* c = q->GetColumn(i);
        if (!c) continue;
        // Counting down means that no index still to come would shift if the list gets shorter.
        for (int s = c->GetSampleCount() - 1; s >= 0; --s) c->FreeSample(s);
    }
    // The query itself stays in the group under its number, now with a column count of 0.
    q->ClearColumns();
}

void CLogQueryGroup::DeleteAll() {
    m_queries.clear();
    m_count = 0;
}
