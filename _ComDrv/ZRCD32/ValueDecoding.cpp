// The answers of cyclic readings: each value becomes a ValueRecord for the
// client, and a reading that ends gets its ReadingEndRecord.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ValueDecoding.h"
#include "ZRCD32.h"

namespace zrcd {

namespace {

// Two-byte values arrive high byte first, so 0x01 0x2C reads as 300. The four-byte types are
// copied in the machine's own byte order instead.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Values a unit cannot mean (not a number, infinite) read as the largest float.
float ClampUnitFloat(float v) { return std::isfinite(v) ? v : FLT_MAX; }

// The number of bytes that follow an item's type byte. 0 marks an unknown type; a type added here
// also needs its case in DecodeValueAnswer, or its text stays empty.
size_t value_size(uint8_t type) {
    switch (type) {
    case 246: case 247: case 250: return 4;
    case 248: return 1;
    case 249: case 251: case 252: case 253: return 2;
    default: return 0;
    }
}

// `text` must hold 10 bytes. A value outside the printable range becomes asterisks, and so does an
// infinite one, because the clamp turns it into FLT_MAX, which lies above both upper limits.
void format_float(float raw, bool two, char* text) {
    double v = ClampUnitFloat(raw);
    if (two) {
        // Without this step -0.004 would print as -0.00.
        if (v > -0.01 && v < 0) v = 0;
        if (v < -99999.99 || v > 1000000)
            std::snprintf(text, 10, "*********");
        else
            std::snprintf(text, 10, "%9.2f", v);
    } else {
        if (v > -0.1 && v < 0) v = 0;
        if (v < -99999.9 || v > 999999.9)
            std::snprintf(text, 10, "*********");
        else
            std::snprintf(text, 10, "%8.1f", v);
    }
}

unsigned own() { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(D().window)); }

// The record travels as a global structure whose handle goes with the message. When the post fails
// nobody else knows the handle, so it is deleted here; when no structure can be made the record is
// dropped.
void post_record(const QueueEntry& e, UINT msg, const void* record, WORD size, WORD code) {
    GlobalStructHandle h = ZRGlobalAddStructC(record, size);
    if (!h) return;
    if (!PostMsgLong(reinterpret_cast<HWND>(static_cast<UINT_PTR>(e.clientWindow)), msg, own(), SvcHalves(h, code)))
        ZRGlobalDeleteStructC(h);
}

void post_reading_end(const QueueEntry& e) {
    ReadingEndRecord end{};
    end.key = e.name;
    end.code = 11;
    post_record(e, WM_SVC_NOTIFY, &end, sizeof end, kCodeReadingEnd);
}

}  // namespace

// The top bit marks a negative value, stored as the complement of all its bits. The fraction is
// worked out with one extra digit, which rounds up from 6. For 0x00C0, `whole` is 1 and f is 64 *
// 100 >> 7 = 50, giving "1.5"; 0xFF3F gives "-1.5".
void FormatFixedPoint(uint16_t raw, bool two, char* text) {
    const bool negative = (raw & 0x8000) != 0;
    const uint16_t v = negative ? static_cast<uint16_t>(~raw) : raw;
    int whole = (v & 0x7FFF) >> 7;
    const int f = ((v & 0x7F) * (two ? 1000 : 100)) >> 7;
    int fraction = f / 10 + (f % 10 >= 6 ? 1 : 0);
    // Rounding can fill the fraction: 0x00FF with one decimal has f = 99, which becomes 10 tenths
    // and so "2.0".
    if (fraction == (two ? 100 : 10)) {
        fraction = 0;
        ++whole;
    }
    std::snprintf(text, 10, two ? "%s%d.%02d" : "%s%d.%01d", negative ? "-" : "", whole, fraction);
}

// The data starts with a format byte and an item count. Each item is three point bytes and a type
// byte, followed by its value. A cut-off answer still returns true with the items that were
// complete.
bool DecodeValueAnswer(const uint8_t* answer, const PointDescriptor& point, uint16_t decimalsMask,
                       std::vector<ValueRecord>& out) {
    uint32_t length;
    std::memcpy(&length, answer + 11, 4);
    // The length comes from the answer itself, so it is capped at the data area; the later checks
    // against `end` rely on this.
    const size_t end = length < kFieldbusGen1Data ? length : kFieldbusGen1Data;
    const uint8_t* data = answer + kFieldbusHeaderSize;
    if (end < 2) return true;
    const bool typed = data[0] == 'x';
    const int items = data[1];
    size_t p = 2;
    for (int k = 0; k < items; ++k) {
        if (p + 4 > end) return true;  // the answer holds no more items
        ValueRecord v{};
        v.point = point;
        v.point.point1 = data[p];
        v.point.point2 = data[p + 1];
        v.point.point3 = data[p + 2];
        const uint8_t type = data[p + 3];
        p += 4;
        if (!typed) {
            // A text point: its value byte, then a text unless the value is 255.
            v.point.group = 0;
            v.point.decimals = 0;
            v.form = 1;
            // Here the fourth byte is the value itself, not a type.
            v.value.number = type;
            if (type != 255) {
                while (p < end && data[p] != 0) ++p;
                // Steps over the closing zero to the next item. The text itself is not passed on,
                // and a text without a zero leaves p at `end`, which stops the loop.
                if (p < end) ++p;
            }
            out.push_back(v);
            continue;
        }
        const size_t size = value_size(type);
        // Without a known size the start of the next item cannot be found, so parsing cannot go
        // on.
        if (size == 0) return false;  // an unknown type ends the answer
        if (p + size > end) return true;
        const uint8_t* value = data + p;
        p += size;
        // Bit k belongs to item k: a mask of 5 gives items 0 and 2 two decimals. Items beyond the
        // sixteenth have no bit and get one.
        const bool two = (decimalsMask >> k & 1) != 0;
        v.point.group = type;
        v.form = 2;
        char* text = v.value.text;
        switch (type) {
        case 246: case 247: {
            int32_t n;
            std::memcpy(&n, value, 4);
            std::snprintf(text, 10, "%8d", n);
            break;
        }
        case 248:
            v.form = 1;
            v.value.number = value[0];
            break;
        case 249: std::snprintf(text, 10, "%8d", static_cast<int16_t>(be16(value))); break;
        case 250: {
            float f;
            std::memcpy(&f, value, 4);
            format_float(f, two, text);
            v.point.decimals = two ? 2 : 1;
            break;
        }
        case 251: {
            const unsigned s = be16(value);
            // The value is split by 60, so 125 becomes "    2:05".
            std::snprintf(text, 10, "%5u:%02u", s / 60, s % 60);
            break;
        }
        case 252: std::snprintf(text, 10, "%8u", static_cast<unsigned>(be16(value))); break;
        case 253:
            FormatFixedPoint(be16(value), two, text);
            v.point.decimals = two ? 2 : 1;
            break;
        }
        // The nine asterisks of an out-of-range float are cut to eight here in the one-decimal
        // form.
        if (v.form == 2) {
            // Eight characters, nine in the two-decimal form.
            if (two && (type == 250 || type == 253))
                text[9] = 0;
            else
                text[8] = text[9] = 0;
        }
        out.push_back(v);
    }
    return true;
}

// A failed reading, or an answer whose byte 2 is not 0, ends with an end record, while a cancelled
// one is removed without telling the client. Otherwise the values are posted and the same request
// goes back into the queue for its next round.
void DeliverValues(QueueEntry& e) {
    Dispatcher& d = D();
    bool ends = false, endRecord = false;
    if (e.state == kFailed) {
        ends = endRecord = true;
    } else if (e.state == kCancelled) {
        ends = true;
    } else if (e.Answer()[2] != 0) {
        ends = endRecord = true;
    } else {
        std::vector<ValueRecord> values;
        const bool whole = DecodeValueAnswer(e.Answer(), e.point, e.decimalsMask, values);
        for (const ValueRecord& v : values) post_record(e, WM_SVC_DATA, &v, sizeof v, e.code);
        if (!whole) post_reading_end(e);
    }
    if (ends) {
        // Must come before the removal, since it takes the client window and the name from the
        // entry.
        if (endRecord) post_reading_end(e);
        if (const int rc = RemoveEntry(e); rc != kQueueOk) ReportInternalError(IDS_COMM_RECORD, rc, "ZRCD016s", 379);
        uint16_t parked;
        // The removal may have made room, so one parked request is taken off the wait list and its
        // send step posted; the high word 0 means send.
        if (d.waitList.TakeFirst(parked)) PostMessage(d.window, WM_DISPATCH_STEP, 0, MAKELONG(parked, 0));
        return;
    }
    // A paced reading waits for the cyclic pass, while the other kind is ready to send again at
    // once. Its count of sends restarts at 0.
    CompleteRequest(0, e.Request(), e.code == kCodeCyclicPacedQueued ? kCyclicWait : kToSend, 0, false);
}

}  // namespace zrcd
