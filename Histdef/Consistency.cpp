// The consistency check after an upload: the gateway's definitions (now in
// ZRA61LOG) against the logs the PC holds in ZRLOG, and with the user's
// consent the PC's logs brought in line ("update ZRM").
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "DeleteDlg.h"
#include "GatewayList.h"
#include "Helpers.h"
#include "LogList.h"
#include "NETCNF.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCDES.h"
#include "ZRLOG.h"

namespace {

#define MODULE HISTDEF_MODULE("031")
#define MODULE_UPDATE HISTDEF_MODULE("032")

// Identifies a parameter within a log. The order compares block type, then block number, then
// parameter number, so two keys are the same map entry only when all three agree.
struct Numbers {
    int16_t blockType, blockNo, parNo;
    bool operator<(const Numbers& o) const {
        return std::tie(blockType, blockNo, parNo) < std::tie(o.blockType, o.blockNo, o.parNo);
    }
};

struct GatewayLog {
    ZRLOGDEF head{};
    std::map<Numbers, int16_t> params;  // parameter type
};

// What the check found for one log.
struct Conflict {
    // The bits combine: a log known to both sides but for another controller or type ends with 7,
    // a log only the PC has with 1, and one only the gateway has with 6.
    uint16_t wFlags = 0;  // bit 0 replace the PC's log, bit 1 its head, bit 2 its parameters
    std::vector<Numbers> missing;
    std::vector<std::pair<Numbers, int32_t>> changed;  // new lDelTime
};

// Collects head and parameter rows under their log number, whichever comes first. The read starts
// at the gateway's address and relies on key order, so the first row of another address ends it.
std::map<int, GatewayLog> ReadGatewayLogs(const char* gateway) {
    std::map<int, GatewayLog> out;
    ZRLOGDEF_KEY0 key{};
    std::memcpy(key.szZRASysAdr, gateway, 8);
    key.byLogType = kKindZra61;
    ZRLOGDEF row{};
    for (short st = DbGetC("ZRA61LOG", 0, &key, sizeof key, &row, sizeof row, 9, 0); st == 0;
         st = DbGetC("ZRA61LOG", 0, &key, sizeof key, &row, sizeof row, 6, 0)) {
        if (std::strncmp(row.szZRASysAdr, gateway, 8) != 0) break;
        if (row.byRecType == 0) out[row.wLogNo].head = row;
        else out[row.wLogNo].params[{row.iBlockType, row.iBlockNo, row.iParNo}] = row.u_ParDat.iParType;
    }
    return out;
}

// The field may fill all 16 characters without a terminator, hence the bounded length. Trailing
// blanks are dropped so that a padded name equals the same name unpadded.
std::string Trimmed16(const char* text) {
    std::string s(text, strnlen(text, 16));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The PC's ZRLOG rows of a gateway's definitions (lStartTime 0): heads and parameters by log.
struct PcLog {
    ZRLOG head{};
    std::vector<ZRLOG> params;
};
// Reads the rows in one pass into copies. CheckUploadConsistency compares and later updates from
// this snapshot, so it still knows a log's old type and row count after the rows are gone.
std::map<int, PcLog> ReadPcLogs(const char* gateway) {
    std::map<int, PcLog> out;
    const std::string tail = "where szZRASysAdr = " + zrsql::QuoteField(gateway, 8) +
                             " AND lStartTime = 0 ORDER BY wLogNo ASC, byRecType ASC, iBlockType ASC, iBlockNo ASC, "
                             "iParNo ASC";
    ZRLOG_KEY0 key{};
    ZRLOG row{};
    for (short st = GetWhere("ZRLOG", 0, &key, sizeof key, &row, sizeof row, 9, tail); st == 0;
         st = DbRelGetC("ZRLOG", 0, &row, sizeof row, 6, 0)) {
        if (row.byRecType == 0) out[row.wLogNo].head = row;
        else out[row.wLogNo].params.push_back(row);
    }
    return out;
}

// Finds the description of one parameter for a controller's szDesId. The three numbers must match
// exactly while iGrp is only bounded from below, so the first row delivered is taken whatever its
// group.
bool Describe(const char* desId, const Numbers& n, ZRCDES* d) {
    struct {
        char desId[14];
        int16_t blockType, blockNo, parNo, group;
    } key{};
    std::memcpy(key.desId, desId, sizeof key.desId);
    char tail[300];
    std::snprintf(tail, sizeof tail,
                  "where szDesId = %s AND iBlockType = %d AND  iBlockNo = %d AND iParNo = %d AND iGrp >= %d",
                  zrsql::QuoteField(desId, 14).c_str(), n.blockType, n.blockNo, n.parNo, 0);
    return GetWhere("ZRCDES", 1, &key, sizeof key, d, sizeof *d, 9, tail) == 0;
}

bool ReadUnit(const char* address, NETCNF* unit) { return ReadFieldbusUnit(address, unit) == 0; }

// Converts the gateway's disk period to the unit of ZRLOG's lDelTime: a period of 15 becomes 900,
// and that is what the PC's row must hold to count as equal.
int32_t DiskSeconds(const ZRLOGDEF& h) { return h.u_StmDat.lDiskPeriod * 60; }

// Brings the PC's log n in line with the gateway's definition; false on an error.
bool UpdatePcLog(const char* gateway, const char* idCode, int n, const Conflict& c, const GatewayLog* g,
                 const PcLog* pc) {
    ZRTrace("HISTDEF032RemoveConflicts\n");
    if (c.wFlags & 1) {
        // The rows are deleted under the type the PC had, which can differ from the one written
        // below: a log of type 2 whose gateway definition has bFoodSafety set is removed as 2 and
        // created again as 3.
        const uint8_t type = pc ? pc->head.byLogType : 2;
        if (!DeleteLogSamplesAndRows(gateway, static_cast<uint16_t>(n), type)) return false;
    }
    // Without a gateway definition the deletion was the whole job. Returning here also matters for
    // idCode, which the caller then passes as a short literal that the fixed-length copy below
    // must not read.
    if (!g) return true;
    NETCNF unit{};
    if (!ReadUnit(g->head.u_StmDat.szZRCSysAdr, &unit) ||
        std::strncmp(unit.szZRCId, g->head.u_StmDat.szZRCId, sizeof unit.szZRCId) != 0)
        return true;  // the controller is not known as defined: the log stays as it is
    const uint8_t logType = g->head.u_StmDat.bFoodSafety ? 3 : 2;
    ZRLOG head{};
    std::memcpy(head.szZRASysAdr, gateway, 8);
    head.wLogNo = static_cast<uint16_t>(n);
    head.byLogType = logType;
    std::memcpy(head.szZRCSysAdr, g->head.u_StmDat.szZRCSysAdr, 8);
    ZRLOG_KEY0 key{};
    std::memcpy(key.szZRASysAdr, gateway, 8);
    key.byLogType = logType;
    key.wLogNo = static_cast<uint16_t>(n);
    std::memcpy(key.szZRCSysAdr, head.szZRCSysAdr, 8);
    ZRLOG found{};
    const bool exists = DbGetC("ZRLOG", 0, &key, sizeof key, &found, sizeof found, 5, 0) == 0;
    // An existing head is taken over whole and only the identity codes and the name are replaced,
    // so its other fields survive the update.
    if (exists) head = found;
    std::memcpy(head.u_LogStmDat.szZRAIdCode, idCode, sizeof head.u_LogStmDat.szZRAIdCode);
    std::memcpy(head.u_LogStmDat.szZRCIdCode, unit.szIdCode, sizeof head.u_LogStmDat.szZRCIdCode);
    std::memcpy(head.u_LogStmDat.szLogName, g->head.u_StmDat.szLogName, sizeof head.u_LogStmDat.szLogName);
    short st = exists ? DbUpdateC("ZRLOG", 0, &head, sizeof head) : DbInsertC("ZRLOG", 0, &head, sizeof head);
    // Parameters: changed ones get fresh texts and lDelTime, missing ones a row.
    std::vector<std::pair<Numbers, int32_t>> todo = c.changed;
    // Missing parameters join the changed ones with the gateway's period, so one loop handles
    // both. Whether a row is inserted or updated is decided by looking it up, not by the list it
    // came from.
    for (const Numbers& m : c.missing) todo.emplace_back(m, DiskSeconds(g->head));
    for (const auto& [num, delTime] : todo) {
        if (st != 0) break;
        ZRCDES d{};
        // A parameter without a description has no type or texts to store, so it is passed over
        // without failing the log.
        if (!Describe(unit.szDesId, num, &d)) continue;
        // The copy keeps the address, log type, log number and controller of the head's key; only
        // the parameter numbers and the record type are changed.
        ZRLOG_KEY0 pk = key;
        pk.iBlockType = num.blockType, pk.iBlockNo = num.blockNo, pk.iParNo = num.parNo;
        pk.byRecType = 1;
        ZRLOG p{};
        const bool has = DbGetC("ZRLOG", 0, &pk, sizeof pk, &p, sizeof p, 5, 0) == 0;
        if (!has) {
            p = ZRLOG{};
            p.byRecType = 1;
            std::memcpy(p.szZRASysAdr, gateway, 8);
            p.wLogNo = static_cast<uint16_t>(n);
            p.byLogType = logType;
            std::memcpy(p.szZRCSysAdr, head.szZRCSysAdr, 8);
            p.iBlockType = num.blockType, p.iBlockNo = num.blockNo, p.iParNo = num.parNo;
        }
        p.lDelTime = delTime;
        p.u_ParStmDat.byParType = d.byParType;
        std::memcpy(p.u_ParStmDat.szParText, d.szParText, 32);
        std::memcpy(p.u_ParStmDat.szParDefText, d.szParDefText, 32);
        st = has ? DbUpdateC("ZRLOG", 0, &p, sizeof p) : DbInsertC("ZRLOG", 0, &p, sizeof p);
    }
    // The head and all parameters share st, and the loop stops at the first failure, so the status
    // reported is that of the write that failed.
    if (st != 0) {
        ReportDatabaseError("ZRLOG", st, MODULE_UPDATE, __LINE__);
        return false;
    }
    return true;
}

}  // namespace

// Compares first and writes later: until the user agrees, only the conflict list and the marks in
// g_LogInconsistency change. Returns 0 when nothing differs or the update succeeded, 1 when the
// user declines, and 2 when an update fails.
int CheckUploadConsistency(HWND dialog, UploadContext* upload) {
    char gateway[8] = {};
    // Seven characters are copied into a zeroed buffer of eight, so the address is always
    // terminated.
    std::memcpy(gateway, upload->address, 7);
    SetDlgItemText(dialog, 901, HistdefText(494).c_str());
    std::map<int, GatewayLog> gw = ReadGatewayLogs(gateway);
    const std::map<int, PcLog> pc = ReadPcLogs(gateway);
    std::map<int, Conflict> conflicts;
    Pgrs000SetPos(0);
    Pgrs000SetRange(static_cast<int16_t>(pc.size() + gw.size()));
    int severity = 0;
    auto atLeast = [&](int s) { severity = std::max(severity, s); };
    std::map<int, bool> matched;
    // The PC's logs against the gateway's.
    for (const auto& [n, p] : pc) {
        // Numbers outside 1 to 170 are left out of the check and never index g_LogInconsistency.
        if (n < 1 || n > 170) continue;
        auto g = gw.find(n);
        Conflict& c = conflicts[n];
        const bool food = g != gw.end() && g->second.head.u_StmDat.bFoodSafety;
        const bool otherController =
            g != gw.end() && std::strncmp(g->second.head.u_StmDat.szZRCSysAdr, p.head.szZRCSysAdr, 8) != 0;
        const bool otherType = g != gw.end() && ((food && p.head.byLogType == 2) || (!food && p.head.byLogType == 3));
        if (g == gw.end() || otherController || otherType) {
            // Such a log is not entered in matched. If the gateway does define it, the second loop
            // therefore meets it again and adds the head and all its parameters, so that it is
            // rebuilt after the deletion.
            c.wFlags = 1;
            if (otherController) g_LogInconsistency[n] |= 0x10;
            if (otherType) g_LogInconsistency[n] |= 0x20;
            atLeast(2);
            continue;
        }
        matched[n] = true;
        Pgrs000StepPos(1);
        const GatewayLog& def = g->second;
        if (Trimmed16(def.head.u_StmDat.szLogName) != Trimmed16(p.head.u_LogStmDat.szLogName)) {
            c.wFlags |= 2;
            g_LogInconsistency[n] |= 0x01;
            atLeast(1);
        }
        NETCNF unit{};
        const bool known = ReadUnit(def.head.u_StmDat.szZRCSysAdr, &unit);
        std::map<Numbers, bool> onPc;
        for (const ZRLOG& row : p.params) {
            const Numbers num{row.iBlockType, row.iBlockNo, row.iParNo};
            // Noted before any test, so that a row found obsolete or different below is not listed
            // as missing as well.
            onPc[num] = true;
            auto it = def.params.find(num);
            ZRCDES d{};
            const bool described = known && Describe(unit.szDesId, num, &d) &&
                                   std::strncmp(d.szParText, row.u_ParStmDat.szParText, 32) == 0;
            if (it == def.params.end() || !described) {
                // A row whose lDelTime is already 0 needs no change, so it raises no conflict even
                // if the gateway does not define the parameter.
                if (row.lDelTime != 0) {
                    g_LogInconsistency[n] |= 0x02;
                    c.changed.emplace_back(num, 0);
                    c.wFlags |= 4;
                    atLeast(2);
                }
                continue;
            }
            // Only the low byte of the gateway's type is compared, as the PC stores a single byte:
            // 0x0103 matches 3.
            const bool sameType = (it->second & 0xFF) == row.u_ParStmDat.byParType;
            if (DiskSeconds(def.head) != row.lDelTime || !sameType) {
                // Mark 0x04 means that only the interval differs, such as 600 on the PC against
                // 900. A row with lDelTime 0 or another type gets 0x02, like a missing parameter.
                g_LogInconsistency[n] |= row.lDelTime != 0 && sameType ? 0x04 : 0x02;
                c.changed.emplace_back(num, DiskSeconds(def.head));
                c.wFlags |= 4;
                atLeast(1);
            }
        }
        for (const auto& [num, type] : def.params) {
            if (onPc.count(num)) continue;
            g_LogInconsistency[n] |= 0x02;
            c.missing.push_back(num);
            c.wFlags |= 4;
            atLeast(1);
        }
        ZRTrace("LogNo %d, lpUplErrTab[wWorkLogNo].wFlags %d\n", n, c.wFlags);
    }
    // The gateway's logs the PC does not have.
    for (const auto& [n, def] : gw) {
        if (n < 1 || n > 170 || matched.count(n)) continue;
        Conflict& c = conflicts[n];
        // Logs already due for replacement carry mark 0x10 or 0x20 from the first loop; 0x08 is
        // kept for logs the PC lacks altogether.
        if (!(c.wFlags & 1)) g_LogInconsistency[n] |= 0x08;
        c.wFlags |= 6;
        for (const auto& [num, type] : def.params) c.missing.push_back(num);
        atLeast(1);
        Pgrs000StepPos(1);
    }
    if (severity == 0) return 0;
    std::string text = HistdefText(551) + "\n" + HistdefText(552) + "\n\n";
    const bool empty = upload->totalMemory == upload->availableMemory;
    if (severity == 2) {
        const long total = upload->totalMemory / 1024, avail = upload->availableMemory / 1024;
        // With 65536 in total and 49152 available the values become 64 and 48, giving 25 %. The
        // test guards against dividing by zero when the total is below 1024.
        const long used = total > 0 ? (total - avail) * 100 / total : 0;
        char line[200];
        std::snprintf(line, sizeof line, "Used space: %ld %%, %s\n", used, used == 0 ? HistdefText(559).c_str() : "");
        text += line;
        text += HistdefText(empty ? 558 : 553) + "\n\n";
    }
    text += HistdefText(554);
    const UINT icon = severity == 2 && empty ? (MB_ICONSTOP | MB_TOPMOST) : MB_ICONQUESTION;
    if (MessageBox(dialog, text.c_str(), "", MB_YESNO | MB_SYSTEMMODAL | icon) != IDYES) return 1;
    // The rows each log's update touches: the PC's rows of a replaced log,
    // then the changed and the missing parameters.
    auto rowsOf = [&](int n, const Conflict& c) {
        auto p = pc.find(n);
        // A replaced log counts its old head and parameters too: with 8 parameters on the PC and
        // 10 on the gateway this gives 1 + 8 + 10 = 19.
        const size_t replaced = (c.wFlags & 1) && p != pc.end() ? 1 + p->second.params.size() : 0;
        return static_cast<int>(replaced + c.changed.size() + c.missing.size());
    };
    int rows = 0;
    for (const auto& [n, c] : conflicts)
        if (c.wFlags) rows += rowsOf(n, c);
    Pgrs000SetPos(0);
    Pgrs000SetRangeLong(rows);
    const std::string recreating = HistdefText(495);
    for (const auto& [n, c] : conflicts) {
        if (!c.wFlags) continue;
        SetDlgItemText(dialog, 901, (recreating + " " + std::to_string(n)).c_str());
        auto g = gw.find(n);
        auto p = pc.find(n);
        if (!UpdatePcLog(gateway, g != gw.end() ? g->second.head.u_StmDat.szZRAIdCode : "", n, c,
                         g != gw.end() ? &g->second : nullptr, p != pc.end() ? &p->second : nullptr))
            return 2;
        Pgrs000StepPos(static_cast<int16_t>(rowsOf(n, c)));
    }
    // The marks are cleared only after every log was updated. After a refusal or a failed update
    // they stay set.
    std::memset(g_LogInconsistency, 0, sizeof g_LogInconsistency);
    return 0;
}
