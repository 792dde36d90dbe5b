// The plant overview: a list of three units read and refreshed through the
// real field-bus dispatcher and the line-driver stand-in; against this test's
// dispatcher window the kept connections, a refused read list, the bar-graph
// mode, a change of a row's own unit with its event-log row, and a stop whose
// answers never come.
#include "EVENTLOG.h"
#include "PARLIST.h"
#include "ZrcbProgramTest.h"
#include "zrplatform/print.h"

namespace {

using namespace zrcbtest;

// The trend program as this test plays it: the curves and their sources it is handed.
struct TrendSeen {
    std::vector<std::pair<std::string, int>> curves;  // name and slot
    std::vector<std::string> sources;                 // unit address of each source record
} g_seen;

LRESULT CALLBACK TrendProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A service message carries two halves in lParam: the code in the high word and, for the two
    // notifications below, the handle of a record in the low word.
    const WORD code = HIWORD(lParam), low = LOWORD(lParam);
    // A program looking for the trend service passes its own window in wParam. The answer is
    // posted back with this window's handle, which is how the overview finds the test's window.
    if (msg == WM_SVC_FIND && code == kSvcTrend)
        PostMsgLong(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd)),
                    SvcHalves(0x8000, code));
    if (msg == WM_SVC_NOTIFY && code == kTrendCurve) {
        // The record is copied out by its handle, and only the name and slot are kept for the
        // checks.
        TrendValueRecord r{};
        ZRGlobalGetStructC(low, &r, sizeof r);
        g_seen.curves.push_back({r.name, r.slot});
    }
    if (msg == WM_SVC_NOTIFY && code == kTrendInfo) {
        TrendInfoRecord r{};
        ZRGlobalGetStructC(low, &r, sizeof r);
        // The record has been copied, so its handle can be released before the address is stored.
        ZRGlobalDeleteStructC(low);
        g_seen.sources.push_back(r.sysAdr);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class ZrcbOverview : public ZrcbProgram {
protected:
    void SetUp() override {
        ZrcbProgram::SetUp();
        ASSERT_TRUE(db().exec("DELETE FROM PARLIST"));
        ASSERT_LE(DbOpenC("PARLIST", 0), 0);
        Tesk("[Connection]\r\nNetwork=012\r\n");
        // Three units share network 012 and a fourth is alone on 013, so a test can make the
        // overview stay on a network or change it. All four use the same description.
        for (int u = 1; u <= 3; ++u)
            Unit(("012:00" + std::to_string(u)).c_str(), 32, ("Cabinet " + std::to_string(u)).c_str(), "DES-O");
        Unit("013:001", 32, "Cabinet 13", "DES-O");
        // Block 1 is a measurement that can only be read, block 2 a setting that can be changed.
        // In a list each unit therefore has a read-only line followed by a settable one.
        Description(Typed(Row("DES-O", 1, 1, 1, 1, 250, 0, "Air temperature", "Thermostat")));
        Description(Typed(Row("DES-O", 1, 1, 2, 1, 250, 1, "Cut in", "Thermostat")));
        User(1, {});
        // The display mode and the kept connections are globals that outlast an overview; without
        // the reset a test would start with those of the one before.
        g_OverviewBarGraph = false;
        ForgetOverviewConnections();
    }
    void TearDown() override {
        // One test shortens the wait for stop answers to 300 ms; the usual 10 seconds are put back
        // here even when a test ends early.
        g_OverviewStopMs = 10000;
        ZrcbProgram::TearDown();
    }
    // A description row of the controller type of the units, a real from -50 to 50.
    static ZRCDES Typed(ZRCDES d) {
        Put(d.szZRCId, "08412345V1.02");
        d.Min.flVal = -50;
        d.Max.flVal = 50;
        return d;
    }
    struct Entry {
        int net, node, blockNo, group;
    };
    static void ListOf(const char* name, const std::vector<Entry>& entries) {
        PARLIST r{};
        Put(r.szParListName, name);
        Put(r.szParListTitle, "Store 12");
        for (const Entry& x : entries) {
            // byCnt is both the index of the next entry and the final count. The caller must not
            // pass more entries than pa has room for.
            ParListEntry& e = r.pa[r.byCnt++];
            Put(e.szIdCode, "08412345V1.02");
            e.byNet = static_cast<uint8_t>(x.net);
            e.byUnit = static_cast<uint8_t>(x.node);
            e.byBlockType = 1;
            e.byBlockNo = static_cast<uint8_t>(x.blockNo);
            e.byParNo = 1;
            e.byFourth = static_cast<uint8_t>(x.group);
        }
        ASSERT_EQ(DbInsertC("PARLIST", 0, &r, sizeof r), 0);
    }
    // A list of the given units, the two parameters of each.
    static void List(const char* name, std::vector<std::pair<int, int>> units) {
        std::vector<Entry> entries;
        for (auto [net, node] : units)
            for (int bn = 1; bn <= 2; ++bn) entries.push_back({net, node, bn, 1});
        ListOf(name, entries);
    }
    static INT_PTR Open(const char* name) {
        char text[80] = {};
        std::snprintf(text, sizeof text, "%-16s   Store 12", name);
        // The name is padded to 16 characters and ended by this zero. The title stays behind it,
        // from index 19. The buffer is local, which is enough because DialogBoxParam returns only
        // after the dialog has closed.
        text[16] = 0;
        return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_OVERVIEW), nullptr, ZRCB061ShowZRCParLstProc,
                              reinterpret_cast<LPARAM>(text));
    }
    // The dispatcher's value for a row of a unit.
    void Value(HWND to, int node, int bn, const char* text) {
        ParameterValueRecord v{};
        // The network is fixed, so this helper can only send values for units on 012. Network and
        // node are copied as three digits without an ending zero.
        std::memcpy(v.network, "012", 3);
        char n[4];
        std::snprintf(n, sizeof n, "%03d", node);
        std::memcpy(v.node, n, 3);
        v.blockType = 1;
        v.blockNo = static_cast<uint16_t>(bn);
        v.parNo = 1;
        v.digital = 2;
        std::snprintf(v.value.text, sizeof v.value.text, "%s", text);
        const GlobalStructHandle h = ZRGlobalAddStructC(&v, sizeof v);
        // The record travels as a handle in one half of lParam, with the sending window in wParam.
        // The message is posted, so the value is in the list only after messages have been pumped.
        PostMsgLong(to, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(peer_)), SvcHalves(h, 101));
    }
    static std::string Value(HWND list, int line) {
        const std::vector<std::string> l = Lines(list);
        // The value column starts at character 50. A missing or shorter line gives an empty text,
        // so a wait loop can ask before the line has been filled.
        return line < static_cast<int>(l.size()) && l[line].size() > 50 ? l[line].substr(50) : std::string();
    }
};

TEST_F(ZrcbOverview, ThreeUnitsAreReadAndRefreshedThroughTheDispatcher) {
    List("Plant", {{12, 1}, {12, 2}, {12, 3}});
    StartDispatcher();
    std::vector<std::string> first;
    bool refreshed = false, print = false;
    size_t lists = 0;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 101);
        // The real dispatcher needs time to connect and read, hence the long limit. The streamed
        // state is printed only when the wait fails.
        ASSERT_TRUE(PumpUntil([] { return g_Ov.allReceived; }, 60000))
            << "dispatcher " << g_Dispatcher << " real " << dispatcher_ << " state " << g_Ov.state << " lists " << g_Ov.slots.size() << " rows " << g_Ov.count << " accepted "
            << g_Ov.accepted << " refused " << g_Ov.refused << " " << testing::PrintToString(Lines(list));
        // Taken while the overview is open, because the slots are emptied when it closes.
        lists = g_Ov.slots.size();
        first = Lines(list);
        print = IsWindowEnabled(GetDlgItem(d.dialog, 4));
        // Every unit reads again: each of them shows a new value.
        refreshed = PumpUntil([&] {
            const std::vector<std::string> now = Lines(list);
            // Only the measurement of each unit is compared; the settings in the lines between
            // need not change by themselves.
            for (int line : {0, 2, 4})
                if (now[static_cast<size_t>(line)] == first[static_cast<size_t>(line)]) return false;
            return true;
        }, 60000);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    Open("Plant");
    ASSERT_EQ(first.size(), 6u);
    // The first 50 characters are a blank, the unit's name in 19 and the parameter's name in 30;
    // the value follows.
    EXPECT_EQ(first[0].substr(0, 50), " Cabinet 1          Air temperature               ");
    EXPECT_EQ(first[5].substr(0, 50), " Cabinet 3          Cut in                        ");
    for (const std::string& l : first) EXPECT_GT(l.size(), 54u) << l;
    EXPECT_EQ(lists, 3u);  // one read list per unit
    EXPECT_TRUE(print);
    EXPECT_TRUE(refreshed);
    // A unit's address is its network times 128 plus its node, so 012:001 is 12 * 128 + 1 = 1537.
    // Each unit must have been asked for its two parameters.
    for (int node = 1; node <= 3; ++node) EXPECT_EQ(ReadTriples(12 * 128 + node).size(), 2u) << node;
    // The lists were stopped and deleted with the overview.
    EXPECT_TRUE(g_Ov.slots.empty());
}

TEST_F(ZrcbOverview, ConnectionsAreKeptARefusedListShowsDashesAndAChangeGoesToTheRowsUnit) {
    List("Plant", {{12, 1}, {12, 2}});
    List("Other", {{13, 1}});
    // The printer setup returns the old PATH, which is put back once the dialogs have ended.
    const std::string oldPath = SystemPrinter();
    StartPeer();
    g_peer.listAnswers = {FB_ACCEPTED, 0};  // the second unit's list is refused
    auto passwords = TypePasswords();
    std::vector<std::string> lines;
    zrm::driver::OnDialog change(IDD_SETANALOG, [&](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, IDC_NEWVALUE, "7.5");
        zrm::driver::click(d.dialog, IDOK);
    });
    int stage = 0;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 101);
        // The handler serves all three openings. The first does the whole work; the later ones
        // only wait until the overview is running, so that the connections can be counted.
        if (stage++ == 0) {
            ASSERT_TRUE(PumpUntil([] { return g_peer.lists.size() == 2 && g_Ov.state == 2; }));
            Value(d.dialog, 1, 1, "  -18.5");
            Value(d.dialog, 1, 2, "    4.0");
            // Posted values arrive in order, so once the second one is in the list the first one
            // is there as well.
            ASSERT_TRUE(PumpUntil([&] { return Value(list, 1).find("4.0") != std::string::npos; }));
            lines = Lines(list);
            // Change the settable row of unit 012:001.
            zrm::driver::choose(list, 1);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, 1)));
            zrm::driver::click(d.dialog, 1);
            // Waits for both the write and the return to state 2, so the line is read when the
            // overview is running again.
            EXPECT_TRUE(PumpUntil([] { return g_peer.writes.size() == 1 && g_Ov.state == 2; }));
            lines.push_back(Lines(list)[1]);
            // The list printed: headers, the list's name and title, every line.
            Value(d.dialog, 1, 2, "    7.5");
            // The print button is usable once all values have arrived.
            PumpUntil([] { return g_Ov.allReceived; });
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, 4)));
            zrm::driver::click(d.dialog, 4);
        } else {
            EXPECT_TRUE(PumpUntil([] { return g_Ov.state == 2; }));
        }
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    g_Dispatcher = peer_;
    Open("Plant");
    // The size is copied after each opening, because the list of connections grows with the later
    // ones.
    const size_t connects = g_peer.connects.size();
    Open("Plant");  // the same network: no new connection
    const size_t again = g_peer.connects.size();
    Open("Other");  // another network: disconnected first
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(50), "        -18.5");
    EXPECT_EQ(lines[1].substr(50), "          4.0");
    auto dashes = [](std::string text) {
        // The name is padded to its 30 characters, so the dashes stand in the value column.
        text.resize(30, ' ');
        return " Cabinet 2          " + text + "    --------";
    };
    EXPECT_EQ(lines[2], dashes("Air temperature"));
    EXPECT_EQ(lines[3], dashes("Cut in"));
    EXPECT_EQ(lines[4].substr(50), "          7.5");
    ASSERT_EQ(g_peer.writes.size(), 1u);
    // Characters 3 to 10 of the write hold the address, which ends in network 012 and node 001.
    // The change went to the unit of the chosen row.
    EXPECT_EQ(std::string(g_peer.writes[0].begin() + 3, g_peer.writes[0].begin() + 11), "00012001");
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "1");
    setenv("PATH", oldPath.c_str(), 1);
    const auto jobs = zrm::print::jobs();
    ASSERT_EQ(jobs.size(), 1u) << testing::PrintToString(boxes_);
    EXPECT_EQ(jobs[0].document, "SETPOINT");
    ASSERT_FALSE(jobs[0].pages.empty());
    const auto& page = jobs[0].pages[0];
    ASSERT_GE(page.size(), 10u);
    EXPECT_EQ(page[0], "ZRC plantlist printed by");
    EXPECT_EQ(page[2], "Plant");
    EXPECT_EQ(page[3], "Store 12");
    EXPECT_EQ(page[4].substr(0, 30), "     ID-code            Parame");
    EXPECT_EQ(page[6], "    " + lines[0]);
    // The printout has the newest value, so the first 50 characters of the old line are joined
    // with 7.5.
    EXPECT_EQ(page[7], "    " + lines[1].substr(0, 50) + "          7.5");
    EXPECT_EQ(connects, 1u);
    EXPECT_EQ(again, 1u);
    // The second opening adds no connection message. The change to network 013 adds two, 119 for
    // the disconnection and then 118.
    ASSERT_EQ(g_peer.connects.size(), 3u);
    EXPECT_EQ(g_peer.connects[1].substr(0, 3), "119");
    EXPECT_EQ(g_peer.connects[2].substr(0, 3), "118");
}

TEST_F(ZrcbOverview, TheBarGraphModeFeedsTheBarsAndAStopWithoutAnswersEnds) {
    List("Plant", {{12, 1}});
    StartPeer();
    g_peer.answerStops = false;
    // With no answers to the stop, closing has to end by its time limit, which is made short to
    // keep the test quick.
    g_OverviewStopMs = 300;
    g_OverviewBarGraph = true;
    bool hidden = false;
    float bar0 = 0;
    int32_t bar1 = 0;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        ASSERT_TRUE(PumpUntil([] { return !g_peer.lists.empty() && g_Ov.state == 2; }));
        Value(d.dialog, 1, 1, "  -18.5");
        // The text is not a number, so the second bar must get the marker kBarNotReadable instead
        // of a height.
        Value(d.dialog, 1, 2, "    -1.$");
        PumpUntil([] { return g_Ov.allReceived; });
        hidden = !IsWindowVisible(d.dialog) && g_Bar.window && IsWindowVisible(g_Bar.window);
        // A slot is four bytes that hold either a real or the integer marker, so each one is
        // copied into a variable of the type expected.
        std::memcpy(&bar0, &g_Bar.slots[0], 4);
        std::memcpy(&bar1, &g_Bar.slots[1], 4);
        if (g_Bar.window) {
            EXPECT_TRUE(zrm::gdi::render_window_png(g_Bar.window, Pictures() + "/zrcb_overview_bargraph.png"));
        }
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    g_Dispatcher = peer_;
    const DWORD start = GetTickCount();
    Open("Plant");
    // The bound is far above the 300 ms limit, so a slow machine passes, while a close that waited
    // for the answers forever would not.
    EXPECT_LT(GetTickCount() - start, 20000u);
    EXPECT_TRUE(hidden);
    EXPECT_FLOAT_EQ(bar0, -18.5f);
    EXPECT_EQ(bar1, kBarNotReadable);
    EXPECT_EQ(g_peer.stops, 1);
    EXPECT_EQ(g_Bar.window, nullptr);  // closed with the overview
    g_OverviewBarGraph = false;
}

TEST_F(ZrcbOverview, TrendCurvesOfLinesOfTwoUnitsNameTheirOwnUnits) {
    List("Plant", {{12, 1}, {12, 2}});
    StartPeer();
    g_seen = TrendSeen{};
    // This window answers the search for the trend service, so it must exist before the overview
    // presses its trend button.
    HWND trend = zrtest::MakeHarnessWindow("ZrcbOverviewTrend", TrendProc);
    // If the overview starts the trend program, it finds a command that ends at once, and the
    // test's own window plays the part.
    ASSERT_EQ(symlink("/bin/true", program_file("CURVEPLOT.EXE").c_str()), 0);
    bool enabled = false;
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 101);
        ASSERT_TRUE(PumpUntil([] { return g_peer.lists.size() == 2 && g_Ov.state == 2; }));
        for (int node : {1, 2})
            for (int bn : {1, 2}) Value(d.dialog, node, bn, "    4.0");
        ASSERT_TRUE(PumpUntil([] { return g_Ov.allReceived; }));
        SendMessage(list, LB_SETSEL, TRUE, 0);
        SendMessage(list, LB_SETSEL, TRUE, 2);
        // Selecting lines with LB_SETSEL sends no notification, so LBN_SELCHANGE is sent by hand.
        // Without it the dialog would not learn of the selection and update its buttons.
        SendMessage(d.dialog, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        enabled = IsWindowEnabled(GetDlgItem(d.dialog, 3));
        zrm::driver::click(d.dialog, 3);
        // Two curves and one closing record with slot 255 are expected, so three records mean that
        // the handover is complete.
        PumpUntil([] { return g_seen.curves.size() == 3; });
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    g_Dispatcher = peer_;
    Open("Plant");
    // Removed before the checks, so that a failed ASSERT does not leave the window behind to
    // answer in another test.
    DestroyWindow(trend);
    EXPECT_TRUE(enabled);
    ASSERT_EQ(g_seen.curves.size(), 3u);
    EXPECT_EQ(g_seen.curves[0], (std::pair<std::string, int>{"Air temperature", 0}));
    EXPECT_EQ(g_seen.curves[1], (std::pair<std::string, int>{"Air temperature", 1}));
    EXPECT_EQ(g_seen.curves[2].second, 255);
    // Both curves have the same name, so only the source records tell which unit each belongs to.
    EXPECT_EQ(g_seen.sources, (std::vector<std::string>{"012:001", "012:002"}));
    EXPECT_FALSE(g_Trend.connected);  // released with the overview
}

// Service opens the functions of the row's unit with the row's group chosen
// and OK ready; a row of the group shown with every group chooses group 1.
TEST_F(ZrcbOverview, ServiceOpensTheFunctionsOnTheGroupOfTheRow) {
    Description(Typed(Row("DES-O", 2, 1, 3, 1, 250, 1, "Defrost stop", "Defrost")));
    Description(Typed(Row("DES-O", 15, 1, 4, 1, 250, 0, "Common probe", "Common")));
    // The last number of an entry is its group: block 3 belongs to group 2, block 4 to group 15.
    ListOf("Service", {{12, 1, 3, 2}, {12, 1, 4, 15}});
    // The old rights are removed first, so the user has exactly the one given here.
    ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG_iFktAutTb"));
    ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
    User(1, {30});  // the right to open the service dialog
    StartPeer();
    g_Dispatcher = peer_;
    g_Start.mode = kModePlantLists;
    struct Seen {
        std::vector<std::string> lines;
        int selected;
        bool ok;
    };
    std::vector<Seen> seen;
    zrm::driver::OnDialog functions(IDD_FUNCTIONS, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        // The lines, the selection and the state of OK are read as the dialog opens, before
        // anything is clicked.
        seen.push_back({Lines(list), static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)),
                        IsWindowEnabled(GetDlgItem(d.dialog, IDOK)) != FALSE});
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog overview(IDD_OVERVIEW, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, 101);
        for (int line : {0, 1}) {
            if (!PumpUntil([] { return g_Ov.state == 2; })) break;
            // The list allows several selected lines. The one from the round before has to be
            // cleared, or two rows would be selected at once.
            SendMessage(list, LB_SETSEL, FALSE, -1);
            zrm::driver::choose(list, line);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, 5))) << line << " " << Lines(list)[0];
            zrm::driver::click(d.dialog, 5);
            EXPECT_TRUE(PumpUntil([&] { return seen.size() == static_cast<size_t>(line + 1); })) << g_Ov.state;
        }
        // The overview must be running again before it is closed, as in the wait at the start of
        // each round.
        EXPECT_TRUE(PumpUntil([] { return g_Ov.state == 2; })) << g_Ov.state;
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    Open("Service");
    g_Start.mode = 0;
    ASSERT_EQ(seen.size(), 2u);
    // "Common" has no line of its own: group 15 is shown within the other groups.
    const std::vector<std::string> groups = {"Thermostat", "Defrost"};
    EXPECT_EQ(seen[0].lines, groups);
    EXPECT_EQ(seen[0].selected, 1);  // the row's own group 2
    EXPECT_TRUE(seen[0].ok);
    EXPECT_EQ(seen[1].selected, 0);  // group 15 is shown as group 1
    EXPECT_TRUE(seen[1].ok);
}

}  // namespace
