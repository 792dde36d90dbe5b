// Backup, copy and restore through dialog 11 against controllers played by
// this test's dispatcher window: a copy into units of one network and of two,
// a backup to a file restored into another unit, each destination marked and
// logged, a refused download ending the run, and the right to change.
#include <filesystem>

#include "ControllersPeer.h"

namespace {

using namespace zrcbtest;
namespace fs = std::filesystem;

// State that spans a run lives here: picked_ advances as the unit list opens, while source_ and
// lines_ hold what dialog 11 showed just before it closed, so a test can compare them after
// RunCopy returns.
class ZrcbBackup : public ZrcbTransfer {
protected:
    void SetUp() override {
        ZrcbTransfer::SetUp();
        Units();
        Settings("DES-A", 20);
        User(2, {});
        g_Start.mode = kModeCopy;
    }
    // g_Start is global and outlives the fixture, so the mode goes back to 0 before the base class
    // cleans up.
    void TearDown() override {
        g_Start.mode = 0;
        ZrcbTransfer::TearDown();
    }
    // The index of the unit list's line of an address.
    static int LineOf(HWND list, const char* adr) {
        // Searching backwards from position 0 can match only at the start of a line, so an address
        // further along in the text is not found. The result is -1 when no line begins with it.
        const auto lines = Lines(list);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(adr, 0) == 0) return static_cast<int>(i);
        return -1;
    }
    // The line of a unit without mark or padding, as a destination looks that the run never
    // reached; compare Marked.
    static std::string Plain(const char* adr) {
        NETCNF u{};
        EXPECT_TRUE(ReadCopyUnit(adr, &u));
        return CopyUnitLine(u);
    }
    // Picks units in the unit list: the first pick takes `source`, the second the destinations.
    std::unique_ptr<zrm::driver::OnDialog> PickUnits(std::vector<std::vector<const char*>> picks) {
        return std::make_unique<zrm::driver::OnDialog>(IDD_UNITLIST, [this, picks](const OpenedDialog& d) {
            HWND list = GetDlgItem(d.dialog, IDC_LIST);
            // The list may still be empty when the dialog appears, and LineOf would then find
            // nothing.
            ASSERT_TRUE(PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) > 0; }));
            // The counter runs on across dialogs and wraps round: with two picks, the openings 0,
            // 1, 2 take the lists 0, 1, 0.
            const auto& pick = picks[static_cast<size_t>(picked_++) % picks.size()];
            // The first line is chosen without a key and starts the selection; MK_CONTROL adds the
            // others instead of replacing it.
            for (size_t i = 0; i < pick.size(); ++i)
                zrm::driver::choose(list, LineOf(list, pick[i]), i == 0 ? 0 : MK_CONTROL);
            zrm::driver::click(d.dialog, IDOK);
        });
    }
    // Runs dialog 11: `setup` picks, Copy, then the end of the run, then Close.
    void RunCopy(int direction, const std::function<void(HWND)>& setup, const std::function<bool()>& over) {
        // DialogBoxParam below returns only when the dialog has closed, so the handler must exist
        // before it and drives the whole run from inside.
        zrm::driver::OnDialog copy(IDD_BACKUPCOPY, [&](const OpenedDialog& d) {
            zrm::driver::click(d.dialog, direction);
            setup(d.dialog);
            ASSERT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDOK)));
            zrm::driver::click(d.dialog, IDOK);
            EXPECT_TRUE(PumpUntil(over));
            // The condition never holds, so messages are pumped for the full time, and a late
            // extra connect or box still lands in the records that the tests compare.
            PumpUntil([] { return false; }, 100);  // nothing more follows
            // Both texts are read before Close, because the controls are destroyed with the
            // dialog.
            source_ = Text(d.dialog, 201);
            lines_ = Lines(GetDlgItem(d.dialog, 101));
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        EXPECT_EQ(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_BACKUPCOPY), nullptr, ZRCB011ZRCBackupCopyProc, 0), 1);
        // The count of ends adds up over runs, so a test that calls RunCopy twice has to reset it
        // in between.
        EXPECT_EQ(g_ctl.ends, 1);
    }
    // The text is cut or padded to 44 characters, then come a space and the mark padded to 3, 48
    // in all: "*" becomes "*" and two spaces.
    static std::string Marked(const char* adr, const char* mark) {
        NETCNF u{};
        EXPECT_TRUE(ReadCopyUnit(adr, &u));
        char line[80];
        std::snprintf(line, sizeof line, "%-44.44s %-3s", CopyUnitLine(u).c_str(), mark);
        return line;
    }
    // The list holds connects (118) and disconnects (119) alike, so one network gives 2 entries
    // and two networks give 4. The last must be a disconnect, or the run is still going.
    bool Disconnected(size_t connects) const {
        return g_ctl.connects.size() == connects && g_ctl.connects.back().rfind("119", 0) == 0;
    }
    int picked_ = 0;
    std::string source_;
    std::vector<std::string> lines_;
};

TEST_F(ZrcbBackup, ACopyIntoThreeUnitsOfOneNetworkMarksAndLogsEachDestination) {
    g_ctl.ids[Adr(12, 4)] = "08412345V1.03";  // another controller type
    auto passwords = TypePasswords();
    auto units = PickUnits({{"012:002"}, {"012:003", "012:004", "012:005"}});
    // Button 3 chooses the source and 4 the destinations, which must match the order of the picks.
    // The wait also covers the message box, since the disconnect alone does not show that it has
    // come.
    RunCopy(702, [](HWND d) {
        zrm::driver::click(d, 3);
        zrm::driver::click(d, 4);
    }, [this] { return Disconnected(2) && !boxes_.empty(); });
    // One connect, one upload, the downloads, one disconnect.
    EXPECT_EQ(g_ctl.connects, (std::vector<std::string>{"118 012:002", "119 012:002"}));
    // The source is read once although it serves several destinations.
    EXPECT_EQ(g_ctl.reads.size(), 2u);
    EXPECT_EQ(g_ctl.writes.size(), 4u);
    EXPECT_EQ(source_, Marked("012:002", "OK"));
    EXPECT_EQ(lines_, (std::vector<std::string>{Marked("012:003", "OK"), Marked("012:004", "*"), Marked("012:005", "OK")}));
    EXPECT_EQ(boxes_, std::vector<std::string>{"System addresses marked with * indicates wrong ZRC type!"});
    // 012:004 is left out because its differing type earned it the "*".
    for (uint16_t unit : {Adr(12, 3), Adr(12, 5)}) EXPECT_EQ(g_ctl.memory[unit], g_ctl.memory[Adr(12, 2)]) << unit;
    EXPECT_FALSE(fs::exists(dir_ + "/{{TEMP}}.ZRC"));  // deleted on leaving

    // Sorting by text puts the rows in the order of `to`, as the entries differ in their
    // destination address.
    auto rows = db().rows("SELECT byEventType, szBrugInit, szEventTxt FROM EVENTLOG ORDER BY szEventTxt");
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::string> to = {Marked("012:003", "OK"), Marked("012:004", "*"), Marked("012:005", "OK")};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], "10");
        EXPECT_EQ(rows[i][1], "SRV");
        const std::string& t = rows[i][2];
        // Without any newline, a + 1 wraps to 0 and b is npos as well, so the one check on b
        // covers both searches.
        const size_t a = t.find('\n'), b = t.find('\n', a + 1);
        ASSERT_NE(b, std::string::npos) << t;
        EXPECT_EQ(t.substr(0, 29), "Service                  SRV ");
        EXPECT_EQ(t.substr(a + 1, b - a - 1), "From  " + Marked("012:002", "OK") + "  ");
        EXPECT_EQ(t.substr(b + 1), "To    " + to[i] + "  ");
    }
}

TEST_F(ZrcbBackup, AUnitBackedUpToAFileIsRestoredIntoAnother) {
    auto passwords = TypePasswords();
    // Each of the two runs opens the unit list once: the backup takes 012:002 as its source, the
    // restore takes 012:003 as its destination.
    auto units = PickUnits({{"012:002"}, {"012:003"}});
    zrm::driver::OnDialog save(IDD_SAVEFILE, [](const OpenedDialog& d) {
        // Typed without an extension; the checks below expect ".zrc" to be added.
        zrm::driver::set_field(d.dialog, 201, "cab2");
        zrm::driver::click(d.dialog, IDOK);
    });
    RunCopy(701, [](HWND d) {
        zrm::driver::click(d, 3);
        zrm::driver::click(d, 4);
    }, [this] { return Disconnected(2); });
    EXPECT_EQ(source_, Marked("012:002", "OK"));
    EXPECT_EQ(lines_, std::vector<std::string>{dir_ + "/cab2.zrc"});
    ASSERT_TRUE(fs::exists(dir_ + "/cab2.zrc"));
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG"), "0");  // a file destination is not logged
    const auto backedUp = Values(dir_ + "/cab2.zrc", "DES-A");

    // The backup left one connect and one disconnect, which already satisfy Disconnected(2).
    // Without clearing them the wait for the restore would end at once.
    g_ctl.connects.clear();
    g_ctl.ends = 0;
    zrm::driver::OnDialog open(IDD_OPENFILE, [](const OpenedDialog& d) {
        zrm::driver::set_field(d.dialog, 201, "cab2.zrc");
        zrm::driver::click(d.dialog, IDOK);
    });
    RunCopy(703, [](HWND d) {
        zrm::driver::click(d, 3);
        zrm::driver::click(d, 4);
    }, [this] { return Disconnected(2); });
    EXPECT_EQ(g_ctl.connects, (std::vector<std::string>{"118 012:003", "119 012:003"}));
    EXPECT_EQ(source_, dir_ + "/cab2.zrc");
    EXPECT_EQ(lines_, std::vector<std::string>{Marked("012:003", "OK")});
    EXPECT_EQ(g_ctl.memory[Adr(12, 3)], g_ctl.memory[Adr(12, 2)]);
    auto rows = db().rows("SELECT szEventTxt FROM EVENTLOG WHERE byEventType = 10");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0][0].find("\nFrom  " + dir_ + "/cab2.zrc  \nTo    " + Marked("012:003", "OK") + "  "),
              std::string::npos)
        << rows[0][0];
    // Read back from the restored unit: the backed-up values.
    Current("012:003");
    ASSERT_EQ(RunTransfer(true), 1);
    EXPECT_EQ(Values(dir_ + "/{{TEMP}}.ZRC", "DES-A"), backedUp);
}

TEST_F(ZrcbBackup, ANewNetworkIsConnectedAndAFailedDownloadEndsTheRun) {
    auto passwords = TypePasswords();
    // The destinations as the unit list hands them over: two networks.
    int pick = 0;
    zrm::driver::OnDialog units(IDD_UNITLIST, [&](const OpenedDialog& d) {
        // Each address takes a slot of 8 bytes, 7 characters and a zero from this clearing, which
        // also removes the destinations left by an earlier pick.
        std::memset(g_Selection, 0, sizeof g_Selection);
        if (pick++ == 0) {
            std::memcpy(g_Selection, "012:002", 7);
        } else {
            std::memcpy(g_Selection, "012:003", 7);
            std::memcpy(g_Selection + 8, "012:004", 7);
            std::memcpy(g_Selection + 16, "013:001", 7);
        }
        EndDialog(d.dialog, 5);
    });
    RunCopy(702, [](HWND d) {
        zrm::driver::click(d, 3);
        zrm::driver::click(d, 4);
    }, [this] { return Disconnected(4); });
    // The source's connection also serves 012:003 and 012:004 and is closed before network 013 is
    // connected.
    EXPECT_EQ(g_ctl.connects,
              (std::vector<std::string>{"118 012:002", "119 012:002", "118 013:001", "119 013:001"}));
    EXPECT_EQ(lines_, (std::vector<std::string>{Marked("012:003", "OK"), Marked("012:004", "OK"), Marked("013:001", "OK")}));
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENTLOG WHERE byEventType = 10"), "3");

    // A refused download marks its line "-", disconnects and leaves the rest.
    const auto types = g_ctl.types;
    // A fresh state empties the connects, ends and memory of the first run; the ids and types have
    // to be put back for the units to be accepted again.
    g_ctl = Controllers{};
    Ids();
    g_ctl.types = types;
    g_ctl.refuseWrites.insert(Adr(12, 3));
    // Only pick 0 gives the source, so the second run must start counting afresh.
    pick = 0;
    boxes_.clear();
    RunCopy(702, [](HWND d) {
        zrm::driver::click(d, 3);
        zrm::driver::click(d, 4);
    }, [this] { return Disconnected(2); });
    EXPECT_EQ(g_ctl.connects, (std::vector<std::string>{"118 012:002", "119 012:002"}));
    // Unlike "*", which lets the run go on, "-" ends it: the two later lines stay unmarked.
    EXPECT_EQ(lines_, (std::vector<std::string>{Marked("012:003", "-"), Plain("012:004"), Plain("013:001")}));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Error detected while downloading to ZRC"});
}

TEST_F(ZrcbBackup, WithoutTheRightToChangeOnlyTheBackupToAFileRemains) {
    // The user entered by SetUp goes first, so that only the one with the restricted right
    // remains.
    db().exec("DELETE FROM ZRTBRUG");
    db().exec("DELETE FROM ZRTBRUG_iFktAutTb");
    User(2, {kRightBarChanges});
    // Both start as true, the opposite of what is expected, so the test also fails if the dialog
    // never opens.
    bool toUnits = true, fromFile = true;
    zrm::driver::OnDialog copy(IDD_BACKUPCOPY, [&](const OpenedDialog& d) {
        toUnits = IsWindowEnabled(GetDlgItem(d.dialog, 702));
        fromFile = IsWindowEnabled(GetDlgItem(d.dialog, 703));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, 701)));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_BACKUPCOPY), nullptr, ZRCB011ZRCBackupCopyProc, 0);
    EXPECT_FALSE(toUnits);
    EXPECT_FALSE(fromFile);
}

}  // namespace

namespace {

using namespace zrcbtest;

// Start mode 1 opens the copy dialog; start mode 2 the documentation print
// for the units picked in the unit list.
TEST_F(ZrcbBackup, StartModesOneAndTwoOpenTheirDialogs) {
    int copies = 0;
    {
        zrm::driver::OnDialog copy(IDD_BACKUPCOPY, [&](const OpenedDialog& d) {
            ++copies;
            // Close is clicked only once the dispatcher window exists, so that the connection's
            // end can be counted below.
            EXPECT_TRUE(PumpUntil([] { return g_Dispatcher != nullptr; }));
            PumpUntil([] { return false; }, 50);
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        EXPECT_EQ(RunZrcb(nullptr, "1"), 0);
    }
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(g_ctl.ends, 1);

    std::vector<std::string> docUnits;
    zrm::driver::OnDialog doc(IDD_DOCPRINT, [&](const OpenedDialog& d) {
        docUnits = Lines(GetDlgItem(d.dialog, 101));
        PumpUntil([] { return false; }, 50);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    // OK is followed by Cancel on the same dialog: in this mode the unit list is left explicitly,
    // whereas in PickUnits OK is the last click.
    zrm::driver::OnDialog units(IDD_UNITLIST, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST);
        ASSERT_TRUE(PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) > 0; }));
        zrm::driver::choose(list, LineOf(list, "012:003"));
        zrm::driver::choose(list, LineOf(list, "012:005"), MK_CONTROL);
        zrm::driver::click(d.dialog, IDOK);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(RunZrcb(nullptr, "2"), 0);
    EXPECT_EQ(docUnits, (std::vector<std::string>{"012:003   Cabinet 3       ", "012:005   Cabinet 5       "}));
}

}  // namespace
