// The driver's own windows in the test process: the blacklist window with
// its system menu and dialog, and what the "Ready to dial" dialog shows of
// the unit from the unit table.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Blacklist.h"
#include "DriverText.h"
#include "ModemLine.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/resource.h"
#include "zrtest/db_fixture.h"
#include "zrtest/program_harness.h"

namespace {

using namespace ipdrv2;
namespace drv = zrm::driver;

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back(BlacklistDialogTemplate());
    r.strings = DriverStrings();
    return r;
}());

class DriverWindows : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
    }
    void TearDown() override {
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
};

struct Shown {
    std::string hint;
    std::vector<std::string> lines;
};

// Opens the dialog from the window's system menu, reads it and presses a button.
Shown ShowList(HWND window, int button) {
    Shown s;
    drv::OnDialog on(kBlacklistDialog, [&](const drv::OpenedDialog& d) {
        char text[300] = {};
        GetDlgItemText(d.dialog, kBlacklistHint, text, sizeof text);
        s.hint = text;
        HWND list = GetDlgItem(d.dialog, kBlacklistList);
        const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            s.lines.push_back(text);
        }
        drv::click(d.dialog, button);
    });
    EXPECT_TRUE(drv::system_command(window, kShowBlacklistedCommand));
    EXPECT_EQ(1, on.count());
    return s;
}

TEST_F(DriverWindows, TheBlacklistWindowListsItsNumbersAndResetsThem) {
    Blacklist list;
    BlacklistWindow w(list);
    EXPECT_EQ(nullptr, w.window());
    w.Add("0451234", "2026-01-02 10:11:12", nullptr);
    w.Add("0459999", "2026-01-02 10:12:00", nullptr);
    w.Add("0451234", "2026-01-03 08:00:00", nullptr);  // on the list already
    HWND h = w.window();
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(h, FindWindow("BLST", "Blacklisted"));
    EXPECT_TRUE(IsIconic(h));
    EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // The system menu holds the one command.
    HMENU sys = GetSystemMenu(h, FALSE);
    ASSERT_EQ(1, GetMenuItemCount(sys));
    char item[64] = {};
    GetMenuString(sys, 0, item, sizeof item, MF_BYPOSITION);
    EXPECT_STREQ("Show Blacklisted", item);

    // "Close" leaves the list as it is.
    Shown s = ShowList(h, IDCANCEL);
    EXPECT_EQ("To reset the blacklisted numbers, please power off the modem for 15 seconds and select the 'Reset' button.",
              s.hint);
    EXPECT_EQ((std::vector<std::string>{"2026-01-02 10:11:12  0451234", "2026-01-02 10:12:00  0459999"}), s.lines);
    EXPECT_EQ(2u, list.Count());
    EXPECT_TRUE(IsWindow(h));

    // "Reset" empties it and ends the window.
    ShowList(h, IDOK);
    EXPECT_EQ(0u, list.Count());
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(nullptr, w.window());

    // The next number brings a window back; the last successful call ends it.
    w.Add("0457777", "2026-01-04 09:00:00", nullptr);
    h = w.window();
    ASSERT_NE(nullptr, h);
    w.Remove("0450000");  // not on the list
    EXPECT_TRUE(IsWindow(h));
    w.Remove("0457777");
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(nullptr, w.window());
}

TEST_F(DriverWindows, TheReadyToDialTextNamesAUnitTheUnitTableKnows) {
    ASSERT_TRUE(db().exec("DELETE FROM VNETCNF"));
    const uint32_t key = (1u << 26) | (2u << 18) | (3u << 10) | 4u;
    VNETCNF row{};
    row.vn_u_vna_uVirAddr = key;
    row.vn_MsgType = 35;
    const std::u16string name = u"Cold room 3";
    std::memcpy(row.szGrp3, name.data(), name.size() * sizeof(char16_t));
    ASSERT_EQ(DbInsertC("VNETCNF", 0, &row, sizeof row), 0);
    EXPECT_EQ("01.002.003:0004  Cold room 3", ReadyToDialUnitText(key));
    EXPECT_EQ("01.002.003:0005", ReadyToDialUnitText(key + 1));  // unknown unit: the address alone
}

}  // namespace
