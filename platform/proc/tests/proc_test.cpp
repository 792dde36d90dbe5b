// Starting real programs: result codes, command lines and show states, exit
// codes, input idle, the process list, termination by name, lookup of
// programs in the program folder, threads.
#include <gtest/gtest.h>
#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zrtest/session_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs copies of one helper program under different names and checks what the process calls report
// about them. The fixture copies the helper into the session's program folder, starts it with a
// command line that tells it what to do (exit, sleep, idle, report), then waits for it and takes
// its exit code. Where WinExec or ShellExecuteA start the program there is no process handle to
// wait on, so those tests poll for the report file the helper writes. The command line and thread
// tests need no session and use no helper.
const std::string kHelper = std::string(ZRM_TEST_BIN_DIR) + "/zrproc_helper";

// One helper stands in for many programs: the name it is installed under is what lookup, the
// process list and termination by name see.
class Proc : public zrtest::SessionTest {
protected:
    // Puts a copy of the helper program into the program folder under a name.
    std::string install(const std::string& name) {
        std::string to = program_file(name);
        // A copy already there is replaced, so a name may be installed twice. The path returned is
        // the exact one find_program is expected to give back.
        fs::copy_file(kHelper, to, fs::copy_options::overwrite_existing);
        return to;
    }
    // A file that cannot be opened reads as an empty string, so a report that was never written
    // fails the comparison that follows.
    std::string read(const std::string& path) {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Without a caller's STARTUPINFOA the default carries only its size. STARTF_USESHOWWINDOW is
    // then not set, which the plain report test relies on.
    PROCESS_INFORMATION start(const std::string& line, STARTUPINFOA* si = nullptr) {
        STARTUPINFOA def{};
        def.cb = sizeof def;
        // CreateProcessA takes the command line as a writable buffer, so it gets a local copy and
        // not the caller's constant string.
        std::string buf = line;
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                                   nullptr, si ? si : &def, &pi))
            << line << " error " << GetLastError();
        return pi;
    }
    // Waits ten seconds at most, reads the code and closes both handles. The handle values stay in
    // pi afterwards but no longer name anything.
    DWORD finish(PROCESS_INFORMATION& pi) {
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
        // A value no test asks a program to exit with, so a code that was never filled in does not
        // pass for a real one.
        DWORD code = 12345;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return code;
    }
};

// The table also sets an empty line, which gives no arguments at all, apart from an empty pair of
// quotes, which gives one empty argument. Tabs separate like blanks; commas and colons do not.
TEST(CommandLine, SplitsByWindowsRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog   a\tb  ", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\" 1", {"C:\\Program Files\\x.exe", "1"}},
        {"C:\\dir\\x.exe \"a b\" c", {"C:\\dir\\x.exe", "a b", "c"}},
        {"p a\\\\b \\\"q", {"p", "a\\\\b", "\"q"}},      // backslashes literal unless before a quote
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},             // 2n backslashes + quote: n and a closing quote
        {"p \"a\"\"b\" c", {"p", "a\"b", "c"}},           // "" inside quotes
        {"p \"\"", {"p", ""}},                            // an empty argument
        {"p 7,003:004,01,002,ALARMLIST", {"p", "7,003:004,01,002,ALARMLIST"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(zrm::split_command_line(c.line), c.args) << c.line;
}

// A result above 31 means the program was started, anything lower is the error itself. A missing
// file in a folder that exists must be told apart from a missing folder.
TEST_F(Proc, WinExecResultCodes) {
    std::string text = program_file("NOTPROG");
    std::ofstream(text) << "plain text, no program\n";
    // Executable by its mode but not by its content, so the failure has to come from the format
    // and not from access rights.
    chmod(text.c_str(), 0755);
    std::string locked = program_file("LOCKED");
    fs::copy_file(kHelper, locked);
    // The opposite case: a real program without an execute bit, which is found but may not be run.
    chmod(locked.c_str(), 0644);
    install("Frontdesk");
    // Drive C: holds an (empty) ZRM folder; D: a program outside the suite.
    std::string drives = session().root() + "/drives";
    // A drive letter becomes a lower-case folder under this root, so D:\Tools\RECAST.EXE leads to
    // drives/d/tools/Recast. The variable holds for the whole process and is therefore removed at
    // the end of the test.
    setenv("ZRM_DRIVE_ROOT", drives.c_str(), 1);
    fs::create_directories(drives + "/c/zrm");
    fs::create_directories(drives + "/d/tools");
    fs::copy_file(kHelper, drives + "/d/tools/Recast");
    struct Case {
        std::string line;
        UINT result;
    } cases[] = {
        {"NOSUCH.EXE", ERROR_FILE_NOT_FOUND},
        {"C:\\ZRM\\NOSUCH.EXE ZRM", ERROR_FILE_NOT_FOUND},
        {"C:\\NODIR\\NOSUCH.EXE ZRM", ERROR_PATH_NOT_FOUND},
        {"/no/such/folder/prog", ERROR_PATH_NOT_FOUND},
        {"NOTPROG.EXE", ERROR_BAD_FORMAT},
        {"LOCKED.EXE", ERROR_ACCESS_DENIED},
        {"", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) EXPECT_EQ(WinExec(c.line.c_str(), SW_SHOW), c.result) << c.line;
    EXPECT_GT(WinExec("FRONTDESK.EXE exit 0", SW_SHOW), 31u);
    EXPECT_GT(WinExec("C:\\ZRM\\FRONTDESK.EXE exit 0", SW_SHOW), 31u) << "suite programs are in the program folder";
    EXPECT_GT(WinExec("D:\\Tools\\RECAST.EXE exit 0", SW_SHOWMINNOACTIVE), 31u);
    unsetenv("ZRM_DRIVE_ROOT");
}

TEST_F(Proc, ShellExecuteVerbs) {
    install("Zrlh32");
    std::string report = session().root() + "/report";
    // ShellExecuteA returns a number dressed as an HINSTANCE. Above 32 is success, one more than
    // WinExec's limit.
    auto rc = [](HINSTANCE h) { return reinterpret_cast<uintptr_t>(h); };
    EXPECT_GT(rc(ShellExecuteA(nullptr, "runas", "c:\\zrm\\zrlh32.exe", ("report " + report).c_str(), "", SW_SHOW)), 32u);
    EXPECT_GT(rc(ShellExecuteA(nullptr, "open", "ZRLH32.EXE", "exit 0", nullptr, SW_SHOW)), 32u);
    EXPECT_GT(rc(ShellExecuteA(nullptr, nullptr, "ZRLH32.EXE", "exit 0", nullptr, SW_SHOW)), 32u);
    EXPECT_EQ(rc(ShellExecuteA(nullptr, "print", "ZRLH32.EXE", "", nullptr, SW_SHOW)), uintptr_t(SE_ERR_NOASSOC));
    EXPECT_EQ(rc(ShellExecuteA(nullptr, "open", "NOSUCH.EXE", "", nullptr, SW_SHOW)), uintptr_t(SE_ERR_FNF));
    // Polls up to 200 times 25 ms, five seconds in all, because no process handle came back to
    // wait on.
    for (int i = 0; i < 200 && !fs::exists(report); ++i) Sleep(25);
    // SW_SHOW is 5, so this shows that the state given to ShellExecuteA arrived in the started
    // program.
    EXPECT_NE(read(report).find("show=5\n"), std::string::npos) << read(report);
}

TEST_F(Proc, ShowStateAndCommandLineReachTheProgram) {
    install("Zrtrace");
    for (UINT show : {UINT(SW_HIDE), UINT(SW_SHOWNOACTIVATE), UINT(SW_SHOWMINNOACTIVE)}) {
        // A file of its own for each show state, or the report of an earlier round would end the
        // polling at once.
        std::string report = session().root() + "/report" + std::to_string(show);
        std::string line = "ZRTRACE.EXE report " + report + " \"a b\" c\\\"d 7,003:004";
        ASSERT_GT(WinExec(line.c_str(), show), 31u);
        for (int i = 0; i < 200 && !fs::exists(report); ++i) Sleep(25);
        // The command line must arrive exactly as given, quotes included, while the arguments
        // arrive split: "a b" loses its quotes and c\"d becomes c"d.
        EXPECT_EQ(read(report), "show=" + std::to_string(show) + "\ncmd=" + line + "\narg=a b\narg=c\"d\narg=7,003:004\n");
    }
    // Without STARTF_USESHOWWINDOW no show state is passed.
    std::string report = session().root() + "/plain";
    PROCESS_INFORMATION pi = start("zrtrace report " + report);
    // Here there is a process handle, so waiting for the exit replaces the polling and the report
    // is complete when it is read.
    EXPECT_EQ(finish(pi), 0u);
    EXPECT_EQ(read(report).substr(0, 8), "show=-1\n");
}

TEST_F(Proc, ExitCodesWaitsAndTermination) {
    install("Plantfunc");
    PROCESS_INFORMATION pi = start("PLANTFUNC.EXE exit 7");
    EXPECT_EQ(finish(pi), 7u);

    pi = start("plantfunc sleep 20000");
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    // A running process is no error for GetExitCodeProcess: the call succeeds and gives
    // STILL_ACTIVE.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
    EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 9));
    DWORD pid = pi.dwProcessId;
    EXPECT_EQ(finish(pi), 9u);
    // Reaped: no zombie is left behind.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));

    // pi still holds the old handle value after finish closed it, so this checks that a closed
    // handle is refused and not waited on.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_FAILED);  // closed handle
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(Proc, ChildrenWithoutHandlesAreReaped) {
    install("Alrecv32");
    std::string buf = "ALRECV32.EXE exit 0";
    PROCESS_INFORMATION pi{};
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi));
    // With both handles closed at once nobody waits for the child. It still has to be reaped, or a
    // zombie would keep its /proc entry past the ten seconds of polling below.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string proc = "/proc/" + std::to_string(pi.dwProcessId);
    for (int i = 0; i < 400 && fs::exists(proc); ++i) Sleep(25);
    EXPECT_FALSE(fs::exists(proc));
}

TEST_F(Proc, AProgramEndsCleanlyWhileItsChildrenEnd) {
    // The children's watchers finish while the program's own end runs.
    install("Frontdesk");
    // Whether the ends overlap is a matter of timing, so one passing round would show little.
    for (int round = 0; round < 20; ++round) {
        PROCESS_INFORMATION pi = start("FRONTDESK.EXE end-with-children 40 150");
        EXPECT_EQ(finish(pi), 0u) << "round " << round;
    }
}

// The three outcomes: 0 once the program is idle, WAIT_TIMEOUT while it runs without getting
// there, WAIT_FAILED when it ends first.
TEST_F(Proc, WaitForInputIdle) {
    install("Zrserv");
    PROCESS_INFORMATION late = start("ZRSERV.EXE idle 300");
    EXPECT_EQ(WaitForInputIdle(late.hProcess, 10000), 0u);
    EXPECT_EQ(WaitForInputIdle(late.hProcess, 0), 0u);  // stays idle-reached
    TerminateProcess(late.hProcess, 0);
    finish(late);

    PROCESS_INFORMATION never = start("ZRSERV.EXE sleep 20000");
    EXPECT_EQ(WaitForInputIdle(never.hProcess, 300), WAIT_TIMEOUT);
    // The helper sleeps for twenty seconds and finish waits only ten, so it has to be ended
    // before.
    TerminateProcess(never.hProcess, 0);
    finish(never);

    PROCESS_INFORMATION quits = start("ZRSERV.EXE exit 0");
    EXPECT_EQ(WaitForInputIdle(quits.hProcess, 10000), WAIT_FAILED);
    finish(quits);
}

TEST_F(Proc, ProgramsAreFoundInTheProgramFolderWithoutRegardToCase) {
    std::string exe = install("Frontdesk");
    // Case, extension, folder and drive may all differ from the file on disk; each spelling must
    // lead to the one installed path.
    for (const char* name : {"FRONTDESK.EXE", "C:\\ZRM\\FRONTDESK.EXE", "frontdesk", "FrontDesk.Exe", "c:frontdesk"})
        EXPECT_EQ(zrm::find_program(name), exe) << name;
    DWORD err = 0;
    EXPECT_EQ(zrm::find_program("FRONTDESKX.EXE", &err), "");
    EXPECT_EQ(err, DWORD(ERROR_FILE_NOT_FOUND));
    PROCESS_INFORMATION pi = start("C:\\ZRM\\FRONTDESK.EXE exit 3");
    EXPECT_EQ(finish(pi), 3u);
    EXPECT_TRUE(zrm::same_executable("Frontdesk", "C:\\ZRM\\FRONTDESK.EXE"));
    EXPECT_TRUE(zrm::same_executable("ZRMenu", "zrmenu"));
    // A common beginning is not enough, the whole name has to match once folder, extension and
    // case are set aside.
    EXPECT_FALSE(zrm::same_executable("ZRMenu2", "ZRMENU.EXE"));
}

TEST_F(Proc, ProcessListAndTerminationByName) {
    install("ZRMenu");
    PROCESS_INFORMATION a = start("ZRMENU.EXE sleep 20000");
    PROCESS_INFORMATION b = start("zrmenu sleep 20000");
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snap, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 pe{};
    // The Toolhelp calls need the structure's size filled in before the first one.
    pe.dwSize = sizeof pe;
    int seen = 0;
    for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe)) {
        // The snapshot lists other processes too, so only the two started here are looked at and
        // counted.
        if (pe.th32ProcessID == a.dwProcessId || pe.th32ProcessID == b.dwProcessId) {
            // The name is that of the file as installed, not the spelling used on either command
            // line.
            EXPECT_STREQ(pe.szExeFile, "ZRMenu");
            EXPECT_EQ(pe.th32ParentProcessID, GetCurrentProcessId());
            ++seen;
        }
    }
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_EQ(seen, 2);
    CloseHandle(snap);

    // The result is the number of processes ended, and the second argument becomes their exit
    // code, which finish then sees.
    EXPECT_EQ(zrm::terminate_processes_by_name("ZRMENU.EXE", 0), 2);
    EXPECT_EQ(finish(a), 0u);
    EXPECT_EQ(finish(b), 0u);
    EXPECT_EQ(zrm::terminate_processes_by_name("ZRMENU.EXE", 0), 0);
}

TEST(Threads, HandlesExitCodesAndCooperativeStop) {
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD { return DWORD(reinterpret_cast<uintptr_t>(p)); },
                            reinterpret_cast<LPVOID>(uintptr_t(42)), 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(t);

    unsigned tid = 0;
    // The worker returns only after it was asked to stop, so the timeout below shows it running
    // and the 5 shows it ended by its own return.
    auto worker = [](void*) -> unsigned {
        while (!zrm::thread_stop_requested()) Sleep(5);
        return 5;
    };
    HANDLE w = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, worker, nullptr, 0, &tid));
    ASSERT_NE(w, nullptr);
    EXPECT_NE(tid, 0u);
    EXPECT_NE(tid, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(w, 50), WAIT_TIMEOUT);
    EXPECT_TRUE(GetExitCodeThread(w, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(zrm::stop_thread(w, 10000));
    EXPECT_TRUE(GetExitCodeThread(w, &code));
    EXPECT_EQ(code, 5u);
    CloseHandle(w);
}

// Quoting followed by splitting must give back the original. The argument behind it shows that the
// quotes were closed properly: a trailing backslash must not turn the closing quote into a literal
// one and swallow "next".
TEST(CommandLine, QuotedArgumentsComeBackUnchanged) {
    for (const std::string a : {"plain", "two words", "say \"hi\"", "trailing\\", "a\\\"b", "", "7,0 3:004,x"}) {
        const auto args = zrm::split_command_line("prog " + zrm::quote_argument(a) + " next");
        ASSERT_EQ(args.size(), 3u) << a;
        EXPECT_EQ(args[1], a);
        EXPECT_EQ(args[2], "next");
    }
}

}  // namespace
