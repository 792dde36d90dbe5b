// The telegrams, the answer rules, the log-memory formula and the small
// helpers of the log definition, without a database.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "GatewayList.h"
#include "Helpers.h"
#include "Telegrams.h"
#include "ZRLOGCOL.h"
#include "zrtest/gateway_logs.h"
#include "zrtest/session_fixture.h"

namespace {

// The record carries a 32-bit byte count at offset 11 and its data from offset 19. The count is
// read with memcpy because offset 11 is not aligned for a uint32_t. The record passed in must hold
// at least 19 + n bytes.
std::vector<uint8_t> DataOf(const GatewayRecord& r) {
    uint32_t n;
    std::memcpy(&n, &r[11], 4);
    return std::vector<uint8_t>(r.begin() + 19, r.begin() + 19 + n);
}

TEST(HistdefTelegrams, RecordHeaderAndStartStopDelete) {
    const GatewayRecord r = MakeGatewayRecord("002:125", StartStopData(kTgStart, {5, 170}), false);
    EXPECT_EQ(r[1], 0x22);
    // The address goes out low byte first: 2 * 128 + 125 = 381 = 0x017D, so byte 5 is 0x7D and
    // byte 6 is 0x01.
    EXPECT_EQ(r[5] | (r[6] << 8), 2 * 128 + 125);
    EXPECT_EQ(r[8], 33);
    EXPECT_EQ(r[9], 0);
    // Five lead bytes, the count of log numbers, then one byte per number. Start, stop and delete
    // are told apart by the first byte.
    EXPECT_EQ(DataOf(r), (std::vector<uint8_t>{0x3F, 0x80, 0x00, 0xFF, 0xFF, 2, 5, 170}));
    // Byte 9 follows the last argument: 0 for false, 1 for true.
    EXPECT_EQ(MakeGatewayRecord("002:125", StatusReadData(), true)[9], 1);
    EXPECT_EQ(StartStopData(kTgStop, {1})[0], 0x5F);
    EXPECT_EQ(DeleteData(9), (std::vector<uint8_t>{0xBF, 0x80, 0x00, 0xFF, 0xFF, 1, 9}));
    EXPECT_EQ(SetupReadData(7), (std::vector<uint8_t>{0x7F, 0x80, 0x01, 0xFF, 0xFF, 7}));
    // At most 109 numbers in one telegram.
    std::vector<uint16_t> many(150, 3);
    // Of the 150 numbers 109 are kept, so the size is 5 lead bytes + 1 count byte + 109 = 115.
    EXPECT_EQ(StartStopData(kTgStart, many).size(), 6u + 109u);
}

TEST(HistdefTelegrams, SetupBody) {
    GatewayLogSetup s{};
    std::strcpy(s.controller, "002:017");
    s.logNo = 12;
    s.interval = 300;  // seconds
    s.gatewayPeriod = 1440;
    s.diskPeriod = 2880;
    std::strcpy(s.name, "Cold room");
    // The two literals join to 12 characters plus the terminator, 13 bytes, with nothing between
    // the id and "1.20". SetupData has to split them: the checks below find each as a terminated
    // string of its own, at offsets 24 and 33.
    std::memcpy(s.controllerId, "ZRC03001" "1.20", 13);
    s.paramCount = 2;
    s.params[0][0] = 1, s.params[0][1] = 2, s.params[0][2] = 3, s.params[0][3] = 250;
    s.params[1][0] = 4, s.params[1][1] = 5, s.params[1][2] = 6, s.params[1][3] = 0x1F8;  // low byte
    const std::vector<uint8_t> d = SetupData(s);
    // 31 + 9 = 40 bytes come before the parameters, which take four bytes each: 40 + 4 * 2 = 48.
    ASSERT_EQ(d.size(), 31u + 9u + 4u * 2u);
    const std::vector<uint8_t> lead(d.begin(), d.begin() + 14);
    // The interval of 300 seconds is sent as 5 minutes and the disk period of 2880 as 48, a
    // sixtieth. The gateway period of 1440 goes out unscaled as 0x05A0, low byte first.
    EXPECT_EQ(lead, (std::vector<uint8_t>{0x9F, 0x80, 0x01, 0xFF, 0xFF, 12, 17, 2, 5, 0, 0xA0, 0x05, 48, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[14])), "Cold room");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[24])), "ZRC03001");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[33])), "1.20");
    EXPECT_EQ(d[39], 2);
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 40, d.end()), (std::vector<uint8_t>{1, 2, 3, 250, 4, 5, 6, 0xF8}));
    // A food-safety log keeps its interval in minutes.
    s.foodSafety = 1;
    s.interval = 15;
    const std::vector<uint8_t> f = SetupData(s);
    // The food-safety flag turns byte 7 from 2 into 3, and the interval of 15 is no longer divided
    // by 60.
    EXPECT_EQ(f[7], 3);
    EXPECT_EQ(f[8], 15);
}

TEST(HistdefTelegrams, ReturnCodesAndTheirResults) {
    struct Case {
        int code, result;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, ""},
        {31, 2, "Log allready defined."},
        {32, 2, "Log does not exist."},
        {33, 1, "Incorrect log-type."},
        {34, 2, "Max. number of logs exceeded."},
        {35, 2, "Insufficient memory in ZRA."},
        {36, 1, "ZRC type incorrect."},
        {37, 1, "ZRC not active on Torlink."},
        {38, 1, "Incorrect Log interval."},
        {39, 1, "Too Many parameters."},
        {77, 1, "Unknown ZRA return code. Number: 77"},
    };
    // Expected after the text of each code whose result is 2; codes with result 1 have the bare
    // text.
    const std::string again = "\nZRA log setup has been changed by another user since last upload."
                              "\nLog setup must be uploaded again before you can continue.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ReturnCodeResult(c.code), c.result);
        if (c.code == 0) continue;
        EXPECT_EQ(ReturnCodeMessage(c.code), std::string(c.text) + (c.result == 2 ? again : ""));
    }
}

// The memory is sample size times number of samples, plus 4. Type 248 takes 1 byte a sample, type
// 1 takes 2 and type 250 takes 4. In the second row 300 seconds are 5 minutes, so 1440 / 5 = 288
// samples and 4 * 288 + 4 = 1156 bytes. The last row shows an interval of 0 counting as one
// minute.
TEST(HistdefTelegrams, ParameterLogRam) {
    struct Case {
        int type, interval, period;
        bool food;
        int bytes;
    };
    const Case cases[] = {
        {248, 60, 1440, false, 1 * 1440 + 4},  // boolean, one sample a minute for a day
        {250, 300, 1440, false, 4 * 288 + 4},  // float every 5 minutes
        {1, 600, 1440, false, 2 * 144 + 4},
        {1, 10, 1440, false, 2 * 1440 + 4},  // below a minute counts as a minute
        {250, 15, 1440, true, 4 * 96 + 4},   // food safety: minutes
        {250, 0, 60, true, 4 * 60 + 4},
    };
    for (const Case& c : cases) EXPECT_EQ(ParameterLogRam(c.type, c.interval, c.period, c.food), c.bytes);
}

TEST(HistdefHelpers, AddressesKeysAndLogTypes) {
    uint8_t net = 0, node = 0;
    EXPECT_TRUE(ParseAddress("002:125", &net, &node));
    EXPECT_EQ(SystemAddressOf(net, node), 2 * 128 + 125);
    // Each part needs three digits: the two-digit "02" and the letter in "00a" are both refused.
    EXPECT_FALSE(ParseAddress("02:125", &net, &node));
    EXPECT_FALSE(ParseAddress("00a:125", &net, &node));
    char key[8];
    // Modes 0 and 1 replace the address by "255:255"; mode 2 keeps it. Seven characters and the
    // terminator just fill the key.
    KeyAddress(key, "002:125", 0);
    EXPECT_STREQ(key, "255:255");
    KeyAddress(key, "002:125", 1);
    EXPECT_STREQ(key, "255:255");
    KeyAddress(key, "002:125", 2);
    EXPECT_STREQ(key, "002:125");
    // The flag changes type 2 into 3 but leaves type 0 alone.
    EXPECT_EQ(LogTypeOf(2, true), 3);
    EXPECT_EQ(LogTypeOf(2, false), 2);
    EXPECT_EQ(LogTypeOf(0, true), 0);
    EXPECT_EQ(LogTypeOf(12, false), 12);
}

TEST(HistdefHelpers, DescriptionIdsAndPatterns) {
    // A dot followed by blanks is dropped, a dot followed by digits stays, and without a dot a
    // blank is put after the eighth character. A text shorter than that comes back unchanged.
    EXPECT_EQ(DescriptionIdText("ZRC03001.    "), "ZRC03001");
    EXPECT_EQ(DescriptionIdText("ZRC03001.12"), "ZRC03001.12");
    EXPECT_EQ(DescriptionIdText("ZRC03001120"), "ZRC03001 120");
    EXPECT_EQ(DescriptionIdText("ZRC0300"), "ZRC0300");
    EXPECT_TRUE(PatternMatch("00?:125", "002:125"));
    // A question mark stands for exactly one character and the whole text must match, so neither a
    // shorter text nor a mere beginning is accepted.
    EXPECT_FALSE(PatternMatch("00?:125", "002:12"));
    EXPECT_FALSE(PatternMatch("002", "002:125"));
    UnitFilter f{};
    // A plain number is padded with zeros on the left, while a star is spread into question marks
    // up to the full width, since PatternMatch compares texts of equal length. Blanks around the
    // id code are removed first.
    std::strcpy(f.network, "2");
    std::strcpy(f.node, "*");
    std::strcpy(f.idCode, " GATE* ");
    char net[8], node[8], id[18];
    MakePatterns(f, net, node, id);
    EXPECT_STREQ(net, "002");
    EXPECT_STREQ(node, "???");
    EXPECT_STREQ(id, "GATE????????????");
}

TEST(HistdefHelpers, StateLookup) {
    StateTable t{};
    // The rest of the table is zero, and a zero entry means no transition.
    t[1][3] = {2, 7};
    EXPECT_EQ(StateLookup(t, 1, 3).next, 2);
    EXPECT_EQ(StateLookup(t, 1, 3).action, 7);
    EXPECT_EQ(StateLookup(t, 1, 4).next, 1);  // no entry: the state stays
    EXPECT_EQ(StateLookup(t, 1, 4).action, 0);
    EXPECT_EQ(StateLookup(t, 0, 3).action, 0);
}

class HistdefFiles : public zrtest::SessionTest {};

TEST_F(HistdefFiles, FileCopyOntoAnExistingTarget) {
    const std::string src = program_file("a.DAT"), dst = program_file("b.DAT");
    std::string big(25001, 'x');
    // The different last byte shows up a copy that loses or repeats its tail.
    big[25000] = 'y';
    std::ofstream(src, std::ios::binary) << big;
    EXPECT_EQ(CopyFileBlocks(src.c_str(), dst.c_str()), -1);  // no target
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the copy. The old target is longer than the source (30000 against 25001 bytes), so the
    // comparison below also proves that no old bytes remain behind the copy.
    std::ofstream(dst, std::ios::binary) << std::string(30000, 'z');
    EXPECT_EQ(CopyFileBlocks(src.c_str(), dst.c_str()), 0);
    std::ifstream in(dst, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, big);
    EXPECT_EQ(CopyFileBlocks(program_file("none").c_str(), dst.c_str()), -1);
}

// Gateway logs 1 to 170 each have a slot of their own; nothing beyond the
// 170 slots is touched.
TEST(HistdefCollectionSlots, EveryGatewayLogHasItsOwnSlot) {
    ZRLOGCOL row{};
    std::memset(&row, 0, sizeof row);
    row.lNextTimeToCollect = 0x11223344;
    // All slots are written before the first is read back, so two slots sharing bytes would show
    // as a wrong value.
    for (int n = 1; n <= 170; ++n) ASSERT_TRUE(ZrlogcolSetTime(row, n, 1000 + n));
    for (int n = 1; n <= 170; ++n) EXPECT_EQ(ZrlogcolTime(row, n), 1000 + n);
    // The marker value proves that filling the slots leaves this field alone.
    EXPECT_EQ(row.lNextTimeToCollect, 0x11223344);
    EXPECT_FALSE(ZrlogcolSetTime(row, 171, 5));
    EXPECT_FALSE(ZrlogcolSetTime(row, 0, 5));
    // 1001 is the value of slot 1, the smallest one stored.
    EXPECT_EQ(ZrlogcolNextTime(row), 1001);
}

// The gateway stand-in's log memory: set-ups, start and stop, status.
TEST(HistdefGatewayStandIn, KeepsSetupsAndAnswersStatus) {
    zrtest::GatewayLogs g;
    GatewayLogSetup s{};
    std::strcpy(s.controller, "002:017");
    s.logNo = 170;
    s.interval = 60;
    std::strcpy(s.name, "L");
    GatewayRecord r = MakeGatewayRecord("002:125", SetupData(s), false);
    ASSERT_TRUE(g.Answer(r.data()));
    // Answer writes its reply into the record itself: the return code follows the five lead bytes
    // of the data, and the 32-bit check value comes right after it.
    EXPECT_EQ(r[19 + 5], 0);
    uint32_t check;
    std::memcpy(&check, &r[19 + 6], 4);
    EXPECT_EQ(check, g.check);
    // The record is built anew for each request, because the previous answer has overwritten it.
    r = MakeGatewayRecord("002:125", SetupData(s), false);
    g.Answer(r.data());
    EXPECT_EQ(r[19 + 5], 31);  // defined already
    r = MakeGatewayRecord("002:125", StartStopData(kTgStart, {170}), false);
    g.Answer(r.data());
    EXPECT_EQ(r[19 + 5], 0);
    r = MakeGatewayRecord("002:125", StartStopData(kTgStart, {3}), false);
    g.Answer(r.data());
    EXPECT_EQ(r[19 + 5], 32);
    r = MakeGatewayRecord("002:125", StatusReadData(), true);
    g.Answer(r.data());
    const uint8_t* d = &r[19];
    EXPECT_EQ(d[7], 64);
    // Log 170 is j = 169: byte 9 + 42, bits 7 - 2 = 5 (defined) and 4 (started).
    EXPECT_EQ(d[9 + 42], 0x30);
    // The 170 logs need 43 bytes, so the check value starts at 9 + 43 = 52.
    std::memcpy(&check, d + 52, 4);
    EXPECT_EQ(check, g.check);
}

}  // namespace
