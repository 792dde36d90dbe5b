/*
 * Builds the byte telegrams for the gateway's logs and interprets its answers. The data builders
 * each produce a five-byte lead and their own fields; MakeGatewayRecord wraps such data in the
 * fixed request record with address, direction and length. LogAnswerCheck goes the other way: it
 * fetches an answer by handle, finds the data at the same offset and turns the return code into a
 * result and a message. Nothing is kept between calls.
 */
#include "Telegrams.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "GlobalStruct.h"
#include "Helpers.h"

namespace {
// Low byte first; the reading side in StoreSetup puts words together in the same order.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
std::vector<uint8_t> Lead(uint8_t command, uint8_t sub) { return {command, 0x80, sub, 0xFF, 0xFF}; }
}  // namespace

GatewayRecord MakeGatewayRecord(const char* address, const std::vector<uint8_t>& data, bool read) {
    GatewayRecord r{};
    r[1] = 0x22;
    uint8_t net = 0, node = 0;
    ParseAddress(address, &net, &node);
    Put16(&r[5], SystemAddressOf(net, node));
    r[8] = 33;
    r[9] = read ? 1 : 0;
    // The data starts at byte 19 of 134, which leaves 115 bytes; longer data is cut without
    // notice.
    const uint32_t n = static_cast<uint32_t>(data.size() > 115 ? 115 : data.size());
    std::memcpy(&r[11], &n, 4);
    std::memcpy(&r[19], data.data(), n);
    return r;
}

std::vector<uint8_t> StartStopData(uint8_t command, const std::vector<uint16_t>& logs) {
    std::vector<uint8_t> d = Lead(command, 0);
    // Five lead bytes, the count and 109 numbers make exactly 115, so a full telegram just fits
    // the record. Numbers above the limit are dropped, so callers must split longer lists.
    const size_t count = logs.size() > kLogsPerStartTelegram ? kLogsPerStartTelegram : logs.size();
    d.push_back(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) d.push_back(static_cast<uint8_t>(logs[i]));
    return d;
}

// Field order and lengths must match StoreSetup, which parses this form from the set-up file. The
// longest result is 99 bytes: 14 up to the name, 17 for the name, 15 for the id, the count and 13
// times 4 for parameters.
std::vector<uint8_t> SetupData(const GatewayLogSetup& s) {
    std::vector<uint8_t> d = Lead(kTgSetup, 1);
    uint8_t net = 0, node = 0;
    ParseAddress(s.controller, &net, &node);
    d.push_back(static_cast<uint8_t>(s.logNo));
    // Only the node is sent; StoreSetup takes the controller's network from the gateway's address.
    d.push_back(node);
    d.push_back(s.foodSafety ? 3 : 2);
    uint8_t w[2];
    // Food safety logs send the interval unchanged, others divided by 60: 900 goes out as 15. A
    // remainder is lost.
    Put16(w, static_cast<uint16_t>(s.foodSafety ? s.interval : s.interval / 60));
    d.insert(d.end(), w, w + 2);
    Put16(w, static_cast<uint16_t>(s.gatewayPeriod));
    d.insert(d.end(), w, w + 2);
    Put16(w, static_cast<uint16_t>(s.diskPeriod / 60));
    d.insert(d.end(), w, w + 2);
    const size_t nameLen = strnlen(s.name, 16);
    d.insert(d.end(), s.name, s.name + nameLen);
    d.push_back(0);
    d.insert(d.end(), s.controllerId, s.controllerId + 8);
    d.push_back(0);
    d.insert(d.end(), s.controllerId + 8, s.controllerId + 13);
    d.push_back(0);
    const int count = s.paramCount > 13 ? 13 : s.paramCount;
    d.push_back(static_cast<uint8_t>(count));
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) d.push_back(static_cast<uint8_t>(s.params[i][k] & 0xFF));
    return d;
}

std::vector<uint8_t> DeleteData(uint8_t logNo) {
    std::vector<uint8_t> d = Lead(kTgDelete, 0);
    d.push_back(1);
    d.push_back(logNo);
    return d;
}

std::vector<uint8_t> StatusReadData() { return Lead(kTgRead, 0); }

std::vector<uint8_t> SetupReadData(uint8_t logNo) {
    std::vector<uint8_t> d = Lead(kTgRead, 1);
    d.push_back(logNo);
    return d;
}

// Codes 31, 32, 34 and 35 give 2, which adds the "upload again" lines to the message and makes the
// start/stop dialog clear keep.
int ReturnCodeResult(int code) {
    switch (code) {
    case 0: return 0;
    case 31: case 32: case 34: case 35: return 2;
    default: return 1;
    }
}

std::string ReturnCodeMessage(int code) {
    std::string text;
    if (code >= 31 && code <= 39) {
        text = HistdefText(1000 + code);
    } else {
        char buf[40];
        std::snprintf(buf, sizeof buf, " %d", code);
        text = HistdefText(1050) + buf;
    }
    if (ReturnCodeResult(code) == 2) text += "\n" + HistdefText(498) + "\n" + HistdefText(499);
    return text;
}

// Shows a message box for a refusal, so the caller must expect other messages to be handled before
// it returns. When the answer cannot be read, code is left unset.
int LogAnswerCheck(HWND dialog, GlobalStructHandle handle, int* code, uint32_t* checkValue) {
    GatewayRecord r{};
    if (ZRGlobalGetStructC(handle, r.data(), static_cast<WORD>(r.size())) != 0) {
        ReportGlobalRamError(HISTDEF_MODULE("025"), __LINE__);
        return 1;
    }
    const uint8_t* d = &r[19];
    const int rc = d[5];
    if (code) *code = rc;
    if (rc == 0) {
        uint32_t check = 0;
        // The check value follows the return code directly in a set-up answer, but one byte later
        // in a delete answer. It is copied because it need not be aligned.
        if (d[0] == kTgSetup) std::memcpy(&check, d + 6, 4);
        if (d[0] == kTgDelete) std::memcpy(&check, d + 7, 4);
        if (checkValue && (d[0] == kTgSetup || d[0] == kTgDelete)) *checkValue = check;
        return 0;
    }
    MessageBox(dialog, ReturnCodeMessage(rc).c_str(), "", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    return ReturnCodeResult(rc);
}

// For type 250 with interval 900 and period 1440, without food safety: 900 / 60 = 15, 1440 / 15 =
// 96 values, 96 * 4 + 4 = 388 bytes.
int32_t ParameterLogRam(int parType, int32_t interval, int32_t period, bool foodSafety) {
    const int32_t bytes = parType == 248 ? 1 : parType == 250 ? 4 : 2;
    const int32_t unit = foodSafety ? 1 : 60;
    // Keeps interval / unit at 1 or more, so the division below cannot be by zero.
    if (interval < unit) interval = unit;
    return bytes * (period / (interval / unit)) + 4;
}
