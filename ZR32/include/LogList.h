// A log list read straight from its tables: its head and one column per
// listed parameter, for the automatic export of unit logs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "LogColumn.h"
#include "MySQLDirect.h"

class CLogList : public CMySQLDirect {
public:
    CLogList() = default;
    ~CLogList() { ClearEntries(); }

    // The head row of the name, then its entries; mode is the log database
    // index of the caller, code the log-type code of the export.
    void ReadByName(const std::string& name, int mode, int code);
    void ReadEntries(int mode, int code);
    void ClearEntries();

    const std::string& GetName() const { return szLogLstName; }
    const std::string& GetTitle() const { return title; }
    int16_t GetMode() const { return iMode; }
    uint8_t GetByMode() const { return byMode; }
    uint8_t GetDbIdx() const { return byDbIdx; }
    uint8_t GetCount() const { return byCnt; }
    const std::map<int32_t, std::unique_ptr<CLogColumn>>& Columns() const { return columns; }
    const std::set<int32_t>& LogNumbers() const { return logNumbers; }
    const std::set<std::string>& ControllerAddresses() const { return controllerAddresses; }
    const std::set<uint32_t>& UnitAddresses() const { return unitAddresses; }

private:
    std::string szLogLstName;
    int16_t iMode = 0;
    uint8_t byMode = 0;
    uint8_t byDbIdx = 0;
    std::string title;
    uint8_t byCnt = 0;
    int32_t bAutoPrint = 0;
    std::map<int32_t, std::unique_ptr<CLogColumn>> columns;
    std::set<int32_t> logNumbers;
    std::set<std::string> controllerAddresses;
    std::set<uint32_t> unitAddresses;
};
