// The definitions of a unit's log groups as the store window writes them
// from the job's unit definition records, the removal of groups that the
// unit no longer has, and the consistency pass of the stored definitions
// against the unit's checksums with the site-name update.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ServiceMessage.h"
#include "SqlText.h"
#include "ZR2LOGC.h"
#include "ZR32.h"
#include "WideText.h"
#include "ZRCommon.h"

namespace {

constexpr WORD kCheck = 2510;

template <typename T>
T Get(const uint8_t* r, size_t at) {
    T v;
    std::memcpy(&v, r + at, sizeof v);
    return v;
}

}  // namespace

struct DBZR2LogBackup::Definition {
    ZR2LOGDF head{};
    std::vector<ZR2LOGDF> points;
    ZR2LOG logHead{};
    std::vector<ZR2LOG> lines;
    int32_t checksum = 0;
};

DBZR2LogBackup::Definition DBZR2LogBackup::Build(const uint8_t* r) const {
    Definition d;
    const UnitCollectRequest& unit = m_job->CurrentUnit();
    ZR2LOGDF& h = d.head;
    h.byRecType = 0;
    h.uVirAddr = unit.uVirAddr;
    h.wSMDid = m_job->DeviceNumber();
    h.wLogGrp = Get<uint16_t>(r, 4);
    h.wGrpCid = Get<uint16_t>(r, 86);
    h.byLogType = r[73];
    h.u_StmDat.wLogDid = Get<uint16_t>(r, 100);
    CopyWide(h.u_StmDat.szSiteName, sizeof h.u_StmDat.szSiteName / sizeof(char16_t), unit.szName);
    CopyWide(h.u_StmDat.szDeviceName, sizeof h.u_StmDat.szDeviceName / sizeof(char16_t), m_job->UnitName());
    std::memcpy(h.u_StmDat.szLogGrpName, r + 6, 64);
    char version[20];
    FormatUnitVersion(version, sizeof version, static_cast<char>(m_job->InfoIdent().extra),
                      static_cast<uint16_t>(m_job->InfoIdent().status));
    const std::string id = std::string(m_job->InfoIdent().deviceId, strnlen(m_job->InfoIdent().deviceId, 8)) + " " + version;
    std::memcpy(h.u_StmDat.szZRCId, id.c_str(), std::min(id.size(), sizeof h.u_StmDat.szZRCId - 1));
    h.u_StmDat.iUSType = kFamilySM;
    h.u_StmDat.lLogInterval = Get<int32_t>(r, 74);
    h.u_StmDat.wLogPeriod = Get<uint16_t>(r, 82);
    h.u_StmDat.lDiskPeriod = m_keepMinutes;
    h.u_StmDat.fStarted = r[72] == 2 ? 1 : 0;
    h.u_StmDat.lCheckSum = Get<int32_t>(r, 96);
    d.checksum = h.u_StmDat.lCheckSum;

    d.logHead = LogRowOf(h, h.u_StmDat.wLogDid);

    const int count = std::min<int>(r[102], 10);
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = r + 103 + 38 * i;
        ZR2LOGDF p{};
        p.byRecType = 1;
        p.uVirAddr = h.uVirAddr;
        p.wSMDid = h.wSMDid;
        p.wLogGrp = h.wLogGrp;
        p.wLogProb = Get<uint16_t>(e, 36);
        p.wGrpCid = h.wGrpCid;
        p.wCid = Get<uint16_t>(e, 0);
        p.wVid = Get<uint16_t>(e, 2);
        p.byLogType = h.byLogType;
        d.points.push_back(p);
        ZR2LOG line = LogRowOf(p, h.u_StmDat.wLogDid);
        line.UniqueId = 0;
        char text[33] = {};
        std::memcpy(text, e + 4, 32);
        WCHAR wide[40] = {};
        ZRAnsi2Unic(text, wide);
        for (size_t k = 0; k < 32 && wide[k]; ++k) line.u_ParStmDat.szParText[k] = static_cast<char16_t>(wide[k]);
        d.lines.push_back(line);
    }
    return d;
}

void DBZR2LogBackup::InsertLogRows(const Definition& d) {
    DBZR2Log log;
    ZR2LOG head = d.logHead;
    log.Insert("ZR2LOG", 0, &head, sizeof head, m_job);
    for (ZR2LOG line : d.lines) log.Insert("ZR2LOG", 0, &line, sizeof line, m_job);
}

void DBZR2LogBackup::UpdateCollectState(const Definition& d) {
    const uint16_t g = d.head.wLogGrp;
    ZR2LOGCL row{};
    uint32_t key = d.head.uVirAddr;
    if (DbGetC("ZR2LOGCL", 0, &key, sizeof key, &row, sizeof row, 5, 0) == 0) {
        if (g >= 1 && g <= kZR2LogGroups) row.lTimeToCollect[g - 1] = 0;
        row.lCheckTime = 0;
        RecomputeNextCollection(row);
        DbUpdateC("ZR2LOGCL", 0, &row, sizeof row);
        return;
    }
    row = ZR2LOGCL{};
    row.uVirAddr = d.head.uVirAddr;
    row.wSMDid = d.head.wSMDid;
    row.lCheckTime = d.checksum;
    DbInsertC("ZR2LOGCL", 0, &row, sizeof row);
    ZR2LOGDF head{};
    ZR2LOGDF_KEY1 hk{row.uVirAddr, 0, 0, 0};
    DbExRequest r = MakeExRequest(
        1, FormatText("where uVirAddr = %u AND byRecType = 0 AND u_StmDat_lTimeToCollect > 0", row.uVirAddr),
        "ZR2LOGDF");
    row.lNextTimeToCollect = DbGetCEx("ZR2LOGDF", 1, &hk, sizeof hk, &head, sizeof head, 5, 0, &r) == 0 ? 1 : 0;
    DbUpdateC("ZR2LOGCL", 0, &row, sizeof row);
}

void DBZR2LogBackup::WriteNewDefinition(const uint8_t* record) {
    Definition d = Build(record);
    DbInsertC("ZR2LOGDF", 0, &d.head, sizeof d.head);
    for (ZR2LOGDF& p : d.points) DbInsertC("ZR2LOGDF", 0, &p, sizeof p);
    UpdateCollectState(d);
    InsertLogRows(d);
}

void DBZR2LogBackup::WriteDefinition(const uint8_t* record, bool update) {
    Definition d = Build(record);
    InsertLogRows(d);
    auto write = [&](ZR2LOGDF& row) {
        ZR2LOGDF stored{};
        ZR2LOGDF_KEY0 k{row.uVirAddr, row.byLogType, row.wLogGrp, row.wLogProb, row.byRecType};
        if (update && DbGetC("ZR2LOGDF", 0, &k, sizeof k, &stored, sizeof stored, 5, 0) == 0)
            DbUpdateC("ZR2LOGDF", 0, &row, sizeof row);
        else
            DbInsertC("ZR2LOGDF", 0, &row, sizeof row);
    };
    write(d.head);
    for (ZR2LOGDF& p : d.points) write(p);
    UpdateCollectState(d);
}

void DBZR2LogBackup::CompareAndWriteDefinition(const uint8_t* record) {
    Definition d = Build(record);
    DBZR2Log log;
    const uint32_t unit = d.head.uVirAddr;
    const uint16_t g = d.head.wLogGrp;
    bool changed = false;
    // The head of the sample rows.
    ZR2LOG stored{};
    ZR2LOG_KEY1 hk{unit, g, 0, 0, 0};
    const bool found = log.Get("ZR2LOG", 1, &hk, sizeof hk, &stored, sizeof stored, 5, 0, m_job) == 0;
    if (found && stored.byLogType == d.logHead.byLogType && stored.wLogDid == d.logHead.wLogDid) {
        log.Update("ZR2LOG", 1, &d.logHead, sizeof d.logHead, m_job);
    } else {
        changed = true;
        if (found) DbDeleteC("ZR2LOG", 1);
        DbInsertC("ZR2LOG", 1, &d.logHead, sizeof d.logHead);
    }
    // The parameter lines.
    for (uint16_t p = 1; p <= 10; ++p) {
        ZR2LOG line{};
        ZR2LOG_KEY1 lk{unit, g, p, 0, 1};
        const bool exists = log.Get("ZR2LOG", 1, &lk, sizeof lk, &line, sizeof line, 5, 0, m_job) == 0;
        const ZR2LOG* entry = nullptr;
        for (const ZR2LOG& l : d.lines)
            if (l.wLogProbe == p) entry = &l;
        if (entry) {
            if (exists && (line.wCid != entry->wCid || line.wVid != entry->wVid || line.byLogType != entry->byLogType)) {
                changed = true;
                DbExRequest r = MakeExRequest(
                    1, FormatText(" where uVirAddr = %u AND wLogGrp =  %ld AND wLogProbe = %ld AND lStartTime >= %ld "
                                  "AND byRecType = %ld",
                                  unit, static_cast<long>(g), static_cast<long>(p), 0L, 1L));
                DbDeleteCEx("ZR2LOG", 1, &r);
            }
            ZR2LOG write = *entry;
            if (exists && !changed)
                DbUpdateC("ZR2LOG", 1, &write, sizeof write);
            else
                log.Insert("ZR2LOG", 1, &write, sizeof write, m_job);
        } else if (exists) {
            // A point the unit no longer logs keeps its samples; its line is marked.
            line.lDelTime = 0;
            DbUpdateC("ZR2LOG", 1, &line, sizeof line);
        }
    }
    // The unit-head row of the definitions.
    ZR2LOGDF head{};
    ZR2LOGDF_KEY1 dk{unit, g, 0, 0};
    if (DbGetC("ZR2LOGDF", 1, &dk, sizeof dk, &head, sizeof head, 5, 0) == 0) {
        const std::string now = d.head.u_StmDat.szZRCId;
        const size_t x = now.find('x');
        const size_t n = x != std::string::npos && x > 9 ? x : now.size();
        const bool same = head.byLogType == d.head.byLogType && head.u_StmDat.wLogDid == d.head.u_StmDat.wLogDid &&
                          std::string(head.u_StmDat.szZRCId, strnlen(head.u_StmDat.szZRCId, 14)).compare(0, n, now, 0, n) == 0;
        if (!same) {
            RemoveGroup(g);
            WriteDefinition(record, false);
            return;
        }
        DbUpdateC("ZR2LOGDF", 1, &d.head, sizeof d.head);
    }
    // The point rows are written anew.
    for (uint16_t p = 1; p <= 10; ++p) {
        ZR2LOGDF row{};
        ZR2LOGDF_KEY0 pk{unit, d.head.byLogType, g, p, 1};
        if (DbGetC("ZR2LOGDF", 0, &pk, sizeof pk, &row, sizeof row, 5, 0) == 0) DbDeleteC("ZR2LOGDF", 0);
    }
    for (ZR2LOGDF& p : d.points) DbInsertC("ZR2LOGDF", 0, &p, sizeof p);
    UpdateCollectState(d);
}

void DBZR2LogBackup::RemoveGroup(uint16_t group) {
    const uint32_t unit = m_job->CurrentUnit().uVirAddr;
    DbExRequest r = MakeExRequest(1, FormatText("where uVirAddr = %u AND wLogGrp = %d", unit, group));
    DbDeleteCEx("ZR2LOGDF", 0, &r);
    ZR2LOGCL row{};
    uint32_t key = unit;
    const DbStatus st = DbGetC("ZR2LOGCL", 0, &key, sizeof key, &row, sizeof row, 5, 0);
    if (st == 0) {
        if (group >= 1 && group <= kZR2LogGroups) row.lTimeToCollect[group - 1] = 0;
        row.lCheckTime = 0;
        RecomputeNextCollection(row);
        DbUpdateC("ZR2LOGCL", 0, &row, sizeof row);
    } else {
        ShowDatabaseError("ZR2LOGCL", st);
    }
    DbExRequest l = MakeExRequest(1, FormatText("where uVirAddr = %u AND wLogGrp = %d", unit, group));
    DbDeleteCEx("ZR2LOG", 0, &l);
}

bool DBZR2LogBackup::RemoveVanishedGroups() {
    const cConsCheckInfo device = m_job->DeviceGroups();
    const cConsCheckInfo check = m_job->StoredGroups();
    if (device.heldCount == device.askCount) return true;
    for (size_t i = 0; i < check.storedCount && i < check.storedList.size(); ++i) {
        const ConsCheckItem& item = check.storedList[i];
        const bool flagged = device.IsFlagged(item.id);
        if (flagged && !(check.IsChanged(item.id) && item.state == 0)) continue;
        for (size_t j = 0; j < check.askCount && j < check.askList.size(); ++j)
            if (check.askList[j].id == item.id) RemoveGroup(static_cast<uint16_t>(j + 1));
        RemoveGroup(item.number);
    }
    return true;
}

// ---------------------------------------------------------------- consistency pass

void DBZR2LogBackup::RunConsistencyPass() {
    m_consistent = 1;
    cConsCheckInfo& device = m_job->DeviceGroups();
    if (device.heldCount == device.askCount) {
        CWnd* main = AfxGetMainWnd();
        ::MessageBox(main ? main->GetSafeHwnd() : nullptr, CollectorText(154).c_str(), CollectorText(IDS_ERROR).c_str(),
                     MB_ICONEXCLAMATION | MB_TOPMOST | MB_OK);
        m_job->RunJobOperation(65);
        return;
    }
    device.heldCount = 0;
    cConsCheckInfo& check = m_job->StoredGroups();
    check.ResetCheck();
    check.deviceNumber = m_job->DeviceNumber();
    const CompContainer& model = m_job->Components();
    const uint16_t count = model.CountLogGroups();
    for (uint16_t n = 0; n < count; ++n) {
        DeviceComponent c;
        if (!model.GetLogGroup(n, c)) break;
        check.AddAsk(ConsCheckItem{static_cast<uint16_t>(n + 1), static_cast<uint16_t>(c.cid), 0, 0, 0});
    }
    const uint32_t unit = m_job->CurrentUnit().uVirAddr;
    ZR2LOGDF row{};
    ZR2LOGDF_KEY0 k{unit, 0, 0, 0, 0};
    DbStatus st = DbGetC("ZR2LOGDF", 0, &k, sizeof k, &row, sizeof row, 9, 0);
    while (st == 0 && row.uVirAddr == unit && (row.byRecType == 0 || row.byRecType == 1)) {
        if (row.byRecType == 0)
            check.AddStored(ConsCheckItem{row.wLogGrp, row.wGrpCid, static_cast<uint8_t>(row.u_StmDat.fStarted),
                                          row.u_StmDat.lCheckSum, 0});
        st = DbRelGetC("ZR2LOGDF", 0, &row, sizeof row, 6, 0);
    }
    if (check.storedCount == 0 || !SendConsistencyRequest()) Answer(54);
}

bool DBZR2LogBackup::SendConsistencyRequest() {
    cConsCheckInfo& check = m_job->StoredGroups();
    const uint16_t device = m_job->UnitKind() == kFamilySM ? check.deviceNumber : 11265;
    uint8_t record[kGen2RecordSize];
    MessageGen::BuildCheckedParameterRequest(record, m_job->CurrentUnit(), device, check);
    return check.requestCount > 0 && PostUnitRequest(m_job->Dispatcher(), m_hWnd, record, kCheck);
}

LRESULT DBZR2LogBackup::OnServiceData(WPARAM, LPARAM lParam) {
    if (HIWORD(lParam) != kCheck) return 0;
    uint8_t answer[kGen2RecordSize] = {};
    const int32_t got = ZRGlobalReadStructC(LOWORD(lParam), answer, sizeof answer);
    ZRGlobalDeleteStructC(LOWORD(lParam));
    if (got < 33 || answer[32] != 0x2D) return 1;
    cConsCheckInfo& check = m_job->StoredGroups();
    uint8_t complete = 0, differs = 0, flagged = 0;
    if (!check.ReadCheckAnswer(answer, static_cast<size_t>(got), &complete, &differs, &flagged)) m_consistent = 0;
    m_job->SetCheckResults(differs, flagged);
    if (SendConsistencyRequest()) return 1;
    g_InsertedRows = 0;
    if (!m_consistent) {
        Answer(58);
        return 1;
    }
    // The unit's current name into its head rows, as an escaped SQL text.
    const UnitCollectRequest& unit = m_job->CurrentUnit();
    const std::string name = zrsql::EscapeText(NarrowText(unit.szName, 33));
    const uint32_t a = unit.uVirAddr;
    UnitCollectRequest record = unit;
    for (auto [table, text] :
         {std::pair{"ZR2LOGDF", FormatText("UPDATE ZR2LOGDF SET  u_StmDat_szSiteName = '%s' where uVirAddr = %u and "
                                           "byRecType = 0",
                                           name.c_str(), a)},
          {"ZR2LOG", FormatText("UPDATE ZR2LOG SET  u_LogStmDat_szSiteName = '%s' where uVirAddr = %u and byRecType = 0",
                                name.c_str(), a)},
          {"ZR2LOG", FormatText("UPDATE ZR2LOG_%u SET  u_LogStmDat_szSiteName = '%s' where uVirAddr = %u and "
                                "byRecType = 0",
                                a, name.c_str(), a)}}) {
        DbExRequest r = MakeExRequest(1, text);
        DbUpdateCEx(table, 0, &record, sizeof record, &r);
    }
    Answer(53);
    return 1;
}

LRESULT DBZR2LogBackup::OnServiceAnswer(WPARAM, LPARAM lParam) {
    if (HIWORD(lParam) != kCheck) return 0;
    ZRGlobalDeleteStructC(LOWORD(lParam));
    Answer(55);
    return 0;
}
