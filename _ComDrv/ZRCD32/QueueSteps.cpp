// The life of a queued request: sending it within the limits per unit and
// network, the one-second time-out scan with its retries, the pace of cyclic
// readings, and delivering the outcome to the client.
#include <cstring>
#include <vector>

#include "FunctionClass.h"
#include "ZRCD32.h"

namespace zrcd {

namespace {

unsigned own() { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(D().window)); }

void post_step(uint16_t key, WORD step) {
    PostMessage(D().window, WM_DISPATCH_STEP, 0, MAKELONG(key, step));
}

bool one_of(uint16_t code, std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes)
        if (c == code) return true;
    return false;
}

bool is_answer_code(uint16_t code) {
    return one_of(code, {103, 2002, 2003, 2015, 2020, 2030, 2040, 2041, 2050, 2054, 2071, 2072, 2073, 2080, 2090, 2100,
                         2101, 2102, 2110, 2111, 2500, 2501, 2502, 2510, 2511, 2520, 2521, 2709});
}

bool is_status_code(uint16_t code) {
    return one_of(code, {2010, 2011, 2012, 2016, 2021, 2025, 2031, 2035, 2042, 2043, 2052, 2053, 2055, 2060, 2081,
                         2082, 2112, 2113});
}

bool failed(const QueueEntry& e) { return e.state == kFailed || e.state == kCancelled; }

// Sends the continuation parts of a multi-part request before its last part.
bool send_continuation_parts(const QueueEntry& e) {
    MultiPartRequest parts;
    if (!ReadStructure(static_cast<GlobalStructHandle>(e.clientLow), &parts, sizeof parts, offsetof(MultiPartRequest, parts)))
        return false;
    if (parts.count < 1 || parts.count > kMultiPartMax) return false;
    for (int i = 0; i + 1 < parts.count; ++i) {
        uint8_t r[kFieldbusGen1Size];
        std::memcpy(r, e.Request(), sizeof r);
        BuildContinuationPart(parts, i, r);
        PostToLineDriver(0, r);
    }
    return true;
}

// A second-generation answer names its request by the request's tag (byte
// 31) and its function class: the line driver gives it the sequence number of
// the last request of that tag and class it was handed. While one request of
// a tag and class may still be answered, a second one of the same tag and
// class could take its answer, so it waits until the first is done: one that
// went out and waits for its answer or for its resend, and one given up
// whose unit may still answer (held).
bool no_answer_expected(const QueueEntry& e) { return e.code == 2501 || e.code == 2511 || e.code == 2521; }

uint8_t tag_of(const QueueEntry& e) { return e.Request()[31]; }
uint8_t class_of(const QueueEntry& e) { return static_cast<uint8_t>(comdrv::FunctionClass(e.Request()[32])); }

bool tag_in_flight(const QueueEntry& e) {
    if (!e.generation) return false;
    const uint8_t tag = tag_of(e), cls = class_of(e);
    for (const auto& h : D().tagHolds)
        if (h.tag == tag && h.cls == cls) return true;
    return D().queue.Any([&](const QueueEntry& o) {
        const bool mayBeAnswered =
            o.state == kSent || ((o.state == kResend || o.state == kCancelled) && o.sends > 0);
        return o.generation && mayBeAnswered && o.Sequence() != e.Sequence() && tag_of(o) == tag &&
               class_of(o) == cls && !no_answer_expected(o);
    });
}

// Every parked request is tried again (a hold that ended may free several).
void retry_parked() {
    uint16_t parked;
    std::vector<uint16_t> keys;
    while (D().waitList.TakeFirst(parked)) keys.push_back(parked);
    for (uint16_t k : keys) post_step(k, 0);
}

void end_hold(size_t i) {
    Dispatcher& d = D();
    d.sequences.KeepBack(d.tagHolds[i].sequence, false);
    d.tagHolds.erase(d.tagHolds.begin() + static_cast<std::ptrdiff_t>(i));
    retry_parked();
}

// A request done while copies of it may still be answered: one given up
// after it went out, or one answered while more than one copy went out. The
// line driver takes what of it still waits on a line off the line and tells
// how many copies went out; its tag and class are held, its sequence number
// with them, until each of those copies is answered or the call that
// carried them has ended (the line driver tells). A call kept up by other
// traffic while its unit never answers a copy ends the hold after five
// times as long as the whole request may wait and one answer time-out more.
void hold_copies(const QueueEntry& e, bool answered) {
    if (!e.generation || e.sends == 0 || no_answer_expected(e) || (answered && e.sends < 2)) return;
    Dispatcher& d = D();
    for (const auto& h : d.tagHolds)
        if (h.sequence == e.Sequence()) return;
    WithdrawFromLineDriver(e.Request());
    const uint32_t timeout = e.timeout ? e.timeout : d.timing.answerTimeoutMs;
    d.tagHolds.push_back({tag_of(e), class_of(e), e.Sequence(), Now(), timeout * 5u * (d.timing.messageRetry + 1u),
                          e.sends, static_cast<uint8_t>(answered ? 1 : 0)});
    d.sequences.KeepBack(e.Sequence(), true);
}

void give_up(const QueueEntry& e) { hold_copies(e, false); }

void expire_holds() {
    const uint32_t now = Now();
    auto& holds = D().tagHolds;
    for (size_t i = holds.size(); i-- > 0;)
        if (now - holds[i].since >= holds[i].length) end_hold(i);
}

void send(uint16_t key) {
    Dispatcher& d = D();
    QueueEntry e;
    if (d.queue.Find(kBySequence, &key, kFindEqual, e) != kQueueOk) {
        d.busy.Clear(static_cast<uint8_t>(key));
        return;
    }
    const uint8_t seq = e.Sequence();
    const uint32_t dest = EntryDestination(e);
    int sameUnit = 0, sameNetwork = 0;
    d.busy.Count(dest, sameUnit, sameNetwork);
    const bool may = (sameUnit < 5 && sameNetwork < 10) || (e.code == 2003 && sameUnit < 5) ||
                     ((e.code == 2071 || e.code == 2073) && sameUnit < 10);
    if (!may || (e.state != kCancelled && tag_in_flight(e))) {
        d.waitList.Append(e.key);
        return;
    }
    const uint32_t now = Now();
    const bool cyclic = e.code == kCodeCyclicQueued || e.code == kCodeCyclicPacedQueued;
    if (cyclic && e.state != kCancelled && now - e.lastSend < d.timing.msgDelayMs) {
        // Too soon after the last send of this reading: the scan sends it later.
        e.state = kSent;
        e.timeout = 500;
        d.queue.Update(e);
        d.busy.Set(seq, dest);
        return;
    }
    if (e.state == kCancelled) {
        post_step(e.key, 1);
        return;
    }
    e.key = static_cast<uint16_t>(0x300 | seq);
    e.state = kSent;
    e.lastSend = now;
    e.timeout = d.timing.answerTimeoutMs;
    if (e.generation && e.code >= 2500 && e.code <= 2599) e.timeout /= 3;
    ++e.sends;
    if (e.code == kCodeMultiPart && !send_continuation_parts(e)) {
        // The client's parts are gone: the request cannot be sent whole.
        DispatcherTrace("ZRCD32: parts of request %u no longer readable\n", seq);
        e.state = kFailed;
        d.queue.Update(e);
        post_step(e.key, 1);
        return;
    }
    bool stored = true;
    if (!e.generation)
        stored = PostToLineDriver(0, e.Request());
    else if (e.code != 2511 && e.code != 2521)
        stored = PostToLineDriver(1, e.Request());
    if (!stored) e.timeout = 5000;
    if (e.generation && e.code == 2501) {
        // Sent and forgotten: no answer is expected.
        d.busy.Clear(seq);
        RemoveEntry(e);
        return;
    }
    d.queue.Update(e);
    d.busy.Set(seq, dest);
}

int deliver_answer(QueueEntry& e) {
    const int rc = RemoveEntry(e);
    const WORD handle = static_cast<WORD>(e.clientLow);
    if (e.Answer()[2] != 0 || failed(e))
        PostToClient(e, WM_SVC_ANSWER, handle, e.code);
    else if (e.generation && e.code == kCodeConnCheck2)
        PostToClient(e, WM_SVC_ANSWER, e.state == kAnswered ? FB_ACCEPTED : 0, e.code);
    else if (ZRGlobalUpdateStructC(handle, e.Answer(), static_cast<WORD>(e.RecordSize())) == 0)
        PostToClient(e, WM_SVC_DATA, handle, e.code);
    else
        PostToClient(e, WM_SVC_ANSWER, handle, e.code);
    return rc;
}

int deliver_status(QueueEntry& e) {
    const uint8_t* data = e.Answer() + kFieldbusHeaderSize;
    bool ok = !failed(e) && e.Answer()[2] == 0;
    if (ok) {
        switch (e.code) {
        case 2016: case 2021: case 2055: ok = data[0] == 0; break;
        case 2031: ok = e.Answer()[8] == 254 ? data[0] == 0 : data[5] == 0; break;
        case 2060: ok = std::memcmp(e.Answer() + 5, e.Request() + 5, 2) == 0; break;
        default: ok = data[5] == 0; break;
        }
    }
    const int rc = RemoveEntry(e);
    PostToClient(e, WM_SVC_ANSWER, ok ? FB_ACCEPTED : 0, e.code);
    return rc;
}

void deliver(uint16_t key) {
    Dispatcher& d = D();
    QueueEntry e;
    if (d.queue.Find(kBySequence, &key, kFindEqual, e) != kQueueOk) {
        d.busy.Clear(static_cast<uint8_t>(key));
        return;
    }
    // A request failed by the line driver may have had copies out before.
    if (e.state == kFailed) give_up(e);
    uint16_t parked;
    if (d.waitList.TakeFirst(parked)) post_step(parked, 0);
    int rc = 0;
    if (e.code == kCodeUnitScan) {
        rc = DeliverUnitScan(e);
    } else if (e.code == kCodeDescription) {
        rc = DeliverDescription(e);
    } else if (e.code == kCodeCyclicQueued || e.code == kCodeCyclicPacedQueued) {
        if (e.code == kCodeCyclicPacedQueued) d.lastCyclicAnswer = Now();
        DeliverValues(e);
    } else if (is_answer_code(e.code)) {
        rc = deliver_answer(e);
    } else if (is_status_code(e.code)) {
        rc = deliver_status(e);
    } else {
        rc = RemoveEntry(e);
    }
    if (rc != 0) ReportInternalError(IDS_COMM_RECORD, rc, "ZRCD016s", 379);
}

}  // namespace

uint32_t RecordDestination(int generation, const uint8_t* r) {
    if (generation) {
        uint32_t unit;
        std::memcpy(&unit, r + kGen2UnitAddress, 4);
        return unit;
    }
    uint16_t unit;
    std::memcpy(&unit, r + 5, 2);
    return unit;
}

uint32_t EntryDestination(const QueueEntry& e) { return RecordDestination(e.generation, e.Request()); }

void PostToClient(const QueueEntry& e, UINT msg, WORD low, WORD code) {
    PostMsgLong(reinterpret_cast<HWND>(static_cast<UINT_PTR>(e.clientWindow)), msg, own(), SvcHalves(low, code));
}

int RemoveEntry(const QueueEntry& e) {
    Dispatcher& d = D();
    d.busy.ClearFor(e.Sequence(), EntryDestination(e));
    d.sequences.Release(e.Sequence());
    return d.queue.Delete(e.key);
}

int EnqueueRequest(int generation, const uint8_t* record, uint16_t state, const PointDescriptor& point,
                   const RequestNameKey& name, HWND client, LPARAM clientLParam, uint16_t decimalsMask, uint16_t code) {
    QueueEntry e{};
    e.generation = static_cast<uint8_t>(generation ? 1 : 0);
    e.key = FieldbusRequestKey(record);
    e.state = state;
    e.clientLow = LOWORD(clientLParam);
    e.clientWindow = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(client));
    e.code = code;
    e.point = point;
    e.name = name;
    std::memcpy(e.Request(), record, e.RecordSize());
    e.sends = 0;
    e.decimalsMask = decimalsMask;
    const int rc = D().queue.Insert(e);
    if (rc == kQueueOk) post_step(e.key, 0);
    return rc;
}

void CompleteRequest(int generation, const uint8_t* record, uint16_t newState, uint8_t sends, bool answered) {
    Dispatcher& d = D();
    const uint16_t key = FieldbusRequestKey(record);
    if (answered && generation && newState == kAnswered) {
        // A late answer to a copy of a request that is done: the hold ends
        // with the answer to its last copy.
        for (size_t i = 0; i < d.tagHolds.size(); ++i)
            if (d.tagHolds[i].sequence == (key & 0xFF) && d.tagHolds[i].tag == record[31]) {
                auto& h = d.tagHolds[i];
                if (h.answers < 255) ++h.answers;
                DispatcherTrace("ZRCD32: late answer %u to a request that is done (%u of %u copies)\n", key & 0xFF,
                                h.answers, h.copies);
                if (h.answers >= h.copies) end_hold(i);
                return;
            }
    }
    QueueEntry e;
    const int rc = d.queue.Find(kBySequence, &key, kFindEqual, e);
    if (rc == kQueueNone) {
        if (answered) DispatcherTrace("ZRCD32: answer %u matches no request, dropped\n", key & 0xFF);
        return;
    }
    if (rc != kQueueOk) {
        ReportInternalError(IDS_COMM_RECORD, rc, "ZRCD200s", 199);
        return;
    }
    if (answered) {
        // An answer belongs to the request of its sequence number only when it
        // comes from that request's unit; a late answer to a number given out
        // again is not handed to the new request's client.
        const bool sameUnit = e.generation == (generation ? 1 : 0) &&
                              (RecordDestination(generation, record) == EntryDestination(e) ||
                               (!generation && e.code == kCodeSameUnit));
        // A second-generation answer echoes its request's tag.
        if (sameUnit && generation && record[31] != tag_of(e)) {
            DispatcherTrace("ZRCD32: answer %u with tag %u does not match the request's tag %u, dropped\n",
                            key & 0xFF, record[31], tag_of(e));
            return;
        }
        if (!sameUnit) {
            DispatcherTrace("ZRCD32: answer %u from unit %u does not match the request to unit %u, dropped\n",
                            key & 0xFF, RecordDestination(generation, record), EntryDestination(e));
            return;
        }
        std::memcpy(e.Answer(), record, e.RecordSize());
        // The other copies may still be answered.
        if (newState == kAnswered && !failed(e)) hold_copies(e, true);
    } else {
        std::memcpy(e.Request(), record, e.RecordSize());
    }
    if (!failed(e)) {
        e.state = newState;
        e.sends = sends;
        if (const int u = d.queue.Update(e); u != kQueueOk) {
            ReportInternalError(IDS_COMM_RECORD, u, "ZRCD200s", 199);
            return;
        }
    }
    if (newState == kToSend || newState == kResend)
        post_step(key, 0);
    else if (newState == 0 || newState == kAnswered || newState == kFailed || newState == kCancelled)
        post_step(key, 1);
}

void Withdrawn(const uint8_t* record) {
    // The line driver's count of the copies that went out to the unit (bytes
    // 15-18); the copies taken off the line (byte 2) never reached it.
    uint32_t sent;
    std::memcpy(&sent, record + 15, 4);
    auto& holds = D().tagHolds;
    for (size_t i = 0; i < holds.size(); ++i)
        if (holds[i].sequence == record[10] && holds[i].tag == record[31]) {
            if (sent < holds[i].copies) holds[i].copies = static_cast<uint8_t>(sent);
            if (holds[i].answers >= holds[i].copies) end_hold(i);
            return;
        }
}

void CopiesEnded(uint8_t sequence, uint8_t tag) {
    auto& holds = D().tagHolds;
    for (size_t i = 0; i < holds.size(); ++i)
        if (holds[i].sequence == sequence && holds[i].tag == tag) {
            DispatcherTrace("ZRCD32: the call of request %u ended, %u of %u copies answered\n", sequence,
                            holds[i].answers, holds[i].copies);
            end_hold(i);
            return;
        }
}

void DispatchStep(HWND, LPARAM lParam) {
    if (HIWORD(lParam) == 0)
        send(LOWORD(lParam));
    else
        deliver(LOWORD(lParam));
}

void ScanTimeouts() {
    Dispatcher& d = D();
    UpdateConnectionWindow();
    expire_holds();
    if (d.queue.Count() == 0) {
        d.waitList.Reset();
        d.sequences.ReleaseAll();
    } else {
        const uint32_t now = Now();
        std::vector<uint16_t> keys;
        for (uint16_t state : {static_cast<uint16_t>(kSent), static_cast<uint16_t>(kCancelled)}) {
            QueueEntry e;
            for (int rc = d.queue.Find(kByState, &state, kFindEqual, e); rc == kQueueOk && e.state == state;
                 rc = d.queue.Find(kByState, nullptr, kFindNext, e)) {
                if (e.timeout < now - e.lastSend && keys.size() < 254) keys.push_back(static_cast<uint16_t>(e.key));
            }
        }
        for (uint16_t key : keys) {
            QueueEntry e;
            if (d.queue.Find(kBySequence, &key, kFindEqual, e) != kQueueOk) continue;
            d.busy.Clear(e.Sequence());
            d.waitList.Remove(e.key);
            const bool cancelled = e.state == kCancelled;
            WORD next;
            if (e.sends < d.timing.messageRetry) {
                if (!cancelled) e.state = kResend;
                next = 0;
            } else {
                if (!cancelled) e.state = kFailed;
                next = 1;
            }
            const uint16_t postKey = static_cast<uint16_t>((e.Request()[9] & 3) << 8 | e.Sequence());
            if (next == 1 || cancelled) give_up(e);
            if (cancelled)
                RemoveEntry(e);
            else
                d.queue.Update(e);
            post_step(postKey, next);
        }
    }
    StartCyclicPass();
}

void StartCyclicPass() {
    Dispatcher& d = D();
    if (++d.scanTicks < 5) return;
    d.scanTicks = 0;
    if (Now() - d.lastCyclicAnswer <= d.timing.cyclicDelayS * 1000) return;
    const uint16_t waiting = kCyclicWait;
    QueueEntry e;
    while (d.queue.Find(kByState, &waiting, kFindEqual, e) == kQueueOk) {
        e.state = kToSend;
        e.sends = 0;
        if (d.queue.Update(e) != kQueueOk) break;
        post_step(e.key, 0);
    }
}

}  // namespace zrcd
