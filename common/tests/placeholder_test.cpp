// Placeholder messages with the texts of the program's task in the text
// table, against the real server: the filled text in the warning box, and
// a missing text.
#include <gtest/gtest.h>
#include <windows.h>
#include <zrplatform/msgbox.h>

#include <fstream>
#include <vector>

#include "DialogManager.h"
#include "PlaceholderMessages.h"
#include "TESKTEXT.h"
#include "ZR32.h"
#include "zrplatform/automation.h"
#include "zrtest/db_fixture.h"

namespace {

// Runs the placeholder messages against a started server, with a single text row in the table. The
// fixture registers the server, writes the settings and language file, starts the client side and
// only then fills the table and creates the main window. That window's class name supplies the
// task name under which the text is looked up. The test formats, shows and misses a text,
// collecting each message box on the way.
class Placeholder : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        std::ofstream(program_file("TESK.INI")) << "[language]\r\nCurrentLanguage=English\r\n";
        ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("English"));
        ASSERT_EQ(ZRServerInitC(), 0);
        // Emptied first, so that the row below is the only text the table can supply.
        ASSERT_TRUE(db().exec("DELETE FROM tesktext_English"));
        // The task name is the window class cut to 8 characters, and index 4 is the number the
        // test asks for. The length 41 counts the text with its three marks.
        ASSERT_TRUE(db().exec("INSERT INTO tesktext_English (szTaskName, iTextType, iIndex, iSubIndex, szText, iLength) "
                              "VALUES ('PLACEHOL', 3, 4, 0, 'Database error # in # database. Module #.', 41)"));
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "PLACEHOLDER";  // the task: its first 8 characters
        RegisterClass(&wc);
        main_ = CreateWindowEx(0, "PLACEHOLDER", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        DlgSetMainWindow(main_);
    }
    void TearDown() override {
        DestroyWindow(main_);
        ZRServerUnInitC();
        SchemaTest::TearDown();
    }
    HWND main_ = nullptr;
};

TEST_F(Placeholder, TheTaskTextIsFilledAndShownAsAWarningOfTheMainWindow) {
    std::vector<zrm::MessageBoxRequest> boxes;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    // Two arguments for three marks: the text ends just before the third, and formatting alone
    // shows no box.
    EXPECT_EQ(FormatPlaceholderText(4, 2, "9", "ALARLIST"), "Database error 9 in ALARLIST database. Module ");
    EXPECT_TRUE(boxes.empty());
    ShowPlaceholderMessage(4, 3, "9", "ALARLIST", "ALRECV002S");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Database error 9 in ALARLIST database. Module ALRECV002S.");
    EXPECT_EQ(boxes[0].caption, "");
    EXPECT_EQ(boxes[0].owner, main_);
    // A text that is neither in the table nor among the program's strings.
    EXPECT_EQ(FormatPlaceholderText(777, 1, "x"), "");
    // The failed lookup itself raised the second box, although the call only formats and returns
    // an empty text.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "No advise string");
    EXPECT_EQ(boxes[1].caption, "ERROR");
}

}  // namespace
