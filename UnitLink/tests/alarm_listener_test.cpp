// The alarm push listener on real loopback sockets: units push documents,
// whole, in pieces, broken, too long, slowly or not at all, and the client's
// callback and the receipts show what the library took.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "UnitLink/UnitLink.h"
#include "common.h"
#include "zrtest/push_client.h"
#include "zrtest/run_net.h"

using namespace ulk;
using zrtest::AlarmDocument;
using zrtest::PushClient;
using zrtest::ReceiptFor;
using zrtest::UnitAlarm;
using namespace std::chrono_literals;

namespace {

// While held, the conversation that sends the receipt of the first
// reference goes on only once the receipt of the second has gone, as a
// loaded machine may hold up its thread; then released is set.
struct ReceiptHold {
    std::mutex lock;
    std::condition_variable changed;
    int first = 0, second = 0;
    bool secondSent = false, released = false;
};
ReceiptHold& Hold() {
    static ReceiptHold h;
    return h;
}

// While set, the conversation that takes this piece off its connection
// goes on only once released, as a loaded machine may hold up its thread
// between the read and what it makes of the piece.
struct PieceHold {
    std::mutex lock;
    std::condition_variable changed;
    std::set<std::string> pieces;
    size_t taken = 0;
    bool released = false;
    // While noting, every piece taken off a connection, in order.
    bool noting = false;
    std::vector<std::string> read;
};
PieceHold& Piece() {
    static PieceHold h;
    return h;
}

}  // namespace

extern "C" ssize_t send(int fd, const void* buf, size_t len, int flags) {
    using Send = ssize_t (*)(int, const void*, size_t, int);
    static const auto real = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "send"));
    const ssize_t n = real(fd, buf, len, flags);
    if (n <= 0) return n;
    ReceiptHold& h = Hold();
    std::unique_lock<std::mutex> g(h.lock);
    if (!h.first) return n;
    const std::string text(static_cast<const char*>(buf), static_cast<size_t>(n));
    if (text.find(ReceiptFor(h.second)) != std::string::npos) {
        h.secondSent = true;
        h.changed.notify_all();
    } else if (text.find(ReceiptFor(h.first)) != std::string::npos) {
        h.changed.wait_for(g, 10s, [&] { return h.secondSent; });
        h.released = true;
        h.changed.notify_all();
    }
    return n;
}

extern "C" ssize_t recv(int fd, void* buf, size_t len, int flags) {
    using Recv = ssize_t (*)(int, void*, size_t, int);
    static const auto real = reinterpret_cast<Recv>(dlsym(RTLD_NEXT, "recv"));
    const ssize_t n = real(fd, buf, len, flags);
    if (n <= 0 || (flags & MSG_PEEK)) return n;
    PieceHold& h = Piece();
    std::unique_lock<std::mutex> g(h.lock);
    if (h.noting) {
        h.read.emplace_back(static_cast<const char*>(buf), static_cast<size_t>(n));
        h.changed.notify_all();
    }
    if (!h.pieces.count(std::string(static_cast<const char*>(buf), static_cast<size_t>(n)))) return n;
    ++h.taken;
    h.changed.notify_all();
    h.changed.wait_for(g, 10s, [&] { return h.released; });
    return n;
}

namespace {

// Loopback addresses of this test process, apart from other processes'.
std::string Net(int second) { return zrtest::RunNet(second); }
std::string ListenAddress() { return Net(30) + ".1"; }
std::string Unit(int i) { return Net(31) + "." + std::to_string(i); }

int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, ListenAddress().c_str(), &a.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

bool Listening(int port) {
    PushClient c(Unit(250), ListenAddress(), port);
    return c.connected();
}

bool WaitListening(int port, bool listening = true) {
    for (int i = 0; i < 200; ++i) {
        if (Listening(port) == listening) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class CaptureTracer : public ITracer {
public:
    void Trace(const char* format, ...) override {
        char buf[2048];
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(buf, sizeof buf, format, ap);
        va_end(ap);
        std::lock_guard<std::mutex> g(lock);
        lines.push_back(buf);
    }
    bool Has(const std::string& part) {
        std::lock_guard<std::mutex> g(lock);
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    size_t Count(const std::string& part) {
        std::lock_guard<std::mutex> g(lock);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

class Recorder : public IAlarmCallback {
public:
    void OnAlarm(AlarmDetailResponse* r) override {
        if (delay.count()) std::this_thread::sleep_for(delay);
        std::lock_guard<std::mutex> g(lock);
        alarms.push_back(*r);
        refs.push_back(r->ref);
        changed.notify_all();
    }
    void OnTraceText(char* t) override {
        std::lock_guard<std::mutex> g(lock);
        known.push_back(t);
        changed.notify_all();
    }
    void OnTraceText2(char* t) override {
        std::lock_guard<std::mutex> g(lock);
        gone.push_back(t);
        changed.notify_all();
    }
    bool IsKnownPeer(const char* address) override {
        std::lock_guard<std::mutex> g(lock);
        return allKnown || knownPeers.count(address) != 0;
    }
    void OnRefusedPeer(const char* address, int why) override {
        std::lock_guard<std::mutex> g(lock);
        refused.push_back(std::string(address) + (why == 2 ? " (address text)" : why >= 3 ? " (conversations)" : ""));
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(lock);
        return alarms.size();
    }
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds ms = 5000ms) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, ms, done);
    }
    std::chrono::milliseconds delay{0};
    std::mutex lock;
    std::condition_variable changed;
    std::vector<AlarmDetailResponse> alarms;
    std::vector<int32_t> refs;
    std::vector<std::string> known, gone;
    // The client's known units: every peer unless allKnown is cleared.
    bool allKnown = true;
    std::set<std::string> knownPeers;
    std::vector<std::string> refused;
};

class StateRecorder : public IULKStateChangeCallback {
public:
    void OnThreadStart() override { ++starts; }
    void OnStateChange() override { ++changes; }
    std::atomic<int> starts{0}, changes{0};
};

class AlarmListenerTest : public UnitLinkTest {
protected:
    void SetUp() override {
        UnitLinkTest::SetUp();
        Settings("");
        port_ = FreePort();
    }
    void TearDown() override {
        link_.ShutDown();
        UnitLinkTest::TearDown();
    }
    void Settings(const std::string& extra) {
        WriteIni("[UnitLink]\r\nAlarmListenAddress=" + ListenAddress() + "\r\n" + extra);
    }
    // A listener on port_ with the recorder registered, tracing into tracer_.
    void Start() {
        link_.alarmAgent.SetTracer(&tracer_);
        link_.StartNewListener(port_);
        slot_ = link_.RegisterAlarmCallback(&rec_, port_);
        ASSERT_TRUE(WaitListening(port_));
    }
    std::unique_ptr<PushClient> Connect(int unit = 1) {
        auto c = std::make_unique<PushClient>(Unit(unit), ListenAddress(), port_);
        EXPECT_TRUE(c->connected());
        return c;
    }

    UnitLink link_;
    Recorder rec_;
    CaptureTracer tracer_;
    int port_ = 0;
    int32_t slot_ = -1;
};

TEST_F(AlarmListenerTest, WholeDocumentGivesOneAlarmThenItsReceipt) {
    rec_.delay = 300ms;
    Start();
    auto c = Connect(1);
    auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(c->Send(UnitAlarm(Unit(1), 17)));
    EXPECT_EQ(c->Receipt(), ReceiptFor(17));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);  // after OnAlarm returned
    ASSERT_EQ(rec_.Count(), 1u);
    const AlarmDetailResponse& a = rec_.alarms[0];
    EXPECT_EQ(a.ref, 17);
    EXPECT_EQ(a.name, "High Temp");
    EXPECT_EQ(a.ipAddr, Unit(1));
    EXPECT_EQ(a.standing, 1);
    EXPECT_EQ(a.addr, 3);
    // The unit is announced once per connection, and its end.
    ASSERT_TRUE(c->Send(UnitAlarm(Unit(1), 18)));
    EXPECT_EQ(c->Receipt(), ReceiptFor(18));
    std::string expected = Unit(1) + ": " + std::to_string(port_);
    EXPECT_EQ(rec_.known, std::vector<std::string>{expected});
    EXPECT_TRUE(rec_.gone.empty());
    c->Close();
    EXPECT_TRUE(rec_.WaitFor([&] { return !rec_.gone.empty(); }));
    EXPECT_EQ(rec_.gone, std::vector<std::string>{expected});
    EXPECT_TRUE(tracer_.Has("Connection terminated by Client"));
}

TEST_F(AlarmListenerTest, PiecesMakeOneDocument) {
    // Each piece is sent once the listener has taken the one before off the
    // connection, so that it reads the pieces one by one.
    {
        std::lock_guard<std::mutex> g(Piece().lock);
        Piece().read.clear();
        Piece().noting = true;
    }
    struct StopNoting {
        ~StopNoting() {
            std::lock_guard<std::mutex> g(Piece().lock);
            Piece().noting = false;
            Piece().read.clear();
        }
    } stopNoting;
    auto sendPiece = [](PushClient& c, const std::string& piece) {
        ASSERT_TRUE(c.Send(piece));
        std::unique_lock<std::mutex> g(Piece().lock);
        ASSERT_TRUE(Piece().changed.wait_for(g, 10s, [&] {
            auto& r = Piece().read;
            return std::find(r.begin(), r.end(), piece) != r.end();
        })) << "the listener taking the piece " << piece;
        Piece().read.clear();
    };
    Start();
    auto c = Connect(1);
    std::string doc = UnitAlarm(Unit(1), 5);
    // Start tag in the first piece, end tag in the third.
    ASSERT_NO_FATAL_FAILURE(sendPiece(*c, doc.substr(0, 20)));
    ASSERT_NO_FATAL_FAILURE(sendPiece(*c, doc.substr(20, 60)));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rec_.Count(), 0u);
    ASSERT_TRUE(c->Send(doc.substr(80)));
    EXPECT_EQ(c->Receipt(), ReceiptFor(5));
    EXPECT_EQ(rec_.Count(), 1u);

    // Before a document: a piece without the start tag is thrown away.
    // After it: text behind the end tag is cut off, and a piece with only the
    // end tag does not hand the old document over again.
    ASSERT_NO_FATAL_FAILURE(sendPiece(*c, "<ref>99</ref></alarm>"));
    ASSERT_NO_FATAL_FAILURE(sendPiece(*c, UnitAlarm(Unit(1), 6) + "<alarm><ref>98</ref>"));
    EXPECT_EQ(c->Receipt(), ReceiptFor(6));
    ASSERT_NO_FATAL_FAILURE(sendPiece(*c, "<name>x</name></alarm>"));
    ASSERT_NO_FATAL_FAILURE(sendPiece(*c, "</alarm>"));
    ASSERT_TRUE(c->Send(UnitAlarm(Unit(1), 7)));
    EXPECT_EQ(c->Receipt(), ReceiptFor(7));
    EXPECT_EQ(rec_.refs, (std::vector<int32_t>{5, 6, 7}));

    // A slow unit: the start tag, then one byte at a time.
    std::string slow = UnitAlarm(Unit(1), 8);
    std::vector<std::string> bytes{slow.substr(0, 7)};
    for (char ch : slow.substr(7)) bytes.emplace_back(1, ch);
    ASSERT_TRUE(c->SendPieces(bytes, 1));
    EXPECT_EQ(c->Receipt(), ReceiptFor(8));
}

TEST_F(AlarmListenerTest, DroppedDocumentsGetNoReceiptAndNoAlarm) {
    // Unit 9's network is allowed by the settings; units 1 and 3 are known.
    Settings("AlarmAllowedPeers=10.9.9.9, " + Net(31) + ".8/29\r\n");
    rec_.allKnown = false;
    rec_.knownPeers = {Unit(1), Unit(3)};
    Start();
    std::string withZero = UnitAlarm(Unit(1), 9);
    withZero.insert(withZero.find("<name>"), 1, '\0');
    // Taken: receipted. Dropped (a unit model not served, no name, no unit
    // address): an empty reply on the open connection. Closed: refused as
    // a malformed document is, the conversation ends.
    enum Outcome { Taken, Dropped, Closed };
    struct Case { const char* why; std::string doc; Outcome outcome; };
    const Case cases[] = {
        {"refused model", AlarmDocument({{"ref", "1"}, {"name", "A"}, {"ipAddr", Unit(1)}, {"macAddr", "00:D0:EA:08:00:01"}}), Dropped},
        {"refused model 9", AlarmDocument({{"ref", "2"}, {"name", "A"}, {"ipAddr", Unit(1)}, {"macAddr", "00:d0:ea:09:00:01"}}), Dropped},
        {"other maker, fourth byte 8", AlarmDocument({{"ref", "3"}, {"name", "A"}, {"ipAddr", Unit(1)}, {"macAddr", "00:11:22:08:00:01"}}), Dropped},
        {"other maker, fourth byte 7", AlarmDocument({{"ref", "8"}, {"name", "A"}, {"ipAddr", Unit(1)}, {"macAddr", "00:11:22:07:00:01"}}), Taken},
        {"no name", AlarmDocument({{"ref", "4"}, {"ipAddr", Unit(1)}}), Dropped},
        {"no address", AlarmDocument({{"ref", "5"}, {"name", "A"}}), Dropped},
        // Behind address translation the document names another address.
        {"another address in the document", UnitAlarm(Unit(2), 6), Taken},
        {"own address", UnitAlarm(Unit(1), 7), Taken},
        // The document's unit address names the unit: only a dotted quad does.
        {"address with a port", UnitAlarm(Unit(1) + ":3001", 11), Closed},
        {"IPv6 address", UnitAlarm("fd00::1", 12), Closed},
        {"host name", UnitAlarm("unit-1.example", 13), Closed},
        {"three parts", UnitAlarm("10.1.2", 14), Closed},
        {"part above 255", UnitAlarm("10.1.2.256", 15), Closed},
        // A reference number is kept whole or refused.
        {"reference beyond 32 bits", AlarmDocument({{"ref", "99999999999"}, {"name", "A"}, {"ipAddr", Unit(1)}}), Closed},
        {"zero byte inside", withZero, Closed},
        {"terminator after the document", UnitAlarm(Unit(1), 10) + std::string(1, '\0'), Taken},
    };
    int next = 100;
    // the tracer's lines, waited for
    auto traced = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i, std::this_thread::sleep_for(10ms))
            if (done()) return true;
        return false;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        auto c = Connect(1);
        size_t before = rec_.Count();
        const size_t drops = tracer_.Count(" dropped: ");
        ASSERT_TRUE(c->Send(k.doc));
        if (k.outcome == Taken) {
            EXPECT_NE(c->Receipt(), "");
            EXPECT_EQ(rec_.Count(), before + 1);
        } else if (k.outcome == Closed) {
            EXPECT_TRUE(c->ClosedByPeer(2000));
            EXPECT_EQ(c->Receipt(0), "");
            EXPECT_EQ(rec_.Count(), before);
        } else {
            // dropped: an empty reply on the open connection, which serves
            // the unit's next document
            ASSERT_TRUE(traced([&] { return tracer_.Count(" dropped: ") == drops + 1; }));
            EXPECT_EQ(rec_.Count(), before);
            ASSERT_TRUE(c->Send(UnitAlarm(Unit(1), next)));
            EXPECT_EQ(c->Receipt(), ReceiptFor(next));
            EXPECT_EQ(rec_.Count(), before + 1);
            ++next;
        }
    }
    EXPECT_TRUE(tracer_.Has("dropped: unit model not served"));
    // A peer that is no known unit: no receipt, and the client is told.
    auto stranger = Connect(2);
    ASSERT_TRUE(stranger->Send(UnitAlarm(Unit(2), 40)));
    EXPECT_TRUE(stranger->ClosedByPeer(2000));
    EXPECT_EQ(stranger->Receipt(0), "");
    EXPECT_TRUE(tracer_.Has("dropped: sent by an address that is no known unit"));
    {
        std::lock_guard<std::mutex> g(rec_.lock);
        // The five documents of unit 1 without a dotted quad, then the stranger.
        const std::string text = Unit(1) + " (address text)";
        EXPECT_EQ(rec_.refused, (std::vector<std::string>{text, text, text, text, text, Unit(2)}));
    }
    // A peer of an allowed network may push any unit's alarm.
    auto nat = Connect(9);
    ASSERT_TRUE(nat->Send(UnitAlarm(Unit(40), 50)));
    EXPECT_EQ(nat->Receipt(), ReceiptFor(50));
    EXPECT_EQ(rec_.alarms.back().ipAddr, Unit(40));
    EXPECT_TRUE(AddressList("10.0.0.0/8").Contains("10.200.1.1"));
    EXPECT_FALSE(AddressList("10.0.0.0/8, junk, 1.2.3.4/33").Contains("11.0.0.1"));
    EXPECT_TRUE(AddressList("0.0.0.0/0").Contains("192.0.2.7"));
}

TEST_F(AlarmListenerTest, DegreeSigns) {
    Start();
    auto c = Connect(1);
    ASSERT_TRUE(c->Send(AlarmDocument({{"ref", "1"}, {"name", "T"}, {"ipAddr", Unit(1)}, {"value", "5\xB0""F"},
                                       {"setting", "6\xC2\xB0""F"}})));
    EXPECT_EQ(c->Receipt(), ReceiptFor(1));
    ASSERT_EQ(rec_.Count(), 1u);
    EXPECT_EQ(rec_.alarms[0].value, "5 F");
    EXPECT_EQ(rec_.alarms[0].setting, "6\xB0""F");
}

TEST_F(AlarmListenerTest, FaultyDocumentsEndOnlyTheirConnection) {
    Start();
    auto good = Connect(1);
    ASSERT_TRUE(good->Send(UnitAlarm(Unit(1), 1)));
    EXPECT_EQ(good->Receipt(), ReceiptFor(1));

    // Malformed XML: the connection is closed, no receipt, no alarm.
    auto bad = Connect(2);
    ASSERT_TRUE(bad->Send("<alarm><ref>2</ref><name>x</nam><ipAddr>" + Unit(2) + "</ipAddr></alarm>"));
    EXPECT_TRUE(bad->ClosedByPeer());
    EXPECT_EQ(bad->Receipt(100), "");
    EXPECT_TRUE(tracer_.Has("TCP Listener Exception : Unknown exception"));

    // Longer than the document buffer: dropped, connection closed.
    auto big = Connect(3);
    std::string huge = "<alarm><name>" + std::string(3000, 'x');
    ASSERT_TRUE(big->SendPieces({huge, std::string(2000, 'y') + "</name></alarm>"}, 100));
    EXPECT_TRUE(big->ClosedByPeer());
    EXPECT_EQ(big->Receipt(100), "");
    EXPECT_TRUE(tracer_.Has("Document longer than 4095 characters"));

    // A unit that vanishes in the middle of a document, one that resets, and
    // one that never sends anything.
    {
        auto gone = Connect(4);
        ASSERT_TRUE(gone->Send(UnitAlarm(Unit(4), 4).substr(0, 50)));
    }
    {
        auto reset = Connect(5);
        ASSERT_TRUE(reset->Send(UnitAlarm(Unit(5), 5).substr(0, 50)));
        reset->Abort();
    }
    auto silent = Connect(6);

    // The good unit goes on as before.
    ASSERT_TRUE(good->Send(UnitAlarm(Unit(1), 7)));
    EXPECT_EQ(good->Receipt(), ReceiptFor(7));
    EXPECT_EQ(rec_.refs, (std::vector<int32_t>{1, 7}));

    // Shutting down ends the silent connection at once.
    auto before = std::chrono::steady_clock::now();
    link_.ShutDown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 4s);
    EXPECT_TRUE(silent->ClosedByPeer(1000));
}

TEST_F(AlarmListenerTest, AFloodOfIdleConnectionsLeavesRoomForUnits) {
    link_.alarmAgent.SetConversationLimits({24, 4, 1500});
    Start();
    // Hundreds of idle connections from one host: it keeps a few, the rest
    // are closed at once, and a unit is served meanwhile.
    std::vector<std::unique_ptr<PushClient>> flood;
    for (int i = 0; i < 400; ++i) flood.push_back(std::make_unique<PushClient>(Unit(100), ListenAddress(), port_));
    {
        auto unit = Connect(1);
        ASSERT_TRUE(unit->Send(UnitAlarm(Unit(1), 1)));
        EXPECT_EQ(unit->Receipt(), ReceiptFor(1));
    }
    size_t closed = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (auto& c : flood) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        closed += c->ClosedByPeer(static_cast<int>(std::max<int64_t>(left.count(), 1))) ? 1 : 0;
    }
    EXPECT_EQ(closed, flood.size()) << "idle connections still open after the first-document time";
    EXPECT_TRUE(tracer_.Has("Conversation with " + Unit(100) + " idle longest: closed to make room for " + Unit(100)));
    EXPECT_TRUE(tracer_.Has("No document from " + Unit(100) + " within 1 s: connection closed"));

    // Idle connections from many hosts fill every conversation; the ones
    // idle longest make room, and the unit gets through.
    flood.clear();
    const size_t evicted = tracer_.Count("idle longest: closed to make room");
    for (int i = 0; i < 60; ++i) flood.push_back(std::make_unique<PushClient>(Unit(100 + i % 20), ListenAddress(), port_));
    for (int i = 0; i < 250 && tracer_.Count("idle longest: closed to make room") < evicted + 30; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_GE(tracer_.Count("idle longest: closed to make room"), evicted + 30) << "the cap of all conversations met";
    std::string receipt;
    for (int attempt = 0; attempt < 20 && receipt.empty(); ++attempt) {
        auto unit = Connect(2);
        if (unit->Send(UnitAlarm(Unit(2), 2))) receipt = unit->Receipt(1000);
        if (receipt.empty()) std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(receipt, ReceiptFor(2));
    EXPECT_EQ(rec_.refs, (std::vector<int32_t>{1, 2}));
}

// Units behind one address that keep their connections: at the address's
// cap (a setting) the one idle longest makes room for the next unit. A
// connection that cannot be given room, because every one of its address is
// in the middle of a document, is refused and the client is told.
TEST_F(AlarmListenerTest, AtTheCapTheOldestIdleConversationMakesRoom) {
    auto WaitFor = [](const std::function<bool()>& done) {
        for (const auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(10ms))
            if (done()) return true;
        return done();
    };
    Settings("AlarmConversations=24\r\nAlarmPeerConversations=3\r\n");
    link_.alarmAgent.SetConversationLimits({256, 16, 30000, 1500, 60000});
    Start();
    // Three units behind one address, each receipted and kept connected; the
    // first one's conversation goes on after its receipt only once the
    // third unit has its receipt.
    {
        std::lock_guard<std::mutex> g(Hold().lock);
        Hold().first = 10;
        Hold().second = 12;
        Hold().secondSent = Hold().released = false;
    }
    std::vector<std::unique_ptr<PushClient>> units;
    for (int i = 0; i < 3; ++i) {
        units.push_back(Connect(5));
        ASSERT_TRUE(units.back()->Send(UnitAlarm(Unit(5), 10 + i)));
        ASSERT_EQ(units.back()->Receipt(), ReceiptFor(10 + i));
    }
    {
        std::unique_lock<std::mutex> g(Hold().lock);
        ASSERT_TRUE(Hold().changed.wait_for(g, 10s, [] { return Hold().released; })) << "the first conversation held";
        Hold().first = 0;
    }
    auto fourth = Connect(5);
    ASSERT_TRUE(fourth->Send(UnitAlarm(Unit(5), 13)));
    EXPECT_EQ(fourth->Receipt(), ReceiptFor(13)) << "the fourth unit behind the address";
    EXPECT_TRUE(units[0]->ClosedByPeer(2000)) << "the conversation idle longest";
    EXPECT_FALSE(units[1]->ClosedByPeer(200));
    {
        std::lock_guard<std::mutex> g(rec_.lock);
        EXPECT_TRUE(rec_.refused.empty());
    }

    // Every conversation of another address in the middle of a document:
    // nothing to give up, so the next connection is refused and told.
    std::vector<std::unique_ptr<PushClient>> halves;
    const size_t read = tracer_.Count("select() returned 1");
    for (int i = 0; i < 3; ++i) {
        halves.push_back(Connect(6));
        ASSERT_TRUE(halves.back()->Send("<alarm><ref>" + std::to_string(20 + i) + "</ref>"));
    }
    ASSERT_TRUE(WaitFor([&] { return tracer_.Count("select() returned 1") >= read + 3; }))
            << "the half-begun documents read";
    auto refused = Connect(6);
    EXPECT_TRUE(refused->ClosedByPeer(2000));
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(rec_.lock);
        return std::count(rec_.refused.begin(), rec_.refused.end(), Unit(6) + " (conversations)") == 1;
    })) << "the client told of the refusal";
    // The half-begun documents end at the document's deadline.
    for (auto& h : halves) EXPECT_TRUE(h->ClosedByPeer(4000)) << "a half-begun document";
    EXPECT_TRUE(tracer_.Has("No whole document from " + Unit(6) + " within 1 s"));
}

// Conversations that have just taken the start of a document off their
// connections are in the middle of those documents, not idle: at the
// address's cap the next connection is refused, and the documents go on.
TEST_F(AlarmListenerTest, AConversationThatHasJustReadTheStartOfADocumentIsNotIdle) {
    Settings("AlarmConversations=24\r\nAlarmPeerConversations=2\r\n");
    Start();
    // Each unit's start of a document is taken off its connection, and its
    // conversation held right there.
    const std::string docs[] = {UnitAlarm(Unit(7), 30), UnitAlarm(Unit(7), 31)};
    std::string starts[2], rests[2];
    for (int i = 0; i < 2; ++i) {
        const size_t cut = docs[i].find("</ref>") + 6;
        starts[i] = docs[i].substr(0, cut);
        rests[i] = docs[i].substr(cut);
    }
    {
        std::lock_guard<std::mutex> g(Piece().lock);
        Piece().pieces = {starts[0], starts[1]};
        Piece().taken = 0;
        Piece().released = false;
    }
    std::vector<std::unique_ptr<PushClient>> units;
    for (const std::string& start : starts) {
        units.push_back(Connect(7));
        ASSERT_TRUE(units.back()->Send(start));
    }
    {
        std::unique_lock<std::mutex> g(Piece().lock);
        ASSERT_TRUE(Piece().changed.wait_for(g, 10s, [] { return Piece().taken == 2; }))
                << "the starts of both documents read";
    }
    auto third = Connect(7);
    const bool thirdRefused = third->ClosedByPeer(2000);
    {
        std::lock_guard<std::mutex> g(Piece().lock);
        Piece().pieces.clear();
        Piece().released = true;
        Piece().changed.notify_all();
    }
    EXPECT_TRUE(thirdRefused) << "nothing idle at the cap";
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(units[i]->Send(rests[i]));
        EXPECT_EQ(units[i]->Receipt(), ReceiptFor(30 + i)) << "the document in the middle goes on";
    }
}

// Addresses that hold every conversation between them, each connection
// sending the start of a document and connecting again as soon as it is
// closed: sixteen addresses with as many connections as one address may
// hold, and sixty-four with a few each. A unit gets its receipt at every try.
TEST_F(AlarmListenerTest, AReconnectingFloodOfBegunDocumentsLeavesRoomForAUnit) {
    Start();
    struct Case {
        int addresses, each;
    };
    int first = 100;
    for (const Case& k : {Case{16, 16}, Case{64, 4}}) {
        SCOPED_TRACE(std::to_string(k.addresses) + " addresses x " + std::to_string(k.each));
        const int tries = 10;
        std::atomic<bool> stop{false};
        std::atomic<int> sent{0};
        std::vector<std::thread> flood;
        const size_t read = tracer_.Count("select() returned 1");
        for (int i = 0; i < k.addresses * k.each; ++i)
            flood.emplace_back([&, from = Unit(first + i / k.each)] {
                while (!stop) {
                    PushClient c(from, ListenAddress(), port_);
                    if (c.connected() && c.Send("<alarm>")) ++sent;
                    while (!stop && !c.ClosedByPeer(100)) {
                    }
                }
            });
        struct Join {
            std::atomic<bool>& stop;
            std::vector<std::thread>& threads;
            ~Join() {
                stop = true;
                for (auto& t : threads) t.join();
            }
        } join{stop, flood};
        const size_t all = static_cast<size_t>(k.addresses * k.each);
        const auto until = std::chrono::steady_clock::now() + 20s;
        while ((sent < k.addresses * k.each || tracer_.Count("select() returned 1") < read + all) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
        ASSERT_GE(tracer_.Count("select() returned 1"), read + all) << "the flood's documents begun";
        int receipts = 0;
        std::string missed;
        for (int i = 0; i < tries; ++i) {
            PushClient unit(Unit(1), ListenAddress(), port_);
            const bool sent = unit.connected() && unit.Send(UnitAlarm(Unit(1), first + i));
            const std::string receipt = sent ? unit.Receipt(10000) : std::string();
            if (receipt == ReceiptFor(first + i)) ++receipts;
            else missed += " try " + std::to_string(i) + (sent ? receipt.empty() && unit.ClosedByPeer(0) ? ": closed" : ": no receipt" : ": not sent");
        }
        EXPECT_EQ(receipts, tries) << "the unit's tries that got their receipt;" << missed << "; refusals of the unit: "
                                   << tracer_.Count("Connection from " + Unit(1) + " closed")
                                   << ", room made of the unit: " << tracer_.Count("Conversation with " + Unit(1) + " ")
                                   << ", its documents begun: " << tracer_.Count("Document begun from " + Unit(1) + " ");
        first += k.addresses;
    }
}

TEST_F(AlarmListenerTest, RunningOutOfDescriptorsOnlyPausesTheListener) {
    Start();
    // Unconnected sockets first, then a descriptor limit that leaves none
    // for the listener to accept with.
    std::vector<int> units;
    for (int i = 1; i <= 3; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, Unit(i).c_str(), &from.sin_addr);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        units.push_back(fd);
    }
    int lowestFree = 0;
    while (fcntl(lowestFree, F_GETFD) != -1) ++lowestFree;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    struct Restore {
        rlimit r;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &r); }
    } restore{old};
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port_));
    inet_pton(AF_INET, ListenAddress().c_str(), &to.sin_addr);
    for (int fd : units) ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    for (int i = 0; i < 250 && !tracer_.Has("too many connections"); ++i) std::this_thread::sleep_for(20ms);
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_TRUE(tracer_.Has("Not enough buffers available, too many connections. Taking connections again shortly."));

    // With descriptors free again every waiting unit is served.
    for (size_t i = 0; i < units.size(); ++i) {
        const std::string doc = UnitAlarm(Unit(static_cast<int>(i) + 1), static_cast<int>(i) + 10);
        ASSERT_EQ(send(units[i], doc.data(), doc.size(), MSG_NOSIGNAL), static_cast<ssize_t>(doc.size()));
        std::string got;
        const std::string want = ReceiptFor(static_cast<int>(i) + 10);
        for (int waited = 0; waited < 5000 && got.find(want) == std::string::npos; waited += 50) {
            pollfd p{units[i], POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buf[512];
                ssize_t n = recv(units[i], buf, sizeof buf, 0);
                if (n <= 0) break;
                got.append(buf, static_cast<size_t>(n));
            }
        }
        EXPECT_NE(got.find(want), std::string::npos) << "no receipt for unit " << i + 1 << ": " << got;
        close(units[i]);
    }
    EXPECT_TRUE(Listening(port_));
}

TEST_F(AlarmListenerTest, ManyUnitsAtOnceThroughTwoPorts) {
    Start();
    int second = FreePort();
    link_.StartNewListener(second);
    link_.RegisterAlarmCallback(&rec_, second);
    ASSERT_TRUE(WaitListening(second));
    const int units = 50, each = 200;
    auto addresses = zrtest::UnitAddresses(Net(31) + ".1", units);
    auto result = zrtest::PushStorm(addresses, ListenAddress(), {port_, second}, each);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    for (int i = 0; i < units; ++i) EXPECT_EQ(result.receipted[i], each) << addresses[i];
    ASSERT_EQ(rec_.Count(), size_t(units * each));
    std::set<int32_t> refs(rec_.refs.begin(), rec_.refs.end());
    EXPECT_EQ(refs.size(), size_t(units * each));  // each alarm once
    EXPECT_EQ(*refs.begin(), 1);
    EXPECT_EQ(*refs.rbegin(), units * each);
    // Every connection was announced and, once closed, ended.
    EXPECT_TRUE(rec_.WaitFor([&] { return rec_.gone.size() == size_t(units); }));
    EXPECT_EQ(rec_.known.size(), size_t(units));
}

// The documents of all units are handled one at a time: while the client's
// OnAlarm for one unit has not returned, another unit's document waits.
TEST_F(AlarmListenerTest, DocumentsAreHandledOneAtATime) {
    class Held : public Recorder {
    public:
        void OnAlarm(AlarmDetailResponse* r) override {
            {
                std::unique_lock<std::mutex> g(m);
                order.push_back("in " + std::to_string(r->ref));
                changed.notify_all();
                if (r->ref == 1) changed.wait_for(g, 10s, [&] { return go; });
                order.push_back("out " + std::to_string(r->ref));
                changed.notify_all();
            }
            Recorder::OnAlarm(r);
        }
        bool Saw(const std::string& what, std::chrono::milliseconds ms) {
            std::unique_lock<std::mutex> g(m);
            return changed.wait_for(g, ms, [&] { return std::find(order.begin(), order.end(), what) != order.end(); });
        }
        std::mutex m;
        std::condition_variable changed;
        std::vector<std::string> order;
        bool go = false;
    } held;
    link_.StartNewListener(port_);
    link_.RegisterAlarmCallback(&held, port_);
    ASSERT_TRUE(WaitListening(port_));
    auto a = Connect(1);
    auto b = Connect(2);
    ASSERT_TRUE(a->Send(UnitAlarm(Unit(1), 1)));
    ASSERT_TRUE(held.Saw("in 1", 5000ms)) << "the first unit's alarm reached the client";
    ASSERT_TRUE(b->Send(UnitAlarm(Unit(2), 2)));
    // the second document is not handled while the first one's OnAlarm runs
    EXPECT_FALSE(held.Saw("in 2", 1000ms));
    {
        std::lock_guard<std::mutex> g(held.m);
        held.go = true;
        held.changed.notify_all();
    }
    EXPECT_EQ(a->Receipt(), ReceiptFor(1));
    EXPECT_EQ(b->Receipt(), ReceiptFor(2));
    std::lock_guard<std::mutex> g(held.m);
    EXPECT_EQ(held.order, (std::vector<std::string>{"in 1", "out 1", "in 2", "out 2"}));
    link_.ShutDown();  // before the callback goes
}

TEST_F(AlarmListenerTest, CallbackSlotsAndPorts) {
    Start();
    // No callback for a port: the receipt still goes back.
    int other = FreePort();
    link_.StartNewListener(other);
    ASSERT_TRUE(WaitListening(other));
    PushClient c(Unit(1), ListenAddress(), other);
    ASSERT_TRUE(c.Send(UnitAlarm(Unit(1), 3)));
    EXPECT_EQ(c.Receipt(), ReceiptFor(3));
    EXPECT_EQ(rec_.Count(), 0u);

    // A second callback on a mapped port gets a slot of its own, but the
    // port's documents stay with the first.
    Recorder second;
    int32_t idx = link_.RegisterAlarmCallback(&second, port_);
    EXPECT_NE(idx, slot_);
    auto u = Connect(2);
    ASSERT_TRUE(u->Send(UnitAlarm(Unit(2), 4)));
    EXPECT_EQ(u->Receipt(), ReceiptFor(4));
    EXPECT_EQ(rec_.Count(), 1u);
    EXPECT_EQ(second.Count(), 0u);

    // Unregistered: receipts without callback.
    link_.UnregisterAlarmCallback(slot_, port_);
    ASSERT_TRUE(u->Send(UnitAlarm(Unit(2), 5)));
    EXPECT_EQ(u->Receipt(), ReceiptFor(5));
    EXPECT_EQ(rec_.Count(), 1u);

    // All slots in use.
    UnitLink full;
    std::vector<Recorder> many(kAlarmCallbackSlots);
    for (int i = 0; i < kAlarmCallbackSlots; ++i) EXPECT_EQ(full.RegisterAlarmCallback(&many[i], 60000 + i), i);
    Recorder extra;
    EXPECT_EQ(full.RegisterAlarmCallback(&extra, 59999), -1);
    for (int i = 0; i < kAlarmCallbackSlots; ++i) full.UnregisterAlarmCallback(i, 60000 + i);
    link_.UnregisterAlarmCallback(idx, port_);
}

TEST_F(AlarmListenerTest, ListenerLifecycle) {
    StateRecorder state;
    link_.setULKStateChangeCallback(&state);
    // The fixed port: terminate leaves it running, shut-down stops it.
    link_.alarmAgent.SetTracer(&tracer_);
    link_.Initialize(kFixedAlarmPort);
    link_.alarmAgent.SetTracer(&tracer_);
    ASSERT_TRUE(WaitListening(kFixedAlarmPort));
    link_.TerminatePortListener(kFixedAlarmPort);
    EXPECT_TRUE(Listening(kFixedAlarmPort));

    // Another port: a second start is refused while it runs; terminate stops it.
    link_.StartNewListener(port_);
    ASSERT_TRUE(WaitListening(port_));
    link_.StartNewListener(port_);
    EXPECT_TRUE(tracer_.Has("already bound"));
    EXPECT_EQ(link_.alarmAgent.ListenerPorts(), (std::set<int32_t>{kFixedAlarmPort, port_}));
    auto open = Connect(1);
    link_.TerminatePortListener(port_);
    EXPECT_FALSE(Listening(port_));
    EXPECT_TRUE(open->ClosedByPeer(1000));
    EXPECT_EQ(state.changes.load(), 1);
    // It can be started again.
    link_.StartNewListener(port_);
    EXPECT_TRUE(WaitListening(port_));

    link_.ShutDown();
    EXPECT_FALSE(Listening(kFixedAlarmPort));
    EXPECT_FALSE(Listening(port_));
    EXPECT_TRUE(link_.alarmAgent.ListenerPorts().empty());
    EXPECT_EQ(state.changes.load(), 3);
    EXPECT_EQ(state.starts.load(), 0);
}

TEST_F(AlarmListenerTest, AListenerThatCannotBindEnds) {
    StateRecorder state;
    link_.setULKStateChangeCallback(&state);
    WriteIni("[UnitLink]\r\nAlarmListenAddress=192.0.2.1\r\n");
    link_.alarmAgent.SetTracer(&tracer_);
    link_.StartNewListener(port_);
    for (int i = 0; i < 100 && state.changes == 0; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(state.changes.load(), 1);
    EXPECT_TRUE(tracer_.Has("TCP Listener : The specified address is not a valid address for this computer."));
    // An ended listener is replaced by a new start.
    Settings("");
    link_.StartNewListener(port_);
    EXPECT_TRUE(WaitListening(port_));

    // Not an address at all.
    WriteIni("[UnitLink]\r\nAlarmListenAddress=no.such\r\n");
    int other = FreePort();
    link_.StartNewListener(other);
    for (int i = 0; i < 100 && state.changes < 2; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(state.changes.load(), 2);
    link_.ShutDown();  // before the state callback goes
}

TEST_F(AlarmListenerTest, WithoutAnAddressSettingNoLoopbackAddressIsTakenAndAStopEndsTheSearch) {
    WriteIni("");
    link_.alarmAgent.SetTracer(&tracer_);
    link_.StartNewListener(port_);
    // Stopped once it has said where it listens, or that it waits for an address.
    const auto said = [&] { return tracer_.Has("listening on ") || tracer_.Has("no address but loopback ones"); };
    for (const auto until = std::chrono::steady_clock::now() + 15s; !said() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(said()) << "in 15 s the listener said neither where it listens nor that it waits";
    auto before = std::chrono::steady_clock::now();
    link_.ShutDown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2500ms);
    EXPECT_TRUE(tracer_.Has("Enter TCPListener::Run()"));
    // It listens on an address units can reach (the host name may give
    // 127.0.1.1), and says which; or, on a host without one, it waits.
    std::lock_guard<std::mutex> g(tracer_.lock);
    bool told = false;
    for (const std::string& l : tracer_.lines) {
        const size_t at = l.find("listening on ");
        if (at != std::string::npos) {
            told = true;
            EXPECT_NE(l.compare(at + 13, 4, "127."), 0) << l;
        }
        if (l.find("no address but loopback ones") != std::string::npos) told = true;
    }
    EXPECT_TRUE(told);
}

TEST_F(AlarmListenerTest, DestroyingTheObjectStopsItsListeners) {
    {
        UnitLink other;
        other.StartNewListener(port_);
        ASSERT_TRUE(WaitListening(port_));
        auto c = Connect(1);
        ASSERT_TRUE(c->connected());
    }
    EXPECT_FALSE(Listening(port_));
}

}  // namespace
