// The check lists of a unit's log groups and the answers they read, the
// requests built from them, and the description model's lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZR2LOGC.h"

namespace {

ConsCheckItem Item(uint16_t id, int32_t sum = 0) { return ConsCheckItem{1, id, 0, sum, 0}; }

struct Record {
    uint16_t id, kind;
    uint32_t value;  // checksum (kind 30) or flag byte (kind 2)
};

// An answer of the unit: the records, and the length field (10 + their bytes unless given).
std::vector<uint8_t> Answer(const std::vector<Record>& records, int length = -1) {
    // The buffer always has the full record size, whatever the length field says, so a test can
    // state a length that does not fit the contents.
    std::vector<uint8_t> a(kGen2RecordSize, 0);
    uint8_t* p = &a[33];
    for (const Record& r : records) {
        // A record is three words (id, kind, zero) followed by four bytes for kind 30 or one byte
        // otherwise, so it takes 10 or 7 bytes.
        p = WriteWord(WriteWord(WriteWord(p, r.id), r.kind), 0);
        if (r.kind == 30)
            p = WriteLong(p, r.value);
        else
            *p++ = static_cast<uint8_t>(r.value);
    }
    // Two records of kind 30 and one of kind 2 take 27 bytes, so the field at offset 11 becomes
    // 37. A given length replaces this sum, even when it contradicts the records.
    const uint32_t n = length >= 0 ? static_cast<uint32_t>(length) : static_cast<uint32_t>(p - &a[33]) + 10;
    std::memcpy(&a[11], &n, 4);
    return a;
}

TEST(CheckLists, CheckAnswersMarkTheItemsOfTheirIds) {
    cConsCheckInfo list;
    list.AddStored(Item(7, 100));
    list.AddStored(Item(7, 100));
    list.AddStored(Item(8, 200));
    list.AddAsk(Item(7));
    list.AddAsk(Item(9));
    list.requestCount = 3;
    // The 9 is a value the reader does not produce here, so the later check for 1 proves that it
    // was written.
    uint8_t complete = 9, differs = 0, flagged = 0;
    auto a = Answer({{7, 30, 100}, {8, 30, 201}, {9, 2, 1}});
    // All three requested records arrive, so the answer is complete, yet the result is false: id 8
    // reports 201 against the stored 200, and id 9 is flagged.
    EXPECT_FALSE(list.ReadCheckAnswer(a.data(), a.size(), &complete, &differs, &flagged));
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(differs, 1);
    EXPECT_EQ(flagged, 1);
    // The unary plus hands the macro a plain integer copy of the state instead of a reference to
    // the field.
    EXPECT_EQ(+list.storedList[0].state, 0);
    EXPECT_EQ(+list.storedList[1].state, 0) << "both items of the id";
    EXPECT_EQ(+list.storedList[2].state, 1);
    EXPECT_FALSE(list.IsChanged(7));
    EXPECT_TRUE(list.IsChanged(8));
    EXPECT_TRUE(list.IsChanged(9)) << "an id only in the ask list";
    EXPECT_TRUE(list.IsFlagged(9));
    EXPECT_FALSE(list.IsFlagged(8)) << "an id only in the stored list";
    EXPECT_EQ(list.CountFlagged(), 1);

    // An unknown kind ends the reading; what was read keeps its state.
    list.requestCount = 2;
    // Id 8 now reports its stored sum of 200 and loses its changed mark. Kind 5 stops the reading
    // after one of two requested records, so complete falls from 1 to 0. The other two result
    // pointers may be null.
    a = Answer({{8, 30, 200}, {7, 5, 0}});
    complete = 1;
    EXPECT_FALSE(list.ReadCheckAnswer(a.data(), a.size(), &complete, nullptr, nullptr));
    EXPECT_EQ(complete, 0);
    EXPECT_FALSE(list.IsChanged(8));
}

TEST(CheckLists, LengthsThatSayNothingOrTooMuch) {
    cConsCheckInfo list;
    list.AddStored(Item(7, 1));
    list.AddAsk(Item(7));
    uint8_t complete = 0;
    // A length of 10 or less holds no record: complete only for an empty request.
    for (int length : {0, 3, 10}) {
        // The record in the buffer carries sum 2 against the stored 1. Reading it would make the
        // result false, so true shows that the length field alone keeps it out.
        auto a = Answer({{7, 30, 2}}, length);
        list.requestCount = 0;
        EXPECT_TRUE(list.ReadCheckAnswer(a.data(), a.size(), &complete, nullptr, nullptr)) << length;
        EXPECT_EQ(complete, 1) << length;
        EXPECT_TRUE(list.ReadFlagAnswer(a.data(), a.size())) << length;
        list.requestCount = 1;
        EXPECT_FALSE(list.ReadFlagAnswer(a.data(), a.size())) << length;
    }
    // A length beyond the record: read as far as whole records fit, never past the end.
    std::vector<Record> many(60, Record{7, 30, 1});
    auto a = Answer({}, 60000);
    // Fills the buffer with matching records as far as whole ones fit. From offset 33, 54 of them
    // end at 573, and the remaining bytes are too few for another.
    for (size_t at = 33; at + 10 <= a.size(); at += 10) {
        WriteWord(&a[at], 7);
        WriteWord(&a[at + 2], 30);
        WriteLong(&a[at + 6], 1);
    }
    list.requestCount = 54;
    EXPECT_TRUE(list.ReadCheckAnswer(a.data(), a.size(), &complete, nullptr, nullptr));
    EXPECT_EQ(complete, 1) << "54 whole records fit into the record";
    // A size of 40 leaves 7 bytes after offset 33, less than the 10 that a record of kind 30
    // needs, so nothing is compared and nothing differs.
    EXPECT_TRUE(list.ReadCheckAnswer(a.data(), 40, &complete, nullptr, nullptr)) << "a short record";
}

TEST(CheckLists, FlagAnswersHoldOrMarkTheirItems) {
    cConsCheckInfo list;
    list.AddAsk(Item(7));
    list.AddAsk(Item(7));
    list.AddAsk(Item(8));
    list.requestCount = 2;
    // A flag of 0 puts an item in state 4, which counts as held, and a flag of 1 puts it in state
    // 2. Two records cover three items, because id 7 was added twice, and requestCount is compared
    // with records, not items.
    auto a = Answer({{7, 2, 0}, {8, 2, 1}});
    EXPECT_TRUE(list.ReadFlagAnswer(a.data(), a.size()));
    EXPECT_EQ(list.GetHeldCount(), 2) << "two items share the id";
    EXPECT_EQ(+list.askList[0].state, 4);
    EXPECT_EQ(+list.askList[2].state, 2);
    a = Answer({{7, 2, 0}, {8, 30, 1}});
    EXPECT_FALSE(list.ReadFlagAnswer(a.data(), a.size())) << "kind 30 in a flag answer";
}

TEST(CheckLists, RequestsTakeFortyFiveItemsAtATime) {
    cConsCheckInfo list;
    for (uint16_t id = 1; id <= 50; ++id) list.AddAsk(Item(id));
    list.AddStored(Item(3));
    UnitCollectRequest unit{};
    unit.uVirAddr = 0x01020304;
    uint8_t r[kGen2RecordSize];
    // Each item takes four bytes, its id and a kind, so 45 items give the length 180. Id 3 is also
    // in the stored list and is asked with kind 30; the others use kind 2.
    MessageGen::BuildCheckedParameterRequest(r, unit, 0x1234, list);
    EXPECT_EQ(list.requestCount, 45);
    uint32_t length;
    std::memcpy(&length, r + 11, 4);
    EXPECT_EQ(length, 180u);
    EXPECT_EQ(std::vector<uint8_t>(r + 23, r + 33),
              (std::vector<uint8_t>{0x38, 0x2C, 0x02, 0x12, 0x34, 0, 0xD3, 0x01, 0x04, 44}));
    EXPECT_EQ(std::vector<uint8_t>(r + 33, r + 45), (std::vector<uint8_t>{0, 1, 0, 2, 0, 2, 0, 2, 0, 3, 0, 30}));
    // The list remembers its position between calls: the second request starts at id 46 and takes
    // the last 5, and the third finds none.
    MessageGen::BuildCheckedParameterRequest(r, unit, 0x1234, list);
    EXPECT_EQ(list.requestCount, 5);
    EXPECT_EQ(r[33 + 1], 46);
    MessageGen::BuildCheckedParameterRequest(r, unit, 0x1234, list);
    EXPECT_EQ(list.requestCount, 0) << "the list is walked once";

    // Only a reset position lets the same list be walked again. Offset 41 is the third item (33 +
    // 2 * 4), where id 3 now gets kind 2 although it is stored.
    list.readPosition = 0;
    MessageGen::BuildListedParameterRequest(r, unit, 7, list);
    EXPECT_EQ(list.requestCount, 45);
    EXPECT_EQ(std::vector<uint8_t>(r + 41, r + 45), (std::vector<uint8_t>{0, 3, 0, 2})) << "kind 2 for every item";
}

TEST(Components, LogGroupsAndParameterNames) {
    CompContainer c;
    for (int i = 0; i < 6; ++i)
        c.components.push_back({"c" + std::to_string(i), i == 2 || i == 5 ? "cLogGroup" : "cOther", i});
    DeviceComponent g;
    // The index counts only components of class cLogGroup, so 0 and 1 lead to positions 2 and 5,
    // and 2 finds nothing.
    ASSERT_TRUE(c.GetLogGroup(0, g));
    EXPECT_EQ(g.cid, 2);
    ASSERT_TRUE(c.GetLogGroup(1, g));
    EXPECT_EQ(g.cid, 5);
    EXPECT_FALSE(c.GetLogGroup(2, g));
    EXPECT_EQ(c.CountLogGroups(), 2);

    c.groups.push_back({"Evaporator control", {{"Superheat", "", ""}, {"Cut-in", "zr2.1.1.17", ""}}});
    c.groups.push_back({"Defrost", {{"Start", "zr3.0.1.17", ""}, {"Stop", "zr2.0.1", ""}, {"Time", "zr2.0.1.17", ""}}});
    std::string text;
    EXPECT_TRUE(c.FindParameterName(1, 17, text));
    EXPECT_EQ(text, "Defrost, Time");
    EXPECT_FALSE(c.FindParameterName(1, 18, text));
    EXPECT_EQ(text, "OK");
    // 65553 is 65536 + 17, so its low 16 bits are 17. The tab shows that the separator after the
    // prefix need not be a dot.
    c.groups[0].parameters.push_back({"Alarm delay", "zr2\t0.4.65553", ""});
    EXPECT_TRUE(c.FindParameterName(4, 17, text)) << "numbers cut to 16 bits";
    EXPECT_EQ(text, "Evaporator cont, Alarm delay") << "the group name cut to 15 characters";
    c.ClearComponents();
    EXPECT_TRUE(c.components.empty() && c.groups.empty());
}

}  // namespace
