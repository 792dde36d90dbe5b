// A system manager's log configuration as its upload worker delivers it, page
// by page: every logged point becomes a definition row and a log row, with a
// head row of each per log group; at the end the rows are stored as new, or
// merged with the stored ones (the user asked when their structure changed),
// and changed names are written through to the stored rows.
#include <cstring>
#include <cwctype>
#include <memory>

#include "SqlText.h"
#include "WideText.h"
#include "UnitLink/Commands.h"
#include "ZR2LOGC.h"
#include "ZR32.h"

namespace {

// The texts stand at odd addresses inside packed rows: read bytewise.
bool SameWide(const char16_t* a, const char16_t* b, size_t max) {
    for (size_t i = 0; i < max; ++i) {
        char16_t ca, cb;
        std::memcpy(&ca, a + i, sizeof ca);
        std::memcpy(&cb, b + i, sizeof cb);
        if (std::towlower(ca) != std::towlower(cb)) return false;
        if (!ca) return true;
    }
    return true;
}

// Rows equal in everything but the log type (byte 17).
bool SameLogRow(const ZR2LOG& a, const ZR2LOG& b) {
    const auto* x = reinterpret_cast<const uint8_t*>(&a);
    const auto* y = reinterpret_cast<const uint8_t*>(&b);
    return std::memcmp(x, y, 17) == 0 && std::memcmp(x + 18, y + 18, sizeof a - 18) == 0;
}

std::vector<ZR2LOG> ReadLogRows(const char* table, uint32_t unit) {
    std::vector<ZR2LOG> rows;
    ZR2LOG row{};
    ZR2LOG_KEY0 key{};
    key.uVirAddr = unit;
    DbExRequest r = MakeExRequest(1, FormatText("where uVirAddr=%u ORDER BY uniqueId,byRecType", unit));
    DbStatus st = DbGetCEx(table, 0, &key, sizeof key, &row, sizeof row, 5, 0, &r);
    while (st == 0) {
        rows.push_back(row);
        st = DbRelGetC(table, 0, &row, sizeof row, 6, 0);
    }
    return rows;
}

void RunStatement(const char* table, const std::string& text, void* record, short length) {
    ZRTrace("%s", text.c_str());
    DbExRequest r = MakeExRequest(1, text);
    DbUpdateCEx(table, 0, record, length, &r);
}

}  // namespace

uint16_t ZR2MsgServer::NumberPoint(bool controller, uint16_t key, bool& appendHeads) {
    appendHeads = false;
    auto both = [&](uint16_t k) -> uint16_t {
        auto c = m_controllerPoints.find(k), o = m_otherPoints.find(k);
        if (c != m_controllerPoints.end() && o != m_otherPoints.end())
            return c->second > o->second ? ++c->second : ++o->second;
        if (c != m_controllerPoints.end()) return ++c->second;
        if (o != m_otherPoints.end()) return ++o->second;
        return 0;
    };
    if (controller) {
        const bool inC = m_controllerPoints.count(key) != 0, inO = m_otherPoints.count(key) != 0;
        if (inC) return both(key);
        appendHeads = true;
        if (inO) {
            const uint16_t n = ++m_otherPoints[key];
            m_controllerPoints[key] = n;
            return n;
        }
        m_controllerPoints[key] = 1;
        return 1;
    }
    if (!m_firstGroupSeen) {
        m_otherKey = key;
        appendHeads = true;
        auto c = m_controllerPoints.find(key);
        const uint16_t n = c != m_controllerPoints.end() ? ++c->second : 1;
        m_otherPoints[key] = n;
        m_firstGroupSeen = true;
        return n;
    }
    return both(m_otherKey);
}

LRESULT ZR2MsgServer::OnScConfigPage(WPARAM, LPARAM lParam) {
    SetJobState(2);
    std::unique_ptr<ulk::ReadHistoryConfigResponse> page(reinterpret_cast<ulk::ReadHistoryConfigResponse*>(lParam));
    if (!page) return 0;
    m_status.total = static_cast<uint16_t>(m_status.total + 4 * page->records.size());
    std::string unitName = page->unit_name.substr(0, 16);
    for (const HistoryCfgRecord& p : page->records) {
        ++m_status.done;
        const uint32_t kind = static_cast<uint32_t>(p.nodetype);
        // The point's values: A mod, B point, C cid, D vid, E pnum; its unique id hist_index.
        const uint32_t a = static_cast<uint32_t>(p.mod), b = static_cast<uint32_t>(p.point);
        const uint32_t c = static_cast<uint32_t>(p.cid), d = static_cast<uint32_t>(p.vid);
        if (kind != 16 && a == 0 && b == 0 && kind != 6 && kind != 255) continue;
        if (kind == 16 && ((c == 0 && d == 0) || p.node == 0)) continue;

        ZR2LOGDF def{};
        def.byRecType = 0;
        def.uVirAddr = m_unit.uVirAddr;
        def.wSMDid = m_deviceNumber;
        def.wLogGrp = kind == 16 ? static_cast<uint16_t>(p.node) : 0;
        def.wGrpCid = static_cast<uint16_t>(kind);
        def.byLogType = 1;
        CopyWide(def.u_StmDat.szSiteName, sizeof def.u_StmDat.szSiteName / sizeof(char16_t), m_unit.szName);
        PutWide(def.u_StmDat.szDeviceName, sizeof def.u_StmDat.szDeviceName / sizeof(char16_t), unitName);
        std::string group = p.devicename.substr(0, 32);
        if (group.empty()) {
            const uint16_t model = m_uploading.GetVersionWord();
            group = model == 2 ? "CS617" : model == 1 ? "SC617" : model == 3 ? "SC717" : "";
        }
        PutWide(def.u_StmDat.szLogGrpName, sizeof def.u_StmDat.szLogGrpName / sizeof(char16_t), group);
        def.u_StmDat.iUSType = kFamilySC;
        def.u_StmDat.lDiskPeriod = 525600;
        def.u_StmDat.fStarted = 1;
        def.u_StmDat.wLogDid = m_deviceNumber;

        ZR2LOG log = LogRowOf(def, def.wGrpCid);

        bool heads = false;
        const uint16_t number = NumberPoint(kind == 16, def.wLogGrp, heads);
        if (heads) {
            m_newDefinitions.push_back(def);
            m_newLogRows.push_back(log);
        }
        ++m_status.done;
        ZR2LOGDF point = def;
        std::memset(point.byTBD, 0, sizeof point.byTBD);
        point.byRecType = 1;
        point.wLogProb = number;
        const uint16_t cid = static_cast<uint16_t>(kind == 16 ? c : kind == 6 ? static_cast<uint32_t>(p.pnum) : a);
        const uint16_t vid = static_cast<uint16_t>(kind == 16 ? d : b);
        point.wCid = cid;
        point.wVid = vid;
        point.UniqueId = p.hist_index;
        ZR2LOG line = log;
        std::memset(&line.u_LogStmDat, 0, sizeof line.u_LogStmDat);
        line.byRecType = 1;
        line.wLogProbe = number;
        line.wCid = cid;
        line.wVid = vid;
        line.UniqueId = p.hist_index;
        line.lDelTime = 1;
        PutWide(line.u_ParStmDat.szParText, sizeof line.u_ParStmDat.szParText / sizeof(char16_t), p.name.substr(0, 32));
        m_newDefinitions.push_back(point);
        m_newLogRows.push_back(line);
    }
    return 0;
}

LRESULT ZR2MsgServer::OnScConfigEnd(WPARAM, LPARAM) {
    PumpWaitingMessages();
    SetJobState(1);
    const uint32_t unit = m_unit.uVirAddr;
    m_storedDefinitions.clear();
    ZR2LOGDF def{};
    ZR2LOGDF_KEY0 key{};
    key.uVirAddr = unit;
    DbExRequest r = MakeExRequest(1, FormatText("where uVirAddr=%u ", unit));
    DbStatus st = DbGetCEx("ZR2LOGDF", 0, &key, sizeof key, &def, sizeof def, 5, 0, &r);
    while (st == 0) {
        m_storedDefinitions.push_back(def);
        st = DbRelGetC("ZR2LOGDF", 0, &def, sizeof def, 6, 0);
    }
    m_parameterIndex.clear();
    m_storedLogRows = ReadLogRows("ZR2LOG", unit);
    for (const ZR2LOG& row : m_storedLogRows)
        if (row.byRecType == 1) m_parameterIndex[decltype(row.UniqueId){row.UniqueId}] = row;
    if (!m_storedDefinitions.empty() && !m_newDefinitions.empty() && !m_storedLogRows.empty() && !m_newLogRows.empty())
        MergeDefinitions();
    else
        InsertNewDefinitions();
    EndUpload();
    return 0;
}

LRESULT ZR2MsgServer::OnScUploadAbort(WPARAM, LPARAM) {
    EndUpload();
    return 1;
}

void ZR2MsgServer::EndUpload() {
    m_firstGroupSeen = false;
    m_otherKey = 0;
    m_controllerPoints.clear();
    m_otherPoints.clear();
    SetJobState(6);
    RunJobOperation(0);
    m_logOnHandle = 0;
    m_newDefinitions.clear();
    m_newLogRows.clear();
    m_storedDefinitions.clear();
    m_storedLogRows.clear();
    m_parameterIndex.clear();
}

void ZR2MsgServer::InsertNewDefinitions() {
    PumpWaitingMessages();
    DBZR2Log log;
    for (size_t i = 0; i < m_newLogRows.size(); ++i) {
        ++m_status.done;
        ZR2LOG row = m_newLogRows[i];
        if (log.Insert("ZR2LOG", 0, &row, sizeof row, this) == 0 && i < m_newDefinitions.size())
            DbInsertC("ZR2LOGDF", 0, &m_newDefinitions[i], sizeof(ZR2LOGDF));
    }
    auto row = std::make_unique<ZR2LOGCL>();
    row->uVirAddr = m_unit.uVirAddr;
    row->wSMDid = m_deviceNumber;
    DbInsertC("ZR2LOGCL", 0, row.get(), sizeof *row);
}

void ZR2MsgServer::MergeDefinitions() {
    const uint32_t unit = m_unit.uVirAddr;
    bool structureSame = m_storedLogRows.size() == m_newLogRows.size();
    bool namesSame = true;
    PumpWaitingMessages();
    SetJobState(1);
    DBZR2Log log;
    {
        DbExRequest r = MakeExRequest(2, " delete from zr2logtm", "ZR2Log");
        DbDeleteCEx("ZR2LOG", 2, &r);
    }
    for (ZR2LOG row : m_newLogRows) log.Insert("ZR2LOGTM", 0, &row, sizeof row, this);
    std::vector<ZR2LOG> ordered = ReadLogRows("ZR2LOGTM", unit);

    if (m_storedLogRows.size() != ordered.size()) {
        structureSame = false;
    } else {
        for (size_t i = 0; i < ordered.size(); ++i) {
            const ZR2LOG& s = m_storedLogRows[i];
            const ZR2LOG& n = ordered[i];
            if (SameLogRow(s, n)) {
                if (n.byRecType == 1 && n.wLogGrp == 0) {
                    ZR2LOGDF found{};
                    ZR2LOGDF_KEY1 k{unit, 0, 0, 1};
                    DbExRequest r = MakeExRequest(
                        1, FormatText("where uVirAddr = %u AND wGrpCid=%d AND wLogGrp=%d AND wCid=%d AND wVid=%d AND "
                                      "UniqueId=%d AND byRecType= %d",
                                      unit, n.wLogDid, 100, n.wCid, n.wVid, n.UniqueId, 1));
                    if (DbGetCEx("ZR2LOGDF", 1, &k, sizeof k, &found, sizeof found, 5, 0, &r) == 0) {
                        structureSame = false;
                        break;
                    }
                }
                continue;
            }
            if (s.wSMDid != n.wSMDid || s.wLogDid != n.wLogDid || s.wCid != n.wCid || s.wVid != n.wVid ||
                s.UniqueId != n.UniqueId) {
                structureSame = false;
                break;
            }
            if (!SameWide(s.u_LogStmDat.szSiteName, n.u_LogStmDat.szSiteName, 33) ||
                !SameWide(s.u_LogStmDat.szDeviceName, n.u_LogStmDat.szDeviceName, 17) ||
                !SameWide(s.u_LogStmDat.szLogGrpName, n.u_LogStmDat.szLogGrpName, 33))
                namesSame = false;
        }
    }

    if (!structureSame) {
        const std::string text = CollectorText(1059) + "\n\n" + CollectorText(202) + "\n\n" + CollectorText(203);
        CWnd* main = AfxGetMainWnd();
        const int answer = ::MessageBox(main ? main->GetSafeHwnd() : nullptr, text.c_str(), CollectorText(200).c_str(),
                                        MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL | MB_TOPMOST);
        if (answer == IDYES) {
            DbExRequest heads = MakeExRequest(1, FormatText("WHERE uVirAddr = %u AND byRectype = %d ", unit, 0));
            DbDeleteCEx("ZR2LOG", 0, &heads);
            std::map<int32_t, ZR2LOG> index = m_parameterIndex;
            size_t i = 0;
            for (; i < ordered.size() && !index.empty(); ++i) {
                ZR2LOG row = ordered[i];
                if (row.byRecType == 0) {
                    log.Insert("ZR2LOG", 0, &row, sizeof row, this);
                } else if (row.byRecType == 1) {
                    auto it = index.find(decltype(row.UniqueId){row.UniqueId});
                    if (it == index.end()) {
                        log.Insert("ZR2LOG", 0, &row, sizeof row, this);
                        continue;
                    }
                    if (!SameLogRow(row, it->second)) {
                        DbExRequest del = MakeExRequest(
                            1, FormatText("WHERE uVirAddr = %u AND UniqueId=%d", unit, it->second.UniqueId));
                        DbDeleteCEx("ZR2LOG", 0, &del);
                        row.byLogType = it->second.byLogType;
                        log.Insert("ZR2LOG", 0, &row, sizeof row, this);
                    }
                    index.erase(it);
                }
            }
            for (; i < ordered.size(); ++i) {
                ZR2LOG row = ordered[i];
                log.Insert("ZR2LOG", 0, &row, sizeof row, this);
            }
            for (auto& [id, row] : index) {
                DbExRequest del = MakeExRequest(
                    1, FormatText("WHERE uVirAddr = %u AND UniqueId=%d AND byRectype = %d ", unit, id, 1));
                DbDeleteCEx("ZR2LOG", 0, &del);
            }
            for (ZR2LOGDF& d : m_newDefinitions) {
                const char* group100 = d.wLogGrp == 0 ? " OR wLogGrp=100" : "";
                ZR2LOGDF found{};
                ZR2LOGDF_KEY1 k{unit, 0, 0, d.byRecType};
                const std::string tail =
                    d.byRecType == 1
                        ? FormatText("where uVirAddr = %u AND wGrpCid=%d AND (wLogGrp=%d %s)AND wCid=%d AND wVid=%d AND "
                                     "UniqueId=%d AND byRecType= %d ORDER BY wLogGrp DESC",
                                     unit, d.wGrpCid, d.wLogGrp, group100, d.wCid, d.wVid, d.UniqueId, 1)
                        : FormatText("where uVirAddr = %u AND wGrpCid=%d AND (wLogGrp=%d %s)AND byRecType= %d ORDER BY "
                                     "wLogGrp DESC",
                                     unit, d.wGrpCid, d.wLogGrp, group100, 0);
                DbExRequest r = MakeExRequest(1, tail);
                if (DbGetCEx("ZR2LOGDF", 1, &k, sizeof k, &found, sizeof found, 5, 0, &r) != 0) continue;
                const auto* x = reinterpret_cast<const uint8_t*>(&found);
                const auto* y = reinterpret_cast<const uint8_t*>(&d);
                if (d.byRecType == 1 && std::memcmp(x, y, 17) == 0 && found.UniqueId == d.UniqueId)
                    d.byLogType = found.byLogType;
                if (d.byRecType == 0 && std::memcmp(x, y, 22) == 0)
                    d.u_StmDat.lTimeToCollect = found.u_StmDat.lTimeToCollect;
            }
            DbExRequest all = MakeExRequest(1, FormatText("where uVirAddr = %u ", unit));
            DbDeleteCEx("ZR2LOGDF", 1, &all);
            for (ZR2LOGDF& d : m_newDefinitions) DbInsertC("ZR2LOGDF", 0, &d, sizeof d);
        }
    }

    if (!namesSame) {
        for (size_t i = 0; i < ordered.size() && i < m_storedLogRows.size() && !m_parameterIndex.empty(); ++i) {
            const ZR2LOG& n = ordered[i];
            const ZR2LOG& s = m_storedLogRows[i];
            if (SameLogRow(n, s)) continue;
            if (n.wSMDid != s.wSMDid || n.wLogGrp != s.wLogGrp || n.wLogProbe != s.wLogProbe || n.wLogDid != s.wLogDid ||
                n.wCid != s.wCid || n.wVid != s.wVid || n.uVirAddr != s.uVirAddr || n.UniqueId != s.UniqueId)
                continue;
            ZR2LOG record = n;
            // Names come from the unit: they go into the statements escaped.
            if (n.byRecType == 1) {
                if (SameWide(n.u_ParStmDat.szParDefText, s.u_ParStmDat.szParDefText, 33) &&
                    SameWide(n.u_ParStmDat.szParText, s.u_ParStmDat.szParText, 33))
                    continue;
                const std::string def = zrsql::EscapeText(NarrowText(n.u_ParStmDat.szParDefText, 33));
                const std::string text = zrsql::EscapeText(NarrowText(n.u_ParStmDat.szParText, 33));
                const char* format =
                    "UPDATE %s SET  u_ParStmDat_szParDefText = '%s', u_ParStmDat_szParText='%s'where byRecType = 1 and "
                    "uVirAddr = %u and wLogGrp = %u and wLogProbe = %u and wLogDid = %u and byLogType = %u and UniqueId "
                    "= %u and wSMDid = %u and wCid = %u and wVid = %u";
                for (const std::string& table : {std::string("ZR2LOG"), "ZR2LOG_" + std::to_string(unit)})
                    RunStatement("ZR2LOG",
                                 FormatText(format, table.c_str(), def.c_str(), text.c_str(), n.uVirAddr, n.wLogGrp,
                                            n.wLogProbe, n.wLogDid, n.byLogType, static_cast<uint32_t>(n.UniqueId),
                                            n.wSMDid, n.wCid, n.wVid),
                                 &record, sizeof record);
            } else if (n.byRecType == 0) {
                const std::string site = zrsql::EscapeText(NarrowText(n.u_LogStmDat.szSiteName, 33));
                const std::string group = zrsql::EscapeText(NarrowText(n.u_LogStmDat.szLogGrpName, 33));
                const std::string device = zrsql::EscapeText(NarrowText(n.u_LogStmDat.szDeviceName, 17));
                RunStatement("ZR2LOGDF",
                             FormatText("UPDATE ZR2LOGDF SET  u_StmDat_szSiteName = '%s', u_StmDat_szLogGrpName='%s',"
                                        "u_StmDat_szDeviceName='%s' where byRecType = 0 and uVirAddr = %u and wLogGrp = "
                                        "%u and wLogProb = %u and wGrpCid = %u and byLogType = %u and UniqueId = %u and "
                                        "wSMDid = %u and wCid = %u and wVid = %u",
                                        site.c_str(), group.c_str(), device.c_str(), n.uVirAddr, n.wLogGrp, n.wLogProbe,
                                        n.wLogDid, n.byLogType, static_cast<uint32_t>(n.UniqueId), n.wSMDid, n.wCid,
                                        n.wVid),
                             &record, sizeof record);
                const char* format =
                    "UPDATE %s SET  u_LogStmDat_szSiteName = '%s', u_LogStmDat_szLogGrpName='%s',"
                    "u_LogStmDat_szDeviceName='%s' where byRecType = 0 and uVirAddr = %u and wLogGrp = %u and wLogProbe "
                    "= %u and wLogDid = %u and byLogType = %u and UniqueId = %u and wSMDid = %u and wCid = %u and wVid = "
                    "%u";
                for (const std::string& table : {std::string("ZR2LOG"), "ZR2LOG_" + std::to_string(unit)})
                    RunStatement("ZR2LOG",
                                 FormatText(format, table.c_str(), site.c_str(), group.c_str(), device.c_str(),
                                            n.uVirAddr, n.wLogGrp, n.wLogProbe, n.wLogDid, n.byLogType,
                                            static_cast<uint32_t>(n.UniqueId), n.wSMDid, n.wCid, n.wVid),
                                 &record, sizeof record);
            }
        }
    }
}
