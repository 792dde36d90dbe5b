// Serial ports by their "COMn" number.
//
// A port number maps to a device path by configuration (MapComPort or a
// section of an INI file, key "COM<n>" = "device[,status-socket]"). The port
// is opened raw, 8 data bits, no parity, one stop bit, no flow control.
//
// Pseudo-terminals have no modem lines. For them a modem-status source stands
// in: either an object given with SetModemStatusSource, or the status socket
// named in the mapping, a Unix stream socket on which the peer reports its
// lines as two-byte records ("C1"/"C0" carrier detect, "I1"/"I0" ring, "S1"/"S0"
// DSR, "T1"/"T0" CTS) and learns of ours ("D1"/"D0" DTR, "R1"/"R0" RTS).
// Real terminals use their own modem lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace zrplat {

// Modem status bits (ModemStatus).
constexpr uint32_t kMsCtsOn = 0x0010;
constexpr uint32_t kMsDsrOn = 0x0020;
constexpr uint32_t kMsRingOn = 0x0040;
constexpr uint32_t kMsRlsdOn = 0x0080;  // carrier detect

// Comm events (SetEventMask, WaitEvent).
constexpr uint32_t kEvRxChar = 0x0001;  // bytes arrived
constexpr uint32_t kEvRxFlag = 0x0002;  // the event character arrived
constexpr uint32_t kEvRlsd = 0x0020;    // carrier detect changed
constexpr uint32_t kEvRing = 0x0100;

// Where the modem lines of a port come from when the device has none.
class ModemStatusSource {
public:
    virtual ~ModemStatusSource() = default;
    virtual uint32_t Status() = 0;
    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    // A descriptor that becomes readable when the status may have changed
    // (then Poll is called), or -1 when the port is asked every 100 ms.
    virtual int EventFd() { return -1; }
    virtual void Poll() {}
};

// Maps COMn to a device; an empty statusSocket leaves the device's own lines.
void MapComPort(int n, const std::string& device, const std::string& statusSocket = {});
// Reads the keys COM1..COM99 of a section of an INI file into the map.
void LoadComPortMap(const char* iniPath, const char* section);
// The device of COMn, or "" when none is mapped.
std::string ComDevice(int n);

struct SerialSettings {
    uint32_t baud = 9600;
    uint8_t eventChar = 0;  // kEvRxFlag when a chunk holds it
};

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens "COMn", "\\.\COMn" or a device path. False when it cannot be had.
    bool Open(const std::string& name);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    bool Configure(const SerialSettings& s);
    void Purge();  // both queues
    void SetDtr(bool on);
    void SetRts(bool on);
    bool Dtr() const { return dtr_; }
    uint32_t ModemStatus();
    bool OutputPending();

    // A source for the modem lines (replaces the mapped status socket).
    void SetModemStatusSource(std::shared_ptr<ModemStatusSource> source);

    // Sets the events WaitEvent reports; 0 makes a waiting WaitEvent return 0.
    void SetEventMask(uint32_t mask);
    // Blocks until one of the masked events happens; returns the events, or 0
    // when the mask was cleared or the port closed.
    uint32_t WaitEvent();

    // Reads what the input queue holds, at most size bytes, waiting up to
    // timeoutMs for the first byte. Returns the count, 0 when none, -1 on error.
    long Read(uint8_t* buf, size_t size, int timeoutMs);
    // Writes all bytes, waiting up to timeoutMs. False when they did not all go.
    bool Write(const uint8_t* bytes, size_t count, int timeoutMs);

private:
    void Wake();

    int fd_ = -1;
    int wake_[2] = {-1, -1};
    bool tty_lines_ = false;  // the device has its own modem lines
    bool dtr_ = false;
    std::shared_ptr<ModemStatusSource> source_;
    std::mutex maskMutex_;
    uint32_t mask_ = 0;
    uint32_t lastStatus_ = 0;
    SerialSettings settings_;
};

}  // namespace zrplat
