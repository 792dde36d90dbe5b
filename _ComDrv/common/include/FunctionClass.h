// The classes of second-generation function codes: a request and the answer
// to it fall in one class (the line driver keeps one request slot per class
// and line; the dispatcher keeps one request per class and tag in flight).
#pragma once

#include <cstdint>

namespace comdrv {

// WM_SVC_DATA MAKELONG(handle, kWithdrawRecord) from the dispatcher to the
// second-generation line driver: the 573-byte request record in the handle
// is done with; what of it still waits on a line is taken off the line. The
// driver writes the number of copies it took off into byte 2 and the number
// that went out on the call still up (and may be answered) into bytes 15-18,
// and answers WM_SVC_ANSWER with the same lParam.
constexpr uint16_t kWithdrawRecord = 519;
// WM_SVC_ANSWER MAKELONG(sequence | tag << 8, kCopiesEnded) from the line
// driver to the dispatcher: the call that carried copies of the request of
// that sequence number and tag has ended, so none of them can be answered.
constexpr uint16_t kCopiesEnded = 520;

inline int FunctionClass(uint8_t f) {
    if (f >= 1 && f <= 3) return 1;
    if (f == 5 || f == 6) return 2;
    if (f == 44 || f == 45) return 3;
    if (f >= 101 && f <= 104) return 4;
    if (f == 170 || f == 171) return 5;
    return 0;
}

}  // namespace comdrv
