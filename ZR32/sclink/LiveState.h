// Inside the live data: the flags that the collection thread and the
// picture's window thread share, and the buffers' filing calls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "SCLiveData.h"

namespace ulk {
class ReadValResponse;
class ReadMetersResponse;
class ReadIOValueResponse;
}  // namespace ulk

namespace zr32::live {

// A flag that a waiting thread learns of at once when it changes.
enum class Flag { PassRunning, DataOnDisplay };
void SetFlag(Flag flag, bool on);
bool FlagSet(Flag flag);
// Blocks until every flag named is clear; extra is tested as well (it is
// polled, as nothing tells when it changes).
void WaitClear(std::initializer_list<Flag> flags, bool (*extra)() = nullptr);

// The window the collection and the set-point writes last answered.
void SetTargetWindow(HWND window);
HWND TargetWindow();

// Buffer kinds of the filing calls.
enum class Buffer { Generic, Meters, IO, Monitor };
// The key of a slot: "%d-%s", with the I/O kind "%d-%s-%d".
std::string SlotKey(unsigned short picture, const char* host, int ioKind = 0);
// Inserts an empty slot when there is none; the picture gets its time now
// when it has none.
void CreateSlot(Buffer buffer, unsigned short picture, const std::string& key);
bool SlotHasValues(Buffer buffer, const std::string& key);
// 1 stored, 2 no such slot. With no response the slot is left empty.
int FileGeneric(const std::string& key, const ulk::ReadValResponse* response);
int FileMeters(const std::string& key, const ulk::ReadMetersResponse* response);
int FileIO(const std::string& key, const ulk::ReadIOValueResponse* response);
// Takes the prepared entries over (destroying them when there is no slot).
int FileMonitor(const std::string& key, std::vector<std::pair<std::string, MonitorPointValue*>>& entries);
// The slot's container (a GenericSlot, MetersSlot, IOSlot or MonitorSlot),
// none when the key is absent.
void* Slot(Buffer buffer, const std::string& key);

}  // namespace zr32::live
