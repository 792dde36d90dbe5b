// The end of a unit that a job cannot go on with: the job's and the
// schedule's connections closed, the retry back-off in the unit's collection
// row, the unit's failure event raised once per series of failures, and the
// marker and description files of the unit's version folder.
#include <cstdio>
#include <string>

#include "ServiceMessage.h"
#include "ZR2LOGC.h"
#include "ZR32.h"

namespace {

void JobStep(ZR2MsgServer* job, WORD code) {
    ::SendMessage(job->GetSafeHwnd(), WM_ZR2_STEP, reinterpret_cast<WPARAM>(job->GetSafeHwnd()), MAKELONG(0, code));
}

}  // namespace

void AlarmFunc::ScheduleRetry(ZR2LOGCL& record) {
    record.fColRetryCnt = static_cast<uint8_t>((record.fColRetryCnt + 1) % 128);
    const int n = record.fColRetryCnt;
    const int k = n < 16 ? 1 : n < 32 ? 3 : 9;
    record.lNextTimeToCollect = FamilyNow(kFamilySM) + k * kRetryDelay;
    DBZR2Log().Update("ZR2LOGCL", 0, &record, sizeof record, m_job);
}

bool AlarmFunc::RaiseOnce(ZR2LOGCL& record) {
    if ((record.fColRetryCnt & 0x0F) > 3 && !(record.fColRetryCnt & 0x40)) {
        record.fColRetryCnt = static_cast<uint8_t>(record.fColRetryCnt | 0x40);
        return true;
    }
    return false;
}

void AlarmFunc::EndCollectionOnFailure(uint16_t step) {
    switch (step) {
    case 14:
    case 15:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 23: {
        if (!m_schedule) return;
        ZR2LogCol dropped;
        bool changed = false;
        m_schedule->TakeLastGroup(dropped, changed);
        ZR2LOGCL& row = m_schedule->CurrentCollectRow();
        if (RaiseOnce(row)) ReportIncompleteCollection(row.uVirAddr, m_job);
        ScheduleRetry(row);
        break;
    }
    case 29: {
        char text[512];
        std::snprintf(text, sizeof text, "%s\n\n%s\n\n", CollectorText(IDS_COLLECT_ERROR).c_str(),
                      CollectorText(IDS_TRY_AGAIN).c_str());
        CWnd* main = AfxGetMainWnd();
        ::MessageBox(main ? main->GetSafeHwnd() : nullptr, text, CollectorText(IDS_ERROR).c_str(),
                     MB_ICONQUESTION | MB_SYSTEMMODAL | MB_TOPMOST);
        break;
    }
    default: break;
    }
    CloseScheduleLine();
}

void AlarmFunc::CloseScheduleLine() {
    // With no line open nothing will answer a disconnect: the job is free at once.
    if (!m_schedule || !m_schedule->StartUnitCollectionRun(2, UnitCollectRequest{})) m_job->RunJobOperation(16);
}

void AlarmFunc::EndLogOn(uint16_t code) {
    if (code != 66) {
        CloseScheduleLine();
        return;
    }
    if (!m_schedule) return;
    ZR2LOGCL& row = m_schedule->CurrentCollectRow();
    if (RaiseOnce(row)) ReportCommunicationFailure(row.uVirAddr, m_job);
    ScheduleRetry(row);
}

void AlarmFunc::EndConnectionOnFailure(uint16_t step) {
    if (step == 63) {
        ::PostMessage(m_job->GetSafeHwnd(), WM_SVC_ANSWER,
                      reinterpret_cast<WPARAM>(m_schedule ? m_schedule->GetSafeHwnd() : nullptr),
                      MAKELONG(FB_ACCEPTED, 119));
        return;
    }
    if (m_job->JobOperation() != 0) m_job->StartUnitConnection(m_job->CurrentUnit(), 2);
    if (m_job->CollectionStep() != 0) CloseScheduleLine();
}

void AlarmFunc::ReportRequestFailure(uint16_t operation) {
    switch (operation) {
    case 3:
    case 4:
        CreateTransferMarker();
        m_job->StartUnitConnection(m_job->CurrentUnit(), 2);
        break;
    case 13:
    case 61:
    case 2502: JobStep(m_job, 49); break;
    case 55:
        // Only the transfer's own file is closed: the other files of the
        // process (the system-manager worker's among them) stay open.
        EndFileFetch();
        m_job->StartUnitConnection(m_job->CurrentUnit(), 2);
        break;
    default: m_job->StartUnitConnection(m_job->CurrentUnit(), 2); break;
    }
}

void AlarmFunc::CreateTransferMarker() {
    const std::string folder = m_job->Uploading().GetFolder();
    if (folder.empty()) return;
    if (FILE* f = std::fopen((folder + "/DelDir").c_str(), "wb")) std::fclose(f);
}

void AlarmFunc::RemoveTransferMarker() {
    const std::string folder = m_job->Uploading().GetFolder();
    if (!folder.empty()) std::remove((folder + "/DelDir").c_str());
}

void AlarmFunc::RemoveDescriptionFiles(const std::string& folder) {
    for (const char* name : {"device.zip", "pview.zip", "pview.xml", "groups.xml", "DELWHOLEDIR"})
        std::remove((folder + name).c_str());
}
