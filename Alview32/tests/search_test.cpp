// The alarm search over filled tables: each filter and the period, the
// pairing of cancelled alarms with their alarm, and active alarms only.
#include <algorithm>

#include "AlviewFixture.h"

namespace {

class Search : public avtest::Alview {
protected:
    void SetUp() override {
        Alview::SetUp();
        // Two units of network 12 and one of network 3, two sites and controllers.
        const char* rows[] = {
            "(12,34,1,2,1,1,'2026-12-01 08:00:00','AK-CC 550','Gateway 12','High temperature','Cold room 3')",
            "(12,34,1,2,1,0,'2026-12-01 08:10:00','AK-CC 550','Gateway 12','High temperature','Cold room 3')",
            "(12,35,1,2,2,1,'2026-12-01 09:00:00','AK-PC 780','Gateway 12','Low pressure','Pack A')",
            "(3,7,1,2,3,1,'2026-12-02 10:00:00','EKC 202','North site','Door open','Freezer 1')",
            "(3,7,1,2,3,0,'2026-12-02 10:05:00','EKC 202','North site','Door open','Freezer 1')",
        };
        for (const char* r : rows)
            ASSERT_TRUE(db().exec(std::string("INSERT INTO ALARLIST (saSysAdr_byNetAdr, saSysAdr_byBusAdr, "
                                              "byBlockType, byBlockNo, byAlarmNo, byAlarmStat, dtAOpsTid, szIdCodeZRC, "
                                              "szIdCodeZRA, szAlarmTxt, szUserTxt) VALUES ") +
                                  r))
                << db().error();
        Start("ALARMLIST");
        ASSERT_TRUE(Read(&Av().historyDlg));
    }
    // The results in their order as "alarm number/events": a, c or ac, and
    // "d" for a cancel row read back at the end.
    static std::vector<std::string> Run(const LISTKRIT& k) {
        CAlarmSearch s;
        s.PrepareSearch(k, 0, nullptr);
        std::vector<std::string> out;
        ALARLIST a{}, c{};
        for (bool next = false; !s.FetchNext(&a, &c, next); next = true) {
            const int n = a.dtAOpsTid[0] ? a.byAlarmNo : c.byAlarmNo;
            out.push_back(std::to_string(n) + "/" + (a.dtAOpsTid[0] ? "a" : "") + (c.dtAOpsTid[0] ? "c" : "") +
                          (s.drainingCopy ? "d" : ""));
        }
        return out;
    }

    // Rows of unit 20:1, which the criteria below pick out of the rows above.
    struct Row {
        int alarm, stat;
        const char* at;
        const char* user = "";
        int type = 32;
        int suppressed = 0;
        const char* accepted = "0000-00-00 00:00:00";
        const char* text = "High temperature";
    };
    void Insert(std::initializer_list<Row> rows) {
        for (const Row& r : rows) {
            char sql[600];
            std::snprintf(sql, sizeof sql,
                          "INSERT INTO ALARLIST (saSysAdr_byNetAdr, saSysAdr_byBusAdr, byBlockType, byBlockNo, "
                          "byAlarmNo, byAlarmStat, dtAOpsTid, dtAKvitTid, szIdCodeZRC, szIdCodeZRA, szAlarmTxt, "
                          "szUserTxt, byDeviceType, bAlarmSuppressed) VALUES (20,1,1,2,%d,%d,'%s','%s','AK-CC 550',"
                          "'Shop 20','%s','%s',%d,%d)",
                          r.alarm, r.stat, r.at, r.accepted, r.text, r.user, r.type, r.suppressed);
            ASSERT_TRUE(db().exec(sql)) << db().error();
        }
    }
    static LISTKRIT Unit20() {
        LISTKRIT k{};
        AllUnits(&k);
        std::strcpy(k.szNetAdr, "20");
        std::strcpy(k.szBusAdr, "*");
        k.bKvtAlarmer = k.bUkvtAlarmer = 1;
        k.nPeriodType = 6;
        std::memcpy(k.dtFraTid, "2026\0" "12\0" "01\0" "00\0" "00\0" "00", 20);
        std::memcpy(k.dtTilTid, "2026\0" "12\0" "05\0" "23\0" "59\0" "59", 20);
        return k;
    }
    // Every result as "alarm/events[d]" with the cancel row's custom text.
    static std::vector<std::string> Run(CAlarmSearch& s, const LISTKRIT& k, HWND progress = nullptr) {
        s.PrepareSearch(k, 0, progress);
        std::vector<std::string> out;
        ALARLIST a{}, c{};
        for (bool next = false; !s.FetchNext(&a, &c, next); next = true) {
            const int n = a.dtAOpsTid[0] ? a.byAlarmNo : c.byAlarmNo;
            out.push_back(std::to_string(n) + "/" + (a.dtAOpsTid[0] ? "a" : "") + (c.dtAOpsTid[0] ? "c" : "") +
                          (s.drainingCopy ? "d" : "") + (c.szUserTxt[0] ? std::string(" ") + c.szUserTxt : ""));
        }
        return out;
    }
};

TEST_F(Search, EachFilterAndThePeriod) {
    struct Case {
        const char* what;
        std::function<void(LISTKRIT&)> set;
        std::vector<std::string> want;  // in the order of the query's key
    };
    auto text = [](char* f, const char* v) { std::strcpy(f, v); };
    const Case cases[] = {
        {"everything, cancels paired with their alarm", [](LISTKRIT&) {}, {"3/ac", "1/ac", "2/a"}},
        {"one unit", [&](LISTKRIT& k) { text(k.szNetAdr, "12"), text(k.szBusAdr, "35"); }, {"2/a"}},
        {"a network pattern", [&](LISTKRIT& k) { text(k.szNetAdr, "01?"), text(k.szBusAdr, "*"); }, {"1/ac", "2/a"}},
        {"a node pattern", [&](LISTKRIT& k) { text(k.szNetAdr, "*"), text(k.szBusAdr, "000?"); }, {"3/ac"}},
        {"a site by pattern",
         [&](LISTKRIT& k) { k.bUseSysAdr = 0, k.bUseIDKodeNet = 1, text(k.IdKodeNet, "north*"); }, {"3/ac"}},
        {"a controller", [&](LISTKRIT& k) { k.bUseSysAdr = 0, k.bUseIDKodeBus = 1, text(k.IdKodeBus, "AK-PC 780"); },
         {"2/a"}},
        {"a controller by ?", [&](LISTKRIT& k) { k.bUseSysAdr = 0, k.bUseIDKodeBus = 1, text(k.IdKodeBus, "AK-?? *"); },
         {"1/ac", "2/a"}},
        {"no unit, site or controller chosen", [](LISTKRIT& k) { k.bUseSysAdr = 0; }, {}},
        {"a leading star: the rest of the field is any text",
         [&](LISTKRIT& k) { k.bUseAlarmText = 1, text(k.szAlarmText, "*press*"); }, {"3/ac", "1/ac", "2/a"}},
        {"an alarm text from its start", [&](LISTKRIT& k) { k.bUseAlarmText = 1, text(k.szAlarmText, "low*"); },
         {"2/a"}},
        {"a custom text", [&](LISTKRIT& k) { k.bUseCustomText = 1, text(k.szCustomText, "Freezer ?"); }, {"3/ac"}},
        {"active alarms only", [](LISTKRIT& k) { k.bActiveAlarms = 1; }, {"2/a"}},
        {"a period",
         [](LISTKRIT& k) {
             k.nPeriodType = 0;
             std::memcpy(k.dtFraTid, "2026\0" "12\0" "01\0" "00\0" "00\0" "00", 20);
             std::memcpy(k.dtTilTid, "2026\0" "12\0" "01\0" "23\0" "59\0" "59", 20);
         },
         {"1/ac", "2/a"}},
        {"accepted only", [](LISTKRIT& k) { k.bUkvtAlarmer = 0; }, {}},
    };
    for (const Case& c : cases) {
        LISTKRIT k = All();
        c.set(k);
        EXPECT_EQ(Run(k), c.want) << c.what;
    }
}

// Alarms that never get a cancel: a later state-0 row of them is not their
// cancel, and they are never active alarms.
TEST_F(Search, AlarmsThatNeverGetACancel) {
    struct Case {
        int type, blockType, blockNo, alarmNo;
        bool never;
    };
    for (const Case& c : {Case{32, 1, 255, 0, true}, Case{32, 1, 255, 2, false}, Case{33, 255, 255, 15, true},
                          Case{34, 255, 255, 15, false}, Case{253, 0, 3, 255, true}, Case{253, 0, 4, 255, false}}) {
        ALARLIST r{};
        r.byDeviceType = static_cast<uint8_t>(c.type);
        r.byBlockType = static_cast<uint8_t>(c.blockType);
        r.byBlockNo = static_cast<uint8_t>(c.blockNo);
        r.byAlarmNo = static_cast<uint8_t>(c.alarmNo);
        EXPECT_EQ(NeverCancelled(r), c.never) << c.type << "/" << c.blockNo << "/" << c.alarmNo;
    }
    ASSERT_TRUE(db().exec("INSERT INTO ALARLIST (saSysAdr_byNetAdr, saSysAdr_byBusAdr, byBlockType, byBlockNo, "
                          "byAlarmNo, byAlarmStat, dtAOpsTid, byDeviceType) VALUES "
                          "(12,34,1,255,0,1,'2026-12-03 08:00:00',32), (12,34,1,255,0,0,'2026-12-03 09:00:00',32)"))
        << db().error();
    LISTKRIT k = All();
    // The later state-0 row is no cancel of it: it comes back alone at the end.
    EXPECT_EQ(Run(k), (std::vector<std::string>{"3/ac", "1/ac", "0/a", "2/a", "0/cd"}));
    k.bActiveAlarms = 1;
    EXPECT_EQ(Run(k), std::vector<std::string>{"2/a"});
}

TEST_F(Search, ActiveRowsWithTheirCancelAndCancelsAloneAtTheEnd) {
    Insert({{1, 1, "2026-12-02 10:00:00"}, {1, 0, "2026-12-02 10:05:00"},
            // the cancel lies after the period's end
            {2, 1, "2026-12-05 23:00:00"}, {2, 0, "2026-12-06 00:10:00"},
            // the activation lies before the period's start
            {3, 1, "2026-11-30 22:00:00"}, {3, 0, "2026-12-01 01:00:00", "late"},
            {4, 1, "2026-12-03 07:00:00"}});
    CAlarmSearch s;
    EXPECT_EQ(Run(s, Unit20()), (std::vector<std::string>{"1/ac", "2/a", "4/a", "3/cd late"}));
    // Examined: the three active rows of the other units too, and the cancel read back.
    EXPECT_EQ(s.FoundCount(), 7u);
    EXPECT_EQ(s.DeliveredCount(), 4u);
    EXPECT_TRUE(s.RowsLeftOut());

    // Row by row: each row of the period by itself, no cancel searched.
    s.PrepareSearch(Unit20(), kRowByRowMode, nullptr);
    int rows = 0;
    for (ALARLIST r{}; s.FetchRow(&r);) ++rows;
    EXPECT_EQ(rows, 5);

    // Unaccepted only reads in state order: the cancel rows first, counted,
    // and read back at the end.
    Insert({{5, 1, "2026-12-04 10:00:00", "", 32, 0, "2026-12-04 10:01:00"}});
    LISTKRIT k = Unit20();
    k.bKvtAlarmer = 0;
    EXPECT_EQ(Run(s, k), (std::vector<std::string>{"1/a", "4/a", "2/a", "1/cd", "3/cd late"}));
}

TEST_F(Search, RowsOfTheSameSecond) {
    Insert({// three copies of one cancel: the activation takes the last
            {5, 1, "2026-12-02 10:00:00"}, {5, 0, "2026-12-02 10:05:00", "first"},
            {5, 0, "2026-12-02 10:05:00", "second"}, {5, 0, "2026-12-02 10:05:00", "third"},
            // a cancel in the second of a new activation belongs to the new one
            {6, 1, "2026-12-03 08:00:00"}, {6, 0, "2026-12-03 09:00:00", "again"}, {6, 1, "2026-12-03 09:00:00"}});
    CAlarmSearch s;
    const std::vector<std::string> got = Run(s, Unit20());
    // Which of the copies comes last in the query is the server's choice.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].substr(0, 5), "5/ac ") << ::testing::PrintToString(got);
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& r) { return r.rfind("5/ac", 0) == 0; }), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "6/a"), 1) << ::testing::PrintToString(got);
    EXPECT_EQ(std::count(got.begin(), got.end(), "6/ac again"), 1) << ::testing::PrintToString(got);
    // Whatever the search reads back twice, the list shows each cancel once.
    CAlarmHistoryList& list = Av().historyDlg->list;
    Av().historyDlg->Read(nullptr);
    ASSERT_TRUE(Read(&Av().historyDlg));
    int fives = 0, sixes = 0;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        AlarmListItem it;
        ASSERT_TRUE(list.CopyItem(i, &it));
        const int n = it.active.dtAOpsTid[0] ? it.active.byAlarmNo : it.cancel.byAlarmNo;
        fives += n == 5;
        sixes += n == 6;
    }
    EXPECT_EQ(fives, 1);
    EXPECT_EQ(sixes, 2);
}

TEST_F(Search, HiddenRowsAndLinkTexts) {
    Insert({{7, 1, "2026-12-02 10:00:00", "", 32, 1}, {7, 0, "2026-12-02 10:30:00"},
            {8, 1, "2026-12-02 11:00:00", "", 32, 1},
            // a link error is stored with state 0 and ended by a row of state 1
            {9, 0, "2026-12-02 12:00:00", "", 33, 0, "0000-00-00 00:00:00", "Communication   error(1)"},
            {9, 1, "2026-12-02 12:10:00", "ok", 33, 0, "0000-00-00 00:00:00", "Communication   ok   (1)"}});
    CAlarmSearch s;
    LISTKRIT k = Unit20();
    k.nSuppressedAlarms = 0;
    EXPECT_EQ(Run(s, k), (std::vector<std::string>{"7/ac", "9/ac ok"}));
    EXPECT_TRUE(s.HiddenSkipped());
    k.nSuppressedAlarms = 2;
    EXPECT_EQ(Run(s, k), std::vector<std::string>{"8/a"});
    EXPECT_FALSE(s.HiddenSkipped());
}

TEST_F(Search, ProgressText) {
    // With the three active rows above, 21 active rows; the site matches
    // seven of the first twenty.
    for (int i = 0; i < 18; ++i) {
        char sql[400];
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO ALARLIST (saSysAdr_byNetAdr, saSysAdr_byBusAdr, byBlockType, byBlockNo, byAlarmNo, "
                      "byAlarmStat, dtAOpsTid, szIdCodeZRA) VALUES (20,%d,1,2,1,1,'2026-12-02 10:00:00','%s')",
                      i + 1, i < 7 ? "Shop" : "Depot");
        ASSERT_TRUE(db().exec(sql)) << db().error();
    }
    HWND counter = CreateWindowEx(0, "STATIC", "", WS_CHILD, 0, 0, 50, 10, Av().historyDlg->hwnd, nullptr, nullptr,
                                  nullptr);
    ASSERT_TRUE(counter);
    LISTKRIT k = Unit20();
    k.bUseSysAdr = 0;
    k.bUseIDKodeNet = 1;
    std::strcpy(k.IdKodeNet, "shop");
    CAlarmSearch s;
    EXPECT_EQ(Run(s, k, counter).size(), 7u);
    char text[32] = {};
    GetWindowText(counter, text, sizeof text);
    EXPECT_STREQ(text, "20 [7]");
    EXPECT_TRUE(s.RowsLeftOut());
    DestroyWindow(counter);
}

// The list looks up the cancel of an active row that the search delivers
// without one: a statement between two results of the reading, which goes
// on with all of its rows.
TEST_F(Search, ListLookupsBetweenResultsLeaveTheReadingWhole) {
    // The 09:00 cancel belongs to the activation of its second, so the search
    // gives the 08:00 activation alone and the list finds that cancel itself.
    Insert({{6, 1, "2026-12-03 08:00:00"}, {6, 0, "2026-12-03 09:00:00"}, {6, 1, "2026-12-03 09:00:00"},
            {7, 1, "2026-12-03 10:00:00"}, {7, 0, "2026-12-03 10:05:00"}, {8, 1, "2026-12-03 11:00:00"}});
    Av().historyDlg->Read(nullptr);
    ASSERT_TRUE(Read(&Av().historyDlg));
    CAlarmHistoryList& list = Av().historyDlg->list;
    std::vector<std::string> unit20;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        AlarmListItem it;
        ASSERT_TRUE(list.CopyItem(i, &it));
        if (it.active.saSysAdr_byNetAdr != 20) continue;
        unit20.push_back(std::to_string(it.active.byAlarmNo) + " " + DisplayTime(it.active.dtAOpsTid) + " - " +
                         DisplayTime(it.cancel.dtAOpsTid));
    }
    std::sort(unit20.begin(), unit20.end());
    EXPECT_EQ(unit20, (std::vector<std::string>{"6 2026.12.03 08:00:00 - 2026.12.03 09:00:00",
                                                "6 2026.12.03 09:00:00 - 2026.12.03 09:00:00",
                                                "7 2026.12.03 10:00:00 - 2026.12.03 10:05:00",
                                                "8 2026.12.03 11:00:00 - "}));
}

// A second reading that takes the query's key over while the first one
// waits between two results: the first ends, and says rows were left out.
TEST_F(Search, AReadingTakenOverEndsWithRowsLeftOut) {
    CAlarmSearch first, second;
    const LISTKRIT k = All();
    first.PrepareSearch(k, 0, nullptr);
    ALARLIST a{}, c{};
    ASSERT_FALSE(first.FetchNext(&a, &c, false));
    EXPECT_EQ(Run(k), (std::vector<std::string>{"3/ac", "1/ac", "2/a"}));  // under the same key
    EXPECT_TRUE(first.FetchNext(&a, &c, true));
    EXPECT_TRUE(first.RowsLeftOut());
    // The whole statement of active alarms fits the request.
    LISTKRIT active = k;
    active.bActiveAlarms = 1;
    EXPECT_LT(CAlarmSearch::QueryText(active).size(), sizeof(DbExRequest{}.szSqlTail));
    // Only the numbers of a period's fields reach the statement.
    LISTKRIT odd = k;
    std::memcpy(odd.dtFraTid, "1' O\0" "R'\0", 8);
    const std::string text = CAlarmSearch::QueryText(odd);
    EXPECT_NE(text.find("dtAOpsTid >=  '0001-00-01 00-00-00'"), std::string::npos) << text;
    EXPECT_EQ(text.find("' O"), std::string::npos) << text;
}

}  // namespace
