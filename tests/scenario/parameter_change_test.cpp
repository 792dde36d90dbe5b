// A controller parameter changed in the plant day: with the suite up as a
// plant PC runs it, the operator starts the controller-parameter program
// from the main menu, chooses the network and a controller, opens a group,
// waits for the values read from the controller, changes a setting in the
// change dialog and types the network's area password. The write goes
// through the dispatcher and the line driver to the controller, which keeps
// it; the program reads it back from the controller and logs the change.
// ZRCB's dialogs are driven from outside its process as a user's tool does:
// controls found by their ids, list lines chosen by index, buttons pressed
// by their commands.
#include <algorithm>
#include <cstdio>

#include "EVENTLOG.h"
#include "NETCNF.h"
#include "Suite.h"
#include "ZRCDES.h"
#include "zrtest/peer_log.h"

namespace {

using namespace scenario;

// The main menu's command that starts ZRCB with its controller list.
constexpr UINT kMenuControllers = 51;
// The controls of ZRCB's dialogs.
constexpr int kList = 101, kSettings = 102, kNetworkButton = 6, kUnitText = 201, kUnitListHeading = 504,
              kSettingsHeading = 503, kAlarmsButton = 17, kCurrent = 203, kNewValue = 204, kMaximum = 205,
              kMinimum = 206, kPasswordEntry = 100;
// Network 12 of the first-generation line: its gateway and two controllers.
constexpr uint16_t kGateway = 12 * 128 + 125, kCabinet1 = 12 * 128 + 1, kCabinet2 = 12 * 128 + 2;
constexpr char kControllerType[] = "08412345V1.02";
constexpr char kAreaPassword[] = "GATE01";
// The setting changed: "Cut in" of the thermostat, block type 1, block 5, parameter 7, a real number.
constexpr int kBlockType = 1, kBlockNo = 5, kParNo = 7;

class ParameterChange : public Suite {
protected:
    template <size_t N>
    static void Put(char (&field)[N], const std::string& text) {
        std::memset(field, 0, N);
        std::memcpy(field, text.data(), std::min(text.size(), N - 1));
    }
    void Store(const char* table, void* record, size_t size) {
        const short opened = DbOpenC(table, 0);
        ASSERT_TRUE(opened == 0 || opened == -1) << table << " " << opened;
        ASSERT_EQ(DbInsertC(table, 0, record, static_cast<short>(size)), 0) << table;
        DbCloseC(table);
    }
    void AddUnit(const char* adr, int16_t type, const char* idCode, const char* desId) {
        NETCNF u{};
        Put(u.szSysAdr, adr);
        Put(u.szIdCode, idCode);
        Put(u.szZRCId, type == 33 ? "" : kControllerType);
        Put(u.szDesId, desId);
        u.iUSType = type;
        Put(u.DomainAdr, "00");
        Put(u.SubNetAdr, "000");
        Store("NETCNF", &u, sizeof u);
    }
    void AddParameter(int16_t bt, int16_t bn, int16_t pn, int att, const char* text, float min, float max) {
        ZRCDES d{};
        Put(d.szDesId, "DES-84");
        d.iGrp = 1;
        d.iBlockType = bt;
        d.iBlockNo = bn;
        d.iParNo = pn;
        d.byParType = 250;
        d.fAtt = static_cast<uint8_t>(att);
        d.fDec = 2;
        d.iUSType = 32;
        d.Min.flVal = min;
        d.Max.flVal = max;
        Put(d.szParText, text);
        Put(d.szGrpText, "Thermostat");
        Put(d.szZRCId, kControllerType);
        Store("ZRCDES", &d, sizeof d);
    }
    // Network 12 as the network scan and the description upload leave it:
    // the gateway and two cabinets in NETCNF, the controllers' description
    // with one group of a measurement and a setting.
    void AddNetwork() {
        AddUnit("012:125", 33, "Gateway 12", "");
        AddUnit("012:001", 32, "Cabinet 1", "DES-84");
        AddUnit("012:002", 32, "Cabinet 2", "DES-84");
        AddParameter(kBlockType, kBlockNo, 1, 0, "Air temperature", -50, 50);
        AddParameter(kBlockType, kBlockNo, kParNo, 1, "Cut in", -10, 40);
    }

    // ---- ZRCB's dialogs from outside its process ----
    // ZRCB's process, found once.
    pid_t ZrcbPid() {
        if (zrcb_ && kill(zrcb_, 0) == 0) return zrcb_;
        const auto p = SessionProcesses("ZRCB");
        zrcb_ = p.empty() ? 0 : p.front();
        return zrcb_;
    }
    pid_t zrcb_ = 0;
    // ZRCB's top-level windows.
    std::vector<HWND> ZrcbWindowList() { return ProcessWindows(static_cast<DWORD>(ZrcbPid())); }
    // The visible top-level window of ZRCB that `is` takes.
    HWND ZrcbWindow(bool (*is)(HWND)) { return ProcessWindow(static_cast<DWORD>(ZrcbPid()), is); }
    HWND WaitForZrcbWindow(bool (*is)(HWND), int ms = 20000) {
        HWND w = nullptr;
        WaitFor([&] { return (w = ZrcbWindow(is)) != nullptr; }, ms);
        return w;
    }
    // ZRCB's windows with their titles and the ids of their controls, for a failure's message.
    std::string ZrcbWindows() {
        std::string out;
        for (HWND w : ZrcbWindowList()) {
            char title[128] = {};
            GetWindowText(w, title, sizeof title);
            out += std::string("\"") + title + "\"" + (IsWindowVisible(w) ? " shown:" : " hidden:");
            for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out += " " + std::to_string(GetDlgCtrlID(c));
            out += "\n";
        }
        return out;
    }
    static bool Has(HWND d, std::initializer_list<int> ids) {
        for (int id : ids)
            if (!GetDlgItem(d, id)) return false;
        return true;
    }
    static bool IsNetworkChoice(HWND d) { return Has(d, {kList, IDOK, IDCANCEL}) && !GetDlgItem(d, kUnitListHeading) && !GetDlgItem(d, kUnitText); }
    static bool IsUnitList(HWND d) { return Has(d, {kList, kUnitListHeading, kNetworkButton, IDOK}); }
    static bool IsFunctions(HWND d) { return Has(d, {kList, kUnitText, kAlarmsButton, IDOK}) && !GetDlgItem(d, kSettings); }
    static bool IsParameterView(HWND d) { return Has(d, {kList, kSettings, kSettingsHeading, IDOK}); }
    static bool IsAnalogChange(HWND d) { return Has(d, {kCurrent, kNewValue, kMaximum, kMinimum, IDOK}); }
    static bool IsPasswordPrompt(HWND d) { return GetDlgItem(d, kPasswordEntry) && IsWindowVisible(GetDlgItem(d, kPasswordEntry)); }

    // A control's text asked of the control itself (the desktop server's copy
    // of another process's texts follows a moment later).
    static std::string Text(HWND d, int id) {
        char t[128] = {};
        if (HWND c = GetDlgItem(d, id)) SendMessage(c, WM_GETTEXT, sizeof t, reinterpret_cast<LPARAM>(t));
        return t;
    }
    static LRESULT ListCount(HWND d, int id) { return SendMessage(GetDlgItem(d, id), LB_GETCOUNT, 0, 0); }
    // A line of a list chosen as a click chooses it: the selection, then the list's notice to its dialog.
    static void Choose(HWND d, int id, int index, bool extended = false) {
        HWND list = GetDlgItem(d, id);
        if (extended) {
            SendMessage(list, LB_SETSEL, FALSE, -1);
            SendMessage(list, LB_SETSEL, TRUE, index);
        } else {
            SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
        PostMessage(d, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    static void Press(HWND d, int id) {
        PostMessage(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }

    // ---- the line driver's log ----
    struct Rx {
        size_t line;
        std::string data;
    };
    // The data of the records the line driver got for a unit, with their line numbers.
    std::vector<Rx> SentTo(unsigned unit) {
        std::vector<Rx> out;
        std::istringstream in(ReadFile(prog_ + "/ipdrv1.log"));
        size_t n = 0;
        for (std::string line; std::getline(in, line); ++n) {
            if (line.rfind("rx ", 0) != 0 || line.find(" unit=" + std::to_string(unit) + " ") == std::string::npos) continue;
            const size_t at = line.find(" data=");
            if (at != std::string::npos) out.push_back({n, line.substr(at + 6)});
        }
        return out;
    }
    // The parameter write (152) of one real value to the setting, as the controller gets it.
    static std::string WriteOf(float value) {
        uint8_t b[4];
        std::memcpy(b, &value, 4);
        char hex[64];
        std::snprintf(hex, sizeof hex, "9801%02x%02x%02xfa%s", kBlockType, kBlockNo, kParNo, zrtest::HexBytes(b, 4).c_str());
        return hex;
    }
    // Whether an 'x' reading asks for the setting.
    static bool ReadsSetting(const std::string& data) {
        if (data.size() < 4 || data.substr(0, 2) != "78") return false;
        const int items = std::stoi(data.substr(2, 2), nullptr, 16);
        char triple[8];
        std::snprintf(triple, sizeof triple, "%02x%02x%02x", kBlockType, kBlockNo, kParNo);
        for (int k = 0; k < items && data.size() >= static_cast<size_t>(4 + 6 * (k + 1)); ++k)
            if (data.compare(4 + 6 * k, 6, triple) == 0) return true;
        return false;
    }
    size_t WritesTo(unsigned unit, const std::string& write) {
        size_t n = 0;
        for (const Rx& r : SentTo(unit)) n += r.data.rfind(write, 0) == 0;
        return n;
    }
    // The setting's readings from the controller after its first write.
    size_t ReadingsAfterWrite(unsigned unit, const std::string& write) {
        size_t n = 0;
        bool written = false;
        for (const Rx& r : SentTo(unit)) {
            written = written || r.data.rfind(write, 0) == 0;
            n += written && ReadsSetting(r.data);
        }
        return n;
    }
    // ZRCB's dialogs of one controller, open one above the other.
    struct Dialogs {
        HWND units = nullptr, functions = nullptr, view = nullptr;
    };
    // ZRCB started from the main menu: the network chosen (none was used
    // before: the list asks for one; network 12 is its only gateway),
    // Cabinet 2 picked of the two, its group opened, its values read.
    void OpenCabinet2(Dialogs& z) {
        zrcb_ = 0;
        const size_t readBefore = SentTo(kCabinet2).size();
        PostMessage(menu_, WM_COMMAND, kMenuControllers, 0);
        ASSERT_TRUE(WaitFor([&] { return ZrcbPid() != 0; }, 20000)) << Boxes();
        ASSERT_TRUE(WaitFor([&] { return Registered("ZRCB"); }, 20000)) << Boxes();
        HWND choice = WaitForZrcbWindow(IsNetworkChoice);
        ASSERT_NE(choice, nullptr) << Boxes() << ZrcbWindows();
        ASSERT_TRUE(WaitFor([&] { return ListCount(choice, kList) == 1; }));
        Choose(choice, kList, 0);
        Press(choice, IDOK);

        z.units = WaitForZrcbWindow(IsUnitList);
        ASSERT_NE(z.units, nullptr) << Boxes() << ZrcbWindows();
        ASSERT_TRUE(WaitFor([&] { return ListCount(z.units, kList) == 2; })) << ListCount(z.units, kList) << Boxes();
        Choose(z.units, kList, 1, true);
        // OK connects the controller's network through the dispatcher and opens the controller's functions.
        Press(z.units, IDOK);
        z.functions = WaitForZrcbWindow(IsFunctions);
        ASSERT_NE(z.functions, nullptr) << Boxes() << ZrcbWindows();
        EXPECT_EQ(Text(z.functions, kUnitText), "012:002  Cabinet 2");
        ASSERT_TRUE(WaitFor([&] { return ListCount(z.functions, kList) == 1; })) << Boxes();
        Choose(z.functions, kList, 0);
        Press(z.functions, IDOK);

        // The group's view reads its values from the controller through the dispatcher.
        z.view = WaitForZrcbWindow(IsParameterView);
        ASSERT_NE(z.view, nullptr) << Boxes() << ZrcbWindows();
        ASSERT_TRUE(WaitFor([&] { return ListCount(z.view, kSettings) == 1 && ListCount(z.view, kList) == 1; }));
        constexpr LRESULT kValueColumn = 27;
        ASSERT_TRUE(WaitFor([&] { return SendMessage(GetDlgItem(z.view, kSettings), LB_GETTEXTLEN, 0, 0) > kValueColumn; },
                            30000))
            << Boxes();
        const auto sent = SentTo(kCabinet2);
        EXPECT_TRUE(std::any_of(sent.begin() + static_cast<long>(readBefore), sent.end(),
                                [](const Rx& r) { return ReadsSetting(r.data); }));
    }
    // The view, the functions and the list closed in turn: ZRCB ends, leaves
    // the program table, and the dispatcher asks the controller nothing more.
    void CloseZrcb(const Dialogs& z) {
        Press(z.view, IDCANCEL);
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(z.functions); })) << Boxes() << ZrcbWindows();
        Press(z.functions, IDCANCEL);
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(z.units); })) << Boxes() << ZrcbWindows();
        Press(z.units, IDCANCEL);
        const pid_t zrcb = zrcb_;
        ASSERT_TRUE(WaitFor([&] { return kill(zrcb, 0) != 0 && !Registered("ZRCB"); }, 30000))
            << "ZRCB still runs\n" << Boxes() << ZrcbWindows();
        const size_t asked = SentTo(kCabinet2).size();
        Sleep(3000);
        EXPECT_EQ(SentTo(kCabinet2).size(), asked);
    }
    // The selected setting of the view opened in its change dialog; the dialog.
    HWND OpenChange(HWND view) {
        Choose(view, kSettings, 0);
        Press(view, IDOK);
        return WaitForZrcbWindow(IsAnalogChange);
    }
};

TEST_F(ParameterChange, TheOperatorChangesASettingInZrcbAndTheControllerKeepsIt) {
    ASSERT_TRUE(db().exec("DELETE FROM ZRCDES")) << db().error();
    AddNetwork();
    // Function right 76 bars a user from changing controller parameters; the
    // operator who changes them is given it off in the user administration.
    ASSERT_TRUE(db().exec("UPDATE BRUGER_iFktAuttb SET iFktAutTb = 0 WHERE szBrugInit = 'OPR' AND loop_index = 76"))
        << db().error();
    ASSERT_EQ(Count("BRUGER_iFktAuttb", "szBrugInit = 'OPR' AND loop_index = 76 AND iFktAutTb = 0"), 1);
    // Network 12 behind the first-generation line: a gateway whose areas are
    // protected by a password, a controller that keeps what is written to it,
    // and a second cabinet that answers.
    unitModes_ = {std::to_string(kGateway) + "=gateway:4.00:" + kAreaPassword,
                  std::to_string(kCabinet2) + "=controller:" + kControllerType, std::to_string(kCabinet1) + "=answer"};
    StartPlant();

    // ZRCB from the main menu: the network chosen, Cabinet 2 picked, its group opened, its values read.
    Dialogs z;
    OpenCabinet2(z);
    if (HasFatalFailure()) return;
    HWND view = z.view;

    // The change dialog of "Cut in" with the value the controller gave and the description's limits.
    HWND change = OpenChange(view);
    ASSERT_NE(change, nullptr) << Boxes() << ZrcbWindows() << ReadFile(prog_ + "/ipdrv1.log").substr(0, 20000);
    const std::string before = Text(change, kCurrent);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(Text(change, kMaximum), "40.00");
    EXPECT_EQ(Text(change, kMinimum), "-10.00");
    SetDlgItemText(change, kNewValue, "6.5");
    Press(change, IDOK);

    // The gateway protects the area: the password is asked for. Cancelled,
    // nothing is written and the view reads on.
    HWND prompt = WaitForZrcbWindow(IsPasswordPrompt);
    ASSERT_NE(prompt, nullptr) << Boxes();
    const size_t sentBefore = SentTo(kCabinet2).size();
    Press(prompt, IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return !ZrcbWindow(IsPasswordPrompt) && !ZrcbWindow(IsAnalogChange); })) << ZrcbWindows();
    ASSERT_TRUE(WaitFor([&] {
        const auto sent = SentTo(kCabinet2);
        return std::any_of(sent.begin() + static_cast<long>(std::min(sentBefore, sent.size())), sent.end(),
                           [](const Rx& r) { return ReadsSetting(r.data); });
    }, 20000)) << Boxes();
    EXPECT_EQ(WritesTo(kCabinet2, "98"), 0u);
    // Again, with the password typed.
    change = OpenChange(view);
    ASSERT_NE(change, nullptr) << Boxes() << ZrcbWindows();
    SetDlgItemText(change, kNewValue, "6.5");
    Press(change, IDOK);
    prompt = WaitForZrcbWindow(IsPasswordPrompt);
    ASSERT_NE(prompt, nullptr) << Boxes();
    SetDlgItemText(prompt, kPasswordEntry, kAreaPassword);
    Press(prompt, IDOK);

    // The controller gets the write once, keeps it and is read again.
    const std::string write = WriteOf(6.5f);
    ASSERT_TRUE(WaitFor([&] { return WritesTo(kCabinet2, write) == 1; }, 30000)) << write << "\n" << Boxes();
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(change) || !IsWindowVisible(change); }, 20000)) << Boxes();
    EXPECT_EQ(WritesTo(kCabinet1, "98"), 0u);
    ASSERT_TRUE(WaitFor([&] { return ReadingsAfterWrite(kCabinet2, write) >= 2; }, 30000)) << Boxes();
    // The change is in the event log with the operator and both values.
    ASSERT_TRUE(WaitFor([&] { return Count("EVENTLOG", "byEventType = 2") == 1; }, 20000)) << Boxes();
    const auto logged = db().rows("SELECT szBrugInit, szEventTxt FROM EVENTLOG WHERE byEventType = 2");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0][0], "OPR");
    EXPECT_NE(logged[0][1].find("Cut in"), std::string::npos) << logged[0][1];
    EXPECT_NE(logged[0][1].find("-> 6.50"), std::string::npos) << logged[0][1];

    // Read back through ZRCB: the change dialog opened again shows what the controller answered.
    HWND again = OpenChange(view);
    ASSERT_NE(again, nullptr) << Boxes();
    EXPECT_EQ(Text(again, kCurrent), "6.50");
    // A second change within the password's time-out: the area is open, the
    // controller's type known; the value goes at once.
    SetDlgItemText(again, kNewValue, "4.25");
    Press(again, IDOK);
    const std::string second = WriteOf(4.25f);
    ASSERT_TRUE(WaitFor([&] { return WritesTo(kCabinet2, second) == 1; }, 30000)) << second << "\n" << Boxes()
                                                                                   << ZrcbWindows();
    EXPECT_EQ(ZrcbWindow(IsPasswordPrompt), nullptr);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(again) || !IsWindowVisible(again); })) << Boxes();
    ASSERT_TRUE(WaitFor([&] { return ReadingsAfterWrite(kCabinet2, second) >= 1; }, 30000)) << Boxes();
    ASSERT_TRUE(WaitFor([&] { return Count("EVENTLOG", "byEventType = 2") == 2; }, 20000)) << Boxes();
    EXPECT_EQ(Count("EVENTLOG", "byEventType = 2 AND szEventTxt LIKE '%6.50%-> 4.25%'"), 1);
    // The controller's type was asked once, before the first write.
    EXPECT_EQ(WritesTo(kCabinet2, "7e"), 1u);
    // The operator closes the view, the functions and the list: ZRCB ends and
    // leaves the program table, and its readings end with it.
    CloseZrcb(z);
    if (HasFatalFailure()) return;

    // ZRCB started again reads the controller afresh: the kept value.
    Dialogs y;
    OpenCabinet2(y);
    if (HasFatalFailure()) return;
    HWND kept = OpenChange(y.view);
    ASSERT_NE(kept, nullptr) << Boxes() << ZrcbWindows();
    EXPECT_EQ(Text(kept, kCurrent), "4.25");
    Press(kept, IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(kept) || !IsWindowVisible(kept); })) << Boxes();

    // The main menu's Exit is refused while ZRCB runs; the suite goes on.
    const size_t refusals = Occurs(Boxes(), "All active programs must be terminated");
    ExitFromMenu();
    ASSERT_TRUE(WaitFor([&] { return Occurs(Boxes(), "All active programs must be terminated") == refusals + 1; }))
        << Boxes();
    EXPECT_TRUE(Running("Frontdesk"));
    EXPECT_EQ(kill(zrcb_, 0), 0);
    EXPECT_TRUE(Registered("ZRCB"));
    CloseZrcb(y);
    if (HasFatalFailure()) return;
    EXPECT_EQ(WritesTo(kCabinet2, "98"), 2u);
    std::printf("record: ZRCB started twice from the main menu, network 12 chosen, 1 of 2 controllers picked, "
                "1 change given up at the password prompt, 1 setting changed %s -> 6.50 with the area password and "
                "6.50 -> 4.25 without, 4.25 read by the second start, %zu write(s) at the controller, %zu reading(s) "
                "of it after the first write, %d event-log row(s)\n",
                before.c_str(), WritesTo(kCabinet2, "98"), ReadingsAfterWrite(kCabinet2, write),
                Count("EVENTLOG", "byEventType = 2"));

    ShutDown();
}

}  // namespace
