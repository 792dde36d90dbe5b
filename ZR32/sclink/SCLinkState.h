// The system-manager line inside the library: the link state of this
// process, the line state that all programs share through TESK.INI, the
// command object of the IP library, and the trace records of the line.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "CommTrace.h"
#include "VNETCNF.h"
#include "ZRLogOn.h"

namespace ulk {
class UnitLink;
}

namespace zr32::sclink {

// Task names of the programs the line works with.
constexpr const char* kTraceTask = "COMMSPY32";
constexpr const char* kLineDriverTask = "IPDRV2_32";
constexpr const char* kMainMenuTask = "FRONTDESK";

// TESK.INI keys of the line.
constexpr const char* kWinsockSection = "ZRSC_WINSOCK";
constexpr const char* kLogFlagSection = "ZRSC_LOG_FLAG";
constexpr const char* kConnectionSection = "Connection";

// Dialog template, control, timer and mode of the wait dialog.
constexpr int kWaitDialog = 1120;
constexpr int kWaitAddress = 202;
constexpr int kWaitLabel = 67;
constexpr UINT_PTR kWaitTimer = 1004;
constexpr UINT kWaitTick = 1500;
constexpr int kWaitMode = 2081;
// The bytes of the unit block the wait dialog keeps.
constexpr size_t kUnitBlockCopy = 153;

// Values of log_on_result.
constexpr int kLogOnConnected = 1;
constexpr int kLogOnInitial = -1;
constexpr int kLogOnFailed = -3;
constexpr int kLogOnGaveUp = -4;

// The icon number of the line's notification icon: busy and idle.
constexpr int kTrayBusy = 137;
constexpr int kTrayIdle = 138;
constexpr UINT kTrayIconId = 8;

struct LinkState {
    char host_text[41] = {};
    char network_text[20] = {};
    int same_network = 0;
    int connected = 0;
    int16_t connected_count = 0;
    int upload_stop = 0;
    int manual_stop = 0;
    intptr_t auto_cancel = 0;
    HWND trace_window = nullptr;
    HWND line_window = nullptr;
    int tray_icon = kTrayIdle;
    int upload_running = 0;
    int16_t log_on_ticks = 0;
    int log_on_result = kLogOnInitial;
    CommTraceRecord trace_record{};
    int64_t trace_start_time = 0;
};

// The one link state of this process.
LinkState& State();
// The process's command object of the IP library (made on first use).
ulk::UnitLink& CommandUnitLink();

// A text of task ZR32 (the library's own string as the default).
std::string LibraryText(int id);

// ---- the line state in TESK.INI ----
int ReadLineValue(const char* section, const char* key);
void WriteLineValue(const char* section, const char* key, const char* value);
// [ZRSC_WINSOCK] CONNECTED + 1, read and written under the lock every
// writer of the file takes: two programs that count at once both count.
int IncrementConnected();
// The silent log-on's claim of the line, under the same lock: Busy when a
// log-on already runs (nothing written); Open when the line is already
// open for this network (nothing written); else BUSY becomes 1: Claimed.
enum class LineClaim { Busy, Open, Claimed };
LineClaim ClaimLine(bool openForThisNetwork);

// "%02d.%003d.%003d" of groups 1 to 3 of a virtual address.
std::string NetworkText(uint32_t virtualAddress);
// "%02d.%003d.%003d:%0004d" of all four groups.
std::string UnitAddressText(uint32_t virtualAddress);
// The unit's row; false when it cannot be read.
bool ReadUnitRow(uint32_t virtualAddress, VNETCNF& row);
// A unit on the system-manager channel that speaks over IP.
bool IsSystemManager(const VNETCNF& row);

// The connect step: 1 connected, -1 failed, -4 stopped.
int ConnectUnit(const UnitLogOnBlock& unit);

// The record of this Part into the trace window (channel 8), sent with
// the given wParam; nothing without a trace window.
void SendRecord(ULONG_PTR code, HWND wParam);
void SendLine(const std::string& text, HWND wParam);
// "%s,%s" of this computer's host name and address.
std::string HostLine();

// ---- the line's notification icon ----
enum class TrayAction { Add, Modify, Delete };
// Every tray call of the line goes through here.
void LineTrayIcon(TrayAction action, HWND owner);
// What the last call did, for a look from a test: the icon number and
// whether the icon is shown.
struct TrayState {
    HWND owner = nullptr;
    int icon = kTrayIdle;
    bool shown = false;
};
TrayState LastTrayState();

// The field-bus dispatcher's window for the first-generation log-on.
HWND DispatcherWindow();

}  // namespace zr32::sclink
