// Acceptance through the receiver stand-in (answers, refusals, both lists
// updated) and the printout to the spooler's PDF.
#include "AlviewFixture.h"

#include <zrplatform/print.h>

namespace {

using avtest::Rx;
using avtest::WaitFor;

class Accepting : public avtest::Alview {
protected:
    // The history and the unaccepted list over the same rows.
    void OpenBoth() {
        Start("ALARMLIST");
        ASSERT_TRUE(Read(&Av().historyDlg));
        PostMessage(Av().frame, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(Rx().window),
                    MAKELONG(0, REQ_SHOW_UNACCEPTED));
        ASSERT_TRUE(Read(&Av().unacceptedDlg));
    }
    int Find(CAlarmHistoryDlg* d, int alarmNo) {
        for (int i = 0; i < d->list.GetItemCount(); ++i)
            if (d->list.items[i].active.byAlarmNo == alarmNo || d->list.items[i].cancel.byAlarmNo == alarmNo) return i;
        return -1;
    }
    void Accept(CAlarmHistoryDlg* d) {
        SendMessage(d->hwnd, WM_COMMAND, IDC_ACCEPT, 0);
        avtest::Serve(50);
    }
};

TEST_F(Accepting, EventsGoOneByOneActiveFirstAndBothListsFollow) {
    AddAlarms(3, 2);  // alarms 0 and 2 have a cancel event
    OpenBoth();
    SignOn("OPR");
    CAlarmHistoryDlg* h = History();
    CAlarmHistoryDlg* u = Unaccepted();
    ASSERT_EQ(h->list.GetItemCount(), 3);
    ASSERT_EQ(u->list.GetItemCount(), 3);
    const int i = Find(h, 2);
    ASSERT_EQ(h->list.GetItemFlags(i) & (ITEM_ACTIVE | ITEM_CANCELLED), ITEM_ACTIVE | ITEM_CANCELLED);
    h->list.Select(i, true);
    Accept(h);
    ASSERT_EQ(Rx().accepted.size(), 2u);
    EXPECT_EQ(Rx().accepted[0].byAlarmStat, 1);  // the active event first
    EXPECT_EQ(Rx().accepted[1].byAlarmStat, 0);
    EXPECT_EQ(Rx().accepted[0].byAlarmNo, 2);
    EXPECT_STREQ(Rx().accepted[0].BrugInit, "RCV");
    EXPECT_EQ(Rx().ends, 1);
    const int j = Find(h, 2);
    EXPECT_EQ(h->list.GetItemFlags(j) & (ITEM_ACTIVE_ACCEPTED | ITEM_CANCEL_ACCEPTED),
              ITEM_ACTIVE_ACCEPTED | ITEM_CANCEL_ACCEPTED);
    EXPECT_STREQ(h->list.items[j].active.BrugInit, "RCV");  // what the receiver stored
    // The unaccepted list lost the alarm that has nothing left to accept.
    EXPECT_EQ(u->list.GetItemCount(), 2);
    EXPECT_EQ(Find(u, 2), -1);

    // Nothing left to accept: no request at all.
    Rx().accepted.clear();
    h->list.Select(j, true);
    Accept(h);
    EXPECT_TRUE(Rx().accepted.empty());
    EXPECT_EQ(Rx().ends, 1);

    // In the unaccepted list every selected row leaves; none is skipped.
    for (int k = 0; k < u->list.GetItemCount(); ++k) u->list.Select(k, true);
    Accept(u);
    EXPECT_EQ(Rx().accepted.size(), 3u);  // alarm 0: active and cancel; alarm 1: active
    EXPECT_EQ(u->list.GetItemCount(), 0);
    EXPECT_EQ(h->list.GetItemFlags(Find(h, 1)) & ITEM_ACTIVE_ACCEPTED, static_cast<uint32_t>(ITEM_ACTIVE_ACCEPTED));
    EXPECT_TRUE(boxes.empty());
}

// A system manager's alarm whose active event is accepted stays as its
// cancel alone and moves in the list; the walk goes on over every selected row.
TEST_F(Accepting, TheWalkOverSystemManagerAlarmsSkipsNoSelectedEvent) {
    AddAlarms(3, 1, "0000-00-00 00:00:00", '%');
    OpenBoth();
    SignOn("OPR");
    CAlarmHistoryDlg* u = Unaccepted();
    ASSERT_EQ(u->list.GetItemCount(), 3);
    for (int k = 0; k < 3; ++k) u->list.Select(k, true);
    Accept(u);
    EXPECT_EQ(Rx().accepted.size(), 6u);  // the active and the cancel event of each
    EXPECT_EQ(u->list.GetItemCount(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Accepting, RefusalsAndMissingPeersStopIt) {
    AddAlarms(2, 0);
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    CAlarmHistoryDlg* h = History();
    for (int k = 0; k < 2; ++k) h->list.Select(k, true);
    // Nobody signed on: nothing is sent, no message.
    Accept(h);
    EXPECT_TRUE(Rx().accepted.empty());
    EXPECT_TRUE(boxes.empty());

    SignOn("OPR");
    struct Case {
        WORD low;
        UINT code;
        std::vector<std::string> texts;
    };
    for (const Case& c :
         {Case{1, 2061, {"Server could not accept alarm. Stop !"}},
          Case{11111, 2067, {"SC-617 is not accessible!"}},
          Case{11112, 2067, {"The alarm cannot be cleared!"}},
          Case{5, 2067,
               {"You are not an authorized user! Please Update Account number and AuthCode in Plant Archive.",
                "Server could not accept alarm. Stop !"}}}) {
        boxes.clear();
        Rx().refuse = c.low;
        Rx().refuseWith = c.code;
        const int ends = Rx().ends;
        Accept(h);
        EXPECT_EQ(boxes, c.texts) << c.low;
        EXPECT_EQ(Rx().ends, ends + 1);  // the second row is not sent
        EXPECT_EQ(h->list.GetItemFlags(0) & ITEM_ACTIVE_ACCEPTED, 0u);
    }
    // The receiver does not answer the search.
    Rx().refuse = 0;
    Rx().answer = false;
    boxes.clear();
    Accept(h);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Accept not possible. Alarm server does not answer"}));
}

TEST_F(Accepting, PrintoutAsPdf) {
    AddAlarms(200, 3, "2026-12-02 08:00:00");
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    CAlarmHistoryDlg* h = History();
    ASSERT_EQ(h->list.GetItemCount(), 200);
    // Nobody signed on: question marks for the user.
    SendMessage(h->hwnd, WM_COMMAND, IDC_PRINT, 0);
    const auto jobs = zrm::print::jobs();
    ASSERT_FALSE(jobs.empty());
    const auto& job = jobs.back();
    EXPECT_EQ(job.document, "ALVIEW - alarm print");
    ASSERT_GE(job.pages.size(), 2u);
    // Every page is full up to the last 3 lines at most, and each starts with its header.
    for (size_t p = 0; p + 1 < job.pages.size(); ++p) EXPECT_GE(job.pages[p].size() + 4, job.pages[0].size());
    const std::string head = job.pages[0][0];
    EXPECT_EQ(head.substr(0, 57), "Alarm Report printed by             ???????????????????? ");
    EXPECT_NE(head.find("????????"), std::string::npos);
    EXPECT_NE(head.find("Page 1"), std::string::npos);
    EXPECT_EQ(job.pages[1][0].substr(0, 24), "Alarm Report printed by ");
    EXPECT_NE(job.pages[1][0].find("Page 2"), std::string::npos);
    EXPECT_EQ(job.pages[0][1], "Total  : 1990.01.01 -> 2038.01.01");
    // (The spool record keeps the text lines; empty lines leave no entry.)
    // The newest alarm (199, without a cancel event): its alarm and active lines.
    EXPECT_EQ(job.pages[0][2].substr(0, 15), "00.000.012:_034");
    EXPECT_NE(job.pages[0][2].find("High temperature, Cold room 3"), std::string::npos);
    EXPECT_EQ(job.pages[0][3].substr(0, 36), "    " + avtest::At(398) + "  ACTIVE     ");
    EXPECT_NE(job.pages[0][3].find("Accepted    2026-12-02 08:00:00 (OPR)"), std::string::npos);
    // A cancelled one: its cancel line with the duration comes before the active line.
    bool sawCancel = false;
    for (const auto& page : job.pages)
        for (const std::string& l : page)
            if (l.find("CANCELLED") != std::string::npos) {
                sawCancel = true;
                EXPECT_NE(l.find("<0:00>"), std::string::npos) << l;
            }
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(std::filesystem::exists(job.pdf));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h->hwnd, IDC_PRINT)));
}

TEST(PrintLines, OnlyCancelOnlyActiveAndNegativeDuration) {
    AlarmListItem it;
    std::strcpy(it.addressText, "00.000.001:0002");
    it.flags = ITEM_CANCELLED;
    std::memcpy(it.cancel.dtAOpsTid, "2026\0" "12\0" "24\0" "10\0" "00\0" "00", 20);
    std::strcpy(it.cancel.szAlarmTxt, "Low");
    auto lines = AlarmPrintLines(it);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "    2026-12-24 10:00:00  CANCELLED   (0)            ");
    it.flags = ITEM_ACTIVE | ITEM_CANCELLED;
    it.active = it.cancel;
    it.active.byAlarmStat = 3;
    std::memcpy(it.active.dtAOpsTid, "2026\0" "12\0" "24\0" "11\0" "00\0" "00", 20);  // after the cancel
    lines = AlarmPrintLines(it);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "    2026-12-24 10:00:00  CANCELLED   (0)            ");  // blank duration
    EXPECT_EQ(lines[2], "    2026-12-24 11:00:00  ACTIVE      (3)");
    it.flags = ITEM_ACTIVE;
    EXPECT_EQ(AlarmPrintLines(it).size(), 2u);
}

}  // namespace
