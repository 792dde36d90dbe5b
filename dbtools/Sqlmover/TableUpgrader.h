// The schema upgrades of Sqlmover: one object per table name of the list.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DbToolLink.h"

class ITableUpgrader {
public:
    virtual ~ITableUpgrader() = default;
    // 0 when the table has the current layout afterwards.
    virtual int16_t Migrate() = 0;
    virtual int16_t AfterMigrate() = 0;
};

// Statements on two connections of the object, with the settings of
// DATABASE.INI; a step that fails is written into the status file and ends
// the upgrade.
class TableUpgrader : public ITableUpgrader {
public:
    explicit TableUpgrader(FILE* status);
    int16_t Migrate() override { return 0; }
    int16_t AfterMigrate() override { return 0; }

protected:
    dbtool::Answer Run(const std::string& sql, int connection = 0);
    // Runs a statement that changes the database: true when it succeeded,
    // else its failure line goes into the status file.
    bool Step(const std::string& sql, int connection = 0);
    // 1 the column exists, 0 it does not, -1 the check failed (written into
    // the status file).
    int ColumnExists(const std::string& table, const std::string& column);
    // The column's data type ("tinyint", ...), "" when it has none, nullopt
    // when the check failed.
    std::optional<std::string> ColumnType(const std::string& table, const std::string& column);
    void Status(const std::string& text);
    const std::string& Schema() const { return m_link[0].settings().database; }

    dbtool::Link m_link[2];

private:
    FILE* m_status;
};

class ArutebufUpgrader : public TableUpgrader {
public:
    using TableUpgrader::TableUpgrader;
    int16_t Migrate() override;
};

class AutologdUpgrader : public TableUpgrader {
public:
    using TableUpgrader::TableUpgrader;
    int16_t Migrate() override;
    int16_t AfterMigrate() override;

private:
    bool RekeyWithUnit();
};

class AlarlistUpgrader : public TableUpgrader {
public:
    using TableUpgrader::TableUpgrader;
    int16_t Migrate() override;

private:
    bool Rebuild(const std::vector<std::vector<dbtool::Cell>>& columns);
};

class Zr2logclUpgrader : public TableUpgrader {
public:
    using TableUpgrader::TableUpgrader;
    int16_t Migrate() override;

private:
    bool RebuildCollectionTable();
    bool ExtendSideTable();
};

// Counts the first-generation logs of a gateway on a connection of its own.
class ZrlogCounter : public TableUpgrader {
public:
    using TableUpgrader::TableUpgrader;
    // The number of log heads of the gateway, -1 when the count failed.
    long long CountLogs(const std::string& gateway);
};

// The upgrade a list word selects (compared without case), or null.
std::unique_ptr<ITableUpgrader> MakeUpgrader(const std::string& word, FILE* status);
