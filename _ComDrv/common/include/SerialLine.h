// The serial line layer of the modem drivers (Phonelink and Gatelink): the
// line context with its port, reader thread, answer lines, command strings,
// the ten dialogue timers and the copy of the line traffic for the
// communication trace window.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CommTrace.h"
#include "zrplatform/serial.h"

namespace comdrv {

// The two builds of the layer.
enum class Flavour { Phonelink, Gatelink };

struct TimerSlot {
    int id = -1;       // -1: free
    int seconds = -1;  // left; -1 silent
    int count = -1;    // -1: never used (or stopped)
};

constexpr int kTimerSlots = 10;
constexpr size_t kReceiveBuffer = 2048;

// The index of the modem answer a line holds: the highest index whose text
// occurs in it. Phonelink: 11 down to 1, none gives 0; Gatelink: 10 down to
// 0, none gives -1.
int AnswerIndex(Flavour f, const std::string& line);

// Cuts received text into its lines at CR LF; empty lines are passed over
// and a CR before the line end is dropped.
std::vector<std::string> SplitLines(const std::string& text);

// The first command of a command string: from its "AT" up to the next "AT"
// or the end. Empty when the string does not begin with "AT". rest gets the
// string from the next "AT" on (empty when this was the last).
std::string NextCommand(const std::string& commands, std::string* rest);

// The text after the first comma of a "label,commands" setting ("" without a comma).
std::string AfterFirstComma(const std::string& setting);

class SerialLine {
public:
    // What the reader hands over, called with the line's lock held.
    using LineHandler = std::function<void(const std::string& line, int index)>;
    // The raw bytes held so far; returns true when it took them (the reader
    // then does no line processing). held may be changed.
    using RawHandler = std::function<bool(std::string& held)>;
    using CarrierHandler = std::function<void(bool on)>;
    // A timer that ran out, called on the window thread by TimerTick.
    using TimerHandler = std::function<void(int id)>;

    explicit SerialLine(Flavour f);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    void SetHandlers(LineHandler lines, RawHandler raw = {}, CarrierHandler carrier = {});
    void SetTraceWindow(HWND owner, HWND trace) { owner_ = owner, trace_ = trace; }
    // A text that every trace line shows masked (the SIM PIN).
    void SetSecret(const std::string& secret) { secret_ = secret; }

    // Opens "COMn", configures 8N1 at the baud, raises DTR and RTS, purges
    // and starts the reader.
    bool Open(int port, uint32_t baud);
    void Close();
    bool IsOpen() const { return running_; }
    int port() const { return port_; }
    HWND owner() const { return owner_; }
    void SetDtr(bool on) { port_dev_.SetDtr(on); }

    // The dialogue lock: every call into a dialogue holds it.
    std::recursive_mutex& Lock() { return lock_; }

    bool WritePort(const std::string& bytes);
    // Sends the first command of the string with CR LF and arms the response
    // timer; returns 1 when it was the last (the string is then left as it
    // is), else 0 and the string becomes the rest. Nothing is sent (0) when
    // the string does not begin with "AT".
    int SendNextCommand(std::string& commands);

    int StartTimer(int id, int seconds, int count);
    void StopTimer(int id) { StartTimer(id, -1, -1); }
    int FindTimer(int id) const;
    const TimerSlot& Slot(int index) const { return slots_[index]; }
    // The one-second countdown; runs out timers through the handler.
    void TimerTick(const TimerHandler& expired);

    // Trace lines and records.
    void TraceText(const std::string& text);
    void TraceRecord(ULONG_PTR code);  // 2250 open (channel only), 2251 mark
    void SetTimeA();
    void SetTimeB();
    void ClearTimes();
    // Whether lines and written text are traced now (Gatelink's call phases hide them).
    void SetTraceFilter(std::function<bool(bool written)> f) { traceFilter_ = std::move(f); }

    int phase = 0;

private:
    void Reader();
    void Process(std::string& held);

    Flavour flavour_;
    zrplat::SerialPort port_dev_;
    int port_ = 0;
    std::atomic<bool> running_{false};
    std::thread reader_;
    std::recursive_mutex lock_;
    TimerSlot slots_[kTimerSlots];
    LineHandler lines_;
    RawHandler raw_;
    CarrierHandler carrier_;
    HWND owner_ = nullptr, trace_ = nullptr;
    std::string secret_;
    CommTraceRecord record_{};
    std::function<bool(bool)> traceFilter_;
};

}  // namespace comdrv
