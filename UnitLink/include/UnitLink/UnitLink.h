// The unit link: commands to system-manager units over HTTP.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "UnitLink/Commands.h"
#include "UnitLink/Transport.h"

class ITracer {
public:
    virtual void Trace(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual ~ITracer() = default;
};

// Writes each line, cut at 2048 bytes, with CR LF to the debugger output
// (standard error here).
class DebugTracer : public ITracer {
public:
    void Trace(const char* format, ...) override __attribute__((format(printf, 2, 3)));
};

namespace ulk {

class UnitLink {
public:
    UnitLink();
    virtual ~UnitLink();
    UnitLink(const UnitLink&) = delete;
    UnitLink& operator=(const UnitLink&) = delete;

    // 0 when the unit answered, else the transfer's code; 100 when no
    // connection object could be made.
    uint32_t Connect(char* host, Transport::HTTPConnType kind);
    ICommand* CreateCommand(CommandType type);

    void SetTransportTracer();
    std::map<std::string, Transport::HTTPConnection*> GetIPConnectionhandlesinVuvud();
    int32_t DeleteIPConnectionInstances();
    // Releases the XML parser facility; the next parse sets it up again.
    void ShutDown();

    static void Abort_Monitor_Live_Data(int16_t value);
    static int16_t Get_m_nLiveDataInAbort();
    static int16_t GetMonitorDetailStopFlag();

    int32_t busy = 0;
    DebugTracer debugTracer;
    ITracer* transportTracer = nullptr;
};

// Cached connection of a host for the reads that keep theirs (kind 1).
Transport::HTTPConnection* ConnectionForHost(const char* host);
// Set by the paged monitor-detail read while it works on a page.
void SetMonitorDetailBusy(int16_t value);

}  // namespace ulk
