// The store window of one collector group: pages of samples merged into the
// log rows, the point definitions and collection times of a group, the end
// of a collection, the consistency pass, and the next collection time of a
// unit from the times of its groups.
#include <cstring>
#include <set>
#include <vector>

#include "ZR2LOGC.h"
#include "ZR32.h"

// Work reaches this window as WM_ZR2_STEP messages with the step code in the high word of lParam
// and a global record handle, where there is one, in the low word. OnStep does the step and mostly
// answers the job with the next code.
BEGIN_MESSAGE_MAP(DBZR2LogBackup, CWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_ZR2_STEP, OnStep)
    ON_MESSAGE(WM_SVC_DATA, OnServiceData)
    ON_MESSAGE(WM_SVC_ANSWER, OnServiceAnswer)
END_MESSAGE_MAP()

int DBZR2LogBackup::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    const char* ini = TeskIniFile();
    // Both branches give minutes. 525600 is 365 * 1440, so the default of 365 days in the second
    // branch comes to the same time as the fixed value in the first.
    if (GetPrivateProfileInt("ZRLog", "SelClrZRAPer", 1, ini) != 0)
        m_keepMinutes = 525600;
    else
        m_keepMinutes = static_cast<int32_t>(GetPrivateProfileInt("ZRLog", "ZRMKeepTime", 365, ini)) * 1440;
    return 0;
}

// SendMessage returns after the job has handled the answer, so whatever the job does with it
// happens inside the OnStep call that is still running.
void DBZR2LogBackup::Answer(WORD code) {
    ::SendMessage(m_job->GetSafeHwnd(), WM_ZR2_STEP, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(0, code));
}

// Uses up the handle whether or not the read worked, so a handle can be read once. A short read
// still counts as success; the callers pass zeroed buffers, so the rest of the record is then
// zero.
bool DBZR2LogBackup::ReadRecord(GlobalStructHandle h, void* record, size_t size) {
    const int32_t got = ZRGlobalReadStructC(h, record, static_cast<WORD>(size));
    ZRGlobalDeleteStructC(h);
    return got > 0;
}

LRESULT DBZR2LogBackup::OnStep(WPARAM, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    const GlobalStructHandle h = LOWORD(lParam);
    switch (code) {
    case 36: {
        uint8_t record[ZR2MsgServer::kDefinitionRecordSize] = {};
        if (ReadRecord(h, record, sizeof record)) {
            // Without a confirmed update the definition is written as new. Otherwise the component
            // check decides between comparing and the two forms of WriteDefinition, and any other
            // state writes nothing. Answer 37 goes out in all these cases, a failed read included.
            if (!m_job->UpdateConfirmed()) {
                WriteNewDefinition(record);
            } else {
                switch (m_job->ComponentCheckState()) {
                case 1: CompareAndWriteDefinition(record); break;
                case 2: WriteDefinition(record, false); break;
                case 3: WriteDefinition(record, true); break;
                default: break;
                }
            }
        }
        Answer(37);
        break;
    }
    case 38:
    case 39: {
        std::vector<uint8_t> record(LogPageInfo::kRecordSize);
        LogPageInfo page;
        if (ReadRecord(h, record.data(), record.size()) && page.FromRecord(record.data(), record.size())) {
            ZR2LogCol& group = m_job->CurrentGroup();
            // The page does not say by itself where its rows belong: the job's current group and
            // point do. If there is no current point, the page is dropped.
            ZR2LOGDF point{};
            if (group.GetCurrentPoint(point)) MergePageRows(page, point, group.GetHead(), m_job);
        }
        // Steps 38 and 39 store a page in the same way; 38 also tells the page receiver with code
        // 44. The job gets no answer to either.
        if (code == 38 && m_pageReceiver)
            ::SendMessage(m_pageReceiver, WM_ZR2_STEP, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(0, 44));
        break;
    }
    case 40: {
        ZR2LOGDF point{};
        if (m_job->CurrentGroup().GetCurrentPoint(point)) {
            DBZR2LogDef().UpdateDefinitionRow(point);
            ZR2LOGCL row{};
            uint32_t key = point.uVirAddr;
            // The row is read first so that the times of the other groups survive the update.
            // Groups count from 1 and the array from 0: group 3 goes to index 2, and a number
            // outside the range must not reach the array.
            if (DbGetC("ZR2LOGCL", 0, &key, sizeof key, &row, sizeof row, 5, 0) == 0 && point.wLogGrp >= 1 &&
                point.wLogGrp <= kZR2LogGroups) {
                row.lTimeToCollect[point.wLogGrp - 1] = point.u_StmDat.lTimeToCollect;
                DBZr2LogCol().UpdateCollectRow(0, row);
            }
        }
        Answer(41);
        break;
    }
    case 42: {
        m_job->UpdateJobStatus(static_cast<uint16_t>(g_InsertedRows.load()), 0, false, nullptr);
        DbExRequest r = MakeExRequest(1, "");
        DbDeleteCEx("ZR2LOGTM", 3, &r);
        Answer(43);
        break;
    }
    case 52: RunConsistencyPass(); break;
    case 56:
        // Groups are removed only after a confirmed update, but 57 is sent either way.
        if (m_job->UpdateConfirmed()) RemoveVanishedGroups();
        Answer(57);
        break;
    default: break;
    }
    return 0;
}

// Picks the earliest group time from now up to one day ahead, or one week with WeeklyCollect. With
// now at 1000000 and a horizon of 86400, the times 1050000, 1010000 and 990000 give 1010000, as
// the last one is already past. If no group qualifies, lNextTimeToCollect keeps the value it came
// with.
void DBZR2LogBackup::ScheduleNextCollection(short keyNo, ZR2LOGCL& row) {
    const int32_t now = LocalWallSeconds(CollectorNow());
    const bool weekly = GetPrivateProfileInt("ZRLOG", "WeeklyCollect", 0, TeskIniFile()) != 0;
    const int32_t horizon = weekly ? 604800 : 86400;
    std::set<int32_t> due;
    for (int g = 1; g <= kZR2LogGroups; ++g) {
        const int32_t t = row.lTimeToCollect[g - 1];
        // 0 stands for no time set. The group lookup comes last, so it is made only for times
        // inside the window.
        if (t == 0 || t < now || t > now + horizon || !IsGroupDefined(row.uVirAddr, g)) continue;
        due.insert(t);
        row.lNextTimeToCollect = *due.begin();
    }
    DBZr2LogCol().UpdateCollectRow(keyNo, row);
}

// Hands the windows of a group to each other, mostly as window handles, so they must have been
// created before this call; GetSafeHwnd gives null for one that was not. The job itself is
// required, the other members may be absent.
void WireCollectorGroup(CollectorGroup& group) {
    ZR2MsgServer* job = group.job;
    const HWND store = group.store ? group.store->GetSafeHwnd() : nullptr;
    const HWND retrieval = group.retrieval ? group.retrieval->GetSafeHwnd() : nullptr;
    job->SetStore(group.store);
    job->SetRetrieval(retrieval);
    if (group.parser) job->SetParser(group.parser->GetSafeHwnd());
    if (group.schedule) group.schedule->SetStore(store);
    if (group.retrieval) group.retrieval->SetStore(store);
    // This is the receiver that step 38 notifies after a page has been merged.
    if (group.store) group.store->SetPageReceiver(retrieval);
}
