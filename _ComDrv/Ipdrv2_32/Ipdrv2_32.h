// The line driver's program state: its windows, its lines and their queues.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "Blacklist.h"
#include "FrameQueue.h"
#include "GlobalStruct.h"
#include "LineBase.h"
#include "LinkFrame.h"
#include "ModemLine.h"
#include "Routing.h"
#include "TimerTable.h"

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
constexpr UINT kSystemManagerIcon = 8;     // notification icon of the system-manager line (line 8)

inline constexpr const char* kTaskName = "IPDRV2_32";

struct TcpConfig {
    uint8_t port = 0;               // 0: line 7 not used; else the local address choice
    uint16_t listenPort = 1041;     // IPPServer
    uint16_t defaultPeerPort = 1041;  // the key "1042"
    uint32_t lifetime = 10;
    uint32_t connectTimeout = 60;   // seconds an outgoing connect may take
    std::string defaultHost;        // IPaddr
    std::vector<std::string> allowedCallers;  // AllowedCallers: hosts that may call in besides the router's
    uint32_t blockSeconds = 10;     // a router entry stays blocked after its calls failed
};

// The TCP line (line 7): it listens for one incoming connection at a time,
// taken only from the router's hosts, and connects out to the router entry's
// host for queued elements. Its connection logic keeps a line state and a
// phase per direction (0 outgoing, 1 incoming). Each connection has a link
// of its own (the line's link for the outgoing one), so a gateway that calls
// in while the line is connected out to another gets its frames acknowledged
// and answered on its own connection. Threads only connect, accept and read;
// what they learn goes through the inbox to the window thread, which alone
// runs the line. Frames carry FF FF in the check's place.
class TcpLine : public LineBase {
public:
    TcpLine(FrameQueues& q, Router& r);
    ~TcpLine() override;

    bool configured() const { return config_.port != 0; }
    void Configure(const TcpConfig& c);
    // Starts the line (event 11); false when it could not listen.
    bool Open(HWND window);
    // Shut-down: every socket closed, the threads ended, the queue emptied.
    void Close();
    // The addresses of the local host.
    static std::vector<std::string> LocalAddresses();

    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

    // LinkHooks
    void WriteFrame(const uint8_t* bytes, size_t count) override;
    bool Connected() override { return MaySend(); }
    bool AfterSend(uintptr_t element) override;

    // Longest run of bytes held from an incoming connection while waiting
    // for a frame's end.
    static constexpr size_t kHoldLimit = 2048;

    uint8_t lineState(int direction) const { return state_[direction]; }

protected:
    bool MaySend() override { return OutgoingConnected(); }
    void ClosingTelegram(uint8_t connection) override;
    uint8_t LinkConnection() const override { return kOutgoing; }
    uint8_t CurrentConnection() const override { return dir_ == 0 ? kOutgoing : kIncoming; }
    bool TakesElement(const uint8_t* element, uint8_t connection) const override;
    void StepSenders() override;
    void Run(uint16_t event, uint16_t sub, const uint8_t* data = nullptr, size_t count = 0) override;
    void TakeInbox() override;
    uint8_t Phase() const override { return phase_[dir_]; }
    uint8_t Direction() const override { return dir_; }
    void GiveReason(int reason, Element e = 0) override;

private:
    static constexpr uint8_t kOutgoing = 1, kIncoming = 2;  // el::kConnection

    // The link of the incoming connection: its frames go on the accepted socket.
    class IncomingLink : public LinkHooks {
    public:
        explicit IncomingLink(TcpLine& line) : line_(line), link(*this, true, 19200) {}
        void WriteFrame(const uint8_t* bytes, size_t count) override;
        bool Connected() override { return line_.IncomingConnected(); }
        uintptr_t TakeNext(uint8_t* area) override;
        bool AfterSend(uintptr_t element) override;
        void FreeElement(uintptr_t element) override { line_.FreeElement(element); }
        void DropUnit() override { line_.DropUnitOf(unit_); }
        void StartAckTimer(uint8_t seconds) override;
        void CancelAckTimer() override;
        bool Deliver(const uint8_t* area, size_t count) override {
            return line_.DeliverFrom(area, count, kIncoming);
        }

    private:
        TcpLine& line_;
        uint32_t unit_ = 0;  // of the element being sent

    public:
        LinkProtocol link;
    };

    bool OutgoingConnected() const { return phase_[0] == 4 && state_[0] == 5; }
    bool IncomingConnected() const { return phase_[1] == 4 && state_[1] == 5; }
    // The incoming connection ended while the outgoing one goes on: the line
    // forgets it and listens again.
    void EndIncoming();
    int OpenMachine();
    int ErrorStep();
    int ConnectMachine();
    int TimerStep();
    int CloseMachine();
    void Connect();
    int Listen();
    void StopListening();
    void DisconnectOut();
    void DisconnectIn();
    bool Allowed(const std::string& address) const;
    // A call from a host that may not call in: a system event names it, once
    // per address and hour.
    void Refused(const std::string& address);
    void OutLoop(int sock, unsigned generation, uint32_t timeoutMs);
    void SocketEvent(int sock, WORD event);
    void AcceptLoop(int listenSock);
    void ServeIncoming(int sock);
    // A trace line: to the trace window and to the error output.
    void Trace(const std::string& text);

    TcpConfig config_;
    // connection logic
    uint8_t dir_ = 1;               // the current direction
    uint8_t state_[2] = {0, 0};     // line state per direction: 0 opening, 1 idle, 2 connecting, 4 closing, 5 connected
    uint8_t phase_[2] = {0, 0};     // call phase per direction (those of the modem lines)
    uint8_t subState_ = 0;
    uint16_t event_ = 0, sub_ = 0;
    uint8_t attempts_ = 0;
    uint8_t failedCalls_ = 0;
    bool answered_ = false;
    bool connFlag_ = false;         // the accepted connection's reader runs
    int closeCounter_ = 0;
    int listenResult_ = 0, listenError_ = 0;
    bool shutdown_ = false;
    // outgoing
    std::atomic<int> out_{-1};
    int outState_ = 0;  // 0 none, 1 connecting, 2 connected
    std::thread outThread_;
    unsigned generation_ = 0;
    // incoming
    int listen_ = -1;
    std::atomic<bool> accepting_{false};
    std::thread acceptThread_;
    std::mutex inMutex_;  // the accepted socket is closed by its reader, written by the window thread
    std::atomic<int> in_{-1};
    IncomingLink incoming_{*this};
    std::map<std::string, DWORD> refusedAt_;  // address -> tick of its last report
};

struct Driver {
    FrameQueues queues;
    TimerTable timers{[](HWND w, uint16_t id, int line) {
        return PostMessage(w, WM_LINE_TIMER, 14, MAKELONG(id & 0xFF, line)) != 0;
    }};
    Router router{queues};
    std::unique_ptr<TcpLine> tcp;
    std::vector<std::unique_ptr<ModemLine>> modems;  // configured modem lines
    ModemLine* creating = nullptr;                   // the modem line whose window is being created

    Blacklist blacklist;
    BlacklistWindow blacklistWindow{blacklist};  // shown while the blacklist holds numbers

    uint8_t line8Port = 0;     // WinSock-C: the system-manager status line
    HWND statusWindow = nullptr;  // "ZR32"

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

// A number the modem reported blacklisted; a number whose call succeeded.
void BlacklistNumber(const std::string& number);
void UnblacklistNumber(const std::string& number);

unsigned WindowWord(HWND w);

}  // namespace ipdrv2
