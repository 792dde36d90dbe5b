/*
 * Brings one table to its current layout by asking the server for the present columns and keys and
 * building ALTER statements from the answer. MakeUpgrader picks the object for a list word; its
 * Migrate runs first and, for AUTOLOGD, AfterMigrate follows once Migrate has returned 0.
 * Statements that change the schema or its rows go through Step, and checks go through Run, with
 * the failure text written to the status file shared with the caller. A check that fails is kept
 * apart from a column that is missing, because only the second may lead to a change.
 */
#include "TableUpgrader.h"

#include <zrplatform/paths.h>

#include <cstdlib>

namespace {

// The name goes between the backquotes unchanged, so it must not contain a backquote itself.
std::string Backquoted(const std::string& name) { return "`" + name + "`"; }

// The columns the routing buffer gained, in their place after the second
// route entry's mail address (the last column of the older layout).
struct AddedColumn {
    const char* name;
    // Appended as it stands after the column name, before any AFTER clause.
    const char* definition;
};
// The order of the entries is the column order in the table: each added column is placed after the
// entry before it.
const AddedColumn kArutebufColumns[] = {
    {"byMAC_0", "int(3) unsigned default '0'"},      {"byMAC_1", "tinyint(3) unsigned default '0'"},
    {"byMAC_2", "tinyint(3) unsigned default '0'"},  {"byMAC_3", "tinyint(3) unsigned default '0'"},
    {"byMAC_4", "tinyint(3) unsigned default '0'"},  {"byMAC_5", "tinyint(3) unsigned default '0'"},
    {"Aprio", "smallint(6) default '0'"},
};

// The keys of the alarm list, one per key number of its table class.
struct AlarmKey {
    // Looked up among the server's index names without regard to case.
    const char* name;
    // Goes unchanged between the brackets of ADD KEY, so the names carry their backquotes here.
    const char* columns;
};
const AlarmKey kAlarlistKeys[] = {
    {"alarlist_index0",
     "`dtAKvitTid`,`APrio`,`dtAOpsTid`,`saSysAdr_byNetAdr`,`saSysAdr_byBusAdr`,`byBlockNo`,`byAlarmNo`,`byAlarmStat`"},
    {"alarlist_index1", "`APrio`,`dtAOpsTid`,`saSysAdr_byNetAdr`,`saSysAdr_byBusAdr`,`byBlockNo`,`byAlarmNo`,`byAlarmStat`"},
    {"alarlist_index2", "`dtAOpsTid`,`dtAKvitTid`"},
    {"alarlist_index3", "`saSysAdr_byNetAdr`,`saSysAdr_byBusAdr`,`byBlockNo`,`byAlarmNo`,`byAlarmStat`,`dtAOpsTid`"},
};

// Counted from 0: row 21 of the EXPLAIN answer is the 22nd column, although the status texts speak
// of the 21st position.
constexpr size_t kAlarmIdPosition = 21;

// The key of the log definitions in the current layout.
const char* const kAutologdKey[] = {"byAutoLogType",           "szAutoLogName",          "byALDRType",
                                    "u_LOGLISTREFDAT_byRecNo", "u_ZRLOGREFDAT_byNetAddr", "u_AUTOLOGBASISDAT_byDummy",
                                    "uVirAddr"};

}  // namespace

// ---- the base ----

TableUpgrader::TableUpgrader(FILE* status)
    : m_link{dbtool::Link(dbtool::Settings::Read(dbtool::ProgramFile("DATABASE.INI"))),
             dbtool::Link(dbtool::Settings::Read(dbtool::ProgramFile("DATABASE.INI")))},
      m_status(status) {}

// The connection must be 0 or 1; it indexes m_link without a check.
dbtool::Answer TableUpgrader::Run(const std::string& sql, int connection) { return m_link[connection].Run(sql); }

// Without a status file the text is dropped, which ZrlogCounter relies on. The flush after each
// text keeps the lines written so far in the file even if the process ends early.
void TableUpgrader::Status(const std::string& text) {
    if (!m_status) return;
    std::fputs(text.c_str(), m_status);
    std::fflush(m_status);
}

bool TableUpgrader::Step(const std::string& sql, int connection) {
    const dbtool::Answer a = Run(sql, connection);
    if (a.ok()) return true;
    Status(sql + "\t FAILED (" + a.error + ")\n");
    return false;
}

// Keeps three outcomes apart: nullopt for a failed query, an empty string when no row came back,
// else the type name.
std::optional<std::string> TableUpgrader::ColumnType(const std::string& table, const std::string& column) {
    const std::string sql = "SELECT data_type from information_schema.columns where table_schema = " +
                            dbtool::Quote(Schema()) + " AND table_name =" + dbtool::Quote(table) +
                            " and column_name = " + dbtool::Quote(column);
    const dbtool::Answer a = Run(sql);
    if (!a.ok()) {
        Status(sql + "\t FAILED (" + a.error + ")\n");
        return std::nullopt;
    }
    std::string type = a.ReturnsRow() ? a.Text() : "";
    // The case is folded so that comparing the type with a literal does not depend on the server's
    // spelling. The cast to unsigned char keeps bytes above 127 from arriving as negative numbers.
    for (char& c : type) c = static_cast<char>(zrm::fold_case(static_cast<unsigned char>(c)));
    return type;
}

// The -1 would count as true in a condition, so callers test for a negative result before using it
// as a yes or no.
int TableUpgrader::ColumnExists(const std::string& table, const std::string& column) {
    const std::optional<std::string> type = ColumnType(table, column);
    if (!type) return -1;
    return type->empty() ? 0 : 1;
}

// ---- ARUTEBUF ----

int16_t ArutebufUpgrader::Migrate() {
    // Only the columns that are missing are added, each in its place, in one statement.
    const char* anchor = "struct_RouteTab1_szEmailId";
    // When the anchor column is missing, previous starts empty and a missing byMAC_0 is added
    // without AFTER, which puts it at the end of the table.
    const int anchored = ColumnExists("ARUTEBUF", anchor);
    if (anchored < 0) return 1;
    std::string previous = anchored ? anchor : "";
    std::string adds;
    // If only byMAC_2 and Aprio are missing, the loop yields ADD COLUMN `byMAC_2` ... AFTER
    // `byMAC_1`, ADD COLUMN `Aprio` ... AFTER `byMAC_5`.
    for (const AddedColumn& c : kArutebufColumns) {
        const int have = ColumnExists("ARUTEBUF", c.name);
        if (have < 0) return 1;
        if (!have) {
            adds += std::string(adds.empty() ? "" : ",") + " ADD COLUMN " + Backquoted(c.name) + " " + c.definition;
            if (!previous.empty()) adds += " AFTER " + Backquoted(previous);
        }
        // Moves on whether the column was there or has just been added. The server applies the
        // clauses from left to right, so AFTER may name a column added earlier in the same
        // statement.
        previous = c.name;
    }
    if (adds.empty()) return 0;
    return Step("ALTER TABLE ARUTEBUF" + adds) ? 0 : 1;
}

// ---- AUTOLOGD ----

int16_t AutologdUpgrader::Migrate() {
    const int have = ColumnExists("AUTOLOGD", "uVirAddr");
    if (have < 0) return 1;
    // Existing rows get unit address 0, so adding the column to the key cannot make two of them
    // collide. It must exist before RekeyWithUnit names it.
    if (!have && !Step("ALTER TABLE AUTOLOGD ADD COLUMN uVirAddr BIGINT(20) DEFAULT 0")) return 1;
    // The count is widened to SMALLINT(6); a wider column is left as it is.
    const std::optional<std::string> type = ColumnType("AUTOLOGD", "u_ZRLOGREFDAT_byCnt");
    if (!type) return 1;
    if (type->empty()) {
        Status("AUTOLOGD has no column u_ZRLOGREFDAT_byCnt\t FAILED\n");
        return 1;
    }
    // The data type shows neither width nor sign, so a SMALLINT is modified too and ends as the
    // signed SMALLINT(6).
    if (*type == "tinyint" || *type == "smallint") {
        if (!Step("ALTER TABLE AUTOLOGD MODIFY u_ZRLOGREFDAT_byCnt SMALLINT(6)")) return 1;
    }
    return RekeyWithUnit() ? 0 : 1;
}

// The key of the current layout, with the unit address last: the
// references of two units to one job and network are two rows, and a
// reference written again is skipped by the server.
bool AutologdUpgrader::RekeyWithUnit() {
    // The key columns are compared by position, hence the order by seq_in_index.
    const std::string sql = "SELECT column_name FROM information_schema.STATISTICS WHERE table_schema = " +
                            dbtool::Quote(Schema()) +
                            " AND LOWER(table_name) = 'autologd' AND index_name = 'PRIMARY' ORDER BY seq_in_index";
    const dbtool::Answer key = Run(sql);
    if (!key.ok()) {
        Status(sql + "\t FAILED (" + key.error + ")\n");
        return false;
    }
    // A key of another length differs at once: the older key of six columns without uVirAddr never
    // reaches the loop's comparison.
    bool same = key.rows.size() == std::size(kAutologdKey);
    for (size_t i = 0; same && i < key.rows.size(); ++i)
        same = !key.rows[i].empty() && key.rows[i][0] && zrm::equal_nocase(*key.rows[i][0], kAutologdKey[i]);
    if (same) return true;
    std::string columns;
    for (const char* c : kAutologdKey) columns += std::string(columns.empty() ? "" : ", ") + Backquoted(c);
    // Drop and add stand in one statement, so a refused new key leaves the old one in place. DROP
    // PRIMARY KEY is left out when there is none, since the server would refuse it.
    return Step("ALTER TABLE AUTOLOGD " + std::string(key.rows.empty() ? "" : "DROP PRIMARY KEY, ") +
                "ADD PRIMARY KEY (" + columns + ")");
}

// Sets the count of a type 2 row to 0 when it equals the number of log heads of its gateway. With
// two heads for 001:125, a count of 2 on network 1 becomes 0, while a count of 5 would stay.
int16_t AutologdUpgrader::AfterMigrate() {
    const std::string select =
        "Select szAutoLogName,u_ZRLOGREFDAT_byNetAddr,u_ZRLOGREFDAT_byCnt, byReserved_1 from AUTOLOGD where "
        "byALDRType = 2";
    const dbtool::Answer rows = Run(select, 0);
    if (!rows.ok()) {
        Status(select + "\t FAILED (" + rows.error + ")\n");
        return 1;
    }
    // Has no status file: a failed count comes back as -1 and is reported below with the gateway.
    ZrlogCounter counter(nullptr);
    for (const auto& row : rows.rows) {
        if (row.size() < 4) continue;
        const std::string name = row[0].value_or("");
        const int net = std::atoi(row[1].value_or("0").c_str());
        const long long count = std::atoll(row[2].value_or("0").c_str());
        const int reserved = std::atoi(row[3].value_or("0").c_str());
        // A count already 0 needs no work, so rows corrected by an earlier run are passed over.
        if (reserved != 0 || count == 0) continue;
        char gateway[16];
        // Network 1 gives "001:125", the form in which ZRLOG stores the address.
        std::snprintf(gateway, sizeof gateway, "%03d:125", net);
        const long long logs = counter.CountLogs(gateway);
        if (logs < 0) {
            Status(std::string("select count(*) from ZRLOG for ") + gateway + "\t FAILED\n");
            return 1;
        }
        if (logs != count) continue;
        // Only the reference row of this network.
        if (!Step("Update AUTOLOGD set u_ZRLOGREFDAT_byCnt = 0  where szAutoLogName =" + dbtool::Quote(name) +
                      " AND  byALDRType = 2 AND u_ZRLOGREFDAT_byNetAddr = " + std::to_string(net),
                  1)) {
            return 1;
        }
    }
    return 0;
}

long long ZrlogCounter::CountLogs(const std::string& gateway) {
    const dbtool::Answer a =
        Run("select count(*) from ZRLOG  where szZRASysAdr =" + dbtool::Quote(gateway) + " AND byrectype = 0");
    // A count query answers with one row even when nothing matches, so no row means failure and
    // not zero logs.
    if (!a.ReturnsRow()) return -1;
    return std::atoll(a.Text().c_str());
}

// ---- ALARLIST ----

int16_t AlarlistUpgrader::Migrate() {
    const dbtool::Answer columns = Run("EXPLAIN alarlist");
    if (!columns.ok()) {
        Status("EXPLAIN alarlist\t FAILED (" + columns.error + ")\n");
        return 1;
    }
    // The size is checked first, because a shorter table has no row 21 to read.
    if (columns.rows.size() > kAlarmIdPosition && columns.Text(kAlarmIdPosition, 0) == "AlarmId") {
        Status("AlarmId Column Exist At 21st Position\n");
        return Rebuild(columns.rows) ? 0 : 1;
    }
    Status("AlarmId Column Does Not Exist At 21st Position\n");
    return 0;
}

// The caller must have checked that row 21 exists and is AlarmId. Each row holds name, type,
// nullability, key and default, in that order.
bool AlarlistUpgrader::Rebuild(const std::vector<std::vector<dbtool::Cell>>& columns) {
    // AlarmId moves behind the last column with its type and its values, and
    // the table gets the keys it lacks, all in one statement: the table is
    // never without its rows or its ids.
    const auto& id = columns[kAlarmIdPosition];
    // MODIFY replaces the whole definition, so type, nullability and default are all stated again;
    // what is left out would be lost.
    const std::string type = id.size() > 1 ? id[1].value_or("int(11)") : "int(11)";
    const bool nullable = id.size() > 2 && id[2].value_or("") == "YES";
    std::string definition = "`AlarmId` " + type + (nullable ? " NULL" : " NOT NULL");
    if (id.size() > 4 && id[4]) definition += " DEFAULT " + dbtool::Quote(*id[4]);
    else if (nullable) definition += " DEFAULT NULL";
    const std::string last = columns.back().at(0).value_or("");
    // A table whose AlarmId already stands last (a table of 22 columns)
    // needs no move: "AFTER AlarmId" would be refused.
    std::vector<std::string> changes;
    if (!zrm::equal_nocase(last, "AlarmId")) changes.push_back("MODIFY " + definition + " AFTER " + Backquoted(last));

    // STATISTICS has one row per column of a key, hence DISTINCT.
    const dbtool::Answer keys = Run("SELECT DISTINCT index_name FROM information_schema.STATISTICS WHERE table_schema=" +
                                    dbtool::Quote(Schema()) + " AND table_name='alarlist'");
    if (!keys.ok()) {
        Status("SELECT index_name FROM information_schema.STATISTICS\t FAILED (" + keys.error + ")\n");
        return false;
    }
    for (const AlarmKey& k : kAlarlistKeys) {
        bool have = false;
        for (const auto& r : keys.rows) {
            if (!r.empty() && r[0] && zrm::equal_nocase(*r[0], k.name)) have = true;
        }
        if (!have) changes.push_back(std::string("ADD KEY `") + k.name + "` (" + k.columns + ")");
    }
    // With no clause collected there is no ALTER to send.
    if (changes.empty()) return true;
    std::string sql = "ALTER TABLE ALARLIST ";
    for (size_t i = 0; i < changes.size(); ++i) sql += (i ? ", " : "") + changes[i];
    return Step(sql);
}

// ---- the upgrade of a list word ----

std::unique_ptr<ITableUpgrader> MakeUpgrader(const std::string& word, FILE* status) {
    if (zrm::equal_nocase(word, "ARUTEBUF")) return std::make_unique<ArutebufUpgrader>(status);
    if (zrm::equal_nocase(word, "AUTOLOGD")) return std::make_unique<AutologdUpgrader>(status);
    if (zrm::equal_nocase(word, "ALARLIST")) return std::make_unique<AlarlistUpgrader>(status);
    if (zrm::equal_nocase(word, "ZR2LOGCL")) return std::make_unique<Zr2logclUpgrader>(status);
    // The caller skips such a word without a status line.
    return nullptr;
}
