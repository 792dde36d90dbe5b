// The schedule references of a slot on MCDEF: names and conflict marks,
// saving only what changed, the gateway's yearly schedules added once,
// refreshing an edited schedule; the picker writes into the editor's slot.
#include <gtest/gtest.h>

#include "EditorDbTest.h"
#include "PlantfuncTest.h"
#include "ScheduleList.h"
#include "YearlySchedule.h"
#include "zrplatform/dialog_driver.h"

namespace {

using namespace plantfunctest;
using zrm::driver::OpenedDialog;

// The tests put function headers and reference rows into MCDEF, load or fill a CScheduleList and
// compare both its display texts and the rows found after saving. Changes stay in memory until a
// save call. The picker tests run the real dialog through a handler that selects, clicks or reads
// a button while it is open, and then look at the list it was given.
class PlantfuncScheduleList : public EditorDbTest {
protected:
    static std::vector<std::string> Texts(const CScheduleList& l) {
        std::vector<std::string> out;
        for (const auto& e : l.Entries()) out.push_back(e.text);
        return out;
    }
    // Reads the schedule rows of function 9 in all its slots, ordered by slot and then reference,
    // as "reference/flags". A save that touches the wrong slot therefore shows up too.
    std::vector<std::string> StoredRefs() {
        std::vector<std::string> out;
        for (const auto& r : db().rows("SELECT byIORef, wValue FROM MCDEF WHERE byMCFNo = 9 AND bySlotType = 3 "
                                       "ORDER BY bySlotNo, byIORef"))
            out.push_back(r[0] + "/" + r[1]);
        return out;
    }
};

TEST_F(PlantfuncScheduleList, ConflictsAreMarkedAndOnlyTheRemovedRowIsDeleted) {
    Header(2, 0, "Holidays");
    Header(6, 1, "Cabinets on");
    // Just function 2 is a valid target: 4 has no header and 6 exists but is of type 1, which is
    // not a schedule.
    for (uint8_t ref : {2, 4, 6}) Insert(RefRow(9, kSlotSchedules, 2, ref));
    Insert(RefRow(9, kSlotSchedules, 2, 7, kRefScheduleMissing));
    Insert(RefRow(9, kSlotSchedules, 1, 2));  // another slot

    CScheduleList l;
    ASSERT_TRUE(l.LoadReferences(9, 2));
    EXPECT_EQ(Texts(l), (std::vector<std::string>{" \t002\tHolidays", "!\t004\tUnknown function",
                                                   "!\t006\tFunction is not a Schedule", "!\t007\tUnknown function"}));
    EXPECT_FALSE(l.AllReferencesValid());
    // The argument is a function number and the result a zero-based position, so function 6 is
    // found at 2.
    EXPECT_EQ(l.FindReference(6), 2);
    EXPECT_EQ(l.FindReference(3), -1);
    uint8_t number = 0;
    bool flagged = true;
    ASSERT_TRUE(l.GetEntry(0, number, flagged));
    EXPECT_EQ(number, 2);
    EXPECT_FALSE(flagged);
    EXPECT_FALSE(l.GetEntry(4, number, flagged));

    // All but reference 4.
    CScheduleList kept;
    ASSERT_TRUE(kept.CopyFrom(l, true, false));
    CScheduleList without;
    std::vector<CScheduleList::Entry> entries = kept.Entries();
    // The low byte of data is the function number, and the first character of the text tells
    // whether the entry carries a conflict mark.
    for (const auto& e : entries)
        if ((e.data & 0xFF) != 4) without.AddEntry(e.text[0] == '!', "", static_cast<uint8_t>(e.data), 0);
    EXPECT_TRUE(without.GetChanged());
    ASSERT_TRUE(without.SaveReferences(9, 2));
    // Kept rows are not rewritten: reference 7 still carries its flag.
    EXPECT_EQ(StoredRefs(), (std::vector<std::string>{"2/0", "2/0", "6/0", "7/32"}));
    // A second save of the same list must neither add nor remove rows.
    ASSERT_TRUE(without.SaveReferences(9, 2));
    EXPECT_EQ(StoredRefs(), (std::vector<std::string>{"2/0", "2/0", "6/0", "7/32"}));

    // A new reference is inserted with its other bytes 0.
    without.AddEntry(false, "", 11, 0);
    ASSERT_TRUE(without.SaveReferences(9, 2));
    EXPECT_EQ(StoredRefs(), (std::vector<std::string>{"2/0", "2/0", "6/0", "7/32", "11/0"}));

    without.SetChanged(false);
    // Clear reports a change only if it removed something, hence the second round on the emptied
    // list.
    without.Clear();
    EXPECT_TRUE(without.GetChanged());
    without.SetChanged(false);
    without.Clear();
    EXPECT_FALSE(without.GetChanged());  // nothing was there
}

TEST_F(PlantfuncScheduleList, FillListsEachYearlyScheduleOnceAndRefreshKeepsThePlace) {
    Header(2, 0, "Holidays");
    Header(3, 0, "Summer");
    Header(5, 3, "Lights");
    Header(8, 0, "Winter");
    CScheduleList source;
    source.AddEntry(false, "Holidays", 2, 0);
    CScheduleList l;
    ASSERT_TRUE(l.FillWithSchedules(source, true));
    // Function 2 is in both the source and the table but is listed once, and function 5 is left
    // out because its type is not 0. Only the entry taken from the source is selected.
    EXPECT_EQ(Texts(l), (std::vector<std::string>{" \t002\tHolidays", " \t003\tSummer", " \t008\tWinter"}));
    EXPECT_TRUE(l.Entries()[0].selected);
    EXPECT_FALSE(l.Entries()[1].selected);

    // Schedule 3 renamed by its editor.
    ASSERT_TRUE(db().exec("DELETE FROM MCDEF WHERE byMCFNo = 3"));
    Header(3, 0, "Autumn");
    // The name is read again from the table, the entry stays at position 1 and becomes selected.
    ASSERT_TRUE(l.RefreshEntry(3));
    EXPECT_EQ(l.Entries()[1].text, " \t003\tAutumn");
    EXPECT_TRUE(l.Entries()[1].selected);
    EXPECT_FALSE(l.RefreshEntry(4));  // no such function: reported
    EXPECT_FALSE(boxes_.empty());
}

// The picker's choice lands in the slot the editor's list was loaded from.
TEST_F(PlantfuncScheduleList, PickerWritesIntoTheSlotOfTheEditorsList) {
    Header(2, 0, "Holidays");
    Header(3, 0, "Summer");
    McfRefList list;
    const uint8_t slot3[4] = {3, 0, 0, 0};
    ASSERT_TRUE(list.Load(9, kSlotSchedules, slot3));
    zrm::driver::OnDialog picker(IDD_SELECTSCHEDULE, [&](const OpenedDialog& d) {
        // Position 1 in the list box is "Summer", function 3.
        SendDlgItemMessage(d.dialog, IDC_SS_LIST, LB_SETSEL, TRUE, 1);
        zrm::driver::click(d.dialog, IDOK);
    });
    // The last argument is 1, yet the row must go to slot 3, because the slot is taken from the
    // loaded list.
    EXPECT_EQ(RunSelectSchedule(nullptr, "Schedules", 4, "012:125", list, 9, 1), IDOK);
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].bySlotNo, 3);
    ASSERT_TRUE(list.Save(9, kSlotSchedules, slot3));
    EXPECT_EQ(db().rows("SELECT bySlotNo, byIORef FROM MCDEF WHERE byMCFNo = 9").size(), 1u);
    EXPECT_EQ(db().rows("SELECT bySlotNo, byIORef FROM MCDEF WHERE byMCFNo = 9")[0],
              (std::vector<std::string>{"3", "3"}));
}

// New needs room for a yearly schedule and, while the calling function is
// not stored yet, for that function too.
TEST_F(PlantfuncScheduleList, NewCountsTheMemoryOfTheFunctionBeingCreated) {
    // g_Memory is shared by the whole process, so it is reset first. Five places for type 0 leave
    // the free space as the deciding limit.
    g_Memory = GatewayMemory{};
    g_Memory.limits[0] = 5;
    Header(2, 3, "Lights");
    const int room = GetMcfTypeSetupSize(0) + GetMcfTypeSetupSize(3);
    std::vector<bool> enabled;
    zrm::driver::OnDialog picker(IDD_SELECTSCHEDULE, [&](const OpenedDialog& d) {
        // The button can be queried only while the dialog exists, so its state is collected here
        // and compared after the runs.
        enabled.push_back(IsWindowEnabled(GetDlgItem(d.dialog, IDC_SS_NEW)) != FALSE);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    McfRefList list;
    // Function 9 is not stored, so both sizes count: one byte short disables New and the exact sum
    // enables it. Function 2 already has its header, so the same short amount is enough for the
    // schedule alone.
    for (const auto& [memory, number] : {std::pair{room - 1, 9}, std::pair{room, 9}, std::pair{room - 1, 2}}) {
        g_Memory.free = memory;
        EXPECT_EQ(RunSelectSchedule(nullptr, "Schedules", 3, "012:125", list, static_cast<uint8_t>(number), 1),
                  IDCANCEL);
    }
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true}));  // function 2 is stored already
}

}  // namespace
