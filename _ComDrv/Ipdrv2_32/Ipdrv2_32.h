// The line driver's program state: its windows, its lines and their queues.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "FrameQueue.h"
#include "GlobalStruct.h"
#include "LinkFrame.h"
#include "ModemLine.h"
#include "Routing.h"

namespace ipdrv2 {

// Messages of the line windows.
constexpr UINT WM_LINE_EVENT = 1026;
constexpr UINT WM_LINE_DIAL = 1027;
constexpr UINT WM_LINE_TIMER = 1028;
constexpr UINT WM_REPORT_EVENT = 1029;
constexpr UINT WM_LINE_BLACKLIST = 1030;
constexpr UINT WM_LINE_COMMAND = 1031;
constexpr UINT WM_CONFIG_CHANGED = 1034;
constexpr UINT WM_LINE_SOCKET = 1039;
constexpr UINT WM_LINE_QUEUE = 1290;
constexpr WORD LQ_NEW_ELEMENT = 517;
constexpr WORD LQ_DATA_RECEIVED = 518;

constexpr UINT_PTR kTimerTick = 999;       // main window, 250 ms
constexpr UINT_PTR kTimerShutdown = 1000;  // main window, 1 s
constexpr UINT_PTR kTimerIdle = 10;        // line: idle time-out
constexpr UINT_PTR kTimerAck = 20;         // line: acknowledgement time-out

inline constexpr const char* kTaskName = "IPDRV2_32";

// The TCP line (line 7): an outgoing connection to the router's host for
// queued elements, read by a thread of its own; frames carry FF FF in the
// check's place.
class TcpLine : public LinkHooks {
public:
    TcpLine(FrameQueues& q, Router& r);
    ~TcpLine() override;

    bool configured() const { return port_ != 0; }
    void Configure(uint8_t port, uint16_t defaultPeerPort, uint32_t lifetime);
    void Open(HWND window);
    void Close();

    // Window thread: new element queued, data received, timers.
    void OnQueue();
    void OnTimer(UINT_PTR id);
    void OnReaderEnded(unsigned generation);
    unsigned generation() const { return generation_; }

    // LinkHooks
    void WriteFrame(const uint8_t* bytes, size_t count) override;
    bool Connected() override { return sock_ >= 0; }
    uintptr_t TakeNext(uint8_t* area) override;
    bool AfterSend(uintptr_t element) override;
    void FreeElement(uintptr_t element) override { queues_.Free(static_cast<Element>(element)); }
    void DropUnit() override;
    void StartAckTimer(uint8_t seconds) override;
    void CancelAckTimer() override;
    bool Deliver(const uint8_t* area, size_t count) override;

private:
    bool ConnectFor(Element e);
    void Disconnect();
    void ReaderLoop(int sock, unsigned generation);

    FrameQueues& queues_;
    Router& router_;
    LinkProtocol link_;
    HWND window_ = nullptr;
    uint8_t port_ = 0;
    uint16_t defaultPeerPort_ = 1041;
    uint32_t lifetime_ = 10;
    std::atomic<int> sock_{-1};
    std::thread reader_;
    uint32_t currentUnit_ = 0;
    std::string peer_;
    unsigned generation_ = 0;
};

struct Driver {
    FrameQueues queues;
    Router router{queues};
    std::unique_ptr<TcpLine> tcp;
    std::vector<std::unique_ptr<ModemLine>> modems;  // configured modem lines
    ModemLine* creating = nullptr;                   // the modem line whose window is being created

    HWND main = nullptr;
    HWND brenlow = nullptr;
    HWND tcpWindow = nullptr;
    HWND dispatcher = nullptr;
    HWND alarmReceiver = nullptr;
    HWND traceWindow = nullptr;
    int state = 0;  // hand-shake: 0 waiting, 1 started, 2 running
    std::set<GlobalStructHandle> delivered;  // records of kind 18 handed to the dispatcher

    uint16_t pcAddress = 0;
    std::string mlnk;   // MLNK.INI
};

Driver& D();

// Configuration and start of the lines.
bool ReadConfiguration();
void StartLines();
void LoadRouter();

// The Brenlow window: the dispatcher's side and the window of line 0.
LRESULT CALLBACK BrenlowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void DeliverNextToDispatcher();
LRESULT CALLBACK TcpLineProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
ModemLine* ModemOfLine(int line);

unsigned WindowWord(HWND w);

}  // namespace ipdrv2
