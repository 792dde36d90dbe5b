// Mode 2: requests to the legacy server's window by WM_COPYDATA.
#include <windows.h>

#include "ServerLink.h"

namespace zr32 {

LegacyWindowLink& LegacyWindowLink::Instance() {
    static LegacyWindowLink link;
    return link;
}

// Without the window layer there is no server window to reach: every request
// counts as not delivered.
bool LegacyWindowLink::Create() { return false; }

short LegacyWindowLink::RecordCall(short, void*, void*, unsigned short*, void*, short, short) { return -1; }

long LegacyWindowLink::Request(unsigned, const void*, size_t, bool& delivered) {
    delivered = false;
    return 0;
}

const unsigned char* LegacyWindowLink::Answer(size_t& len) const {
    len = 0;
    return nullptr;
}

void ResetTimeZone() {
    _putenv("TZ=");
    _tzset();
}

}  // namespace zr32
