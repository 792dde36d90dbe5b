// One log of a log export: its head texts, interval and title, its columns
// and, through them, its values for the export period; and the numbered
// groups of log queries that the selection of a manual export makes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "LogColumn.h"
#include "MySQLDirect.h"

class CLogQuery : public CMySQLDirect {
public:
    CLogQuery() = default;
    ~CLogQuery();

    // The query owns the column; an index in use keeps its first column (the
    // new one is deleted). A null column does nothing.
    void AddColumn(int32_t index, CLogColumn* column);
    CLogColumn* GetColumn(int32_t index) const;
    int16_t GetColumnCount() const { return wColumnCount; }
    void ClearColumns();

    std::string GetSiteText() const { return strSite; }
    std::string GetDeviceText() const { return strDevice; }
    std::string GetNameText() const { return strName; }
    std::string GetTitle() const { return strTitle; }
    void SetTitle(const std::string& title) { strTitle = title; }
    void SetVirtualAddress(uint32_t v) { uVirAddr = v; }
    uint32_t GetVirtualAddress() const { return uVirAddr; }
    void SetLogId(int32_t v) { lLogId = v; }
    int32_t GetLogId() const { return lLogId; }
    int32_t GetLogInterval() const { return lLogInterval; }
    void SetTitleMode(int16_t v) { wTitleMode = v; }
    void SetOwnerWindow(HWND w) { hOwnerWnd = w; }
    HWND GetOwnerWindow() const { return hOwnerWnd; }
    void SetLogType(int16_t v) { wLogType = v; }
    int16_t GetLogType() const { return wLogType; }
    void SetParameterRows(int32_t v) { lParameterRows = v; }
    int32_t GetParameterRows() const { return lParameterRows; }

    // First and last value time over columns 1 to 13, 0 when none has values.
    uint32_t GetEarliestTime() const;
    uint32_t GetLatestTime() const;

    // ---- reads ----
    void ReadGen1Log(int16_t logType);
    void ReadGen2Log(int16_t mode);
    void ReadGen1LogFiltered(int16_t mode, int16_t code);
    void ReadGen2LogFiltered(int16_t mode, int16_t code);
    // Whether a statement of the reading (the query's own or a column's)
    // failed: the samples read are then not the log's and must not be
    // written as if they were.
    bool ReadFailed() const;

    // " AND byLogType <op> <value>" for a log-type code of an automatic export.
    static std::string LogTypeCondition(int code);
    // The text without its trailing blanks.
    static std::string TrimRight(const std::string& text);

    // Statements and steps, open for the tests.
    std::string Gen1HeadQuery() const;
    std::string Gen2HeadQuery() const;
    std::string Gen1ParameterQuery(const CLogColumn& column) const;
    std::string Gen2ParameterQuery(bool withProbe) const;
    void ReadGen1Parameters(int16_t logType);
    void ReadGen2Parameters(int16_t mode);
    void ReadGen1ParametersFiltered(int16_t mode, const std::string& condition);
    void ReadGen2ParametersFiltered(int16_t mode, const std::string& condition, int16_t code);
    // The title of a manual read: the log name in title mode 1001, else the
    // selected item of list box 102 of the owner window.
    std::string OwnerTitle(bool gen1) const;

private:
    bool TakeHeadRow(const std::string& statement);
    static void TakeGen1Line(CLogColumn& column, zrsql::Row row, bool withParNo);
    // The parameter lines of the statement, each with the column of its probe.
    std::vector<std::pair<CLogColumn*, std::vector<std::string>>> Gen2Lines(const std::string& sql);
    static void TakeGen2Line(CLogColumn& column, const std::vector<std::string>& line, bool withProbe);
    // The column that a second-generation parameter line belongs to: the
    // first column with the row's probe that has no parameter line yet.
    CLogColumn* ColumnOfProbe(int probe, std::map<int32_t, bool>& taken) const;

    int16_t wColumnCount = 0;
    std::string strSite, strDevice, strName, strTitle;
    uint32_t uVirAddr = 0;
    int32_t lLogId = 0;
    int32_t lLogInterval = 0;
    int16_t wTitleMode = 0;
    HWND hOwnerWnd = nullptr;
    int32_t lParameterRows = 0;
    int16_t wLogType = 0;
    std::map<int32_t, std::unique_ptr<CLogColumn>> mapColumns;
};

// Log queries numbered 1, 2, 3 ... in the order the group received them.
class CLogQueryGroup {
public:
    CLogQueryGroup() = default;
    ~CLogQueryGroup() { DeleteAll(); }

    void Add(int32_t number, CLogQuery* query);
    CLogQuery* Find(int32_t number) const;
    // Frees the rows of every column of that query, last column first, then
    // deletes its columns.
    void ReleaseSamples(int32_t number);
    void DeleteAll();
    int32_t GetCount() const { return m_count; }

private:
    std::map<int32_t, std::unique_ptr<CLogQuery>> m_queries;
    int32_t m_count = 0;
    std::mutex m_lock;
};
