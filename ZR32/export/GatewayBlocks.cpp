// The blocks of first-generation gateway logs in the automatic export: one
// block per referenced log, or one for a whole log list; the parameters'
// data rows held one per column and their samples merged by time.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ExportText.h"
#include "LogExportFile.h"
#include "LogExporter.h"
#include "SqlText.h"
#include "ZRLOG.h"

using zrexport::Fmt;
using zrexport::GatewayLogRef;
using zrexport::GatewaySlot;

namespace {

constexpr int kMaxColumns = zrlogfile::kMaxColumns;
// Serves as a mark and a bound at once: a slot whose index is 100 or more gives no more samples
// and is not refilled.
constexpr unsigned kFinished = 100;

std::string Esc(const std::string& text) { return zrsql::EscapeText(text); }
std::string Str(const char* text) { return text ? text : ""; }
long Num(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }

// The sample index a row stands at for the period start: ceil((start - row
// start) / interval); none for a row without an interval.
bool IndexAt(const GatewaySlot& s, uint64_t start, uint64_t* index) {
    const uint64_t step = s.Interval();
    const uint64_t t0 = static_cast<uint32_t>(s.row.lStartTime);
    // With a row start of 100 and a step of 300, a period start of 1000 gives (900 + 299) / 300 =
    // 3, whose time is exactly 1000, and 1001 gives 4. A row that starts after the period start is
    // refused, as the unsigned subtraction would wrap.
    if (step == 0 || t0 > start) return false;
    *index = (start - t0 + step - 1) / step;
    return true;
}

}  // namespace

// ---- rows ----

bool CLogExporter::ReadSlot(const std::string& sql, GatewaySlot& slot) {
    // On failure hasRow is not touched, so callers set it to false first. On success the slot's
    // address fields are replaced by the row's and its index goes back to 0.
    if (runDb.Execute(sql, 0) != 0) return false;
    zrsql::Row row = runDb.FetchRow();
    if (!row || runDb.GetColumnCount() < 23) {
        runDb.FreeResult();
        return false;
    }
    slot.hasRow = true;
    slot.zra = Str(row[1]);
    slot.zrc = Str(row[3]);
    slot.wLogNo = static_cast<int32_t>(Num(row[2]));
    slot.iBlockType = static_cast<int32_t>(Num(row[4]));
    slot.iBlockNo = static_cast<int32_t>(Num(row[5]));
    slot.iParNo = static_cast<int32_t>(Num(row[6]));
    slot.row = *zrexport::SampleOfRow(row, runDb.GetRowLengths(), runDb.GetColumnCount(), false);
    slot.index = 0;
    runDb.FreeResult();
    return true;
}

// The data row of the slot's parameter that covers the period start: the
// last one starting at or before it while it still holds a sample there,
// else the one after it.
void CLogExporter::FindCoveringRow(GatewaySlot& slot, const std::string& zrc, const std::string& cond) {
    const std::string table = CMySQLZRLOG::SplitTableOf(slot.zra.c_str());
    slot.hasRow = false;
    // Without a split table for the gateway the slot stays without a row, and its column stays
    // blank.
    if (table.empty()) return;
    const std::string who = Fmt("byRecType = 1 AND szZRASysAdr = '%s' AND wLogNo = %d AND szZRCSysAdr = '%s' AND "
                                "iBlockType = %d AND iBlockNo = %d AND iParNo = %d",
                                Esc(slot.zra).c_str(), slot.wLogNo, Esc(zrc).c_str(), slot.iBlockType, slot.iBlockNo,
                                slot.iParNo);
    const uint32_t start = static_cast<uint32_t>(startTime);
    const std::string from = "SELECT * FROM " + CMySQLDirect::TableIdentifier(table) + " WHERE " + who;
    if (!ReadSlot(Fmt("%s AND lStartTime <= %u%s ORDER BY lStartTime DESC LIMIT 1", from.c_str(), start, cond.c_str()),
                  slot))
        return;
    uint64_t index = 0;
    // A row with lStartTime 0 also passes the <= test, but it is the one GatewayColumnLines reads
    // the parameter's texts from; it is passed over, and the second query takes the earliest row
    // above 0. A row that ends too early is passed over too: with start 100, step 300 and MaxIndex
    // 3, a period start of 1000 gives index 3, one too many.
    if (slot.row.lStartTime != 0 && IndexAt(slot, start, &index) && index < slot.MaxIndex()) return;
    const int32_t after = slot.row.lStartTime;
    slot.hasRow = false;
    ReadSlot(Fmt("%s AND lStartTime > %d%s ORDER BY lStartTime ASC LIMIT 1", from.c_str(), after, cond.c_str()), slot);
}

std::string CLogExporter::FormatGatewayValue(float v) const {
    // NaN and the two numbers here give an empty cell, which MergeSampleLines takes as no content.
    // The truncation lets -32768.5 match as well.
    if (std::isnan(v) || v == 4294967296.0f || std::trunc(v) == -32768.0f) return std::string();
    if (v > 10000000.0f || v < -10000000.0f) return "********";
    std::string text = Fmt("%.*f", int(expDecimals), double(v));
    if (size_t dot = text.find('.'); dot != std::string::npos) text[dot] = decimalSeparator[0];
    return text;
}

// Merges the slots by time. Each round finds the earliest sample time among them, writes one line
// for it, moves on the slots that stood at that time, and fetches the next row for a slot that has
// run out. The sink returns false to end the merge.
void CLogExporter::MergeSampleLines(std::vector<GatewaySlot>& slots, const LineSink& sink) {
    const uint64_t start = static_cast<uint32_t>(startTime), end = static_cast<uint32_t>(endTime);
    for (GatewaySlot& s : slots) {
        uint64_t index = 0;
        // A slot without a row stays in the vector, so it still gets an empty cell on each line
        // and the other cells stay under their headings.
        if (!s.hasRow) continue;
        if (s.Interval() == 0) s.index = kFinished;  // all its samples at one time: nothing to step
        else if (IndexAt(s, start, &index)) s.index = index > kFinished ? kFinished : static_cast<unsigned>(index);
        else s.index = 0;
    }
    auto live = [](const GatewaySlot& s) { return s.hasRow && s.index < kFinished && s.index < s.MaxIndex(); };
    auto timeOf = [](const GatewaySlot& s) { return uint64_t(uint32_t(s.row.lStartTime)) + s.index * s.Interval(); };
    for (;;) {
        if (Stopping()) return;
        bool any = false;
        uint64_t t = 0;
        for (const GatewaySlot& s : slots) {
            if (!live(s)) continue;
            const uint64_t at = timeOf(s);
            // Both ends of the period count as inside. A slot past the end is left alone, and the
            // merge stops once no slot has a time in the period.
            if (at < start || at > end) continue;
            if (!any || at < t) t = at;
            any = true;
        }
        if (!any) break;
        const time_t tt = static_cast<time_t>(t);
        struct tm bt {};
        // gmtime_r prints the stored seconds as they are, with no shift to the machine's time
        // zone.
        gmtime_r(&tt, &bt);
        std::string line = Fmt("%d-%02d-%02d %02d:%02d:%02d%s", bt.tm_year + 1900, bt.tm_mon + 1, bt.tm_mday,
                               bt.tm_hour, bt.tm_min, bt.tm_sec, listSeparator);
        bool content = false;
        for (GatewaySlot& s : slots) {
            std::string cell;
            // A slot with no sample at t gets an empty cell: with steps of 60 and 120 seconds from
            // the same start, the second one is blank at 60.
            if (live(s) && timeOf(s) == t) {
                if (s.row.HasValue(s.index)) cell = FormatGatewayValue(s.row.RawValue(s.index));
                // Steps on even if the sample has no value; otherwise t would stay the same and
                // the loop would not end.
                ++s.index;
            }
            content = content || !cell.empty();
            line += cell;
            line += listSeparator;
        }
        line += zrlogfile::kLineEnd;
        if (content) {
            CountBytes(static_cast<int32_t>(line.size()), 1);
            if (!sink(line)) return;
            ++sampleLineCount;
        }
        // A row whose samples are used up gives way to the parameter's next one.
        for (GatewaySlot& s : slots) {
            // Done after the line, so that the next round already sees the new row's times.
            if (!s.hasRow || s.index >= kFinished || s.index < s.MaxIndex()) continue;
            GatewaySlot next = s;
            const std::string table = CMySQLZRLOG::SplitTableOf(s.zra.c_str());
            next.hasRow = false;
            if (!table.empty())
                ReadSlot(Fmt("SELECT * FROM %s WHERE szZRASysAdr = '%s' AND wLogNo = %d AND byRecType = 1 AND "
                             "lStartTime > %d AND iParNo = %d AND szZRCSysAdr = '%s' AND iBlockType = %d AND "
                             "iBlockNo = %d%s ORDER BY lStartTime ASC LIMIT 1",
                             CMySQLDirect::TableIdentifier(table).c_str(), Esc(s.zra).c_str(), s.wLogNo,
                             s.row.lStartTime, s.iParNo, Esc(s.zrc).c_str(),
                             s.iBlockType, s.iBlockNo, condition.c_str()),
                         next);
            // The next row is taken if it starts by the end of the period and has an interval.
            // Otherwise the slot is marked finished, which also saves the same query on each later
            // line.
            if (next.hasRow && uint64_t(uint32_t(next.row.lStartTime)) <= end && next.Interval() != 0) {
                next.index = 0;
                s = std::move(next);
            } else {
                s.index = kFinished;
            }
        }
    }
}

// ---- the blocks of log references ----

std::string CLogExporter::ReadGatewayLogHead(GatewayLogRef& w) {
    // The log's head is its row with byRecType 0 and block type and number 0. Its names are cut to
    // 16, 16 and 20 bytes and go both into w, for this block, and into the head members. Without
    // such a row w keeps its values and the result is empty.
    const std::string sql =
        Fmt("SELECT u_LogStmDat_szZRAIdCode, u_LogStmDat_szZRCIdCode, u_LogStmDat_szLogName, u_LogDat_wLogInterval "
            "FROM ZRLOG WHERE wLogNo = %d AND byRecType = 0 AND szZRASysAdr = '%s' AND szZRCSysAdr = '%s' AND "
            "iBlockType = 0 AND iBlockNo = 0%s",
            w.wLogNo, Esc(w.zra).c_str(), Esc(w.zrc).c_str(), condition.c_str());
    std::string name;
    if (runDb.Execute(sql, 0) == 0) {
        if (zrsql::Row row = runDb.FetchRow()) {
            w.zraId = Str(row[0]).substr(0, 16);
            w.zrcId = Str(row[1]).substr(0, 16);
            w.logName = Str(row[2]).substr(0, 20);
            w.interval = static_cast<int32_t>(Num(row[3]));
            headZraId = w.zraId;
            headZrcId = w.zrcId;
            headLogName = w.logName;
            name = w.logName;
        }
    }
    runDb.FreeResult();
    return name;
}

// Builds the column headings in ascending parameter number and, within one number, in triple
// order. FindStartRows walks the same two loops; the samples stand under the right heading because
// both orders agree, so change them together. An empty result means no column was found, and the
// caller leaves the block out.
std::string CLogExporter::GatewayColumnLines(GatewayLogRef& w, const std::set<int32_t>& parNos) {
    const std::string header = ColumnTitleLine(1200);
    std::string lines;
    int n = 0;
    for (int32_t parNo : parNos) {
        for (int t = 0; t < w.parCnt; ++t) {
            if (w.par[t][2] != parNo) continue;
            // lStartTime = 0 picks the parameter's descriptive row and keeps its data rows out.
            const std::string sql = Fmt(
                "SELECT u_ParStmDat_byParType, u_ParStmDat_szParText, u_ParStmDat_szParDefText, wLogNo, byLogType, "
                "iBlockType, iBlockNo, iParNo FROM ZRLOG WHERE wLogNo = %d AND byRecType = 1 AND szZRASysAdr = '%s' "
                "AND szZRCSysAdr = '%s' AND lStartTime = 0 AND lDelTime != 0 AND iParNo = %d AND iBlockType = %d AND "
                "iBlockNo = %d%s",
                w.wLogNo, Esc(w.zra).c_str(), Esc(w.zrc).c_str(), w.par[t][2], w.par[t][0], w.par[t][1],
                condition.c_str());
            if (runDb.Execute(sql, 0) != 0) continue;
            while (zrsql::Row row = runDb.FetchRow()) {
                w.par[t][0] = static_cast<int32_t>(Num(row[5]));
                w.par[t][1] = static_cast<int32_t>(Num(row[6]));
                w.par[t][2] = static_cast<int32_t>(Num(row[7]));
                // Each column line is one triple's: its samples get a column of their own.
                w.lined[t] = true;
                const std::string line = GatewayFormLine(
                    ++n, w.logName, w.zra.c_str(), w.zrc.c_str(), w.zraId, w.zrcId, Str(row[1]).c_str(),
                    Str(row[2]).c_str(), unsigned(Num(row[3])), unsigned(Num(row[4])), unsigned(Num(row[5])),
                    unsigned(Num(row[6])), unsigned(Num(row[7])), unsigned(Num(row[0])));
                CountBytes(static_cast<int32_t>(line.size()), 1);
                lines += line;
            }
            runDb.FreeResult();
        }
    }
    w.lines = n;
    return n == 0 ? std::string() : header + lines;
}

void CLogExporter::FindStartRows(GatewayLogRef& w, const std::set<int32_t>& parNos) {
    std::vector<GatewaySlot> slots;
    for (int32_t parNo : parNos) {
        for (int t = 0; t < w.parCnt && slots.size() < size_t(kMaxColumns); ++t) {
            // A triple without a heading line gets no slot, as its cells would shift the columns
            // after it.
            if (w.par[t][2] != parNo || !w.lined[t]) continue;
            GatewaySlot s;
            s.assigned = true;
            s.zra = w.zra;
            s.zrc = w.zrc;
            s.wLogNo = w.wLogNo;
            s.iBlockType = w.par[t][0];
            s.iBlockNo = w.par[t][1];
            s.iParNo = w.par[t][2];
            FindCoveringRow(s, w.zrc, condition);
            slots.push_back(std::move(s));
        }
    }
    MergeSampleLines(slots, [this](const std::string& line) { return spool.Add(line); });
}

// Writes the blocks ordered by log number and then by place in refs. Type 2 rows use a gateway
// address ending in 125, types 3 and 4 one ending in 255: address 7 becomes 007:125 or 007:255.
void CLogExporter::ExportGatewayLogRefs(const zrexport::AutoLogDefRow& row) {
    const std::string gateway = Fmt("%03d:%03d", row.byNetAddr, row.byALDRType == 2 ? 125 : 255);
    for (int32_t logNo : row.logNos) {
        for (const zrexport::LogRefEntry& e : row.refs) {
            if (logFamily != 0) return;
            if (e.wLogNo != static_cast<uint16_t>(logNo)) continue;
            GatewayLogRef w;
            w.wLogNo = e.wLogNo;
            w.logType = byLogType;
            w.zrc = Fmt("%03d:%03d", e.wUnitAddr / 128, e.wUnitAddr % 128);
            w.zra = gateway;
            w.parCnt = e.byParCnt;
            // Copies sizeof w.par bytes, so both arrays must keep the same size and layout.
            std::memcpy(w.par, e.par, sizeof w.par);
            // Set before the skips below, so the file name gets its gateway part even when no log
            // yields a block.
            szGatewayText = gateway;
            if (w.parCnt == 0) continue;
            // The head has to be read first, as the title and the column lines use the name and
            // ids it puts into w.
            ReadGatewayLogHead(w);
            const std::string title = zrlogfile::TitleLine(w.logName.c_str()) + zrlogfile::kLineEnd;
            const std::string columns = GatewayColumnLines(w, e.parNos);
            if (columns.empty()) continue;
            // A stop leaves the row's file unwritten, so what is spooled
            // before it does no harm.
            const std::string head =
                title + columns + "\r\n" + SampleTitleLine(LookupText(1111, 10), LookupText(1112, 9), w.lines);
            // GatewayColumnLines has counted its lines already, so the columns are taken off here.
            CountBytes(static_cast<int32_t>(head.size() - columns.size()), 1);
            if (Stopping()) return;
            Spool(head);
            FindStartRows(w, e.parNos);
            if (Stopping()) return;
            Spool(zrlogfile::kLineEnd);
        }
    }
}

// ---- the block of a log list ----

std::string CLogExporter::ListTitle(const std::string& listName) {
    std::string title;
    const std::string sql =
        Fmt("SELECT * FROM zrlist_zrloglst where szLogLstName = '%s' ", Esc(listName).c_str());
    if (runDb.Execute(sql, 0) == 0) {
        if (zrsql::Row row = runDb.FetchRow()) {
            const std::string name = Str(row[0]), text = runDb.GetColumnCount() > 4 ? Str(row[4]) : std::string();
            // The comma and the text appear only if both parts are there; otherwise the title is
            // the name alone.
            title = !name.empty() && !text.empty() ? name + "," + text : name;
        }
    }
    runDb.FreeResult();
    return title;
}

void CLogExporter::ExportGatewayLogList(const std::string& listName) {
    // The queries of GatewayListBlocks append condition, so it is set first.
    condition = LogTypeCondition(byLogType);
    const std::string title = zrlogfile::TitleLine(ListTitle(listName).c_str()) + zrlogfile::kLineEnd;
    CountBytes(static_cast<int32_t>(title.size()), 1);
    GatewayListBlocks(title, listName);
}

// Writes one block for each pair of gateway and log number that has columns. False means the list
// was not found or could not be read; a stop returns true.
bool CLogExporter::GatewayListBlocks(const std::string& titleLine, const std::string& listName) {
    const std::string header = ColumnTitleLine(1200);
    // The list of gateway logs (mode 2, index 0) and its entries, as the
    // record of the list gives them.
    const std::string who = Fmt("szLogLstName = '%s' AND u_iMode = %d AND u_dbMode_byMode = %d AND u_dbMode_byDbIdx = %d",
                                Esc(listName).c_str(), 2, 2, 0);
    if (runDb.Execute("SELECT byCnt FROM zrlist_zrloglst WHERE " + who, 0) != 0) return false;
    zrsql::Row head = runDb.FetchRow();
    if (!head) {
        runDb.FreeResult();
        return false;
    }
    // No more entries are kept than the list's own count and kMaxColumns allow, which bounds the
    // slots of each block too.
    const int count = std::min<int>(static_cast<int>(Num(head[0])), kMaxColumns);
    runDb.FreeResult();
    struct Entry {
        std::string zra, zrc;
        int32_t logNo, blockType, blockNo, parNo;
    };
    std::vector<Entry> entries;
    if (runDb.Execute("SELECT u_szZRASysAdr, wLogNo, szZRCSysAdr, iBlockType, iBlockNo, iParNo FROM "
                      "zrlist_zrloglst_paradr WHERE " + who + " AND u_szZRASysAdr != '' ORDER BY loop_index",
                      0) != 0)
        return false;
    while (zrsql::Row r = runDb.FetchRow())
        if (int(entries.size()) < count)
            entries.push_back({Str(r[0]).substr(0, 7), Str(r[2]).substr(0, 7), int32_t(Num(r[1])), int32_t(Num(r[3])),
                               int32_t(Num(r[4])), int32_t(Num(r[5]))});
    runDb.FreeResult();

    // Log types 2 and 3 admit matching parameters; any other value turns the filter off.
    const int filter = byLogType == 3 ? 3 : (byLogType == 2 ? 2 : 0);
    std::set<std::string> gateways;
    std::set<int32_t> logNos;
    for (const Entry& e : entries) {
        gateways.insert(e.zra);
        logNos.insert(e.logNo);
    }
    for (const std::string& zra : gateways) {
        // The two sets give each pair once and in ascending order; a pair that does not occur in
        // the list ends with no slots and is skipped.
        for (int32_t logNo : logNos) {
            // Every entry of this gateway's log is a column, wherever it
            // stands in the list.
            std::vector<GatewaySlot> slots;
            std::string lines;
            for (const Entry& e : entries) {
                // Taken from the first entry of the list, before the tests, for NameExportFile to
                // use after the blocks. A text already set stays.
                if (szGatewayText.empty()) szGatewayText = e.zra;
                if (e.zra != zra || e.logNo != logNo) continue;
                const std::string key = Fmt("szZRASysAdr = '%s' AND wLogNo = %d AND szZRCSysAdr = '%s'",
                                            Esc(e.zra).c_str(), e.logNo, Esc(e.zrc).c_str());
                if (runDb.Execute("SELECT u_LogStmDat_szLogName, u_LogStmDat_szZRAIdCode, u_LogStmDat_szZRCIdCode "
                                  "FROM ZRLOG WHERE byRecType = 0 AND " + key +
                                      " AND iBlockType = 0 AND iBlockNo = 0 AND iParNo = 0 AND lStartTime >= 0" +
                                      condition + " ORDER BY lStartTime DESC LIMIT 1",
                                  0) == 0) {
                    if (zrsql::Row h = runDb.FetchRow()) {
                        headLogName = Str(h[0]).substr(0, 20);
                        headZraId = Str(h[1]).substr(0, 16);
                        headZrcId = Str(h[2]).substr(0, 16);
                    }
                }
                runDb.FreeResult();
                const std::string par = Fmt(
                    "SELECT lDelTime, byLogType, u_ParStmDat_szParText, u_ParStmDat_szParDefText, "
                    "u_ParStmDat_byParType FROM ZRLOG WHERE byRecType = 1 AND %s AND iBlockType = %d AND iBlockNo = %d "
                    "AND iParNo = %d AND lStartTime = 0%s ORDER BY lStartTime DESC LIMIT 1",
                    key.c_str(), e.blockType, e.blockNo, e.parNo, condition.c_str());
                if (runDb.Execute(par, 0) != 0) continue;
                zrsql::Row p = runDb.FetchRow();
                // No row, an lDelTime of 0 or another log type drops the entry from lines and
                // slots alike.
                if (!p || Num(p[0]) == 0 || (filter != 0 && Num(p[1]) != filter)) {
                    runDb.FreeResult();
                    continue;
                }
                // Lines and slots grow together, so column n in the headings is slot n in the
                // samples.
                lines += GatewayFormLine(int(slots.size()) + 1, headLogName, e.zra.c_str(), e.zrc.c_str(), headZraId,
                                         headZrcId, Str(p[2]).c_str(), Str(p[3]).c_str(), unsigned(e.logNo),
                                         unsigned(Num(p[1])), unsigned(e.blockType), unsigned(e.blockNo),
                                         unsigned(e.parNo), unsigned(Num(p[4])));
                // Freed here because p is read up to this point and FindCoveringRow runs its own
                // queries on runDb.
                runDb.FreeResult();
                GatewaySlot s;
                s.assigned = true;
                s.zra = e.zra;
                s.zrc = e.zrc;
                s.wLogNo = e.logNo;
                s.iBlockType = e.blockType;
                s.iBlockNo = e.blockNo;
                s.iParNo = e.parNo;
                FindCoveringRow(s, e.zrc, condition);
                slots.push_back(std::move(s));
            }
            if (slots.empty()) continue;
            const std::string block = titleLine + header + lines + "\r\n" +
                                      SampleTitleLine(LookupText(1111, 10), LookupText(1112, 9), int(slots.size()));
            CountBytes(static_cast<int32_t>(block.size()), 1);
            Spool(block);
            MergeSampleLines(slots, [this](const std::string& line) { return spool.Add(line); });
            Spool(zrlogfile::kLineEnd);
            CountBytes(2, 1);
            if (Stopping()) return true;
        }
    }
    return true;
}
