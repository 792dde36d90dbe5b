// The library's side of the field-bus dispatcher conversation: the one
// dispatcher window of the process, the requests it has outstanding, and the
// field-bus request records the dialogs send.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"

namespace zr32::fb {

// The records as bytes, laid out as the dispatcher's records (FieldbusRequest.h).
constexpr size_t kGen1Size = kFieldbusGen1Size;  // first-generation record
constexpr size_t kGen2Size = kFieldbusGen2Size;  // second-generation record
constexpr size_t kCancelSize = 13;
using Gen1Record = std::array<uint8_t, kGen1Size>;
using Gen2Record = std::array<uint8_t, kGen2Size>;
using CancelRecord = std::array<uint8_t, kCancelSize>;

// Offsets in the records.
constexpr size_t kKind = offsetof(FieldbusHeader, kind), kFlags = offsetof(FieldbusHeader, flags),
                 kMarker = offsetof(FieldbusHeader, marker), kDest = offsetof(FieldbusHeader, dest),
                 kCommand = offsetof(FieldbusHeader, command), kSubCode = offsetof(FieldbusHeader, typeSub),
                 kLength = offsetof(FieldbusHeader, length), kData = offsetof(FieldbusRequest, data),
                 kReplyText = 51;
constexpr uint8_t kFlagsReply = 0x21, kFlagsCallBack = 0x22;

// The dispatcher window while it exists (null before it answered a find, or
// once it is gone: a dispatcher that ended is looked for again).
HWND Dispatcher();
// Broadcasts the find for the dispatcher on behalf of `me`.
void FindDispatcher(HWND me);
// A WM_SVC_ANSWER for the dispatcher's service: learns its window. True
// when the answer names the dispatcher (it was unknown and it accepted).
bool LearnDispatcher(WPARAM wParam, LPARAM lParam);
// Whether a message came from the dispatcher window.
bool FromDispatcher(WPARAM wParam);
// Forgets the dispatcher window (tests start a new one in the same process).
void ForgetDispatcher();

// One request a dialog waits for.
struct Outstanding {
    GlobalStructHandle handle = 0;
    WORD code = 0;
    bool open = false;
    void clear() { *this = Outstanding{}; }
    // A reply (WM_SVC_DATA) or refusal (WM_SVC_ANSWER) for it: from the
    // dispatcher, with its code; a refusal names its record or none.
    bool isReply(WPARAM wParam, LPARAM lParam) const;
    bool isRefusal(WPARAM wParam, LPARAM lParam) const;
};

// Stores the record and posts it to the dispatcher with `msg` and `code`;
// 0 when it could not be stored or posted (nothing is left in the store).
GlobalStructHandle Send(HWND me, UINT msg, WORD code, const void* record, size_t length);
// The same, keeping the request as outstanding.
bool Request(HWND me, UINT msg, WORD code, const void* record, size_t length, Outstanding& out);
// Reads a record and deletes it from the store; false when it is not there.
bool Take(GlobalStructHandle handle, void* buffer, size_t length);
bool Peek(GlobalStructHandle handle, void* buffer, size_t length);
void Drop(GlobalStructHandle handle);

// Little-endian and big-endian fields.
void Put16(uint8_t* r, size_t at, uint16_t v);
void Put32(uint8_t* r, size_t at, uint32_t v);
void Put16Be(uint8_t* r, size_t at, uint16_t v);
void Put32Be(uint8_t* r, size_t at, uint32_t v);
uint16_t Get16(const uint8_t* r, size_t at);
uint32_t Get32(const uint8_t* r, size_t at);

// A first-generation record: flags, marker 255, destination, command,
// sub-code and data length set.
Gen1Record Gen1(uint16_t dest, uint8_t command, uint8_t subCode, uint32_t length, uint8_t flags = kFlagsReply);
// The query of a unit's password support and access level.
Gen1Record SupportQuery(uint16_t dest);
// The cancel record of a first-generation unit.
CancelRecord Gen1Cancel(unsigned network, unsigned node);

// The level text of a reply (at byte 51): the digit before the first '.'
// times 256 plus the number of the two digits after it; 0 without a '.'.
int LevelOfReply(const Gen1Record& reply);

// The gateway of a network.
inline uint16_t Gateway(unsigned network) { return static_cast<uint16_t>((network & 0xFF) * 128 + 125); }

}  // namespace zr32::fb
