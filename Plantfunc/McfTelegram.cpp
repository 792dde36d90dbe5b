// The gateway telegrams of master control functions inside field-bus
// requests: the command table, building, posting and recognising them, and
// judging the answer of a write.
#include <cstdio>
#include <cstring>

#include "FieldbusRequest.h"
#include "Plantfunc.h"
#include "ServiceMessage.h"

// The rows serve both directions: BuildMcfRequest fills the first bytes of a telegram from the row
// of a command, and IdentifyMcfTelegram finds the command again from those bytes. Function code,
// block type and index range together must therefore stay unique among the rows. Lookups go by
// command number and not by position, so 30 and 31 can stand before 22. Row 0 is what an
// unrecognised telegram leads to; its request code is 0.
const McfCommandRow kMcfCommands[27] = {
    {0, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0},
    {1, 1, 0x7C, 0x80, 0x01, 0xFF, 0xFF, 0, MCF_REQ_CHECK},
    {2, 1, 0x60, 0x80, 0x02, 0xFF, 0xFF, 0, MCF_REQ_READ},
    {3, 1, 0x60, 0x80, 0x00, 0xFF, 0xFF, 0, MCF_REQ_READ},
    {4, 1, 0x60, 0x80, 0x01, 0xFF, 0xFF, 0, MCF_REQ_READ},
    {10, 1, 0x60, 0x80, 0x10, 0xFF, 0x00, 0, MCF_REQ_READ},
    {11, 0, 0x80, 0x80, 0x10, 0xFF, 0x00, 0, MCF_REQ_WRITE},
    {12, 1, 0x60, 0x80, 0x10, 0xFF, 0x20, 8, MCF_REQ_READ},
    {13, 0, 0x80, 0x80, 0x10, 0xFF, 0x20, 8, MCF_REQ_WRITE},
    {14, 1, 0x60, 0x80, 0x10, 0xFF, 0x40, 8, MCF_REQ_READ},
    {15, 0, 0x80, 0x80, 0x10, 0xFF, 0x40, 8, MCF_REQ_WRITE},
    {16, 1, 0x60, 0x80, 0x11, 0xFF, 0x20, 8, MCF_REQ_READ},
    {17, 0, 0x80, 0x80, 0x11, 0xFF, 0x20, 8, MCF_REQ_WRITE},
    {18, 1, 0x60, 0x80, 0x11, 0xFF, 0x40, 8, MCF_REQ_READ},
    {19, 0, 0x80, 0x80, 0x11, 0xFF, 0x40, 8, MCF_REQ_WRITE},
    {20, 1, 0x60, 0x80, 0x10, 0xFF, 0x60, 4, MCF_REQ_READ},
    {21, 0, 0x80, 0x80, 0x10, 0xFF, 0x60, 4, MCF_REQ_WRITE},
    {30, 1, 0x60, 0x80, 0x10, 0xFF, 0x80, 4, MCF_REQ_READ},
    {31, 0, 0x80, 0x80, 0x10, 0xFF, 0x80, 4, MCF_REQ_WRITE},
    {22, 1, 0x60, 0x80, 0x12, 0xFF, 0x20, 8, MCF_REQ_READ},
    {23, 0, 0x80, 0x80, 0x12, 0x08, 0x20, 8, MCF_REQ_WRITE},
    {24, 1, 0x60, 0x80, 0x12, 0xFF, 0x40, 8, MCF_REQ_READ},
    {25, 0, 0x80, 0x80, 0x12, 0x08, 0x40, 8, MCF_REQ_WRITE},
    {70, 0, 0x20, 0x80, 0xFF, 0xFF, 0xFF, 0, MCF_REQ_WRITE},
    {80, 0, 0x40, 0x80, 0xFF, 0xFF, 0xFF, 0, MCF_REQ_WRITE},
    {90, 0, 0xA0, 0x80, 0x00, 0xFF, 0xFF, 0, MCF_REQ_WRITE},
    {91, 0, 0xA0, 0x80, 0x01, 0xFF, 0xFF, 0, MCF_REQ_WRITE},
};

// Command 0 is found as row 0, so -1 stands only for a number that is absent from the table.
int FindMcfCommandRow(int command) {
    for (int i = 0; i < 27; ++i)
        if (kMcfCommands[i].command == command) return i;
    return -1;
}

// Fills the record in place up to the fifth telegram byte; the body from d[5] on is left to the
// caller. An unknown command returns false before the record is touched.
bool BuildMcfRequest(uint8_t* r, const char* gateway, int command, int bodyLength, uint8_t value, uint8_t index) {
    const int i = FindMcfCommandRow(command);
    if (i < 0) return false;
    const McfCommandRow& row = kMcfCommands[i];
    uint8_t* d = r + kFieldbusHeaderSize;
    r[9] = static_cast<uint8_t>((r[9] & 0xFC) | (row.kind & 3));
    d[0] = row.functionCode;
    d[1] = row.marker;
    d[2] = row.blockType;
    d[3] = value;
    // The one-based slot is added to the base of the row: command 14 with index 3 gives 0x40 + 3 =
    // 0x43, which IdentifyMcfTelegram turns back into 3.
    d[4] = static_cast<uint8_t>(row.indexBase + index);
    r[1] = static_cast<uint8_t>((r[1] & ~0x3F) | 0x22);
    const uint16_t dest = static_cast<uint16_t>(SystemAddressFromText(gateway));
    std::memcpy(r + 5, &dest, 2);
    r[8] = 0x21;
    r[9] &= 3;
    // The length includes the five bytes d[0] to d[4], so a body of 10 bytes is entered as 15.
    const int32_t length = bodyLength + 5;
    std::memcpy(r + 11, &length, 4);
    return true;
}

// Returns 0 when no row fits. The two outputs may be null and are written only on a match; the
// marker in d[1] is not compared.
int IdentifyMcfTelegram(const uint8_t* d, uint8_t* value, uint8_t* index) {
    for (const McfCommandRow& row : kMcfCommands) {
        // A telegram that starts with zeros could fit row 0 and overwrite the outputs although 0
        // is returned.
        if (row.command == 0) continue;
        if (d[0] != row.functionCode || d[2] != row.blockType) continue;
        // For commands 23 and 25 the byte d[3] must be a known function type; the number in the
        // row only switches this check on and is not compared itself.
        if (row.valueCheck != 255 && !IsKnownMcfType(d[3])) continue;
        const bool inRange = row.indexCount == 0 ? d[4] == row.indexBase
                                                 : d[4] >= row.indexBase + 1 && d[4] <= row.indexBase + row.indexCount;
        if (!inRange) continue;
        if (value) *value = d[3];
        if (index) *index = static_cast<uint8_t>(d[4] - row.indexBase);
        return row.command;
    }
    return 0;
}

// The record goes into the shared block before the message is posted, because the message carries
// just the handle and the request code.
bool PostMcfRequest(HWND sender, GlobalStructHandle handle, const uint8_t* record) {
    const int command = IdentifyMcfTelegram(record + kFieldbusHeaderSize);
    const int i = FindMcfCommandRow(command);
    const WORD code = i < 0 ? 0 : kMcfCommands[i].requestCode;
    if (ZRGlobalUpdateStructC(handle, record, kMcfRecordSize) != 0) {
        McfMessageBox(202, MB_ICONERROR);
        return false;
    }
    const unsigned from = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(sender));
    if (!g_Dispatcher || !PostMsgLong(g_Dispatcher, WM_SVC_REQUEST2, from, SvcHalves(handle, code))) {
        McfMessageBox(271, MB_ICONERROR);
        return false;
    }
    return true;
}

// Returns 0 for accepted, 2 for a result other than 0, and 1 when the telegram is not one of the
// listed writes; in that last case the outputs stay untouched. The answer must still carry the
// request's identifying bytes.
int JudgeMcfWriteAnswer(const uint8_t* r, int32_t* stamp, uint8_t* code) {
    const uint8_t* d = r + kFieldbusHeaderSize;
    uint8_t result;
    switch (IdentifyMcfTelegram(d)) {
    // The slot writes have their result one byte later than 70, 80 and 90, while the stamp is read
    // from d[7] on for both groups.
    case 11: case 13: case 15: case 17: case 19: case 21: case 23: case 25: case 31: result = d[6]; break;
    case 70: case 80: case 90: result = d[5]; break;
    default: return 1;
    }
    int32_t s;
    std::memcpy(&s, d + 7, 4);
    if (stamp) *stamp = s;
    if (code) *code = result;
    return result == 0 ? 0 : 2;
}

// Works on a copy of the shared block and reports failures to the user itself. If the block cannot
// be read, stamp and code are not written.
int CheckMcfWriteAnswer(GlobalStructHandle handle, int32_t* stamp, uint8_t* code) {
    uint8_t r[kMcfRecordSize] = {};
    if (ZRGlobalGetStructC(handle, r, sizeof r) != 0) {
        McfMessageBox(202, MB_ICONERROR);
        return 1;
    }
    uint8_t result = 0;
    const int judged = JudgeMcfWriteAnswer(r, stamp, &result);
    if (code) *code = result;
    if (judged == 1) {
        McfMessageBox(272, MB_ICONERROR);
        return 1;
    }
    if (judged == 0) return 0;
    char text[400];
    // These three results get a fixed text; another one, such as 5, is shown as a number after
    // text 280.
    if (result == 16 || result == 32 || result == 255)
        std::snprintf(text, sizeof text, "%s\n%s", LoadMcfText(272).c_str(), LoadMcfText(279).c_str());
    else
        std::snprintf(text, sizeof text, "%s\n%s %d.", LoadMcfText(279).c_str(), LoadMcfText(280).c_str(), result);
    MessageBeep(MB_OK);
    MessageBox(nullptr, text, LoadMcfText(303).c_str(), MB_OK | MB_ICONWARNING);
    return 2;
}
