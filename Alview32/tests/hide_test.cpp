// Hiding state changes: the suppressed mark, the user's right and the event log.
#include "AlviewFixture.h"

#include "EVENTLOG.h"

namespace {

using avtest::WaitFor;

class Hiding : public avtest::Alview {
protected:
    void SignOnWithRight(bool right) {
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG_iFktAutTb"));  // the rights of an earlier sign-on
        ZRTBRUG u{};
        std::strcpy(u.szBrugNavn, "Operator");
        std::strcpy(u.szBrugInit, "OPR");
        GetTimeStamp(u.dtLogon);
        u.iFktAutTb[kHideFunctionRight] = right ? 1 : 0;
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &u, sizeof u), 0);
    }
    std::string Count(const std::string& sql) { return db().rows(sql).at(0).at(0); }
    CAlarmHistoryDlg* Open() {
        Start("ALARMLIST");
        EXPECT_TRUE(Read(&Av().historyDlg));
        avtest::Serve(50);
        return History();
    }
};

// Three selected rows of single events hidden in a view that leaves hidden
// alarms out: all three leave the list although the indexes move, the
// table holds the marks, each change is in the event log with the user, and
// a new reading leaves them out.
TEST_F(Hiding, SelectedRowsLeaveTheListAndAreLogged) {
    AddAlarms(5, 0);
    SignOnWithRight(true);
    ASSERT_TRUE(db().exec("DELETE FROM EVENTLOG"));
    CAlarmHistoryDlg* h = Open();
    ASSERT_EQ(h->list.GetItemCount(), 5);
    for (int i : {0, 2, 4}) h->list.Select(i, true);
    SendMessage(h->hwnd, AV_SELECTION, 0, 0);
    ASSERT_EQ(Text(h->hwnd, IDC_HIDE), "&Hide");
    SendMessage(h->hwnd, WM_COMMAND, IDC_HIDE, 0);
    for (const std::string& b : boxes) ADD_FAILURE() << b;
    EXPECT_EQ(h->list.GetItemCount(), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ALARLIST WHERE bAlarmSuppressed = 1"), "3");
    EXPECT_EQ(Text(h->hwnd, IDC_STATUS), "Hidden alarms");
    const auto events = db().rows("SELECT byEventType, szBrugInit, szEventTxt FROM EVENTLOG");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0][0], "16");
    EXPECT_EQ(events[0][1], "OPR");
    EXPECT_EQ(events[0][2].rfind("Hiding alarms\n012:034 2.", 0), 0u) << events[0][2];
    EXPECT_NE(events[0][2].find("High temperature"), std::string::npos);
    ConfirmViews(h);  // read again
    avtest::Serve(50);
    ASSERT_TRUE(Read(&Av().historyDlg));
    EXPECT_EQ(h->list.GetItemCount(), 2);
}

// In a view that shows hidden alarms the rows stay and only their mark
// changes; shown again, the mark goes. Rows holding both events are never
// changed.
TEST_F(Hiding, MarksInAViewThatShowsThemAndRowsWithBothEvents) {
    AddAlarms(4, 3);  // occurrences 0 and 3 with their cancel: rows of both events
    SignOnWithRight(true);
    WritePrivateProfileString("Krit", "SuppressedAlarms", "1", AlviewIni().c_str());
    CAlarmHistoryDlg* h = Open();
    ASSERT_EQ(h->list.GetItemCount(), 4);
    auto both = [&](int i) {
        return (h->list.GetItemFlags(i) & (ITEM_ACTIVE | ITEM_CANCELLED)) == (ITEM_ACTIVE | ITEM_CANCELLED);
    };
    for (int i = 0; i < 4; ++i) h->list.Select(i, true);
    SendMessage(h->hwnd, WM_COMMAND, IDC_HIDE, 0);
    for (const std::string& b : boxes) ADD_FAILURE() << b;
    EXPECT_EQ(h->list.GetItemCount(), 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ALARLIST WHERE bAlarmSuppressed = 1"), "2");
    for (int i = 0; i < 4; ++i) EXPECT_EQ((h->list.GetItemFlags(i) & ITEM_HIDDEN) != 0, !both(i)) << i;

    for (int i = 0; i < 4; ++i)
        if (both(i)) h->list.Select(i, false);
    SendMessage(h->hwnd, AV_SELECTION, 0, 0);
    ASSERT_EQ(Text(h->hwnd, IDC_HIDE), "&Unhide");
    SendMessage(h->hwnd, WM_COMMAND, IDC_HIDE, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ALARLIST WHERE bAlarmSuppressed = 1"), "0");
    EXPECT_EQ(h->list.GetItemCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h->list.GetItemFlags(i) & ITEM_HIDDEN, 0u) << i;
}

// Without the right, or with nobody signed on, nothing is written.
TEST_F(Hiding, RefusedWithoutTheRight) {
    AddAlarms(2, 0);
    for (const bool signedOn : {true, false}) {
        SCOPED_TRACE(signedOn);
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
        if (signedOn) SignOnWithRight(false);
        CAlarmHistoryDlg* h = Open();
        h->list.Select(0, true);
        boxes.clear();
        SendMessage(h->hwnd, WM_COMMAND, IDC_HIDE, 0);
        EXPECT_EQ(boxes, std::vector<std::string>{"You have no right to hide or unhide alarms."});
        EXPECT_EQ(h->list.GetItemCount(), 2);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ALARLIST WHERE bAlarmSuppressed = 1"), "0");
        AlviewExit();
    }
}

}  // namespace
