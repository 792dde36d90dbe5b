// Alarms shown and accepted in the alarm view: units of both kinds report
// alarms, the alarm receiver stores them and shows its pop-up of unaccepted
// alarms; the operator opens the alarm view from the main menu (and the list
// of unaccepted alarms from the receiver's icon), which lists them; the
// operator selects them and accepts them; the receiver stores each acceptance
// with the operator's initials, acknowledges the system managers' alarms on
// their units and stops showing them as unaccepted. The main menu exits only
// once the operator has closed the history; a list the receiver opened ends
// with the suite.
#include <commctrl.h>
#include <commdlg.h>

#include "../../ZR32/tests/ExportFiles.h"
#include "Suite.h"
#include "VNETCNF.h"
#include "zrtest/unit_peer.h"

namespace {

using namespace scenario;

// The main menu's command that opens the alarm view.
constexpr UINT kMenuAlarms = 8;
// The alarm view's list dialog: list, counter, Accept, and its command to
// select every row.
constexpr int kList = 22, kCounter = 21, kAccept = 16, kPrint = 17, kViews = 18, kSelectAll = 218;
// The view options' Export button and its box for accepted alarms.
constexpr int kExport = 13, kAcceptedBox = 20;
// The receiver's pop-up of unaccepted alarms: its count field and its
// Accept button.
constexpr int kPopupCount = 15, kPopupAccept = 2;
// The command of the receiver's icon menu that lists the unaccepted alarms.
constexpr UINT kListUnaccepted = 32;
constexpr const char kUnaccepted[] = "dtAKvitTid = '0000-00-00 00:00:00'";

class AlarmView : public Suite {
protected:
    void TearDown() override {
        Suite::TearDown();
        managers_.reset();
    }

    // The system managers 1 and 2 of the push network as the network setup
    // leaves them: listed by their hardware address, reached over IP at the
    // stand-in, each holding the alarms it will push as active; with an
    // account and auth code unless the plant archive lacks them.
    void AddSystemManagers(bool secondHasAccount = true) {
        managers_ = std::make_unique<zrtest::UnitPeer>(std::vector<std::string>{PushNet(83) + ".1", PushNet(83) + ".2"});
        ASSERT_EQ(DbOpenC("VNETCNF", 0), 0);
        for (int unit = 1; unit <= 2; ++unit) {
            // The hardware address and software (version 1) it tells when the
            // receiver asks for its version.
            managers_->set("alarms_active=" + std::to_string(unit * 100 + 1) + "," + std::to_string(unit * 100 + 2) +
                               "&mac=00:D0:EA:12:81:0" + std::to_string(unit) + "&software=E4.02",
                           static_cast<size_t>(unit - 1));
            VNETCNF net{};
            net.vn_u_vna_uVirAddr = (1u << 26) | (2u << 18) | (static_cast<uint32_t>(unit) << 10) | 1u;
            net.vn_u_Did_u_wDid = 11265;
            net.vn_MsgType = 37;
            std::snprintf(net.ro_szNo, sizeof net.ro_szNo, "%s", managers_->host(static_cast<size_t>(unit - 1)).c_str());
            if (unit == 1 || secondHasAccount) {
                const std::u16string account = u"alarms";
                std::copy(account.begin(), account.end(), net.ro_sid_szDestName);
                net.ro_sid_u_uPW = 4711;
            }
            net.tUnique = 8100 + unit;
            const uint8_t mac[6] = {0x00, 0xD0, 0xEA, 0x12, 0x81, static_cast<uint8_t>(unit)};
            std::memcpy(net.byMAC, mac, 6);
            const std::u16string name = u"Manager " + std::u16string(1, static_cast<char16_t>(u'0' + unit));
            std::copy(name.begin(), name.end(), net.szGrp3);
            ASSERT_EQ(DbInsertC("VNETCNF", 0, &net, sizeof net), 0);
        }
        DbCloseC("VNETCNF");
    }

    // A visible top-level window that passes the test, of the program whose
    // main window has the class.
    HWND WindowOf(const char* mainClass, const std::function<bool(HWND)>& test) {
        const HWND main = FindWindow(mainClass, nullptr);
        if (!main) return nullptr;
        DWORD pid = 0;
        GetWindowThreadProcessId(main, &pid);
        return ProcessWindow(pid, test);
    }
    static std::string Text(HWND w, int id) {
        char text[256] = {};
        GetDlgItemText(w, id, text, sizeof text);
        return text;
    }
    static std::string Title(HWND w) {
        char text[256] = {};
        GetWindowText(w, text, sizeof text);
        return text;
    }
    // The alarm view's list dialog with the title: the history or the unaccepted alarms.
    HWND ListDialog(const char* title) {
        return WindowOf("ALVIEW32", [title](HWND w) {
            return Title(w).rfind(title, 0) == 0 && GetDlgItem(w, kList) && GetDlgItem(w, kAccept);
        });
    }
    // The receiver's pop-up of the newest unaccepted alarm.
    HWND ReceiverPopup() {
        return WindowOf("Alrecv", [](HWND w) {
            return GetDlgItem(w, kPopupCount) && GetDlgItem(w, kPopupAccept) && GetDlgItem(w, 200) &&
                   Text(w, 101) == "System-address";
        });
    }
    // A unit's alarm that ends, as the unit reports it: the alarm telegram in
    // the cancelled state, again until it is acknowledged.
    bool UnitAlarmEnds(uint16_t unit, uint8_t alarmNo, const std::string& text) {
        FieldbusRequest r = Gen1Alarm(unit, alarmNo, text);
        r.data[11] = 0;
        const size_t before = AcksTo(unit);
        for (int t = 0; t < 20; ++t) {
            FromUnit(&r, sizeof r);
            if (WaitFor([&] { return AcksTo(unit) > before; }, 3000)) return true;
        }
        return false;
    }
    // Selects every row of the view and presses Accept.
    void AcceptAll(HWND view, LRESULT rows) {
        PostMessage(view, WM_COMMAND, kSelectAll, 0);
        ASSERT_TRUE(WaitFor([&] { return SelectedRows(view) == rows && IsWindowEnabled(GetDlgItem(view, kAccept)); }))
            << SelectedRows(view);
        PostMessage(view, WM_COMMAND, MAKEWPARAM(kAccept, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(view, kAccept)));
    }
    // The operator opens the alarm view from the main menu and waits for its list.
    HWND OpenAlarmView(LRESULT rows) {
        PostMessage(menu_, WM_COMMAND, kMenuAlarms, 0);
        HWND view = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (view = ListDialog("ZRM Alarm History")) != nullptr; }, 30000)) << Boxes();
        if (!view) return nullptr;
        EXPECT_TRUE(WaitFor([&] { return Rows(view) == rows && IsWindowEnabled(GetDlgItem(view, kPrint)); }, 20000))
            << Rows(view) << "\n" << Boxes();
        return view;
    }
    // The operator closes the view's windows; the program ends and leaves no row.
    void CloseAlarmView(std::initializer_list<HWND> windows) {
        for (HWND w : windows)
            PostMessage(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDCANCEL)));
        EXPECT_TRUE(WaitFor([&] { return FindWindow("ALVIEW32", nullptr) == nullptr && !Registered("ALVIEW32"); }, 20000))
            << Boxes();
    }
    // The number of alarms the receiver's pop-up shows waiting (its alarms
    // and system alarms together); -1 without the pop-up.
    int WaitingAtReceiver() {
        HWND popup = ReceiverPopup();
        return popup ? std::atoi(Text(popup, kPopupCount).c_str()) : -1;
    }
    // Exports the view's alarms through its view options' Export button into
    // a file of the test's own; the file's text.
    std::string ExportFromView(HWND view) {
        const std::string file = prog_ + "/alarms.csv";
        PostMessage(view, WM_COMMAND, MAKEWPARAM(kViews, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(view, kViews)));
        HWND options = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            return (options = WindowOf("ALVIEW32", [](HWND w) { return GetDlgItem(w, kExport) && GetDlgItem(w, kAcceptedBox); })) !=
                   nullptr;
        })) << Boxes();
        if (!options) return {};
        PostMessage(options, WM_COMMAND, MAKEWPARAM(kExport, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(options, kExport)));
        HWND save = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            return (save = WindowOf("ALVIEW32", [](HWND w) { return GetDlgItem(w, zrm::kFileNameEdit) != nullptr; })) != nullptr;
        })) << Boxes();
        if (save) {
            SetDlgItemText(save, zrm::kFileNameEdit, file.c_str());
            PostMessage(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(save, IDOK)));
            // Done when the header's checksum has replaced its place-holder.
            EXPECT_TRUE(WaitFor([&] {
                const std::string t = ReadFile(file);
                return t.size() > 16 && t.find("xx ") != 0;
            })) << Boxes();
        }
        PostMessage(options, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(options, IDCANCEL)));
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(options) || !IsWindowVisible(options); }));
        return ReadFile(file);
    }
    static LRESULT Rows(HWND dlg) { return SendMessage(GetDlgItem(dlg, kList), LVM_GETITEMCOUNT, 0, 0); }
    static LRESULT SelectedRows(HWND dlg) { return SendMessage(GetDlgItem(dlg, kList), LVM_GETSELECTEDCOUNT, 0, 0); }

    std::unique_ptr<zrtest::UnitPeer> managers_;
};

TEST_F(AlarmView, TheOperatorAcceptsTheDaysAlarmsInTheAlarmViewAndTheReceiverStopsShowingThem) {
    // A plant PC's setup names the alarm view's program for the menu.
    AddSystemManagers();
    StartPlant();

    // The day's alarms: two first-generation units and two system managers.
    const uint16_t units[] = {3 * 128 + 9, 3 * 128 + 10};
    for (uint16_t u : units) EXPECT_TRUE(UnitAlarm(u, 7, "Temp  high 7"));
    for (int unit = 1; unit <= 2; ++unit) EXPECT_EQ(Push(unit, unit * 100 + 1, "High Temp"), unit * 100 + 1);
    // The second unit's alarm ends before anybody accepts it.
    WaitFor([] { return false; }, 1100);
    EXPECT_TRUE(UnitAlarmEnds(units[1], 7, "Temp  high 7"));
    // Four alarms, five events: each event a row of the alarm list.
    const int in = 4, events = 5;
    ASSERT_TRUE(WaitFor([&] { return Count("ALARLIST", kUnaccepted) == events; }, 60000))
        << Count("ALARLIST") << "\n" << Boxes();
    ASSERT_EQ(Count("ALARLIST", "byAlarmStat = 0"), 1);
    // The receiver shows them as waiting for acceptance.
    EXPECT_TRUE(WaitFor([&] { return WaitingAtReceiver() == events + Count("SYSTALAR"); }, 20000))
        << WaitingAtReceiver() << "\n" << Boxes();

    // The operator opens the alarm view from the main menu; it lists the alarms.
    HWND view = OpenAlarmView(in);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Text(view, kCounter) == std::to_string(events) + " [" + std::to_string(in) + "]"; }))
        << Text(view, kCounter);
    EXPECT_TRUE(Registered("ALVIEW32"));
    // The menu's command again while the view runs opens nothing more: the
    // menu says the program is active.
    PostMessage(menu_, WM_COMMAND, kMenuAlarms, 0);
    EXPECT_TRUE(WaitFor([&] { return Boxes().find("Alarms is active.") != std::string::npos; })) << Boxes();
    EXPECT_EQ(SessionProcesses("Alview32").size(), 1u);
    EXPECT_EQ(ListDialog("ZRM Alarm History"), view);
    // The receiver's icon menu asks the running view for the unaccepted alarms.
    PostMessage(FindWindow("AlrecvIcon", nullptr), WM_COMMAND, kListUnaccepted, 0);
    HWND waiting = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (waiting = ListDialog("ZRM Unaccepted Alarms")) != nullptr; }, 30000)) << Boxes();
    EXPECT_TRUE(WaitFor([&] { return Rows(waiting) == in && Text(waiting, kCounter) == std::to_string(events); }, 20000))
        << Rows(waiting) << " " << Text(waiting, kCounter);

    // Every row selected, Accept pressed.
    AcceptAll(view, in);

    // Each acceptance stored with the operator's initials; the system
    // managers' alarms acknowledged on their units.
    EXPECT_TRUE(WaitFor([&] { return Count("ALARLIST", kUnaccepted) == 0; }, 30000))
        << Count("ALARLIST", kUnaccepted) << "\n" << Boxes();
    EXPECT_EQ(Count("ALARLIST", "BrugInit = 'OPR' AND dtAKvitTid >= dtAOpsTid"), events);
    for (size_t m = 0; m < 2; ++m)
        EXPECT_NE(managers_->alarms(m).find(std::to_string((m + 1) * 100 + 1) + "=acked"), std::string::npos)
            << managers_->alarms(m);
    EXPECT_EQ(Count("ALARLIST", "byDeviceType = 37 AND AckState = 1"), 2);
    // The history keeps the accepted alarms, with nothing left to accept; they
    // leave the list of unaccepted alarms.
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(view, kAccept)) == FALSE; })) << Boxes();
    EXPECT_EQ(Rows(view), in);
    EXPECT_TRUE(WaitFor([&] { return Rows(waiting) == 0 && Text(waiting, kCounter) == "0"; }))
        << Rows(waiting) << " " << Text(waiting, kCounter);
    // The receiver shows no alarm waiting any more; its icon stays only for
    // system alarms of its own.
    EXPECT_TRUE(WaitFor([&] { return ReceiverPopup() == nullptr; }, 10000)) << WaitingAtReceiver();
    EXPECT_TRUE(WaitFor([&] { return (IsWindowVisible(FindWindow("AlrecvIcon", nullptr)) != FALSE) == (Count("SYSTALAR") > 0); }))
        << Count("SYSTALAR");

    // A new alarm afterwards is the only one waiting, in the pop-up and in the view.
    EXPECT_TRUE(UnitAlarm(units[0], 8, "Temp  high 8"));
    EXPECT_TRUE(WaitFor([&] { return WaitingAtReceiver() == 1 + Count("SYSTALAR"); }, 20000)) << WaitingAtReceiver();
    EXPECT_TRUE(WaitFor([&] { return Rows(view) == in + 1 && Rows(waiting) == 1; })) << Rows(view) << " " << Rows(waiting);
    EXPECT_EQ(Count("ALARLIST", kUnaccepted), 1);
    const int shown = static_cast<int>(Rows(view));

    // The operator accepts that one at the receiver's pop-up: the receiver
    // tells the open view, whose list of unaccepted alarms empties.
    HWND popup = ReceiverPopup();
    ASSERT_NE(popup, nullptr);
    PostMessage(popup, WM_COMMAND, MAKEWPARAM(kPopupAccept, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(popup, kPopupAccept)));
    EXPECT_TRUE(WaitFor([&] { return Count("ALARLIST", kUnaccepted) == 0; }, 20000)) << Boxes();
    EXPECT_EQ(Count("ALARLIST", "BrugInit = 'OPR'"), events + 1);
    EXPECT_TRUE(WaitFor([&] { return Rows(waiting) == 0 && ReceiverPopup() == nullptr; })) << Rows(waiting);
    EXPECT_EQ(Rows(view), in + 1);

    // A system manager's alarm acknowledged on its unit: the acceptance comes
    // with the unit's push and reaches the view in the same way.
    const std::string low = ManagerAlarm(1, 102, "Low Temp");
    EXPECT_TRUE(PushDocument(1, 102, low));
    EXPECT_TRUE(WaitFor([&] { return Rows(waiting) == 1 && Rows(view) == in + 2; }, 20000))
        << Rows(waiting) << " " << Rows(view);
    EXPECT_TRUE(PushDocument(1, 102, AckedOnTheUnit(low, "Tech")));
    EXPECT_TRUE(WaitFor([&] { return Count("ALARLIST", kUnaccepted) == 0; }, 20000)) << Boxes();
    EXPECT_EQ(Count("ALARLIST", "szFill = '102' AND BrugInit = 'ZR-SC (Tech)' AND AckState = 1"), 1);
    EXPECT_TRUE(WaitFor([&] { return Rows(waiting) == 0 && ReceiverPopup() == nullptr; }, 20000)) << Rows(waiting);
    EXPECT_EQ(Rows(view), in + 2);

    // What the view shows, as it exports it: one line per event, each with
    // its acceptance and who accepted it.
    const std::string csv = ExportFromView(view);
    ASSERT_GT(csv.size(), 16u);
    EXPECT_EQ(csv, exporttest::WithHeader(71, csv.substr(16)));
    std::vector<std::string> lines;
    for (std::istringstream body(csv.substr(16)); std::getline(body, lines.emplace_back());) {
    }
    lines.pop_back();
    EXPECT_EQ(static_cast<int>(lines.size()), Count("ALARLIST")) << csv;
    size_t byOperator = 0, byUnitUser = 0;
    for (const std::string& l : lines) {
        EXPECT_NE(l.find(",\" Accepted "), std::string::npos) << l;  // the accept column is one quoted cell
        byOperator += Occurs(l, " (OPR) ");
        byUnitUser += Occurs(l, " (ZR-SC (Tech)) ");
    }
    EXPECT_EQ(byOperator, static_cast<size_t>(events + 1)) << csv;
    EXPECT_EQ(byUnitUser, 1u) << csv;
    EXPECT_EQ(Occurs(csv, "\"Manager 1        - Case 101         \",ACTIVE           [1]"), 1u) << csv;
    EXPECT_EQ(Occurs(csv, " 00.000.003:_010 ,"), 2u) << csv;
    EXPECT_EQ(Occurs(csv, ",CANCELLED        [0],"), 1u) << csv;

    std::printf("record: alarms in %d, shown %d, accepted %d by the operator (%d in the view, 1 at the receiver's pop-up), "
                "acknowledged on the units %zu by the view and 1 by the unit's user, unaccepted left %d\n",
                Count("ALARLIST"), shown, Count("ALARLIST", "BrugInit = 'OPR'"), events,
                Occurs(managers_->alarms(0) + managers_->alarms(1), "=acked"), Count("ALARLIST", kUnaccepted));

    // The end of the day: the menu exits only when no program of it runs, so
    // the operator closes the alarm view's windows first; it ends and leaves no row.
    CloseAlarmView({waiting, view});
    ShutDown();
    EXPECT_FALSE(Running("Alview32"));
}

TEST_F(AlarmView, AnAlarmTheUnitRefusesStaysUnacceptedAndTheOthersAreAccepted) {
    // The operator's history shows unaccepted alarms only.
    WritePrivateProfileString("Krit", "Alarms", "0,1,0", (prog_ + "/ALVIEW.INI").c_str());
    // The second system manager has no account in the plant archive.
    AddSystemManagers(false);
    StartPlant();
    const uint16_t units[] = {3 * 128 + 9, 3 * 128 + 10};
    // A second apart, so that the system manager's alarm stands between the
    // other two in the list's order of time.
    EXPECT_TRUE(UnitAlarm(units[0], 7, "Temp  high 7"));
    WaitFor([] { return false; }, 1100);
    EXPECT_EQ(Push(2, 201, "High Temp"), 201);
    WaitFor([] { return false; }, 1100);
    EXPECT_TRUE(UnitAlarm(units[1], 7, "Temp  high 7"));
    const int in = 3;
    ASSERT_TRUE(WaitFor([&] { return Count("ALARLIST", kUnaccepted) == in; }, 60000)) << Count("ALARLIST") << "\n" << Boxes();

    // The operator asks the receiver for the unaccepted alarms: it starts the
    // alarm view for them. The history from the main menu then opens in the
    // same running view.
    PostMessage(FindWindow("AlrecvIcon", nullptr), WM_COMMAND, kListUnaccepted, 0);
    HWND waiting = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (waiting = ListDialog("ZRM Unaccepted Alarms")) != nullptr; }, 30000)) << Boxes();
    EXPECT_TRUE(WaitFor([&] { return Rows(waiting) == in; }, 20000)) << Rows(waiting);
    HWND view = OpenAlarmView(in);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(SessionProcesses("Alview32").size(), 1u);
    // Accepted until the unit refuses: the operator is told, the rest is not sent.
    AcceptAll(view, in);
    ASSERT_TRUE(WaitFor([&] { return Boxes().find("Server could not accept alarm") != std::string::npos; }, 30000))
        << Boxes();
    EXPECT_NE(Boxes().find("You are not an authorized user"), std::string::npos) << Boxes();
    // Whatever was accepted left the list; what is listed is what waits.
    EXPECT_TRUE(WaitFor([&] { return Rows(view) == Count("ALARLIST", kUnaccepted) && Rows(waiting) == Rows(view); }))
        << Rows(view) << " " << Rows(waiting);
    EXPECT_EQ(Count("ALARLIST", "byDeviceType = 37 AND " + std::string(kUnaccepted)), 1);
    EXPECT_EQ(managers_->alarms(1).find("201=acked"), std::string::npos) << managers_->alarms(1);
    // The walk goes in the list's order: one alarm before the refused one.
    const int acceptedFirst = in - Count("ALARLIST", kUnaccepted);
    EXPECT_EQ(acceptedFirst, 1);

    // The operator takes the other alarm alone: whichever came first, the one
    // left waiting behind the refused alarm is the list's last row.
    HWND list = GetDlgItem(view, kList);
    PostMessage(list, WM_KEYDOWN, VK_END, 0);
    PostMessage(list, WM_KEYUP, VK_END, 0);
    ASSERT_TRUE(WaitFor([&] { return SelectedRows(view) == 1 && IsWindowEnabled(GetDlgItem(view, kAccept)); }))
        << SelectedRows(view);
    PostMessage(view, WM_COMMAND, MAKEWPARAM(kAccept, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(view, kAccept)));
    // The refused alarm stays, in the view and at the receiver.
    EXPECT_TRUE(WaitFor([&] { return Count("ALARLIST", kUnaccepted) == 1 && Rows(view) == 1 && Rows(waiting) == 1; }, 30000))
        << Count("ALARLIST", kUnaccepted) << " " << Rows(view) << " " << Rows(waiting) << "\n" << Boxes();
    EXPECT_EQ(Count("ALARLIST", "BrugInit = 'OPR'"), 2);
    EXPECT_EQ(Count("ALARLIST", "byDeviceType = 37 AND " + std::string(kUnaccepted)), 1);
    EXPECT_TRUE(WaitFor([&] { return WaitingAtReceiver() == Count("ALARLIST", kUnaccepted) + Count("SYSTALAR"); }, 20000))
        << WaitingAtReceiver();
    // The history's counter: the unaccepted alarms of its period, and its rows.
    EXPECT_TRUE(WaitFor([&] { return Text(view, kCounter) == "1 [1]"; })) << Text(view, kCounter);
    std::printf("record: alarms in %d, accepted %d at the first try and %d at the second, refused by the unit %d\n",
                Count("ALARLIST"), acceptedFirst, Count("ALARLIST", "BrugInit = 'OPR'") - acceptedFirst,
                Count("ALARLIST", kUnaccepted));

    // The operator closes the history; the list of unaccepted alarms, which
    // the receiver asked for, stays open and ends with the suite.
    PostMessage(view, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(view, IDCANCEL)));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(view) && Count("ZRTAPPL", "szApplNavn = 'ALVIEW32' AND iApplType = 0") == 0; }))
        << Boxes();
    EXPECT_TRUE(IsWindow(waiting));
    ShutDown();
    EXPECT_TRUE(WaitFor([&] { return !Running("Alview32"); }, 10000)) << Boxes();
}

}  // namespace
