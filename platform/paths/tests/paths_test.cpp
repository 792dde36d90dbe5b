/*
 * Checks the path mapping and the file calls against a real folder tree that is made anew under
 * /tmp for each test. The fixture points the drive root and the configuration folder into that
 * tree, so "C:\" paths land there. Tests prepare files and check contents with the standard
 * library instead of the calls under test, so a mistake in a call cannot hide itself. Environment
 * and working folder belong to the process and outlast a test; SetUp sets again the two variables
 * that the mapping looks at first.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "zrplatform/paths.h"

namespace fs = std::filesystem;

namespace {

class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be an array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/zrm-paths-XXXXXX";
        root_ = mkdtemp(tmpl);
        drives_ = root_ + "/drives";
        // The configuration folder is not made here, so a test can see that the code creates it.
        fs::create_directories(drives_ + "/c/ZRM/Data");
        // The last argument overwrites a value left by the test before.
        setenv("ZRM_DRIVE_ROOT", drives_.c_str(), 1);
        setenv("ZRM_CONFIG_DIR", (root_ + "/cfg/zrm").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }
    void touch(const std::string& p, const std::string& text = "x") { std::ofstream(p, std::ios::binary) << text; }
    std::string read(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    std::string root_, drives_;
};

TEST_F(Paths, MapsDrivesSlashesCaseAndExecutables) {
    // The names on disk mix upper and lower case, so a mapping that merely copied or lowered its
    // input would fail.
    touch(drives_ + "/c/ZRM/Data/TESK.INI");
    touch(drives_ + "/c/ZRM/ZRLH32");
    touch(drives_ + "/c/ZRM/setup.exe");
    const std::string c = drives_ + "/c";
    struct Case {
        const char* win;
        std::string linux_path;
    } cases[] = {
        {"C:\\ZRM\\DATA\\TESK.INI", c + "/ZRM/Data/TESK.INI"},
        {"c:\\zrm\\data\\tesk.ini", c + "/ZRM/Data/TESK.INI"},
        {"C:/Zrm//Data\\Tesk.Ini", c + "/ZRM/Data/TESK.INI"},
        {"C:\\ZRM\\DATA\\NEW.INI", c + "/ZRM/Data/NEW.INI"},        // nothing matches: as given
        {"C:\\ZRM\\NoDir\\Sub\\X.INI", c + "/ZRM/NoDir/Sub/X.INI"},  // below a missing folder
        {"C:\\ZRM\\ZRLH32.exe", c + "/ZRM/ZRLH32"},
        {"C:\\ZRM\\zrlh32.EXE", c + "/ZRM/ZRLH32"},
        {"C:\\ZRM\\SETUP.EXE", c + "/ZRM/setup.exe"},  // only the file with the extension exists
        {"C:\\ZRM\\Other.exe", c + "/ZRM/Other"},
        {"C:ZRM", c + "/ZRM"},
        {"D:\\x", drives_ + "/d/x"},
        {"", ""},
    };
    // Prints the Windows path with a failure, since the cases share this line.
    for (const auto& k : cases) EXPECT_EQ(zrm::map_path(k.win), k.linux_path) << k.win;
    // Linux absolute and relative paths keep their meaning.
    EXPECT_EQ(zrm::map_path((c + "/zrm/data/tesk.ini").c_str()), c + "/ZRM/Data/TESK.INI");
    // Relative paths need a known working folder. The other checks use absolute paths and do not
    // depend on it.
    ASSERT_EQ(chdir(c.c_str()), 0);
    EXPECT_EQ(zrm::map_path("zrm\\DATA\\tesk.ini"), "ZRM/Data/TESK.INI");
    // ".." is kept as written, then "C" is looked up in the parent folder and found as "c", and
    // "zrm" below it as "ZRM".
    EXPECT_EQ(zrm::map_path("..\\C\\zrm"), "../c/ZRM");
}

TEST_F(Paths, DriveRootAndConfigFolderDefaults) {
    // Removes what SetUp has set, since these two variables would win over the defaults tested
    // here.
    unsetenv("ZRM_DRIVE_ROOT");
    unsetenv("ZRM_CONFIG_DIR");
    // HOME moves into the test tree because config_dir creates its folder.
    setenv("HOME", root_.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(zrm::drive_root(), root_ + "/.local/share/zrm/drives");
    EXPECT_EQ(zrm::config_dir(), root_ + "/.config/zrm");
    // With HOME still set, this shows that the XDG variables come first.
    setenv("XDG_CONFIG_HOME", (root_ + "/xdg").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    EXPECT_EQ(zrm::drive_root(), root_ + "/data/zrm/drives");
    std::string cfg = zrm::config_dir();
    EXPECT_EQ(cfg, root_ + "/xdg/zrm");
    struct stat st;
    ASSERT_EQ(stat(cfg.c_str(), &st), 0);
    // Group and others get no access; a usual umask clears only their bits and so cannot alter
    // 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Paths, WindowsDirectoryAndModuleNameBufferRules) {
    std::string cfg = root_ + "/cfg/zrm";
    char buf[512];
    // On success the length comes back without the terminator.
    EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), cfg.size());
    EXPECT_EQ(std::string(buf), cfg);
    EXPECT_TRUE(fs::is_directory(cfg));
    // A buffer of exactly the path's length lacks the byte for the terminator, so the needed size
    // is returned.
    EXPECT_EQ(GetWindowsDirectory(buf, static_cast<UINT>(cfg.size())), cfg.size() + 1);

    DWORD n = GetModuleFileName(nullptr, buf, sizeof buf);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(fs::path(buf).filename(), "platform_paths_test");
    // Five bytes hold four characters and the terminator; the call then returns the buffer size
    // and not the path length.
    char small[5];
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(buf, 4));
}

TEST_F(Paths, FileCalls) {
    const std::string c = drives_ + "/c";
    touch(c + "/ZRM/Data/A.DAT", "alpha");
    // 0640 differs from what a new file gets under the usual umask, so the copy below shows
    // whether the mode was carried over.
    chmod((c + "/ZRM/Data/A.DAT").c_str(), 0640);

    EXPECT_EQ(GetFileAttributes("C:\\zrm\\data"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributes("C:\\zrm\\data\\a.dat"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributes("C:\\zrm\\data\\none.dat"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Differs from the check before only in the missing folder, which must change the error code.
    EXPECT_EQ(GetFileAttributes("C:\\zrm\\nodir\\none.dat"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_TRUE(CreateDirectory("C:\\ZRM\\Logs", nullptr));
    EXPECT_TRUE(fs::is_directory(c + "/ZRM/Logs"));
    // The other letter case must find the folder that exists and not make a second one beside it.
    EXPECT_FALSE(CreateDirectory("c:\\zrm\\logs", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectory("C:\\ZRM\\No\\Logs", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_TRUE(CopyFile("c:\\zrm\\data\\a.dat", "C:\\ZRM\\Logs\\B.DAT", TRUE));
    EXPECT_EQ(read(c + "/ZRM/Logs/B.DAT"), "alpha");
    EXPECT_EQ(fs::status(c + "/ZRM/Logs/B.DAT").permissions(), fs::perms(0640));
    // New content in the source shows afterwards whether a refused copy left the target alone.
    touch(c + "/ZRM/Data/A.DAT", "beta");
    EXPECT_FALSE(CopyFile("C:\\ZRM\\Data\\A.DAT", "C:\\ZRM\\Logs\\b.dat", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(read(c + "/ZRM/Logs/B.DAT"), "alpha");
    EXPECT_TRUE(CopyFile("C:\\ZRM\\Data\\A.DAT", "C:\\ZRM\\Logs\\b.dat", FALSE));
    EXPECT_EQ(read(c + "/ZRM/Logs/B.DAT"), "beta");
    EXPECT_FALSE(CopyFile("C:\\ZRM\\Data\\none", "C:\\ZRM\\Logs\\c.dat", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // MoveFile never overwrites; MoveFileEx may.
    EXPECT_FALSE(MoveFile("C:\\ZRM\\Data\\A.DAT", "C:\\ZRM\\Logs\\B.DAT"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFile("C:\\ZRM\\Logs\\B.DAT", "C:\\ZRM\\Logs\\C.DAT"));
    EXPECT_FALSE(fs::exists(c + "/ZRM/Logs/B.DAT"));
    // The target is given as c.dat but lands on the existing C.DAT, because the mapping finds that
    // entry.
    EXPECT_TRUE(MoveFileEx("C:\\ZRM\\Data\\A.DAT", "C:\\ZRM\\Logs\\c.dat", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(read(c + "/ZRM/Logs/C.DAT"), "beta");
    EXPECT_TRUE(MoveFile("C:\\ZRM\\Logs\\C.DAT", "C:\\ZRM\\Logs\\c.dat"));  // only the case changes
    EXPECT_EQ(read(c + "/ZRM/Logs/c.dat"), "beta");

    // The file is now c.dat, so the deletion too must find it without regard to case.
    EXPECT_TRUE(DeleteFile("C:\\zrm\\LOGS\\C.DAT"));
    EXPECT_FALSE(fs::exists(c + "/ZRM/Logs/c.dat"));
    EXPECT_FALSE(DeleteFile("C:\\zrm\\LOGS\\C.DAT"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A folder is refused with access denied, not deleted.
    EXPECT_FALSE(DeleteFile("C:\\zrm\\LOGS"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
