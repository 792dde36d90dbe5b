// Upload and download of a controller's settings against controllers played
// by this test's dispatcher window: a unit uploaded into a file, the file
// downloaded into a second unit and read back equal; the requests kept in
// flight; the type check; failed reads and refused writes; empty and
// malformed files.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "ControllersPeer.h"
#include "ZRPassword.h"

namespace {

using namespace zrcbtest;
namespace fs = std::filesystem;

TEST_F(ZrcbTransfer, AUnitUploadedAndDownloadedIntoASecondUnitReadsBackEqual) {
    Units();
    Settings("DES-A", 30);
    User(2, {});
    Current("012:002");
    EXPECT_EQ(CountReadRequests(), 3);
    ASSERT_EQ(RunTransfer(true), 1);
    const std::string temp = dir_ + "/{{TEMP}}.ZRC";
    ASSERT_TRUE(fs::exists(temp));
    // Three reads of 13, 13 and 4 settings; the group-0 row and the rows that are no settings are never asked.
    ASSERT_EQ(g_ctl.reads.size(), 3u);
    std::set<Triple> asked;
    for (const auto& r : g_ctl.reads) {
        EXPECT_EQ(r[1], 0x22);
        EXPECT_EQ(r[5] | r[6] << 8, Adr(12, 2));
        EXPECT_EQ(r[8], 32);
        EXPECT_EQ(r[9] & 3, 1);
        for (int k = 0; k < r[20]; ++k) asked.insert({r[21 + 3 * k], r[22 + 3 * k], r[23 + 3 * k]});
        EXPECT_EQ(r[11], 3 * r[20] + 2);
    }
    EXPECT_EQ(g_ctl.reads[0][20], 13);
    EXPECT_EQ(g_ctl.reads[2][20], 4);
    EXPECT_EQ(asked.size(), 30u);
    EXPECT_FALSE(asked.count({99, 1, 1}));
    EXPECT_FALSE(asked.count({90, 1, 1}));
    const auto a = Values(temp, "DES-A");
    ASSERT_EQ(a.size(), 30u);
    for (const auto& [t, text] : a) EXPECT_FALSE(text.empty());

    // Into the second unit: the area password asked, every record written as it stands.
    Current("012:003");
    const auto b0 = [&] {
        g_ctl.reads.clear();
        EXPECT_EQ(RunTransfer(true), 1);
        return Values(temp, "DES-A");
    }();
    EXPECT_NE(b0, a);
    ZrcParamFile fileA;
    Current("012:002");
    ASSERT_EQ(RunTransfer(true), 1);
    ASSERT_EQ(ReadZrcFile(temp, &fileA), 0);
    Current("012:003");
    {
        auto passwords = TypePasswords();
        ASSERT_EQ(RunTransfer(false), 1);
    }
    EXPECT_EQ(prompts_, 1);
    ASSERT_EQ(g_ctl.writes.size(), fileA.records.size());
    for (size_t i = 0; i < g_ctl.writes.size(); ++i) {
        const auto& w = g_ctl.writes[i];
        const auto* f = reinterpret_cast<const uint8_t*>(&fileA.records[i]);
        EXPECT_EQ(w[1], (f[1] & 0xC0) | 0x22);
        EXPECT_EQ(w[5] | w[6] << 8, Adr(12, 3));
        EXPECT_EQ(w[8], 32);
        EXPECT_EQ(w[9], 0);
        EXPECT_EQ(w[19], 0x98);
        // Everything else as the file holds it.
        EXPECT_EQ(std::vector<uint8_t>(w.begin() + 20, w.end()), std::vector<uint8_t>(f + 20, f + 134));
        EXPECT_EQ(std::vector<uint8_t>(w.begin() + 11, w.begin() + 19), std::vector<uint8_t>(f + 11, f + 19));
    }
    // Read back from the second unit: the same values.
    ASSERT_EQ(RunTransfer(true), 1);
    EXPECT_EQ(Values(temp, "DES-A"), a);
}

TEST_F(ZrcbTransfer, AtMostTenReadsAreInFlight) {
    Units();
    Settings("DES-A", 300);
    Current("012:002");
    EXPECT_EQ(CountReadRequests(), 24);
    g_ctl.hold = true;
    ASSERT_EQ(RunTransfer(true), 1);
    EXPECT_EQ(g_ctl.reads.size(), 24u);
    EXPECT_EQ(g_ctl.mostHeld, 10u);
    EXPECT_EQ(g_Transfer.barRange, 24);
    EXPECT_EQ(Values(dir_ + "/{{TEMP}}.ZRC", "DES-A").size(), 300u);
}

TEST_F(ZrcbTransfer, CancelSendsNoFurtherReadsAndLeavesNoFile) {
    Units();
    Settings("DES-A", 300);
    Current("012:002");
    g_ctl.hold = true;
    // Cancel while the first answers are on their way.
    g_ctl.onHeld = [] { EXPECT_TRUE(zrm::driver::click(zrm::driver::find_dialog(IDD_TRANSFER), IDCANCEL)); };
    EXPECT_EQ(RunTransfer(true), 0);
    // The first ten were on their way; their answers were taken, nothing more was asked.
    EXPECT_EQ(g_ctl.reads.size(), 10u);
    EXPECT_TRUE(g_ctl.held.empty());
    EXPECT_FALSE(fs::exists(dir_ + "/{{TEMP}}.ZRC"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ZrcbTransfer, TheTypeCheckAndFailures) {
    Units();
    Settings("DES-A", 20);
    User(2, {});
    const std::string temp = dir_ + "/{{TEMP}}.ZRC";
    auto passwords = TypePasswords();

    // Another version alone is another type: the upload ends with text 230.
    g_ctl.ids[Adr(12, 2)] = "08412345V1.03";
    Current("012:002");
    EXPECT_EQ(RunTransfer(true), 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"ZRC types are different"});
    EXPECT_TRUE(g_ctl.reads.empty());

    // A failed read: the outstanding answers are still taken, then text 215 and no file.
    g_ctl.ids[Adr(12, 2)] = "08412345V1.02";
    g_ctl.failReads.insert(Adr(12, 2));
    boxes_.clear();
    EXPECT_EQ(RunTransfer(true), 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Error detected while uploading ZRC"});
    EXPECT_EQ(g_ctl.reads.size(), 2u);
    EXPECT_FALSE(fs::exists(temp));

    // A good upload of unit 3, then a download into a unit of another version: result 2, nothing written.
    g_ctl.failReads.clear();
    Current("012:003");
    ASSERT_EQ(RunTransfer(true), 1);
    g_ctl.ids[Adr(12, 4)] = "08412345V2.00";
    Current("012:004");
    boxes_.clear();
    EXPECT_EQ(RunTransfer(false), 2);
    EXPECT_TRUE(g_ctl.writes.empty());
    EXPECT_TRUE(boxes_.empty());

    // A refused write: the other records are still acknowledged, then text 216.
    g_ctl.refuseWrites.insert(Adr(12, 5));
    Current("012:005");
    EXPECT_EQ(RunTransfer(false), 0);
    EXPECT_EQ(g_ctl.writes.size(), 2u);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Error detected while downloading to ZRC"});
}

TEST_F(ZrcbTransfer, EmptyAndMalformedFilesWriteNothing) {
    Units();
    Settings("DES-A", 5);
    User(2, {});
    Current("012:002");
    const std::string temp = dir_ + "/{{TEMP}}.ZRC";
    // A file of its header alone: the download ends at once.
    char id[14] = "08412345V1.02";
    ASSERT_EQ(WriteZrcFile(temp, id, {}), 0);
    auto passwords = TypePasswords();
    EXPECT_EQ(RunTransfer(false), 1);
    EXPECT_TRUE(g_ctl.writes.empty());

    // Entries beyond the record's data: refused before anything is sent.
    FieldbusRequest r{};
    r.data[0] = 0x78;
    r.data[1] = 13;
    r.h.length = 6;
    ASSERT_EQ(WriteZrcFile(temp, id, {r}), 0);
    boxes_.clear();
    EXPECT_EQ(RunTransfer(false), 0);
    EXPECT_TRUE(g_ctl.writes.empty());
    EXPECT_EQ(boxes_, std::vector<std::string>{"Not a valid file"});

    // An answer whose entries run past its data: a failed upload, no file.
    g_ctl.badAnswers.insert(Adr(12, 2));
    boxes_.clear();
    EXPECT_EQ(RunTransfer(true), 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Error detected while uploading ZRC"});
    EXPECT_FALSE(fs::exists(temp));

    // A description without settings: text 231.
    Unit("012:006", 32, "Cabinet 6", "DES-NONE");
    g_ctl.ids[Adr(12, 6)] = "08412345V1.02";
    Current("012:006");
    boxes_.clear();
    EXPECT_EQ(RunTransfer(true), 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"No parameters in ZRC"});
}

// A file system that refuses the upload's writes, at the header, within the
// records or for want of space: the message of the failed write, no file
// left behind, and the upload not reported as done.
TEST_F(ZrcbTransfer, AnUploadWhoseFileCannotBeWrittenEndsWithoutAFile) {
    Units();
    Settings("DES-A", 300);  // 24 records, 3236 bytes in all
    Current("012:002");
    const std::string temp = dir_ + "/{{TEMP}}.ZRC";
    struct Case {
        const char* what;
        rlim_t limit;  // bytes a file may grow to
        bool full;     // the file is a device that is always full
        const char* text;
        size_t reads;  // read requests sent at most
    };
    const Case cases[] = {
        {"the header cut short", 10, false, "Cannot write to file!", 0},
        {"the fifth record cut short", 600, false, "Cannot write to file!", 14},
        {"no space at all", RLIM_INFINITY, true, "Cannot write to file! Out of diskspace", 0},
    };
    signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes_.clear();
        g_ctl.reads.clear();
        if (c.full) fs::create_symlink("/dev/full", temp);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit cut = old;
        cut.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        const int result = RunTransfer(true);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(boxes_, std::vector<std::string>{c.text});
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
        EXPECT_LE(g_ctl.reads.size(), c.reads);
        fs::remove(temp);
    }
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_TRUE(fs::exists("/dev/full"));
    // With room again the same upload is complete.
    boxes_.clear();
    ASSERT_EQ(RunTransfer(true), 1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Values(temp, "DES-A").size(), 300u);
}

}  // namespace
