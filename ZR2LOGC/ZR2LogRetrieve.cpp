// The log page window: the pages of the job's current point are asked from
// the unit through the dispatcher, their sample streams decoded and handed
// to the store window in pages of at most 2000 samples.
#include <cstring>

#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "Trace.h"
#include "ZR2LOGC.h"

BEGIN_MESSAGE_MAP(ZR2LogRetrieve, CWnd)
    ON_MESSAGE(WM_ZR2_STEP, OnStep)
    ON_MESSAGE(WM_SVC_DATA, OnServiceData)
    ON_MESSAGE(WM_SVC_ANSWER, OnServiceAnswer)
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
constexpr WORD kPageRequest = 2520, kPageRequest2 = 2521;
constexpr WORD kPointFinished = 33, kRequestFailed = 34;
}  // namespace

void ZR2LogRetrieve::TellJob(WORD code) {
    ::SendMessage(m_job->GetSafeHwnd(), WM_ZR2_STEP, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(0, code));
}

LRESULT ZR2LogRetrieve::OnStep(WPARAM, LPARAM lParam) {
    switch (HIWORD(lParam)) {
    case 17:
    case 28:
        m_collectionStart = FamilyNow(kFamilySM);
        m_progressIndex = 0;
        if (!RequestPage()) TellJob(kRequestFailed);
        return 0;
    case 19:
        if (!RequestPage()) TellJob(kRequestFailed);
        return 0;
    case 44: {
        const int32_t next = m_page.lastTime + m_page.interval;
        if (m_job->StopFlag() || next >= m_collectionStart || m_page.endedBeforeStart) {
            TellJob(kPointFinished);
            return 0;
        }
        m_job->CurrentGroup().SetPageStart(next);
        if (!RequestPage()) TellJob(kRequestFailed);
        return 0;
    }
    default: return 1;
    }
}

bool ZR2LogRetrieve::RequestPage() {
    ZR2LogCol& group = m_job->CurrentGroup();
    ZR2LOGDF point{};
    if (!group.GetCurrentPoint(point) || !m_job->Dispatcher()) return false;
    int32_t start = group.GetPageStart();
    m_pageStart = start;
    m_page.endedBeforeStart = 0;
    if (start > 0 && ((m_page.dstSeen && m_page.dstMarker == 1) || group.GetSummerTime())) start -= 3600;
    UnitCollectRequest unit{};
    if (ZR2LOGSCH* s = m_job->Schedule()) unit = s->CurrentRequest();
    if (unit.uVirAddr == 0) unit.uVirAddr = point.uVirAddr;
    uint8_t record[kGen2RecordSize];
    MessageGen::BuildLogPageRequest(record, unit, point, start);
    if (!PostUnitRequest(m_job->Dispatcher(), m_hWnd, record, kPageRequest, &m_request)) return false;
    // Progress: a point counts once, however many pages it takes; the text
    // is the start of the page asked for.
    const int index = (point.wLogGrp - 1) * 10 + point.wLogProb;
    m_job->UpdateJobStatus(index != m_progressIndex ? 1 : 0, static_cast<uint16_t>(index), false,
                           UtcAscTime(start).c_str());
    m_progressIndex = index;
    m_waiting = true;
    SetTimer(kAnswerTimer, kAnswerTimeoutMs);
    return true;
}

void ZR2LogRetrieve::OnTimer(UINT_PTR id) {
    if (id != kAnswerTimer) {
        Default();
        return;
    }
    // The answer was lost: the request has failed.
    KillTimer(kAnswerTimer);
    if (!m_waiting) return;
    m_waiting = false;
    TellJob(kRequestFailed);
}

// An answer or refusal belongs to the request waited for when it carries that
// request's handle. Any other (a late one to a request this window gave up,
// whose page may not be the one asked for now) is freed and dropped.
bool ZR2LogRetrieve::TakeOutcome(WORD handle, const char* what) {
    if (m_waiting && handle == m_request) return true;
    ZRTrace("Log page %s for handle %u dropped: %s %u", what, handle, m_waiting ? "waiting for" : "none waited for",
            m_waiting ? m_request : 0u);
    ZRGlobalDeleteStructC(handle);
    return false;
}

LRESULT ZR2LogRetrieve::OnServiceAnswer(WPARAM, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    if (code != kPageRequest && code != kPageRequest2) return 0;
    if (!TakeOutcome(LOWORD(lParam), "refusal")) return 0;
    ZRGlobalDeleteStructC(LOWORD(lParam));
    KillTimer(kAnswerTimer);
    m_waiting = false;
    TellJob(kRequestFailed);
    return 0;
}

void ZR2LogRetrieve::HandOver(const LogPageInfo& page, int code) {
    std::vector<uint8_t> record(LogPageInfo::kRecordSize);
    page.ToRecord(record.data());
    const GlobalStructHandle h = ZRGlobalAddStructC(record.data(), static_cast<WORD>(record.size()));
    if (h && !::PostMessage(m_store, WM_ZR2_STEP, reinterpret_cast<WPARAM>(m_hWnd), MAKELONG(h, code)))
        ZRGlobalDeleteStructC(h);
}

LRESULT ZR2LogRetrieve::OnServiceData(WPARAM, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    if (code != kPageRequest && code != kPageRequest2) return 0;
    if (!TakeOutcome(LOWORD(lParam), "answer")) return 0;
    KillTimer(kAnswerTimer);
    m_waiting = false;
    m_job->NoteActivity();  // a page came: the run goes on
    uint8_t answer[kGen2RecordSize] = {};
    const int32_t got = ZRGlobalReadStructC(LOWORD(lParam), answer, sizeof answer);
    ZRGlobalDeleteStructC(LOWORD(lParam));
    ZR2LOGDF point{};
    const bool hasPoint = m_job->CurrentGroup().GetCurrentPoint(point);
    const PageOutcome outcome =
        DecodeLogPageAnswer(answer, got > 0 ? static_cast<size_t>(got) : 0, m_job->UnitKind(), hasPoint, m_pageStart,
                            m_page, [this](const LogPageInfo& page, int c) { HandOver(page, c); }, m_collectionStart);
    // An answer without samples, with an error or a bad interval ends the point.
    if (outcome == PageOutcome::PointFinished || outcome == PageOutcome::NoSamples ||
        outcome == PageOutcome::BadInterval)
        TellJob(kPointFinished);
    return 0;
}
