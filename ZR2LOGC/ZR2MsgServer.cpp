// The per-unit job window of one unit family: its claim and release by the
// other windows, the cancel command, the search for the dispatcher and the
// alarm receiver, and the progress record.
#include "ServiceMessage.h"
#include "ZR2LOGC.h"

BEGIN_MESSAGE_MAP(ZR2MsgServer, CWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_SVC_ANSWER, OnServiceAnswer)
    ON_MESSAGE(WM_ZR2_STEP, OnStepMessage)
END_MESSAGE_MAP()

LRESULT ZR2MsgServer::OnStepMessage(WPARAM, LPARAM lParam) {
    m_steps.push_back(HIWORD(lParam));
    if (HIWORD(lParam) == 46) RunJobOperation(46);
    return 0;
}

int ZR2MsgServer::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    SearchServices();
    return 0;
}

void ZR2MsgServer::SearchServices() {
    const WPARAM me = reinterpret_cast<WPARAM>(m_hWnd);
    ::SendMessage(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(0, SVC_FIELDBUS));
    ::SendMessage(HWND_BROADCAST, WM_SVC_FIND, me, MAKELONG(0, SVC_ALARMRECV));
}

LRESULT ZR2MsgServer::OnServiceAnswer(WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    if (code == SVC_FIELDBUS) m_dispatcher = reinterpret_cast<HWND>(wParam);
    if (code == SVC_ALARMRECV) m_alarmReceiver = reinterpret_cast<HWND>(wParam);
    return 0;
}

bool ZR2MsgServer::JobCommand(uint16_t command, const UnitCollectRequest&) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_lastCommand = command;
    switch (command) {
    case 0:
        m_status.state = 0;
        m_status.done = m_status.total = 0;
        return true;
    case 2:
        m_status.state = 7;
        m_stop = true;
        return true;
    case 1:
        return m_jobOperation == 0 && m_collectionStep == 0 && (m_kind == kFamilySM || m_kind == kFamilySC);
    default: return true;
    }
}

bool ZR2MsgServer::RunJobOperation(uint16_t operation) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const bool idle = m_jobOperation == 0 && m_collectionStep == 0;
    switch (operation) {
    case 0:  // the connection step ends
        m_previousOperation = m_jobOperation;
        m_jobOperation = 0;
        return true;
    case 15:  // claimed by the schedule
        if (!idle) return false;
        m_collectionStep = 15;
        return true;
    case 16:  // released
        m_previousStep = m_collectionStep;
        m_collectionStep = 0;
        return true;
    case 25:  // reserved for a requested system-manager collection
        if (!idle) return false;
        m_collectionStep = 25;
        return true;
    case 45:  // the daily clean-up: only while no collection runs at all
        if (!idle) return false;
        m_jobOperation = 45;
        return true;
    case 46:  // the clean-up ended
        if (m_jobOperation == 45) m_jobOperation = 0;
        return true;
    case 31:
    case 32:
    case 60:
    case 63:  // the stop path: the job returns to idle
        m_jobOperation = 0;
        m_collectionStep = 0;
        m_stop = false;
        return true;
    default: return false;
    }
}
