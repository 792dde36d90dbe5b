// The help window: which files it shows, what it shows, and the placement it
// keeps between calls.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ZRhlp.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/session_fixture.h"

namespace {

namespace drv = zrm::driver;

class HelpWindow : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        setenv("ZRM_CONFIG_DIR", (session().root() + "/config").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZRM_CONFIG_DIR");
        SessionTest::TearDown();
    }
    std::string HelpFile(const std::string& header, const std::string& text) {
        std::string path = session().root() + "/setup.hlp";
        std::ofstream(path, std::ios::binary) << header << text;
        return path;
    }
    // Shows the file; what the window showed, "" when it did not open.
    std::string Show(const std::string& path, const std::function<void(HWND)>& act = nullptr, int* result = nullptr) {
        std::string shown;
        drv::OnDialog on(IDD_ZRHELP, [&](const drv::OpenedDialog& d) {
            char text[20480] = {};
            GetDlgItemText(d.dialog, IDC_HELPTEXT, text, sizeof text);
            shown = text;
            if (act) act(d.dialog);
            drv::click(d.dialog, IDC_HELPCLOSE);
        });
        int r = ZRHlpShowHelp(nullptr, path.c_str(), "Port help", "Done");
        if (result) *result = r;
        return shown;
    }
    static std::string Placement(const char* key) {
        char v[32] = {};
        GetPrivateProfileString("HelpWindow", key, "<none>", v, sizeof v, "ZRMHELP.INI");
        return v;
    }
};

TEST_F(HelpWindow, ShowsOnlyFilesWithTheHeaderAndATextThatFits) {
    const std::string ok("\x29\x00", 2);
    int r = -1;
    EXPECT_EQ(Show(HelpFile(ok, "Line one\r\nLine two"), nullptr, &r), "Line one\r\nLine two");
    EXPECT_EQ(r, 1);
    struct Case {
        std::string header, text;
    } refused[] = {
        {std::string("\x2a\x00", 2), "text"},   // another header
        {ok, ""},                                // no text
        {ok, std::string(20480, 'a')},           // 20482 bytes in all
        {"\x29", ""},                            // not even a header
    };
    for (const auto& c : refused) {
        EXPECT_EQ(Show(HelpFile(c.header, c.text), nullptr, &r), "");
        EXPECT_EQ(r, 0);
    }
    EXPECT_EQ(ZRHlpShowHelp(nullptr, (session().root() + "/missing.hlp").c_str(), "", ""), 0);
    // 20481 bytes are shown (the window takes the first 10239 characters).
    std::string shown = Show(HelpFile(ok, std::string(20479, 'b')), nullptr, &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(shown, std::string(10239, 'b'));
    // The switch of TESK.INI accepts any header.
    std::ofstream(program_file("TESK.INI")) << "[Help]\r\nNoCheck=1\r\n";
    EXPECT_EQ(Show(HelpFile("XY", "free"), nullptr, &r), "free");
    EXPECT_EQ(WEP(0), 1);
}

TEST_F(HelpWindow, TakesCaptionAndButtonAndKeepsItsPlacement) {
    std::string path = HelpFile(std::string("\x29\x00", 2), "text");
    WritePrivateProfileString("HelpWindow", "LPos", "50", "ZRMHELP.INI");
    WritePrivateProfileString("HelpWindow", "RPos", "100", "ZRMHELP.INI");
    WritePrivateProfileString("HelpWindow", "TPos", "-20", "ZRMHELP.INI");
    RECT first{};
    Show(path, [&](HWND dlg) {
        char text[64] = {};
        GetWindowText(dlg, text, sizeof text);
        EXPECT_STREQ(text, "Port help");
        GetDlgItemText(dlg, IDC_HELPCLOSE, text, sizeof text);
        EXPECT_STREQ(text, "Done");
        EXPECT_TRUE(GetWindowLong(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST);
        GetWindowRect(dlg, &first);
        // The text fills the client area but for the button's strip.
        RECT client{}, edit{};
        GetClientRect(dlg, &client);
        GetWindowRect(GetDlgItem(dlg, IDC_HELPTEXT), &edit);
        EXPECT_EQ(edit.right - edit.left, client.right - 12);
        EXPECT_EQ(edit.bottom - edit.top, client.bottom - 46);
    });
    // A width of 50 becomes 300, a top edge below 0 becomes 0.
    EXPECT_EQ(first.left, 50);
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.right - first.left, 300);
    EXPECT_EQ(Placement("RPos"), "350");
    EXPECT_EQ(Placement("Zoomed"), "0");

    // Closed maximised, the normal placement stays and the next opening is maximised.
    Show(path, [](HWND dlg) { ShowWindow(dlg, SW_MAXIMIZE); });
    EXPECT_EQ(Placement("Zoomed"), "1");
    EXPECT_EQ(Placement("LPos"), "50");
    bool zoomed = false;
    Show(path, [&](HWND dlg) { zoomed = IsZoomed(dlg) != FALSE; });
    EXPECT_TRUE(zoomed);
}

}  // namespace
