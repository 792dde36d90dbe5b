#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "FrameQueue.h"
#include "LinkFrame.h"
#include "Blacklist.h"
#include "Routing.h"
#include "TimerTable.h"
#include "zrtest/session_fixture.h"

using namespace ipdrv2;

namespace {

class Queues : public zrtest::SessionTest {
protected:
    void SetUp() override {
        zrtest::SessionTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no case works on queues
        // that did not open.
        ASSERT_TRUE(q.Open());
        router.SetPcAddress(253);
        router.SetNotify([this](int line) { notified.push_back(line); });
    }

    // Returns an element that is in no queue yet. The caller holds it until Enqueue succeeds, and
    // has it again after Dequeue or a removal.
    Element Make(uint32_t unit, uint8_t flags = 0, uint8_t line = 0, uint8_t function = 0) {
        Element h = q.Allocate();
        uint8_t* e = q.Data(h);
        e[el::kFlags] = flags;
        e[el::kLine] = line;
        e[el::kFunction] = function;
        PutU32(e + el::kUnitKey, unit);
        return h;
    }

    // A dispatcher record of kind 16 for a unit.
    std::vector<uint8_t> Record(uint32_t unit, uint8_t function, uint8_t seq, uint32_t length = 4) {
        std::vector<uint8_t> r(573);
        r[0] = 16;
        r[1] = 0x20 | 2;  // route by the router, priority 2
        r[2] = 255;
        r[8] = 35;
        r[9] = 1;
        r[10] = seq;
        PutU32(r.data() + 11, length);
        PutU32(r.data() + 19, unit);
        r[23] = 0x11;
        // Four different values, so that a later case can see the two 16-bit fields change places
        // in the answer.
        r[24] = 1, r[25] = 2, r[26] = 3, r[27] = 4;
        r[31] = 9;  // tag
        r[32] = function;
        // The record has room for 540 data bytes after offset 33. With a length of 561 the fill
        // stops there and only the length field carries the larger number.
        for (uint32_t i = 0; i < length && 33 + i < 573; ++i) r[33 + i] = static_cast<uint8_t>(0xA0 + i);
        return r;
    }

    FrameQueues q;
    // Holds a reference to q, so it has to be declared after it: members are built in this order
    // and destroyed in reverse.
    Router router{q};
    std::vector<int> notified;
};

}  // namespace

// A lower priority number is served first, and equal priorities leave in the order they came: b
// (1) overtakes a, then a and c (both 2) follow.
TEST_F(Queues, PriorityOrderAndCounters) {
    Element a = Make(1), b = Make(2), c = Make(3);
    ASSERT_TRUE(q.Enqueue(5, 2, a));
    ASSERT_TRUE(q.Enqueue(5, 1, b));
    ASSERT_TRUE(q.Enqueue(5, 2, c));
    EXPECT_FALSE(q.Enqueue(60, 0, a));
    EXPECT_FALSE(q.Enqueue(5, 4, a));
    EXPECT_EQ(3u, q.Count(5));
    EXPECT_EQ(3u, q.Total());
    EXPECT_EQ(b, q.Peek(5));
    EXPECT_EQ(b, q.Dequeue(5));
    EXPECT_EQ(a, q.Dequeue(5));
    EXPECT_EQ(c, q.Dequeue(5));
    // The handle 0 means that nothing was waiting.
    EXPECT_EQ(0u, q.Dequeue(5));
    EXPECT_EQ(0u, q.Total());
    q.Free(a);
    q.Free(a);  // a second free leaves it alone
    q.Free(12345);
    // Dequeue hands an element over without freeing it, so b and c are still alive and only a has
    // gone.
    EXPECT_EQ(2u, q.LiveElements());
}

TEST_F(Queues, RemovalsAndEmptyLine) {
    Element a = Make(100), b = Make(200), c = Make(100);
    q.Enqueue(50, 0, a), q.Enqueue(50, 0, b), q.Enqueue(50, 0, c);
    // The oldest element of the unit is taken first, and b of unit 200 between the two is passed
    // over.
    EXPECT_EQ(a, q.RemoveByUnitKey(100, 50, 0));
    EXPECT_EQ(c, q.RemoveByUnitKey(100, 50, 0));
    EXPECT_EQ(0u, q.RemoveByUnitKey(100, 50, 0));
    EXPECT_TRUE(q.RemoveElement(b, 50, 0));
    EXPECT_FALSE(q.RemoveElement(b, 50, 0));
    EXPECT_EQ(0u, q.Count(50));
    // A removed element is still alive and can be queued again, here on another line.
    q.Enqueue(51, 3, a);
    q.EmptyLine(51);
    EXPECT_EQ(0u, q.Count(51));
    // EmptyLine frees what it takes off, unlike the removals above, so the old handle no longer
    // leads to data.
    EXPECT_EQ(nullptr, q.Data(a));
}

TEST_F(Queues, FailedLockWaitKeepsTheElement) {
    // Another thread holds the lock past the 1000 ms wait.
    HANDLE m = CreateMutexA(nullptr, FALSE, kQueueLockName);
    // Creating a mutex under a name that exists opens the same object, so this handle reaches the
    // lock the queues use.
    ASSERT_NE(nullptr, m);
    Element a = Make(1);
    ASSERT_TRUE(q.Enqueue(7, 0, a));
    std::atomic<bool> held{false}, done{false};
    // The holder has to be another thread, because a Win32 mutex lets the thread that owns it in
    // again without waiting.
    std::thread holder([&] {
        WaitForSingleObject(m, INFINITE);
        held = true;
        while (!done) Sleep(10);
        ReleaseMutex(m);
    });
    while (!held) Sleep(1);
    Element b = Make(2);
    // Waits out the lock timeout and then gives up. The element is not consumed, so the caller may
    // try again or free it.
    EXPECT_FALSE(q.Enqueue(7, 0, b));
    EXPECT_NE(nullptr, q.Data(b));        // still the caller's
    EXPECT_EQ(0u, q.Dequeue(7));          // nothing taken ...
    EXPECT_EQ(0u, q.RemoveByUnitKey(1, 7, 0));
    EXPECT_EQ(1u, q.Count(7));            // ... and nothing counted down
    done = true;
    // The mutex is released once the thread has seen done; joining first makes sure that the next
    // Dequeue finds the lock free.
    holder.join();
    EXPECT_EQ(a, q.Dequeue(7));
    CloseHandle(m);
}

TEST_F(Queues, ConcurrentEnqueueAndDequeue) {
    constexpr int kEach = 2000;
    std::thread producers[3];
    for (int t = 0; t < 3; ++t)
        producers[t] = std::thread([&, t] {
            for (int i = 0; i < kEach; ++i) {
                Element h = Make(static_cast<uint32_t>(t));
                // A refused Enqueue leaves the element with the producer, so the same handle is
                // offered until it is taken.
                while (!q.Enqueue(7, i % 4, h)) {
                }
            }
        });
    int taken = 0;
    while (taken < 3 * kEach) {
        // A 0 here only means that the queue is empty at this moment, so the loop goes on until
        // all 6000 elements have come through.
        if (Element h = q.Dequeue(7)) {
            q.Free(h);
            ++taken;
        }
    }
    for (auto& p : producers) p.join();
    EXPECT_EQ(0u, q.Total());
    // Shows that no element was lost or left behind between the four threads.
    EXPECT_EQ(0u, q.LiveElements());
}

TEST_F(Queues, PurgeAfterTwentySeconds) {
    for (int i = 0; i < 255; ++i) q.Enqueue(50, 3, Make(1));
    q.Enqueue(51, 3, Make(2));
    q.Purge(1000);
    q.Purge(21000);
    EXPECT_EQ(255u, q.Count(50));
    q.Purge(21001);
    EXPECT_EQ(0u, q.Count(50));
    EXPECT_EQ(1u, q.Count(51));
}

TEST_F(Queues, ConfigurationText) {
    // The part before the colon counts 128 each: 1 * 128 + 125 = 253.
    EXPECT_EQ(253, ParsePcAddress("001:125"));
    EXPECT_EQ(255 * 128 + 124, ParsePcAddress("255:124"));
    std::map<std::string, std::string> ini = {
        {"ZR2-Router/LineCount", "3"},
        {"ZR2-Router/Line0", "1;100;0"},
        {"ZR2-Router/Line1", "101;0x200;50;0401234;2"},
        {"ZR2-Router/Line2", "513;0777;7"},
        {"Modem/Initiate2", "Fast,ATZ&F"},
    };
    // Looks up "section/key" and falls back on the caller's default. The map is captured by
    // reference, so the change to Line0 further down is seen by the second read.
    IniReader read = [&](const char* s, const char* k, const char* d) {
        auto it = ini.find(std::string(s) + "/" + k);
        return it == ini.end() ? std::string(d) : it->second;
    };
    std::vector<RouterEntry> e;
    ASSERT_TRUE(ReadRouterEntries(read, e));
    ASSERT_EQ(3u, e.size());
    EXPECT_EQ(100u, e[0].high);
    // The limits follow C notation: 0x200 is read as hexadecimal and 0777 as octal.
    EXPECT_EQ(0x200u, e[1].high);
    EXPECT_EQ(50, e[1].line);
    EXPECT_EQ("0401234", e[1].number);
    // The last field of Line1 is the number 2, which selects Initiate2; the text after its first
    // comma becomes the init string.
    EXPECT_EQ("ATZ&F", e[1].initString);
    EXPECT_EQ(0777u, e[2].high);
    EXPECT_EQ("", e[2].number);
    ini["ZR2-Router/Line0"] = "1100";
    // One entry without separators makes the whole read fail.
    EXPECT_FALSE(ReadRouterEntries(read, e));
    // The cast matters where char is signed: the plain int 0xA6 is 166 and would not equal the
    // negative char.
    EXPECT_EQ(static_cast<char>(0xA6), RouterDelimiter("", false));
}

TEST_F(Queues, DefaultRouterSendsByUnitAddress) {
    router.SetEntries(DefaultRouterEntries(253, true, "127.0.0.1"));
    auto r200 = Record(200, 5, 11), r300 = Record(300, 5, 12);
    EXPECT_EQ(RequestOutcome::Accepted, router.AcceptRequest(r200.data()));
    EXPECT_EQ(RequestOutcome::Accepted, router.AcceptRequest(r300.data()));
    EXPECT_EQ(1u, q.Count(0));
    EXPECT_EQ(1u, q.Count(7));
    EXPECT_EQ((std::vector<int>{0, 7}), notified);

    // the element carries the telegram: length big-endian, bytes from record 23 on
    uint8_t* e = q.Data(q.Peek(7));
    EXPECT_EQ(0, e[el::kLength]);
    // Ten bytes from record offsets 23 to 32 plus the four data bytes make 14.
    EXPECT_EQ(14, e[el::kLength + 1]);
    EXPECT_EQ(0x11, e[el::kTelegram]);
    EXPECT_EQ(9, e[el::kTag]);
    EXPECT_EQ(5, e[el::kFunction]);
    EXPECT_EQ(0xA0, e[el::kStatus]);
    EXPECT_EQ(253, GetU16(e + el::kSource));
    EXPECT_EQ(300u, GetU32(e + el::kUnitKey));
    EXPECT_EQ(300u, GetU32(e + el::kDestKey));
    EXPECT_EQ(2, e[el::kFlags] & 3);
    EXPECT_EQ(3, e[el::kTypeSub] & 3);

    // without the TCP line both go to line 0
    router.SetEntries(DefaultRouterEntries(253, false, ""));
    auto r = Record(300, 5, 13);
    router.AcceptRequest(r.data());
    EXPECT_EQ(2u, q.Count(0));
}

TEST_F(Queues, RequestsRefusedOrReturned) {
    router.SetEntries(DefaultRouterEntries(253, true, "127.0.0.1"));
    auto longOne = Record(300, 5, 1, 561);
    EXPECT_EQ(RequestOutcome::Refused, router.AcceptRequest(longOne.data()));
    // A refusal is also written into byte 2 of the caller's record.
    EXPECT_EQ(4, longOne[2]);
    // a telegram longer than one frame can carry is refused as well
    auto overFrame = Record(300, 5, 1, kMaxTelegram - 9);
    EXPECT_EQ(RequestOutcome::Refused, router.AcceptRequest(overFrame.data()));
    // The ten bytes ahead of the data count towards the telegram, so this is the longest data that
    // is accepted.
    auto fits = Record(300, 5, 1, kMaxTelegram - 10);
    EXPECT_EQ(RequestOutcome::Accepted, router.AcceptRequest(fits.data()));
    auto kind40 = Record(300, 5, 1);
    kind40[0] = 40;
    auto before = kind40;
    EXPECT_EQ(RequestOutcome::ReturnUnchanged, router.AcceptRequest(kind40.data()));
    // The whole record is compared, since the caller gets it back as it was.
    EXPECT_EQ(before, kind40);
    auto kind17 = Record(300, 5, 1);
    kind17[0] = 17;
    EXPECT_EQ(RequestOutcome::Refused, router.AcceptRequest(kind17.data()));
    // Only the request that fits has been queued; the refused and returned ones left nothing
    // behind.
    EXPECT_EQ(1u, q.Total());

    // Starts from the current total, so the queues end up exactly at their limit and the next
    // request finds no room.
    for (unsigned i = q.Total(); i < kQueueLimit; ++i) q.Enqueue(50, 3, Make(1));
    auto full = Record(300, 5, 1);
    EXPECT_EQ(RequestOutcome::QueuesFull, router.AcceptRequest(full.data()));
    EXPECT_EQ(4, full[2]);
}

// An answer received on a line takes the sequence and unit of the request
// whose tag it echoes; an answer whose tag names no request sent on the line
// takes those of the last request of its function class.
TEST_F(Queues, AnswerTakesTheSequenceOfTheRequestWhoseTagItEchoes) {
    router.SetEntries(DefaultRouterEntries(253, true, "127.0.0.1"));
    auto first = Record(300, 2, 77), second = Record(301, 2, 78);
    first[31] = 9, second[31] = 10;
    ASSERT_EQ(RequestOutcome::Accepted, router.AcceptRequest(first.data()));
    ASSERT_EQ(RequestOutcome::Accepted, router.AcceptRequest(second.data()));
    // Frees the queued requests, so the sequence and unit found below come from what the router
    // remembers itself.
    q.EmptyLine(7);
    // answers of the same class (function 3) received on line 7
    struct {
        uint8_t tag, sequence;
        uint32_t unit;
    } cases[] = {{9, 77, 300}, {10, 78, 301}, {33, 78, 301}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        Element h = Make(0, el::kRouteFlag, 7, 3);
        uint8_t* a = q.Data(h);
        a[el::kTag] = c.tag;
        PutU16(a + el::kLength, 12);  // as the receiver left it
        ASSERT_TRUE(router.Route(h, 2));
        ASSERT_EQ(1u, q.Count(0));
        // Filled with 0xEE so that a field NextForDispatcher fails to write, such as byte 2,
        // cannot pass as zero by chance.
        std::vector<uint8_t> rec(573, 0xEE);
        ASSERT_TRUE(router.NextForDispatcher(rec.data()));
        EXPECT_EQ(18, rec[0]);
        EXPECT_EQ(c.sequence, rec[10]);
        EXPECT_EQ(c.unit, GetU32(rec.data() + 19));
        EXPECT_EQ(12u, GetU32(rec.data() + 11));
        EXPECT_EQ(0x20, rec[1] & 0x20);
        EXPECT_EQ(0, rec[2]);
        EXPECT_EQ(35, rec[8]);
        EXPECT_EQ(3, rec[32]);
        EXPECT_EQ(c.tag, rec[31]);
        // Holds for tag 33 too, which no request carried: the answer itself ties its tag to the
        // line.
        EXPECT_EQ(7, router.LineOfTag(c.tag));
    }
    std::vector<uint8_t> rec(573);
    EXPECT_FALSE(router.NextForDispatcher(rec.data()));
    // NextForDispatcher frees each element once it has filled the record.
    EXPECT_EQ(0u, q.LiveElements());
}

// A copy of a request that still waits on its line is not queued again.
TEST_F(Queues, ACopyOfAWaitingRequestIsQueuedOnce) {
    router.SetEntries(DefaultRouterEntries(253, true, "127.0.0.1"));
    auto r = Record(300, 5, 40);
    auto copy = r, other = Record(300, 5, 41);
    EXPECT_EQ(RequestOutcome::Accepted, router.AcceptRequest(r.data()));
    // The copy is reported as accepted although nothing is added, so the sender sees no error.
    EXPECT_EQ(RequestOutcome::Accepted, router.AcceptRequest(copy.data()));
    EXPECT_EQ(1u, q.Count(7));
    // Differs in the sequence alone, which is enough to make it a request of its own.
    EXPECT_EQ(RequestOutcome::Accepted, router.AcceptRequest(other.data()));
    EXPECT_EQ(2u, q.Count(7));
    EXPECT_EQ(2u, q.LiveElements());
}

TEST_F(Queues, FailureAnswersReachTheDispatcher) {
    router.SetEntries(DefaultRouterEntries(253, true, "127.0.0.1"));
    struct {
        int reason;
        uint8_t code;
    } table[] = {{101, 22}, {102, 23}, {4, 24}, {6, 25}, {8, 26}, {7, 27}, {0, 28}, {5, 28}, {9, 28}, {10, 28}, {14, 28}, {103, 28}, {3, 0}};
    for (auto& t : table) EXPECT_EQ(t.code, FailureErrorCode(t.reason)) << t.reason;

    for (uint8_t s : {21, 22}) {
        auto r = Record(300, 44, s);
        router.AcceptRequest(r.data());
    }
    auto other = Record(301, 44, 23);
    router.AcceptRequest(other.data());
    ASSERT_EQ(3u, q.Count(7));
    router.AnswerAll(7, 300, 7);
    EXPECT_EQ(1u, q.Count(7));
    EXPECT_EQ(2u, q.Count(0));
    std::vector<uint8_t> rec(573);
    ASSERT_TRUE(router.NextForDispatcher(rec.data()));
    EXPECT_EQ(2, rec[32]);    // status reply
    EXPECT_EQ(254, rec[33]);
    EXPECT_EQ(27, rec[34]);   // BUSY
    EXPECT_EQ(21, rec[10]);   // the sequence of its own request
    // The data is just the two bytes 254 and 27.
    EXPECT_EQ(2u, GetU32(rec.data() + 11));
    // the two 16-bit fields swapped
    EXPECT_EQ((std::vector<uint8_t>{3, 4, 1, 2}), std::vector<uint8_t>(rec.begin() + 24, rec.begin() + 28));
    EXPECT_EQ(9, rec[31]);    // the request tag
    EXPECT_EQ(300u, GetU32(rec.data() + 19));
    router.AnswerOne(q.Peek(7), 7, 8);
    EXPECT_EQ(0u, q.Count(7));
    ASSERT_TRUE(router.NextForDispatcher(rec.data()));
    ASSERT_TRUE(router.NextForDispatcher(rec.data()));
    EXPECT_EQ(26, rec[34]);
    EXPECT_EQ(301u, GetU32(rec.data() + 19));
    EXPECT_EQ(0u, q.LiveElements());
}

TEST_F(Queues, BlockedRouterEntry) {
    std::vector<RouterEntry> e(2);
    e[0] = {1, 100, 50, 0, "111", "ATZ", 0};
    e[1] = {101, 200, 50, 0, "222", "ATZ", 0};
    router.SetEntries(e);
    Element h = Make(150, el::kRouteFlag);
    std::string number, init;
    EXPECT_TRUE(router.MayGo(h, false, "", 5000, 10, &number, &init));
    // Unit 150 lies in the range 101 to 200 of the second entry, so that entry's number is
    // returned.
    EXPECT_EQ("222", number);
    // Entry 1, counted from 0, is blocked at 5000. With a pause of 10 seconds it opens again at
    // 15000 and not a millisecond sooner.
    router.Block(1, 5000);
    EXPECT_FALSE(router.MayGo(h, false, "", 14999, 10, &number, &init));
    EXPECT_TRUE(router.MayGo(h, false, "", 15000, 10, &number, &init));
    EXPECT_TRUE(router.MayGo(h, true, "222", 15000, 10, nullptr, nullptr));
    // On a call that is already up, the element may go only if the call's number is that of its
    // own entry.
    EXPECT_FALSE(router.MayGo(h, true, "111", 15000, 10, nullptr, nullptr));
    // Without the route flag the element is not held to an entry, so the other number does not
    // stop it.
    EXPECT_TRUE(router.MayGo(Make(150), true, "111", 0, 10, nullptr, nullptr));
}

TEST(HostText, LeadingZerosDroppedAndThePortTaken) {
    struct Case {
        const char* text;
        const char* address;
        uint16_t port;
    } cases[] = {
        {"192.168.001.020:4000", "192.168.1.20", 4000},
        {"192.168.001.020", "192.168.1.20", 1041},
        {"010.000.001.005", "10.0.1.5", 1041},
        {"127.0.0.1:0", "127.0.0.1", 0},
    };
    for (const auto& c : cases) {
        std::string a;
        uint16_t p = 0;
        // Many address parsers read a leading zero as octal, which would turn 020 into 16, so the
        // zeros have to go. 1041 is used only when the text names no port; an explicit 0 is kept.
        ParseHostText(c.text, 1041, &a, &p);
        EXPECT_EQ(c.address, a) << c.text;
        EXPECT_EQ(c.port, p) << c.text;
    }
}

TEST(Timers, TheTableFiresCancelsAndRefusesAThirtyFirst) {
    std::vector<std::pair<uint16_t, int>> fired;
    bool postOk = true;
    TimerTable t([&](HWND, uint16_t id, int line) {
        if (postOk) fired.push_back({id, line});
        return postOk;
    });
    // Due at 6000, with the next two at 1500 and 1250, so the tick at 1250 fires only id 10.
    ASSERT_TRUE(t.Start(nullptr, 7, 5000, 50, 1000));
    ASSERT_TRUE(t.Start(nullptr, 257, 500, 50, 1000));
    ASSERT_TRUE(t.Start(nullptr, 10, 0, 7, 1000));  // 0 counts as 250 ms
    t.Tick(1240);
    EXPECT_TRUE(fired.empty());
    t.Tick(1250);
    ASSERT_EQ(1u, fired.size());
    EXPECT_EQ(10, fired[0].first);
    EXPECT_EQ(7, fired[0].second);
    // restarting reuses the entry; cancelling all of a line keeps 0x100 ids
    ASSERT_TRUE(t.Start(nullptr, 7, 100, 50, 1250));
    // Id 257 is 0x101 and therefore survives, while id 7 goes.
    t.CancelLine(50);
    EXPECT_FALSE(t.Running(7, 50));
    EXPECT_TRUE(t.Running(257, 50));
    // a post that fails leaves the timer for the next look
    postOk = false;
    t.Tick(1600);
    EXPECT_TRUE(t.Running(257, 50));
    postOk = true;
    // The timer was due at 1500 and its post failed at 1600, so this tick delivers it late. The
    // table is empty afterwards, which the filling loop below relies on.
    t.Tick(1850);
    EXPECT_EQ(257, fired.back().first);
    // thirty at most
    for (int i = 0; i < TimerTable::kEntries; ++i) EXPECT_TRUE(t.Start(nullptr, 1, 1000, i, 2000)) << i;
    EXPECT_FALSE(t.Start(nullptr, 2, 1000, 0, 2000));
    // A full table refuses new pairs of id and line only; this pair already has its entry.
    EXPECT_TRUE(t.Start(nullptr, 1, 500, 0, 2000));  // the same id and line still restarts
}

TEST(Blacklisted, NumbersAreListedOnceAndLeaveOnSuccess) {
    Blacklist b;
    EXPECT_TRUE(b.Add("0123456", "2026-01-02 10:11:12"));
    EXPECT_FALSE(b.Add("0123456", "2026-01-02 10:11:13"));
    EXPECT_TRUE(b.Add("999", "2026-01-02 10:12:00"));
    ASSERT_EQ(2u, b.Count());
    // The time of the first listing is kept; the refused second Add does not change it.
    EXPECT_EQ("2026-01-02 10:11:12  0123456", b.Lines()[0]);
    EXPECT_TRUE(b.Remove("0123456"));
    EXPECT_FALSE(b.Remove("0123456"));
    EXPECT_EQ(1u, b.Count());
    b.Clear();
    EXPECT_EQ(0u, b.Count());
}

// The payload is read as two zero-terminated 16-bit texts of 2 and 4 bytes, a 16-bit value, and
// the key with its low byte first: 0x2C, 0x01 is 300.
TEST(Learning, AConnectTelegramNamesItsUnit) {
    uint8_t e[kElementSize] = {};
    e[el::kFunction] = 1;
    // texts "" and "G", then 1 and the key
    const uint8_t payload[] = {0, 0, 0x47, 0, 0, 0, 1, 0, 0x2C, 0x01, 0, 0};
    std::memcpy(e + el::kStatus, payload, sizeof payload);
    uint32_t key = 0;
    PutU16(e + el::kLength, 21);  // one more than the texts' 6 bytes plus 14
    EXPECT_TRUE(LearnUnitKey(e, &key));
    EXPECT_EQ(300u, key);
    PutU16(e + el::kLength, 20);  // too short to hold the key
    EXPECT_FALSE(LearnUnitKey(e, &key));
    PutU16(e + el::kLength, 24);
    // Offset 6 is the value right behind the two texts.
    e[el::kStatus + 6] = 0;  // its first value 0: no key
    EXPECT_FALSE(LearnUnitKey(e, &key));
    e[el::kStatus + 6] = 1;
    e[el::kFunction] = 5;  // not a connect telegram
    EXPECT_FALSE(LearnUnitKey(e, &key));
    // texts that never end stay inside the element
    std::memset(e + el::kStatus, 0x41, kElementSize - el::kStatus);
    e[el::kFunction] = 1;
    // With every byte 0x41 no terminator exists, so the search has to stop at the element's end by
    // itself.
    EXPECT_FALSE(LearnUnitKey(e, &key));
}
