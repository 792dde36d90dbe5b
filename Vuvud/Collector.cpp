/*
 * Runs the collection of live values as a chain of posted requests, where each answer triggers the
 * next step. OnStart marks every network as wanted or to be released, then the chain releases,
 * connects, builds one or more lists per unit and sends them one at a time; OnAnswer carries it on
 * after each reply. The steps share m_NetState, m_nCurrentNet, m_lists and m_listPos, and
 * m_nRequest tells OnAnswer what the running chain is for, so it must be set before anything is
 * posted. Values come back through OnData, are converted and go to the view. Device type 1 starts
 * a collection thread where the others connect networks.
 */
#include "Collector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Helpers.h"
#include "MainFrm.h"
#include "NETCNF.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "VuvudView.h"
#include "ZR32.h"
#include "ZRCommon.h"

namespace {

// The address wildcard of the coordinate walks. It takes 8 bytes with its terminator, and the
// copies use sizeof so that the terminator goes along.
const char kAll[] = "255:255";
const UINT kSimTimer = 1;
// Watches the dispatcher's window, once a second.
const UINT kDispatcherTimer = 2;
// At one tick a second, a lost dispatcher is searched for about every 30 seconds.
const unsigned kDispatcherSearchTicks = 30;

// Reads a fixed-width field that may fill its whole width without a terminator.
std::string Field(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

int DeviceTypeSetting() { return static_cast<int>(GetPrivateProfileInt("Vuvud", "DeviceType", 0, TeskIniFile())); }

// The network number is the first three characters of an address: "012:005" gives 12. The fourth
// byte of the buffer stays zero to end the text for atoi, and a text without digits gives 0.
int NetworkOf(const char* address) {
    char n[4] = {};
    std::memcpy(n, address, 3);
    return std::atoi(n);
}

void Warn(int textId) { ShowTextMessage(textId, MB_OK | MB_ICONWARNING); }

}  // namespace

// Static, so that list ids keep counting up across restarts of the collection and across collector
// objects instead of being reused.
unsigned long CZRCParDatColl::s_listCounter = 0;

BEGIN_MESSAGE_MAP(CZRCParDatColl, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_MESSAGE(WM_COLLECT_START, OnStart)
    ON_MESSAGE(WM_COLLECT_STOP, OnStop)
    ON_MESSAGE(WM_COLLECT_RELEASE, OnRelease)
    ON_MESSAGE(WM_SVC_ANSWER, OnAnswer)
    ON_MESSAGE(WM_SVC_DATA, OnData)
    ON_MESSAGE(WM_SVC_NOTIFY, OnNotify)
    ON_MESSAGE(WM_VUVUD_GENERIC_LIVE, OnGenericValues)
    ON_MESSAGE(WM_VUVUD_GENERIC_BUFFERED, OnGenericBuffer)
    ON_MESSAGE(WM_VUVUD_IO_LIVE, OnIoValues)
    ON_MESSAGE(WM_VUVUD_IO_BUFFERED, OnIoBuffer)
    ON_MESSAGE(WM_VUVUD_METERS_LIVE, OnMeterValues)
    ON_MESSAGE(WM_VUVUD_METERS_BUFFERED, OnMeterBuffer)
    ON_MESSAGE(WM_VUVUD_MONITOR_LIVE, OnMonitorValues)
    ON_MESSAGE(WM_VUVUD_MONITOR_BUFFERED, OnMonitorValues)
    ON_MESSAGE(WM_VUVUD_PASS_END, OnPassDone)
    ON_MESSAGE(WM_VUVUD_STOPPING, OnAbort)
    ON_MESSAGE(WM_MOUSEMOVE, OnThreadNudge)
    ON_MESSAGE(WM_VUVUD_PASS_READ, OnPassRead)
END_MESSAGE_MAP()

CZRCParDatColl::CZRCParDatColl() { std::fill(std::begin(m_NetState), std::end(m_NetState), kNetIdle); }

// The thread is stopped before the shared structures go. The comma expression keeps deleting and
// zeroing a handle under the same condition.
CZRCParDatColl::~CZRCParDatColl() {
    StopThread();
    for (GlobalStructHandle* h : {&m_hNetReq, &m_hList, &m_hStop})
        if (*h) ZRGlobalDeleteStructC(*h), *h = 0;
}

// Allocates the three request structures once; later requests only overwrite them. That is why a
// chain may have just one request of a kind under way. The blank buffer has the size of the
// largest record and so serves all three.
int CZRCParDatColl::OnCreate(LPCREATESTRUCT) {
    std::vector<uint8_t> blank(sizeof(ParamListRecord), 0);
    m_hNetReq = ZRGlobalAddStructC(blank.data(), sizeof(NetworkRequest));
    m_hList = ZRGlobalAddStructC(blank.data(), sizeof(ParamListRecord));
    m_hStop = ZRGlobalAddStructC(blank.data(), sizeof(ListStopRecord));
    if (!m_hNetReq || !m_hList || !m_hStop) {
        Warn(102);
        // Returning -1 makes the window creation fail; the handles that were obtained are deleted
        // by the destructor.
        return -1;
    }
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd));
    // Both finds are answered later by WM_SVC_ANSWER. Until then m_hDispatcher and m_hAlarmRecv
    // stay null, and requests that need them end early.
    PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, me, SvcHalves(0, SVC_FIELDBUS));
    PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, me, SvcHalves(0, SVC_ALARMRECV));
    SetTimer(kDispatcherTimer, 1000, nullptr);
    return 0;
}

void CZRCParDatColl::OnDestroy() {
    KillTimer(kDispatcherTimer);
    // The thread reports to this window, so it is stopped while the window still exists.
    StopThread();
    CWnd::OnDestroy();
}

// Posted, not sent: the caller's handler finishes without waiting for the requester.
void CZRCParDatColl::Complete(UINT msg) {
    if (m_hRequester) ::PostMessage(m_hRequester, msg, 0, 0);
}

// True only means that the message was queued. The outcome arrives in OnAnswer, so a caller that
// gets true must leave the next step to it.
bool CZRCParDatColl::PostToDispatcher(UINT msg, GlobalStructHandle h, WORD code) {
    if (!m_hDispatcher) return false;
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)) & 0xFFFF;
    return PostMsgLong(m_hDispatcher, msg, me, SvcHalves(h, code)) != FALSE;
}

// The walk writes each hit into the key, so the wildcard has to be put back before the next call.
// The keys are gathered first and flagged afterwards, which keeps the flag changes out of the
// walk.
void CZRCParDatColl::FlagAllPlaced(int flags) {
    if (!m_pZrcObj) return;
    APPLKEY key{};
    m_pZrcObj->GetNextParmCoord(&key, 0);
    std::memcpy(key.szSysAdr, kAll, sizeof kAll);
    std::vector<APPLKEY> keys;
    while (m_pZrcObj->GetNextParmCoord(&key, 0)) {
        keys.push_back(key);
        std::memcpy(key.szSysAdr, kAll, sizeof kAll);
    }
    for (const APPLKEY& k : keys) m_pZrcObj->SetParmCoordFlags(&k, flags);
}

void CZRCParDatColl::ComposeInvalid() {
    if (!m_pZrcObj || !m_pView || !m_pView->m_hWnd) return;
    CRect r;
    m_pZrcObj->GetInvalidRect(&r);
    if (!r.IsRectEmpty()) m_pView->UpdateView(r, false);
}

// ---- requests ----

LRESULT CZRCParDatColl::OnStart(WPARAM wParam, LPARAM) {
    m_hRequester = reinterpret_cast<HWND>(wParam);
    m_nRequest = WM_COLLECT_START;
    if (m_pFrame) m_nPlantCommMode = m_pFrame->m_nPlantCommMode;
    // Mode 2 simulates: the timer drives the picture, no dispatcher is needed, and the start is
    // complete at once.
    if (m_nPlantCommMode == 2) {
        FlagAllPlaced(kParSimStart);
        if (!SetTimer(kSimTimer, 1000, nullptr)) Warn(75);
        Complete(WM_COLLECT_STARTED);
        return 0;
    }
    m_nDeviceType = DeviceTypeSetting();
    if (!m_hDispatcher) {
        Warn(77);
        Complete(WM_COLLECT_STARTED);
        return 0;
    }
    if (!m_pZrcObj) {
        Complete(WM_COLLECT_STARTED);
        return 0;
    }
    const int selected = m_pZrcObj->GetSelParmCoordCount(kAll);
    // Only in the browse state does a selection narrow the collection to the selected parameters.
    const int option = selected > 0 && m_pFrame && m_pFrame->m_nEditState == kEditBrowse ? ZRCNEXT_SELECTED : 0;
    m_ids.RemoveAll();
    if (m_pZrcObj->GetZRCParamList(&m_ids, option, kAll) == 0) {
        Warn(76);
        Complete(WM_COLLECT_STARTED);
        return 0;
    }
    if (m_pFrame) m_pFrame->m_nCollectedParams = m_ids.GetSize();
    for (VuvudPointList& l : m_points) l.clear();
    m_unitKeys.clear();
    // Networks this picture needs. They come from the parameter addresses, or for device type 1
    // from the points that AddPoint has made of them.
    bool used[256] = {};
    uint32_t lastVirAddr = 0;
    for (int i = 0; i < m_ids.GetSize(); ++i) {
        const ZRCPARID& id = m_ids.GetAt(i);
        if (m_nDeviceType == 1)
            AddPoint(id, lastVirAddr);
        else
            used[NetworkOf(id.szSysAdr) & 0xFF] = true;
    }
    if (m_nDeviceType == 1)
        for (const VuvudPointList& l : m_points)
            for (const VuvudPointRecord& p : l) used[p.lWord[6] & 0xFF] = true;
    // Index 255 belongs to the wildcard and is left out. A used network that is already connected
    // keeps its connection, while a refused one is wanted again. If 12 is connected and the new
    // picture uses only 7, then 7 becomes wanted and 12 is to be released.
    for (int n = 0; n < 255; ++n) {
        if (used[n] && m_NetState[n] != kNetConnected) m_NetState[n] = kNetWanted;
        else if (!used[n] && (m_NetState[n] == kNetWanted || m_NetState[n] == kNetConnected)) m_NetState[n] = kNetRelease;
    }
    // Releases come before connects. A step that returns true has posted a request, and OnAnswer
    // goes on from there; falling through both means that no network has to change and the lists
    // can go out now.
    if (ReleaseStep(true)) return 0;
    if (ConnectStep(true)) return 0;
    BuildLists();
    if (!SendList(true)) Complete(WM_COLLECT_STARTED);
    return 0;
}

LRESULT CZRCParDatColl::OnStop(WPARAM wParam, LPARAM) {
    // Read again from the settings, so it can differ from the m_nDeviceType that the last start
    // stored.
    const int deviceType = DeviceTypeSetting();
    if (deviceType == 1 && m_pFrame) m_pFrame->m_nBusy = 1;
    m_hRequester = reinterpret_cast<HWND>(wParam);
    m_nRequest = WM_COLLECT_STOP;
    // Without a frame the stop counts as action 1. Actions 0 and 4 leave the collection thread
    // running.
    const int pending = m_pFrame ? m_pFrame->m_nPendingAction : 1;
    if (m_pThread && pending != 0 && pending != 4) {
        m_nStopReason = pending;
        StopVuvudDataCollection(m_hWnd);
        // Stays set until the queue has been emptied, so that a pass message handled in between is
        // recognised as stale.
        m_passMessagesStale = true;
        if (pending == 1) {
            Erase_MMonPointRespBuffer_On_Close_Of_Vuvud_Overview();
            Erase_MVuvudGenericBuffer_On_Close_Of_Vuvud_Overview();
            Erase_MVuvudIOBuffer_On_Close_Of_Vuvud_Overview();
            Erase_MVuvudMetersBuffer_On_Close_Of_Vuvud_Overview();
            Erase_MVuvudRespBufferTime_On_Close_Of_Vuvud_Overview();
        }
        m_pThread->TraceDisconnections();
        StopThread();
        // Has to follow StopThread: a thread still running could post more messages after the
        // queue was emptied.
        DropQueuedPassMessages();
        m_passMessagesStale = false;
    }
    if (deviceType == 1) {
        if (m_pFrame) m_pFrame->m_nBusy = 0;
        // SendMessage, so OnThreadNudge has returned before the stop goes on.
        SendMessage(WM_MOUSEMOVE, 0, 0);
    }
    if (m_nPlantCommMode == 2) {
        KillTimer(kSimTimer);
        Complete(WM_COLLECT_STOPPED);
        FlagAllPlaced(kParSimStop);
        return 0;
    }
    if (!m_hDispatcher) {
        Warn(77);
        Complete(WM_COLLECT_STOPPED);
        return 0;
    }
    // Posts the end of the first list only; the answers to 312 bring the others and finally the
    // completion. Without lists the stop is complete here.
    if (!StopList(true)) Complete(WM_COLLECT_STOPPED);
    return 0;
}

LRESULT CZRCParDatColl::OnRelease(WPARAM wParam, LPARAM) {
    m_hRequester = reinterpret_cast<HWND>(wParam);
    m_nRequest = WM_COLLECT_RELEASE;
    if (!m_hDispatcher) {
        Warn(77);
        Complete(WM_COLLECT_STARTED);
        Complete(WM_COLLECT_RELEASED);
        return 0;
    }
    // Only connected networks are released. The answers to 119 continue the chain and report its
    // end, because m_nRequest says release.
    for (int n = 0; n < 255; ++n)
        if (m_NetState[n] == kNetConnected) m_NetState[n] = kNetRelease;
    if (!ReleaseStep(true)) Complete(WM_COLLECT_RELEASED);
    return 0;
}

void CZRCParDatColl::OnTimer(UINT_PTR id) {
    if (id == kDispatcherTimer) {
        // A dispatcher that ended (killed, or ended and started again) took
        // the connected networks and the lists with it: the one that runs
        // now is looked for as at the start, until it answers. Seldom: every
        // find that reaches a dispatcher still starting makes it look for its
        // line drivers anew, and finds in quick succession keep it from ever
        // ending that start. One that arrives while it starts is answered
        // once it runs.
        if (m_hDispatcher && !::IsWindow(m_hDispatcher)) {
            m_hDispatcher = nullptr;
            m_dispatcherLost = true;
            m_dispatcherSearchTicks = 0;
        }
        // The counter advances only while the dispatcher is lost. It starts at 0, so the first
        // search goes out in the tick that noticed the loss, the next ones at 30, 60 and so on.
        if (m_dispatcherLost && m_dispatcherSearchTicks++ % kDispatcherSearchTicks == 0) {
            const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd));
            PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, me, SvcHalves(0, SVC_FIELDBUS));
        }
        return;
    }
    if (id != kSimTimer || !m_pFrame || !m_pZrcObj) return;
    // The simulation pauses in every state other than browse and edit.
    if (m_pFrame->m_nEditState != kEditBrowse && m_pFrame->m_nEditState != kEditEdit) return;
    CRect r;
    m_pZrcObj->TestViewSequences(m_pView, 0, &r);
    if (m_pView && m_pView->m_hWnd) m_pView->RefreshView(false);
}

// ---- the network chain ----

namespace {
// Writes the number as three digits, 7 as "007". False when there is no handle or the update
// failed.
bool WriteNetworkRequest(GlobalStructHandle h, uint16_t kind, int network) {
    NetworkRequest r{};
    r.kind = kind;
    std::snprintf(r.network, sizeof r.network, "%03u", static_cast<unsigned>(network));
    return h && ZRGlobalUpdateStructC(h, &r, sizeof r) == 0;
}
}  // namespace

// Requests the release of the next marked network. The position is kept in m_nCurrentNet because
// OnAnswer uses it to tell which network an answer belongs to. With 3 and 12 marked, a restart
// posts 3, the next call posts 12, and the one after that leaves 255 and returns false.
bool CZRCParDatColl::ReleaseStep(bool restart) {
    int n = restart ? 0 : m_nCurrentNet + 1;
    while (n < 255 && m_NetState[n] != kNetRelease) ++n;
    m_nCurrentNet = n;
    if (n >= 255) return false;
    return WriteNetworkRequest(m_hNetReq, 33, n) && PostToDispatcher(WM_SVC_REQUEST, m_hNetReq, 119);
}

bool CZRCParDatColl::ConnectStep(bool restart) {
    // This road has no connect requests; the thread is started instead, whatever restart says.
    if (m_nDeviceType == 1) return StartThread();
    int n = restart ? 0 : m_nCurrentNet + 1;
    while (n < 255 && m_NetState[n] != kNetWanted) ++n;
    m_nCurrentNet = n;
    if (n >= 255) return false;
    return WriteNetworkRequest(m_hNetReq, 33, n) && PostToDispatcher(WM_SVC_REQUEST, m_hNetReq, 118);
}

// Cuts the collected ids into lists of one unit each, then flags the placed parameters that cannot
// be collected. The networks must have reached their final state, since only parameters on
// connected ones become entries.
void CZRCParDatColl::BuildLists() {
    if (m_ids.GetSize() == 0) return;
    m_lists.clear();
    m_unusable.clear();
    // On the heap because one record takes over 13 KB.
    auto block = std::make_unique<ParamListRecord>();
    std::memset(block.get(), 0, sizeof *block);
    int count = 0;
    int unitType = -1;
    std::string previous;
    const int size = m_ids.GetSize();
    auto connected = [&](int i) { return m_NetState[NetworkOf(m_ids.GetAt(i).szSysAdr) & 0xFF] == kNetConnected; };
    for (int i = 0; i < size; ++i) {
        const ZRCPARID& id = m_ids.GetAt(i);
        const std::string address = Field(id.szSysAdr, sizeof id.szSysAdr);
        // The unit row is read once per run of equal addresses; its type then holds for the whole
        // run.
        if (address != previous) {
            previous = address;
            NETCNF row{};
            DbExRequest req{};
            req.iSqlMode = 1;
            const std::string adr = zrsql::EscapeText(address);
            if (m_nDeviceType == 1)
                std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                              "where szSysAdr = '%s' AND (iUSType = %d OR iUSType = %d) order by szSysAdr", adr.c_str(), 36, 37);
            else
                std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                              "where szSysAdr = '%s' AND (iUSType = %d OR iUsType = %d) order by szSysAdr", adr.c_str(), 32, 31);
            char key[8] = {};
            std::memcpy(key, id.szSysAdr, sizeof key);
            const DbStatus st = DbGetEx("NETCNF", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, 0, &req);
            unitType = -1;
            // A row of type 33 counts as no usable unit. Statuses 4 and 9 are passed over without
            // a message; any other failure is shown. In all these cases the address ends up in
            // m_unusable.
            if (st == 0 && row.iUSType != 33) unitType = row.iUSType;
            else if (st != 0 && st != 4 && st != 9) SHOW_DB_ERROR("NETCNF", st);
            if (unitType == -1) m_unusable.insert(address);
        }
        if (connected(i) && unitType != -1) {
            ParamListEntry& e = block->entries[count++];
            std::memset(&e, 0, sizeof e);
            e.unitType = static_cast<uint16_t>(unitType);
            // The texts in an entry have fixed widths and no terminators. The node starts at
            // offset 4, behind the three network digits and the colon.
            std::memcpy(e.zeros, "00", 2);
            std::memcpy(e.network, id.szSysAdr, 3);
            std::memcpy(e.node, id.szSysAdr + 4, 3);
            e.one1 = 1;
            e.blockType = id.wBlockType;
            e.blockNo = id.wBlockNo;
            e.parType = id.byParType;
            e.one2 = 1;
            e.parNo = id.wParNo;
        }
        // Looks ahead to the next parameter on a connected network, so that skipped ones do not
        // hide the end of a unit.
        int next = i + 1;
        while (next < size && !connected(next)) ++next;
        // A list ends with the last parameter, at a change of address, when full, and at every
        // index divisible by 512. A unit whose parameters lie at 500 to 520 therefore gets two
        // lists, of 12 and 9 entries.
        const bool close = next >= size || next % kListMaxEntries == 0 || count >= kListMaxEntries ||
                           Field(m_ids.GetAt(next).szSysAdr, 8) != address;
        if (close) {
            block->unitType = static_cast<uint16_t>(unitType);
            std::memset(block->node, 0, sizeof block->node);
            std::memcpy(block->node, id.szSysAdr + 4, 3);
            block->count = static_cast<uint16_t>(count);
            // A list without entries registers nothing: the dispatcher refuses
            // it, and a refusal would end the start before the lists after it.
            if (count > 0) {
                std::snprintf(block->listId, sizeof block->listId, "MIM%lu", s_listCounter++);
                // The map keeps a copy, and the block is filled again for the next list. Entries
                // from count onwards may be left over from an earlier list and must not be read.
                m_lists[block->listId] = *block;
            }
            count = 0;
        }
    }
    // The placed parameters that cannot be collected.
    if (!m_pZrcObj) return;
    APPLKEY key{};
    m_pZrcObj->GetNextParmCoord(&key, 0);
    std::vector<APPLKEY> keys;
    for (std::memcpy(key.szSysAdr, kAll, sizeof kAll); m_pZrcObj->GetNextParmCoord(&key, 0);
         std::memcpy(key.szSysAdr, kAll, sizeof kAll))
        keys.push_back(key);
    for (const APPLKEY& k : keys) {
        const std::string address = Field(k.szSysAdr, sizeof k.szSysAdr);
        // An entry that carries the wildcard itself names no unit and gets no flags.
        if (address == kAll) continue;
        int flags = 0;
        // Both reasons can apply at once: 64 and 1024 give 1088.
        if (m_NetState[NetworkOf(k.szSysAdr) & 0xFF] != kNetConnected) flags |= kParNotConnected;
        if (m_unusable.count(address)) flags |= kParNoUnit;
        if (flags) m_pZrcObj->SetParmCoordFlags(&k, flags);
    }
    if (m_pView && m_pView->m_hWnd) {
        CRect client;
        m_pView->GetClientRect(&client);
        m_pView->UpdateView(client, false);
        m_pView->Invalidate(FALSE);
    }
}

// Sends one list and remembers the id of the next. After the last one the position becomes "\x01",
// which matches no "MIM" id, so the following call finds nothing and returns false. With MIM0 and
// MIM1, the answer to MIM1 thus leads to the completion. The order is that of the map's text keys:
// MIM10 comes before MIM9.
bool CZRCParDatColl::SendList(bool restart) {
    auto it = restart ? m_lists.begin() : m_lists.find(m_listPos);
    if (it == m_lists.end()) {
        m_listPos.clear();
        return false;
    }
    const ParamListRecord& list = it->second;
    ++it;
    m_listPos = it == m_lists.end() ? std::string("\x01") : it->first;
    if (ZRGlobalUpdateStructC(m_hList, &list, sizeof list) != 0 || !PostToDispatcher(WM_SVC_REQUEST3, m_hList, 310)) {
        m_listPos.clear();
        return false;
    }
    return true;
}

namespace {
ListStopRecord StopRecordOf(const ParamListRecord& list) {
    ListStopRecord s{};
    std::memcpy(s.listId, list.listId, sizeof s.listId);
    s.unitType = list.unitType;
    std::memcpy(s.node, list.node, sizeof s.node);
    return s;
}
}  // namespace

// The same walk as SendList over the same m_listPos, so only one of the two can be under way. The
// lists stay in m_lists until the next BuildLists.
bool CZRCParDatColl::StopList(bool restart) {
    auto it = restart ? m_lists.begin() : m_lists.find(m_listPos);
    if (it == m_lists.end()) {
        m_listPos.clear();
        return false;
    }
    const ListStopRecord s = StopRecordOf(it->second);
    ++it;
    m_listPos = it == m_lists.end() ? std::string("\x01") : it->first;
    if (ZRGlobalUpdateStructC(m_hStop, &s, sizeof s) != 0 || !PostToDispatcher(WM_SVC_REQUEST4, m_hStop, 312)) {
        m_listPos.clear();
        return false;
    }
    return true;
}

// ---- answers and records ----

LRESULT CZRCParDatColl::OnAnswer(WPARAM wParam, LPARAM lParam) {
    // The high word names the request that is answered, the low word holds the result: 0x8000 for
    // accepted.
    const WORD code = HIWORD(lParam), low = LOWORD(lParam);
    const bool accepted = low == 0x8000;
    switch (code) {
    case SVC_FIELDBUS:
        if (!accepted) break;
        m_hDispatcher = reinterpret_cast<HWND>(wParam);
        if (m_dispatcherLost) {
            m_dispatcherLost = false;
            // The new dispatcher knows none of our networks and lists: a
            // picture being collected is started again on it.
            std::fill(std::begin(m_NetState), std::end(m_NetState), kNetIdle);
            // Only a field-bus collection that was started and not stopped since is repeated.
            // OnStart marks the networks anew, which is why their states are reset first.
            if (m_nRequest == WM_COLLECT_START && m_nPlantCommMode != 2 && m_nDeviceType == 0 && m_ids.GetSize() > 0)
                OnStart(reinterpret_cast<WPARAM>(m_hRequester), 0);
        }
        break;
    case SVC_ALARMRECV:
        if (accepted) m_hAlarmRecv = reinterpret_cast<HWND>(wParam);
        break;
    case 118:
        // A refusal is recorded and the chain goes on, so one refused network does not keep the
        // others from being connected.
        if (m_nCurrentNet < 255) m_NetState[m_nCurrentNet] = accepted ? kNetConnected : kNetRefused;
        if (ConnectStep(false)) break;
        BuildLists();
        if (!SendList(true)) Complete(WM_COLLECT_STARTED);
        break;
    case 119:
        // The network counts as idle whatever the answer says.
        if (m_nCurrentNet < 255) m_NetState[m_nCurrentNet] = kNetIdle;
        if (ReleaseStep(false)) break;
        if (m_nRequest == WM_COLLECT_START) {
            if (ConnectStep(true)) break;
            BuildLists();
            if (!SendList(true)) Complete(WM_COLLECT_STARTED);
        } else if (m_nRequest == WM_COLLECT_RELEASE) {
            Complete(WM_COLLECT_RELEASED);
        }
        break;
    case 100:
    case 310:
        // A result of 0 ends the start without sending the remaining lists.
        if (low == 0) Complete(WM_COLLECT_STARTED);
        else if (accepted && !SendList(false)) Complete(WM_COLLECT_STARTED);
        break;
    case 102:
    case 312:
        // OnNotify also posts 312 for a failed list. The test of m_nRequest keeps an accepted
        // answer to that from starting to stop the other lists.
        if (low == 0) Complete(WM_COLLECT_STOPPED);
        else if (accepted && m_nRequest == WM_COLLECT_STOP && !StopList(false)) Complete(WM_COLLECT_STOPPED);
        break;
    }
    return 0;
}

LRESULT CZRCParDatColl::OnData(WPARAM, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    if (code != 101 && code != 311) return 0;
    const GlobalStructHandle h = LOWORD(lParam);
    ParamValueRecord r{};
    // The record is copied out first, then its handle is deleted here, as the receiver owns it. A
    // value whose handle cannot be read or deleted is dropped.
    if (ZRGlobalGetStructC(h, &r, sizeof r) != 0) return 0;
    if (ZRGlobalDeleteStructC(h) != 0) return 0;
    DeliverValue(r);
    return 0;
}

bool ConvertValue(const ParamValueRecord& r, ZRCPARID* id, float* value, uint8_t* invalid) {
    *id = ZRCPARID{};
    // The precision limits each read to three characters, as the fields have no terminators: "012"
    // and "005" become "012:005".
    std::snprintf(id->szSysAdr, sizeof id->szSysAdr, "%3.3s:%3.3s", r.network, r.node);
    id->wBlockType = r.blockType;
    id->wBlockNo = r.blockNo;
    id->wParNo = r.parNo;
    id->byParType = r.parType;
    *value = 0;
    *invalid = 0;
    const std::string text = Field(r.value, sizeof r.value);
    switch (r.parType) {
    case 0:
    case 248: {
        int16_t v;
        // Copied bytewise because the value field is a character array without a guaranteed
        // alignment for 16 bits.
        std::memcpy(&v, r.value, sizeof v);
        *value = v;
        return true;
    }
    case 246: case 247: case 249: case 250: case 252: case 253:
        // An asterisk anywhere in the text marks the value invalid; the number then stays 0.
        if (text.find('*') != std::string::npos) *invalid = 1;
        else *value = static_cast<float>(std::atof(text.c_str()));
        return true;
    // Two parts joined by a colon, the first counted 60 times: "12:30" gives 750, and "12" without
    // a colon gives 720.
    case 251: {
        const size_t colon = text.find(':');
        *value = static_cast<float>(std::atof(text.c_str()) * 60 +
                                    (colon == std::string::npos ? 0 : std::atof(text.c_str() + colon + 1)));
        return true;
    }
    default:
        return false;
    }
}

// Types that ConvertValue does not know are dropped here without a trace.
void CZRCParDatColl::DeliverValue(const ParamValueRecord& r) {
    ZRCPARID id;
    float value;
    uint8_t invalid;
    if (ConvertValue(r, &id, &value, &invalid) && m_pView) m_pView->UpdateValue(id, value, invalid);
}

LRESULT CZRCParDatColl::OnNotify(WPARAM, LPARAM lParam) {
    if (HIWORD(lParam) != 301) return 0;
    const GlobalStructHandle h = LOWORD(lParam);
    char rec[kListFailureSize] = {};
    if (ZRGlobalGetStructC(h, rec, sizeof rec) != 0) return 0;
    ZRGlobalDeleteStructC(h);
    // The failure record starts with the list id. One that is no longer in m_lists, for instance
    // after a rebuild, is ignored.
    const auto it = m_lists.find(Field(rec, 20));
    if (it == m_lists.end()) return 0;
    const ParamListRecord& list = it->second;
    char address[8] = {};
    // The first entry can be relied on, since BuildLists stores no empty list.
    std::snprintf(address, sizeof address, "%3.3s:%3.3s", list.entries[0].network, list.entries[0].node);
    if (m_pZrcObj) {
        bool placed = false;
        APPLKEY key{};
        m_pZrcObj->GetNextParmCoord(&key, 0);
        for (std::memcpy(key.szSysAdr, kAll, sizeof kAll); m_pZrcObj->GetNextParmCoord(&key, 0);
             std::memcpy(key.szSysAdr, kAll, sizeof kAll))
            placed |= Field(key.szSysAdr, 8) == address;
        if (placed) {
            for (int i = 0; i < list.count && i < kListMaxEntries; ++i) {
                const ParamListEntry& e = list.entries[i];
                ZRCPARID id{};
                std::memcpy(id.szSysAdr, address, sizeof address);
                id.wBlockType = e.blockType;
                id.wBlockNo = e.blockNo;
                id.wParNo = e.parNo;
                id.byParType = e.parType;
                m_pZrcObj->SetParmFlags(&id, kParStale);
                ComposeInvalid();
            }
        }
        if (m_pView && m_pView->m_hWnd) m_pView->RefreshView(false);
    }
    // Taken before the erase, because list refers into the map entry that is about to go.
    const ListStopRecord s = StopRecordOf(list);
    if (m_listPos == it->first) m_listPos.clear();
    m_lists.erase(it);
    if (ZRGlobalUpdateStructC(m_hStop, &s, sizeof s) == 0) PostToDispatcher(WM_SVC_REQUEST4, m_hStop, 312);
    return 0;
}

bool CZRCParDatColl::SendSystemEvent(const std::string& text) {
    if (!m_hAlarmRecv) return false;
    char rec[kSystemEventSize] = {};
    rec[0] = '4';
    GetTimeStamp(rec + 3);
    // The text starts at offset 23 and is cut to 132 characters, which leaves room for the
    // terminator in the 156 bytes.
    std::snprintf(rec + 23, sizeof rec - 23, "%s", text.c_str());
    // Each event gets a handle of its own, unlike the reused request structures, so several can be
    // queued at once.
    const GlobalStructHandle h = ZRGlobalAddStructC(rec, sizeof rec);
    if (!h) return false;
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hWnd)) & 0xFFFF;
    return PostMsgLong(m_hAlarmRecv, WM_SVC_DATA, me, SvcHalves(h, 130)) != FALSE;
}
