// The small helpers: value texts, unit addresses, the two message boxes,
// the debug log and the conflict question.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <commctrl.h>

#include "Helpers.h"
#include "VuvudDbTest.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/paths.h"

namespace {

// The type byte decides how the four value bytes are read: 250 and 253 as a float, 246 and 247 as
// a 32-bit integer, the other types here as a 16-bit one.
TEST(FormatParameterValue, EveryTypeGroup) {
    struct Case {
        unsigned char type;
        int32_t ivalue;
        float fvalue;
        const char* want;
    };
    const Case cases[] = {
        {0, 1234, 0, "1234"},       {249, -7, 0, "-7"},         {252, 32767, 0, "32767"},
        {246, 70000, 0, "70000"},   {247, -70000, 0, "-70000"}, {248, 1, 0, "ON"},
        {248, 2, 0, "OFF"},         {248, 0, 0, "OFF"},         {250, 0, 3.25f, "3.2"},
        {253, 0, -1.06f, "-1.1"},   {251, 75, 0, "    1:15"},   {251, 0, 0, "    0:00"},
        {251, -90, 0, "   -1:-30"}, {1, 5, 0, "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        unsigned char value[4] = {};
        if (c.type == 250 || c.type == 253)
            std::memcpy(value, &c.fvalue, 4);
        else if (c.type == 246 || c.type == 247)
            std::memcpy(value, &c.ivalue, 4);
        else {
            // Rows of the 16-bit types must stay within -32768 to 32767. 70000 would be cut to
            // 4464 here, so the large values stand under 246 and 247.
            int16_t s = static_cast<int16_t>(c.ivalue);
            std::memcpy(value, &s, 2);
        }
        char out[40] = {};
        FormatParameterValue(value, c.type, out);
        EXPECT_STREQ(out, c.want);
    }
}

TEST(ParseSystemAddress, FixedPlaces) {
    // A network spans 128 nodes: 12 * 128 + 34 = 1570.
    EXPECT_EQ(ParseSystemAddress("012:034"), 1570);
    EXPECT_EQ(ParseSystemAddress("001:000"), 128);
    EXPECT_EQ(ParseSystemAddress("012"), 12 * 128);  // a shorter text reads 0 for the node
    EXPECT_EQ(ParseSystemAddress(""), 0);
    EXPECT_EQ(ParseSystemAddress("300:001"), 44 * 128 + 1);  // the network is held in 8 bits
}

class HelperBoxes : public VuvudDbTest {};

TEST_F(HelperBoxes, DatabaseErrorAndTextMessage) {
    Boxes boxes;
    ShowDatabaseError("MIMICOBJ", 4, __FILE__, __LINE__);
    ShowDatabaseError("ZRCOBJ", -1, __FILE__, __LINE__);
    ShowTextMessage(5028, MB_OK | MB_ICONWARNING);
    // Stops the test here on a missing box, as the lines below index all three entries.
    ASSERT_EQ(boxes.seen.size(), 3u);
    EXPECT_EQ(boxes.seen[0], "Error: Error on database 'MIMICOBJ' Return code = 4");
    EXPECT_EQ(boxes.seen[1], "Error: Error on database 'ZRCOBJ' Return code = -1");
    EXPECT_EQ(boxes.seen[2], "Information: Following characters are not allowed ");
}

class DebugLog : public VuvudDbTest {
    std::string TeskIni() const override { return "[Install]\r\nDefaultDir=" + Folder() + "\r\n"; }

protected:
    // The process id keeps test programs running side by side out of each other's folder.
    // TeskIni() and the test body must build the same path, so both take it from here.
    std::string Folder() const { return "c:\\vuvudlog" + std::to_string(getpid()); }
};

TEST_F(DebugLog, TwoEntriesOfOneMinuteShareTheirStampAndAppend) {
    const std::string path = zrm::map_path(Folder() + "\\mimicdeb.txt");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The log is appended to, so a file left from an earlier run would put old entries before the
    // two expected.
    std::remove(path.c_str());
    WriteDebugLog("no buffer %d x %d\n", 640, 480);
    WriteDebugLog("second\n");
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // "YYYY-MM-DD HH:MM\n" then the message, twice.
    ASSERT_GE(text.size(), 17u);
    // Ten characters of date, a space, five of time and the line end make 17.
    const std::string stamp = text.substr(0, 17);
    EXPECT_EQ(stamp[4], '-');
    EXPECT_EQ(stamp[13], ':');
    EXPECT_EQ(stamp[16], '\n');
    const std::string want = stamp + "no buffer 640 x 480\n" + stamp + "second\n";
    // The first entry is 17 + 20 = 37 characters long and the last message 7, so both can still be
    // checked when the second stamp differs.
    if (text != want) {
        // The minute may have turned between the two calls.
        EXPECT_EQ(text.substr(0, 37), stamp + "no buffer 640 x 480\n");
        EXPECT_EQ(text.substr(text.size() - 7), "second\n");
    } else {
        EXPECT_EQ(text, want);
    }
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    WriteDebugLog("nowhere\n");  // the folder is gone: nothing written, nothing reported
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(HelperBoxes, ConflictQuestionShowsTheNameAndAnswersTheButton) {
    for (int button : {78, 73, 74, 79}) {
        g_ConflictName = "ROOM'1.bmp";
        // Set up before DoModal, which returns only once the dialog has ended: the click in this
        // handler is what ends it.
        zrm::driver::OnDialog act(CMsgBox::IDD, [&](const zrm::driver::OpenedDialog& d) {
            char name[64] = {};
            GetDlgItemText(d.dialog, 49, name, sizeof name);
            EXPECT_STREQ(name, "ROOM'1.bmp");
            zrm::driver::click(d.dialog, button);
        });
        CMsgBox box;
        EXPECT_EQ(box.DoModal(), button);
    }
}

TEST_F(HelperBoxes, PumpDispatchesWhatWaitsAndProgressDialogsMove) {
    // Static because a window procedure can't be a lambda with captures.
    static int pinged = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_APP + 7) pinged += static_cast<int>(w);
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "VuvudPumpTest";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindowEx(0, "VuvudPumpTest", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Posted messages wait in the queue until the pump runs. The sum 2 + 3 = 5 shows that both
    // were dispatched.
    PostMessage(w, WM_APP + 7, 2, 0);
    PostMessage(w, WM_APP + 7, 3, 0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pinged, 5);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));

    // A local progress dialog, stepped once per item.
    CProgressDlg progress;
    ASSERT_TRUE(progress.Create());
    HWND bar = GetDlgItem(progress.m_hWnd, 3);
    SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 4));
    // The control's default step of 10 would overshoot the range of 0 to 4. With 1, three steps
    // end at 3, short of the wrap back to the start.
    SendMessage(bar, PBM_SETSTEP, 1, 0);
    for (int i = 0; i < 3; ++i) {
        SendMessage(bar, PBM_STEPIT, 0, 0);
        PumpMessages();
    }
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 3);
    progress.DestroyWindow();
    DestroyWindow(w);
}

}  // namespace
