// The alarm search over filled tables: each filter and the period, the
// pairing of cancelled alarms with their alarm, and active alarms only.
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
    static LISTKRIT All() {
        LISTKRIT k{};
        AllUnits(&k);
        k.bKvtAlarmer = k.bUkvtAlarmer = 1;
        k.nPeriodType = 5;
        return k;
    }
    // The results as "alarm number/events": a, c or ac.
    static std::vector<std::string> Run(const LISTKRIT& k) {
        CAlarmSearch s;
        s.PrepareSearch(k, 0, nullptr);
        std::vector<std::string> out;
        ALARLIST a{}, c{};
        while (s.FetchNext(&a, &c)) {
            const int n = a.dtAOpsTid[0] ? a.byAlarmNo : c.byAlarmNo;
            out.push_back(std::to_string(n) + "/" + (a.dtAOpsTid[0] ? "a" : "") + (c.dtAOpsTid[0] ? "c" : ""));
        }
        return out;
    }
};

TEST_F(Search, EachFilterAndThePeriod) {
    struct Case {
        const char* what;
        std::function<void(LISTKRIT&)> set;
        std::vector<std::string> want;  // newest first
    };
    auto text = [](char* f, const char* v) { std::strcpy(f, v); };
    const Case cases[] = {
        {"everything, cancels paired with their alarm", [](LISTKRIT&) {}, {"3/ac", "2/a", "1/ac"}},
        {"one unit", [&](LISTKRIT& k) { text(k.szNetAdr, "12"), text(k.szBusAdr, "35"); }, {"2/a"}},
        {"a network pattern", [&](LISTKRIT& k) { text(k.szNetAdr, "01?"), text(k.szBusAdr, "*"); }, {"2/a", "1/ac"}},
        {"a node pattern", [&](LISTKRIT& k) { text(k.szNetAdr, "*"), text(k.szBusAdr, "000?"); }, {"3/ac"}},
        {"a site by pattern",
         [&](LISTKRIT& k) { k.bUseSysAdr = 0, k.bUseIDKodeNet = 1, text(k.IdKodeNet, "north*"); }, {"3/ac"}},
        {"a controller", [&](LISTKRIT& k) { k.bUseSysAdr = 0, k.bUseIDKodeBus = 1, text(k.IdKodeBus, "AK-PC 780"); },
         {"2/a"}},
        {"a controller by ?", [&](LISTKRIT& k) { k.bUseSysAdr = 0, k.bUseIDKodeBus = 1, text(k.IdKodeBus, "AK-?? *"); },
         {"2/a", "1/ac"}},
        {"no unit, site or controller chosen", [](LISTKRIT& k) { k.bUseSysAdr = 0; }, {}},
        {"a leading star: the rest of the field is any text",
         [&](LISTKRIT& k) { k.bUseAlarmText = 1, text(k.szAlarmText, "*press*"); }, {"3/ac", "2/a", "1/ac"}},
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
         {"2/a", "1/ac"}},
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
    EXPECT_EQ(Run(k), (std::vector<std::string>{"0/c", "0/a", "3/ac", "2/a", "1/ac"}));
    k.bActiveAlarms = 1;
    EXPECT_EQ(Run(k), std::vector<std::string>{"2/a"});
}

}  // namespace
