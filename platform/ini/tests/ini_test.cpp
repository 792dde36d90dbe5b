#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zrplatform/paths.h"
#include "zrplatform/profile.h"

namespace fs = std::filesystem;

namespace {

class Ini : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zrm-ini-XXXXXX";
        root_ = mkdtemp(tmpl);
        fs::create_directories(root_ + "/cfg");
        setenv("ZRM_CONFIG_DIR", (root_ + "/cfg").c_str(), 1);
        setenv("ZRM_DRIVE_ROOT", (root_ + "/drives").c_str(), 1);
        file_ = root_ + "/TESK.INI";
    }
    void TearDown() override { fs::remove_all(root_); }

    void put(const std::string& text, const std::string& path = {}) {
        std::ofstream(path.empty() ? file_ : path, std::ios::binary) << text;
    }
    std::string bytes(const std::string& path = {}) {
        std::ifstream f(path.empty() ? file_ : path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string get(const char* sec, const char* key, const char* def = "") {
        char buf[512];
        DWORD n = GetPrivateProfileString(sec, key, def, buf, sizeof buf, file_.c_str());
        return std::string(buf, n);
    }

    std::string root_;
    std::string file_;
};

TEST_F(Ini, ReadsWritesAndKeepsTheRestOfTheFile) {
    put("; plant\r\n[Install]\r\nDATADir = C:\\ZRM\\DATA \r\n\r\n[Line]\nBaud=9600\n");
    EXPECT_EQ(get("install", "datadir"), "C:\\ZRM\\DATA");
    EXPECT_EQ(GetPrivateProfileInt("LINE", "baud", 5, file_.c_str()), 9600u);
    EXPECT_TRUE(WritePrivateProfileString("LINE", "BAUD", "19200", file_.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("line", "Port", "COM2", file_.c_str()));
    EXPECT_EQ(bytes(), "; plant\r\n[Install]\r\nDATADir = C:\\ZRM\\DATA \r\n\r\n[Line]\nBaud=19200\nPort=COM2\r\n");
}

}  // namespace
