// Eight processes write keys of one INI file at once while this process reads
// it in a loop: no key may be lost and no read may see a partial file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "zrplatform/paths.h"
#include "zrplatform/profile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWriters = 8;
constexpr int kKeys = 200;

std::string key_name(int w, int i) { return "W" + std::to_string(w) + "_" + std::to_string(i); }

// Every line of a complete file ends in CRLF and is a header or a key of ours
// with its value; returns false on anything else.
bool parse_whole(const std::string& text, std::set<std::string>& keys) {
    keys.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) return false;
        std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        if (line == "[Even]" || line == "[Odd]") continue;
        auto eq = line.find('=');
        if (eq == std::string::npos || line[0] != 'W') return false;
        std::string k = line.substr(0, eq);
        if (line.substr(eq + 1) != "value of " + k) return false;
        keys.insert(k);
    }
    return true;
}

TEST(IniProcesses, EightWritersLoseNoKeyAndReadersSeeWholeFiles) {
    char tmpl[] = "/tmp/zrm-inimp-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string file = dir + "/MLNK.INI";

    std::vector<pid_t> kids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Writers use names in other letter case: they are one file.
            std::string name = w % 2 ? dir + "/mlnk.ini" : file;
            const char* section = w % 2 ? "Odd" : "Even";
            int failures = 0;
            for (int i = 0; i < kKeys; ++i) {
                std::string k = key_name(w, i);
                if (!WritePrivateProfileString(section, k.c_str(), ("value of " + k).c_str(), name.c_str())) ++failures;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        kids.push_back(pid);
    }

    std::set<std::string> seen, now;
    int reads = 0, bad = 0, lost = 0;
    int running = kWriters;
    while (running > 0) {
        // The first writer decides the letter case of the file's name.
        std::ifstream f(zrm::map_path(file), std::ios::binary);
        if (f) {
            std::stringstream s;
            s << f.rdbuf();
            ++reads;
            if (!parse_whole(s.str(), now)) {
                ++bad;
            } else {
                for (const auto& k : seen) lost += now.count(k) == 0;
                seen = now;
            }
        }
        int status = 0;
        while (waitpid(-1, &status, WNOHANG) > 0) {
            --running;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    EXPECT_GT(reads, 10);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(lost, 0);

    // One file, whichever name it got.
    EXPECT_NE(fs::exists(dir + "/mlnk.ini"), fs::exists(file));
    std::ifstream f(zrm::map_path(file), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    ASSERT_TRUE(parse_whole(s.str(), now));
    EXPECT_EQ(now.size(), static_cast<size_t>(kWriters * kKeys));
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kKeys; i += 50) {
            char buf[64];
            std::string k = key_name(w, i);
            GetPrivateProfileString(w % 2 ? "odd" : "even", k.c_str(), "", buf, sizeof buf, file.c_str());
            EXPECT_EQ(std::string(buf), "value of " + k);
        }
    }
    fs::remove_all(dir);
}

// A writer killed in the middle of its writes leaves the last whole file and
// no lock behind: the next write goes through and nothing written is lost.
TEST(IniProcesses, KilledWriterLosesNothingWritten) {
    char tmpl[] = "/tmp/zrm-inikill-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string file = dir + "/TESK.INI";
    ASSERT_TRUE(WritePrivateProfileString("Even", "W0_base", "value of W0_base", file.c_str()));
    for (int round = 0; round < 5; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0;; ++i) {
                std::string k = key_name(1, i);
                WritePrivateProfileString("Odd", k.c_str(), ("value of " + k).c_str(), file.c_str());
            }
        }
        usleep(20000 + round * 15000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::set<std::string> keys;
        std::ifstream f(file, std::ios::binary);
        std::stringstream text;
        text << f.rdbuf();
        ASSERT_TRUE(parse_whole(text.str(), keys)) << "round " << round;
        EXPECT_TRUE(keys.count("W0_base"));
        std::string mine = "W2_" + std::to_string(round);
        ASSERT_TRUE(WritePrivateProfileString("Even", mine.c_str(), ("value of " + mine).c_str(), file.c_str()));
    }
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename();
        EXPECT_TRUE(n == "TESK.INI" || n == ".tesk.ini.lock") << "left behind: " << n;
    }
    char buf[64];
    for (int round = 0; round < 5; ++round) {
        std::string k = "W2_" + std::to_string(round);
        GetPrivateProfileString("Even", k.c_str(), "", buf, sizeof buf, file.c_str());
        EXPECT_EQ(std::string(buf), "value of " + k);
    }
    fs::remove_all(dir);
}

}  // namespace
