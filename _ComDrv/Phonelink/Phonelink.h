// Phonelink: the GSM text-message channel of the alarm receiver. One GSM
// modem on a serial port, driven by the dialogue of GsmDialogue.cpp.
#pragma once

#include <windows.h>

#include <deque>
#include <string>

#include "AlarmTextMessage.h"
#include "SerialLine.h"

namespace phonelink {

constexpr const char* kTaskName = "Phonelink";

// Messages of the dialog window.
constexpr UINT WM_PL_SYSEVENT = 1225;  // wParam text number, lParam heap std::string* argument or 0
constexpr UINT WM_PL_TIMER = 1226;     // wParam timer id
constexpr UINT WM_PL_EVENT = 1227;     // wParam argument, lParam event
constexpr UINT WM_PL_START = 1228;
constexpr UINT WM_PL_RELEASE = 1229;
constexpr UINT WM_PL_RUNDIALOG = 1230;  // to the frame
constexpr UINT WM_PL_HIDE = 1231;
constexpr UINT WM_PL_TRAY = 1034;
constexpr int kDialogId = 102;
constexpr int kIconId = 128;

// The GSM dialogue's events.
enum GsmEvent { kEvNone = 0, kEvOk = 1, kEvError = 5, kEvPinAsked = 9, kEvCmgs = 10, kEvCpms = 11,
                kEvInitDone = 12, kEvMessage = 13, kEvTimer = 14 };

// Where the dialogue sends what it has to say.
struct GsmHost {
    virtual ~GsmHost() = default;
    virtual void PostEvent(int event, int arg) = 0;   // runs after the current call
    virtual void Report(int text) = 0;                 // a system event
    virtual void Notify(unsigned low) = 0;             // 1285/2201 to the router
    virtual void Answer(unsigned result) = 0;          // 1286/2202 to the router
    virtual std::string Setting(const char* key) = 0;  // [GSMsms] of MLNK.INI, read now
};

class GsmDialogue {
public:
    GsmDialogue(comdrv::SerialLine& line, GsmHost& host);

    // The command settings Init0..Init4 and Send0..Send4 (label, comma, text).
    void Configure(const std::string init[5], const std::string send[5], bool startUpAlarm,
                   const std::string& convSrc, const std::string& convDst);
    // One event; the caller holds the line's lock.
    void Event(int event, int arg, const std::string& line = {});
    // A text message from the router. Held until the dialogue is ready.
    void Take(const AlarmTextMessage& m);
    // A request without a message of its own: the last message again.
    void Resend();
    // A new hand-shake with the router: the answers owed for the messages
    // taken so far are not given (the router that found the driver again
    // does not wait for them), and the messages still waiting are dropped
    // (the router hands over again what its routing buffer still holds).
    void Forget();

    int phase() const { return line_.phase; }
    int step() const { return step_; }
    size_t waiting() const { return queue_.size(); }

    // Action codes of the tables.
    enum Action { kNone, I1, I2, I3, P1, P2, P3, P4, P5, S1, S2, S3, S4, S5, S6, S7, S8, S9 };

private:
    void Run(Action a, int event, int arg, const std::string& line);
    void PinCommand(int which, int event);
    void Mark();
    void StartNext();
    void Rest(int seconds);  // phase 0 through timer 14

    comdrv::SerialLine& line_;
    GsmHost& host_;
    std::string init_[5], send_[5];
    std::string convSrc_, convDst_;
    int step_ = 0;
    bool pinStage_ = true;
    bool failureReported_ = false;
    bool allSent_ = false;
    std::string buffer_;
    bool pending_ = false;
    bool answerOwed_ = false;  // the message under way came from the router and is to be answered
    unsigned result_ = 0;
    bool startUpAlarm_ = false;
    std::string response_;
    int count_ = 0, deleted_ = 0;
    int failures_ = 0;
    AlarmTextMessage message_{};
    bool haveMessage_ = false;
    std::deque<AlarmTextMessage> queue_;
};

// The character conversion of a text by ConvSrc and ConvDst.
std::string ConvertText(const std::string& text, const std::string& src, const std::string& dst);

}  // namespace phonelink
