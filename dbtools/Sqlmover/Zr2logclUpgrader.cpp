// The collection-state table of the second-generation logs: the per-unit
// collection time moves into the side table of 500 group times per unit,
// and units with the side rows of the older 205 groups get the rest.
#include <cstdlib>
#include <set>

#include "TableUpgrader.h"

namespace {

constexpr int kGroups = 500;
constexpr int kOldGroups = 205;

const char kSideTable[] = "ZR2LOGCL_lTimeToCollect";

const char kCreateSide[] =
    "CREATE TABLE IF NOT EXISTS `%s` \t\t\t\t\t\t  (`uVirAddr` bigint(20) unsigned NOT NULL,\t\t\t\t\t\t  `wLogGrp` "
    "smallint(6) unsigned DEFAULT '0',\t\t\t\t\t\t  `lTimeToCollect` bigint(20) DEFAULT '0',\t\t\t\t\t\t  PRIMARY KEY  "
    "(`uVirAddr`,`wLogGrp`),\t\t\t\t\t\t  KEY `index0` (`uVirAddr`)) ENGINE=InnoDB DEFAULT CHARSET=latin1";

std::string CreateSide(const std::string& name) {
    char buf[sizeof kCreateSide + 64];
    std::snprintf(buf, sizeof buf, kCreateSide, name.c_str());
    return buf;
}

std::vector<unsigned long> Units(const dbtool::Answer& a) {
    std::vector<unsigned long> out;
    for (const auto& r : a.rows) {
        if (!r.empty() && r[0]) out.push_back(std::strtoul(r[0]->c_str(), nullptr, 10));
    }
    return out;
}

}  // namespace

int16_t Zr2logclUpgrader::Migrate() {
    const int old_layout = ColumnExists("ZR2LOGCL", "lTimeToCollect");
    if (old_layout < 0) return 1;
    if (old_layout && !RebuildCollectionTable()) return 1;
    return ExtendSideTable() ? 0 : 1;
}

// The new ZR2LOGCL and the new side table are built beside the tables in
// use and take their places in one rename, after every row is in.
bool Zr2logclUpgrader::RebuildCollectionTable() {
    const std::string side = kSideTable;
    const std::string side_new = "ZR2LOGCL_lTimeToCollect_NEW";
    const std::string side_old = "ZR2LOGCL_lTimeToCollect_OLD";
    // Working tables of an earlier run that did not finish. The old side
    // table of a finished run stays (beside ZR2LOGCL_BACKUP, which stops a
    // second rebuild anyway).
    if (!Step("DROP TABLE IF EXISTS ZR2LOGCL_TMP, " + side_new)) return false;
    if (!Step("CREATE TABLE ZR2LOGCL_TMP LIKE ZR2LOGCL") || !Step("INSERT INTO ZR2LOGCL_TMP SELECT * FROM ZR2LOGCL") ||
        !Step(CreateSide(side)) || !Step(CreateSide(side + "_TM")) ||
        !Step("CREATE TABLE " + side_new + " LIKE " + side) ||
        !Step("INSERT INTO " + side_new + " SELECT * FROM " + side)) {
        return false;
    }
    const dbtool::Answer units = Run("SELECT uVirAddr from ZR2LOGCL_TMP");
    if (!units.ok()) {
        Status("SELECT uVirAddr from ZR2LOGCL_TMP\t FAILED (" + units.error + ")\n");
        return false;
    }
    for (unsigned long u : Units(units)) {
        const std::string due_sql = "SELECT wloggrp from ZR2LOGDF where uviraddr = " + std::to_string(u) +
                                    " and u_StmDat_lTimeToCollect >= 1";
        const dbtool::Answer due = Run(due_sql);
        if (!due.ok()) {
            Status(due_sql + "\t FAILED (" + due.error + ")\n");
            return false;
        }
        std::set<long> groups;
        for (const auto& r : due.rows) {
            if (!r.empty() && r[0]) groups.insert(std::atol(r[0]->c_str()));
        }
        const bool has_due = !groups.empty();
        // A unit that has collection times in the side table keeps them:
        // only its missing groups are added.
        const std::string have_sql = "SELECT COUNT(*) FROM " + side_new + " WHERE uVirAddr = " + std::to_string(u);
        const dbtool::Answer have = Run(have_sql);
        if (!have.ReturnsRow()) {
            Status(have_sql + "\t FAILED (" + have.error + ")\n");
            return false;
        }
        const bool kept = std::atol(have.Text().c_str()) > 0;
        if (kept) Status("Unit " + std::to_string(u) + " keeps its collection times\n");
        // Group g of the log definitions is row g - 1 of the side table.
        std::string rows = std::string(kept ? "INSERT IGNORE INTO " : "INSERT INTO ") + side_new + " VALUES ";
        for (int i = 0; i < kGroups; ++i) {
            if (i) rows += ',';
            rows += "(" + std::to_string(u) + ", " + std::to_string(i) + ", " + (groups.count(i + 1) ? "1" : "0") + ")";
        }
        if (!Step(rows) ||
            !Step("UPDATE ZR2LOGCL_TMP SET lNextTimeToCollect = " + std::string(has_due ? "1" : "0") +
                  " WHERE uviraddr = " + std::to_string(u) + " ")) {
            return false;
        }
    }
    if (!Step("ALTER TABLE ZR2LOGCL_TMP DROP COLUMN lTimetoCollect, engine =MyISAM")) return false;
    // The new side table is checked before it takes the old one's place:
    // every unit has its groups, and no row of the old table is missing.
    const std::string check_sql = "SELECT (SELECT COUNT(*) FROM " + side + " o WHERE NOT EXISTS (SELECT 1 FROM " +
                                  side_new + " n WHERE n.uVirAddr = o.uVirAddr AND n.wLogGrp = o.wLogGrp)), " +
                                  "(SELECT COUNT(*) FROM ZR2LOGCL_TMP t WHERE (SELECT COUNT(*) FROM " + side_new +
                                  " n WHERE n.uVirAddr = t.uVirAddr) < " + std::to_string(kGroups) + ")";
    const dbtool::Answer check = Run(check_sql);
    if (!check.ReturnsRow() || check.rows[0].size() < 2 || check.rows[0][0].value_or("1") != "0" ||
        check.rows[0][1].value_or("1") != "0") {
        Status(check_sql + "\t FAILED (" + (check.ok() ? std::string("rows missing") : check.error) + ")\n");
        return false;
    }
    // One rename: readers see the old tables or the new ones. It fails
    // whole when a backup of an earlier upgrade is still there. The old
    // side table stays as ZR2LOGCL_lTimeToCollect_OLD.
    return Step("RENAME TABLE ZR2LOGCL TO ZR2LOGCL_BACKUP, ZR2LOGCL_TMP TO ZR2LOGCL, " + side + " TO " + side_old +
                ", " + side_new + " TO " + side);
}

bool Zr2logclUpgrader::ExtendSideTable() {
    const dbtool::Answer units = Run(" Select uviraddr from ZR2LOGCL");
    if (!units.ok()) {
        Status("Select uviraddr from ZR2LOGCL\t FAILED (" + units.error + ")\n");
        return false;
    }
    if (!units.ReturnsRow()) return true;
    const dbtool::Answer counts =
        Run("SELECT uviraddr, COUNT(*) FROM zr2logcl_ltimetocollect GROUP BY uviraddr");
    if (!counts.ok()) {
        Status("SELECT COUNT(*) FROM zr2logcl_ltimetocollect\t FAILED (" + counts.error + ")\n");
        return false;
    }
    std::set<unsigned long> old_units;
    for (const auto& r : counts.rows) {
        if (r.size() > 1 && r[0] && r[1] && std::atol(r[1]->c_str()) == kOldGroups)
            old_units.insert(std::strtoul(r[0]->c_str(), nullptr, 10));
    }
    std::vector<unsigned long> extend;
    for (unsigned long u : Units(units)) {
        if (old_units.count(u)) extend.push_back(u);
    }
    // Nothing to extend: the side table stays as it is.
    if (extend.empty()) return true;

    // The extended copy holds every row of the side table, of every unit.
    if (!Step("DROP TABLE IF EXISTS ZR2LOGCL_ltimetocollect_500") ||
        !Step("CREATE TABLE ZR2LOGCL_ltimetocollect_500 LIKE ZR2LOGCL_ltimetocollect") ||
        !Step("insert into ZR2LOGCL_ltimetocollect_500 select * from ZR2LOGCL_ltimetocollect")) {
        return false;
    }
    for (unsigned long u : extend) {
        std::string rows = "INSERT IGNORE INTO ZR2LOGCL_ltimetocollect_500 VALUES ";
        for (int i = kOldGroups; i < kGroups; ++i) {
            if (i > kOldGroups) rows += ',';
            rows += "(" + std::to_string(u) + ", " + std::to_string(i) + ", 0)";
        }
        if (!Step(rows)) return false;
    }
    return Step(
        "RENAME TABLE ZR2LOGCL_ltimetocollect TO ZR2LOGCL_LTIMETOCOLLECT_BACKUP, ZR2LOGCL_ltimetocollect_500 TO "
        "ZR2LOGCL_ltimetocollect");
}
