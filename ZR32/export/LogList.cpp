// The log list reader of the automatic export.
#include "LogList.h"

#include <cstdlib>
#include <cstring>

#include "ExportText.h"
#include "LogQuery.h"
#include "SqlText.h"

using zrexport::Fmt;

namespace {

// A NULL database field comes as a null pointer and counts as 0.
long Number(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }
std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

// Reads the list's head row and then its entries. The name and settings are copied into members
// first, because ReadEntries builds its statement from them and runs it on this same object.
void CLogList::ReadByName(const std::string& name, int mode, int code) {
    const std::string sql =
        Fmt("SELECT * FROM zrlist_zrloglst where szLogLstName = '%s' ", zrsql::EscapeText(name).c_str());
    if (Execute(sql, 0) != 0) return;
    zrsql::Row row = FetchRow();
    if (!row) return;
    szLogLstName = Text(row[0]).substr(0, 16);
    iMode = static_cast<int16_t>(Number(row[1]));
    byMode = static_cast<uint8_t>(Number(row[2]));
    byDbIdx = static_cast<uint8_t>(Number(row[3]));
    const std::string listTitle = Text(row[4]);
    byCnt = static_cast<uint8_t>(Number(row[5]));
    // Field 7 is asked for only when the result has it; with fewer fields automatic printing is
    // off.
    bAutoPrint = GetColumnCount() > 7 ? static_cast<int32_t>(Number(row[7])) : 0;
    title = !szLogLstName.empty() && !listTitle.empty() ? szLogLstName + "," + listTitle : szLogLstName;
    if (title.size() > 47) title.resize(47);
    FreeResult();
    ReadEntries(mode, code);
}

void CLogList::ReadEntries(int mode, int code) {
    std::string sql = "SELECT * FROM zrlist_zrloglst_paradr " +
                      Fmt(" where szLogLstName = '%s' AND", zrsql::EscapeText(szLogLstName).c_str());
    // A list with a count is matched by mode, index and log type. LogTypeCondition(4) gives " AND
    // byLogType >= 2"; its first 15 characters are cut off, and ">= 2" goes into the statement.
    // With a count of 0, iMode alone selects the entries and no order is asked for.
    if (byCnt != 0) {
        // The operator and value of the log-type condition of the code.
        const std::string cond = CLogQuery::LogTypeCondition(code).substr(std::strlen(" AND byLogType "));
        const char* extra = mode == 0 ? "" : mode == 1 ? " AND wLogNo !=0" : " AND u_uVirAddr !=0";
        sql += Fmt(" u_dbMode_byMode = %d AND u_dbMode_byDbIdx = %d AND byLogType %s%s ORDER BY szZRCSysAdr ASC, "
                   "wlogno asc,iParNo asc",
                   byMode, byDbIdx, cond.c_str(), extra);
    } else {
        sql += Fmt(" u_iMode = %d", iMode);
    }
    if (Execute(sql, 0) != 0) return;
    int32_t count = 0;
    while (zrsql::Row row = FetchRow()) {
        // Fields up to index 12 are read below, so a narrower result ends the loop at once.
        if (GetColumnCount() < 13) break;
        auto column = std::make_unique<CLogColumn>();
        column->SetZRASysAdr(Text(row[5]).c_str());
        column->SetVirtualAddress(static_cast<uint32_t>(std::strtoul(row[6] ? row[6] : "0", nullptr, 10)));
        column->SetLogType(static_cast<uint32_t>(Number(row[7])));
        column->SetLogId(static_cast<uint32_t>(Number(row[8])));
        column->SetZRCSysAdr(Text(row[9]).c_str());
        column->SetBlockType(static_cast<int32_t>(Number(row[10])));
        column->SetBlockNo(static_cast<int32_t>(Number(row[11])));
        column->SetParNo(static_cast<int32_t>(Number(row[12])));
        logNumbers.insert(column->GetLogId());
        // Mode 0 gathers controller addresses, the other modes unit addresses. The sets keep one
        // copy of a repeated address.
        if (mode != 0)
            unitAddresses.insert(column->GetVirtualAddress());
        else
            controllerAddresses.insert(column->GetZRCSysAdr());
        // This has to come after the setters and before the move, which leaves column empty.
        if (mode == 1) column->ComputePointNo();
        // Entries are numbered from 1. Nothing is cleared here, so a longer list read earlier
        // would leave its tail behind; ClearEntries comes first when the object is used again.
        columns[++count] = std::move(column);
    }
    FreeResult();
}

void CLogList::ClearEntries() {
    columns.clear();
    logNumbers.clear();
    controllerAddresses.clear();
    unitAddresses.clear();
}
