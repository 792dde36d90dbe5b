// The port, router, advanced and print dialogs, opened from the settings
// dialog through the driver as a user opens them: what they show, what they
// refuse, and what the saved files hold afterwards, read back by the line
// driver's own reading of the router table.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Routing.h"
#include "CommonHelpers.h"
#include "SetupDialogs.h"
#include "SetupFixture.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/print.h"
#include "ZRhlp.h"
#include "zrtest/program_harness.h"

namespace {

namespace drv = zrm::driver;
namespace fs = std::filesystem;

// Works with nested hooks: Run acts on the settings dialog, Open presses one of its buttons and
// acts on the sub-dialog, and both go through Act, which closes what an action left open. Files
// are written before Run and read after it, because the program loads them at the start and saves
// on OK of the settings dialog.
class SetupDialogs : public setuptest::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        ASSERT_EQ(zrtest::StartStructureServer(), 0);
    }
    void TearDown() override {
        ZRServerUnInitC();
        SetupTest::TearDown();
    }
    // One run of the program; `act` works on the settings dialog as it opens.
    void Run(const std::function<void(HWND)>& act, const char* line = "ZRM") {
        drv::OnDialog on(IDD_SETTINGS, [&](const drv::OpenedDialog& d) { Act(d.dialog, act); });
        ASSERT_TRUE(SetupStart(GetModuleHandle(nullptr), line));
        SetupRun();
        SetupEnd();
    }
    // Presses a button of the settings dialog and acts on the sub-dialog it opens.
    static int Open(HWND settings, int button, int templ, const std::function<void(HWND)>& act) {
        // The sub-dialog is modal, so the click returns when it has closed and the action is done
        // by then. The count tells how often the template opened; callers compare it with 1 to see
        // that the button led to the expected dialog.
        drv::OnDialog on(templ, [&](const drv::OpenedDialog& d) { Act(d.dialog, act); });
        drv::click(settings, button);
        return on.count();
    }
    // A dialog left open by a failed step is closed, so that the run goes on.
    static void Act(HWND d, const std::function<void(HWND)>& act) {
        // A failed ASSERT inside the action leaves just the action, not the test. Without the
        // EndDialog below, the modal loop would then wait for a user who is not there.
        act(d);
        if (IsWindowVisible(d)) {
            ADD_FAILURE() << "the dialog stayed open";
            EndDialog(d, 0);
        }
    }
    static std::string Text(HWND d, int id) { return setupdlg::Text(d, id); }
    static std::vector<std::string> ListLines(HWND d, int id) {
        std::vector<std::string> out;
        for (int i = 0; i < SendDlgItemMessage(d, id, LB_GETCOUNT, 0, 0); ++i) out.push_back(setupdlg::ListLine(d, id, i));
        return out;
    }
    // Chooses the channel list's line of a channel name.
    static void Channel(HWND d, const std::string& name) {
        // Compares the beginning of the line, since port, speed and other values follow the name
        // and change during a test. FAIL ends this helper but not its caller, which goes on with
        // the channel chosen before.
        const auto lines = ListLines(d, 207);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].compare(0, name.size(), name) == 0) {
                ASSERT_TRUE(drv::choose(GetDlgItem(d, 207), static_cast<int>(i)));
                return;
            }
        FAIL() << "no line for " << name;
    }
    // Gives an empty text for a name that is not in the list, so that the caller's comparison
    // fails and shows it.
    static std::string ChannelLine(HWND d, const std::string& name) {
        for (const std::string& l : ListLines(d, 207))
            if (l.compare(0, name.size(), name) == 0) return l;
        return {};
    }
    // This overload hides the fixture's reader of the same name, which takes a section and a key;
    // the using declaration after it brings the reader back.
    void Mlnk(const std::string& text) { Write(GetINIFullPath("MLNK.INI"), text); }
    using SetupTest::Mlnk;
};

// PortArray starts with the number of PC ports, followed by modems and terminal servers: here 1, 2
// and 1. A modem's port line holds COM port, speed, lifetime, number of the initiate string and
// unit type, so Port1 has no port yet, 9600, 10, string 3 ("Slow") and unit type 1. The literals
// are split after the separator to keep the digits out of the hex escape.
const char kLines[] =
    "[PC]\r\nPortArray=1,2,1,0,0\r\nPort0=5\xA6" "9600\r\n"
    "[Modem]\r\nInitiateCount=3\r\nInitiate1=Default,AT&F\r\nInitiate2=Fast,ATX4\r\nInitiate3=Slow,ATB0\r\n"
    "Port0=0\xA6" "9600\xA6" "10\xA6" "1\xA6" "1\r\nPort1=0\xA6" "9600\xA6" "10\xA6" "3\xA6" "1\r\n"
    "[MSS1]\r\nInitiate0=MSS,MSSINIT\r\n"
    "[CommandStrings]\r\nCmdStr1=ZRA,ATD\r\nCmdStr2=MSS,ATDT\r\n";

TEST_F(SetupDialogs, PortsOfModemTcpAndGsmChannelsAreEnteredAndConflictsAndBadValuesRefused) {
    Mlnk(kLines);
    // No is the answer for most of this test; it is switched to Yes just before the last OK of the
    // port dialog.
    answer = IDNO;
    Run([&](HWND s) {
        EXPECT_EQ(Open(s, 2515, IDD_PORT, [&](HWND d) {
            // Falling groups, then the TCP links, the j5 line and the GSM modem.
            const auto lines = ListLines(d, 207);
            ASSERT_EQ(lines.size(), 9u);
            EXPECT_EQ(lines[0].substr(0, 11), "ZRA.TCP ch1");
            EXPECT_EQ(lines[1].substr(0, 11), "ZRA.MDM ch2");
            EXPECT_EQ(lines[3], "ZRA/j5  ch1, COM 5 ,  9600");
            EXPECT_EQ(lines[4].substr(0, 11), "ZRA.WinSock");
            // A modem channel shows its own initiate string.
            Channel(d, "ZRA.MDM ch2");
            // Port1 names string 3, and Initiate3 is "Slow,ATB0": the edit field shows the string,
            // the list its name and the channel line the string again.
            EXPECT_EQ(Text(d, 204), "ATB0");
            EXPECT_EQ(setupdlg::ListLine(d, 203, setupdlg::ListSelected(d, 203)), "Slow");
            EXPECT_EQ(ChannelLine(d, "ZRA.MDM ch2"), "ZRA.MDM ch2, None  ,  9600,    10,  ATB0");
            // The first modem: port, speed, lifetime, initiate string, unit type.
            Channel(d, "ZRA.MDM ch1");
            EXPECT_EQ(Text(d, 204), "AT&F");
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 200), "COM 3"));
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 201), "19200"));
            drv::set_field(d, 202, "30");
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 203), "Fast"));
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 5008), "MSS"));
            // Moving the focus to the channel list ends the editing of the fields, so the line is
            // compared after that and not after each entry.
            drv::focus(GetDlgItem(d, 207));
            EXPECT_EQ(ChannelLine(d, "ZRA.MDM ch1"), "ZRA.MDM ch1, COM 3 , 19200,    30,  ATX4");
            // The terminal server: COM 5 belongs to the first PC port; No keeps it there.
            Channel(d, "ZRA.TCP ch1");
            // Port0 of the PC section holds 5. The refused change must leave this channel without
            // a port instead of with the one it could not get.
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 200), "COM 5"));
            EXPECT_EQ(Text(d, 200), "None ");
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 200), "COM 4"));
            drv::set_field(d, 4000, "10.1.2.3");
            drv::set_field(d, 4002, "10.1.2");
            drv::focus(GetDlgItem(d, 4004));  // leaving 4002: its address is refused, the focus stays
            EXPECT_EQ(GetFocus(), GetDlgItem(d, 4002));
            // The address typed before it had four parts and was accepted; on leaving the field
            // each part was filled up to three digits.
            EXPECT_EQ(Text(d, 4000), "010.001.002.003");
            drv::set_field(d, 4002, "10.1.2.254");
            drv::set_field(d, 4004, "255.255.255.0");
            drv::focus(GetDlgItem(d, 207));
            EXPECT_EQ(ChannelLine(d, "ZRA.TCP ch1"),
                      "ZRA.TCP ch1, COM 4 ,  9600,    10,  010.001.002.003, 010.001.002.254, 255.255.255.000");
            // The GSM modem: PIN code instead of the IP address, shown masked.
            Channel(d, "GSM-SMS");
            // The same controls serve several kinds of channel: for GSM the PIN field takes the
            // place of the address field 4000, while 4002 now holds the phone number.
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 4010)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 4000)));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 5028)));
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 200), "COM 7"));
            drv::set_field(d, 4010, "1234");
            drv::set_field(d, 4002, "+4512345678");
            drv::click(d, 5028);
            drv::focus(GetDlgItem(d, 207));
            // The list masks the PIN with stars; the file is checked further down for the PIN
            // itself.
            EXPECT_EQ(ChannelLine(d, "GSM-SMS"), "GSM-SMS    , COM 7 ,  9600,         ****,  +4512345678");
            // A lifetime above 255 is cut back while it is typed.
            Channel(d, "ZRA.MDM ch1");
            // Setting the text runs the same check as typing. 300 is above 255, so the last digit
            // goes and 30 is left, with a message about the range.
            SetDlgItemText(d, 202, "300");
            EXPECT_EQ(Text(d, 202), "30");
            // An address part above 255 keeps OK from closing.
            Channel(d, "ZRA.TCP ch1");
            // The four parts are there but 256 is too large. The field is not left before OK, so
            // OK has to find it.
            drv::set_field(d, 4004, "255.255.256.0");
            drv::click(d, IDOK);
            EXPECT_TRUE(IsWindowVisible(d));
            drv::set_field(d, 4004, "255.255.255.0");
            drv::click(d, IDOK);  // the changed address: No stays
            EXPECT_TRUE(IsWindowVisible(d));
            answer = IDYES;
            drv::click(d, IDOK);
            EXPECT_FALSE(IsWindowVisible(d));
        }), 1);
        // The settings dialog offers the router setup once a modem or terminal server has a port,
        // so the button must follow the change when the port dialog closes.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(s, 2514))) << "a modem has a port now";
        drv::click(s, IDOK);
    });
    // The boxes come in the order of the steps: the port in use, the address with three parts, the
    // lifetime, the refused OK, then the address warning answered No and again answered Yes.
    ASSERT_EQ(boxes.size(), 7u);
    EXPECT_EQ(boxes[0], "The Port is already in use! \n\nDo you want to change the Port setting anyway?");
    EXPECT_EQ(boxes[1], "Illegal input");
    EXPECT_EQ(boxes[2], "Input must be in range 0 - 255");
    EXPECT_EQ(boxes[3], "Illegal input") << "OK refused";
    EXPECT_EQ(boxes[4], "IP address has been changed !\nThis could cause serious problem with the communication !\n"
                        "Do You want to continue ?\n");
    EXPECT_EQ(boxes[5], boxes[4]) << "No stays, Yes goes on";
    EXPECT_EQ(captions[4], "Warning");
    // COM 3, 19200, lifetime 30, string 2 ("Fast") and unit type 2 ("MSS"), in the order of the
    // fields.
    EXPECT_EQ(Mlnk("Modem", "Port0"), "3\xA6" "19200\xA6" "30\xA6" "2\xA6" "2");
    EXPECT_EQ(Mlnk("Modem", "Port1"), "0\xA6" "9600\xA6" "10\xA6" "3\xA6" "1") << "only looked at";
    // The 62 characters cover the five short fields, 14 with their separators, and three addresses
    // of 15 digits and dots with a separator each, 48. What follows the mask is left out of the
    // comparison.
    EXPECT_EQ(Mlnk("MSS1", "Port0").substr(0, 62),
              "4\xA6" "9600\xA6" "10\xA6" "0\xA6" "2\xA6" "010.001.002.003\xA6" "010.001.002.254\xA6" "255.255.255.000\xA6");
    EXPECT_EQ(Mlnk("PC", "Port0"), "5\xA6" "9600");
    EXPECT_EQ(Mlnk("GSMsms", "Port"), "7");
    EXPECT_EQ(Mlnk("GSMsms", "PinCode"), "1234");
    EXPECT_EQ(Mlnk("GSMsms", "PhoneNo"), "+4512345678");
    EXPECT_EQ(Mlnk("GSMsms", "StartupAlarm"), "1");
}

TEST_F(SetupDialogs, AConflictAnsweredYesMovesThePortAndCountsStayWithinOneToEight) {
    // A second use of the number 1: in this section it means host 1 and not COM 1.
    Mlnk(std::string(kLines) + "[WinSock-A]\r\nPort=1\r\n");
    answer = IDYES;
    Run([&](HWND s) {
        Open(s, 2515, IDD_PORT, [&](HWND d) {
            Channel(d, "ZRA.MDM ch2");
            // With Yes the port goes to the new channel and the former owner drops to none, so a
            // COM port never ends up on both.
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 200), "COM 5"));
            EXPECT_EQ(ChannelLine(d, "ZRA/j5  ch1"), "ZRA/j5  ch1, None  ,  9600");
            EXPECT_EQ(boxes.size(), 1u);
            // Host 1 of the TCP link is no COM port 1.
            Channel(d, "ZRA.MDM ch1");
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 200), "COM 1"));
            EXPECT_EQ(boxes.size(), 1u) << "no question";
            EXPECT_EQ(ChannelLine(d, "ZRA.WinSock").substr(0, 19), "ZRA.WinSock, Host 1");
            // The PC port count: 1, right arrow stays 1; up to 8 and no further.
            HWND bar = GetDlgItem(d, 5040);
            // The count is already 1, the lowest allowed, so this step must change nothing.
            drv::scroll(bar, SB_CTL, SB_LINEDOWN);
            EXPECT_EQ(Text(d, 5050), "1");
            // Nine steps from 1 would reach 10; seven of them count and the rest stop at 8.
            for (int i = 0; i < 9; ++i) drv::scroll(bar, SB_CTL, SB_LINEUP);
            EXPECT_EQ(Text(d, 5050), "8");
            // The list had nine lines with one PC port, and seven more ports make sixteen.
            EXPECT_EQ(ListLines(d, 207).size(), 16u);
            for (int i = 0; i < 5; ++i) drv::scroll(bar, SB_CTL, SB_LINEDOWN);
            // Five steps back from 8. The new count is the first number of PortArray in the file
            // below.
            EXPECT_EQ(Text(d, 5050), "3");
            drv::click(d, IDOK);
        });
        drv::click(s, IDOK);
    });
    EXPECT_EQ(Mlnk("Modem", "Port1").substr(0, 2), "5\xA6");
    // The channel that lost COM 5 is written with port 0, which is how the file says none, and
    // keeps its speed.
    EXPECT_EQ(Mlnk("PC", "Port0"), "0\xA6" "9600");
    EXPECT_EQ(Mlnk("PC", "PortArray"), "3,2,1,0,0");
    EXPECT_EQ(Mlnk("Modem", "Port0").substr(0, 2), "1\xA6");
    EXPECT_EQ(Mlnk("WinSock-A", "Port"), "1");
}

TEST_F(SetupDialogs, InitiateStringsAreAddedChangedAndDeletedOnTheCopyOnly) {
    // The last field of the router line names string 3, so deleting "Slow" touches a line that
    // uses it and brings up a question.
    Mlnk(std::string(kLines) + "[Router]\r\nLineCount=3\r\nLine1=1281\xA6" "1405\xA6" "20\xA6" "555\xA6" "3\r\n");
    answer = IDYES;
    // The same steps are run twice, first ended with Cancel and then with OK, so the difference in
    // the files comes from that last click alone.
    auto edit = [&](HWND d) {
        // The hook must exist before the button is pressed, because the action runs while the
        // click is still in progress.
        drv::OnDialog add(IDD_INITIATE, [&](const drv::OpenedDialog& i) {
            drv::set_field(i.dialog, 200, "Fast");
            // "Fast" exists already, so the dialog stays open with a message and the same hook
            // goes on to enter a new name.
            drv::click(i.dialog, IDOK);  // the name is taken
            EXPECT_TRUE(IsWindowVisible(i.dialog));
            drv::set_field(i.dialog, 200, "Night");
            drv::set_field(i.dialog, 201, "ATS0=2");
            drv::click(i.dialog, IDOK);
        });
        drv::click(d, 3);
        EXPECT_EQ(Text(d, 204), "ATS0=2");
        // The string of a router line, deleted: the line falls back to the first string.
        ASSERT_TRUE(drv::choose(GetDlgItem(d, 203), "Slow"));
        drv::click(d, 5);
        EXPECT_EQ(SendDlgItemMessage(d, 203, LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>("Slow")), LB_ERR);
    };
    // Cancel drops the copy: nothing of it reaches the files.
    answer = IDNO;
    Run([&](HWND s) {
        Open(s, 2515, IDD_PORT, [&](HWND d) {
            // Yes is needed for the question about the deletion, and No for the one that Cancel
            // asks about saving.
            answer = IDYES;
            edit(d);
            answer = IDNO;
            drv::click(d, IDCANCEL);
        });
        drv::click(s, IDOK);
    });
    EXPECT_EQ(Mlnk("Modem", "Initiate3"), "Slow,ATB0");
    EXPECT_EQ(Mlnk("Modem", "Initiate4"), "<none>");
    // The first run left its own boxes, and the checks below count from the start of the second.
    boxes.clear();
    answer = IDYES;
    Run([&](HWND s) {
        Open(s, 2515, IDD_PORT, [&](HWND d) {
            edit(d);
            drv::click(d, IDOK);
        });
        drv::click(s, IDOK);
    });
    EXPECT_EQ(boxes[0], "The Initiate Name is already used! Type in a new name.");
    EXPECT_EQ(boxes[1], "The Modem initialization is used in the Router setup.\n\n"
                        "Do you want to delete the Modem initialization?");
    // The numbers are not closed up: 3 is gone, the new string is 4, and InitiateCount is 3
    // because it counts the strings that exist rather than giving the highest number.
    EXPECT_EQ(Mlnk("Modem", "Initiate3"), "<none>");
    EXPECT_EQ(Mlnk("Modem", "Initiate4"), "Night,ATS0=2");
    EXPECT_EQ(Mlnk("Modem", "InitiateCount"), "3");
    // The line that used string 3 now names string 1; address range, channel and phone number
    // stay.
    EXPECT_EQ(Mlnk("Router", "Line1").substr(0, 18), "1281\xA6" "1405\xA6" "20\xA6" "555\xA6" "1");
}

TEST_F(SetupDialogs, ZrmmModeOffersOneLocalChannel) {
    Mlnk(kLines);
    answer = IDYES;
    Run(
        [&](HWND s) {
            // This mode opens another template for the same button. Its name is what Open waits
            // for, so the count also proves that the right one came up.
            EXPECT_EQ(Open(s, 2515, IDD_PORT_ZRMM, [&](HWND d) {
                EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 4002)));
                EXPECT_EQ(GetDlgItem(d, 203), nullptr) << "no initiate strings in this template";
                const auto lines = ListLines(d, 207);
                // The file sets up two modems and a terminal server, but this mode lists just the
                // PC port, the TCP link and the GSM modem.
                ASSERT_EQ(lines.size(), 3u);
                EXPECT_EQ(lines[0].substr(0, 11), "ZRA/j5  ch1");
                EXPECT_EQ(lines[1].substr(0, 11), "ZRA.WinSock");
                EXPECT_EQ(lines[2].substr(0, 11), "GSM-SMS    ");
                // The TCP link to units while the PC port is in use: Yes frees the PC port.
                Channel(d, "ZRA.WinSock");
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 4000)));
                // The PC port still has COM 5 at this point, so choosing a host makes a second
                // active channel and raises the question.
                ASSERT_TRUE(drv::choose(GetDlgItem(d, 200), "Host 1"));
                EXPECT_EQ(ChannelLine(d, "ZRA/j5  ch1"), "ZRA/j5  ch1, None  ,  9600");
                drv::click(d, IDOK);
            }), 1);
            drv::click(s, IDOK);
        },
        "ZRMM");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "Only ONE local channel can be active! \n\nDo you want to change the Port setting anyway?");
    // The modem and terminal-server counts from the file are saved as 0, with one PC port left,
    // although that port itself is now free.
    EXPECT_EQ(Mlnk("PC", "PortArray"), "1,0,0,0,0");
    EXPECT_EQ(Mlnk("PC", "Port0"), "0\xA6" "9600");
    EXPECT_EQ(Mlnk("WinSock-A", "Port"), "1");
}

LRESULT CALLBACK Listen(HWND h, UINT msg, WPARAM w, LPARAM l);
std::vector<std::pair<WPARAM, std::string>> g_heard;
LRESULT CALLBACK Listen(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // The text is copied at once, as the sender's pointer need not be valid after the message has
    // been handled. A message without a text is passed over.
    if (msg == WM_WININICHANGE && l) g_heard.emplace_back(w, reinterpret_cast<const char*>(l));
    return DefWindowProc(h, msg, w, l);
}

// Goes through the features around the port dialog in one run and leaves both dialogs with Cancel,
// so what is checked comes from the screen and from the message heard, not from saved files.
TEST_F(SetupDialogs, ReservedComOneSetupFileDownloadAndHelp) {
    Mlnk(std::string(kLines) + "[MSS1]\r\nPort0=3\xA6" "9600\xA6" "10\xA6" "0\xA6" "2\xA6" "0.0.0.0\xA6" "0.0.0.0\xA6"
         "255.0.0.0\xA6" "23\xA6" "MSS100.cfg\r\n");
    // With this entry COM 1 is not offered: the port list goes from none straight to COM 2. The
    // position in the list is then no longer the port number, and the channel must still show COM
    // 3.
    WritePrivateProfileString("PPC", "iZRMSetup", "1", TeskIniFile());
    WritePrivateProfileString("Install", "HelpDir", (install() + "/").c_str(), TeskIniFile());
    fs::create_directories(install() + "/DATAB");
    // The two lines end differently, one with "\r\n" and one with "\n"; both have to appear
    // without their line end.
    Write(install() + "/DATAB/MSS100.cfg", "Line one\r\nLine two\n");
    // The length is given because the text before it contains a zero byte, which would otherwise
    // end the string after one character.
    Write(install() + "/ZRMPORT.", std::string("\x29\x00", 2) + "How to set up the ports");
    g_heard.clear();
    // Created before the run, so that the window is there when the download button sends its
    // message to the others.
    HWND listener = zrtest::MakeHarnessWindow("SetupDownloadListener", Listen);
    std::string help;
    Run([&](HWND s) {
        Open(s, 2515, IDD_PORT, [&](HWND d) {
            Channel(d, "ZRA.TCP ch1");
            EXPECT_EQ(setupdlg::ComboLine(d, 200, 0), "None ");
            EXPECT_EQ(setupdlg::ComboLine(d, 200, 1), "COM 2");
            EXPECT_EQ(Text(d, 200), "COM 3");
            EXPECT_EQ(setupdlg::ComboLine(d, 5008, 1), "MSS");
            EXPECT_EQ(Text(d, 5008), "MSS") << "the second unit type";
            EXPECT_EQ(setupdlg::ComboLine(d, 5007, 1), "Line one");
            EXPECT_EQ(setupdlg::ComboLine(d, 5007, 2), "Line two");
            // Pressing the button sends the message checked at the end and switches the button
            // itself off, so the same download cannot be started again from here.
            EXPECT_TRUE(drv::click(d, 5024));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 5024)));
            // A third hook inside two others: settings, port and help dialog are open together.
            // The outer dialog is examined from within the inner one, because its buttons are off
            // just for that time.
            drv::OnDialog shown(IDD_ZRHELP, [&](const drv::OpenedDialog& h) {
                help = Text(h.dialog, IDC_HELPTEXT);
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK))) << "the buttons are off meanwhile";
                drv::click(h.dialog, IDC_HELPCLOSE);
            });
            drv::click(d, IDC_HELP_BUTTON);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
            drv::click(d, IDCANCEL);
        });
        drv::click(s, IDCANCEL);
    });
    DestroyWindow(listener);
    EXPECT_EQ(help, "How to set up the ports");
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].first, 30u);
    EXPECT_EQ(g_heard[0].second, "MSS1-CONFIG");
}

TEST_F(SetupDialogs, AddressFormsOfTheTerminalServers) {
    struct Case {
        const char* typed;
        const char* result;  // null: refused
    } cases[] = {{"10.1.2.3", "010.001.002.003"}, {"010.001.002.003", "010.001.002.003"}, {"10.1.2", nullptr},
                 {"10.1.2.256", nullptr},         {"1.2.3.4:5", nullptr},                {"a.1.2.3", nullptr}};
    for (const Case& c : cases) {
        // Normalizing comes first and the check looks at its result, as in the dialog. Short parts
        // are padded and a padded address stays as it is; a missing part, a part above 255, a port
        // after a colon and a letter are refused.
        std::string text = NormalizeIPAddress(c.typed);
        const bool ok = ValidIPAddress(text);
        EXPECT_EQ(ok, c.result != nullptr) << c.typed;
        if (c.result && ok) {
            EXPECT_EQ(text, c.result);
        }
    }
}

// ---- the router ----

const char kRouterLines[] =
    "[PC]\r\nPCSysAdr=002:124\r\nPortArray=1,2,1,0,0\r\n"
    "[Modem]\r\nInitiateCount=2\r\nInitiate1=Default,AT&F\r\nInitiate2=Fast,ATX4\r\n"
    "Port0=2\xA6" "9600\xA6" "10\xA6" "1\xA6" "1\r\n"
    "[MSS1]\r\nInitiate0=MSS,MSSINIT\r\nPort0=3\xA6" "9600\xA6" "10\xA6" "0\xA6" "2\xA6" "0.0.0.0\xA6" "0.0.0.0\xA6"
    "255.0.0.0\xA6" "23\xA6" "MSS100.cfg\r\n"
    "[Router]\r\nRouterStyle=1\r\nLineCount=4\r\n"
    "Line1=1281\xA6" "1405\xA6" "20\xA6" "12345\xA6" "2\r\nLine2=2561\xA6" "2813\xA6" "21\xA6" "777\xA6" "1\r\n";

// Router lines hold numbers made from the two address parts, first times 128 plus second, with 1
// as the lowest second part and 125 as the highest. Net 010 thus gives 10 * 128 + 1 = 1281 and 10
// * 128 + 125 = 1405, which the list shows as 010-010.
TEST_F(SetupDialogs, RouterLinesAreEnteredOverlapsRefusedAndTheLineDriverReadsThemAsWritten) {
    Mlnk(kRouterLines);
    answer = IDYES;
    auto add = [&](HWND d, const char* from, const char* to, const char* phone, const char* channel, const char* init) {
        drv::set_field(d, 210, from);
        drv::set_field(d, 211, to);
        drv::set_field(d, 212, phone);
        drv::choose(GetDlgItem(d, 215), channel);
        // The list of initiate strings is not open for every channel, so a string is chosen only
        // when the control is enabled.
        if (IsWindowEnabled(GetDlgItem(d, 213))) drv::choose(GetDlgItem(d, 213), init);
        drv::click(d, 7);
    };
    Run([&](HWND s) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(s, 2514)));
        EXPECT_EQ(Open(s, 2514, IDD_ROUTER, [&](HWND d) {
            ASSERT_EQ(ListLines(d, 214).size(), 2u);
            EXPECT_EQ(ListLines(d, 214)[0],
                      " 010-010  12345                          <ZRA.MDM ch1> Fast            : ATX4");
            add(d, "012", "015", "5551234", "ZRA.MDM ch2", "Default");
            // The next lines are three ways to be refused: an overlap at the ends, a range that
            // encloses existing ones, and a last number below the first. A test for the end points
            // alone would let the second one through.
            add(d, "010", "012", "1", "ZRA.MDM ch2", "Default");  // overlaps 10 and 12..15
            add(d, "009", "030", "1", "ZRA.MDM ch2", "Default");  // encloses them
            add(d, "020", "016", "1", "ZRA.MDM ch2", "Default");  // last below first
            add(d, "016", "019", "abc9", "ZRA.MDM ch2", "Fast");
            // On a terminal-server channel the phone field takes an IP address, checked like those
            // of the port dialog.
            add(d, "030", "031", "10.0.0.1", "ZRA.TCP ch1", "MSS");
            add(d, "040", "040", "10.0.0", "ZRA.TCP ch1", "MSS");  // no address
            // Two lines from the file and three accepted: 012-015, 016-019 and 030-031.
            EXPECT_EQ(ListLines(d, 214).size(), 5u);
            drv::click(d, IDOK);
        }), 1);
        drv::click(s, IDOK);
    });
    ASSERT_EQ(boxes.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(boxes[i], "Syntax error. The line is not added!");
    EXPECT_EQ(boxes[3], "Illegal input");
    // The file as the line driver reads a router section.
    const std::string mlnk = GetINIFullPath("MLNK.INI");
    // The driver asks for its own section name; the setup's lines stand under "Router", so the
    // name is exchanged and the driver's code reads what the dialog wrote.
    ipdrv2::IniReader read = [&](const char* section, const char* key, const char* def) {
        const std::string s = std::string(section) == "ZR2-Router" ? "Router" : section;
        char buf[512] = {};
        GetPrivateProfileString(s.c_str(), key, def, buf, sizeof buf, mlnk.c_str());
        return std::string(buf);
    };
    std::vector<ipdrv2::RouterEntry> entries;
    ASSERT_TRUE(ipdrv2::ReadRouterEntries(read, entries));
    // Five lines from the dialog, one in front for the PC's own net and one at the end that takes
    // what no other line covers. For net 002 the first is 257 to 381; the last runs from 1 to 255
    // * 128 + 125 = 32765.
    ASSERT_EQ(entries.size(), 7u);
    struct Want {
        uint32_t low, high;
        int line;
        const char* number;
        const char* init;
    } want[] = {{257, 381, 0, "", ""},
                {1281, 1405, 20, "12345", "ATX4"},
                {1537, 2045, 21, "5551234", "AT&F"},
                {2049, 2557, 21, "ABC9", "ATX4"},
                {2561, 2813, 21, "777", "AT&F"},
                {3841, 4093, 30, "010.000.000.001", "MSSINIT"},
                {1, 32765, 1, "", ""}};
    // The expected order is by address and not by entry, with 012-015 before the older line for
    // 020-021. Channels 20 and 21 are the first and second modem and 30 the first terminal server.
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].low, want[i].low) << i;
        EXPECT_EQ(entries[i].high, want[i].high) << i;
        EXPECT_EQ(entries[i].line, want[i].line) << i;
        // The stored number is filled up with blanks, which are cut off here. For an empty or
        // blank number the search finds nothing, and adding 1 to that result gives a length of 0.
        EXPECT_EQ(entries[i].number.substr(0, entries[i].number.find_last_not_of(' ') + 1), want[i].number) << i;
        EXPECT_EQ(entries[i].initString, want[i].init) << i;
    }
    // The driver's own section: the PC's range, and the separator it takes from it.
    char line0[128] = {};
    GetPrivateProfileString("ZR2-Router", "Line0", "", line0, sizeof line0, mlnk.c_str());
    EXPECT_EQ(ipdrv2::RouterDelimiter(line0, true), '\xA6');
    // 002:124 is 2 * 128 + 124 = 380, inside the range 257 to 381 of the PC's own line.
    EXPECT_EQ(ipdrv2::ParsePcAddress(Mlnk("PC", "PCSysAdr")), 2 * 128 + 124);
}

TEST_F(SetupDialogs, RouterChannelsReadBackAsWrittenAcrossRuns) {
    Mlnk(kRouterLines);
    std::vector<std::string> after;
    // The second run reads what the first one wrote, so a field that changes its meaning between
    // writing and reading shows up here. The first run enters the number already there, the second
    // a new one.
    for (int run = 0; run < 2; ++run) {
        Run([&](HWND s) {
            Open(s, 2514, IDD_ROUTER, [&](HWND d) {
                // A changed phone number keeps the channel of the line.
                ASSERT_TRUE(drv::choose(GetDlgItem(d, 214), 1));
                EXPECT_EQ(Text(d, 5005), ">>Change<<");
                drv::set_field(d, 212, run ? "778" : "777");
                drv::click(d, 7);
                EXPECT_EQ(Text(d, 5005), ">>Add<<");
                drv::click(d, IDOK);
            });
            drv::click(s, IDOK);
        });
        after.push_back(Mlnk("Router", "Line1") + "|" + Mlnk("Router", "Line2") + "|" + Mlnk("Router", "Line3"));
    }
    // Two addresses, channel 20, the phone number and string 2, which is 20 characters with the
    // separators.
    EXPECT_EQ(after[0].substr(0, 20), "1281\xA6" "1405\xA6" "20\xA6" "12345\xA6" "2");
    EXPECT_NE(after[0].find("2561\xA6" "2813\xA6" "21\xA6" "777\xA6" "1"), std::string::npos);
    EXPECT_NE(after[1].find("2561\xA6" "2813\xA6" "21\xA6" "778\xA6" "1"), std::string::npos);
    EXPECT_EQ(after[1].substr(0, 20), after[0].substr(0, 20)) << "channel 20 stays 20 without the router style";
    // The line for the remaining addresses follows the two entered ones. Its channel 1 is padded
    // to two places, hence the blank.
    EXPECT_EQ(Mlnk("Router", "Line3").substr(0, 10), "1\xA6" "32765\xA6" "1 ");
    // The save removes the key, so the second run had to understand channel 20 without it.
    EXPECT_EQ(Mlnk("Router", "RouterStyle"), "<none>");
}

TEST_F(SetupDialogs, ADeletedRouterLineIsKeptWhenCancelIsAnsweredNo) {
    Mlnk(kRouterLines);
    answer = IDNO;
    Run([&](HWND s) {
        Open(s, 2514, IDD_ROUTER, [&](HWND d) {
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 5))) << "nothing selected";
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 214), 0));
            // The delete button is off until a line is selected, and the click shows that it has
            // come on.
            EXPECT_TRUE(drv::click(d, 5));
            EXPECT_EQ(ListLines(d, 214).size(), 1u);
            drv::click(d, IDCANCEL);
        });
        // The settings dialog is left with OK, so the files are written; the deletion is missing
        // there because the router dialog has dropped its copy.
        drv::click(s, IDOK);
    });
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "The Router Setup has changed.\n\nDo you want to save the changes?");
    EXPECT_EQ(Mlnk("Router", "LineCount"), "4");
    EXPECT_EQ(Mlnk("Router", "Line1").substr(0, 20), "1281\xA6" "1405\xA6" "20\xA6" "12345\xA6" "2");
}

TEST_F(SetupDialogs, ANewLineOnTheFirstModemFollowsTheRouterStyle) {
    for (const bool style : {false, true}) {
        std::string text = kRouterLines;
        // Both texts are 13 characters long, so the rest of the file stays as it is.
        if (!style) text.replace(text.find("RouterStyle=1"), 13, "RouterStyle=0");
        Mlnk(text);
        Run([&](HWND s) {
            Open(s, 2514, IDD_ROUTER, [&](HWND d) {
                drv::set_field(d, 210, "050");
                drv::set_field(d, 211, "050");
                drv::set_field(d, 212, "9");
                drv::choose(GetDlgItem(d, 215), "ZRA.MDM ch1");
                drv::click(d, 7);
                drv::click(d, IDOK);
            });
            drv::click(s, IDOK);
        });
        // Address 050 gives 6401 to 6525. The first modem is stored as channel 20 with the style
        // on and as 2 with it off; the separator after the 2 is compared as well, so that 20
        // cannot pass for 2.
        EXPECT_EQ(Mlnk("Router", "Line3").substr(0, 12), std::string("6401\xA6" "6525\xA6") + (style ? "20" : "2\xA6"))
            << style;
    }
}

// ---- the advanced dialog ----

TEST_F(SetupDialogs, AdvancedDefaultsAreTakenAndAnHourOutOfRangeKeepsOkFromClosing) {
    WritePrivateProfileString("Setup", "TORLINKTimeOut", "3", TeskIniFile());
    WritePrivateProfileString("ZRLOG", "WeeklyCollect", "1", TeskIniFile());
    WritePrivateProfileString("ZRLOG", "DeleteTime", "4", TeskIniFile());
    WritePrivateProfileString("ScreenSave", "Aktiv", "all", TeskIniFile());
    Run([&](HWND s) {
        Open(s, 4, IDD_ADVANCED, [&](HWND d) {
            EXPECT_EQ(Text(d, 200), "75");
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 5017)));
            EXPECT_EQ(Text(d, 5025), "4");
            EXPECT_EQ(setupdlg::Checked(d, 231), 1) << "\"all\" is ALL";
            // Takes the default values first; the checks of the file at the end show them for the
            // settings that are not touched afterwards.
            drv::click(d, 6);
            SetDlgItemText(d, 5007, "25");  // cut back while typing
            EXPECT_EQ(Text(d, 5007), "2");
            drv::click(d, 5021);
            // 0 is below the lowest value of 1, and with its one digit cut away the field is
            // empty. OK then finds no number and asks for the range again.
            drv::set_field(d, 5022, "0");  // cut back to nothing: no number of days
            EXPECT_EQ(Text(d, 5022), "");
            drv::click(d, IDOK);
            EXPECT_TRUE(IsWindowVisible(d));
            // With the other choice the empty number of days no longer matters, and the later OK
            // closes the dialog.
            drv::click(d, 5020);
            drv::set_field(d, 5007, "07");
            drv::set_field(d, 5008, "30");
            drv::set_field(d, 5011, "0");
            drv::click(d, IDOK);
        });
        drv::click(s, IDOK);
    });
    // The boxes are numbered in the order of the steps: hour, days, days again on OK, the note
    // about the default, the last range and the notice after the save.
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[4], "Input must be in range 1 - 60");
    EXPECT_EQ(boxes[5].substr(0, 23), "ZRM Setup is saved now!") << "a restart is needed";
    EXPECT_EQ(boxes[0], "Input must be in range 0 - 23");
    EXPECT_EQ(boxes[1], "Input must be in range 1 - 9999");
    EXPECT_EQ(boxes[2], "Input must be in range 1 - 9999") << "OK refused";
    EXPECT_EQ(boxes[3].substr(0, 30), "Please note that the default v");
    EXPECT_EQ(Tesk("Setup", "TORLINKTimeOut"), "1");
    EXPECT_EQ(Tesk("Setup", "RemoteTimeOut"), "0");
    EXPECT_EQ(Tesk("Setup", "PasswordTimeOut"), "1");
    EXPECT_EQ(Tesk("ScreenSave", "Aktiv"), "LOGOFF");
    EXPECT_EQ(Tesk("ScreenSave", "Time"), "600");
    EXPECT_EQ(Tesk("ZRLOG", "WeeklyCollect"), "0");
    EXPECT_EQ(Tesk("ZRLOG", "DeleteTime"), "19");
    EXPECT_EQ(Tesk("ZRLOG", "SelClrZRAPer"), "1");
    // The time of day is stored in minutes: 07:30 is 7 * 60 + 30 = 450.
    EXPECT_EQ(Tesk("ZRLOG", "CollectTime"), "450");
    EXPECT_EQ(Tesk("ZRLOG", "TrigDelay"), "1") << "0 is stored as 1";
}

TEST_F(SetupDialogs, TheHarddiskCacheStaysOffUnlessAgreedTo) {
    // Cancel comes first, so the run with OK still starts from a cache that is off.
    for (const int agree : {IDCANCEL, IDOK}) {
        bool changed = false;
        Run([&](HWND s) {
            Open(s, 4, IDD_ADVANCED, [&](HWND d) {
                drv::OnDialog warning(IDD_CACHE_WARNING, [&](const drv::OpenedDialog& w) {
                    EXPECT_NE(Text(w.dialog, 114).find("I M P O R T A N T"), std::string::npos);
                    drv::click(w.dialog, agree);
                });
                drv::click(d, 5031);
                EXPECT_EQ(warning.count(), 1);
                EXPECT_EQ(setupdlg::Checked(d, 5031), agree == IDOK ? 1 : 0);
                // Read while the dialog is open, since SetupEnd comes before the check below. The
                // flag is set for both answers, even where the box ends up unchecked again.
                changed = ::Setup().setupChanged;
                drv::click(d, IDOK);
            });
            drv::click(s, IDOK);
        });
        EXPECT_TRUE(changed);
        EXPECT_EQ(Tesk("Setup", "HarddiskCache"), agree == IDOK ? "1" : "0");
    }
}

// ---- the printout ----

class SetupPrintout : public SetupDialogs {
protected:
    void SetUp() override {
        SetupDialogs::SetUp();
        const fs::path root = session().root();
        fs::create_directories(root / "bin");
        setenv("ZRM_SPOOL_DIR", (root / "spool").c_str(), 1);
        oldPath = std::getenv("PATH");
        // The folder is put in front of the search path, so the lpstat written below is found
        // before that of the machine. It fails on purpose, and the printer from the profile is
        // used whatever is installed here.
        setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
        std::ofstream(root / "bin" / "lpstat") << "#!/bin/sh\nexit 1\n";
        fs::permissions(root / "bin" / "lpstat", fs::perms::owner_all);
        // The default device gives name, driver and port, and the entry under "Devices" repeats
        // driver and port for the same name.
        WriteProfileString("windows", "device", "Office Laser,winspool,LPT1:");
        WriteProfileString("Devices", "Office Laser", "winspool,LPT1:");
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a path left changed would reach the
        // tests that follow.
        setenv("PATH", oldPath.c_str(), 1);
        unsetenv("ZRM_SPOOL_DIR");
        SetupDialogs::TearDown();
    }
    std::string oldPath;
};

TEST_F(SetupPrintout, TheListingShowsTheEditedRecordAndPrintsAsPdfWithHeadersOnEveryPage) {
    Mlnk(std::string(kRouterLines) + "[GSMsms]\r\nPort=4\r\nPinCode=9876\r\nPhoneNo=+45123\r\n");
    WritePrivateProfileString("Fonts", "DefaultFont", "Courier New", TeskIniFile());  // columns on paper
    std::vector<std::string> listing;
    Run([&](HWND s) {
        Open(s, 2515, IDD_PORT, [&](HWND d) {
            Channel(d, "ZRA.MDM ch1");
            ASSERT_TRUE(drv::choose(GetDlgItem(d, 200), "COM 5"));
            // OK puts the new port into the working record; the print dialog is opened before the
            // settings dialog has saved anything.
            drv::click(d, IDOK);
        });
        EXPECT_EQ(Open(s, 3, IDD_PRINT, [&](HWND d) {
            listing = ListLines(d, 101);
            drv::click(d, 3);
            EXPECT_FALSE(IsWindowVisible(d)) << "printed: the dialog closes";
        }), 1);
        drv::click(s, IDCANCEL);
    });
    ASSERT_GT(listing.size(), 80u);
    auto has = [&](const std::string& line) { return std::find(listing.begin(), listing.end(), line) != listing.end(); };
    EXPECT_EQ(listing[1], "ZRM Setup");
    EXPECT_EQ(listing[3], "System address                 002:124");
    EXPECT_TRUE(has("  Alarm                        Off     Setpoint changes             Off   "));
    EXPECT_TRUE(has("ZRA/j5  ch1, None   , 9600"));
    EXPECT_FALSE(has("ZRA/j5  ch2, None   , 9600")) << "one PC port offered";
    EXPECT_TRUE(has("ZRA.MDM ch1, COM  5 , 9600       10         AT&F")) << "as edited, not yet saved";
    EXPECT_TRUE(has("GSM-SMS    , COM  4 , 9600       ****       +45123"));
    EXPECT_TRUE(has("     Fast            : ATX4"));
    EXPECT_TRUE(has("  010->010  <ZRA.MDM ch1> 12345                          Fast            "));
    EXPECT_TRUE(has("  020->021  <ZRA.MDM ch2> 777                            Default         "));
    // The listing shows stars for the PIN, and the number from the file must not turn up in
    // another line either.
    for (const std::string& l : listing) EXPECT_EQ(l.find("9876"), std::string::npos) << "never the PIN";

    const auto jobs = zrm::print::jobs();
    ASSERT_FALSE(jobs.empty());
    // The latest job is the one this test has printed.
    const auto& job = jobs.back();
    EXPECT_EQ(job.document, "ZRM Setup");
    EXPECT_EQ(job.printer, "Office Laser");
    ASSERT_GE(job.pages.size(), 1u);
    // The record of a job keeps the lines with text: a header on each page,
    // then at most the page's share of the listing.
    ASSERT_LE(Prnt000OpenPrinter(1, TeskIniFile()), 1);
    // The lines on a page depend on the font, so the printer is opened again with the same one and
    // asked, instead of fixing a number here.
    HFONT font = Prnt000SelectFont(Prnt000GetDC(), 10, FW_NORMAL, FIXED_PITCH, "Courier New");
    // Three lines of a page do not belong to the listing; a length of 63 leaves 60.
    const int perPage = SetupPrintPageLength(Prnt000GetLinesPerPage()) - 3;
    Prnt000ClosePrinter();
    DeleteObject(font);
    const size_t withText = std::count_if(listing.begin(), listing.end(), [](const std::string& l) { return !l.empty(); });
    // Rounded up: 81 lines at 60 a page are (81 + 59) / 60 = 2 pages.
    const size_t pages = (listing.size() + perPage - 1) / perPage;
    ASSERT_EQ(job.pages.size(), pages);
    size_t printed = 0;
    for (size_t n = 0; n < job.pages.size(); ++n) {
        const auto& page = job.pages[n];
        ASSERT_GE(page.size(), 2u);
        EXPECT_EQ(page[0].substr(0, 21), "Printed by           ");
        const std::string number = "Page " + std::to_string(n + 1);
        EXPECT_EQ(page[0].substr(page[0].size() - number.size()), number) << page[0];
        EXPECT_LE(page.size() - 1, static_cast<size_t>(perPage));
        // The header is taken off, so the sum over the pages equals the listing lines with text. A
        // line lost or printed twice at a page break would change it.
        printed += page.size() - 1;
    }
    EXPECT_EQ(printed, withText);
    // Needs pdftotext on the machine; without it the text stays empty and the checks fail. The
    // layout option keeps the columns of a row on one line, which the search for channel and
    // number relies on.
    FILE* pdf = popen(("pdftotext -layout '" + job.pdf + "' -").c_str(), "r");
    std::string text;
    char buf[4096];
    while (size_t k = fread(buf, 1, sizeof buf, pdf)) text.append(buf, k);
    pclose(pdf);
    EXPECT_NE(text.find("ZRM Router Setup"), std::string::npos) << text;
    EXPECT_NE(text.find("010->010"), std::string::npos);
    EXPECT_NE(text.find("<ZRA.MDM ch1> 12345"), std::string::npos);
    EXPECT_NE(text.find("Printed by"), std::string::npos);
}

TEST_F(SetupDialogs, WithoutAPrinterThePrintoutSaysSoAndCloses) {
    // Uses the plain fixture, which sets up no default printer. The dialog must close after the
    // message instead of staying open.
    Run([&](HWND s) {
        Open(s, 3, IDD_PRINT, [&](HWND d) {
            drv::click(d, 3);
            EXPECT_FALSE(IsWindowVisible(d));
        });
        drv::click(s, IDCANCEL);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "There is no PRINTER installed");
}

TEST(SetupPrintPages, APageIsAMultipleOfFourPlusThreeLines) {
    // 63 is 4 * 15 + 3 and the next length would be 67, so 63 to 66 lines give the same page. With
    // 62 the length drops to 4 * 14 + 3 = 59.
    EXPECT_EQ(SetupPrintPageLength(66), 63) << "header, empty line and 60 listing lines";
    EXPECT_EQ(SetupPrintPageLength(63), 63);
    EXPECT_EQ(SetupPrintPageLength(62), 59);
}

}  // namespace
