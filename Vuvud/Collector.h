// The live-value collector: a hidden child of the main frame that gathers
// the current values of every parameter placed on the open picture, from
// the field-bus dispatcher (lists per unit) or from system-manager units
// (a collection thread), and hands each value to the picture view by one
// road, the value record.
#pragma once

#include <afxwin.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "GlobalStruct.h"
#include "SCLiveData.h"
#include "ZRCObj.h"

class CMainFrame;
class CVuvudView;

#pragma pack(push, 1)
// A network's connect or release request (118/119).
struct NetworkRequest {
    uint16_t kind;  // 33; the system-manager road writes 37 and posts nothing
    uint8_t reserved1[3];
    char network[4];  // "%03u"
    uint8_t reserved2[4];
};
static_assert(sizeof(NetworkRequest) == 13);

// One parameter of a list.
struct ParamListEntry {
    uint16_t unitType;
    char zeros[2];  // "00"
    char network[3];
    char node[3];
    uint8_t one1;
    uint16_t blockType;
    uint16_t blockNo;
    uint8_t parType;
    uint8_t one2;
    uint8_t zero;
    uint8_t reserved1[3];
    uint16_t parNo;
    uint8_t reserved2[3];
};
static_assert(sizeof(ParamListEntry) == 26);

constexpr int kListMaxEntries = 512;
// The list of one unit handed to the dispatcher (310).
struct ParamListRecord {
    uint8_t reserved[4];
    char listId[17];  // "MIM%lu"
    uint16_t unitType;
    char node[4];
    uint16_t count;
    ParamListEntry entries[kListMaxEntries];
};
static_assert(sizeof(ParamListRecord) == 13341);
static_assert(offsetof(ParamListRecord, entries) == 29);

// One value (101/311); also built by the collector for system-manager values.
struct ParamValueRecord {
    uint8_t sender[8];
    char network[3];
    char node[3];
    uint8_t unused14;
    uint16_t blockType;
    uint16_t blockNo;
    uint8_t parType;
    uint8_t unused20[5];
    uint16_t parNo;
    uint8_t unused27[3];
    char value[12];  // types 0 and 248: a signed 16-bit value; else a text
};
static_assert(sizeof(ParamValueRecord) == 42);
static_assert(offsetof(ParamValueRecord, parNo) == 25 && offsetof(ParamValueRecord, value) == 30);

// The end of a list (312): the list's key as it was registered, the list id
// in the first 17 bytes, the unit type and the node text after it.
struct ListStopRecord {
    char listId[17];
    uint16_t unitType;
    char node[4];
};
static_assert(sizeof(ListStopRecord) == 23);
#pragma pack(pop)

constexpr size_t kListFailureSize = 25;
constexpr size_t kSystemEventSize = 156;

// Network states.
enum : uint32_t { kNetIdle = 1, kNetWanted = 2, kNetConnected = 3, kNetRelease = 4, kNetRefused = 5 };
// Parameter flags the collector sets.
enum : int { kParSimStart = 0, kParSimStop = 2, kParStale = 4, kParNotConnected = 64, kParNoUnit = 1024 };

class CZRCParDatColl;

// The parameter id and the value of a value record by its parameter type;
// false for the types that are not shown.
bool ConvertValue(const ParamValueRecord& r, ZRCPARID* id, float* value, uint8_t* invalid);
// The value text of a monitor point's reading by its kind (5 to 19); empty
// for a kind without a reading.
std::string MonitorReading(const MonitorPointValue& v, int kind);

// The collection thread of the system-manager road: passes about 100 s
// apart under the collection's critical section and the named mutex shared
// with the controller-parameter program and the log collection. It ends by
// request only: Stop sets the stop flag, wakes the pause and joins.
class VuvudCollectionHandler {
public:
    VuvudCollectionHandler(HWND collector, std::vector<VuvudPointList> lists, std::vector<std::string> unitKeys,
                           uint16_t picture, bool buffered);
    ~VuvudCollectionHandler();
    void Start();
    // Asks the thread to end and joins it; false when it did not end within
    // `waitMs` (it is never killed; the caller keeps waiting or keeps it).
    bool Stop(unsigned waitMs);
    bool Running() const { return m_running.load(); }
    // Whether its passes replay the picture's buffered values first.
    bool Buffered() const { return m_buffered; }
    // True while the thread waits for the window to have read what one round
    // of exports posted.
    bool AwaitsTheWindow() const { return m_awaiting.load(); }
    // The window has handled the mark of that number (window thread).
    void WindowRead(uint32_t mark);
    // The disconnection lines of every unit that is not of the refused model,
    // to the communication trace window when it runs.
    void TraceDisconnections();
    // The trace window found at creation, 0 when it does not run.
    HWND TraceWindow() const { return m_trace; }

    std::atomic<uint8_t> m_busy{1};  // 1 until the end of the first pass
    bool m_clearConnections = false;
    unsigned m_pauseMs = 100000;     // between passes

    // The seven lists in the order of their exports.
    enum { kGeneric, kMeters, kRelays, kSensors, kInputs, kOutputs, kMonitors, kListCount };

private:
    void Run();
    void Pass();
    void Exports(int buffered);
    void ConnectionPass();
    void AwaitWindow();
    void TraceConnection(const std::string& key);
    void TraceLine(const std::string& text);
    HWND m_collector;
    HWND m_trace = nullptr;
    std::atomic<int64_t> m_connectTime{0};  // of the last connection lines
    std::vector<VuvudPointList> m_lists;
    std::vector<std::string> m_unitKeys;
    uint16_t m_picture;
    bool m_buffered;
    std::thread m_thread;
    std::atomic<bool> m_running{false}, m_stop{false}, m_awaiting{false};
    uint32_t m_readMark = 0;  // under m_lock
    std::mutex m_lock;
    std::condition_variable m_wake;
};

// The unit connection table of the process: state and tick count by unit key.
struct UnitConnection {
    uint16_t state;  // 1 connected, 3 connected (renewed after 120 s), 2 failed
    uint32_t time;
};
std::map<std::string, UnitConnection>& UnitConnections();

class CZRCParDatColl : public CWnd {
public:
    CZRCParDatColl();
    ~CZRCParDatColl() override;

    // The dispatcher's window or 0.
    HWND GetDispatcherWindow() const { return m_hDispatcher; }
    // Posts a system event with the text to the alarm receiver; false when it was not posted.
    bool SendSystemEvent(const std::string& text);

    CMainFrame* m_pFrame = nullptr;
    CVuvudView* m_pView = nullptr;
    CZrcObject* m_pZrcObj = nullptr;

    HWND m_hDispatcher = nullptr, m_hAlarmRecv = nullptr;
    // Set when the dispatcher's window went away: the one that runs now is
    // looked for every few ticks until it answers.
    bool m_dispatcherLost = false;
    unsigned m_dispatcherSearchTicks = 0;
    uint32_t m_NetState[256];
    int m_nCurrentNet = 0;
    int m_nPlantCommMode = 1;
    int m_nRequest = 0;
    HWND m_hRequester = nullptr;
    int m_nDeviceType = 0;
    int m_nStopReason = 0;
    CZrcParIdList m_ids;
    GlobalStructHandle m_hNetReq = 0, m_hList = 0, m_hStop = 0;
    std::map<std::string, ParamListRecord> m_lists;
    std::string m_listPos;  // the id of the next list to send or stop; empty: none
    bool m_listWalk = false;
    std::set<std::string> m_unusable;  // addresses without a usable unit row
    // The system-manager road.
    std::vector<VuvudPointList> m_points{VuvudCollectionHandler::kListCount};
    std::vector<std::string> m_unitKeys;
    std::unique_ptr<VuvudCollectionHandler> m_pThread;
    std::atomic<int> m_abort{0};
    // Set while a stop has released the link's lists: the pass messages still
    // queued name commands and slots that are gone, and are dropped.
    bool m_passMessagesStale = false;
    void DropQueuedPassMessages();
    static unsigned long s_listCounter;

    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    LRESULT OnStart(WPARAM, LPARAM);
    LRESULT OnStop(WPARAM, LPARAM);
    LRESULT OnRelease(WPARAM, LPARAM);
    LRESULT OnAnswer(WPARAM, LPARAM);
    LRESULT OnData(WPARAM, LPARAM);
    LRESULT OnNotify(WPARAM, LPARAM);
    LRESULT OnGenericValues(WPARAM, LPARAM);
    LRESULT OnGenericBuffer(WPARAM, LPARAM);
    LRESULT OnIoValues(WPARAM, LPARAM);
    LRESULT OnIoBuffer(WPARAM, LPARAM);
    LRESULT OnMeterValues(WPARAM, LPARAM);
    LRESULT OnMeterBuffer(WPARAM, LPARAM);
    LRESULT OnMonitorValues(WPARAM, LPARAM);
    LRESULT OnPassDone(WPARAM, LPARAM);
    LRESULT OnAbort(WPARAM, LPARAM);
    LRESULT OnThreadNudge(WPARAM, LPARAM);
    LRESULT OnPassRead(WPARAM, LPARAM);

    // Steps of the field-bus chain; true when something was posted.
    bool ReleaseStep(bool restart);
    bool ConnectStep(bool restart);
    void BuildLists();
    bool SendList(bool restart);
    bool StopList(bool restart);
    // Hands one value record to the view.
    void DeliverValue(const ParamValueRecord& r);
    // The system-manager road: one id into its point list.
    void AddPoint(const ZRCPARID& id, uint32_t& lastVirAddr);
    bool StartThread();
    void StopThread();
    // A value record built here, delivered at once.
    void SendOwnValue(ParamValueRecord& r);

private:
    void Complete(UINT msg);
    void FlagAllPlaced(int flags);
    void ComposeInvalid();
    bool PostToDispatcher(UINT msg, GlobalStructHandle h, WORD code);
    DECLARE_MESSAGE_MAP()
};
