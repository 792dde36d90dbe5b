// The request queue, the sequence numbers and the limits' bookkeeping, and
// the records the dispatcher builds and decodes.
#include <gtest/gtest.h>

#include <cstring>

#include "ValueDecoding.h"
#include "ZRCD32.h"

using namespace zrcd;

namespace {

// Builds a queue entry for the tests. The key gets 1 as its high byte, so sequence 5 becomes 0x105
// and a lookup that compared whole keys would miss a plain 5. With the defaults, entries differ
// only in sequence and state.
QueueEntry Entry(uint8_t seq, uint16_t state, const char* name = "", uint16_t command = 33, const char* address = "001") {
    // Zeroing first leaves the bytes behind a short name or address zero, so two name keys built
    // from the same texts hold the same bytes.
    QueueEntry e{};
    e.key = static_cast<uint16_t>(0x100 | seq);
    e.state = state;
    std::snprintf(e.name.name, sizeof e.name.name, "%s", name);
    e.name.command = command;
    // At most four bytes go over: "001" takes all four with its terminator, and a longer address
    // would be cut without one.
    std::memcpy(e.name.address, address, std::strlen(address) + 1 > 4 ? 4 : std::strlen(address) + 1);
    return e;
}

// Lists the sequence numbers as the given ordering yields them. Any result other than kQueueOk
// ends the loop, so a failing Find shows as a short or empty list. The walk moves the queue's
// current entry, so a test has to Find its entry again before it calls Update.
std::vector<uint8_t> Walk(RequestQueue& q, int ordering) {
    std::vector<uint8_t> seqs;
    QueueEntry e;
    for (int rc = q.Find(ordering, nullptr, kFindFirst, e); rc == kQueueOk; rc = q.Find(ordering, nullptr, kFindNext, e))
        seqs.push_back(e.Sequence());
    return seqs;
}

}  // namespace

TEST(RequestQueue, KeepsItsThreeOrderingsThroughInsertUpdateAndDelete) {
    RequestQueue q;
    QueueEntry e;
    // Without Allocate the queue reports its own error code here, not the kQueueNone of a search
    // that found nothing.
    EXPECT_EQ(q.Find(kBySequence, nullptr, kFindFirst, e), kQueueNotLocked);
    ASSERT_TRUE(q.Allocate());
    // The arrival order 9, 3, 5, 7 differs from each of the three orderings checked below, so none
    // of them can pass by merely keeping it. By name the empty one comes first, then A with
    // address 001, A with 002, and B.
    ASSERT_EQ(q.Insert(Entry(9, kToSend, "B")), kQueueOk);
    ASSERT_EQ(q.Insert(Entry(3, kSent, "A", 33, "002")), kQueueOk);
    ASSERT_EQ(q.Insert(Entry(5, kToSend, "A", 33, "001")), kQueueOk);
    ASSERT_EQ(q.Insert(Entry(7, kSent, "")), kQueueOk);
    // A duplicate gives the same code as a full queue, although only four entries are stored, so a
    // caller cannot tell the two cases apart by the result.
    EXPECT_EQ(q.Insert(Entry(5, kSent)), kQueueFull);  // sequence already present
    EXPECT_EQ(q.Count(), 4);
    EXPECT_EQ(Walk(q, kBySequence), (std::vector<uint8_t>{3, 5, 7, 9}));
    EXPECT_EQ(Walk(q, kByState), (std::vector<uint8_t>{3, 7, 9, 5}));  // equal states keep their arrival order
    EXPECT_EQ(Walk(q, kByName), (std::vector<uint8_t>{7, 5, 3, 9}));

    // Find equal by the sequence's low byte only, by state, by name key.
    uint16_t key = 0x305;
    // This Find does two things for the steps below: it fills e and makes entry 5 the current one,
    // which is the entry Update writes to.
    ASSERT_EQ(q.Find(kBySequence, &key, kFindEqual, e), kQueueOk);
    EXPECT_EQ(+e.key, 0x105);
    e.state = kSent;
    // The changed state moves the entry between groups: 5 leaves kToSend and joins kSent behind 3
    // and 7. It was inserted before 7, so its place follows from when it took the state, not from
    // when it was inserted.
    ASSERT_EQ(q.Update(e), kQueueOk);
    EXPECT_EQ(Walk(q, kByState), (std::vector<uint8_t>{3, 7, 5, 9}));
    uint16_t state = kToSend;
    // Entry 9 is the only one still in kToSend, since 5 was changed to kSent above.
    ASSERT_EQ(q.Find(kByState, &state, kFindEqual, e), kQueueOk);
    EXPECT_EQ(e.Sequence(), 9);
    // Entry serves only to build a name key here; the sequence and state of 0 are dropped with the
    // rest of the entry.
    const RequestNameKey a2 = Entry(0, 0, "A", 33, "002").name;
    ASSERT_EQ(q.Find(kByName, &a2, kFindEqual, e), kQueueOk);
    EXPECT_EQ(e.Sequence(), 3);

    // A miss clears the current entry, so an update has nothing to write to.
    key = 200;
    EXPECT_EQ(q.Find(kBySequence, &key, kFindEqual, e), kQueueNone);
    EXPECT_EQ(q.Update(e), kQueueNoCurrent);
    // After a miss, kFindNext does not start over at the first entry.
    EXPECT_EQ(q.Find(kBySequence, nullptr, kFindNext, e), kQueueNone);

    // Deleting a key that is not there changes nothing.
    EXPECT_EQ(q.Delete(200), kQueueNotFound);
    EXPECT_EQ(q.Count(), 4);
    // Delete goes by the low byte as well: 0x307 removes the entry stored as 0x107.
    EXPECT_EQ(q.Delete(0x307), kQueueOk);
    EXPECT_EQ(q.Count(), 3);
    EXPECT_EQ(Walk(q, kBySequence), (std::vector<uint8_t>{3, 5, 9}));
    EXPECT_EQ(Walk(q, kByName), (std::vector<uint8_t>{5, 3, 9}));
}

TEST(RequestQueue, Holds255EntriesAtMost) {
    RequestQueue q;
    ASSERT_TRUE(q.Allocate());
    // Name and state are the same for all of these, so only the sequence has to be unique.
    for (int i = 1; i <= 254; ++i) ASSERT_EQ(q.Insert(Entry(static_cast<uint8_t>(i), kToSend)), kQueueOk) << i;
    EXPECT_EQ(q.Insert(Entry(255, kToSend)), kQueueOk);
    EXPECT_EQ(q.Count(), 255);
    // Making room first matters: with 254 entries left, the refusal below can only come from the
    // number 0 and not from a full queue.
    EXPECT_EQ(q.Delete(255), kQueueOk);
    EXPECT_EQ(q.Insert(Entry(0, kToSend)), kQueueFull);  // 0 marks a free slot
}

TEST(SequenceTable, RunsFrom1To254SkippingNumbersInUse) {
    SequenceTable s;
    EXPECT_EQ(s.Allocate(), 1);
    // SetLast moves only the point from which the search goes on. It does not take 252 itself,
    // which the loop below still has to be given.
    s.SetLast(252);
    EXPECT_EQ(s.Allocate(), 253);
    EXPECT_EQ(s.Allocate(), 254);
    EXPECT_EQ(s.Allocate(), 2);  // 1 is still in use; 255 and 0 are never given
    // These 250 calls hand out 3 to 252. With 1, 2, 253 and 254 from above that makes 254 numbers,
    // so the next call finds none and returns 0.
    for (int i = 3; i <= 252; ++i) ASSERT_NE(s.Allocate(), 0);
    EXPECT_EQ(s.Allocate(), 0);  // all 254 in use
    s.Release(100);
    // The search has to go round until it meets 100, the one free number.
    EXPECT_EQ(s.Allocate(), 100);
    s.ReleaseAll();
    EXPECT_FALSE(s.InUse(100));
}

TEST(UnitBusyTable, CountsUnitsAndNetworksButNotTheMasters) {
    UnitBusyTable b;
    // A unit number is network * 128 + address, here 261. The table is indexed by sequence number,
    // and each slot holds the unit its request went to.
    const uint32_t unit = 2 * 128 + 5;
    for (uint8_t s = 1; s <= 3; ++s) b.Set(s, unit);
    b.Set(4, 2 * 128 + 6);
    b.Set(5, 2 * 128 + 125);  // the network's master
    b.Set(6, 3 * 128 + 5);
    int sameUnit, sameNet;
    b.Count(unit, sameUnit, sameNet);
    EXPECT_EQ(sameUnit, 3);
    // The network count is the three requests of unit 261 plus the one to 262. The master at 381
    // is left out, and 389 belongs to network 3.
    EXPECT_EQ(sameNet, 4);
    b.ClearFor(1, 999);  // another unit's answer leaves the slot alone
    b.Count(unit, sameUnit, sameNet);
    EXPECT_EQ(sameUnit, 3);
    // Now the unit matches what slot 1 holds, so the slot is emptied and two requests to the unit
    // remain.
    b.ClearFor(1, unit);
    b.Count(unit, sameUnit, sameNet);
    EXPECT_EQ(sameUnit, 2);
}

TEST(WaitList, IsFirstInFirstOutAndParksAKeyOnce) {
    WaitList w;
    w.Append(0x105);
    w.Append(0x107);
    // 0x305 shares its low byte with 0x105 and counts as the same key, so it is not added and the
    // first one keeps its place.
    w.Append(0x305);
    EXPECT_EQ(w.Size(), 2u);
    // Removal compares low bytes too: 7 takes out 0x107.
    w.Remove(7);
    uint16_t k;
    ASSERT_TRUE(w.TakeFirst(k));
    EXPECT_EQ(k, 0x105);
    EXPECT_FALSE(w.TakeFirst(k));
}

namespace {
// A 134-byte 'x' or 'z' answer with the given data.
std::vector<uint8_t> Answer(std::vector<uint8_t> data) {
    // The filler is the character '0' (0x30), not zero, so bytes behind the data cannot pass for a
    // text's terminator. The data has to fit the record; its size is not checked here.
    std::vector<uint8_t> r(kFieldbusGen1Size, '0');
    // The length field counts the data without the header. It starts at byte 11, an odd offset,
    // hence the memcpy.
    const uint32_t n = static_cast<uint32_t>(data.size());
    std::memcpy(r.data() + 11, &n, 4);
    std::memcpy(r.data() + kFieldbusHeaderSize, data.data(), data.size());
    return r;
}
// Gives the float's bytes in the order they have in memory, which is how the type 250 cases carry
// them.
std::vector<uint8_t> FloatBytes(float f) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    return {b[0], b[1], b[2], b[3]};
}
}  // namespace

TEST(ValueDecoding, FormatsEachValueTypeAsTheClientsShowIt) {
    struct Case {
        uint8_t type;
        // Byte order depends on the type. For 246 the low byte comes first: 39 30 is 0x3039 =
        // 12345. For 249 and 252 the high byte does: FF 38 is -200. Type 251 is minutes: 0x012D =
        // 301 = 5 * 60 + 1, shown as 5:01.
        std::vector<uint8_t> value;
        bool two;
        // Types 246, 247, 249, 251 and 252 fill 8 characters; a float fills 8 with one decimal and
        // 9 with two. 1000000.5 needs 9 or 10, so the field is filled with asterisks. A negative
        // value that rounds to zero loses its sign.
        std::string text;   // form 2
        int number;         // form 1, when text is empty
        int decimals;
    } cases[] = {
        {246, {0x39, 0x30, 0, 0}, false, "   12345", 0, 0},
        {247, {0xFF, 0xFF, 0xFF, 0xFF}, false, "      -1", 0, 0},
        {248, {200}, false, "", 200, 0},
        {249, {0xFF, 0x38}, false, "    -200", 0, 0},
        {250, FloatBytes(12.34f), false, "    12.3", 0, 1},
        {250, FloatBytes(12.34f), true, "    12.34", 0, 2},
        {250, FloatBytes(-0.04f), false, "     0.0", 0, 1},
        {250, FloatBytes(-0.004f), true, "     0.00", 0, 2},
        {250, FloatBytes(1000000.5f), false, "********", 0, 1},
        {250, FloatBytes(1000000.5f), true, "*********", 0, 2},
        {251, {0x01, 0x2D}, false, "    5:01", 0, 0},
        {252, {0xFF, 0xFE}, false, "   65534", 0, 0},
        {253, {0x0A, 0x40}, false, "20.5", 0, 1},          // 20 + 64/128
        {253, {0x0A, 0x7F}, false, "21.0", 0, 1},          // 127/128 rounds up into the whole part
        {253, {0x0A, 0x40}, true, "20.50", 0, 2},
        {253, {0xF5, 0xBF}, false, "-20.5", 0, 1},         // bits inverted, '-' first
    };
    for (const Case& c : cases) {
        // One item follows the 'x' and the count: three point bytes, the type, then a value whose
        // size depends on the type.
        std::vector<uint8_t> data{'x', 1, 7, 8, 9, c.type};
        data.insert(data.end(), c.value.begin(), c.value.end());
        auto r = Answer(data);
        PointDescriptor pd{};
        std::vector<ValueRecord> out;
        ASSERT_TRUE(DecodeValueAnswer(r.data(), pd, c.two ? 1 : 0, out)) << int(c.type);
        ASSERT_EQ(out.size(), 1u);
        // The unary + passes a promoted copy, so EXPECT_EQ binds no reference to the field and
        // prints a number instead of a character.
        EXPECT_EQ(+out[0].point.point1, 7);
        EXPECT_EQ(+out[0].point.point3, 9);
        EXPECT_EQ(out[0].point.group, c.type);
        EXPECT_EQ(out[0].point.decimals, c.decimals) << int(c.type);
        // An empty text marks the cases whose value stays a number, here type 248 alone.
        if (c.text.empty()) {
            EXPECT_EQ(out[0].form, 1);
            EXPECT_EQ(out[0].value.number, c.number);
        } else {
            EXPECT_EQ(out[0].form, 2);
            EXPECT_EQ(std::string(out[0].value.text), c.text) << int(c.type);
        }
    }
}

TEST(ValueDecoding, AnUnknownTypeEndsTheAnswerAndNothingIsReadPastItsData) {
    auto r = Answer({'x', 3, 1, 1, 1, 248, 5, 2, 2, 2, 17, 0, 3, 3, 3, 248, 6});
    std::vector<ValueRecord> out;
    // Type 17 has no known value size, so the decoder cannot tell where the third item starts. It
    // returns false but keeps the item decoded before it.
    EXPECT_FALSE(DecodeValueAnswer(r.data(), PointDescriptor{}, 0, out));
    ASSERT_EQ(out.size(), 1u);
    // Ten items announced, one and a half present: the half is not read.
    auto cut = Answer({'x', 10, 1, 1, 1, 248, 5, 2, 2, 2, 250, 1, 2});
    out.clear();
    // Data that ends early is no error: the second item has two of its four float bytes, is
    // dropped, and the result is still true.
    EXPECT_TRUE(DecodeValueAnswer(cut.data(), PointDescriptor{}, 0, out));
    EXPECT_EQ(out.size(), 1u);
    // Text points: the value byte, then a text unless it is 255.
    auto z = Answer({'z', 3, 1, 1, 1, 4, 'a', 'b', 0, 2, 2, 2, 255, 3, 3, 3, 9, 'c', 0});
    out.clear();
    EXPECT_TRUE(DecodeValueAnswer(z.data(), PointDescriptor{}, 0, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].value.number, 255);
    EXPECT_EQ(out[2].value.number, 9);
    // The 255 of the second item has no text behind it. If the decoder looked for one, it would
    // swallow the third item's bytes and point1 would not be 3.
    EXPECT_EQ(+out[2].point.point1, 3);
}

TEST(WriteValues, ChoosesTheFunctionByTheFirstTypeAndRefusesWhatItCannotSend) {
    auto request = [](std::vector<std::pair<uint8_t, float>> items) {
        WriteValuesRequest w{};
        w.count = static_cast<uint8_t>(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            w.items[i].type = items[i].first;
            w.items[i].point1 = static_cast<uint8_t>(i + 1);
            // Types 253 and 250 carry a float in the value bytes; the others here put a single
            // byte into the first.
            if (items[i].first == 253 || items[i].first == 250) std::memcpy(w.items[i].value, &items[i].second, 4);
            else w.items[i].value[0] = static_cast<uint8_t>(items[i].second);
        }
        return w;
    };
    uint8_t data[kFieldbusGen1Data];
    uint32_t length = 0;
    // The same leading type 0 is accepted with a 250 behind it but refused with a 253.
    EXPECT_FALSE(BuildWriteValues(request({{0, 1}, {253, 1.0f}}), data, length));
    ASSERT_TRUE(BuildWriteValues(request({{0, 7}, {250, 2.5f}}), data, length));
    EXPECT_EQ(data[0], 154);
    // Two bytes come ahead of the items. Each item has three bytes before its value, so the
    // one-byte item takes 4 and the float item 7.
    EXPECT_EQ(length, 2u + 4u + 7u);
    ASSERT_TRUE(BuildWriteValues(request({{253, 255.872f}}), data, length));
    EXPECT_EQ(data[0], 152);
    EXPECT_EQ(data[6], 0x7F);  // 255.872 * 128 = 32752 = 0x7FF0, high byte first
    EXPECT_EQ(data[7], 0xF0);
    // 255.9 * 128 is about 32755, which a signed 16-bit value could still hold, so the limit lies
    // below what the format allows.
    EXPECT_FALSE(BuildWriteValues(request({{253, 255.9f}}), data, length));
    EXPECT_FALSE(BuildWriteValues(request({{248, 1}, {0, 1}}), data, length));
    EXPECT_FALSE(BuildWriteValues(request({}), data, length));
}

TEST(MultiPart, TheLastPartIsQueuedAndTheOthersCountDown) {
    MultiPartRequest m{};
    m.network = 2;
    m.address = 3;
    m.command = 33;
    m.count = 3;
    for (int i = 0; i < 3; ++i) {
        // Lengths 10, 11 and 12 and the letters a, b and c tell the parts apart in the built
        // records.
        m.parts[i].length = static_cast<uint8_t>(10 + i);
        std::memset(m.parts[i].data, 'a' + i, m.parts[i].length);
    }
    uint8_t r[kFieldbusGen1Size];
    ASSERT_TRUE(BuildMultiPartRequest(m, r));
    uint16_t dest;
    uint32_t length;
    std::memcpy(&dest, r + 5, 2);
    std::memcpy(&length, r + 11, 4);
    EXPECT_EQ(dest, 2 * 128 + 3);
    // The last part's 12 bytes plus the five that precede them in the data.
    EXPECT_EQ(length, 17u);
    EXPECT_EQ(r[1] & 0x23, 0x21);
    const uint8_t* data = r + kFieldbusHeaderSize;
    EXPECT_EQ(data[0], 147);
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(data[5], 'c');
    uint8_t part[kFieldbusGen1Size];
    // The continuation parts are built over a copy of the queued record, so r keeps the last part.
    std::memcpy(part, r, sizeof part);
    BuildContinuationPart(m, 0, part);
    // Bit 0x80 marks the first part and the low bits count the parts still to come: 0x82 for part
    // 0 of three, 1 for part 1, 0 for the last. A single part is first and last at once, hence
    // 0x80 further down.
    EXPECT_EQ(part[kFieldbusHeaderSize + 1], 0x82);
    EXPECT_EQ(part[kFieldbusHeaderSize + 5], 'a');
    EXPECT_EQ(part[10], 0);
    BuildContinuationPart(m, 1, part);
    EXPECT_EQ(part[kFieldbusHeaderSize + 1], 1);
    m.count = 1;
    ASSERT_TRUE(BuildMultiPartRequest(m, r));
    EXPECT_EQ(r[kFieldbusHeaderSize + 1], 0x80);
    m.count = 0;
    EXPECT_FALSE(BuildMultiPartRequest(m, r));
}

TEST(StateTable, MapsMessagesToEvents) {
    struct Case {
        UINT msg;
        WPARAM w;
        // The code travels in the high word of lParam. Event 0 means that the message with this
        // code, or this timer number in w, maps to nothing.
        WORD code;
        int event;
    } cases[] = {
        {WM_SVC_FIND, 0, 40, 1},      {WM_SVC_FIND2, 0, 40, 1},   {WM_SVC_FIND, 0, 50, 0},
        {WM_SVC_NOTIFY, 0, 70, 2},    {WM_SVC_NOTIFY, 0, 71, 0},  {WM_SVC_ANSWER, 0, 9, 3},
        {WM_SVC_DDE_ACK, 0, 0, 3},    {WM_SVC_REQUEST3, 0, 5, 4}, {WM_TIMER, 11, 0, 4},
        {WM_TIMER, 10, 0, 9},         {WM_TIMER, 12, 0, 0},       {WM_SVC_REQUEST4, 0, 102, 5},
        {WM_SVC_REQUEST4, 0, 312, 5}, {WM_SVC_REQUEST4, 0, 3, 0}, {WM_SVC_DATA, 0, 515, 6},
        {WM_SVC_DATA, 0, 516, 6},     {WM_SVC_DATA, 0, 2051, 0},  {WM_SVC_REQUEST, 0, 1, 7},
        {WM_SVC_REQUEST2, 0, 1, 8},   {WM_DISPATCH_STEP, 0, 0, 10}, {WM_SVC_END, 0, 0, 11},
        {WM_SVC_DDE_TERMINATE, 0, 0, 11},
    };
    for (const Case& c : cases) EXPECT_EQ(MapMessageToEvent(c.msg, c.w, MAKELONG(0, c.code)), c.event) << c.msg;
}

TEST(UnitTexts, CollapseBlankRunsInsertTheLineBreakAndShowTheDegreeSign) {
    struct Case {
        const char* source;
        bool insert, collapse;
        size_t max;
        const char* expected;
        // Counts characters taken from the source, not those written: "Temp  high" uses 10 and
        // yields 9, while the inserted blank makes 20 out of 19.
        size_t used;
    } cases[] = {
        {"Temp  high", false, true, 30, "Temp high", 10},
        {"Temp  high", false, false, 30, "Temp  high", 10},
        // A blank at source position 16 unless one is already there.
        {"0123456789abcdefGHI", true, false, 30, "0123456789abcdef GHI", 19},
        {"0123456789abcde fGHI", true, false, 30, "0123456789abcde fGHI", 20},
        {"Door\xdf open", false, true, 30, "Door\xb0 open", 10},
        // Cut at the target's length.
        {"abcdefghijklmnopqrstuvwxyz0123456789", false, false, 30, "abcdefghijklmnopqrstuvwxyz0123", 30},
    };
    for (const Case& c : cases) {
        char target[40];
        // With the X fill, a terminator that was not written shows up in the comparison; zeros
        // would hide it.
        std::memset(target, 'X', sizeof target);
        EXPECT_EQ(CopyUnitText(target, c.source, c.insert, c.collapse, c.max), c.used) << c.source;
        EXPECT_STREQ(target, c.expected) << c.source;
    }
}

TEST(UnitTexts, UnitTimesAreUniversalTimeAndNegativeOnesShowTheirYearAlone) {
    // Copenhagen is two hours ahead of universal time on this date, so a conversion to local time
    // would give hour 03 instead of 01.
    setenv("TZ", "Europe/Copenhagen", 1);
    DateTimeText t{};
    FormatUnitTime(1000000000, t);
    EXPECT_STREQ(t.szYear, "2001");
    EXPECT_STREQ(t.szMonth, "09");
    EXPECT_STREQ(t.szDay, "09");
    EXPECT_STREQ(t.szHour, "01");
    EXPECT_STREQ(t.szMinute, "46");
    EXPECT_STREQ(t.szSecond, "40");
    // The structure still holds the first result, so the empty month also shows that old fields
    // are cleared.
    FormatUnitTime(-5, t);
    EXPECT_STREQ(t.szYear, "1990");
    EXPECT_STREQ(t.szMonth, "");
}

TEST(RemoteLinks, AConnectedNetworkGivesItsRequestsInFlightTheLongerTimeOut) {
    Dispatcher& d = D();
    ASSERT_TRUE(d.queue.Allocate());
    d.timing.answerTimeoutMs = 35000;
    d.timing.timeOutMult = 3;
    // The unit goes into the stored request at byte 5, the destination field, from which the
    // network is unit / 128.
    auto queued = [&](uint8_t seq, uint16_t state, uint16_t unit) {
        QueueEntry e = Entry(seq, state);
        e.timeout = 1000;
        std::memcpy(e.Request() + 5, &unit, 2);
        ASSERT_EQ(d.queue.Insert(e), kQueueOk);
    };
    queued(1, kSent, 3 * 128 + 1);
    queued(2, kToSend, 3 * 128 + 2);
    queued(3, kSent, 4 * 128 + 1);
    queued(4, kSent, 3 * 128 + 125);
    ExtendNetworkTimeouts(3);
    std::vector<uint32_t> timeouts;
    for (uint16_t seq = 1; seq <= 4; ++seq) {
        QueueEntry e;
        const uint16_t key = static_cast<uint16_t>(0x100 | seq);
        ASSERT_EQ(d.queue.Find(kBySequence, &key, kFindEqual, e), kQueueOk);
        timeouts.push_back(e.timeout);
    }
    // 35000 * 3 = 105000 for entries 1 and 4, the master at address 125 included. Entry 2 is not
    // sent yet and entry 3 belongs to network 4, so both keep 1000.
    EXPECT_EQ(timeouts, (std::vector<uint32_t>{105000, 1000, 1000, 105000}));
    // D() hands out a shared dispatcher, so the queue is given back here and not left to the next
    // user.
    d.queue.Free();
}
