// The alarm delay list: its lines from the stored delays and the gateways,
// the save that acts only on rows it read, its change log and printout.
#include "AlrouteFixture.h"
#include "DELAYLST.h"
#include "NETCNF.h"
#include "zrplatform/print.h"

using namespace aotest;

namespace {

// Seeds stored delays and gateway rows, runs the program in mode 5 and compares what the delay
// dialog showed with what it left in the table, the event log, the INI file and the print job.
// Edit registers the action first and then runs the program to its end. The action works through
// Pick and the dialog driver and has to close the dialog itself, with OK or Cancel, or Run does
// not come back. Stored, EventTexts and Ini are read after that. Message texts arrive in boxes,
// which a test clears just before the click it wants to judge.
class Delays : public Alroute {
protected:
    // The base SetUp has to come first: it empties NETCNF and ZRTBRUG and would wipe the user and
    // the gateways added here. The seeds give three situations: 005 has a delay and a gateway, 007
    // only a delay, 009 only a gateway.
    void SetUp() override {
        Alroute::SetUp();
        // The base does not empty this table, and a row left in it would show up as one more line
        // in the list.
        ASSERT_TRUE(db().exec("DELETE FROM delaylist"));
        SignOnWith(true);
        Delay("005", 10);
        Delay("007", 3);
        Gateway("005:125", "Gateway 5");
        Gateway("009:125", "Gateway 9");
        Gateway("009:003", "Controller");  // not a gateway
    }
    // The zeroed struct leaves the fields not set here at zero. A failed ASSERT_EQ leaves only
    // this helper, so the caller carries on with the failure recorded.
    void Delay(const char* net, uint8_t minutes) {
        DELAYLST d{};
        std::strcpy(d.szNetWork, net);
        d.byDelay = minutes;
        ASSERT_EQ(DbInsertC("DELAYLST", 0, &d, sizeof d), 0);
    }
    // The seeded rows share one iUSType, so the address and the id code are what tells them apart.
    void Gateway(const char* address, const char* id) {
        NETCNF n{};
        std::strcpy(n.szSysAdr, address);
        std::strcpy(n.szIdCode, id);
        n.iUSType = 32;
        ASSERT_EQ(DbInsertC("NETCNF", 0, &n, sizeof n), 0);
    }
    // The handler must exist before Run, because Run returns only when the program has ended. The
    // count proves that the dialog really opened and the action ran.
    void Edit(const std::function<void(HWND)>& act) {
        drv::OnDialog on(IDD_DELAYLIST, [&](const drv::OpenedDialog& d) { act(d.dialog); });
        EXPECT_EQ(Run("5"), 0);
        EXPECT_EQ(on.count(), 1);
    }
    // Ordered by network, so the comparison does not depend on the order in which the save wrote
    // its rows.
    std::vector<std::vector<std::string>> Stored() {
        return db().rows("SELECT szNetWork, byDelay FROM delaylist ORDER BY szNetWork");
    }
    // Compares the first four characters, a blank and three digits, so the network must be given
    // as "005" and not "5". Without a match nothing is chosen and the earlier selection stays.
    static void Pick(HWND dlg, const std::string& net) {
        const auto lines = Lines(GetDlgItem(dlg, IDC_LIST));
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].compare(0, 4, " " + net) == 0) drv::choose(GetDlgItem(dlg, IDC_LIST), static_cast<int>(i));
    }
};

TEST_F(Delays, GatewaysAndStoredDelaysMakeOneLineEachAndOnlyRealChangesAreStored) {
    std::vector<std::string> lines;
    std::string shown;
    Edit([&](HWND dlg) {
        lines = Lines(GetDlgItem(dlg, IDC_LIST));
        Pick(dlg, "005");
        shown = Text(dlg, IDC_DNET) + "|" + Text(dlg, IDC_DIDCODE) + "|" + Text(dlg, IDC_DDELAY);
        drv::set_field(dlg, IDC_DDELAY, "15");
        drv::click(dlg, IDC_CHANGE);
        Pick(dlg, "007");
        drv::click(dlg, IDC_DELETE);
        // Typed without its leading zero: the row and the event below carry 011.
        drv::set_field(dlg, IDC_DNET, "11");
        drv::set_field(dlg, IDC_DDELAY, "4");
        drv::click(dlg, IDC_ADD);
        drv::set_field(dlg, IDC_DNET, "13");
        drv::set_field(dlg, IDC_DDELAY, "2");
        drv::click(dlg, IDC_ADD);  // selects its new line
        drv::click(dlg, IDC_DELETE);
        drv::click(dlg, IDC_DENABLED);
        drv::click(dlg, IDOK);
    });
    // Taken before the first edit. The id code is padded to 18 characters and the delay to 3; 009
    // has no stored delay and shows 0.
    EXPECT_EQ(lines, (std::vector<std::string>{" 005  Gateway 5         \t10 ", " 007  Unknown Network   \t3  ",
                                               " 009  Gateway 9         \t0  "}));
    EXPECT_EQ(shown, "005|Gateway 5|10");
    // The gateway network without a change stays without a row; 013 never was stored.
    EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"005", "15"}, {"011", "4"}}));
    EXPECT_EQ(Ini("Alarmrouting", "DelayEnabled"), "1");
    const std::string head = "Alarm schedule Delay List changed by: Operator - OPR\n";
    auto events = EventTexts();  // rows of one second: their order is the server's
    std::sort(events.begin(), events.end());
    // An added network reports the old value 0 and a deleted one the new value 0. Network 013,
    // added and deleted before OK, leaves no event.
    EXPECT_EQ(events, (std::vector<std::string>{
                                head + "Function Activated\nOld value: Disabled\nNew Value: Enabled",
                                head + "Network 005 is Changed\nOld value: 10\nNew Value: 15",
                                head + "Network 007 is Deleted\nOld value: 3\nNew Value: 0",
                                head + "Network 011 is Added\nOld value: 0\nNew Value: 4",
                            }));
}

// The save works row by row: 99 for network 007 is refused and counted, while 20 for 005 is stored
// and logged.
TEST_F(Delays, AChangeTheTableRefusesIsReported) {
    ASSERT_TRUE(db().exec("ALTER TABLE delaylist ADD CONSTRAINT refuse_delay CHECK (byDelay <> 99)")) << db().error();
    Edit([&](HWND dlg) {
        Pick(dlg, "007");
        drv::set_field(dlg, IDC_DDELAY, "99");
        drv::click(dlg, IDC_CHANGE);
        Pick(dlg, "005");
        drv::set_field(dlg, IDC_DDELAY, "20");
        drv::click(dlg, IDC_CHANGE);
        // Leaves only the messages that OK itself raises for the comparison.
        boxes.clear();
        drv::click(dlg, IDOK);
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{"Alarm delays that could not be stored: 1"}));
    EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"005", "20"}, {"007", "3"}}));
    EXPECT_EQ(EventTexts().size(), 1u);  // only the change that was stored
}

TEST_F(Delays, ThePrintoutMarksDelaysThatAreOn) {
    // The temporary stream closes at the end of the statement, so the printer entry is complete on
    // disk before the program starts.
    std::ofstream(session().root() + "/config/WIN.INI", std::ios::binary)
        << "[windows]\r\ndevice=Office Laser,winspool,LPT1:\r\n[Devices]\r\nOffice Laser=winspool,LPT1:\r\n";
    Setting("Alarmrouting", "DelayEnabled", "1");
    Edit([&](HWND dlg) {
        drv::click(dlg, IDC_PRINT);
        drv::click(dlg, IDCANCEL);
    });
    const auto jobs = zrm::print::jobs();
    ASSERT_FALSE(jobs.empty());
    const auto& job = jobs.back();
    EXPECT_EQ(job.document, "Alarm schedule Delay List");
    EXPECT_TRUE(std::filesystem::exists(job.pdf));
    ASSERT_FALSE(job.pages.empty());
    const auto& p = job.pages[0];
    // Title, user, column heading, rule and three networks. The size is asserted because the
    // checks below index up to p[6].
    ASSERT_EQ(p.size(), 7u);  // the empty line leaves no entry
    EXPECT_EQ(p[0], "Alarm schedule Delay List");
    EXPECT_EQ(p[1].substr(0, 51), "Printed by           Operator             OPR      ");
    EXPECT_EQ(p[2], "Net   ID-code            Delay in minuts     ");
    EXPECT_EQ(p[3], std::string(50, '-'));
    EXPECT_EQ(p[4], " 005  Gateway 5          10  Enabled");
    EXPECT_EQ(p[5], " 007  Unknown Network    3   Enabled");
    // A delay of 0 gets no mark even though DelayEnabled is 1.
    EXPECT_EQ(p[6], " 009  Gateway 9          0    ");
}

}  // namespace
