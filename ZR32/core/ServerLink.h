// Links of the library to the servers of the server modes.
#pragma once

#include <cstddef>

#include "zrplatform/automation.h"

namespace zr32 {

// The automation connection of mode 0 (ZRServ32) or mode 1 (legacy server),
// null when there is none.
zrm::automation::Client* AutomationLink(short mode);

// A raw record call to the legacy server of mode 1 or 2.
short RawCall(short mode, short op, void* pos, void* data, unsigned short* dataLen, void* key, short keyLen,
              short keyNo);

// Mode 2: the hidden client window that talks to the legacy server's window
// by WM_COPYDATA.
class LegacyWindowLink {
public:
    static LegacyWindowLink& Instance();
    bool Create();
    // Record call (request 0): -1 when not delivered or not answered.
    short RecordCall(short op, void* pos, void* data, unsigned short* dataLen, void* key, short keyLen, short keyNo);
    // Global-structure requests 2 to 5 and the mode word (6); `delivered` is
    // false when the server window is gone.
    long Request(unsigned code, const void* record, size_t len, bool& delivered);
    // The data of the last answer record.
    const unsigned char* Answer(size_t& len) const;
};

// TZ cleared, so local times follow the system's zone.
void ResetTimeZone();

}  // namespace zr32
