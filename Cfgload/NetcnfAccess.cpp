// Condition reads, deletes and the transaction of NETCNF.
#include "NetcnfAccess.h"

#include <cstdio>
#include <cstring>

#include "ZR32.h"

namespace netcnf {

namespace {

DbExRequest Request(const std::string& condition) {
    DbExRequest q{};
    q.iSqlMode = 1;
    std::snprintf(q.szSqlTail, sizeof q.szSqlTail, "%s", condition.c_str());
    return q;
}

bool Run(const char* statement) {
    CMySQLNETCNF* t = CMySQLNETCNF::Existing();
    return t && t->ExecuteSelect("NETCNF", statement, CMySQLDataBase::kKeyTypeTest) == 0;
}

}  // namespace

std::vector<NETCNF> Rows(const std::string& condition) {
    std::vector<NETCNF> out;
    DbExRequest q = Request(condition);
    NETCNF r{};
    for (short op = DbOpGetFirst; DbGetCEx("NETCNF", 0, nullptr, 0, &r, sizeof r, op, 0, &q) == 0; op = DbOpGetNext) {
        out.push_back(r);
        r = NETCNF{};
    }
    return out;
}

bool Row(const std::string& condition, NETCNF& row) {
    DbExRequest q = Request(condition);
    NETCNF r{};
    if (DbGetCEx("NETCNF", 0, nullptr, 0, &r, sizeof r, DbOpGetEqual, 0, &q) != 0) return false;
    row = r;
    return true;
}

short Delete(const std::string& condition) {
    DbExRequest q = Request(condition);
    return DbDeleteCEx("NETCNF", 0, &q);
}

bool InTransaction(const std::function<bool()>& body) {
    if (!Run("START TRANSACTION")) return false;
    const bool ok = body();
    if (ok && Run("COMMIT")) return true;
    Run("ROLLBACK");
    return false;
}

}  // namespace netcnf
