// Gatelink: takes the calls of dial-in field gateways on a modem and hands
// their alarms to the alarm receiver.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "SerialLine.h"

namespace gatelink {

constexpr const char* kTaskName = "Gatelink";

constexpr UINT WM_GL_ALARM = 1224;     // lParam a heap GatewayAlarmBlock
constexpr UINT WM_GL_TIMER = 1225;     // wParam timer id
constexpr UINT WM_GL_START = 1226;
constexpr UINT WM_GL_RELEASE = 1227;
constexpr UINT WM_GL_RUNDIALOG = 1228;  // to the frame
constexpr UINT WM_GL_SYSEVENT = 1229;  // wParam text number
constexpr UINT WM_GL_HIDE = 1231;
constexpr UINT WM_GL_TRAY = 1034;
constexpr int kDialogId = 102;
constexpr int kIconId = 133;

// Timers of the dialogue; their ids are its events.
constexpr int kTmStart = 1, kTmResponse = 1001, kTmReinit = 1002, kTmTransfer = 1003, kTmCall = 1004,
              kTmSilence = 1005, kTmReport = 1229;
// A call that sends nothing for this long is ended.
constexpr int kCallSilenceSeconds = 20;

constexpr size_t kBlockSize = 132;
constexpr size_t kLineSize = 60;

#pragma pack(push, 1)
struct GatewayAlarmBlock {
    char name[16];          // the gateway's name
    uint8_t zero[4];        // 16
    char line[kLineSize];   // 20 one alarm line, without its CR LF
};
#pragma pack(pop)
static_assert(sizeof(GatewayAlarmBlock) == 80);

// The sum of a block's 128 data bytes, modulo 256.
uint8_t BlockSum(const uint8_t* block);
// Header and check byte in order.
bool BlockValid(const uint8_t* block);
// Which letters of "CENTALM" stand at their places from any start (bit k for letter k).
int ScanCentalm(const std::string& held);

struct GatewayHost {
    virtual ~GatewayHost() = default;
    virtual void HandOver(const GatewayAlarmBlock& b) = 0;
    virtual std::string Initiate() = 0;  // [J5] Initiate, read now
    virtual void Trace(const std::string& text) = 0;
};

class GatewayDialogue {
public:
    GatewayDialogue(comdrv::SerialLine& line, GatewayHost& host);

    // One event (answer index, timer id, 11 a block or the identification,
    // 0 the end of the transmission); the caller holds the line's lock.
    void Event(int event, const std::string& text = {});
    // The reader's bytes in the call phases; true when taken.
    bool Received(std::string& held);
    void Carrier(bool on);

    int phase() const { return line_.phase; }

private:
    void Reinitiate();
    void Report();
    void Write(uint8_t control);
    void Block(const std::string& b);
    int CopyRecordPiece(const uint8_t* b);
    size_t ParseBlockHeader(const uint8_t* b);

    comdrv::SerialLine& line_;
    GatewayHost& host_;
    std::string commands_;
    int errors_ = -1;
    bool carrier_ = false;
    GatewayAlarmBlock alarm_{};
    size_t fill_ = 0;
    size_t pos_ = 0;
    bool skipping_ = false;  // the rest of an over-long line
    bool ended_ = false;     // the end mark was met
    int lastBlock_ = -1;     // the number of the last block taken in this call
};

}  // namespace gatelink
