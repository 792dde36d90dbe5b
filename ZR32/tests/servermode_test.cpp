// Server modes, the legacy registry, global structures and the environment
// block, against the real ZRServ32 and the legacy server's stand-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "DbTypes.h"
#include "Environment.h"
#include "GlobalStruct.h"
#include "ServerModes.h"
#include "zrplatform/automation.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/session.h"
#include "zrtest/child.h"
#include "zrtest/session_fixture.h"

namespace {

// Runs `body` in a child process (the server mode is process state) and
// answers its exit code; 100 and above mean a check in the child failed.
int in_child(const std::function<int()>& body) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    const int st = zrtest::WaitChild(pid, "the child process");
    return st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : 200;
}

class ServerModes : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        zrm::automation::Server::Register({"ZRServ32.Document", "ZRServer32.data.1"},
                                          std::string(ZRM_TEST_BIN_DIR) + "/ZRServ32");
        zrm::automation::Server::Register({"ZRServer.data.1"}, std::string(ZRM_TEST_BIN_DIR) + "/ZRSERV");
    }
    void tesk_ini(const std::string& body) { std::ofstream(program_file("TESK.INI")) << body; }
    std::vector<std::string> legacy_log() {
        std::ifstream f(session().session_dir() + "/legacyserv.log");
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    // The operation codes the legacy server received, in order.
    std::vector<int> legacy_ops() {
        std::vector<int> ops;
        for (auto& l : legacy_log()) ops.push_back(std::stoi(l));
        return ops;
    }
};

}  // namespace

TEST_F(ServerModes, ModeFromTheConfiguration) {
    struct Case {
        const char* ini;
        short init;
        short db_after;
    } cases[] = {
        {"", 0, 0},                                        // missing: mode 0, ZRServ32 started
        {"[Systeminfo]\r\nZRServerMode=1\r\n", 0, 0},      // the legacy server by automation
        {"[Systeminfo]\r\nZRServerMode=3\r\n", 10, 41},    // not a mode: 41 from then on
        {"[SYSTEMINFO]\r\nzrservermode=12345\r\n", 10, 41},  // two characters read: 12
    };
    for (const auto& c : cases) {
        tesk_ini(c.ini);
        int rc = in_child([&] {
            int boxes = 0;
            zrm::set_message_box_handler([&](const zrm::MessageBoxRequest&) {
                ++boxes;
                return IDOK;
            });
            if (ZRServerInit() != c.init) return 101;
            unsigned short len = 0;
            unsigned char pos[128] = {}, key[4] = {};
            short st = DbBTRV(DbOpStat, pos, nullptr, &len, key, 4, 0);
            // Mode 0 answers 41 to the raw call; mode 1 passes it to the server.
            short want = c.init == 10 ? 41 : (std::strstr(c.ini, "=1") ? 0 : 41);
            if (st != want) return 102;
            if (boxes != 0) return 103;
            return 0;
        });
        EXPECT_EQ(rc, 0) << c.ini;
    }
}

TEST_F(ServerModes, CallsBeforeInitAnswer41WithOneMessage) {
    int rc = in_child([] {
        std::vector<std::string> boxes;
        bool style_ok = true;
        zrm::set_message_box_handler([&](const zrm::MessageBoxRequest& r) {
            boxes.push_back(r.caption + "|" + r.text);
            style_ok = style_ok && (r.type & MB_TASKMODAL) && (r.type & MB_ICONERROR) == MB_ICONERROR;
            return IDOK;
        });
        unsigned char b[16] = {};
        if (ZRGlobalAddStruct(b, 16) != 41) return 101;
        if (ZRGlobalGetStruct(1, b, 16) != 41) return 102;
        unsigned short len = 0;
        if (DbBTRV(DbOpStat, b, b, &len, b, 4, 0) != 41) return 103;
        if (TeskZRMmMode() != 0) return 104;
        if (boxes.size() != 1 || !style_ok) return 105;
        if (boxes[0].find("Message from ZR32.dll to programmer:|The ZRServer and it's services") != 0) return 106;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(ServerModes, GlobalStructuresInMode0PassBetweenProcesses) {
    tesk_ini("[Systeminfo]\r\nZRServerMode=0\r\n");
    int rc = in_child([&] {
        if (ZRServerInit() != 0) return 101;
        unsigned char ten[10];
        for (int k = 0; k < 10; ++k) ten[k] = static_cast<unsigned char>(k + 1);
        GlobalStructHandle h = ZRGlobalAddStructC(ten, 10);
        if (h == 0) return 102;
        // A second program reads the block by its handle and deletes it.
        int reader = in_child([&] {
            ZRServerUnInitC();  // a connection of its own, not the one inherited
            if (ZRServerInitC() != 0) return 110;
            unsigned char four[4] = {}, twenty[20];
            std::memset(twenty, 0xEE, sizeof twenty);
            if (ZRGlobalGetStruct(h, four, 4) != 0 || four[3] != 4) return 111;
            if (ZRGlobalGetStruct(h, twenty, 20) != 0) return 112;
            for (int k = 0; k < 20; ++k)
                if (twenty[k] != (k < 10 ? k + 1 : 0)) return 113;
            if (ZRGlobalDeleteStruct(h) != 0) return 114;
            return 0;
        });
        if (reader != 0) return reader;
        unsigned char b[10];
        if (ZRGlobalGetStruct(h, b, 10) != 1) return 103;
        if (ZRGlobalDeleteStruct(h) != 1 || ZRGlobalUpdateStruct(h, b, 10) != 1) return 104;
        if (ZRGlobalGetStruct(0, b, 10) != 1 || ZRGlobalDeleteStruct(0) != 1) return 105;

        // Longer updates grow the block, shorter ones change only its start.
        GlobalStructHandle g = ZRGlobalAddStruct("abc", 3);
        if (ZRGlobalUpdateStruct(g, "WXYZ", 4) != 0 || ZRGlobalUpdateStruct(g, "q", 1) != 0) return 106;
        char out[5] = {};
        if (ZRGlobalGetStruct(g, out, 4) != 0 || std::string(out) != "qXYZ") return 107;
        if (TeskZRMmMode() != 0) return 108;
        if (ZRServerUnInitC() != 1) return 109;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// The pid of the server that listens for a ProgID in this session.
unsigned automation_server_pid(const std::string& progid) {
    const std::string path = zrm::session_dir() + "/automation/" + progid + ".sock";
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unsigned pid = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        ucred cr{};
        socklen_t len = sizeof cr;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cr, &len) == 0) pid = static_cast<unsigned>(cr.pid);
    }
    close(fd);
    return pid;
}

TEST_F(ServerModes, AHungStructureServerFailsCallsInTimeAndIsFoundAgain) {
    tesk_ini("[Systeminfo]\r\nZRServerMode=0\r\n");
    setenv("ZRM_SERVER_TIMEOUT_MS", "400", 1);
    int rc = in_child([&] {
        if (ZRServerInit() != 0) return 101;
        GlobalStructHandle h = ZRGlobalAddStruct("keep", 4);
        if (h == 0) return 102;
        const unsigned pid = automation_server_pid("ZRServ32.Document");
        if (!pid || kill(static_cast<pid_t>(pid), SIGSTOP) != 0) return 103;
        // Each call answers its failure code once the wait has run out.
        char buf[5] = {};
        if (ZRGlobalGetStruct(h, buf, 4) != 1) return 104;
        if (ZRGlobalAddStruct("x", 1) != 0) return 105;
        if (ZRGlobalGetStruct(h, buf, 4) != 1) return 106;
        // Going on, the server is found by the next call, its store as it was
        // (the calls that gave up are served late: the block added is there).
        kill(static_cast<pid_t>(pid), SIGCONT);
        if (ZRGlobalGetStruct(h, buf, 4) != 0 || std::string(buf) != "keep") return 107;
        // Hung again and ended in its hang: the next call starts a server.
        kill(static_cast<pid_t>(pid), SIGSTOP);
        if (ZRGlobalGetStruct(h, buf, 4) != 1) return 108;
        kill(static_cast<pid_t>(pid), SIGKILL);
        for (int k = 0; k < 500 && kill(static_cast<pid_t>(pid), 0) == 0; ++k) usleep(10000);
        GlobalStructHandle g = ZRGlobalAddStruct("new", 3);
        if (g == 0) return 109;
        if (ZRGlobalGetStruct(g, buf, 3) != 0 || std::string(buf, 3) != "new") return 110;
        if (automation_server_pid("ZRServ32.Document") == pid) return 111;
        kill(static_cast<pid_t>(automation_server_pid("ZRServ32.Document")), SIGKILL);
        return 0;
    });
    unsetenv("ZRM_SERVER_TIMEOUT_MS");
    EXPECT_EQ(rc, 0);
}

TEST_F(ServerModes, GlobalStructuresAndModeWordInMode1) {
    tesk_ini("[Systeminfo]\r\nZRServerMode=1\r\n");
    setenv("ZRM_LEGACY_MODE_WORD", "7", 1);
    int rc = in_child([] {
        if (ZRServerInit() != 0) return 101;
        GlobalStructHandle h = ZRGlobalAddStruct("0123456789", 10);
        if (h == 0) return 102;
        char four[5] = {};
        if (ZRGlobalGetStruct(h, four, 4) != 0 || std::string(four) != "0123") return 103;
        if (ZRGlobalUpdateStruct(h, "ab", 2) != 0) return 104;
        if (ZRGlobalGetStruct(h, four, 4) != 0 || std::string(four) != "ab23") return 105;
        if (ZRGlobalDeleteStruct(h) != 0 || ZRGlobalDeleteStruct(h) != 1) return 106;
        if (TeskZRMmMode() != 7) return 107;
        return 0;
    });
    unsetenv("ZRM_LEGACY_MODE_WORD");
    EXPECT_EQ(rc, 0);
}

TEST_F(ServerModes, OpenTableRegistryOfTheLegacyModes) {
    tesk_ini("[Install]\r\nDATADir=/data/\r\n[Systeminfo]\r\nZRServerMode=1\r\n");
    std::vector<int> ops;
    int rc = in_child([&] {
        ZREnAllocZRMEnv(program_file("TESK.INI").c_str());
        if (ZRServerInit() != 0) return 101;
        if (zr32::RegOpen("ZRASCAN", 0, 0, 1) != 0) return 102;
        // A second open by the same owner sends nothing.
        if (zr32::RegOpen("ZRASCAN", 0, 0, 1) != -1) return 103;
        if (zr32::RegOpen("ZRASCAN", -2, 5, 1) != 0) return 104;  // another owner: its own entry
        if (zr32::RegGet("ZRASCAN", 0, (void*)"k", 1, nullptr, 0, DbOpGetFirst, 0, 9, 1) != DbStatusNotOpen) return 105;
        if (zr32::RegClose("ZRASCAN", 5, 1) != 0) return 106;  // one of two: close only
        if (zr32::RegOpen("NETCNF", 0, 3, 1) != 0) return 107;  // reuses the freed entry
        if (zr32::RegClose("NETCNF", 3, 1) != 0) return 108;
        if (zr32::RegClose("ZRASCAN", 0, 1) != 0) return 109;  // the last: close, then reset
        if (zr32::RegClose("ZRASCAN", 0, 1) != DbStatusNotOpen) return 110;
        return 0;
    });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(legacy_ops(), (std::vector<int>{0, 0, 1, 0, 1, 1, 28}));
    auto log = legacy_log();
    ASSERT_GE(log.size(), 2u);
    // The open names the data file and passes the open mode as key number.
    EXPECT_EQ(log[0], "0 0 0 260 /data/ZRASCAN.dat");
    EXPECT_EQ(log[1], "0 -2 0 260 /data/ZRASCAN.dat");
}

TEST_F(ServerModes, WildcardSearchStepsToTheNextPossibleKey) {
    tesk_ini("[Install]\r\nDATADir=/data/\r\n[Systeminfo]\r\nZRServerMode=1\r\n");
    int rc = in_child([&] {
        ZREnAllocZRMEnv(program_file("TESK.INI").c_str());
        if (ZRServerInit() != 0) return 101;
        if (zr32::RegOpen("NETCNF", 0, 0, 1) != 0) return 102;
        for (const char* k : {"XAA", "XBZ", "XCA"}) {
            char rec[40] = {};
            std::strcpy(rec, k);
            std::strcpy(rec + 20, "body");
            if (zr32::RegInsert("NETCNF", 0, rec, sizeof rec, 0, 1) != 0) return 103;
        }
        char rec[40] = {};
        if (zr32::RegWildCardGet("NETCNF", 0, "X?Z", rec, sizeof rec, DbOpGetFirst, 0, 1) != 0) return 104;
        if (std::string(rec) != "XBZ" || std::string(rec + 20) != "body") return 105;
        // Downward from the last key: XCA, then XBZ.
        std::memset(rec, 0, sizeof rec);
        if (zr32::RegWildCardGet("NETCNF", 0, "X?Z", rec, sizeof rec, DbOpGetLast, 0, 1) != 0) return 106;
        if (std::string(rec) != "XBZ") return 107;
        if (zr32::RegWildCardGet("NETCNF", 0, "X*", rec, sizeof rec, DbOpGetFirst, 0, 1) != 0) return 108;
        if (std::string(rec) != "XAA") return 109;
        // Nothing matches: 9.
        if (zr32::RegWildCardGet("NETCNF", 0, "Y?", rec, sizeof rec, DbOpGetFirst, 0, 1) != 9) return 110;
        return 0;
    });
    ASSERT_EQ(rc, 0);
    // First XAA, then the key-only step to the first key not below XAZ, then get equal.
    auto log = legacy_log();
    std::vector<std::string> wild(log.begin() + 4, log.begin() + 7);
    EXPECT_EQ(wild, (std::vector<std::string>{"12 0 40 20 ", "59 0 0 20 XAZ", "5 0 40 20 XBZ"}));
}

TEST_F(ServerModes, EnvironmentBlock) {
    struct Case {
        const char* ini;
        int result;
        const char* datab;
        const char* tesktext;
    } cases[] = {
        {"[Install]\r\nDATADir=C:\\ZRM\\DATA\\\r\n[language]\r\nCurrentLanguage=English\r\n"
         "[Language]\r\nLan00=Dansk,DK\r\nLan01=English,UK\r\n",
         1, "C:\\ZRM\\DATA\\", "C:\\ZRM\\DATA\\UK"},
        // A value of five characters is skipped without ending the list.
        {"[Install]\r\nDATADir=D\\\r\n[language]\r\nCurrentLanguage=english\r\n"
         "[Language]\r\nLan00=ab,cd\r\nLan01=English,UK,x\r\n",
         1, "D\\", "D\\UK"},
        {"[Install]\r\nDATADir=D\\\r\n[language]\r\nCurrentLanguage=English\r\n", 0, "D\\", "D\\"},
        {"[language]\r\nCurrentLanguage=English\r\n", 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        tesk_ini(c.ini);
        EXPECT_EQ(ZREnAllocZRMEnv(program_file("TESK.INI").c_str()), c.result) << c.ini;
        const char* d = ZREnGetZRMEnv("datab");
        // Another thread's look-up leaves this thread's value as it was.
        std::thread([] { ZREnGetZRMEnv("TESKTEXT"); }).join();
        EXPECT_EQ(d ? std::string(d) : "(null)", c.datab ? c.datab : "(null)") << c.ini;
        const char* t = ZREnGetZRMEnv("TESKTEXT");
        EXPECT_EQ(t ? std::string(t) : "(null)", c.tesktext ? c.tesktext : "(null)") << c.ini;
        EXPECT_EQ(ZREnGetZRMEnv("NOSUCH"), nullptr);
    }
    EXPECT_EQ(ZREnFreeZRMEnv(), 1);
    EXPECT_EQ(ZREnFreeZRMEnv(), 1);
    EXPECT_EQ(ZREnGetZRMEnv("DATAB"), nullptr);
    EXPECT_EQ(ZREnIsWindows31(), 0);
    EXPECT_EQ(TeskInitZRMmMode(0x12345), 0x12345);
}

TEST_F(ServerModes, DosCopyFollowsTheMode) {
    std::string src = program_file("A.BAK"), dst = program_file("A.DAT");
    tesk_ini("[Systeminfo]\r\nZRServerMode=3\r\n");
    std::ofstream(src) << "source";
    EXPECT_EQ(ZREnDosCopy(src.c_str(), dst.c_str()), 3);
    EXPECT_FALSE(std::ifstream(dst).good());

    tesk_ini("[Systeminfo]\r\nZRServerMode=1\r\n");
    EXPECT_EQ(ZREnDosCopy(program_file("missing").c_str(), dst.c_str()), -1);
    std::string big(25000, 'x');
    big[12345] = '\0';
    std::ofstream(src, std::ios::binary) << big;
    std::ofstream(dst) << std::string(40000, 'y');  // a longer target is cut
    EXPECT_EQ(ZREnDosCopy(src.c_str(), dst.c_str()), 0);
    std::ifstream in(dst, std::ios::binary);
    std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(copied, big);
    // Names are matched without regard to case, as the suite writes them.
    EXPECT_EQ(ZREnDosCopy(program_file("a.bak").c_str(), program_file("a.dat").c_str()), 0);
    EXPECT_FALSE(std::ifstream(program_file("a.dat")).good());

    // Without the key the copy is the file copy of mode 1.
    tesk_ini("[Install]\r\nDATADir=/data/\r\n");
    std::ofstream(src) << "source";
    EXPECT_EQ(ZREnDosCopy(src.c_str(), dst.c_str()), 0);
    std::ifstream again(dst, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "source");
}

int mode2_checks(HWND server);

TEST_F(ServerModes, Mode2TalksToTheServerWindow) {
    // The legacy server is started from the program folder on demand.
    ASSERT_EQ(symlink((std::string(ZRM_TEST_BIN_DIR) + "/ZRSERV").c_str(), program_file("ZRSERV").c_str()), 0);
    tesk_ini("[Install]\r\nDATADir=/data/\r\n[Systeminfo]\r\nZRServerMode=2\r\n");
    setenv("ZRM_LEGACY_MODE_WORD", "9", 1);
    int rc = in_child([&] {
        ZREnAllocZRMEnv(program_file("TESK.INI").c_str());
        int r = ZRServerInit() != 0 ? 101 : 0;
        HWND server = FindWindow(nullptr, "ZRServ Windows Application");
        DWORD pid = 0;
        GetWindowThreadProcessId(server, &pid);
        if (!r) r = mode2_checks(server);
        if (pid) kill(static_cast<pid_t>(pid), SIGKILL);  // whatever happened, no server is left behind
        return r;
    });
    unsetenv("ZRM_LEGACY_MODE_WORD");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(legacy_ops(), (std::vector<int>{0, 2, 2, 12, 6, 6, 1, 28}));
}

int mode2_checks(HWND server) {
    {
        if (!server) return 102;
        GlobalStructHandle h = ZRGlobalAddStruct("0123456789", 10);
        if (h == 0) return 103;
        char buf[8] = {};
        if (ZRGlobalGetStruct(h, buf, 4) != 0 || std::string(buf) != "0123") return 104;
        if (ZRGlobalUpdateStruct(h, "ab", 2) != 0) return 105;
        if (ZRGlobalGetStruct(h, buf, 4) != 0 || std::string(buf) != "ab23") return 106;
        if (ZRGlobalDeleteStruct(h) != 0 || ZRGlobalGetStruct(h, buf, 4) != 1) return 107;
        if (TeskZRMmMode() != 9) return 108;

        // Records through the registry, the position block kept by the server.
        if (zr32::RegOpen("ZRASCAN", 0, 0, 2) != 0) return 110;
        for (const char* k : {"002", "001"}) {
            char rec[24] = {};
            std::strcpy(rec, k);
            if (zr32::RegInsert("ZRASCAN", 0, rec, sizeof rec, 0, 2) != 0) return 111;
        }
        char rec[24] = {}, key[20] = {};
        if (zr32::RegGet("ZRASCAN", 0, key, sizeof key, rec, sizeof rec, DbOpGetFirst, 0, 0, 2) != 0) return 112;
        if (std::string(rec) != "001" || std::string(key) != "001") return 113;
        if (zr32::RegRelGet("ZRASCAN", 0, rec, sizeof rec, DbOpGetNext, 0, 0, 2) != 0 || std::string(rec) != "002")
            return 114;
        if (zr32::RegRelGet("ZRASCAN", 0, rec, sizeof rec, DbOpGetNext, 0, 0, 2) != 9) return 115;
        if (zr32::RegClose("ZRASCAN", 0, 2) != 0) return 116;

        // The server window gone: nothing is delivered.
        DWORD pid = 0;
        GetWindowThreadProcessId(server, &pid);
        kill(static_cast<pid_t>(pid), SIGKILL);
        for (int k = 0; k < 200 && IsWindow(server); ++k) Sleep(10);
        if (ZRGlobalAddStruct("x", 1) != 0 || ZRGlobalGetStruct(1, buf, 1) != 1 || ZRGlobalDeleteStruct(1) != 1)
            return 120;
        if (zr32::RegOpen("ZRASCAN", 0, 0, 2) != -1) return 121;
        unsigned short len = 0;
        unsigned char pos[128] = {};
        if (DbBTRV(DbOpStat, pos, nullptr, &len, key, 4, 0) != -1) return 122;
        return 0;
    }
}
