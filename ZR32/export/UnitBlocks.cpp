// The blocks of unit logs in the automatic export: log queries from a log
// list or from the log references of a definition row, one block each.
#include <algorithm>

#include "ExportText.h"
#include "LogExportFile.h"
#include "LogExporter.h"
#include "LogList.h"
#include "Trace.h"

using zrexport::Fmt;

namespace {
// Limits the column lines to the same number of columns that SampleLines can hold in its arrays.
constexpr int kMaxColumns = zrlogfile::kMaxColumns;
}

void CLogExporter::ExportUnitLogList(const std::string& listName, int dbIdx, int code) {
    CLogList list;
    list.ReadByName(listName, dbIdx, code);
    // A list read only in part is not exported: readFailed records the failure and no block is
    // written.
    if (list.FailedStatements() > 0) {
        readFailed = true;
        list.ClearEntries();
        return;
    }
    BuildListQueries(list);
    // WriteQueryBlocks walks groupKeys, so the keys have to be collected after the groups are
    // built and before the blocks are written.
    CollectGroupKeys();
    WriteQueryBlocks(0, byLogType);
    list.ClearEntries();
}

// Makes one group for each unit address and in it one query for each log number, by going through
// the whole column list for each pair. Pairs without a column leave nothing behind.
void CLogExporter::BuildListQueries(const CLogList& list) {
    auto& state = zrexport::State();
    int32_t groupNumber = 0;
    for (uint32_t unit : list.UnitAddresses()) {
        auto group = std::make_unique<CLogQueryGroup>();
        int32_t queryNumber = 0;
        for (int32_t logNo : list.LogNumbers()) {
            auto query = std::make_unique<CLogQuery>();
            int32_t columnNumber = 0;
            for (const auto& [index, column] : list.Columns()) {
                if (column->GetLogId() != static_cast<uint16_t>(logNo) || column->GetVirtualAddress() != unit) continue;
                // The query gets its own copy, so the list can clear its entries later. Numbers
                // start at 1 without holes, as SampleLines and ColumnLines look columns up by
                // number.
                query->AddColumn(++columnNumber, new CLogColumn(*column));
                query->SetVirtualAddress(column->GetVirtualAddress());
                query->SetTitle(list.GetTitle());
                state.exportStart = startTime;
                state.exportEnd = endTime;
                // The first address other than 0 stays; later units do not replace it.
                if (uUnitAddr == 0) uUnitAddr = column->GetVirtualAddress();
            }
            if (columnNumber == 0) continue;
            query->SetLogId(logNo);
            // The group takes over the query with release(); a query skipped above is freed by its
            // unique_ptr.
            group->Add(++queryNumber, query.release());
        }
        // Numbers are given only to groups with queries: if the first unit has no columns, the
        // second one becomes group 1.
        if (queryNumber > 0) AddGroup(++groupNumber, group.release());
    }
}

void CLogExporter::BuildRefQueries(const zrexport::AutoLogDefRow& row) {
    auto& state = zrexport::State();
    auto group = std::make_unique<CLogQueryGroup>();
    int32_t queryNumber = 0;
    // Net address 3 gives "003:125" for type 2 and "003:255" for the other types.
    const std::string gateway = Fmt("%03d:%03d", row.byNetAddr, row.byALDRType == 2 ? 125 : 255);
    for (int32_t logNo : row.logNos) {
        // Entries of one log number form one query together.
        auto query = std::make_unique<CLogQuery>();
        int32_t columnNumber = 0;
        for (const zrexport::LogRefEntry& e : row.refs) {
            if (e.wLogNo != static_cast<uint16_t>(logNo)) continue;
            for (int t = 0; t < e.byParCnt; ++t) {
                auto column = std::make_unique<CLogColumn>();
                // The unit address is split into a high part and its low seven bits: 300 becomes
                // "002:044".
                column->SetZRCSysAdr(Fmt("%03d:%03d", e.wUnitAddr / 128, e.wUnitAddr % 128).c_str());
                column->SetZRASysAdr(gateway.c_str());
                // Each parameter is a triple in the order block type, block number, parameter
                // number.
                column->SetBlockType(e.par[t][0]);
                column->SetBlockNo(e.par[t][1]);
                column->SetParNo(e.par[t][2]);
                column->SetLogId(e.wLogNo);
                column->SetVirtualAddress(row.uVirAddr);
                state.exportStart = startTime;
                state.exportEnd = endTime;
                if (logFamily != 0 && uUnitAddr == 0) uUnitAddr = row.uVirAddr;
                if (row.byDbIdx == 0 && szGatewayText.empty()) szGatewayText = gateway;
                query->AddColumn(++columnNumber, column.release());
            }
        }
        if (columnNumber == 0) continue;
        query->SetLogId(logNo);
        query->SetVirtualAddress(row.uVirAddr);
        group->Add(++queryNumber, query.release());
    }
    // The group is added even if it holds no query; WriteQueryBlocks then finds a count of 0 and
    // writes no block for it.
    AddGroup(1, group.release());
}

// Builds the title line and one line per column. The numbered result counts only unit columns with
// a parameter text; WriteQueryBlocks passes it to SampleLines as the column count.
std::string CLogExporter::ColumnLines(CLogQuery& q, int* numbered) {
    int count = 0;
    std::string out = ColumnTitleLine(1200);
    const std::string site = Fmt("%-16s", q.GetSiteText().c_str());
    const std::string device = Fmt("%-16s", q.GetDeviceText().c_str());
    std::string name = Fmt("%-20s", q.GetNameText().c_str());
    const bool listForm = logFamily == 2;
    const int columns = std::min<int>(q.GetColumnCount(), kMaxColumns);
    int line = 0;
    for (int j = 1; j <= columns; ++j) {
        CLogColumn* c = q.GetColumn(j);
        if (!c) continue;
        // The line number also advances for a unit column without parameter text, which prints
        // nothing, so the printed numbers can have holes.
        ++line;
        const std::string par = ColonText(c->GetParText());
        std::string text;
        if (c->GetVirtualAddress() == 0) {
            name = Fmt("%-20s ", q.GetNameText().c_str());
            text = GatewayFormLine(line, name, c->GetZRASysAdr(), c->GetZRCSysAdr(), site, device, par.c_str(),
                                   c->GetParDefText(), c->GetLogId(), c->GetLogType(), unsigned(c->GetBlockType()),
                                   unsigned(c->GetBlockNo()), unsigned(c->GetParNo()), c->GetParType());
        } else if (!par.empty()) {
            ++count;
            text = UnitFormLine(line, name, *c, site, listForm ? name : device, par, listForm, listForm);
        }
        CountBytes(static_cast<int32_t>(text.size()), 1);
        out += text;
    }
    // Callers that do not need the count may pass null.
    if (numbered) *numbered = count;
    return out;
}

// Reads, writes and releases one query after another, group by group. Each way out before the end
// of a group leaves that group's removal undone, except a failed read, which clears all groups.
void CLogExporter::WriteQueryBlocks(int16_t readMode, int16_t code) {
    NameExportFile(logFamily == 0);
    for (int32_t key : groupKeys) {
        if (Stopping()) return;
        CLogQueryGroup* group = Group(key);
        if (!group) continue;
        for (int32_t j = 1; j <= group->GetCount(); ++j) {
            if (Stopping()) return;
            CLogQuery* q = group->Find(j);
            if (!q) continue;
            // The log family chooses the reader; both leave their result in the query, where
            // ReadFailed is asked next.
            if (logFamily != 0)
                q->ReadGen2LogFiltered(readMode, code);
            else
                q->ReadGen1LogFiltered(readMode, code);
            if (q->ReadFailed()) {
                // The file would lack the samples the database did not give.
                ZRTrace("Log export: the database failed while log %d was read", static_cast<int>(q->GetLogId()));
                readFailed = true;
                // This takes away the groups that group and q belong to, so neither may be used
                // afterwards and the method returns at once.
                ClearGroups();  // nothing of this file is left for the next
                return;
            }
            // A query without a title or without parameter rows gets no block, but its samples are
            // still released below.
            if (!q->GetTitle().empty() && q->GetParameterRows() >= 1) {
                // A stop leaves the row's file unwritten, so what is
                // spooled before it does no harm.
                std::string head = zrlogfile::TitleLine(q->GetTitle().c_str()) + zrlogfile::kLineEnd;
                CountBytes(static_cast<int32_t>(head.size()), 1);
                int numbered = 0;
                // ColumnLines has to run before the sample titles are made, because they need its
                // count.
                head += ColumnLines(*q, &numbered);
                head += zrlogfile::kLineEnd;
                const std::string titles = SampleTitleLine(LookupText(1111, 10), LookupText(1112, 9), numbered);
                CountBytes(static_cast<int32_t>(titles.size()) + 2, 1);
                Spool(head + titles);
                // Lines go to the spool one at a time instead of being gathered in one string. If
                // the spool refuses a line, or a stop is requested, the block ends without its
                // closing line end.
                if (SampleLines(*q, 1, numbered, [&](const std::string& line) { return spool.Add(line); }) !=
                    kLinesDone)
                    return;
                Spool(zrlogfile::kLineEnd);
                if (Stopping()) return;
            }
            // Samples are given up as soon as their block is written, so a group with many logs
            // does not hold them all at once.
            group->ReleaseSamples(j);
        }
        // The group goes only after its last query, as the loop above still asks it for its count.
        RemoveGroup(key);
    }
}
