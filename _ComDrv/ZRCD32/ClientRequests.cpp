// The requests of the client programs: each is checked, turned into one or
// more request records and queued, or refused with an answer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ZRCD32.h"

namespace zrcd {

namespace {

unsigned own() { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(D().window)); }

void answer_own_lparam(WPARAM client, LPARAM lParam) {
    PostMessage(reinterpret_cast<HWND>(client), WM_SVC_ANSWER, own(), lParam);
}

bool one_of(uint16_t code, std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes)
        if (c == code) return true;
    return false;
}

int parse3(const char* text) {
    char t[4] = {};
    std::memcpy(t, text, 3);
    return std::atoi(t);
}

uint32_t length_of(const uint8_t* r) {
    uint32_t n;
    std::memcpy(&n, r + 11, 4);
    return n;
}

enum class Queued { kAccepted, kUnreadable, kRefused };

// A client's own FieldbusRequest queued as it stands: the dispatcher's kind,
// marker, address and sequence number replace the client's.
Queued queue_client_record(WPARAM client, LPARAM lParam, uint8_t* r, int32_t stored, int generation, const char* name) {
    const size_t size = generation ? kFieldbusGen2Size : kFieldbusGen1Size;
    // The data the header counts must lie inside the record and inside the block.
    const size_t base = generation ? kGen2LengthBaseToUnit : kFieldbusHeaderSize;
    const uint32_t length = length_of(r);
    if (length > size - base || static_cast<size_t>(stored) < base + length) {
        DispatcherTrace("ZRCD32: request %u with data length %u in a block of %d bytes refused\n", HIWORD(lParam), length,
                        stored);
        return Queued::kUnreadable;
    }
    const uint8_t seq = D().sequences.Allocate();
    if (!seq) return Queued::kRefused;
    r[0] = FB_KIND_TO_UNIT;
    r[2] = 255;
    std::memcpy(r + 3, &D().ownAddress, 2);
    r[10] = seq;
    const uint32_t dest = RecordDestination(generation, r);
    const PointDescriptor point = BuildPointDescriptor(r[8], dest);
    const RequestNameKey key = BuildNameKey(name, r[8], dest);
    if (EnqueueRequest(generation, r, kToSend, point, key, reinterpret_cast<HWND>(client), lParam, 0, HIWORD(lParam)) !=
        kQueueOk) {
        D().sequences.Release(seq);
        return Queued::kRefused;
    }
    return Queued::kAccepted;
}

// A client's record of either size, read once.
struct ClientRecord {
    uint8_t bytes[kFieldbusGen2Size];
    int32_t stored = -1;
    bool ok = false;
    explicit ClientRecord(GlobalStructHandle handle)
        : ok(ReadStructure(handle, bytes, sizeof bytes, kFieldbusHeaderSize, &stored)) {}
    bool SecondGeneration() const { return bytes[8] == '#'; }
};

// The name of a client's connection check.
void connection_check_name(WPARAM client, char (&name)[17]) {
    std::snprintf(name, sizeof name, "CHK_CON %u", static_cast<unsigned>(client & 0xFFFF));
}

bool has_connection_check(const char* name) {
    QueueEntry e;
    for (int rc = D().queue.Find(kByName, nullptr, kFindFirst, e); rc == kQueueOk;
         rc = D().queue.Find(kByName, nullptr, kFindNext, e))
        if (std::strncmp(e.name.name, name, sizeof e.name.name) == 0) return true;
    return false;
}

void stop_connection_check(WPARAM client, LPARAM lParam) {
    RemoteLinkRequest rl;
    if (!ReadStructure(LOWORD(lParam), &rl, sizeof rl, sizeof rl)) {
        AnswerClient(client, 0, kCodeConnCheckStop);
        return;
    }
    char name[17];
    connection_check_name(client, name);
    uint32_t unit = 0;
    const auto* raw = reinterpret_cast<const uint8_t*>(&rl);
    if (rl.kind == 35) {
        std::memcpy(&unit, raw + 2, 4);
    } else {
        char text[5] = {};
        std::memcpy(text, raw + 9, 4);
        unit = static_cast<uint32_t>(std::atoi(text));
    }
    const RequestNameKey key = BuildNameKey(name, static_cast<uint16_t>(rl.kind), unit);
    Dispatcher& d = D();
    QueueEntry e;
    bool deleted = false;
    if (d.queue.Find(kByName, &key, kFindEqual, e) == kQueueOk) {
        if (e.state != kSent && e.state != kAnswered) {
            d.busy.Clear(e.Sequence());
            d.waitList.Remove(e.key);
        }
        if (e.state != kAnswered) deleted = RemoveEntry(e) == kQueueOk;
    }
    AnswerClient(client, deleted ? FB_ACCEPTED : 0, kCodeConnCheckStop);
}

void pass_through(WPARAM client, LPARAM lParam) {
    const GlobalStructHandle handle = LOWORD(lParam);
    uint8_t r[kFieldbusGen1Size];
    if (!ReadStructure(handle, r, sizeof r, kFieldbusHeaderSize) || length_of(r) > kFieldbusGen1Data) {
        AnswerClient(client, 0, kCodePassThrough);
        return;
    }
    r[0] = FB_KIND_TO_UNIT;
    r[2] = 255;
    std::memcpy(r + 3, &D().ownAddress, 2);
    r[10] = 0;
    HWND driver = D().lineDrivers[0];
    if (ZRGlobalUpdateStructC(handle, r, sizeof r) != 0 || !driver ||
        !PostMsgLong(driver, WM_SVC_DATA, own(), SvcHalves(handle, FB_RECORD_GEN1)))
        DispatcherTrace("ZRCD32: pass-through record not handed on\n");
    else
        FreeOnAcknowledgement(handle);
}

void write_values(WPARAM client, LPARAM lParam) {
    WriteValuesRequest w;
    uint8_t r[kFieldbusGen1Size] = {};
    uint32_t length = 0;
    if (!ReadStructure(LOWORD(lParam), &w, sizeof w, offsetof(WriteValuesRequest, items)) ||
        !BuildWriteValues(w, r + kFieldbusHeaderSize, length)) {
        AnswerClient(client, 0, kCodeWriteValues);
        return;
    }
    const uint8_t seq = D().sequences.Allocate();
    if (!seq) {
        AnswerClient(client, 0, kCodeWriteValues);
        return;
    }
    BuildRequestHeader(r, FB_KIND_TO_UNIT, w.command, 0, 0, seq, length);
    const uint16_t dest = static_cast<uint16_t>(parse3(w.network) * 128 + parse3(w.address));
    std::memcpy(r + 5, &dest, 2);
    PointDescriptor point;
    std::memcpy(&point, reinterpret_cast<const uint8_t*>(&w) + 1, sizeof point);
    if (EnqueueRequest(0, r, kToSend, point, BuildNameKey("", w.command, dest), reinterpret_cast<HWND>(client), lParam,
                       0, kCodeWriteValues) != kQueueOk) {
        D().sequences.Release(seq);
        AnswerClient(client, 0, kCodeWriteValues);
    }
}

void multi_part(WPARAM client, LPARAM lParam) {
    MultiPartRequest m;
    uint8_t r[kFieldbusGen1Size] = {};
    int32_t stored = -1;
    const bool read = ReadStructure(LOWORD(lParam), &m, sizeof m, offsetof(MultiPartRequest, parts), &stored);
    const size_t needed = offsetof(MultiPartRequest, parts) + sizeof(MultiPartRequest::Part) * (read ? m.count : 0);
    if (!read || static_cast<size_t>(stored) < needed || !BuildMultiPartRequest(m, r)) {
        AnswerClient(client, 0, kCodeMultiPart);
        return;
    }
    const uint8_t seq = D().sequences.Allocate();
    r[10] = seq;
    const uint16_t dest = static_cast<uint16_t>(m.network * 128 + m.address);
    if (!seq || EnqueueRequest(0, r, kToSend, BuildPointDescriptor(m.command, dest), BuildNameKey("", m.command, dest),
                               reinterpret_cast<HWND>(client), lParam, 0, kCodeMultiPart) != kQueueOk) {
        if (seq) D().sequences.Release(seq);
        AnswerClient(client, 0, kCodeMultiPart);
    }
}

}  // namespace

PointDescriptor BuildPointDescriptor(uint8_t command, uint32_t unit) {
    PointDescriptor p{};
    p.command = command;
    std::memcpy(p.zeros, "00", 2);
    if (command == 35) {
        std::memcpy(p.unit, &unit, 4);
    } else {
        char text[8];
        std::snprintf(text, sizeof text, "%03u%03u", (unit >> 7) % 1000, unit & 0x7F);
        std::memcpy(p.unit, text, 6);
    }
    p.one = 1;
    p.point1 = 255;
    p.point2 = 255;
    p.group = 255;
    p.decimals = 0;
    std::memcpy(p.text, "000", 4);
    return p;
}

RequestNameKey BuildNameKey(const char* name, uint16_t command, uint32_t unit) {
    RequestNameKey k{};
    std::snprintf(k.name, sizeof k.name, "%s", name);
    k.command = command;
    if (command == 35)
        std::memcpy(k.address, &unit, 4);
    else
        std::snprintf(reinterpret_cast<char*>(k.address), sizeof k.address, "%03u", unit & 0x7F);
    return k;
}

bool BuildWriteValues(const WriteValuesRequest& w, uint8_t* data, uint32_t& length) {
    if (w.count < 1 || w.count > kWriteMaxItems) return false;
    const bool typed = w.items[0].type != 0;
    size_t p = 0;
    data[p++] = typed ? 152 : 154;
    data[p++] = w.count;
    for (int i = 0; i < w.count; ++i) {
        const WriteValueItem& it = w.items[i];
        data[p++] = it.point1;
        data[p++] = it.point2;
        data[p++] = it.point3;
        if (typed) data[p++] = it.type;
        uint16_t v16;
        std::memcpy(&v16, it.value, 2);
        switch (it.type) {
        case 0:
            if (typed) return false;
            data[p++] = it.value[0];
            break;
        case 246: case 247:
            if (!typed) return false;
            std::memcpy(data + p, it.value, 4);
            p += 4;
            break;
        case 248:
            if (!typed) return false;
            data[p++] = it.value[0];
            break;
        case 249: case 251: case 252:
            if (!typed) return false;
            data[p++] = static_cast<uint8_t>(v16 >> 8);
            data[p++] = static_cast<uint8_t>(v16 & 0xFF);
            break;
        case 250:
            std::memcpy(data + p, it.value, 4);
            p += 4;
            break;
        case 253: {
            if (!typed) return false;
            float f;
            std::memcpy(&f, it.value, 4);
            if (!(f >= -255.872f && f <= 255.872f)) return false;
            const int32_t R = static_cast<int32_t>(f * 1280.0f);
            const int32_t v = R / 10 + (R % 10 >= 6 ? 1 : 0);
            data[p++] = static_cast<uint8_t>((v >> 8) & 0xFF);
            data[p++] = static_cast<uint8_t>(v & 0xFF);
            break;
        }
        default: break;  // nothing is written for other types
        }
    }
    length = static_cast<uint32_t>(p);
    return true;
}

bool BuildMultiPartRequest(const MultiPartRequest& m, uint8_t* r) {
    if (m.count < 1 || m.count > kMultiPartMax) return false;
    for (int i = 0; i < m.count; ++i)
        if (m.parts[i].length > kMultiPartData) return false;
    const auto& last = m.parts[m.count - 1];
    std::memset(r, 0, kFieldbusGen1Size);
    BuildRequestHeader(r, FB_KIND_TO_UNIT, m.command, 0, 0, 0, 5u + last.length);
    r[1] = static_cast<uint8_t>(r[1] | kOriginUnit);
    const uint16_t dest = static_cast<uint16_t>(m.network * 128 + m.address);
    std::memcpy(r + 5, &dest, 2);
    uint8_t* data = r + kFieldbusHeaderSize;
    data[0] = 147;
    data[1] = m.count == 1 ? 0x80 : 0;
    data[2] = 1;
    data[3] = 255;
    data[4] = 255;
    std::memcpy(data + 5, last.data, last.length);
    return true;
}

void BuildContinuationPart(const MultiPartRequest& m, int i, uint8_t* r) {
    const auto& part = m.parts[i];
    uint8_t* data = r + kFieldbusHeaderSize;
    data[1] = static_cast<uint8_t>((m.count - 1 - i) | (i == 0 ? 0x80 : 0));
    std::memset(data + 5, 0, kMultiPartData);
    std::memcpy(data + 5, part.data, part.length);
    const uint32_t length = 5u + part.length;
    std::memcpy(r + 11, &length, 4);
    r[10] = 0;
}

void HandleRequest(HWND, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    const GlobalStructHandle handle = LOWORD(lParam);
    switch (code) {
    case kCodeLogCollector:
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, own(), MAKELONG(0, kCodeLogCollector));
        if (handle) ZRGlobalDeleteStructC(handle);
        return;
    case kCodeConnCheckStop: stop_connection_check(wParam, lParam); return;
    case kCodeRemoteOpen:
    case kCodeRemoteClose: {
        RemoteLinkRequest rl;
        bool ok = ReadStructure(handle, &rl, sizeof rl, sizeof rl);
        const HWND client = reinterpret_cast<HWND>(wParam);
        ok = ok && (code == kCodeRemoteOpen ? RemoteLinkOpenRequest(rl, client) : RemoteLinkCloseRequest(rl, client));
        AnswerClient(wParam, ok ? FB_ACCEPTED : 0, code);
        return;
    }
    case kCodePassThrough: pass_through(wParam, lParam); return;
    case kCodeWriteValues: write_values(wParam, lParam); return;
    case kCodeMultiPart: multi_part(wParam, lParam); return;
    default: break;
    }
    if (one_of(code, {2010, 2012, 2016, 2021, 2025, 2031, 2035, 2042, 2043, 2052, 2055, 2060, 2081, 2082, 2112, 2113,
                      kCodeConnCheck2})) {
        ClientRecord rec(handle);
        const bool gen2 = (code == kCodeCallBack || code == kCodeConnCheck2) && rec.SecondGeneration();
        if (!rec.ok || queue_client_record(wParam, lParam, rec.bytes, rec.stored, gen2 ? 1 : 0, "") != Queued::kAccepted)
            AnswerClient(wParam, 0, code);
        else if (code == kCodeCallBack)
            ExpectNotices(reinterpret_cast<HWND>(wParam));  // the unit's call-back is announced to it
        return;
    }
    AnswerClient(wParam, 0, code);
}

void HandleRequest2(HWND, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    if (code == kCodeUnitScan || code == kCodeDescription) {
        // Their structures are no request records: each job reads its own.
        const bool started = code == kCodeUnitScan ? StartUnitScan(reinterpret_cast<HWND>(wParam), lParam)
                                                   : StartDescriptionUpload(reinterpret_cast<HWND>(wParam), lParam);
        if (!started) answer_own_lparam(wParam, lParam);
        return;
    }
    ClientRecord rec(LOWORD(lParam));
    const bool gen2 = rec.SecondGeneration();
    if (!rec.ok) {
        AnswerClient(wParam, 0, code);
        return;
    }
    bool listed;
    if (gen2)
        listed = one_of(code, {103, 2080, 2102, 2500, 2501, 2502, 2510, 2511, 2520, 2521, 2709});
    else
        listed = one_of(code, {103, 2002, 2003, 2015, 2020, 2030, 2040, 2041, 2050, 2054, 2071, 2072, 2073, 2080, 2090,
                               2100, 2101, 2102, 2110, 2111, 2709});
    if (!listed) {
        answer_own_lparam(wParam, lParam);
        return;
    }
    char name[17] = {};
    if (code == kCodeConnCheck || code == kCodeConnCheck2) {
        connection_check_name(wParam, name);
        if (has_connection_check(name)) {
            answer_own_lparam(wParam, lParam);
            return;
        }
    }
    switch (queue_client_record(wParam, lParam, rec.bytes, rec.stored, gen2 ? 1 : 0, name)) {
    case Queued::kAccepted: return;
    case Queued::kUnreadable: AnswerClient(wParam, 0, code); return;
    case Queued::kRefused: answer_own_lparam(wParam, lParam); return;
    }
}

void RegisterCyclicReading(HWND, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    const GlobalStructHandle handle = LOWORD(lParam);
    Dispatcher& d = D();
    auto reg = std::make_unique<CyclicReadRegistration>();
    const size_t head = offsetof(CyclicReadRegistration, items);
    int32_t stored = -1;
    if (!ReadStructure(handle, reg.get(), sizeof *reg, head, &stored) || d.queue.Count() >= kRefuseCyclicAt) {
        AnswerClient(wParam, 0, code);
        return;
    }
    int count = reg->count > kCyclicMaxItems ? kCyclicMaxItems : reg->count;
    if (count < 1 || static_cast<size_t>(stored) < head + sizeof(CyclicReadItem) * count) {
        DispatcherTrace("ZRCD32: cyclic registration with %d items in a block of %d bytes refused\n", reg->count, stored);
        AnswerClient(wParam, 0, code);
        return;
    }
    const PointDescriptor& first = reg->items[0].point;
    const uint16_t dest = static_cast<uint16_t>(parse3(reinterpret_cast<const char*>(first.unit)) * 128 +
                                                parse3(reinterpret_cast<const char*>(first.unit) + 3));
    const uint16_t queuedCode = code == kCodeCyclic ? kCodeCyclicQueued : kCodeCyclicPacedQueued;
    const uint8_t command = static_cast<uint8_t>(reg->key.command & 0xFF);

    struct Pending {
        uint8_t r[kFieldbusGen1Size];
        int n = 0;
        uint16_t mask = 0;
        const PointDescriptor* last = nullptr;
    } z, x;
    auto prepare = [&](Pending& p, uint8_t function) {
        std::memset(p.r, 0, sizeof p.r);
        BuildRequestHeader(p.r, FB_KIND_TO_UNIT, command, FB_TYPE_REQUEST, 0, 0, 0);
        p.r[1] = static_cast<uint8_t>(p.r[1] | kOriginClient);
        std::memcpy(p.r + 5, &dest, 2);
        p.r[kFieldbusHeaderSize] = function;
        p.n = 0;
        p.mask = 0;
    };
    prepare(z, 'z');
    prepare(x, 'x');
    std::vector<QueueEntry> queued;
    auto flush = [&](Pending& p) -> bool {
        const uint8_t seq = d.sequences.Allocate();
        if (!seq) return false;
        p.r[10] = seq;
        p.r[kFieldbusHeaderSize + 1] = static_cast<uint8_t>(p.n);
        const uint32_t length = 2u + 3u * static_cast<uint32_t>(p.n);
        std::memcpy(p.r + 11, &length, 4);
        if (EnqueueRequest(0, p.r, kToSend, *p.last, reg->key, reinterpret_cast<HWND>(wParam), lParam, p.mask,
                           queuedCode) != kQueueOk) {
            d.sequences.Release(seq);
            return false;
        }
        QueueEntry e{};
        e.key = seq;
        std::memcpy(e.Request(), p.r, kFieldbusGen1Size);
        queued.push_back(e);
        prepare(p, p.r[kFieldbusHeaderSize]);
        return true;
    };
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const PointDescriptor& pd = reg->items[i].point;
        const bool text = pd.group == 0;
        Pending& p = text ? z : x;
        uint8_t* at = p.r + kFieldbusHeaderSize + 2 + 3 * p.n;
        at[0] = static_cast<uint8_t>(pd.point1 & 0xFF);
        at[1] = static_cast<uint8_t>(pd.point2 & 0xFF);
        at[2] = static_cast<uint8_t>(pd.point3 & 0xFF);
        if (!text && pd.decimals == 2) p.mask = static_cast<uint16_t>(p.mask | (1u << p.n));
        ++p.n;
        p.last = &pd;
        if (p.n == (text ? 3 : 13)) ok = flush(p);
    }
    if (ok && z.n) ok = flush(z);
    if (ok && x.n) ok = flush(x);
    if (!ok) {
        // A reading that cannot be registered whole is not registered at all.
        for (const QueueEntry& e : queued) RemoveEntry(e);
        AnswerClient(wParam, 0, code);
        return;
    }
    AnswerClient(wParam, FB_ACCEPTED, code);
}

void CancelCyclicReading(HWND, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    RequestNameKey key;
    if (!ReadStructure(LOWORD(lParam), &key, sizeof key, sizeof key)) {
        AnswerClient(wParam, 0, code);
        return;
    }
    Dispatcher& d = D();
    auto same = [&](const RequestNameKey& k) {
        return std::strncmp(k.name, key.name, sizeof k.name) == 0 && k.command == key.command &&
               std::strncmp(reinterpret_cast<const char*>(k.address), reinterpret_cast<const char*>(key.address), 4) == 0;
    };
    std::vector<uint16_t> keys;
    QueueEntry e;
    for (int rc = d.queue.Find(kByName, &key, kFindEqual, e); rc == kQueueOk && same(e.name);
         rc = d.queue.Find(kByName, nullptr, kFindNext, e))
        keys.push_back(static_cast<uint16_t>(e.key));
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        if (d.queue.Find(kBySequence, &*it, kFindEqual, e) != kQueueOk) continue;
        const bool inFlight = e.state == kSent || e.state == kFailed;
        if (!inFlight) {
            d.busy.Clear(e.Sequence());
            d.sequences.Release(e.Sequence());
            d.waitList.Remove(e.key);
        }
        if (e.state == kCyclicWait) {
            d.queue.Delete(e.key);
            continue;
        }
        if (!inFlight) PostMessage(d.window, WM_DISPATCH_STEP, 0, MAKELONG(e.key, 1));
        if (e.state != kFailed) e.state = kCancelled;
        d.queue.Update(e);
    }
    AnswerClient(wParam, FB_ACCEPTED, code);
}

}  // namespace zrcd
