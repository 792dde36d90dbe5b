// Master control functions downloaded in the plant day: the operator opens
// master control from the main menu, picks the network, the program reads
// the gateway's functions; the operator renames one in its editor, sends and
// starts it, creates a yearly schedule (its first send lost on a dead line,
// the second taken); the gateway (the first-generation stand-in) keeps the
// downloads, the suite stores and logs them, new uploads (with and without
// the backup file) read them back; the operator closes master control and
// the suite shuts down from the main menu.
#include "Suite.h"

#include "Plantfunc.h"
#include "PlantfuncTest.h"
#include "YearlySchedule.h"

namespace {

using namespace scenario;
using plantfunctest::Header;
using plantfunctest::RefRow;

// The main menu's master control command.
constexpr UINT kMenuMasterControl = 309;
constexpr uint16_t kGatewayUnit = 12 * 128 + 125;
// The area password prompt's field.
constexpr int kGatewayPasswordField = 100;

std::string Hex(const std::string& text) {
    std::string out;
    char b[3];
    for (unsigned char c : text) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

class MasterControl : public Suite {
protected:
    void SetUp() override {
        Suite::SetUp();
        if (HasFatalFailure()) return;
        for (const char* t : {"MCDEF", "MCPARDEF"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t)) << db().error();
        // The gateway of network 12, holding master control functions, and its controller 1.
        ASSERT_LE(DbOpenC("NETCNF", -2), 0);
        // Checksum 0x1234 is the stand-in gateway's own network checksum.
        plantfunctest::NetUnit("012:125", 33, "Gateway 12");
        plantfunctest::NetUnit("012:001", 32, "Cabinet 1");
        unitModes_ = {std::to_string(kGatewayUnit) + "=gateway:4.00:GATE01"};
        // An unanswered telegram fails after 20 s, without repeats.
        Setting("Setup", "TORLINKTimeOut", "0");
        Setting("Setup", "MessageRetry", "1");
    }

    // The gateway holds a controller-on function 1 as an earlier download
    // left it: its input and output on controller 1 and one settings row.
    void SeedGateway() {
        ASSERT_LE(DbOpenC("MCDEF", 0), 0);
        Header(1, 1, "Cabinets on");
        for (McfRow r : {RefRow(1, kSlotInputs, 1, 1), RefRow(1, kSlotOutputs, 1, 1)})
            ASSERT_EQ(DbInsertC("MCDEF", 0, &r, sizeof r), 0);
        McfRow s = RefRow(1, kSlotSettings, 1, 0);
        s.byContent[0] = 7;
        s.byContent[1] = 30;
        ASSERT_EQ(DbInsertC("MCDEF", 0, &s, sizeof s), 0);
        std::vector<std::vector<uint8_t>> telegrams;
        plantfunctest::PutIntoGateway(Window("Ipdrv1_32"), "012:125", 1, 1, &telegrams);
        ASSERT_EQ(telegrams.size(), 4u);
        ASSERT_TRUE(db().exec("DELETE FROM MCDEF"));
    }

    // The master control program's process, known by its main window.
    static pid_t Program() {
        DWORD pid = 0;
        if (HWND main = FindWindow("PLANTFUNC", nullptr)) GetWindowThreadProcessId(main, &pid);
        return static_cast<pid_t>(pid);
    }
    // A visible top-level window of the master control program that `is` accepts.
    HWND ProgramWindow(const std::function<bool(HWND)>& is) { return ProcessWindow(static_cast<DWORD>(Program()), is); }
    HWND WaitForWindow(const std::function<bool(HWND)>& is, int ms = 30000) {
        HWND w = nullptr;
        WaitFor([&] { return (w = ProgramWindow(is)) != nullptr; }, ms);
        return w;
    }
    // A window's text, or a control's: asked of the window itself, as a
    // window of another process does not give an edit field's text otherwise.
    static std::string Text(HWND w, int id = 0) {
        char t[200] = {};
        if (id) w = GetDlgItem(w, id);
        if (w) SendMessage(w, WM_GETTEXT, sizeof t, reinterpret_cast<LPARAM>(t));
        return t;
    }
    // The program's top-level windows with their controls, for a failure's message.
    std::string ProgramWindows() {
        std::string out;
        ProgramWindow([&](HWND w) {
            out += "window \"" + Text(w) + "\"\n";
            for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                out += "  " + std::to_string(GetDlgCtrlID(c)) + " \"" + Text(c) + "\" visible " +
                       std::to_string(IsWindowVisible(c)) + "\n";
            return false;
        });
        return out + Boxes();
    }
    static bool IsPicker(HWND w) { return Text(w) == "Select network" && GetDlgItem(w, IDC_NETLIST); }
    static bool IsOverview(HWND w) { return GetDlgItem(w, IDC_FUNCTIONS) && GetDlgItem(w, IDC_NETWORKTEXT) && GetDlgItem(w, IDC_NEW); }
    static bool IsEditor(HWND w) { return GetDlgItem(w, 15) && Text(w, 54) == "001"; }
    static bool IsPasswordPrompt(HWND w) {
        HWND field = GetDlgItem(w, kGatewayPasswordField);
        return Text(w) == "Enter ZRA Password" && field && IsWindowVisible(field);
    }
    static void Press(HWND dialog, int id) {
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // Waits, typing the gateway's password into its prompt whenever it is asked.
    bool AnsweringPasswords(const std::function<bool()>& done, int ms) {
        return WaitFor([&] {
            if (HWND prompt = ProgramWindow(IsPasswordPrompt)) {
                SetDlgItemText(prompt, kGatewayPasswordField, "GATE01");
                Press(prompt, IDOK);
            }
            return done();
        }, ms);
    }
    // The gateway stand-in's behaviour from now on ("silent", "gateway:...").
    void Gateway(const std::string& mode) {
        const std::string text = std::to_string(kGatewayUnit) + "=" + mode;
        COPYDATASTRUCT cd{2, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
        SendMessage(Window("Ipdrv1_32"), WM_COPYDATA, reinterpret_cast<WPARAM>(me_), reinterpret_cast<LPARAM>(&cd));
    }
    // A line of the overview's list chosen with the keys, as the operator
    // does (the list is filled anew after an edit).
    static void Select(HWND overview, int line) {
        HWND list = GetDlgItem(overview, IDC_FUNCTIONS);
        SendMessage(list, WM_KEYDOWN, VK_HOME, 0);
        for (int i = 0; i < line; ++i) SendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
    }
    static LRESULT Lines(HWND overview) { return SendDlgItemMessage(overview, IDC_FUNCTIONS, LVM_GETITEMCOUNT, 0, 0); }
    // The picker's OK on the network chosen, again until the program has the
    // dispatcher (it asks for it when the picker opens) and the upload begins.
    HWND PickNetwork(HWND picker) {
        HWND overview = nullptr;
        for (int k = 0; k < 10 && !overview; ++k) {
            const size_t refused = Occurs(Boxes(), "No connection to ZRC driver");
            Press(picker, IDOK);
            WaitFor([&] { return (overview = ProgramWindow(IsOverview)) != nullptr || Occurs(Boxes(), "No connection to ZRC driver") > refused; },
                    30000);
        }
        return overview;
    }

    // A process has ended (or is only waiting to be reaped).
    static bool Gone(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        if (!in || !std::getline(in, stat)) return true;
        const size_t close = stat.rfind(')');
        return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
    }

    // The stand-in's records for the gateway whose data begin with `hex`.
    std::vector<std::string> GatewayData(const std::string& hex) {
        std::vector<std::string> out;
        std::istringstream log(ReadFile(prog_ + "/ipdrv1.log"));
        const std::string unit = " unit=" + std::to_string(kGatewayUnit) + " ";
        for (std::string line; std::getline(log, line);) {
            const size_t data = line.find(" data=");
            if (line.rfind("rx ", 0) != 0 || line.find(unit) == std::string::npos || data == std::string::npos) continue;
            const std::string d = line.substr(data + 6, line.find(' ', data + 6) - data - 6);
            if (d.rfind(hex, 0) == 0) out.push_back(d);
        }
        return out;
    }
    std::string GatewayLines() {
        std::string out;
        std::istringstream log(ReadFile(prog_ + "/ipdrv1.log"));
        for (std::string line; std::getline(log, line);)
            if (line.find("unit=" + std::to_string(kGatewayUnit) + " ") != std::string::npos) out += line.substr(0, 200) + "\n";
        return out;
    }
    // Every MCDEF row, key, value and content, one line each.
    std::string Definitions() {
        std::string out;
        for (const auto& r : db().rows("SELECT byMCFNo, bySlotType, bySlotNo, byIORef, wValue, HEX(byContent) FROM MCDEF "
                                       "ORDER BY byMCFNo, bySlotType, bySlotNo, byIORef"))
            out += r[0] + " " + r[1] + " " + r[2] + " " + r[3] + " " + r[4] + " " + r[5] + "\n";
        return out;
    }
    std::string One(const std::string& sql) {
        auto r = db().rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
    // The header row of function 1 as the suite stores it.
    McfRow StoredHeader() {
        McfRow h{};
        EXPECT_EQ(ReadMcfRow(1, 0, 0, 0, h, DbOpGetEqual), 0);
        return h;
    }
    std::string StoredName() { return HeaderName(StoredHeader()); }
};

TEST_F(MasterControl, AFunctionIsChangedInItsEditorDownloadedToTheGatewayAndReadBack) {
    StartPlant();
    SeedGateway();
    const size_t boxesBefore = Boxes().size();
    // Master control from the main menu: the picker lists the one gateway.
    PostMessage(menu_, WM_COMMAND, kMenuMasterControl, 0);
    HWND picker = WaitForWindow(IsPicker);
    ASSERT_NE(picker, nullptr) << Boxes();
    ASSERT_TRUE(Registered("PLANTFUN"));
    EXPECT_EQ(SendDlgItemMessage(picker, IDC_NETLIST, LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessage(picker, IDC_NETLIST, LB_GETCURSEL, 0, 0), 0);

    // The upload of the gateway's functions, then the overview of function 1.
    HWND overview = PickNetwork(picker);
    ASSERT_NE(overview, nullptr) << Boxes();
    EXPECT_EQ(Text(overview, IDC_NETWORKTEXT), "012:125  Gateway 12");
    EXPECT_EQ(Lines(overview), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM MCDEF"), "4");  // header, input, output, settings
    EXPECT_EQ(StoredName(), "Cabinets on");
    const int32_t stampBefore = HeaderStamp(StoredHeader());
    const size_t configReads = GatewayData("608010ff0001").size();
    EXPECT_EQ(configReads, 1u);

    // Edit: the function's editor, renamed (an apostrophe in the name), OK sends it after the gateway's password.
    Select(overview, 0);
    Press(overview, IDOK);
    HWND editor = WaitForWindow(IsEditor);
    ASSERT_NE(editor, nullptr) << Boxes();
    EXPECT_EQ(Text(editor, 15), "Cabinets on");
    SetDlgItemText(editor, 15, "Cabinet's day");
    Press(editor, IDOK);
    HWND prompt = WaitForWindow(IsPasswordPrompt);
    ASSERT_NE(prompt, nullptr) << ProgramWindows() << GatewayLines();
    SetDlgItemText(prompt, kGatewayPasswordField, "GATE01");
    Press(prompt, IDOK);
    // The editor ends after the download; the overview shows again.
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(editor) && ProgramWindow(IsOverview) == overview; }, 30000)) << Boxes();

    // At the gateway: the whole function written (configuration, input,
    // output, settings), the configuration with the new name.
    const std::vector<std::string> writes = GatewayData("8080");
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_NE(writes[0].find(Hex("Cabinet's day")), std::string::npos) << writes[0];
    // In the suite: the definition with the gateway's new stamp, the change in the event log.
    EXPECT_EQ(StoredName(), "Cabinet's day");
    EXPECT_GT(HeaderStamp(StoredHeader()), stampBefore);
    const std::string event = One("SELECT szEventTxt FROM EVENTLOG WHERE szEventTxt LIKE '%Cabinet''s day%'");
    EXPECT_NE(event.find("012:125 Gateway 12"), std::string::npos) << event;
    EXPECT_NE(event.find("Cabinets on -> Cabinet's day"), std::string::npos) << event;

    // Started from the overview: one start telegram, the function marked started.
    Select(overview, 0);
    Press(overview, IDC_START);
    ASSERT_TRUE(WaitFor([&] { return HeaderStatus(StoredHeader()) & kHeaderStarted; }, 15000)) << ProgramWindows();
    EXPECT_EQ(GatewayData("2080ffffff0101").size(), 1u);
    EXPECT_TRUE(WaitFor([&] { return Count("EVENTLOG", "szEventTxt LIKE '%Cabinet''s day%is/are started%'") == 1; }, 15000));

    // New: a yearly schedule, number 2, with Monday's period and one forced
    // period typed in; OK sends it (the password prompt answered if it comes again).
    const size_t writesBefore = GatewayData("8080").size();
    Press(overview, IDC_NEW);
    HWND choice = WaitForWindow([](HWND w) { return Text(w) == "New control function" && GetDlgItem(w, IDC_TYPELIST); });
    ASSERT_NE(choice, nullptr) << ProgramWindows();
    HWND types = GetDlgItem(choice, IDC_TYPELIST);
    int yearly = -1;
    for (int i = 0; i < SendMessage(types, LB_GETCOUNT, 0, 0) && yearly < 0; ++i)
        if (SendMessage(types, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == 0) yearly = i;
    ASSERT_GE(yearly, 0);
    SendMessage(types, LB_SETCURSEL, static_cast<WPARAM>(yearly), 0);
    PostMessage(choice, WM_COMMAND, MAKEWPARAM(IDC_TYPELIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    Press(choice, IDOK);
    HWND schedule = WaitForWindow([](HWND w) { return GetDlgItem(w, IDC_YS_LIST) && GetDlgItem(w, IDC_YS_ADD); });
    ASSERT_NE(schedule, nullptr) << ProgramWindows();
    EXPECT_EQ(Text(schedule, IDC_YS_NUMBER), "002");
    SetDlgItemText(schedule, IDC_YS_NAME, "Holidays");
    const char* monday[] = {"06", "00", "22", "00"};
    for (int f = 0; f < 4; ++f) SetDlgItemText(schedule, IDC_YS_GRID + f, monday[f]);
    const char* period[] = {"2027", "12", "24", "08", "00", "2027", "12", "26", "18", "00"};
    for (int f = 0; f < 10; ++f) SetDlgItemText(schedule, IDC_YS_FROM + f, period[f]);
    Press(schedule, IDC_YS_ADD);
    ASSERT_TRUE(WaitFor([&] { return SendDlgItemMessage(schedule, IDC_YS_LIST, LB_GETCOUNT, 0, 0) == 1; }, 10000))
        << ProgramWindows();
    // The gateway's line is dead at the first OK: the program says so, keeps
    // the editor open and the definition stored; OK again, once the line is
    // back, sends it.
    const size_t boxesBeforeLine = Boxes().size();
    Gateway("silent");
    Press(schedule, IDOK);
    ASSERT_TRUE(AnsweringPasswords([&] { return Boxes().find("Communication error", boxesBeforeLine) != std::string::npos; },
                                   60000))
        << ProgramWindows();
    EXPECT_TRUE(WaitFor([&] { return ProgramWindow([&](HWND w) { return w == schedule; }) != nullptr; }, 10000))
        << ProgramWindows();
    EXPECT_EQ(GatewayData("8080").size(), writesBefore + 1);  // the configuration went unanswered
    EXPECT_EQ(Count("MCDEF", "byMCFNo = 2 AND bySlotType = 0"), 1);
    Gateway("gateway:4.00:GATE01");
    Press(schedule, IDOK);
    ASSERT_TRUE(AnsweringPasswords([&] { return !IsWindow(schedule); }, 30000)) << ProgramWindows();
    ASSERT_TRUE(WaitFor([&] { return Lines(overview) == 2; }, 10000));
    // At the gateway: configuration, week and forced period written, named.
    const std::vector<std::string> allWrites = GatewayData("8080");
    ASSERT_GE(allWrites.size(), writesBefore + 1 + 3);
    EXPECT_NE(allWrites[writesBefore + 1].find(Hex("Holidays")), std::string::npos) << allWrites[writesBefore + 1];
    McfRow created{};
    ASSERT_EQ(ReadMcfRow(2, 0, 0, 0, created, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderName(created), "Holidays");
    EXPECT_EQ(HeaderType(created), 0);
    EXPECT_GT(HeaderStamp(created), 1000);
    EXPECT_TRUE(WaitFor([&] { return Count("EVENTLOG", "szEventTxt LIKE '%Holidays is created%'") == 1; }, 15000));

    // Closed, the overview leaves the gateway's backup file holding the function.
    Press(overview, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(overview); }, 15000));
    const std::string backup = data_ + "/012_125.MC";
    const std::string image = ReadFile(backup);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(CheckBackupImage(std::vector<uint8_t>(image.begin(), image.end())), 0);

    // Picked again, the program reads the gateway with the backup file's
    // help; then, as a PC without the backup file, from the gateway alone:
    // both give the same definitions.
    ASSERT_TRUE(db().exec("DELETE FROM MCDEF"));
    overview = PickNetwork(picker);
    ASSERT_NE(overview, nullptr) << Boxes();
    const std::string withBackup = Definitions();
    EXPECT_EQ(GatewayData("608010ff0001").size(), configReads);  // function 1's configuration from the file
    Press(overview, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(overview); }, 15000));
    ASSERT_TRUE(fs::remove(backup));
    ASSERT_TRUE(db().exec("DELETE FROM MCDEF"));
    overview = PickNetwork(picker);
    ASSERT_NE(overview, nullptr) << Boxes();
    EXPECT_EQ(Definitions(), withBackup);
    EXPECT_EQ(GatewayData("608010ff0001").size(), configReads + 1);
    EXPECT_EQ(Lines(overview), 2);
    EXPECT_EQ(StoredName(), "Cabinet's day");
    EXPECT_TRUE(HeaderStatus(StoredHeader()) & kHeaderStarted);
    EXPECT_EQ(One("SELECT HEX(SUBSTR(byContent, 1, 2)) FROM MCDEF WHERE byMCFNo = 1 AND bySlotType = 4"), "071E");
    // The schedule: its name, Monday 06:00-22:00 and the one forced period.
    ASSERT_EQ(ReadMcfRow(2, 0, 0, 0, created, DbOpGetEqual), 0);
    EXPECT_EQ(HeaderName(created), "Holidays");
    McfRow week{}, forced{};
    ASSERT_EQ(ReadMcfRow(2, kSlotSettings, 2, 0, week, DbOpGetEqual), 0);
    int16_t mondayMinutes[2];
    std::memcpy(mondayMinutes, week.byContent, sizeof mondayMinutes);
    EXPECT_EQ(mondayMinutes[0], 6 * 60);
    EXPECT_EQ(mondayMinutes[1], 22 * 60);
    // One forced period in all (the rows of ten entries the gateway answered).
    int periods = 0;
    for (uint8_t k = 0; k < 3; ++k)
        if (ReadMcfRow(2, kSlotSettings, 4, k, forced, DbOpGetEqual) == 0) periods += forced.byContent[0];
    EXPECT_EQ(periods, 1);
    ASSERT_EQ(ReadMcfRow(2, kSlotSettings, 4, 0, forced, DbOpGetEqual), 0);
    int32_t from = 0, to = 0;
    std::memcpy(&from, forced.byContent + 1 + 2, 4);
    std::memcpy(&to, forced.byContent + 1 + 6, 4);
    EXPECT_EQ(from, SecondsFromCivil({2027, 12, 24, 8, 0}));
    EXPECT_EQ(to, SecondsFromCivil({2027, 12, 26, 18, 0}));
    // Its editor shows the one period (the schedule's line sorts first); closed unchanged.
    Select(overview, 0);
    Press(overview, IDOK);
    schedule = WaitForWindow([](HWND w) { return GetDlgItem(w, IDC_YS_LIST) && GetDlgItem(w, IDC_YS_ADD); });
    ASSERT_NE(schedule, nullptr) << ProgramWindows();
    EXPECT_EQ(Text(schedule, IDC_YS_NUMBER), "002");
    EXPECT_EQ(Text(schedule, IDC_YS_NAME), "Holidays");
    EXPECT_EQ(SendDlgItemMessage(schedule, IDC_YS_LIST, LB_GETCOUNT, 0, 0), 1);
    Press(schedule, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(schedule); }, 15000)) << ProgramWindows();

    std::printf("record: master control: %zu function(s) uploaded, 1 renamed and downloaded in %zu write telegrams, "
                "1 yearly schedule created and downloaded (sent again after a dead line), %zu write telegrams in all, "
                "function 1's configuration read %zu time(s) from the gateway, %d event-log entr(y/ies)\n",
                static_cast<size_t>(1), writes.size(), allWrites.size(), GatewayData("608010ff0001").size(),
                std::stoi(One("SELECT COUNT(*) FROM EVENTLOG WHERE szEventTxt LIKE '%Cabinet%' OR szEventTxt LIKE '%Holidays%'")));

    // The operator closes master control: the overview, then the picker,
    // which lets go of the network; the program ends and leaves its row.
    ASSERT_EQ(SessionProcesses("Plantfunc").size(), 1u);
    const pid_t program = Program();
    Press(overview, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(overview); }, 15000));
    Press(picker, IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return Gone(program); }, 30000)) << ProgramWindows();
    EXPECT_FALSE(Registered("PLANTFUN"));
    // The one message of the day: the dead line.
    EXPECT_EQ(Occurs(Boxes().substr(boxesBefore), "MessageBox "), 1u) << Boxes().substr(boxesBefore);
    EXPECT_EQ(Occurs(Boxes().substr(boxesBefore), "Communication error. Please try again."), 1u);
    ShutDown();
}

}  // namespace
