// Backup and restore through the real field-bus dispatcher and the
// first-generation line-driver stand-in playing two controllers that keep
// their settings: a unit backed up to a file, the file restored into a
// second unit, the second unit backed up again, and both files equal.
#include <filesystem>

#include "ZrcFile.h"
#include "ZrcbFilesTest.h"
#include "ZrcbProgramTest.h"

namespace {

using namespace zrcbtest;
namespace fs = std::filesystem;

TEST_F(ZrcbProgram, AUnitRestoredFromAnotherUnitsBackupHoldsItsSettings) {
    const std::string dir = ParamFolder(program_file("zrc"));
    Tesk("[Install]\r\nZRCDIR=" + dir + "/\r\n[Connection]\r\nNetwork=012\r\n");
    Unit("012:002", 32, "Cabinet 2", "DES-A");
    Unit("012:003", 32, "Cabinet 3", "DES-A");
    Unit("012:125", 33, "Gateway 12", "");
    // The line driver answers a parameter whose number is a type with a value of that type.
    for (int k = 0; k < 16; ++k) {
        const uint8_t type = static_cast<uint8_t>(246 + k % 8);
        ZRCDES d = Row("DES-A", static_cast<int16_t>(1 + k / 8), static_cast<int16_t>(1 + k / 8), 1, type, type, 1,
                       ("Setting " + std::to_string(k)).c_str(), k < 8 ? "Thermostat" : "Defrost");
        Description(d);
    }
    User(2, {});
    const std::string controller = "=controller:08412345V1.02";
    StartDispatcher({"--unit", std::to_string(12 * 128 + 2) + controller, "--unit", std::to_string(12 * 128 + 3) + controller,
                     "--gateway", std::to_string(12 * 128 + 125) + ":4.00:GATE01"});
    g_Start.mode = kModeCopy;
    auto passwords = TypePasswords();

    // Each run: the direction, the source (unit or file) and the destination (file or unit).
    auto run = [&](int direction, const char* unit, const char* file) {
        zrm::driver::OnDialog units(IDD_UNITLIST, [&](const OpenedDialog& d) {
            HWND list = GetDlgItem(d.dialog, IDC_LIST);
            ASSERT_TRUE(PumpUntil([&] { return SendMessage(list, LB_GETCOUNT, 0, 0) > 0; }));
            const auto lines = Lines(list);
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].rfind(unit, 0) == 0) zrm::driver::choose(list, static_cast<int>(i));
            zrm::driver::click(d.dialog, IDOK);
        });
        zrm::driver::OnDialog save(IDD_SAVEFILE, [&](const OpenedDialog& d) {
            zrm::driver::set_field(d.dialog, 201, file);
            zrm::driver::click(d.dialog, IDOK);
        });
        zrm::driver::OnDialog open(IDD_OPENFILE, [&](const OpenedDialog& d) {
            zrm::driver::set_field(d.dialog, 201, file);
            zrm::driver::click(d.dialog, IDOK);
        });
        std::string marked;
        zrm::driver::OnDialog copy(IDD_BACKUPCOPY, [&](const OpenedDialog& d) {
            zrm::driver::click(d.dialog, direction);
            zrm::driver::click(d.dialog, 3);
            zrm::driver::click(d.dialog, 4);
            ASSERT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDOK)));
            zrm::driver::click(d.dialog, IDOK);
            auto mark = [&] {
                char b[300] = {};
                if (direction == 701) GetDlgItemText(d.dialog, 201, b, sizeof b);
                else SendDlgItemMessage(d.dialog, 101, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(b));
                return std::string(b);
            };
            EXPECT_TRUE(PumpUntil([&] { return mark().size() > 44 && IsWindowEnabled(GetDlgItem(d.dialog, 3)); }, 30000));
            PumpUntil([] { return false; }, 300);  // the disconnect
            marked = mark();
            zrm::driver::click(d.dialog, IDCANCEL);
        });
        EXPECT_EQ(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_BACKUPCOPY), nullptr, ZRCB011ZRCBackupCopyProc, 0), 1);
        return marked.size() >= 48 ? marked.substr(45) : marked;
    };
    EXPECT_EQ(run(701, "012:002", "first"), "OK ");
    EXPECT_EQ(run(703, "012:003", "first.zrc"), "OK ");
    EXPECT_EQ(run(701, "012:003", "second"), "OK ");
    g_Start.mode = 0;
    EXPECT_EQ(prompts_, 1);
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];

    ZrcParamFile a, b;
    ASSERT_EQ(ReadZrcFile(dir + "/first.zrc", &a), 0);
    ASSERT_EQ(ReadZrcFile(dir + "/second.zrc", &b), 0);
    ASSERT_EQ(a.records.size(), 2u);
    int compared = 0;
    for (int k = 0; k < 16; ++k) {
        ZRCDES d = Row("DES-A", 1, static_cast<int16_t>(1 + k / 8), 1, static_cast<int16_t>(246 + k % 8),
                       static_cast<uint8_t>(246 + k % 8), 1, "", "");
        const std::string va = FindFileParamValue(a.records.data(), a.records.size(), d);
        EXPECT_FALSE(va.empty()) << k;
        EXPECT_EQ(FindFileParamValue(b.records.data(), b.records.size(), d), va) << k;
        ++compared;
    }
    EXPECT_EQ(compared, 16);
    // The restore wrote both records as parameter writes to the second unit.
    const auto sent = SentTo(12 * 128 + 3);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& d) { return d.rfind("98", 0) == 0; }), 2);
}

}  // namespace
