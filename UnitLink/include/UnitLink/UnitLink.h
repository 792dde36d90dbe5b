// The unit link: commands to system-manager units over HTTP.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "UnitLink/AlarmAgent.h"
#include "UnitLink/Commands.h"
#include "UnitLink/Tracer.h"
#include "UnitLink/Transport.h"

namespace ulk {

class UnitLink {
public:
    UnitLink();
    // Listeners still running are stopped and joined.
    virtual ~UnitLink();
    UnitLink(const UnitLink&) = delete;
    UnitLink& operator=(const UnitLink&) = delete;

    // 0 when the unit answered, else the transfer's code; 100 when no
    // connection object could be made.
    uint32_t Connect(char* host, Transport::HTTPConnType kind);
    ICommand* CreateCommand(CommandType type);

    // Alarm reception: tracers, socket start-up, then StartNewListener(port).
    void Initialize(int32_t port);
    int32_t RegisterAlarmCallback(IAlarmCallback* callback, int32_t port);
    void UnregisterAlarmCallback(int32_t index, int32_t port);
    void StartNewListener(int32_t port);
    // Every port except 3001.
    void TerminatePortListener(int32_t port);
    void setULKStateChangeCallback(IULKStateChangeCallback* callback);

    void SetTransportTracer();
    void SetAlarmAgentTracer();
    std::map<std::string, Transport::HTTPConnection*> GetIPConnectionhandlesinVuvud();
    int32_t DeleteIPConnectionInstances();
    // Stops every listener (3001 too), then releases the XML parser
    // facility; the next parse sets it up again.
    void ShutDown();

    static void Abort_Monitor_Live_Data(int16_t value);
    static int16_t Get_m_nLiveDataInAbort();
    static int16_t GetMonitorDetailStopFlag();

    int32_t busy = 0;
    DebugTracer debugTracer;
    AlarmAgent alarmAgent;
    ITracer* transportTracer = nullptr;
};

// Cached connection of a host for the reads that keep theirs (kind 1).
Transport::HTTPConnection* ConnectionForHost(const char* host);
// Set by the paged monitor-detail read while it works on a page.
void SetMonitorDetailBusy(int16_t value);

}  // namespace ulk
