// Description files: written out, read back, damaged, foreign and replacing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CfgloadFixture.h"
#include "DescriptionFile.h"

namespace {

using cfgtest::CfgloadDescriptions;


class CfgloadDesFiles : public CfgloadDescriptions {
protected:
    void SetUp() override {
        CfgloadDescriptions::SetUp();
        dir_ = program_file("desfiles");
        std::filesystem::create_directories(dir_);
        g_DesFile = DesFileState{};
        g_Mode = 4;
        g_DesFile.path = native("a.des");
    }
    std::string native(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<std::vector<std::string>> Rows(const char* id) {
        return db().rows(std::string("SELECT * FROM ZRCDES WHERE szDesId = '") + id +
                         "' ORDER BY iGrp, iBlockType, iBlockNo, iParNo");
    }
    std::string Bytes(const std::string& name) {
        std::ifstream in(native(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Store(const std::string& name, const std::string& bytes) {
        std::ofstream(native(name), std::ios::binary) << bytes;
    }
    // A file of the given rows under a header id, with a right sum.
    std::string Craft(const char* headerId, std::vector<ZRCDES> rows, size_t cut = 0) {
        DesFileHeader h{};
        h.fileType = 1;
        std::strncpy(h.desId, headerId, 13);
        std::string body(reinterpret_cast<const char*>(rows.data()), rows.size() * sizeof(ZRCDES));
        body.resize(body.size() - cut);
        std::string padded = body + std::string(cut, '\0');
        h.checksum = DesFileChecksum(h.desId, reinterpret_cast<const ZRCDES*>(padded.data()), rows.size());
        return std::string(reinterpret_cast<const char*>(&h), sizeof h) + body;
    }
    // The next question box is answered with `button` as soon as it shows.
    static void AnswerNextQuestion(int button) {
        s_button = button;
        SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
            if (HWND w = GetActiveWindow()) {
                KillTimer(nullptr, id);
                PostMessage(w, WM_COMMAND, static_cast<WPARAM>(s_button), 0);
            }
        });
    }
    long Events() { return std::stol(One("SELECT COUNT(*) FROM EVENTLOG")); }
    static inline int s_button = 0;
    void TearDown() override {
        g_Mode = 0;
        CfgloadDescriptions::TearDown();
    }
    std::string dir_;
};

}  // namespace

TEST_F(CfgloadDesFiles, ExportedDescriptionImportsBackEqual) {
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szGrpText = '  Temp' WHERE iGrp = 1"));
    const auto before = Rows("DES-A");
    ASSERT_EQ(WriteDescriptionFile(nullptr, "DES-A"), 1);
    const std::string bytes = Bytes("a.des");
    ASSERT_EQ(bytes.size(), 20u + 186u * 3u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(bytes.substr(6, 6), std::string("DES-A\0", 6));

    ASSERT_TRUE(db().exec("DELETE FROM ZRCDES"));
    ASSERT_EQ(ReadDescriptionFile(nullptr), 1);
    // Group texts lose their blanks; everything else comes back as it was.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ZRCDES WHERE szGrpText = 'Temp'"), "2");
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szGrpText = '  Temp' WHERE iGrp = 1"));
    EXPECT_EQ(Rows("DES-A"), before);
    EXPECT_EQ(One("SELECT szEventTxt FROM EVENTLOG"), "Configuration changed by:  - \nImport description file: DES-A ");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(CfgloadDesFiles, DamagedOrForeignFilesAreRefusedAndChangeNothing) {
    ASSERT_EQ(WriteDescriptionFile(nullptr, "DES-A"), 1);
    const std::string good = Bytes("a.des");
    std::vector<ZRCDES> rows = ReadDescriptionRows("DES-A");
    ASSERT_EQ(rows.size(), 3u);
    std::vector<ZRCDES> foreign = rows;
    std::strcpy(foreign[2].szDesId, "DES-B");
    std::string idFlipped = good, rowFlipped = good, otherType = good;
    idFlipped[8] ^= 1;
    rowFlipped[20 + 186 + 40] ^= 1;
    otherType[0] = 2;
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"id byte changed", idFlipped, "Checksum Error. Not a valid file!"},
        {"row byte changed", rowFlipped, "Checksum Error. Not a valid file!"},
        {"other file type", otherType, "Not a valid file!"},
        {"short last block, summed as if filled", Craft("DES-A", rows, 100), "Not a valid file!"},
        {"a row of another description", Craft("DES-A", foreign), "Not a valid file!"},
    };
    ASSERT_TRUE(db().exec("DELETE FROM ZRCDES WHERE iGrp = 2"));
    const auto before = db().rows("SELECT * FROM ZRCDES ORDER BY szDesId, iGrp, iParNo");
    for (const Case& c : cases) {
        boxes_.clear();
        Store("a.des", c.bytes);
        EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 0) << c.what;
        EXPECT_EQ(boxes_, std::vector<std::string>{c.text}) << c.what;
        EXPECT_EQ(db().rows("SELECT * FROM ZRCDES ORDER BY szDesId, iGrp, iParNo"), before) << c.what;
    }
    EXPECT_EQ(Events(), 0);
}

TEST_F(CfgloadDesFiles, ReplacingADescriptionTakesItWholeOrNotAtAll) {
    ASSERT_EQ(WriteDescriptionFile(nullptr, "DES-A"), 1);
    // A row the file does not hold goes with the replaced description.
    ASSERT_TRUE(db().exec("INSERT INTO ZRCDES (szDesId, iBlockType, iBlockNo, iParNo, iGrp, byParType, szZRCId) "
                          "VALUES ('DES-A', 0, 0, 9, 3, 250, '0841234501.00')"));
    AnswerNextQuestion(4);  // No
    EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 0);
    EXPECT_EQ(Rows("DES-A").size(), 4u);
    AnswerNextQuestion(1);  // Yes
    EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 1);
    EXPECT_EQ(Rows("DES-A").size(), 3u);
    EXPECT_EQ(g_DesFile.replaceAnswer, kReplaceYes);

    // Another controller's description of the same name is kept, after a
    // single Yes as after Yes to All.
    ASSERT_TRUE(db().exec("UPDATE ZRCDES SET szZRCId = '0849999901.00'"));
    const auto other = Rows("DES-A");
    AnswerNextQuestion(1);
    EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 0);
    g_DesFile.replaceAnswer = kReplaceYesToAll;
    EXPECT_EQ(ReadDescriptionFile(g_MainWindow), 0);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Conflict between description file types!",
                                                "Conflict between description file types!"}));
    EXPECT_EQ(Rows("DES-A"), other);
    EXPECT_EQ(Events(), 1);
}

TEST(CfgloadDesNames, TheNameRules) {
    struct Case {
        const char* text;
        int accepted;
        const char* after;
    } cases[] = {
        {"unit4", 1, "unit4.des"},
        {"C:\\zrc\\Unit4.DES", 1, "C:\\zrc\\Unit4.DES"},
        {"unit4.txt", 0, "unit4.des"},
        {"unit*.des", 0, "unit*.des"},
        {"..\\unit4.des", 0, "..\\unit4.des"},
        {"C:\\zrc\\", 0, "C:\\zrc\\"},
        {".des", 0, ".des"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CheckDesFileName(nullptr, text), c.accepted) << c.text;
        EXPECT_EQ(text, c.after) << c.text;
    }
    std::string longest(255, 'a'), tooLong(256, 'a');
    EXPECT_EQ(CheckDesFileName(nullptr, longest), 1);
    EXPECT_EQ(CheckDesFileName(nullptr, tooLong), 0);
}
