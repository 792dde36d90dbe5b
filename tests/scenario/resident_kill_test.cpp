// The plant day with each resident program of the suite killed in turn
// while alarms come and the logs are collected: the dispatcher, the line
// driver, the log collector, the program server, the structure server, the
// desktop server and the alarm receiver, each with SIGKILL, then started
// again as the suite starts it (the auto-start programs as the main menu's
// list starts them; the two servers by the first program that needs them).
// The other programs neither hang nor spin meanwhile, and after each restart
// the roads go on: units' alarms of both kinds are stored once and routed,
// the collector collects again; the plant picture the operator keeps open
// through the kills neither hangs nor spins, and he closes it at the end; no
// stored alarm is lost and Exit from the main menu still ends every program.
#include "../../Vuvud/tests/PictureRows.h"
#include "NETCNF.h"
#include "PlantLogs.h"

namespace {

using namespace scenario;

// What a kill takes away, and how the suite brings it back.
struct Resident {
    const char* name;         // process name
    const char* windowClass;  // its main window, or null for a server without one
    bool restartedByHand;     // started again as the menu's auto-start list starts it
};
constexpr Resident kResidents[] = {
    {"ZRCD32", "ZRCD", true},     {"Ipdrv2_32", "Brenlow", true}, {"ZR2LOGC", "ZR2LOGC", true},
    {"Taskrun32", "TASKRUN", true}, {"ZRServ32", nullptr, false},   {"zrdesktop", nullptr, false},
    {"Alrecv32", "Alrecv", true},
};

// The programs whose windows must keep answering while another is away.
constexpr const char* kWindowed[] = {"FRONTDESK", "ZRCD", "Brenlow", "Phonelink", "Alrecv", "TASKRUN", "ZR2LOGC", "VUVUD"};

// User and system processor time of a process, in clock ticks.
long CpuTicks(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

// The plant picture: a cold room's controller 001:002 (network 1, address
// 2) with one value field, the viewer's start picture.
constexpr uint16_t kPicture = 5;
constexpr const char* kPictureUnitAddress = "001:002";
constexpr uint16_t kPictureUnit = 1 * 128 + 2;
// The main menu's command that starts the picture viewer; the viewer's Close.
constexpr UINT kMenuPlantPicture = 10, kViewerClose = 2;

class ResidentKill : public LoggedPlant {
protected:
    void SetUp() override {
        LoggedPlant::SetUp();
        // A failed try is tried again at the next round.
        Setting("Alarmrouting", "RetryCycle", "0");
        Setting("Alarmrouting", "MaxRetries", "100");
    }

    // Every program of the suite that runs answers a message within its
    // time-out, and none burns the processor while it waits for the one
    // that is away.
    void NoneHangsOrSpins(const char* away) {
        std::map<pid_t, std::string> before;
        std::map<pid_t, long> ticks;
        for (const char* n : {"Frontdesk", "ZRCD32", "Ipdrv2_32", "Alrecv32", "Phonelink", "Taskrun32", "ZR2LOGC", "Vuvud"})
            if (strcasecmp(n, away) != 0)
                for (pid_t p : SessionProcesses(n)) {
                    before[p] = n;
                    ticks[p] = CpuTicks(p);
                }
        WaitFor([] { return false; }, 4000);
        const long perSecond = sysconf(_SC_CLK_TCK);
        for (auto& [pid, name] : before) {
            const long used = CpuTicks(pid) - ticks[pid];
            // A program that spins takes all of a processor it is given.
            EXPECT_LT(used, 2 * perSecond) << name << " used " << used << " ticks in 4 s while " << away << " was away";
        }
        for (const char* cls : kWindowed) {
            HWND w = Window(cls);
            if (!w) continue;  // the one that is away
            DWORD_PTR r = 0;
            EXPECT_TRUE(SendMessageTimeout(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 20000, &r))
                << cls << " does not answer while " << away << " is away";
        }
    }

    // One alarm of each kind the suite takes in, after a restart: stored
    // and routed once.
    void AlarmsStillCome(const std::string& round, int& sent) {
        const uint16_t unit = 3 * 128 + 9;
        EXPECT_TRUE(UnitAlarm(unit, static_cast<uint8_t>(20 + sent), "After " + round)) << round << "\n" << Boxes();
        ++sent;
        const int ref = 500 + sent;
        EXPECT_EQ(Push(1, ref, ("After " + round).c_str()), ref) << round;
        ++sent;
        EXPECT_TRUE(WaitFor([&] { return Count("ALARLIST") >= sent; }, 60000))
            << round << ": " << Count("ALARLIST") << " of " << sent << " alarms stored\n" << Boxes();
        EXPECT_TRUE(WaitFor([&] { return Mails() >= static_cast<size_t>(sent); }, 90000))
            << round << ": " << Mails() << " of " << sent << " mails";
    }

    // The controller as the network set-up stores it, and the picture as
    // the editor saves it with the controller placed on it.
    void AddPicture() {
        NETCNF u{};
        Put(u.szSysAdr, kPictureUnitAddress);
        Put(u.szIdCode, "COLDROOM1");
        Put(u.szZRCId, "EKC.202");
        Put(u.szDesId, "DES-A");
        u.iUSType = 32;
        Put(u.DomainAdr, "00");
        Put(u.SubNetAdr, "000");
        Insert("NETCNF", &u, sizeof u);
        for (const char* t : {"MIMICOBJ", "ZRCOBJ"}) Exec(std::string("DELETE FROM ") + t);
        ZRCOBJ v = ValueView("EKC.202", "appl1", 7, 0, 0);
        Insert("ZRCOBJ", &v, sizeof v);
        MIMICOBJ head{};
        head.wVuvudObjectId = kPicture;
        Put(head.mobd.szVuvudName, "Cold room 1");
        Put(head.mobd.szVuvudTitle, "Machine room");
        head.mobd.wObjVerNo = 1;
        Insert("MIMICOBJ", &head, sizeof head);
        MIMICOBJ object = Row(kPicture, kPictureUnitAddress, "EKC.202", "appl1", 10, 10);
        Insert("MIMICOBJ", &object, sizeof object);
        Setting("Vuvud", "StartPicture", std::to_string(kPicture));
        // The dispatcher's cycle of list readings.
        Setting("Setup", "CyclicDelay", "1");
    }
    // The value readings the first-generation line driver got for the
    // picture's controller: the dispatcher reads the viewer's list.
    size_t PictureReadings() {
        size_t n = 0;
        std::istringstream in(ReadFile(prog_ + "/ipdrv1.log"));
        const std::string unit = " unit=" + std::to_string(kPictureUnit) + " ";
        for (std::string line; std::getline(in, line);)
            n += line.rfind("rx ", 0) == 0 && line.find(unit) != std::string::npos &&
                 line.find(" data=78") != std::string::npos;
        return n;
    }
    // The picture is read again and again.
    bool PictureLive() {
        const size_t now = PictureReadings();
        return WaitFor([&] { return PictureReadings() >= now + 2; }, 60000);
    }
    // The operator closes the picture, then the viewer from its overview.
    void ClosePicture() {
        HWND viewer = Window("VUVUD");
        ASSERT_NE(viewer, nullptr);
        PostMessage(viewer, WM_COMMAND, kViewerClose, 0);
        DWORD pid = 0;
        GetWindowThreadProcessId(viewer, &pid);
        // The overview: a window of the viewer, top-level or inside its frame,
        // with the list-view check box and the Close button.
        static const std::function<bool(HWND)> isOverview = [](HWND w) {
            return IsWindowVisible(w) && GetDlgItem(w, 90) && GetDlgItem(w, IDCANCEL);
        };
        const auto find = [&]() -> HWND {
            if (HWND top = ProcessWindow(pid, isOverview)) return top;
            HWND found = nullptr;
            EnumChildWindows(
                viewer,
                [](HWND w, LPARAM lp) -> BOOL {
                    if (!isOverview(w)) return TRUE;
                    *reinterpret_cast<HWND*>(lp) = w;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&found));
            return found;
        };
        HWND overview = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (overview = find()) != nullptr; }, 15000)) << Boxes();
        PostMessage(overview, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(overview, IDCANCEL)));
        EXPECT_TRUE(WaitFor([&] { return !Running("Vuvud"); }, 30000)) << "Vuvud still runs\n" << Boxes();
    }

    // The collector's schedule collects the unit again.
    bool CollectsAgain() {
        Exec("UPDATE ZR2LOGCL SET lNextTimeToCollect = 1 WHERE uVirAddr = " + std::to_string(kLoggedUnit));
        return WaitForCollection(90000);
    }
};

TEST_F(ResidentKill, EachResidentProgramKilledUnderLoadComesBackAndTheRoadsResume) {
    PrepareLoggedPlant();
    AddPicture();
    StartPlant();
    EXPECT_TRUE(WaitForCollection()) << Boxes();
    // The operator opens the plant picture; its values are read live.
    PostMessage(menu_, WM_COMMAND, kMenuPlantPicture, 0);
    ASSERT_TRUE(WaitFor([&] { return Window("VUVUD") != nullptr && Registered("VUVUD"); }, 30000)) << Boxes();
    ASSERT_TRUE(PictureLive()) << "the picture is not read\n" << Boxes();
    int sent = 0;
    AlarmsStillCome("the start", sent);

    for (const Resident& r : kResidents) {
        SCOPED_TRACE(r.name);
        const std::vector<pid_t> old = SessionProcesses(r.name);
        ASSERT_EQ(old.size(), 1u) << r.name << " does not run once";
        // Alarms come while it dies: the units push again until they get a receipt.
        std::atomic<int> pushed{0};
        const int ref = 900 + sent;
        std::thread manager([&] { pushed = Push(2, ref, (std::string("During ") + r.name).c_str()) == ref; });
        kill(old[0], SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return SessionProcesses(r.name) != old; }, 10000)) << r.name << " did not end";
        NoneHangsOrSpins(r.name);
        if (r.restartedByHand) {
            ASSERT_GT(zrtest::SpawnProgram(prog_ + "/" + r.name, {}), 0);
            EXPECT_TRUE(WaitFor([&] { return Window(r.windowClass) != nullptr; }, 30000)) << r.name << "\n" << Boxes();
        } else {
            // The next program that needs the server starts it.
            GlobalStructHandle h = 0;
            EXPECT_TRUE(WaitFor([&] { return (h = ZRGlobalAddStructC("x", 1)) != 0; }, 30000)) << r.name;
            if (h) ZRGlobalDeleteStructC(h);
        }
        WaitFor([&] { return pushed.load() != 0; }, 60000);
        manager.join();
        EXPECT_EQ(pushed.load(), 1) << "the alarm pushed while " << r.name << " died";
        ++sent;
        AlarmsStillCome(std::string("the restart of ") + r.name, sent);
        EXPECT_TRUE(CollectsAgain()) << "after the restart of " << r.name << "\n" << Boxes();
        if (r.restartedByHand) EXPECT_TRUE(Registered("ALRECV32"));
        // The picture's values come back once the reading road is up again.
        if (!strcmp(r.name, "ZRCD32") || !strcmp(r.name, "Ipdrv2_32"))
            EXPECT_TRUE(PictureLive()) << "the picture is not read after the restart of " << r.name << "\n" << Boxes();
        // The rounds after a failed one would only repeat it.
        if (HasFailure()) break;
    }

    // Nothing stored was lost, nothing doubled; every alarm was routed.
    EXPECT_TRUE(WaitFor([&] { return Count("ARUTEBUF") == 0; }, 90000)) << Count("ARUTEBUF") << " alarms wait";
    EXPECT_EQ(Count("ALARLIST"), sent);
    EXPECT_EQ(Mails(), static_cast<size_t>(sent));
    for (const char* n : {"Frontdesk", "ZRCD32", "Ipdrv2_32", "Alrecv32", "Phonelink", "Taskrun32", "ZR2LOGC", "Vuvud"})
        EXPECT_EQ(SessionProcesses(n).size(), 1u) << n;
    std::printf("record: alarms in %d, mails %zu, samples %ld, picture readings %zu\n", Count("ALARLIST"), Mails(),
                SamplesStored(), PictureReadings());
    ClosePicture();
    ShutDown();
}

}  // namespace
