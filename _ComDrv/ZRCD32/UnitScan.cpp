// Two jobs the dispatcher runs for a client over several requests: the scan
// of a network for its units, and the upload of a unit type's descriptions
// into ZRCDES.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "DbTypes.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRCD32.h"
#include "ZRCDES.h"

namespace zrcd {

namespace {

constexpr uint8_t kScanCommand = 33;
// A pass covers up to 5 * 3 = 15 addresses, so eight full passes reach address 120 and a ninth
// asks for 121 to 125 with two requests.
constexpr int kPassRequests = 5, kAddressesPerRequest = 3, kEndAddress = 125;

// ---- unit scan ----

struct Scan {
    bool running = false;
    HWND client = nullptr;
    LPARAM lParam = 0;
    // The client's own structure, read once at the start and written back to its handle after each
    // answer, so it fills up as the scan goes on.
    UnitScanRequest result{};
    // The next address not yet asked for; 126 means that none is left.
    int cursor = 1;
    int outstanding = 0;  // answers of the pass still to come
    bool passFailed = false;
    bool endSeen = false;
};
Scan g_scan;

void end_scan(bool ok) {
    g_scan.running = false;
    // The client gets its own lParam back, and the message number alone tells success
    // (WM_SVC_DATA) from failure (WM_SVC_ANSWER).
    PostMessage(g_scan.client, ok ? WM_SVC_DATA : WM_SVC_ANSWER, reinterpret_cast<WPARAM>(D().window), g_scan.lParam);
    DispatcherTrace("ZRCD32: scan of network %u ended %s\n", g_scan.result.network, ok ? "complete" : "with a failure");
}

uint32_t length_of(const uint8_t* r) {
    uint32_t n;
    // The length stands at offset 11, which is not aligned for a 32-bit read, hence the copy.
    std::memcpy(&n, r + 11, 4);
    return n;
}

// Sends the next pass; false when not one request could be queued.
bool send_pass() {
    Dispatcher& d = D();
    uint8_t seqs[kPassRequests] = {};
    // All five sequence numbers are taken before anything is queued. When one is missing, those
    // already taken go back and the pass sends nothing; a 0 marks a slot that got none.
    for (uint8_t& s : seqs) {
        s = d.sequences.Allocate();
        if (!s) {
            for (uint8_t t : seqs)
                if (t) d.sequences.Release(t);
            return false;
        }
    }
    // Requests go to address 125 of the network, with the address in the low seven bits: network 3
    // gives 3 * 128 + 125 = 509.
    const uint16_t master = static_cast<uint16_t>(g_scan.result.network * 128 + kEndAddress);
    int sent = 0;
    for (; sent < kPassRequests && g_scan.cursor < 126; ++sent) {
        uint8_t r[kFieldbusGen1Size] = {};
        // The last request is cut short: with the cursor at 124 it asks for 126 - 124 = 2
        // addresses, 124 and 125.
        const int n = std::min(kAddressesPerRequest, 126 - g_scan.cursor);
        BuildRequestHeader(r, FB_KIND_TO_UNIT, kScanCommand, FB_TYPE_REQUEST, 0, seqs[sent], 6u + static_cast<uint32_t>(n));
        r[1] = static_cast<uint8_t>(r[1] | kOriginClient);
        std::memcpy(r + 5, &master, 2);
        uint8_t* data = r + kFieldbusHeaderSize;
        const uint8_t head[6] = {124, 0x80, 0, 255, 255, static_cast<uint8_t>(n)};
        std::memcpy(data, head, sizeof head);
        for (int i = 0; i < n; ++i) data[6 + i] = static_cast<uint8_t>(g_scan.cursor + i);
        if (EnqueueRequest(0, r, kToSend, BuildPointDescriptor(kScanCommand, master),
                           BuildNameKey("", kScanCommand, master), g_scan.client, g_scan.lParam, 0,
                           kCodeUnitScan) != kQueueOk)
            break;
        // The cursor moves on only after the request is queued, so addresses of a refused request
        // are asked for again by the next pass.
        g_scan.cursor += n;
    }
    // Numbers from index sent upward belong to no queued request and would otherwise stay taken.
    for (int i = sent; i < kPassRequests; ++i) d.sequences.Release(seqs[i]);
    // DeliverUnitScan counts this down, so it must be the number really queued, which may be below
    // five.
    g_scan.outstanding = sent;
    g_scan.passFailed = false;
    return sent > 0;
}

// Writes the units an answer lists into the client's structure; false when it cannot be stored.
bool store_units(const uint8_t* answer) {
    const uint8_t* data = answer + kFieldbusHeaderSize;
    // The length stated in the telegram is capped at the data area, so a wrong length cannot lead
    // the reading out of the record.
    const uint8_t* end = data + std::min<uint32_t>(length_of(answer), kFieldbusGen1Data);
    const uint8_t* p = data + 6;
    for (int i = 0; i < data[5] && p < end; ++i) {
        const uint8_t address = *p;
        // The address becomes the index address - 1 into the units, so 0 or anything above 125
        // ends the list before it is used.
        if (address == 0 || address > kEndAddress) break;
        // Each unit begins with 16 fixed bytes: the address at 0, eight type characters from 2 and
        // five more from 11, joined below to a type of 13.
        if (end - p < 16) break;
        uint8_t* entry = g_scan.result.units[address - 1];
        std::memset(entry, 0, 32);
        entry[0] = address;
        char type[14] = {};
        std::memcpy(type, p + 2, 8);
        std::memcpy(type + 8, p + 11, 5);
        p += 16;
        // At most 17 characters are kept, but the rest is still read over, so that the cursor
        // lands on the terminator and the next unit starts at the right byte.
        std::string name;
        while (p < end && *p && name.size() < 17) name.push_back(static_cast<char>(*p++));
        while (p < end && *p) ++p;
        if (p < end) ++p;  // the terminator
        // The byte after the name decides about the type: when it is not 0, the type field of the
        // entry stays zero.
        const uint8_t clearType = p < end ? *p++ : 0;
        if (!clearType) std::memcpy(entry + 1, type, 13);
        // The name fills bytes 15 to 30 at most; byte 31 keeps its zero from the memset and ends
        // the text.
        std::memcpy(entry + 15, name.data(), std::min<size_t>(name.size(), 16));
        // Once address 125 has been listed, DeliverUnitScan ends the scan with this pass even if
        // the cursor has not reached 126.
        if (address == kEndAddress) g_scan.endSeen = true;
    }
    const GlobalStructHandle h = static_cast<GlobalStructHandle>(g_scan.lParam & 0xFFFF);
    return ZRGlobalUpdateStructC(h, &g_scan.result, sizeof g_scan.result) == 0;
}

// ---- description upload ----

enum Phase : uint8_t { kIdentity = 126, kBlockTexts = 123, kParameters = 121, kAlarmTexts = 122 };

// State of the one upload that can run at a time. For command 32 the phases follow as identity,
// block texts, parameters, alarm texts; command 31 goes from the identity straight to the alarm
// texts. Each answer triggers the next request, so there is one request under way at any moment.
struct Upload {
    bool running = false;
    HWND client = nullptr;
    LPARAM lParam = 0;
    DescriptionRequest request{};
    char type[14] = {};
    bool unitTexts = false;  // a type beginning with "080"
    uint8_t phase = kIdentity;
    uint8_t block = 0;
    // The item after which the unit is to go on: 0 at the start of a block, then the last item
    // stored. In the block text phase it is the index of the text asked for.
    uint8_t counter = 0;
    // Sixteen entries, because the index comes from four bits of a parameter's flags; each holds
    // 30 characters and a terminator.
    char blockTexts[16][31] = {};
};
Upload g_upload;

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool type_known(const char* type) {
    ZRCDES key{}, row{};
    // Block and item numbers in the key stay 0, so the search lands on the first row at or after
    // the type. That row may belong to a later type, which the comparison of the names rules out.
    std::memcpy(key.szDesId, type, strnlen(type, sizeof key.szDesId - 1));
    return DbGetC("ZRCDES", 1, &key, 22, &row, sizeof row, DbOpGetGreaterOrEqual, 0) == DbStatusOk &&
           std::strncmp(row.szDesId, type, sizeof row.szDesId) == 0;
}

void delete_type(const char* type) {
    DbExRequest q{};
    q.iSqlMode = 1;
    const std::string tail = "WHERE szDesId = " + zrsql::QuoteText(type);
    std::snprintf(q.szSqlTail, sizeof q.szSqlTail, "%s", tail.c_str());
    DbDeleteCEx("ZRCDES", 0, &q);
}

void finish_upload(bool ok) {
    // Rows stored before the failure are removed. Left in place, they would make type_known report
    // the type as present, and StartDescriptionUpload would refuse another try.
    if (!ok) delete_type(g_upload.type);
    g_upload.running = false;
    PostMessage(g_upload.client, ok ? WM_SVC_DATA : WM_SVC_ANSWER, reinterpret_cast<WPARAM>(D().window),
                g_upload.lParam);
    DispatcherTrace("ZRCD32: description upload of %s ended %s\n", g_upload.type, ok ? "complete" : "with a failure");
}

// Queues the upload's next request; false when it cannot be sent.
bool send_upload(const uint8_t* data, uint32_t length, int line) {
    Dispatcher& d = D();
    const uint8_t seq = d.sequences.Allocate();
    const uint16_t unit = static_cast<uint16_t>(g_upload.request.network * 128 + g_upload.request.address);
    const uint8_t command = static_cast<uint8_t>(g_upload.request.command);
    uint8_t r[kFieldbusGen1Size] = {};
    BuildRequestHeader(r, FB_KIND_TO_UNIT, command, FB_TYPE_REQUEST, 0, seq, length);
    r[1] = static_cast<uint8_t>(r[1] | kOriginClient);
    std::memcpy(r + 5, &unit, 2);
    std::memcpy(r + kFieldbusHeaderSize, data, length);
    // Sequence number 0 means that none was free; nothing is queued then and the result counts as
    // a full queue.
    const int rc = seq ? EnqueueRequest(0, r, kToSend, BuildPointDescriptor(command, unit), BuildNameKey("", command, unit),
                                        g_upload.client, g_upload.lParam, 0, kCodeDescription)
                       : kQueueFull;
    if (rc == kQueueOk) return true;
    if (seq) d.sequences.Release(seq);
    if (line) ReportInternalError(IDS_COMM_RECORD, rc, "ZRCD042s", line);
    return false;
}

bool ask(uint8_t phase, uint8_t block, uint8_t counter, int line) {
    // The position is stored before sending, since upload_step checks the answer against the phase
    // and works out the next block from it.
    g_upload.phase = phase;
    g_upload.block = block;
    g_upload.counter = counter;
    const uint8_t data[5] = {phase, 3, 0, block, counter};
    return send_upload(data, sizeof data, line);
}

int class_of(int textIndex) { return textIndex == 14 ? 99 : textIndex == 15 ? 51 : 75; }

ZRCDES row_of(uint8_t blockType, uint8_t blockNo, uint8_t item) {
    ZRCDES row{};
    std::memcpy(row.szDesId, g_upload.type, sizeof row.szDesId);
    row.iBlockType = blockType;
    row.iBlockNo = blockNo;
    row.iParNo = item;
    row.iGrp = 0;
    return row;
}

// Reads one value of a parameter in its type's form; false past the data.
bool read_value(uint8_t type, const uint8_t*& p, const uint8_t* end, DesValue& v) {
    v = DesValue{};
    // Type 248 takes one byte, 246, 247 and 250 take four, the others two. The cursor moves only
    // after a value was read, so a failed read leaves it in place.
    const size_t n = type == 248 ? 1 : (type == 246 || type == 247 || type == 250) ? 4 : 2;
    if (static_cast<size_t>(end - p) < n) return false;
    switch (type) {
    case 246: case 247: std::memcpy(&v.lVal, p, 4); break;
    case 248: v.bVal = p[0]; break;
    case 249: v.iVal = static_cast<int16_t>(be16(p)); break;
    case 251: v.tVal = static_cast<int16_t>(be16(p)); break;
    case 252: v.wVal = be16(p); break;
    case 250: std::memcpy(&v.flVal, p, 4); break;
    // A signed fixed-point number with seven binary places: the bytes 01 40 are 320, and 320 / 128
    // = 2.5.
    case 253: v.flVal = static_cast<float>(static_cast<int16_t>(be16(p))) / 128.0f; break;
    default: return false;
    }
    p += n;
    return true;
}

std::string text_at(const uint8_t*& p, const uint8_t* end, size_t max) {
    std::string s;
    while (p < end && *p) {
        // Characters beyond max are dropped but still passed over, so the next field is read from
        // its true start.
        if (s.size() < max) s.push_back(static_cast<char>(*p));
        ++p;
    }
    if (p < end) ++p;
    return s;
}

// One answer of the parameter phase; false when a row cannot be stored.
bool take_parameters(const uint8_t* data, const uint8_t* end, bool& blockDone, bool& lastBlock, uint8_t& lastItem) {
    const uint8_t* p = data + 2;
    blockDone = false;
    for (int i = 0; i < data[1] && end - p >= 4; ++i) {
        const uint8_t bt = p[0], bn = p[1], item = p[2], type = p[3];
        p += 4;
        // A type outside 246 to 253 is an end mark and not a parameter. It closes the block, and
        // item 0 in it says that no further block follows.
        if (type < 246 || type > 253) {
            blockDone = true;
            lastBlock = item == 0;
            return true;
        }
        ZRCDES row = row_of(bt, bn, item);
        row.byParType = type;
        // Minimum, maximum and present value follow each other in the same form, then the flags
        // byte. An entry cut off anywhere before the flags fails the whole upload.
        if (!read_value(type, p, end, row.Min) || !read_value(type, p, end, row.Max) ||
            !read_value(type, p, end, row.Data) || p >= end)
            return false;
        const uint8_t flags = *p++;
        uint8_t mark = 0;
        // Only types 250 and 253 get decimals. Flags 0x5D with type 250 give fAtt 1, a mark of 8
        // and so fDec 2, fEEprom 1 and text index 5, which class_of turns into 75.
        if (type == 250 || type == 253) mark = (flags & 0x04) ? 8 : 4;
        row.fAtt = flags & 0x01;
        row.fDec = mark >> 2;
        row.fEEprom = (flags >> 3) & 1;
        const int textIndex = flags >> 4;
        std::snprintf(row.szGrpText, sizeof row.szGrpText, "%s", g_upload.blockTexts[textIndex]);
        std::memcpy(row.szGrpDefText, row.szGrpText, sizeof row.szGrpText);
        const std::string text = text_at(p, end, 20);
        std::snprintf(row.szParText, sizeof row.szParText, "%s", text.c_str());
        std::memcpy(row.szParDefText, row.szParText, sizeof row.szParText);
        row.iUSType = static_cast<int16_t>(class_of(textIndex));
        if (DbInsertC("ZRCDES", 0, &row, sizeof row) != DbStatusOk) return false;
        // Moved on only after the row is stored, as the next request continues from this item.
        lastItem = item;
    }
    return true;
}

bool take_alarm_texts(const uint8_t* data, const uint8_t* end, bool& blockDone, bool& lastBlock, uint8_t& lastItem) {
    const uint8_t* p = data + 2;
    blockDone = false;
    for (int i = 0; i < data[1] && end - p >= 4; ++i) {
        const uint8_t bt = p[0], bn = p[1], item = p[2], value = p[3];
        p += 4;
        // The value 255 is the end mark here, with the same meaning of item 0 as in the parameter
        // phase.
        if (value == 255) {
            blockDone = true;
            lastBlock = item == 0;
            return true;
        }
        const std::string text = text_at(p, end, 31);
        ZRCDES row = row_of(bt, bn, item);
        // For command 32 runs of spaces are collapsed, and a space may be put in at position 16
        // unless the type begins with "080". Command 31 stores the text as sent.
        if (g_upload.request.command == 32)
            CopyUnitText(row.szParText, text.c_str(), !g_upload.unitTexts, true, 31);
        else
            std::snprintf(row.szParText, sizeof row.szParText, "%s", text.c_str());
        std::memcpy(row.szParDefText, row.szParText, sizeof row.szParText);
        row.fAPrio = value & 3;
        row.iUSType = 51;
        if (DbInsertC("ZRCDES", 0, &row, sizeof row) != DbStatusOk) return false;
        lastItem = item;
    }
    return true;
}

// Moves the upload on by one answer: false when it has failed.
bool upload_step(const QueueEntry& e) {
    const uint8_t* answer = e.Answer();
    const uint8_t* data = answer + kFieldbusHeaderSize;
    const uint8_t* end = data + std::min<uint32_t>(length_of(answer), kFieldbusGen1Data);
    // A failed or cancelled entry, a result byte other than 0 or an answer to another phase ends
    // the upload; the caller then cleans up.
    if (e.state == kFailed || e.state == kCancelled || answer[2] != 0 || data[0] != g_upload.phase) return false;
    switch (g_upload.phase) {
    case kIdentity: {
        char type[14] = {};
        std::memcpy(type, data + 13, 8);
        std::memcpy(type + 8, data + 32, 5);
        g_upload.unitTexts = std::strncmp(type, "080", 3) == 0;
        // The unit must report the very type the client named, or its descriptions would be stored
        // under a wrong name.
        if (std::strncmp(type, g_upload.type, sizeof type) != 0) {
            DispatcherTrace("ZRCD32: unit reports type %s, not %s\n", type, g_upload.type);
            return false;
        }
        return g_upload.request.command == 31 ? ask(kAlarmTexts, 0, 0, 320) : ask(kBlockTexts, 0, 1, 320);
    }
    case kBlockTexts: {
        const uint8_t index = data[4];
        const uint8_t* p = data + 5;
        const std::string text = text_at(p, end, 30);
        char collapsed[32] = {};
        CopyUnitText(collapsed, text.c_str(), false, true, 30);
        // An empty text leaves the entry loaded from the resources at the start, which so serves
        // as the default.
        if (collapsed[0] && index < 16) std::snprintf(g_upload.blockTexts[index], 31, "%s", collapsed);
        // The index just received leads to the next one: 14 asks for 15, and 15 goes on to the
        // parameters.
        if (index >= 1 && index <= 14) return ask(kBlockTexts, 0, static_cast<uint8_t>(index + 1), 320);
        return ask(kParameters, 0, 0, 320);
    }
    case kParameters:
    case kAlarmTexts: {
        bool blockDone = false, lastBlock = false;
        uint8_t lastItem = g_upload.counter;
        const bool stored = g_upload.phase == kParameters ? take_parameters(data, end, blockDone, lastBlock, lastItem)
                                                          : take_alarm_texts(data, end, blockDone, lastBlock, lastItem);
        if (!stored) return false;
        // No end mark yet, so the same block is continued after the last item stored; with the
        // mark, the next block starts at item 0.
        if (!blockDone) return ask(g_upload.phase, g_upload.block, lastItem, 377);
        if (!lastBlock) return ask(g_upload.phase, static_cast<uint8_t>(g_upload.block + 1), 0, 377);
        if (g_upload.phase == kParameters) return ask(kAlarmTexts, 0, 0, 377);
        // For command 31 the rows of ZRC47DES are added before success is reported; a failure here
        // also discards the whole type.
        if (g_upload.request.command == 31 && CopyZrc47Descriptions(g_upload.type) != 0) return false;
        finish_upload(true);
        return true;
    }
    default: return false;
    }
}

}  // namespace

bool StartUnitScan(HWND client, LPARAM lParam) {
    if (g_scan.running) return false;
    Scan s;
    // One byte is enough: ReadStructure fills whatever a shorter structure lacks with zeros.
    if (!ReadStructure(static_cast<GlobalStructHandle>(LOWORD(lParam)), &s.result, sizeof s.result, 1)) return false;
    s.client = client;
    s.lParam = lParam;
    s.running = true;
    // send_pass reads the network, client and cursor from g_scan, so the new state must be in
    // place before the call.
    g_scan = s;
    if (!send_pass()) {
        g_scan.running = false;
        return false;
    }
    return true;
}

int DeliverUnitScan(QueueEntry& e) {
    const int rc = RemoveEntry(e);
    // An answer that arrives when no scan is running has its entry removed and is otherwise
    // ignored.
    if (!g_scan.running) return rc;
    const bool failed = e.state == kFailed || e.state == kCancelled || e.Answer()[2] != 0;
    if (failed || !store_units(e.Answer())) g_scan.passFailed = true;
    // The verdict waits for the last answer of the pass, even after a failure. Otherwise late
    // answers would be counted against the next pass or a new scan.
    if (--g_scan.outstanding > 0) return rc;
    if (g_scan.passFailed) {
        end_scan(false);
    } else if (g_scan.endSeen || g_scan.cursor >= 126) {
        // The last address has been asked for: the scan is complete.
        end_scan(true);
    } else if (!send_pass()) {
        end_scan(false);
    }
    return rc;
}

bool StartDescriptionUpload(HWND client, LPARAM lParam) {
    if (g_upload.running) return false;
    DescriptionRequest request;
    if (!ReadStructure(static_cast<GlobalStructHandle>(LOWORD(lParam)), &request, sizeof request, sizeof request))
        return false;
    if (request.command != 31 && request.command != 32) return false;
    char type[14] = {};
    std::memcpy(type, request.typeName, sizeof request.typeName - 1);
    // A type already in ZRCDES is refused, so its rows are neither doubled nor, should the upload
    // fail, deleted.
    if (!type[0] || type_known(type)) return false;
    Upload u;
    u.client = client;
    u.lParam = lParam;
    u.request = request;
    std::memcpy(u.type, type, sizeof u.type);
    for (int i = 0; i < 16; ++i)
        LoadTextString(D().window, D().instance, IDS_BLOCK_TEXTS + i, u.blockTexts[i], sizeof u.blockTexts[i]);
    u.running = true;
    g_upload = u;
    const uint8_t first[5] = {kIdentity, 255, 255, 255, 255};
    g_upload.phase = kIdentity;
    if (!send_upload(first, sizeof first, 0)) {
        g_upload.running = false;
        return false;
    }
    return true;
}

int DeliverDescription(QueueEntry& e) {
    const int rc = RemoveEntry(e);
    // upload_step itself reports success; each failure ends here, where the stored rows are
    // removed and the client is told.
    if (g_upload.running && !upload_step(e) && g_upload.running) finish_upload(false);
    return rc;
}

int CopyZrc47Descriptions(const char* type) {
    std::vector<ZRCDES> rows;
    ZRCDES key{}, row{};
    std::memcpy(key.szDesId, type, strnlen(type, sizeof key.szDesId - 1));
    // The first read positions on the type, the following ones step on until the name changes or
    // the table ends. All rows are collected before the first insert.
    for (short op = DbOpGetGreaterOrEqual;
         DbGetC("ZRC47DES", 1, &key, 22, &row, sizeof row, op, 0) == DbStatusOk &&
         std::strncmp(row.szDesId, type, sizeof row.szDesId) == 0;
         op = DbOpGetNext)
        rows.push_back(row);
    int failed = 0;
    for (ZRCDES& r : rows)
        if (DbInsertC("ZRCDES", 0, &r, sizeof r) != DbStatusOk) failed = 1;
    return failed;
}

}  // namespace zrcd
