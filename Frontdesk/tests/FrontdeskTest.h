// Shared pieces of the main menu's tests: a database with the suite's
// schema, a TESK.INI in the test's program folder, stand-in programs copied
// there under the names the menu starts, and waiting with the messages served.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <windows.h>

#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTBRUG.h"
#include "zrplatform/automation.h"
#include "zrplatform/session.h"
#include "zrtest/db_fixture.h"

namespace fdtest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Serves this thread's messages until `done` holds or `ms` pass.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline std::string StandInLog() { return ReadFile(zrm::session_dir() + "/standin.log"); }

// The settings a fresh installation has (scripts/suite-ini.sh writes the same).
inline void WriteTeskIni(const std::string& programDir, const std::string& extra = "") {
    const std::string data = programDir + "/../data/";
    std::filesystem::create_directories(data);
    std::ofstream(programDir + "/TESK.INI", std::ios::binary)
        << "[Install]\r\nDefaultDir=\r\nDATADir=" << data
        << "\r\n[Language]\r\nLan00=English,English\r\nCurrentLanguage=English\r\n"
           "[Systeminfo]\r\nZRServerMode=0\r\nChange=1\r\nPrintLogonLogoff=0\r\n[PPC]\r\niZRMSetup=0\r\n"
           "[ScreenSave]\r\nTime=600\r\nAktiv=LOGOFF\r\nNotActiv=NONE\r\nUsePassword=0\r\nChange=1\r\n"
        << extra;
}

// The settings as scripts/suite-ini.sh writes them for a fresh installation; its exit status.
// Without autoStart the installation has an empty auto-start list (the script
// keeps a list that is there), so the menu starts no resident program of its own.
inline int WriteSuiteIni(const std::string& programDir, const std::string& dataDir, bool autoStart = false) {
    if (!autoStart && !std::filesystem::exists(programDir + "/TESK.INI"))
        std::ofstream(programDir + "/TESK.INI", std::ios::binary) << "[load]\r\nAntLoads=0\r\n[run]\r\nAntRuns=0\r\n";
    const std::string script = std::string(ZRM_TEST_SOURCE_DIR) + "/../../scripts/suite-ini.sh";
    return std::system(("bash '" + script + "' '" + programDir + "' '" + dataDir + "' >/dev/null").c_str());
}

// The stand-in program copied into the program folder under a name.
inline void InstallStandIn(const std::string& programDir, const std::string& name) {
    std::filesystem::copy_file(std::string(ZRM_TEST_TESTS_DIR) + "/frontdesk_standin", programDir + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

inline void RegisterStructServer() {
    zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                      std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
}

// The signed-on user's row with the given rights allowed.
inline short SignOn(std::initializer_list<int> rights, const char* initials = "TST") {
    ZRTBRUG u{};
    std::strncpy(u.szBrugNavn, "Test User", sizeof u.szBrugNavn - 1);
    std::strncpy(u.szBrugInit, initials, sizeof u.szBrugInit - 1);
    GetTimeStamp(u.dtLogon);
    for (int r : rights) u.iFktAutTb[r] = 1;
    return DbInsertC("ZRTBRUG", 0, &u, sizeof u);
}

inline void SignOff() {
    ZRTBRUG u{};
    if (DbRelGetC("ZRTBRUG", 0, &u, sizeof u, DbOpGetFirst, 0) == 0) DbDeleteC("ZRTBRUG", 0);
}

// A child process running a program of the build with arguments; its pid.
inline pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for a child's end; its exit status, or -1 when it is still running after `ms`.
inline int WaitChild(pid_t pid, int ms) {
    for (int waited = 0; waited <= ms; waited += 20) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

}  // namespace fdtest
