// A field-bus gateway on a TCP line: it listens on loopback, acknowledges
// each data frame of the line driver and answers each telegram.
//
//   gateway_peer --port-file FILE --log FILE [--fault MODE[:N]]... [--serial]
//                [--hello] [--connect PORT [--from ADDRESS]] [--port N]
//                [--alarm NUMBER[@TIME]:TEXT]... [--alarm-repeat SECONDS]
//                [--unit] [--unit-series CHANNEL=BASE,INTERVAL,END]...
//                [--unit-file NAME=PATH]... [--unit-flag ID=VALUE]...
//                [--unit-checksum ID=VALUE]... [--unit-page SAMPLES]
//                [--unit-component CID=NAME,INTERVAL,CHECKSUM[,LOGTYPE]]...
//                [--reorder N] [--answer-function F=G]...
//                [--answer-delay MS[:N]] [--answer-delay-calls K]
//
// The port it listens on is written to the port file; --port N listens on
// that port (so a gateway started again answers where the last one did),
// otherwise on a free one. Frames carry FF FF in
// the check's place, as on the driver's TCP line; with --serial they carry the
// CRC, as on a modem line (the modem stand-in bridges its calls to here).
// --hello sends a connect telegram (function 1) at the start of each
// connection. --connect makes the gateway call the line driver's TCP line on
// that loopback port instead of listening, optionally from a given local
// address (127.0.0.2 is a host the driver does not know).
//
// The hello telegram: 12 bytes, class 0x21, the fields 0x2002 and 0x1001 at
// offsets 1 and 3, function 1 at offset 9, status 0 at offset 10. With
// --hello-unit N it names the calling unit as a connect telegram does: from
// offset 10 the texts "" and "G" in 16-bit characters, each ended by a 16-bit
// zero, then the 16-bit value 1 and N as 32 bits.
//
// The answer telegram (the choice this gateway and the line driver share):
// the request telegram with its two 16-bit fields at telegram offsets 1 and 3
// swapped, the function code (offset 9) kept (or G for a request of function
// F given by --answer-function F=G), the status byte (offset 10) set to 0 and
// all further bytes kept, with the request's length.
//
// Fault modes, each for the first N data frames of a connection (N = 1
// unless given; "silent" for all of them):
//   lost      the frame does not arrive: no acknowledgement, no answer
//   noack     the frame arrives but its acknowledgement is lost
//   silent    no frame ever arrives
//   repeat    the answer frame is sent twice
//   split     the answer frame is written one byte at a time
//   corrupt   the answer frame goes out with a length that disagrees with its
//             bytes, and is sent again properly when it is not acknowledged
//   reset     the connection is reset when the frame arrives
// and, with --reorder N, for every answer: the answers are held back (the
// frames are acknowledged at once) until N are held or the first has waited
// two seconds, and then go out with each pair swapped (the second of a pair
// first: 2 1 4 3 ...), logged as "reordered N".
// and, with --answer-delay MS[:N], for the answers to the first N telegrams
// of each connection other than log-ons and connects (function 1; all of
// them unless N is given): the frame is
// acknowledged at once, its answer goes out MS milliseconds later, as a unit
// answers that is slower than the dispatcher waits; logged "answer held
// tag=T" and "answer sent late tag=T". With --answer-delay-calls K only on
// the first K connections.
// and, for the alarms below, for every acknowledgement of this process:
//   unacked   the acknowledgement of an alarm arrives (its frame is
//             acknowledged) but the gateway loses it: the alarm stays raised
//
// Alarms: each --alarm is an alarm raised in the gateway's unit (alarm
// number, time in seconds since 1970, now unless given, and text). As a unit
// does, the gateway sends each raised alarm (function 170, sub-function 9) on
// every connection, first after the line driver's first telegram on it (or
// two seconds after the connection began), and again every --alarm-repeat
// seconds (4 unless given) until the dispatcher acknowledges it (function
// 170, sub-function 137, its tag and alarm number). The alarm telegram, by
// telegram offset: 0 class 0x21, 1-4 the fields 0x2002 and 0x1001, 8 the tag
// (0xC0 + alarm number), 9 function 170, 10 sub-function 9, 14 block number
// 1, 15 alarm number, 22 state 2 (active, the severity gives the level), 23-26
// the time (high byte first), 33-34 the unit's address word 0x2C05 (high byte
// first), from 43 the alarm text in 16-bit characters (high byte first)
// ended by a 16-bit zero, a byte 0, severity 100 (16 bits, high byte first),
// five bytes 0, the value, the limit and 0 as floats (high byte first), four
// bytes 0, an empty text, then the unit's name "Rack 81" and the site's name
// "Store 81".
//
// Unit mode (--unit, or any --unit-... option): the gateway answers the
// telegrams of a log collection as a second-generation unit does, with the
// answers of the unit on the message bus (zrtest/zr2_answers.h): the log-on
// (function 1) and the identity (170/254), the unit information (5), the
// check of log groups and the parameter lists (44), the file transfer of
// description files (102, 103) and the log pages (170). The request is the
// telegram as the dispatcher's record holds it from byte 23 on; the answer
// telegram keeps the request's first nine bytes (the two fields at 1 and 3
// swapped, and the bytes at 6 and 7) and is the answer record from byte 23 on, as long as it states or
// as its bytes reach. --unit-series gives a channel's series (the unit's
// clock; the raw value of sample i is (7 i) mod 1000, type 4), --unit-file a
// file it serves, --unit-flag and --unit-checksum what the check of a group
// id reports, --unit-page the samples of a page (300 unless given),
// --unit-component a component's parameter list. Other telegrams are
// answered as above. Logged: "unit fn=F answer=G len=N" or "unit fn=F
// no answer".
//
// An acknowledgement frame for no frame the connection waits on is logged as
// "foreign ack seq=S". Every received telegram, acknowledgement and fault is
// logged as one line;
// an alarm as "alarm sent no=N tag=T" and "alarm acknowledged no=N tag=T".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "LinkFrame.h"
#include "zrtest/zr2_answers.h"
#include "zrtest/stand_in.h"

using namespace ipdrv2;

namespace {

FILE* g_log = nullptr;
std::map<std::string, int> g_faults;  // mode -> frames it applies to (-1 all)

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...) {
    if (!g_log) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(g_log, fmt, ap);
    va_end(ap);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

struct RaisedAlarm {
    uint8_t number;
    uint32_t time;
    std::string text;
    bool acknowledged;
};
std::vector<RaisedAlarm> g_alarms;
unsigned g_alarmRepeatMs = 4000;
std::map<uint8_t, uint8_t> g_answerFunction;  // request function -> answer function
size_t g_reorder = 0;  // answers held back and sent pairwise swapped
uint64_t g_answerDelayMs = 0;  // answers sent this late ...
int g_answerDelayCount = -1;   // ... for the first N answered telegrams (-1 all)
int g_answerDelayCalls = -1;   // ... of the first K connections (-1 all)
int g_connections = 0;         // connections served so far
constexpr uint64_t kHoldMs = 2000;

bool g_unitMode = false;
zrtest::Zr2UnitContent g_unit;

// Whether the unit answers a telegram of this function (a page or identity
// request, not an alarm's acknowledgement).
bool UnitFunction(const uint8_t* t) {
    switch (t[9]) {
    case 1: case 5: case 44: case 102: case 103: return true;
    case 170: return t[10] != 137;
    default: return false;
    }
}

// The unit's answer telegram to a request telegram (t, n bytes), or empty.
std::vector<uint8_t> UnitAnswer(const uint8_t* t, uint16_t n) {
    constexpr size_t kBase = 23;  // where the telegram begins in a record
    if (n < 11 || !UnitFunction(t)) return {};
    std::vector<uint8_t> r(573, 0);
    const size_t count = std::min<size_t>(n, r.size() - kBase);
    std::memcpy(&r[kBase], t, count);
    const uint32_t length = static_cast<uint32_t>(count - 10);
    std::memcpy(&r[11], &length, 4);
    const std::vector<uint8_t> a = g_unit.Answer(r.data());
    if (a.empty()) {
        Log("unit fn=%u no answer", t[9]);
        return {};
    }
    uint32_t stated;
    std::memcpy(&stated, &a[11], 4);
    size_t used = a.size();
    while (used > 33 && a[used - 1] == 0) --used;
    size_t len = std::max<size_t>(std::max<size_t>(stated, used - kBase), 11);
    len = std::min(len, kMaxTelegram);
    std::vector<uint8_t> answer(a.begin() + kBase, a.begin() + kBase + len);
    std::memcpy(answer.data(), t, 9);
    std::swap(answer[1], answer[3]);
    std::swap(answer[2], answer[4]);
    std::swap(answer[6], answer[7]);
    Log("unit fn=%u answer=%u len=%zu", t[9], answer[9], len);
    return answer;
}

void PutWide(std::vector<uint8_t>& t, const std::string& text) {
    for (unsigned char c : text) t.insert(t.end(), {0, c});
    t.insert(t.end(), {0, 0});
}
void PutBe(std::vector<uint8_t>& t, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) t.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The frame area of a raised alarm's telegram (see the head of this file).
std::vector<uint8_t> AlarmFrame(const RaisedAlarm& a) {
    std::vector<uint8_t> t(43, 0);
    const uint8_t head[] = {0x21, 0x20, 0x02, 0x10, 0x01};
    std::memcpy(t.data(), head, sizeof head);
    t[8] = static_cast<uint8_t>(0xC0 + a.number);
    t[9] = 170;
    t[10] = 9;
    t[14] = 1;
    t[15] = a.number;
    t[22] = 2;
    for (int i = 0; i < 4; ++i) t[23 + i] = static_cast<uint8_t>(a.time >> (24 - 8 * i));
    t[33] = 0x2C, t[34] = 0x05;
    PutWide(t, a.text);
    t.push_back(0);
    PutBe(t, 100, 2);
    t.insert(t.end(), 5, 0);
    for (float f : {9.5f, 5.0f, 0.0f}) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutBe(t, bits, 4);
    }
    t.insert(t.end(), 4, 0);
    PutWide(t, "");
    PutWide(t, "Rack 81");
    PutWide(t, "Store 81");
    std::vector<uint8_t> area = {kFrameData, 0, static_cast<uint8_t>(t.size() >> 8), static_cast<uint8_t>(t.size() & 0xFF)};
    area.insert(area.end(), t.begin(), t.end());
    return area;
}

uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

class Connection : public LinkHooks {
public:
    Connection(int s, bool serial, bool hello, uint32_t helloUnit)
        : sock_(s), link_(*this, !serial, 9600), alarmsDue_(NowMs() + 2000), lastSent_(g_alarms.size(), 0) {
        if (hello) {
            std::vector<uint8_t> a = {kFrameData, 0, 0, 12, 0x21, 0x20, 0x02, 0x10, 0x01, 0, 0, 0, 0, 1, 0, 0};
            if (helloUnit) {
                // behind the first text ("", the status byte and the next):
                // the second text "G", then 1 and the unit's key
                const uint8_t tail[] = {0x47, 0, 0, 0, 1, 0, static_cast<uint8_t>(helloUnit),
                                        static_cast<uint8_t>(helloUnit >> 8), static_cast<uint8_t>(helloUnit >> 16),
                                        static_cast<uint8_t>(helloUnit >> 24), 0, 0};
                a.insert(a.end(), tail, tail + sizeof tail);
                a[3] = static_cast<uint8_t>(a.size() - 4);
            }
            answers_.push_back(a);
            Log("hello");
            link_.SenderStep();
        }
    }

    // False when the connection has ended.
    bool Run() {
        pollfd p{sock_, POLLIN, 0};
        int r = poll(&p, 1, 20);
        if (r > 0) {
            uint8_t buf[2048];
            ssize_t n = recv(sock_, buf, sizeof buf, 0);
            if (n <= 0) return false;
            CheckAcknowledgements(buf, static_cast<size_t>(n));
            link_.Receive(buf, static_cast<size_t>(n));
            if (reset_) return false;
            link_.SenderStep();
        }
        if (ackDue_ && NowMs() >= ackDue_) {
            ackDue_ = 0;
            link_.AckTimeout();
        }
        while (!late_.empty() && NowMs() >= late_.front().first) {
            Log("answer sent late tag=%u", late_.front().second.size() > 12 ? late_.front().second[12] : 0);
            answers_.push_back(std::move(late_.front().second));
            late_.pop_front();
            link_.SenderStep();
        }
        if (!held_.empty() && NowMs() >= heldSince_ + kHoldMs) {
            ReleaseHeld();
            link_.SenderStep();
        }
        SendAlarms();
        return !reset_;
    }

    bool reset() const { return reset_; }

    void WriteFrame(const uint8_t* b, size_t n) override {
        std::vector<uint8_t> f(b, b + n);
        bool data = n > 2 && f[2] == kFrameData;
        if (!data) {
            if (dropAcks_ > 0) {
                --dropAcks_;
                Log("fault noack seq=%u", f[3]);
                return;
            }
            Put(f, false);
            return;
        }
        if (corruptNext_) {
            corruptNext_ = false;
            std::vector<uint8_t> bad = f;
            bad[5] = static_cast<uint8_t>(bad[5] + 1);  // the low length byte: one more than the bytes
            if (bad[5] == kDle) bad[5] = 0x11;
            Log("fault corrupt seq=%u", f[3]);
            Put(bad, false);
            return;
        }
        Put(f, splitNext_);
        if (repeatNext_) {
            Log("fault repeat seq=%u", f[3]);
            Put(f, false);
        }
        splitNext_ = repeatNext_ = false;
    }
    bool Connected() override { return true; }
    uintptr_t TakeNext(uint8_t* area) override {
        if (answers_.empty()) return 0;
        std::memcpy(area, answers_.front().data(), answers_.front().size());
        answers_.pop_front();
        return 1;
    }
    bool AfterSend(uintptr_t) override { return true; }
    void FreeElement(uintptr_t) override {}
    void DropUnit() override { Log("dropped answer"); }
    void StartAckTimer(uint8_t s) override { ackDue_ = NowMs() + s * 1000u; }
    void CancelAckTimer() override { ackDue_ = 0; }

    bool Deliver(const uint8_t* area, size_t count) override {
        ++frames_;
        uint16_t n = static_cast<uint16_t>(area[2] | (area[3] << 8));
        const uint8_t* t = area + 4;
        if (Applies("silent") || Applies("lost")) {
            Log("fault lost seq=%u tag=%u", area[1], n > 8 ? t[8] : 0);
            return false;
        }
        if (Applies("reset")) {
            Log("fault reset seq=%u", area[1]);
            linger l{1, 0};
            setsockopt(sock_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            reset_ = true;
            return false;
        }
        if (Applies("noack")) ++dropAcks_;
        if (n > 15 && t[9] == 170 && t[10] == 137) {
            // The acknowledgement of an alarm: not answered.
            Acknowledged(t[8], t[15]);
            return true;
        }
        alarmsDue_ = std::min(alarmsDue_, NowMs());
        if (g_unitMode) {
            Log("rx seq=%u len=%u fn=%u tag=%u count=%zu", area[1], n, n > 9 ? t[9] : 0, n > 8 ? t[8] : 0, count);
            const std::vector<uint8_t> answer = UnitAnswer(t, n);
            if (!answer.empty()) {
                std::vector<uint8_t> a = {kFrameData, area[1], static_cast<uint8_t>(answer.size() >> 8),
                                          static_cast<uint8_t>(answer.size() & 0xFF)};
                a.insert(a.end(), answer.begin(), answer.end());
                Answer(std::move(a));
                return true;
            }
            if (n >= 11 && UnitFunction(t)) return true;
        }
        splitNext_ = Applies("split");
        repeatNext_ = Applies("repeat");
        corruptNext_ = Applies("corrupt");
        Log("rx seq=%u len=%u fn=%u tag=%u count=%zu", area[1], n, n > 9 ? t[9] : 0, n > 8 ? t[8] : 0, count);
        // The answer: fields at 1 and 3 swapped, status 0.
        std::vector<uint8_t> a(area, area + count);
        a[2] = static_cast<uint8_t>(n >> 8);
        a[3] = static_cast<uint8_t>(n & 0xFF);
        uint8_t* at = a.data() + 4;
        if (n >= 5) {
            std::swap(at[1], at[3]);
            std::swap(at[2], at[4]);
        }
        if (n > 10) at[10] = 0;
        if (n > 9 && g_answerFunction.count(at[9])) at[9] = g_answerFunction[at[9]];
        if (g_reorder) {
            if (held_.empty()) heldSince_ = NowMs();
            held_.push_back(a);
            if (held_.size() >= g_reorder) ReleaseHeld();
            return true;
        }
        Answer(std::move(a));
        return true;
    }

private:
    // An answer frame area to the sender, at once or --answer-delay later.
    void Answer(std::vector<uint8_t> a) {
        const bool logOn = a.size() > 13 && a[13] == 1;
        const bool delayed = g_answerDelayCalls < 0 || g_connections <= g_answerDelayCalls;
        if (g_answerDelayMs && delayed && !logOn && (g_answerDelayCount < 0 || answered_ < g_answerDelayCount)) {
            ++answered_;
            Log("answer held tag=%u", a.size() > 12 ? a[12] : 0);
            late_.emplace_back(NowMs() + g_answerDelayMs, std::move(a));
            return;
        }
        if (!logOn) ++answered_;
        answers_.push_back(std::move(a));
    }

    // An acknowledgement frame (DLE US 6 seq) for no frame this connection
    // is waiting on belongs to another connection: logged "foreign ack".
    void CheckAcknowledgements(const uint8_t* b, size_t n) {
        for (size_t i = 0; i + 3 < n; ++i) {
            if (b[i] != kDle || b[i + 1] != kUs || b[i + 2] != kFrameAck) continue;
            if (link_.senderState() != SenderState::WaitAck || b[i + 3] != link_.ownSequence())
                Log("foreign ack seq=%u", b[i + 3]);
        }
    }

    // The held answers to the sender, each pair swapped.
    void ReleaseHeld() {
        for (size_t i = 0; i + 1 < held_.size(); i += 2) std::swap(held_[i], held_[i + 1]);
        Log("reordered %zu", held_.size());
        for (auto& a : held_) answers_.push_back(std::move(a));
        held_.clear();
    }

    // Raised alarms due on this connection go to the sender.
    void SendAlarms() {
        const uint64_t now = NowMs();
        if (now < alarmsDue_) return;
        bool queued = false;
        for (size_t i = 0; i < g_alarms.size(); ++i) {
            const RaisedAlarm& a = g_alarms[i];
            if (a.acknowledged || (lastSent_[i] && now < lastSent_[i] + g_alarmRepeatMs)) continue;
            lastSent_[i] = now;
            answers_.push_back(AlarmFrame(a));
            Log("alarm sent no=%u tag=%u", a.number, 0xC0u + a.number);
            queued = true;
        }
        if (queued) link_.SenderStep();
    }

    void Acknowledged(uint8_t tag, uint8_t number) {
        for (RaisedAlarm& a : g_alarms) {
            if (a.number != number || tag != 0xC0 + number || a.acknowledged) continue;
            if (g_faults.count("unacked")) {
                Log("fault unacked no=%u", number);
                return;
            }
            a.acknowledged = true;
            Log("alarm acknowledged no=%u tag=%u", number, tag);
            return;
        }
        Log("acknowledgement of no alarm no=%u tag=%u", number, tag);
    }

    // Whether the fault mode applies to the current frame (counted from 1).
    bool Applies(const char* mode) {
        auto it = g_faults.find(mode);
        if (it == g_faults.end()) return false;
        return it->second < 0 || frames_ <= it->second;
    }

    void Put(const std::vector<uint8_t>& f, bool split) {
        if (split) {
            Log("fault split seq=%u", f[3]);
            for (uint8_t b : f) {
                send(sock_, &b, 1, MSG_NOSIGNAL);
                usleep(200);
            }
        } else {
            send(sock_, f.data(), f.size(), MSG_NOSIGNAL);
        }
    }

    int sock_;
    LinkProtocol link_;
    std::deque<std::vector<uint8_t>> answers_;
    std::vector<std::vector<uint8_t>> held_;
    uint64_t heldSince_ = 0;
    std::deque<std::pair<uint64_t, std::vector<uint8_t>>> late_;  // due time, answer
    int answered_ = 0;
    uint64_t ackDue_ = 0;
    int frames_ = 0;
    int dropAcks_ = 0;
    bool splitNext_ = false, repeatNext_ = false, corruptNext_ = false, reset_ = false;
    uint64_t alarmsDue_;
    std::vector<uint64_t> lastSent_;
};

}  // namespace

uint32_t g_helloUnit = 0;

void Serve(int s, bool serial, bool hello) {
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Log("connected");
    ++g_connections;
    {
        Connection c(s, serial, hello, g_helloUnit);
        while (c.Run()) {
        }
        Log(c.reset() ? "reset" : "closed");
    }
    close(s);
}

int main(int argc, char** argv) {
    zrtest::EndWithParent();
    std::string portFile, from;
    bool serial = false, hello = false;
    unsigned connectPort = 0, listenPort = 0;
    for (int i = 1; i < argc; i += 2) {
        std::string opt = argv[i], val = i + 1 < argc ? argv[i + 1] : "";
        if (opt == "--serial" || opt == "--hello") {
            (opt == "--serial" ? serial : hello) = true;
            --i;
            continue;
        }
        if (opt == "--hello-unit") g_helloUnit = static_cast<uint32_t>(std::atoi(val.c_str()));
        else if (opt == "--connect") connectPort = static_cast<unsigned>(std::atoi(val.c_str()));
        else if (opt == "--from") from = val;
        else if (opt == "--log") g_log = std::fopen(val.c_str(), "a");
        else if (opt == "--port-file") portFile = val;
        else if (opt == "--port") listenPort = static_cast<unsigned>(std::atoi(val.c_str()));
        else if (opt == "--unit") {
            g_unitMode = true;
            --i;
        }
        else if (opt.rfind("--unit-", 0) == 0) {
            g_unitMode = true;
            const auto eq = val.find('=');
            const std::string key = val.substr(0, eq), rest = eq == std::string::npos ? "" : val.substr(eq + 1);
            std::vector<std::string> f;
            for (size_t at = 0; at <= rest.size();) {
                const size_t c = std::min(rest.find(',', at), rest.size());
                f.push_back(rest.substr(at, c - at));
                at = c + 1;
            }
            const auto num = [&](size_t k) { return k < f.size() ? std::strtol(f[k].c_str(), nullptr, 10) : 0L; };
            const uint16_t id = static_cast<uint16_t>(std::atoi(key.c_str()));
            if (opt == "--unit-series") {
                zrtest::Zr2Series se;
                se.base = static_cast<int32_t>(num(0));
                se.interval = static_cast<int32_t>(num(1));
                se.end = static_cast<int32_t>(num(2));
                g_unit.series(id, se);
            } else if (opt == "--unit-file") {
                if (FILE* in = std::fopen(rest.c_str(), "rb")) {
                    std::string bytes;
                    char buf[4096];
                    for (size_t got; (got = std::fread(buf, 1, sizeof buf, in)) > 0;) bytes.append(buf, got);
                    std::fclose(in);
                    g_unit.file(key, bytes);
                }
            } else if (opt == "--unit-flag") {
                g_unit.flag(id, static_cast<uint8_t>(std::atoi(rest.c_str())));
            } else if (opt == "--unit-checksum") {
                g_unit.checksum(id, static_cast<int32_t>(std::strtol(rest.c_str(), nullptr, 0)));
            } else if (opt == "--unit-page") {
                g_unit.samplesPerPage = std::atoi(val.c_str());
            } else if (opt == "--unit-component") {
                zrtest::Zr2Component c;
                for (unsigned char ch : f[0]) c.name.push_back(static_cast<char16_t>(ch));
                c.interval = static_cast<uint32_t>(num(1));
                c.checksum = static_cast<uint32_t>(std::strtoul(f.size() > 2 ? f[2].c_str() : "0", nullptr, 0));
                if (f.size() > 3) c.logType = static_cast<uint8_t>(num(3));
                g_unit.component(id, c);
            }
        }
        else if (opt == "--answer-function")
            g_answerFunction[static_cast<uint8_t>(std::atoi(val.c_str()))] =
                static_cast<uint8_t>(std::atoi(val.c_str() + std::min(val.size(), val.find('=') + 1)));
        else if (opt == "--answer-delay") {
            g_answerDelayMs = std::strtoull(val.c_str(), nullptr, 10);
            const auto c = val.find(':');
            if (c != std::string::npos) g_answerDelayCount = std::atoi(val.c_str() + c + 1);
        }
        else if (opt == "--answer-delay-calls") g_answerDelayCalls = std::atoi(val.c_str());
        else if (opt == "--reorder") g_reorder = static_cast<size_t>(std::atoi(val.c_str()));
        else if (opt == "--alarm-repeat") g_alarmRepeatMs = static_cast<unsigned>(std::atoi(val.c_str())) * 1000u;
        else if (opt == "--alarm") {
            // NUMBER[@TIME]:TEXT
            RaisedAlarm a{static_cast<uint8_t>(std::atoi(val.c_str())), static_cast<uint32_t>(std::time(nullptr)), "",
                          false};
            const auto at = val.find('@'), colon = val.find(':');
            if (at != std::string::npos && at < colon) a.time = static_cast<uint32_t>(std::strtoul(val.c_str() + at + 1, nullptr, 10));
            if (colon != std::string::npos) a.text = val.substr(colon + 1);
            g_alarms.push_back(a);
        }
        else if (opt == "--fault") {
            auto c = val.find(':');
            std::string mode = val.substr(0, c);
            g_faults[mode] = mode == "silent" ? -1 : c == std::string::npos ? 1 : std::atoi(val.c_str() + c + 1);
        }
    }
    signal(SIGPIPE, SIG_IGN);
    int one = 1;
    if (connectPort) {
        // Calls the line driver once; the exit tells how the call ended.
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        if (!from.empty()) {
            inet_pton(AF_INET, from.c_str(), &a.sin_addr);
            if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 3;
        }
        a.sin_port = htons(static_cast<uint16_t>(connectPort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            Log("connect failed");
            return 4;
        }
        Serve(s, serial, hello);
        return 0;
    }
    int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(listenPort));
    if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 4) != 0) return 2;
    socklen_t len = sizeof a;
    getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
    if (FILE* f = std::fopen((portFile + ".tmp").c_str(), "w")) {
        std::fprintf(f, "%u\n", ntohs(a.sin_port));
        std::fclose(f);
        std::rename((portFile + ".tmp").c_str(), portFile.c_str());
    }
    Log("listening %u", ntohs(a.sin_port));
    for (;;) {
        int s = accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0) continue;
        Serve(s, serial, hello);
        // faults apply to the first connection only
        if (g_faults.count("reset")) g_faults.erase("reset");
    }
}
