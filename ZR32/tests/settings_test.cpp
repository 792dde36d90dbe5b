#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "DbSettings.h"
#include "ZR32.h"
#include "zrtest/session_fixture.h"

class Settings : public zrtest::SessionTest {
protected:
    void Write(const std::string& text) { std::ofstream(program_file("DATABASE.INI"), std::ios::binary) << text; }
};

TEST_F(Settings, IniFilesLieBesideTheProgram) {
    EXPECT_EQ(std::string(GetINIFullPath("DATABASE.INI")), program_file("DATABASE.INI"));
    EXPECT_EQ(std::string(TeskIniFile()), program_file("TESK.INI"));
}

// A program's threads read their settings side by side (the alarm
// receiver's mail exchange runs on a thread of its own): a path one thread
// was given stays as it was while another thread asks for another file.
TEST_F(Settings, APathStaysWhileAnotherThreadAsksForAnother) {
    const char* tesk = TeskIniFile();
    std::thread([] { GetINIFullPath("DATABASE.INI"); }).join();
    EXPECT_EQ(std::string(tesk), program_file("TESK.INI"));
}

TEST_F(Settings, DefaultsWhenTheFileSaysNothing) {
    DbSettings s;
    s.Load();  // no file at all
    EXPECT_EQ(s.strDbType, "MYSQL");
    EXPECT_EQ(s.strHost, "127.0.0.1");
    EXPECT_EQ(s.strUserName, "");  // no built-in account
    EXPECT_EQ(s.strPassword, "");
    EXPECT_EQ(s.strDataBaseName, "ZRM_MIGRATION");
    EXPECT_EQ(s.nLogLevel, 1);
    EXPECT_EQ(s.nPortNo, 3306);
    EXPECT_EQ(s.nTimeout, 2147483647);
}

TEST_F(Settings, KeysComeFromTheSectionDbTypeNames) {
    const std::string pw(40, 'p');  // longer than 31 characters: kept whole
    Write("[Database]\r\nDbType=OTHER\r\nHost=db.example\r\nUserName=ignored\r\n\r\n"
          "[MYSQL]\r\nUserName=wrong\r\nPortNo=1\r\n\r\n"
          "[OTHER]\r\nUserName=zrm\r\nPassword=" + pw + "\r\nDataBaseName=PLANT\r\nLogLevel=3\r\nPortNo=3310\r\n"
          "Timeout=5000\r\n");
    DbSettings s;
    s.Load();
    EXPECT_EQ(s.strDbType, "OTHER");
    EXPECT_EQ(s.strHost, "db.example");
    EXPECT_EQ(s.strUserName, "zrm");
    EXPECT_EQ(s.strPassword, pw);
    EXPECT_EQ(s.strDataBaseName, "PLANT");
    EXPECT_EQ(s.nLogLevel, 3);
    EXPECT_EQ(s.nPortNo, 3310);
    EXPECT_EQ(s.nTimeout, 5000);
    zrsql::ConnectParams p = s.ConnectParams();
    EXPECT_EQ(p.port, 3310u);
    EXPECT_EQ(p.timeout_ms, 5000u);
}
