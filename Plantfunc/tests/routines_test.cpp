// The type table, the gateway telegrams and the overview's rules, without a
// database or another process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <tuple>

#include "FieldbusRequest.h"
#include "Plantfunc.h"
#include "ParamPicker.h"
#include "YearlySchedule.h"
#include "zrplatform/commdlg.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/msgbox.h"

#include <string>
#include <vector>

namespace {

// Most tests here run a table of cases through functions that work on plain values: type lookups,
// telegram bytes, button states, dates and selections. The telegram tests build a record first and
// then alter bytes in it to play the gateway's answer. The file dialog tests instead register
// handlers that answer the message boxes and operate the dialog while the call under test is
// running. The date test changes the time zone of the whole process and has to undo that at its
// end.
TEST(McfTypes, CommandSetsRereadSlotsAndLookups) {
    struct Case {
        int type;
        std::vector<uint8_t> sent, reread;
    };
    // The sent set has four places, with 0 in the unused ones, while the reread list holds just
    // the slots to read. One cannot be derived from the other: type 0 sends 0 in its first place
    // but rereads slot 1, and type 4 sends 1 and 2 but rereads all four.
    const Case cases[] = {
        {0, {0, 2, 3, 4}, {1, 2, 3, 4}}, {1, {1, 0, 0, 0}, {1}},       {2, {1, 2, 0, 0}, {1, 2}},
        {3, {1, 0, 0, 0}, {1}},          {4, {1, 2, 0, 0}, {1, 2, 3, 4}}, {5, {1, 2, 0, 0}, {1, 2}},
        {6, {1, 2, 0, 0}, {1, 2}},       {7, {1, 2, 3, 0}, {1, 2, 3}}, {8, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        uint8_t slots[4];
        ASSERT_TRUE(GetMcfTypeCommandSet(c.type, slots));
        EXPECT_EQ(std::vector<uint8_t>(slots, slots + 4), c.sent);
        std::vector<uint8_t> reread;
        ASSERT_TRUE(GetMcfRereadSlots(c.type, reread));
        EXPECT_EQ(reread, c.reread);
    }
    uint8_t slots[4];
    EXPECT_FALSE(GetMcfTypeCommandSet(9, slots));
    // 0x108 & 0xFF is 8, so the higher bits do not hide a known type.
    EXPECT_EQ(FindMcfTypeIndex(0x108), 8);  // only the low byte counts
    EXPECT_FALSE(IsKnownMcfType(9));
    EXPECT_EQ(GetMcfTypeSetupSize(8), 5568);
    EXPECT_TRUE(IsMcfScheduleType(0));
    EXPECT_FALSE(IsMcfScheduleType(1));
    EXPECT_EQ(GetMcfTypeMaxRefs(3, 1), 1);
    EXPECT_EQ(GetMcfTypeMaxRefs(4, 0), 0x07);

    const McfIoRequirements r = GetMcfIoRequirements(1, true, {1, 2});
    EXPECT_EQ(r.mcParType, 4);
    EXPECT_EQ(r.parTypes, std::vector<uint8_t>{248});
    EXPECT_EQ(r.autoLimit, 1);
    EXPECT_EQ(r.scope, 2);
    EXPECT_EQ(r.maxParamRefs, 1);
    EXPECT_EQ(r.maxAutoRefs, 1);
    EXPECT_EQ(r.exclusive, 1);

    McfConfigBlock b{};
    // The filler shows which bytes the call leaves alone: a member still reading 0x77 afterwards
    // was not written.
    std::memset(&b, 0x77, sizeof b);
    ASSERT_TRUE(FillMcfConfigFromType(7, b));
    EXPECT_EQ(b.inputMask, 0x03);
    EXPECT_EQ(b.inputs[0][0], 1);
    EXPECT_EQ(b.inputs[0][1], 0x77);  // the counts stay the caller's
    EXPECT_EQ(b.outputMask, 0x03);
    EXPECT_EQ(b.settingsMask, 0x07);
    EXPECT_FALSE(FillMcfConfigFromType(12, b));
}

TEST(McfTypes, IdentityCheck) {
    EXPECT_EQ(McfIdChecksum(32, "abc"), 0x2EE5);
    // Both names share their first thirteen characters, so whatever follows the thirteenth must
    // not alter the checksum.
    EXPECT_EQ(McfIdChecksum(32, "ABCDEFGHIJKLMxyz"), McfIdChecksum(32, "ABCDEFGHIJKLM"));
    EXPECT_NE(McfIdChecksum(33, "abc"), McfIdChecksum(32, "abc"));
    // The part before the colon is multiplied by 128 and the part after it added: 1536 + 125 =
    // 1661.
    EXPECT_EQ(SystemAddressFromText("012:125"), 12 * 128 + 125);
}

TEST(McfTelegrams, RecognisesByCodeBlockValueAndIndex) {
    struct Case {
        uint8_t d[5];
        int command, index;
    };
    // Where a 0x10 or 0x12 block is recognised, the low four bits of the fifth byte are the index:
    // 0x28 gives 8 and 0x84 gives 4. The high bits help to choose the command, as 0x21 and 0x41
    // after the same four bytes give 23 and 25.
    const Case cases[] = {
        {{0x60, 0x80, 0x10, 1, 0x28}, 12, 8},   // automatic input 8
        {{0x60, 0x80, 0x10, 1, 0x29}, 0, -1},   // past input 8
        {{0x80, 0x80, 0x12, 9, 0x21}, 0, -1},   // extended writes need a known type
        {{0x80, 0x80, 0x12, 8, 0x21}, 23, 1},
        {{0x80, 0x80, 0x12, 8, 0x41}, 25, 1},
        {{0x80, 0x80, 0x10, 3, 0x21}, 13, 1},   // not the configuration write
        {{0x80, 0x80, 0x10, 3, 0x00}, 11, 0},
        {{0x60, 0x80, 0x10, 0, 0x84}, 30, 4},
        {{0x7C, 0x80, 0x01, 255, 255}, 1, 0},
        {{0xA0, 0x80, 0x01, 255, 255}, 91, 0},
        {{0x20, 0x80, 0xFF, 255, 255}, 70, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The preset differs from every expected index, so a call that recognises the telegram but
        // forgets to store an index of 0 is noticed.
        uint8_t index = 0xEE;
        EXPECT_EQ(IdentifyMcfTelegram(c.d, nullptr, &index), c.command);
        // An index of -1 marks the cases where no command is found and the index is not looked at.
        if (c.index >= 0) {
            EXPECT_EQ(index, c.index);
        }
    }
}

TEST(McfTelegrams, BuildsTheRequestRecord) {
    uint8_t r[kMcfRecordSize] = {};
    // Afterwards the byte must be exactly 1, so the old upper bits may not survive when a record
    // is used again.
    r[9] = 0xFC;  // bits 2-7 are cleared
    ASSERT_TRUE(BuildMcfRequest(r, "012:125", 16, 4, 1, 3));
    EXPECT_EQ(r[1], 0x22);
    uint16_t dest;
    std::memcpy(&dest, r + 5, 2);
    EXPECT_EQ(dest, 12 * 128 + 125);
    EXPECT_EQ(r[8], 0x21);
    EXPECT_EQ(r[9], 1);
    int32_t length;
    // The length begins at the odd offset 11, so it is copied out instead of being read in place.
    std::memcpy(&length, r + 11, 4);
    EXPECT_EQ(length, 9);
    // The last argument, 3, comes back as the low four bits of 0x23.
    const uint8_t head[5] = {0x60, 0x80, 0x11, 1, 0x23};
    EXPECT_EQ(std::memcmp(r + kFieldbusHeaderSize, head, 5), 0);
    EXPECT_FALSE(BuildMcfRequest(r, "012:125", 5, 0, 0, 0));
}

TEST(McfTelegrams, JudgesWriteAnswers) {
    // Turns a request into an answer by overwriting its data part. The result code sits in byte 5
    // for commands from 70 up and in byte 6 below that, with the four-byte stamp from byte 7 in
    // both cases.
    auto answer = [](int command, uint8_t result, int32_t stamp) {
        std::vector<uint8_t> r(kMcfRecordSize, 0);
        BuildMcfRequest(r.data(), "012:125", command, 1, 1, command == 31 ? 2 : 0);
        uint8_t* d = r.data() + kFieldbusHeaderSize;
        (command >= 70 ? d[5] : d[6]) = result;
        std::memcpy(d + 7, &stamp, 4);
        return r;
    };
    int32_t stamp = 0;
    uint8_t code = 0xEE;
    // The return value has three outcomes: 0 for an accepted write, 2 for a refused one with the
    // reason in code, and 1 for a record that does not answer a write. The presets 0 and 0xEE make
    // sure that stamp and code really come from this call.
    EXPECT_EQ(JudgeMcfWriteAnswer(answer(31, 0, 4711).data(), &stamp, &code), 0);
    EXPECT_EQ(stamp, 4711);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(JudgeMcfWriteAnswer(answer(11, 16, 1).data(), &stamp, &code), 2);
    EXPECT_EQ(code, 16);
    EXPECT_EQ(JudgeMcfWriteAnswer(answer(70, 5, 1).data(), &stamp, &code), 2);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(JudgeMcfWriteAnswer(answer(10, 0, 1).data(), &stamp, &code), 1);  // a read is no write answer
}

McfListItem Item(uint8_t type, uint8_t number, uint16_t state) {
    McfListItem it;
    it.type = type;
    it.number = number;
    it.state = state;
    return it;
}

TEST(Overview, ButtonRules) {
    const std::vector<McfListItem> items = {Item(0, 1, kListStarted), Item(1, 2, 0), Item(8, 3, kListStarted),
                                            Item(9, 4, kListUnknown), Item(2, 5, kListError)};
    struct Case {
        const char* what;
        // These are positions in items, not function numbers: {2} picks the third entry, which is
        // function 3 of type 8.
        std::vector<int> selected;
        bool inStep;
        OverviewButtons want;
    };
    // A started schedule does not enable Stop and does not block Delete, whereas a started
    // optimiser does both. One entry of unknown type in the selection turns off Edit, Delete,
    // Start and Stop but leaves Print. Being out of step takes away New, Print and History even
    // with a valid selection.
    const Case cases[] = {
        // new, edit, delete, print, start, stop, history
        {"started schedule and a stopped function", {0, 1}, true, {true, false, true, true, true, false, false}},
        {"a started optimiser", {2}, true, {true, true, false, true, false, true, true}},
        {"an unknown type blocks", {1, 3}, true, {true, false, false, true, false, false, false}},
        {"a function in error cannot start", {4}, true, {true, true, true, true, false, false, false}},
        {"out of step", {1}, false, {false, true, true, false, true, false, false}},
        {"nothing selected", {}, true, {true, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OverviewButtons b = ComputeButtons(items, c.selected, c.inStep);
        EXPECT_EQ(std::vector<bool>({b.newFn, b.edit, b.del, b.print, b.start, b.stop, b.history}),
                  std::vector<bool>({c.want.newFn, c.want.edit, c.want.del, c.want.print, c.want.start, c.want.stop,
                                     c.want.history}));
    }
    std::vector<McfListItem> full;
    // With 105 functions in the list no number is left, so New is off and the search answers 0,
    // which is therefore no usable number.
    for (int n = 1; n <= 105; ++n) full.push_back(Item(1, static_cast<uint8_t>(n), 0));
    EXPECT_FALSE(ComputeButtons(full, {}, true).newFn);
    EXPECT_EQ(NextFreeFunctionNumber(full, 0), 0);
    EXPECT_EQ(NextFreeFunctionNumber(items, 6), 7);
    // The search starts after the given number and wraps round. Past 200 nothing is available, so
    // it goes on from the beginning, where 1 to 5 are taken and 6 is free.
    EXPECT_EQ(NextFreeFunctionNumber(items, 200), 6);
}

TEST(Overview, MemoryAndOfferedTypes) {
    EXPECT_EQ(UsedSpacePercent(0, 0), 0);
    EXPECT_EQ(UsedSpacePercent(65536, 16384), 75);
    GatewayMemory m;
    m.free = 1000;
    for (int t = 0; t < 9; ++t) m.limits[t] = 1;
    const std::vector<McfListItem> items = {Item(2, 1, 0)};
    // Type 0 (486 bytes) fits; type 2 (818) fits but its one place is taken.
    EXPECT_EQ(OfferedTypes(items, m), std::vector<uint8_t>{0});
    // 100 bytes are less than the 486 of type 0, so not even a schedule is offered.
    m.free = 100;
    EXPECT_TRUE(OfferedTypes(items, m).empty());
    // The header's conflict bit becomes the list's error bit; started and manual keep their
    // meaning.
    EXPECT_EQ(ListStateFromHeader(kHeaderStarted | kHeaderConflict | kHeaderManual),
              kListStarted | kListError | kListManual);
}

}  // namespace

TEST(FileDialog, RefusesInvalidNamesIgnoringBlanksAndFolders) {
    std::vector<std::string> boxes;
    // The handler answers each box with OK, so the test does not wait for a user, and keeps the
    // text for the checks below.
    zrm::ScopedMessageBoxHandler handler([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    LinkPlantfuncResources();
    const std::pair<const char*, bool> cases[] = {
        {"/home/zrm/GATE 01.MC", true},  // blanks do not count
        {"C:\\ZRA\\GATE01.MC", true},
        {"C:\\ZRA\\GA*E01.MC", false},
        {"D:GATE=01.MC", false},
        {"/home/zrm/TOOLONGNAME.MC", false},
    };
    for (const auto& [name, ok] : cases) EXPECT_EQ(IsAcceptedFileName(name), ok) << name;
    // (Without the text server its notice comes first.)
    std::vector<std::string> refusals;
    for (const std::string& b : boxes)
        if (b.find("This is not a valid filename.") != std::string::npos) refusals.push_back(b);
    // This has to be an assertion that ends the test, since refusals[0] is read next. The three
    // entries also prove that each bad name raised one refusal and the good ones none.
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_EQ(refusals[0], "GA*E01.MC\nThis is not a valid filename.");
}

// The save dialog asks again after a refused name and hands out the next one.
TEST(FileDialog, AsksAgainAfterARefusedName) {
    std::vector<std::string> boxes;
    zrm::ScopedMessageBoxHandler handler([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    LinkPlantfuncResources();
    int opened = 0;
    // The handler must be in place before RunFileDialog starts, as that call does not return until
    // the dialog has been answered. It types the bad name on the first opening and the good one
    // afterwards, so a count of 2 proves one repeat.
    zrm::driver::OnDialog dialog("Save As", [&](const zrm::driver::OpenedDialog& d) {
        ++opened;
        zrm::driver::set_field(d.dialog, zrm::kFileNameEdit, opened == 1 ? "/tmp/GA*E01.MC" : "/tmp/GATE01.MC");
        zrm::driver::click(d.dialog, IDOK);
    });
    std::string name = "GATE01.MC";
    // The filter is a list of null-separated strings ended by an empty one; the literal's own
    // terminator supplies that last null.
    ASSERT_TRUE(RunFileDialog(nullptr, false, "MC", name, 0, "Backup files (*.MC)\0*.MC\0"));
    EXPECT_EQ(opened, 2);
    // The name comes back with its folder, so just the last ten characters are compared.
    EXPECT_EQ(name.substr(name.size() - 10), "/GATE01.MC");
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const std::string& b) {
        return b == "GA*E01.MC\nThis is not a valid filename.";
    }));

    // Cancel gives nothing and leaves the name.
    zrm::driver::OnDialog cancel("Open", [](const zrm::driver::OpenedDialog& d) { zrm::driver::click(d.dialog, IDCANCEL); });
    std::string kept = "KEEP.MC";
    EXPECT_FALSE(RunFileDialog(nullptr, true, "MC", kept, 0, nullptr));
    EXPECT_EQ(kept, "KEEP.MC");
}

TEST(YearlySchedule, DatesWithoutZoneAndOverlaps) {
    // Wall-clock seconds whatever the process zone says.
    setenv("TZ", "EST5EDT", 1);
    // The C library takes up the changed TZ here. In EST5EDT a conversion through local time would
    // be five hours, or 18000 seconds, off in December.
    tzset();
    const CivilTime t{2024, 12, 20, 8, 0};
    const int32_t s = SecondsFromCivil(t);
    // 20 December 2024 is day 20077 after 1 January 1970: 20077 * 86400 + 8 * 3600 = 1734681600.
    EXPECT_EQ(s, 1734681600);
    const CivilTime back = CivilFromSeconds(s);
    EXPECT_EQ(std::make_tuple(back.year, back.month, back.day, back.hour, back.minute), std::make_tuple(2024, 12, 20, 8, 0));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    // 1900 is divisible by 100 but not by 400 and has no leap day; 2000 is divisible by 400 and
    // has one.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(kYearlyEventYear, 2), 28);

    auto p = [](CivilTime a, CivilTime b) { return ForcedPeriod{SecondsFromCivil(a), SecondsFromCivil(b), 1}; };
    // A period dated 1970 recurs every year, so this one also has to meet the 2025 dates below.
    const ForcedPeriod christmas = p({1970, 12, 24, 0, 0}, {1970, 12, 26, 23, 59});
    struct Case {
        ForcedPeriod other;
        bool overlaps;
    };
    // A dated period is tried against the event in each year it touches: November 2024 to January
    // 2026 contains two Christmases. Sharing the single minute 23:59 on the 26th already counts as
    // an overlap.
    const Case cases[] = {
        {p({2025, 12, 25, 10, 0}, {2025, 12, 25, 12, 0}), true},    // yearly event against a dated period
        {p({2024, 11, 1, 0, 0}, {2026, 1, 5, 0, 0}), true},         // across years
        {p({2025, 12, 27, 0, 0}, {2025, 12, 31, 0, 0}), false},
        {p({1970, 12, 26, 23, 59}, {1970, 12, 31, 0, 0}), true},    // ends included
        {p({1970, 12, 1, 0, 0}, {1970, 12, 31, 0, 0}), true},       // encloses it
        {p({1970, 12, 27, 0, 0}, {1970, 12, 28, 0, 0}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ForcedPeriodsOverlap(christmas, c.other), c.overlaps) << ForcedPeriodLine(c.other, ' ');
        // The yearly period may be either argument, so the answer must be the same with the two
        // swapped.
        EXPECT_EQ(ForcedPeriodsOverlap(c.other, christmas), c.overlaps);
    }
    // Later tests in this process would otherwise still run under EST5EDT.
    unsetenv("TZ");
    tzset();
}

TEST(ParameterPicker, SelectionAgainstTheSlotLimits) {
    LinkPlantfuncResources();
    McfIoRequirements req;
    req.maxAutoRefs = 2;
    req.maxParamRefs = 2;
    struct Case {
        IoSelection s;
        bool exclusive;
        int result;
        const char* message;
    };
    // The first two numbers count the selected automatic references and parameters, each limited
    // to 2 by req. One of each is refused only when exclusive is set. The undefined case gives its
    // result without a message, so callers must go by the result and not by the text.
    const Case cases[] = {
        {{3, 0}, false, kSelectionTooMany,
         "Number of selected ZRC's with automatic parameter selection support are 3.Max allowed number  are 2"},
        {{0, 3}, false, kSelectionTooMany, "Number of selected ZRC parameters are 3. Max allowed number  are 2"},
        {{1, 1}, true, kSelectionMixed, "Automatic and ZRC parameter based references must not be mixed."},
        {{1, 1}, false, kSelectionOk, ""},
        {{1, 0, true}, false, kSelectionAskAgain,
         "Some of the selected ZRC  references are automatically inserted.\nWould you like to check these parameters again ?"},
        {{1, 0, false, true}, false, kSelectionUndefined, ""},
        {{1, 0, false, false, true}, false, kSelectionErrors, "Parameter references with errors are selected."},
    };
    for (const Case& c : cases) {
        req.exclusive = c.exclusive;
        std::string message;
        EXPECT_EQ(CheckIoSelection(c.s, req, message), c.result) << c.message;
        EXPECT_EQ(message, c.message);
    }
    McfIoRequirements one;
    one.maxAutoRefs = 1;
    EXPECT_TRUE(SingleSelectionList(one));  // one automatic reference, no parameter
    one.maxParamRefs = 3;
    EXPECT_FALSE(SingleSelectionList(one));
    // Exclusive brings single selection back although three parameters are allowed.
    one.exclusive = 1;
    EXPECT_TRUE(SingleSelectionList(one));
}
