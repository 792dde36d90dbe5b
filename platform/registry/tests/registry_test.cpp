/*
 * Runs the registry calls against a store in a temporary directory and checks that values written
 * to a Run key also show up as desktop autostart files. The fixture points three environment
 * variables at a fresh directory before each test body, so the store, the drive lookup and the
 * autostart files stay below it. Within a test the steps build on each other: later checks rely on
 * values and deletions made by earlier lines through other handles.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zrplatform/paths.h"
#include "zrplatform/registry.h"

namespace fs = std::filesystem;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zrm-reg-XXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("ZRM_CONFIG_DIR", (root_ + "/cfg").c_str(), 1);
        setenv("ZRM_DRIVE_ROOT", (root_ + "/drives").c_str(), 1);
        setenv("ZRM_AUTOSTART_DIR", (root_ + "/autostart").c_str(), 1);
    }
    // The variables stay set after the directory is gone; the next SetUp overwrites them because
    // setenv gets 1 as its last argument.
    void TearDown() override { fs::remove_all(root_); }
    std::string read(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The size passed counts the closing NUL, so "default" goes in as 8 bytes and get_sz can check
    // for that same length.
    static LSTATUS set_sz(HKEY k, const char* name, const char* text) {
        return RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(std::strlen(text) + 1));
    }
    // A failed query comes back as "?", which lets a test check for a missing value without a
    // status code.
    static std::string get_sz(HKEY k, const char* name) {
        char buf[256];
        DWORD type = 0, size = sizeof buf;
        if (RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS) return "?";
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(size, std::strlen(buf) + 1);
        return buf;
    }
    std::string root_;
};

TEST_F(Registry, KeysAndValuesPersistAcrossHandles) {
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\ZRM", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\ZRM\\Setup", 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &k, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(set_sz(k, "InstallDir", "C:\\ZRM  "), ERROR_SUCCESS);  // trailing blanks survive
    // Bytes of any value, and names that look like INI syntax.
    EXPECT_EQ(set_sz(k, "[odd]=;name", "a\\xA6\r\n\xA6\xE6;\"q\""), ERROR_SUCCESS);
    DWORD lang = 45;
    EXPECT_EQ(RegSetValueEx(k, "Language", 0, REG_DWORD, reinterpret_cast<BYTE*>(&lang), 4), ERROR_SUCCESS);
    // Two bytes are too few for a DWORD. The refused write must also leave the old value alone, as
    // the later read still expects 45.
    EXPECT_EQ(RegSetValueEx(k, "Language", 0, REG_DWORD, reinterpret_cast<BYTE*>(&lang), 2), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(k, "Bin", 0, REG_BINARY, reinterpret_cast<BYTE*>(&lang), 4), ERROR_INVALID_PARAMETER);
    // A null name addresses the key's unnamed value, read back below with an empty name.
    EXPECT_EQ(set_sz(k, nullptr, "default"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);

    // Parent keys exist; names match in any case.
    HKEY parent = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\zrm", 0, KEY_READ, &parent), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyEx(parent, "setup\\", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\ZRM\\Setup", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(parent, "setup", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(get_sz(k, "installdir"), "C:\\ZRM  ");
    // The text holds both the four plain characters backslash, x, A, 6 and the raw byte 0xA6, so
    // the store must keep an escape apart from text that merely looks like one.
    EXPECT_EQ(get_sz(k, "[ODD]=;NAME"), "a\\xA6\r\n\xA6\xE6;\"q\"");
    EXPECT_EQ(get_sz(k, ""), "default");
    DWORD v = 0, type = 0, size = sizeof v;
    EXPECT_EQ(RegQueryValueEx(k, "Language", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(v, 45u);

    // Size queries and short buffers.
    size = 0;
    // With no buffer the call only reports the size: 8 characters, two of them blanks, plus the
    // NUL make 9.
    EXPECT_EQ(RegQueryValueEx(k, "InstallDir", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 9u);
    char small[4];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(k, "InstallDir", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    // A short buffer still yields the full size, so a caller can allocate 9 bytes and ask again.
    EXPECT_EQ(size, 9u);

    EXPECT_EQ(RegDeleteValue(k, "INSTALLDIR"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(k, "InstallDir"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(get_sz(k, "InstallDir"), "?");
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(parent, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);

    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "software\\ZRM\\SETUP", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                             &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(k);
    EXPECT_TRUE(fs::exists(zrm::registry_file()));
}

TEST_F(Registry, RunValuesBecomeAutostartEntries) {
    fs::create_directories(root_ + "/drives/c/Program Files/ZRM");
    // The file is named ZRLH32 without an extension, so the command below resolves only if case is
    // ignored and .exe is dropped.
    std::ofstream(root_ + "/drives/c/Program Files/ZRM/ZRLH32") << "";
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &run, nullptr),
              ERROR_SUCCESS);
    // In the expected Exec line % is doubled, because a single % starts a field code there.
    EXPECT_EQ(set_sz(run, "ZRM", "\"C:\\Program Files\\zrm\\zrlh32.exe\" /mode 100%"), ERROR_SUCCESS);
    std::string file = root_ + "/autostart/zrm-zrm.desktop";
    EXPECT_EQ(read(file), "[Desktop Entry]\nType=Application\nName=ZRM\nExec=\"" + root_ +
                              "/drives/c/Program Files/ZRM/ZRLH32\" /mode 100%%\nX-GNOME-Autostart-enabled=true\n");
    // A value name cannot place the file elsewhere.
    HKEY lm = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &lm, nullptr),
              ERROR_SUCCESS);
    // Each slash becomes an underscore, so ../../evil ends up as .._.._evil inside the autostart
    // directory.
    EXPECT_EQ(set_sz(lm, "../../evil", "C:\\x.exe"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(root_ + "/autostart/zrm-.._.._evil.desktop"));
    EXPECT_EQ(RegDeleteValue(lm, "../../evil"), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(root_ + "/autostart/zrm-.._.._evil.desktop"));
    // Other keys make no entries; deleting the Run value removes its entry.
    HKEY other = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\ZRM", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
              ERROR_SUCCESS);
    // This value is never deleted, so the emptiness check below would fail if ordinary keys made
    // entries.
    EXPECT_EQ(set_sz(other, "ZRM2", "C:\\y.exe"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(run, "zrm"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_empty(root_ + "/autostart"));
    RegCloseKey(run);
    RegCloseKey(lm);
    RegCloseKey(other);
}

}  // namespace
