// Rows of the alarm table merged into the list: the cancel found in the
// table, id codes with quotes, unaccepted lists, duplicates, the system
// manager's cancel and the same-second rule of active-only lists.
#include <cstring>
#include <string>

#include "AlarmRows.h"
#include "AlviewFixture.h"

namespace {

using avtest::Alview;

using avtest::Event;

class Merging : public Alview {
protected:
    void SetUp() override {
        Alview::SetUp();
        ASSERT_EQ(DbOpenC("ALARLIST", 0), 0);
    }
    void Store(const ALARLIST& r) {
        ALARLIST copy = r;
        ASSERT_EQ(DbInsertC("ALARLIST", 0, &copy, sizeof copy), 0);
    }
    // The row as the table gives it back (its texts in the stored form).
    ALARLIST Read(int alarmNo, int stat) {
        DbExRequest req{};
        req.iSqlMode = AlarListExTail;
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "WHERE byAlarmNo = %d AND byAlarmStat = %d", alarmNo, stat);
        ALARLIST row{};
        EXPECT_EQ(DbGetCEx("ALARLIST", 1, nullptr, 0, &row, sizeof row, 9, 0, &req), 0);
        return row;
    }
    CAlarmHistoryList list;
};

TEST_F(Merging, TheCancelIsLookedUpInTheTable) {
    // An id code with a quote: stored as O`Hare, shown so, and its cancel found.
    Store(Event(1, 1, "2026-12-01 10:00:00", 32, "O'Hare"));
    Store(Event(1, 0, "2026-12-03 08:30:00", 32, "O'Hare"));
    // Another unit's cancel of the same alarm number is no cancel of it.
    ALARLIST other = Event(2, 0, "2026-12-01 11:00:00");
    other.saSysAdr_byBusAdr = 35;
    Store(Event(2, 1, "2026-12-01 10:30:00"));
    Store(other);
    const ALARLIST a1 = Event(1, 1, "2026-12-01 10:00:00", 32, "O'Hare");
    ASSERT_EQ(list.AddAlarm(&a1, nullptr, 1), 0);
    const ALARLIST a2 = Event(2, 1, "2026-12-01 10:30:00");
    ASSERT_EQ(list.AddAlarm(&a2, nullptr, 1), 1);
    EXPECT_EQ(list.CellText(list.items[0], 1), "O`Hare");
    EXPECT_EQ(list.CellText(list.items[0], 9), "2026.12.03 08:30:00");
    EXPECT_EQ(list.CellText(list.items[0], 12), "46:30");
    EXPECT_EQ(list.CellText(list.items[1], 9), "");
    EXPECT_EQ(list.eventCount, 3);

    // The same cancel offered alone afterwards adds nothing.
    const ALARLIST c1 = Read(1, 0);
    EXPECT_EQ(list.AddAlarm(nullptr, &c1, 1), 0);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.eventCount, 3);
}

TEST_F(Merging, UnacceptedListsAndTheSystemManager) {
    ALARLIST accepted = Event(3, 0, "2026-12-01 12:00:00");
    std::strcpy(accepted.dtAKvitTid, "2026-12-01 12:05:00");
    std::strcpy(accepted.BrugInit, "OPR");
    Store(Event(3, 1, "2026-12-01 11:00:00"));
    Store(accepted);
    list.SetFilterSettings(false, true);
    const ALARLIST a3 = Event(3, 1, "2026-12-01 11:00:00");
    ASSERT_GE(list.AddAlarm(&a3, nullptr, 1), 0);
    EXPECT_FALSE(list.GetItemFlags(0) & ITEM_CANCELLED);  // an accepted cancel is not used

    // A system manager's alarm: its cancel has the same key text.
    list.SetFilterSettings(false, false);
    ALARLIST sm = Event(4, 1, "2026-12-01 09:58:30", 37);
    std::strcpy(sm.szFill, "key-7");
    ALARLIST smCancel = Event(4, 0, "2026-12-01 10:00:00", 37);
    std::strcpy(smCancel.szFill, "key-8");
    Store(smCancel);  // another key: not its cancel
    std::strcpy(smCancel.szFill, "key-7");
    std::strcpy(smCancel.dtAOpsTid, "2026-12-01 10:00:00");
    std::strcpy(smCancel.Value, "7.5");
    smCancel.byAlarmNo = 4;
    Store(smCancel);
    const int i = list.AddAlarm(&sm, nullptr, 1);
    ASSERT_GE(i, 0);
    EXPECT_EQ(list.CellText(list.items[i], 12), "0:01");
}

TEST_F(Merging, ActiveOnlyListsSkipWhatEndedInTheSameSecond) {
    Store(Event(5, 1, "2026-12-01 10:00:00", 35));
    Store(Event(5, 0, "2026-12-01 10:00:00", 35));
    list.SetFilterSettings(true, false);
    const ALARLIST a = Event(5, 1, "2026-12-01 10:00:00", 35);
    EXPECT_EQ(list.AddAlarm(&a, nullptr, 1), 0);  // left out, and the reading goes on
    EXPECT_EQ(list.GetItemCount(), 0);
    const ALARLIST later = Event(6, 1, "2026-12-01 10:00:00", 35);
    EXPECT_EQ(list.AddAlarm(&later, nullptr, 1), 0);  // no cancel: the first row
    EXPECT_EQ(list.GetItemCount(), 1);
}

// An unaccepted list shows only what is still to be accepted: a row whose
// events are all accepted already is left out (it could never leave the
// list by an acceptance), where the history list shows it.
TEST_F(Merging, AnUnacceptedListLeavesOutRowsWithNothingToAccept) {
    ALARLIST cancel = Event(9, 0, "2026-12-01 12:00:00");
    std::strcpy(cancel.dtAKvitTid, "2026-12-01 12:05:00");
    std::strcpy(cancel.BrugInit, "OPR");
    ALARLIST active = Event(10, 1, "2026-12-01 12:10:00");
    std::strcpy(active.dtAKvitTid, "2026-12-01 12:15:00");
    std::strcpy(active.BrugInit, "OPR");
    struct Case {
        const char* what;
        const ALARLIST *a, *c;
        uint32_t flags;
    };
    const Case cases[] = {
        {"an accepted cancel alone", nullptr, &cancel, ITEM_CANCELLED | ITEM_CANCEL_ACCEPTED},
        {"an accepted alarm without cancel", &active, nullptr, ITEM_ACTIVE | ITEM_ACTIVE_ACCEPTED},
    };
    for (const Case& c : cases) {
        CAlarmHistoryList history, unaccepted;
        unaccepted.SetFilterSettings(false, true);
        EXPECT_EQ(unaccepted.AddAlarm(c.a, c.c, 1), 0) << c.what;
        EXPECT_EQ(unaccepted.GetItemCount(), 0) << c.what;
        EXPECT_EQ(unaccepted.eventCount, 0) << c.what;
        ASSERT_EQ(history.AddAlarm(c.a, c.c, 1), 0) << c.what;
        const uint32_t events = ITEM_ACTIVE | ITEM_CANCELLED | ITEM_ACTIVE_ACCEPTED | ITEM_CANCEL_ACCEPTED;
        EXPECT_EQ(history.GetItemFlags(0) & events, c.flags) << c.what;
        EXPECT_EQ(history.eventCount, 1) << c.what;
    }
    // A row with an event still to accept is shown in both.
    ALARLIST open = Event(11, 0, "2026-12-01 12:20:00");
    CAlarmHistoryList unaccepted;
    unaccepted.SetFilterSettings(false, true);
    EXPECT_EQ(unaccepted.AddAlarm(nullptr, &open, 1), 0);
    EXPECT_EQ(unaccepted.GetItemCount(), 1);
}

// A cancel set on a row brings its acceptance with it: an accepted cancel
// shows its time and user and is not offered for acceptance again; one
// still to accept is offered.
TEST_F(Merging, ACancelSetOnARowKeepsItsAcceptance) {
    ALARLIST accepted = Event(12, 0, "2026-12-01 13:05:00");
    std::strcpy(accepted.dtAKvitTid, "2026-12-01 13:06:00");
    std::strcpy(accepted.BrugInit, "OPR");
    const ALARLIST open = Event(12, 0, "2026-12-01 13:05:00");
    struct Case {
        const char* what;
        const ALARLIST* cancel;
        bool acceptedFlag;
        const char* clearedBy;
    };
    const Case cases[] = {{"accepted", &accepted, true, "OPR"}, {"still to accept", &open, false, ""}};
    for (const Case& c : cases) {
        CAlarmHistoryList l;
        const ALARLIST a = Event(12, 1, "2026-12-01 13:00:00");
        ASSERT_EQ(l.AddAlarm(&a, nullptr, 1), 0) << c.what;  // no cancel stored
        ASSERT_TRUE(l.SetCancel(0, *c.cancel)) << c.what;
        EXPECT_EQ((l.GetItemFlags(0) & ITEM_CANCEL_ACCEPTED) != 0, c.acceptedFlag) << c.what;
        EXPECT_EQ(l.CellText(l.items[0], 11), c.clearedBy) << c.what;
        alrecv::AlarmCopy copy{};
        EXPECT_EQ(l.GetAcceptCopy(0, true, &copy), !c.acceptedFlag) << c.what;
        EXPECT_EQ(l.items[0].duration, 5) << c.what;
    }
}

// Two activations shown open: a new cancel closes both; a cancel that one
// row shows beside another is accepted in both; an active-only list drops
// only what the cancel ends.
TEST_F(Merging, NewCancelsAndAcceptancesReachEveryRowTheyConcern) {
    const ALARLIST first = Event(7, 1, "2026-12-01 10:00:00"), second = Event(7, 1, "2026-12-01 10:10:00");
    ASSERT_GE(list.AddAlarm(&first, nullptr, 1), 0);
    ASSERT_GE(list.AddAlarm(&second, nullptr, 1), 0);
    const ALARLIST cancel = Event(7, 0, "2026-12-01 10:20:00");
    list.ApplyCancel(cancel);
    EXPECT_EQ(list.CellText(list.items[0], 9), "2026.12.01 10:20:00");
    EXPECT_EQ(list.CellText(list.items[1], 9), "2026.12.01 10:20:00");
    EXPECT_EQ(list.eventCount, 4);

    alrecv::AlarmCopy copy{};
    copy.APrio = cancel.APrio;
    std::memcpy(copy.dtAOpsTid, cancel.dtAOpsTid, 20);
    copy.byNetAdr = 12, copy.byBusAdr = 34, copy.byBlockNo = 2, copy.byAlarmNo = 7, copy.byAlarmStat = 0;
    copy.byDeviceType = 32;
    std::strcpy(copy.dtAKvitTid, "2026-12-01 10:30:00");
    std::strcpy(copy.BrugInit, "OPR");
    list.ApplyAcceptance(list.FindItemForCopy(EventKeyOf(copy)), copy, false);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(list.GetItemFlags(i) & ITEM_CANCEL_ACCEPTED) << i;
        EXPECT_EQ(list.CellText(list.items[i], 11), "OPR") << i;
    }

    CAlarmHistoryList active;
    active.SetFilterSettings(true, false);
    const ALARLIST late = Event(8, 1, "2026-12-01 11:00:00");
    ASSERT_GE(active.AddAlarm(&late, nullptr, 1), 0);
    const ALARLIST early = Event(8, 0, "2026-12-01 10:59:00");
    EXPECT_FALSE(active.RemoveCancelledActive(early));  // ends an earlier activation
    EXPECT_TRUE(active.RemoveCancelledActive(Event(8, 0, "2026-12-01 11:05:00")));
    EXPECT_EQ(active.GetItemCount(), 0);
}

// A "#" unit's cancel is matched by the address its rows show; a copy finds
// its row by time unless any time will do; only the named system manager's
// row keeps its cancel alone.
TEST_F(Merging, CancelsByAddressAndCopiesByKey) {
    const uint32_t addr = (1u << 26) | (2u << 18) | (12u << 10) | 34u;
    ALARLIST a = Event(3, 1, "2026-12-01 10:00:00", '#');
    a.uVirAddr = addr;
    ASSERT_EQ(list.AddAlarm(&a, nullptr, 1), 0);
    EXPECT_EQ(list.items[0].addressText, std::string("01.002.012:0034"));
    ALARLIST other = Event(3, 0, "2026-12-01 10:30:00", '#');
    other.uVirAddr = addr + 1;  // another point of the same unit
    ALARLIST early = Event(3, 0, "2026-12-01 09:59:59", '#');
    early.uVirAddr = addr;
    EXPECT_FALSE(list.ApplyCancel(other));
    EXPECT_FALSE(list.ApplyCancel(early));
    ALARLIST cancel = other;
    cancel.uVirAddr = addr;
    EXPECT_TRUE(list.ApplyCancel(cancel));
    EXPECT_EQ(list.items[0].duration, 30);
    EXPECT_FALSE(list.SetCancel(0, cancel));  // it has its cancel
    EXPECT_EQ(list.eventCount, 2);

    // The copy of the cancel, with another priority: "#" rows ignore it.
    alrecv::AlarmCopy copy{};
    copy.APrio = 9;
    std::memcpy(copy.dtAOpsTid, cancel.dtAOpsTid, 20);
    copy.byNetAdr = 12, copy.byBusAdr = 34, copy.byBlockNo = 2, copy.byAlarmNo = 3, copy.byAlarmStat = 0;
    EXPECT_EQ(list.FindItemForCopy(EventKeyOf(copy)), 0);
    copy.byAlarmStat = 1;  // the active event has another time
    EXPECT_EQ(list.FindItemForCopy(EventKeyOf(copy)), -1);
    EXPECT_EQ(list.FindItemForCopy(EventKeyOf(copy), true), 0);
    const ALARLIST plain = Event(4, 1, "2026-12-01 11:00:00");
    ASSERT_EQ(list.AddAlarm(&plain, nullptr, 1), 1);
    copy.byAlarmNo = 4;
    std::memcpy(copy.dtAOpsTid, plain.dtAOpsTid, 20);
    EXPECT_EQ(list.FindItemForCopy(EventKeyOf(copy)), -1);  // priority 9 is not this row's
    copy.APrio = plain.APrio;
    EXPECT_EQ(list.FindItemForCopy(EventKeyOf(copy)), 1);

    // A system manager's alarm with its stored cancel, still to be accepted.
    ALARLIST sm = Event(5, 1, "2026-12-01 12:00:00", '%');
    std::strcpy(sm.szFill, "K1");
    ALARLIST smCancel = Event(5, 0, "2026-12-01 12:10:00", '%');
    std::strcpy(smCancel.szFill, "K1");
    Store(smCancel);
    const int i = list.AddAlarm(&sm, nullptr, 1);
    ASSERT_EQ(i, 2);
    ASSERT_EQ(list.GetItemFlags(i) & (ITEM_ACTIVE | ITEM_CANCELLED), ITEM_ACTIVE | ITEM_CANCELLED);
    alrecv::AlarmCopy accepted{};
    accepted.byNetAdr = 12, accepted.byBusAdr = 34, accepted.byBlockNo = 2, accepted.byAlarmNo = 5;
    accepted.byAlarmStat = 1, accepted.byDeviceType = '%';
    std::strcpy(accepted.szFill, "K2");  // another alarm of that manager
    EXPECT_TRUE(list.KeepCancelOnly(i, accepted));
    EXPECT_TRUE(list.GetItemFlags(i) & ITEM_ACTIVE);
    std::strcpy(accepted.szFill, "K1");
    EXPECT_TRUE(list.KeepCancelOnly(i, accepted));
    EXPECT_EQ(list.GetItemFlags(i), static_cast<uint32_t>(ITEM_CANCELLED));
    EXPECT_EQ(list.items[i].active.dtAOpsTid[0], 0);
}

}  // namespace
