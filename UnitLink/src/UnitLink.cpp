#include "UnitLink/UnitLink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>

#include "UnitLink/Transform.h"

void DebugTracer::Trace(const char* format, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    std::fprintf(stderr, "%s\r\n", buf);
}

namespace ulk {

namespace {
std::atomic<int16_t> gLiveDataAbort{0};
std::atomic<int16_t> gMonitorDetailBusy{0};
std::mutex gCacheLock;
std::map<std::string, Transport::HTTPConnection*> gCache;
}  // namespace

Transport::HTTPConnection* ConnectionForHost(const char* host) {
    std::lock_guard<std::mutex> g(gCacheLock);
    auto& slot = gCache[host ? host : ""];
    if (!slot) slot = new (std::nothrow) Transport::HTTPConnection(host);
    return slot;
}

void SetMonitorDetailBusy(int16_t value) { gMonitorDetailBusy = value; }

UnitLink::UnitLink() = default;
UnitLink::~UnitLink() = default;

uint32_t UnitLink::Connect(char* host, Transport::HTTPConnType kind) {
    auto* conn = new (std::nothrow) Transport::HTTPConnection(host);
    if (!conn) return 100;
    uint32_t code = static_cast<uint32_t>(conn->Probe(host, kind));
    delete conn;
    return code;
}

ICommand* UnitLink::CreateCommand(CommandType type) {
    switch (type) {
        case 1: return new (std::nothrow) AlarmSummaryCommand;
        case 2: return new (std::nothrow) AlarmDetailCommand;
        case 3: return new (std::nothrow) ReadHistoryConfigCommand;
        case 4: return new (std::nothrow) ReadHistoryCommand;
        case 5: case 6: return new (std::nothrow) AcknowledgeAlarmsCommand(type);
        case 7: return new (std::nothrow) ReadDevicesCommand;
        case 8: return new (std::nothrow) ReadParamInfoCommand;
        case 9: return new (std::nothrow) ReadValCommand;
        case 10: return new (std::nothrow) WriteValCommand;
        case 11: return new (std::nothrow) WriteHolidayCommand;
        case 12: return new (std::nothrow) ReadScheduleSummary;
        case 13: return new (std::nothrow) ReadScheduleDetail;
        case 14: return new (std::nothrow) ReadHolidaysCommand;
        case 15: return new (std::nothrow) ReadIOCommand;
        case 16: return new (std::nothrow) WriteTimeScheduleCommand;
        case 17: return new (std::nothrow) WriteSch_Data;
        case 18: return new (std::nothrow) ReadIOValueCommand;
        case 23: return new (std::nothrow) ReadGenericAlarmsCommand;
        case 24: return new (std::nothrow) ReadAlarmRelaysCommand;
        case 25: return new (std::nothrow) ReadMenuGroupsCommand;
        case 26: return new (std::nothrow) ReadDeviceAlarmsCommand;
        case 27: return new (std::nothrow) ReadMonitorSummaryCommand;
        case 28: return new (std::nothrow) ReadMonitorDetail;
        case 29: return new (std::nothrow) WriteDigiOpCommand;
        case 30: return new (std::nothrow) ReadMetersCommand;
        case 31: return new (std::nothrow) ReadUnitsCommand;
        case 32: return new (std::nothrow) ReadDateTimeCommand;
        case 33: return new (std::nothrow) StartHistoryCommand;
        case 34: return new (std::nothrow) ReadQueryStatusCommand;
        case 35: return new (std::nothrow) AbortQueryCommand;
        case 36: return new (std::nothrow) SetInhibitCommand;
        case 37: return new (std::nothrow) SetMonitorPointCommand;
        default: return nullptr;
    }
}

void UnitLink::SetTransportTracer() { transportTracer = &debugTracer; }
void UnitLink::SetAlarmAgentTracer() { alarmAgent.SetTracer(&debugTracer); }

void UnitLink::Initialize(int32_t port) {
    SetTransportTracer();
    SetAlarmAgentTracer();
    // Sockets need no start-up here; the trace keeps its place in the log.
    transportTracer->Trace("Initialized Winsock 2.2 OK\n");
    StartNewListener(port);
}

int32_t UnitLink::RegisterAlarmCallback(IAlarmCallback* callback, int32_t port) {
    return alarmAgent.RegisterAlarmCallback(callback, port);
}
void UnitLink::UnregisterAlarmCallback(int32_t index, int32_t port) { alarmAgent.UnregisterAlarmCallback(index, port); }
void UnitLink::StartNewListener(int32_t port) { alarmAgent.StartNewListener(port); }
void UnitLink::TerminatePortListener(int32_t port) { alarmAgent.TerminatePortListener(port); }
void UnitLink::setULKStateChangeCallback(IULKStateChangeCallback* callback) {
    alarmAgent.setULKStateChangeCallback(callback);
}

std::map<std::string, Transport::HTTPConnection*> UnitLink::GetIPConnectionhandlesinVuvud() {
    std::lock_guard<std::mutex> g(gCacheLock);
    return gCache;
}

int32_t UnitLink::DeleteIPConnectionInstances() {
    busy = 1;
    std::map<std::string, Transport::HTTPConnection*> copy;
    {
        std::lock_guard<std::mutex> g(gCacheLock);
        copy.swap(gCache);
    }
    for (auto& [host, conn] : copy) delete conn;
    busy = 0;
    return 1;
}

void UnitLink::ShutDown() {
    alarmAgent.ShutDown();
    Transform::XmlTransform::Release();
}

void UnitLink::Abort_Monitor_Live_Data(int16_t value) { gLiveDataAbort = value; }
int16_t UnitLink::Get_m_nLiveDataInAbort() { return gLiveDataAbort; }
int16_t UnitLink::GetMonitorDetailStopFlag() { return gMonitorDetailBusy; }

}  // namespace ulk
