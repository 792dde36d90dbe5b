// A modem line (lines 50 to 59): a Hayes modem on a serial port that answers
// calls, dials the router's number for queued requests and carries link
// frames while connected.
//
// The port's reader thread only reads: what it reads and every carrier change
// go through the line's inbox to the window thread, which alone runs the
// line's connection logic, its modem machines and its frame sender and
// receiver.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "LineBase.h"
#include "zrplatform/serial.h"

namespace ipdrv2 {

// The response table: the event code of a modem's text line, 0 for none.
int ModemResponse(const std::string& line);

// The AT command writer's split of the command buffer: the text to send now
// (with its line end) and what stays in the buffer. False when the buffer
// does not begin with "AT" (every command has been sent).
bool NextAtCommand(std::string& buffer, std::string& send);

// The "Ready to dial" dialog and its controls.
constexpr int kReadyToDialDialog = 100;
constexpr int kReadyUnit = 101;
constexpr int kReadyCountDown = 105;
constexpr int kReadyNumber = 201;

// The unit key as the dialog shows it: "%.2u.%.3u.%.3u:%.4u" of bits 26-31,
// 18-25, 10-17 and 0-9.
std::string UnitAddressText(uint32_t key);
// An AT command or modem response as the trace shows it: characters other
// than letters, digits, "&=\\%*)-+,:>/" and 0x04 become blanks; empty when it
// is shorter than two characters.
std::string AtTraceText(const std::string& text);

// What the dialog shows of the unit: its address and, when the unit table
// knows the unit, two blanks and the unit's name.
std::string ReadyToDialUnitText(uint32_t key);

struct ModemConfig {
    uint8_t port = 0;  // COM port number, 0 = line not configured
    uint32_t baud = 9600;
    uint32_t lifetime = 10;
    std::string init = "AT&FATE0S0=1&D2V1";
    std::string dialCommand = "ATD";
    uint16_t connectTimeout = 60;
    uint32_t blockSeconds = 10;
    bool displayPhoneNo = false;  // the "Ready to dial" dialog before each call
    bool traceAt = false;         // AT commands and responses go to the trace window too
};

class ModemLine : public LineBase {
public:
    ModemLine(FrameQueues& q, Router& r, int index, const ModemConfig& c);
    ~ModemLine() override;

    int index() const { return index_; }
    bool configured() const { return config_.port != 0; }
    bool open() const { return port_.IsOpen(); }
    const ModemConfig& config() const { return config_; }

    // WM_CREATE of the line window.
    void Create(HWND window);
    // Opens and initialises the line (event 11); false when the port could not be opened.
    bool Start();
    // Shut-down: reader ended, port closed, queue emptied.
    void Shutdown();
    // Shut-down step: a line above state 1 is hung up; true while one is busy.
    bool HangUpForShutdown();

    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

    // LinkHooks
    void WriteFrame(const uint8_t* bytes, size_t count) override;
    bool OutputPending() override { return port_.OutputPending(); }
    bool Connected() override { return phase_ == 4; }
    bool AfterSend(uintptr_t element) override;

    uint8_t lineState() const { return lineState_; }
    uint8_t phase() const { return phase_; }

protected:
    bool MaySend() override { return phase_ == 4 && lineState_ == 5; }
    void ClosingTelegram(uint8_t connection) override;

private:
    // Serial port
    int OpenPort();
    void ClosePort(bool release);
    void ReaderLoop(unsigned generation);
    void WritePort(const std::string& text);
    void SendNextCommand();
    void TraceAt(const std::string& text);

    // Connection logic and its machines
    void Run(uint16_t event, uint16_t sub, const uint8_t* data = nullptr, size_t count = 0) override;
    void TakeInbox() override;
    uint8_t Phase() const override { return phase_; }
    void GiveReason(int reason, Element e = 0) override;
    int AskToDial(Element head) override;
    void Logic(const uint8_t* data, size_t count);
    int InitMachine();
    int DialMachine();
    int AnswerMachine();
    int HangUpMachine();
    void FailureStep();
    void Dial();
    int TimerStep();

    // Line window
    void Text(const uint8_t* bytes, size_t count);
    void Carrier(uint32_t status);
    // The "Ready to dial" dialog: true when it ended with "Dial".
    bool ReadyToDial();
    static INT_PTR CALLBACK ReadyToDialProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
    bool dialogOpen_ = false;
    int countDown_ = 0;

    int index_;
    ModemConfig config_;
    zrplat::SerialPort port_;
    std::thread reader_;
    std::atomic<bool> run_{false};
    unsigned generation_ = 0;

    uint8_t lineState_ = 0;
    uint8_t phase_ = 0;
    uint8_t subState_ = 0;
    uint16_t event_ = 0, sub_ = 0;
    uint8_t attempts_ = 0;
    uint8_t failedCalls_ = 0;
    bool answered_ = false;
    bool carrier_ = false;
    bool shutdown_ = false;
    bool suppressTrace_ = false;  // one-shot: the next write is not traced
    bool reported110_ = false, reported111_ = false;
    std::string command_;
    std::string text_;
};

}  // namespace ipdrv2
