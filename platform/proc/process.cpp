// Starting programs, process handles, the process list.
//
// A child is started with posix_spawn, so a failed exec is reported to the
// caller; a thread per child waits for it through its pidfd and reaps it
// (no zombies), then signals the handle. The raw command line and the show
// state reach the child in ZRM_START ("<show>;<command line>"); the child
// trusts it only when it splits into the arguments it really got.
#include "../sync/kobject.h"
#include "zrplatform/paths.h"
#include "zrplatform/process.h"
#include "zrplatform/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

// Implements the Windows process calls on top of Linux processes and /proc. CreateProcessA,
// WinExec and ShellExecuteA differ in how they build the command line and report errors, but meet
// in start(), which resolves the program, spawns it and passes the pid to watch_process(). The
// resulting ProcessObj is shared by handles and a detached watcher thread, and its ended flag
// carries the end of the process to waits and queries. The children map leads OpenProcess back to
// the object of a running child. Snapshots copy a filtered walk of /proc.
extern char** environ;

namespace zrm {

using kobj::Kind;

namespace {

constexpr DWORD ERROR_DIRECTORY_ = 267;

// Both wrappers return -1 with errno set on failure. The kernel makes a pidfd close-on-exec, so
// started programs do not inherit it.
int pidfd_open_(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_signal(int fd, int sig) { return int(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0)); }

// One watched process. It owns the pidfd, which keeps naming the same process even if the pid
// number is given out again later. Handles and the watcher thread share the object, so the fields
// that change after construction are atomics or the flag.
class ProcessObj : public kobj::Object {
public:
    ProcessObj(pid_t p, int fd, bool is_child) : Object(Kind::Process), pid(p), pidfd(fd), child(is_child) {
        // Pid and start time together identify a process. The idle marker holds a start time too,
        // so a marker left by an earlier process with the same pid does not match.
        start_time = process_start_time(unsigned(p));
    }
    ~ProcessObj() override {
        if (pidfd >= 0) close(pidfd);
    }
    bool waitable() const override { return true; }
    void watch(std::vector<std::pair<uint32_t*, uint32_t>>& words) override { ended.watch(words); }
    // Taking does not reset the flag: once the process has ended, every wait on it succeeds.
    kobj::Take try_take(uint32_t) override { return ended.done ? kobj::Take::Yes : kobj::Take::No; }

    // Runs on its own thread until the process ends.
    void monitor() {
        int code = 0;
        if (child) {
            siginfo_t si{};
            // WEXITED without WNOWAIT reaps the child, so its status can be read only here. A
            // signal that interrupts the wait just restarts it.
            while (waitid(P_PIDFD, id_t(pidfd), &si, WEXITED) != 0 && errno == EINTR) {
            }
            if (si.si_code == CLD_EXITED) {
                code = si.si_status;
            } else {
                // Follows the shell's convention: a child killed by SIGKILL (9) gets 128 + 9 =
                // 137, unless TerminateProcess supplied a code, which replaces it below.
                code = 128 + si.si_status;  // ended by a signal
            }
            // The idle marker of this process is no longer needed.
            std::string marker = input_idle_marker(unsigned(pid));
            std::ifstream f(marker);
            unsigned long long t = 0;
            // Removed only if the recorded start time is that of this process; a marker written by
            // another process with the same pid stays.
            if (f >> t && t == start_time) unlink(marker.c_str());
        } else {
            // Only a parent can collect an exit status. For other processes the pidfd merely turns
            // readable at the end, and the code stays 0 unless TerminateProcess was called on this
            // same object.
            pollfd p{pidfd, POLLIN, 0};
            while (poll(&p, 1, -1) < 0 && errno == EINTR) {
            }
        }
        // A process killed through TerminateProcess reports the code the caller asked for, not 128
        // + 9.
        if (terminated) code = int(terminate_code);
        // The code must be stored before the flag is set: GetExitCodeProcess reads exit_code as
        // soon as it sees ended.
        exit_code = DWORD(code);
        ended.set();
    }

    const pid_t pid;
    const int pidfd;
    const bool child;
    unsigned long long start_time = 0;
    kobj::DoneFlag ended;
    std::atomic<DWORD> exit_code{STILL_ACTIVE};
    // Set by TerminateProcess before it sends the signal and read by monitor() after the process
    // has ended.
    std::atomic<bool> terminated{false};
    std::atomic<DWORD> terminate_code{0};
};

// The children still running, so every handle of one child (OpenProcess
// included) is the same object and sees its real exit code. Never destroyed:
// the watcher threads of children that end while this program ends still
// take their entries out after the program's static objects are gone.
std::mutex& children_lock = *new std::mutex;
// Weak pointers, so the map does not keep objects alive; the watcher thread's own reference does
// that until the child has ended.
std::map<pid_t, std::weak_ptr<ProcessObj>>& children = *new std::map<pid_t, std::weak_ptr<ProcessObj>>;

std::shared_ptr<ProcessObj> running_child(pid_t pid) {
    std::lock_guard<std::mutex> g(children_lock);
    auto it = children.find(pid);
    // lock() may also give nullptr, for an entry whose object is already gone; callers treat that
    // like an unknown pid.
    return it == children.end() ? nullptr : it->second.lock();
}

// Takes over fd, which the object closes when its last reference goes. For a child the caller must
// not reap the pid itself, or monitor() would lose the exit status.
std::shared_ptr<ProcessObj> watch_process(pid_t pid, int fd, bool child) {
    auto p = std::make_shared<ProcessObj>(pid, fd, child);
    if (child) {
        std::lock_guard<std::mutex> g(children_lock);
        // Entered before the thread starts. A child that ends at once would otherwise have its
        // entry erased first and inserted afterwards, where it would stay.
        children[pid] = p;
    }
    // The thread holds a reference, so the object and its pidfd last until the process ends even
    // if every handle is closed before that. This is also what reaps children nobody waits for.
    std::thread([p] {
        p->monitor();
        if (p->child) {
            std::lock_guard<std::mutex> g(children_lock);
            children.erase(p->pid);
        }
    }).detach();
    return p;
}

// The base name of a Windows or Linux program name, without ".EXE".
std::string program_base(const std::string& name) {
    std::string base = name;
    auto cut = base.find_last_of("/\\:");
    if (cut != std::string::npos) base = base.substr(cut + 1);
    // The name must be longer than the suffix: "C:\bin\App.EXE" becomes "App", but a file called
    // just ".exe" keeps its name rather than becoming empty.
    if (base.size() > 4 && equal_nocase(std::string_view(base).substr(base.size() - 4), ".exe")) base.resize(base.size() - 4);
    return base;
}

bool is_file(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_dir(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Quotes one argument so that split_command_line() gives it back unchanged when it follows the
// program name. Text without blanks or quotes is returned as it is; an empty argument becomes ""
// because it would vanish otherwise.
std::string quote_arg(const std::string& a) {
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes count as escapes only in front of a quote, so only there are they doubled,
        // plus one for the quote itself: \" becomes \\\" while a\b inside a quoted argument stays
        // a\b.
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

// What the starting side passed on to this process, as recovered by start_info().
struct StartInfo {
    std::string command_line;
    int show = -1;  // -1: none given
};

// Works out the start data on the first call and keeps it for the life of the process, so later
// changes to the environment have no effect and GetCommandLineA can hand out a pointer into it.
const StartInfo& start_info() {
    static const StartInfo info = [] {
        StartInfo si;
        std::vector<std::string> argv;
        std::ifstream f("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Each argument ends with a NUL, and empty ones are kept: "a\0\0b\0" gives "a", "" and
        // "b". Dropping them would upset the count compared below.
        for (size_t pos = 0; pos < all.size();) {
            size_t end = all.find('\0', pos);
            if (end == std::string::npos) end = all.size();
            argv.push_back(all.substr(pos, end - pos));
            pos = end + 1;
        }
        if (const char* s = std::getenv("ZRM_START")) {
            std::string v = s;
            // The first semicolon ends the show number; later ones belong to the command line.
            auto semi = v.find(';');
            if (semi != std::string::npos) {
                std::string line = v.substr(semi + 1);
                auto parts = split_command_line(line);
                // A process started by other means can inherit ZRM_START from an ancestor, and its
                // arguments then normally differ. The program name itself is left out of the
                // comparison. The argv check also ensures that parts is not empty before begin() +
                // 1 is formed.
                bool same = !argv.empty() && parts.size() == argv.size() &&
                            std::equal(parts.begin() + 1, parts.end(), argv.begin() + 1);
                if (same) {
                    si.command_line = line;
                    si.show = std::atoi(v.substr(0, semi).c_str());
                    return si;
                }
            }
        }
        // Without a matching ZRM_START the line is rebuilt from the arguments. It splits into the
        // same arguments after the program name, but the original spacing and quoting are lost,
        // and show stays -1.
        for (size_t i = 0; i < argv.size(); ++i) si.command_line += (i ? " " : "") + quote_arg(argv[i]);
        return si;
    }();
    return info;
}

// Turns the errno value returned by posix_spawn into a Windows error. Anything not listed counts
// as lack of memory, which WinExec reports as 0 and ShellExecuteA as SE_ERR_OOM.
DWORD spawn_error(int e) {
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD: return ERROR_BAD_FORMAT;
    default: return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Starts the program with the command line; the process object or nullptr
// with the error set.
std::shared_ptr<ProcessObj> start(const char* app, const std::string& line, DWORD flags, const char* dir, int show) {
    std::vector<std::string> args = split_command_line(line);
    // Without an application name the first token of the command line names the program. The
    // resolved path goes only to posix_spawn; the child still sees argv[0] as the caller wrote it.
    std::string program_name = app && *app ? std::string(app) : (args.empty() ? std::string() : args[0]);
    DWORD err = ERROR_FILE_NOT_FOUND;
    std::string exe = find_program(program_name, &err);
    if (exe.empty()) {
        SetLastError(err);
        return nullptr;
    }
    if (flags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // Checked ahead of the spawn to give a bad folder its own error. A failing chdir in the child
    // would come back as ENOENT and look like a missing program.
    if (dir && *dir && !is_dir(dir)) {
        SetLastError(ERROR_DIRECTORY_);
        return nullptr;
    }
    // Happens when an application name comes with a command line of blanks only; the child still
    // needs an argv[0].
    if (args.empty()) args.push_back(program_name);

    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        // Our own ZRM_START is left out, since a child that got two entries could find the old one
        // first.
        if (std::strncmp(*e, "ZRM_START=", 10) != 0) env.emplace_back(*e);
    }
    env.push_back("ZRM_START=" + std::to_string(show) + ";" + line);
    std::vector<char*> envp, argvp;
    // The pointers are taken only after env is complete, because a further push_back could move
    // the strings and leave them dangling.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto& s : args) argvp.push_back(s.data());
    argvp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Blocked and ignored signals survive an exec. The child therefore starts with an empty mask
    // and default handling for the signals listed below, whatever the calling thread or program
    // has set.
    short aflags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A session of its own cuts the child off from our controlling terminal, so a hangup or Ctrl+C
    // there does not reach it.
    if (flags & (DETACHED_PROCESS | CREATE_NEW_CONSOLE)) aflags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, aflags);
    sigset_t none, defaults;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (dir && *dir) posix_spawn_file_actions_addchdir_np(&fa, dir);

    pid_t pid = -1;
    int r = posix_spawn(&pid, exe.c_str(), &fa, &attr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (r != 0) {
        SetLastError(spawn_error(r));
        return nullptr;
    }
    // posix_spawn returns while the kernel still builds the new program's
    // stack; wait until its environment is in place, so that the process list
    // shows it under its own name and session at once.
    std::string environ_file = "/proc/" + std::to_string(pid) + "/environ";
    // Gives up after 1000 rounds of 200 microseconds, about 0.2 seconds, and carries on
    // regardless. The environment cannot stay empty in a running child, as ZRM_START is always in
    // it.
    for (int i = 0; i < 1000; ++i) {
        std::ifstream f(environ_file, std::ios::binary);
        if (!f || f.peek() != std::char_traits<char>::eof()) break;
        siginfo_t si{};  // an ended child shows no environment: do not wait for it
        // WNOWAIT leaves the ended child unreaped, so monitor() can still collect its status. With
        // WNOHANG the call also returns 0 while the child runs; si_pid is then 0, hence the second
        // test.
        if (waitid(P_PID, id_t(pid), &si, WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid == pid) break;
        usleep(200);
    }
    // Nothing above reaps the child, so even if it has already ended its pid still refers to it
    // here.
    int fd = pidfd_open_(pid);
    if (fd < 0) {  // cannot watch it: reap it from a thread and report failure
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return watch_process(pid, fd, true);
}

std::string exe_name_of(pid_t pid) {
    char buf[4096];
    std::string base = "/proc/" + std::to_string(pid);
    // readlink adds no terminating NUL, so the string is built from the returned length.
    ssize_t n = readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, size_t(n));
        // The kernel appends this to the link when the program file was removed or replaced while
        // running; the process keeps its plain name in the list.
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        return exe.substr(exe.rfind('/') + 1);
    }
    // Used when the link cannot be read. The kernel cuts comm to 15 characters, so long names may
    // arrive shortened.
    std::ifstream f(base + "/comm");
    std::string comm;
    std::getline(f, comm);
    return comm;
}

// ---- snapshots ----
class SnapshotObj : public kobj::Object {
public:
    SnapshotObj() : Object(Kind::Snapshot) {}
    std::vector<PROCESSENTRY32> entries;
    // Index of the entry returned next. It belongs to the object, so everyone using the same
    // snapshot shares one position.
    size_t next = 0;
};

// The session folder a process names in its environment ("" for none),
// nullopt when its environment cannot be read (another user's process).
std::optional<std::string> session_of(pid_t pid) {
    // /proc shows the environment the process was started with, so a variable it sets later with
    // setenv does not show here.
    std::ifstream f("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!f) return std::nullopt;
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // An empty environment is ambiguous. If the exe link can be reached, it is a process that
    // really has no variables and counts as session "".
    if (all.empty() && pid != getpid()) {
        // Kernel threads and processes of other users show nothing.
        if (access(("/proc/" + std::to_string(pid) + "/exe").c_str(), F_OK) != 0) return std::nullopt;
    }
    const std::string key = "ZRM_SESSION_DIR=";
    for (size_t pos = 0; pos < all.size();) {
        size_t end = all.find('\0', pos);
        if (end == std::string::npos) end = all.size();
        // Compared only at the start of an entry, so a variable whose name merely ends in the key
        // does not match.
        if (all.compare(pos, key.size(), key) == 0) {
            // Trailing slashes go, here and for our own folder in list_processes(), so "/tmp/s/"
            // and "/tmp/s" are the same session; a lone "/" is kept.
            std::string v = all.substr(pos + key.size(), end - pos - key.size());
            while (v.size() > 1 && v.back() == '/') v.pop_back();
            return v;
        }
        pos = end + 1;
    }
    return std::string();
}

// The processes of this user in this session: those whose environment names
// the same session folder (parallel sessions never see each other's programs).
std::vector<PROCESSENTRY32> list_processes() {
    std::vector<PROCESSENTRY32> out;
    std::string mine;
    if (const char* s = std::getenv("ZRM_SESSION_DIR")) {
        mine = s;
        while (mine.size() > 1 && mine.back() == '/') mine.pop_back();
    }
    DIR* d = opendir("/proc");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Keeps only names that are entirely a positive number; entries such as "self" or
        // "meminfo" are not processes.
        if (!end || *end || pid <= 0) continue;
        auto session = session_of(pid_t(pid));
        if (!session || *session != mine) continue;
        std::ifstream st("/proc/" + std::to_string(pid) + "/status");
        // A process may end between reading the folder and this point; it is simply left out.
        if (!st) continue;
        PROCESSENTRY32 pe{};
        pe.dwSize = sizeof pe;
        pe.th32ProcessID = DWORD(pid);
        pe.pcPriClassBase = 8;
        std::string line;
        while (std::getline(st, line)) {
            if (line.compare(0, 5, "PPid:") == 0) pe.th32ParentProcessID = DWORD(std::atol(line.c_str() + 5));
            if (line.compare(0, 8, "Threads:") == 0) pe.cntThreads = DWORD(std::atol(line.c_str() + 8));
        }
        std::string name = exe_name_of(pid_t(pid));
        std::snprintf(pe.szExeFile, sizeof pe.szExeFile, "%s", name.c_str());
        out.push_back(pe);
    }
    closedir(d);
    return out;
}

// Shared by Process32First and Process32Next; first rewinds to the start. The caller must set
// dwSize beforehand, and a size below the structure's is refused. At the end the position stays
// put, so further Next calls keep failing with ERROR_NO_MORE_FILES.
BOOL snapshot_entry(HANDLE h, LPPROCESSENTRY32 pe, bool first) {
    auto s = kobj::get_as<SnapshotObj>(h, Kind::Snapshot);
    if (!s || !pe || pe->dwSize < sizeof(PROCESSENTRY32)) {
        SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (first) s->next = 0;
    if (s->next >= s->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *pe = s->entries[s->next++];
    return TRUE;
}

}  // namespace

std::string quote_argument(const std::string& argument) { return quote_arg(argument); }

std::vector<std::string> split_command_line(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0, n = line.size();
    auto blank = [&](size_t k) { return line[k] == ' ' || line[k] == '\t'; };
    while (i < n && blank(i)) ++i;
    if (i >= n) return out;
    // The program token: quotes group, backslashes are plain characters.
    std::string prog;
    bool inq = false;
    for (; i < n && (inq || !blank(i)); ++i) {
        if (line[i] == '"') {
            inq = !inq;
        } else {
            prog += line[i];
        }
    }
    out.push_back(prog);
    for (;;) {
        while (i < n && blank(i)) ++i;
        if (i >= n) break;
        std::string arg;
        inq = false;
        while (i < n && (inq || !blank(i))) {
            size_t slashes = 0;
            while (i < n && line[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && line[i] == '"') {
                // Before a quote each pair of backslashes gives one, and an odd one left over
                // makes the quote literal: three backslashes and a quote give \" in the argument.
                arg.append(slashes / 2, '\\');
                if (slashes % 2) {
                    arg += '"';
                } else if (inq && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';  // "" inside quotes is a literal quote
                    ++i;
                } else {
                    inq = !inq;
                }
                ++i;
            } else {
                // Backslashes not followed by a quote are plain text. The run may have stopped at
                // the end or at a separating blank, so the next character is tested again before
                // it is taken.
                arg.append(slashes, '\\');
                if (i < n && (inq || !blank(i))) arg += line[i++];
            }
        }
        out.push_back(arg);
    }
    return out;
}

// Resolves a program name to an existing regular file, or returns an empty string with the reason
// in *error, which may be null. The program folder comes first, then the path as given, or PATH
// for a bare name.
std::string find_program(const std::string& name, DWORD* error) {
    auto fail = [&](DWORD e) {
        if (error) *error = e;
        return std::string();
    };
    // A backslash, a colon or the absence of any slash makes it a Windows name. Thus
    // "C:\x\app.exe" and "app" are Windows names, "./app" and "/usr/bin/app" are not.
    bool windows_name = name.find_first_of("\\:") != std::string::npos || name.find('/') == std::string::npos;
    if (!windows_name) {  // a Linux path: taken as it is
        std::string p = map_path(name);
        if (is_file(p)) return p;
        auto slash = p.rfind('/');
        // For a file directly under the root the folder is "/", not an empty string.
        std::string dir = slash == std::string::npos ? "." : p.substr(0, slash == 0 ? 1 : slash);
        return fail(is_dir(dir) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    }
    // The last name of a Windows path is a program of the program folder.
    std::string leaf = name.substr(name.find_last_of("/\\:") == std::string::npos ? 0 : name.find_last_of("/\\:") + 1);
    // A name ending in a separator, such as "C:\dir\", has no program part; without this test the
    // program folder itself would be looked up.
    if (program_base(leaf).empty()) return fail(ERROR_FILE_NOT_FOUND);
    std::string in_folder = map_path(program_dir() + "/" + leaf);
    if (is_file(in_folder)) return in_folder;
    if (leaf.size() <= 4 || !equal_nocase(std::string_view(leaf).substr(leaf.size() - 4), ".exe")) {
        in_folder = map_path(program_dir() + "/" + leaf + ".exe");  // "frontdesk" names "Frontdesk"
        if (is_file(in_folder)) return in_folder;
    }
    if (leaf != name) {  // a program outside the suite, where its path leads
        std::string p = map_path(name);
        if (is_file(p)) return p;
        if (!program_base(leaf).empty() && !is_dir(p.substr(0, p.rfind('/')))) return fail(ERROR_PATH_NOT_FOUND);
        return fail(ERROR_FILE_NOT_FOUND);
    }
    if (const char* path = std::getenv("PATH")) {  // a bare name: also the system's programs
        // PATH is searched without the suffix, so "tool.exe" can find a system program called
        // "tool".
        std::string p = path, base = program_base(leaf);
        for (size_t pos = 0; pos <= p.size();) {
            size_t end = p.find(':', pos);
            if (end == std::string::npos) end = p.size();
            std::string dir = p.substr(pos, end - pos);
            // Empty PATH entries are skipped rather than taken as the current folder.
            if (!dir.empty() && is_file(dir + "/" + base)) return dir + "/" + base;
            pos = end + 1;
        }
    }
    return fail(ERROR_FILE_NOT_FOUND);
}

bool same_executable(const std::string& exe_file, const std::string& name) {
    std::string a = program_base(exe_file), b = program_base(name);
    // Case and an ".exe" suffix do not matter, so "App.EXE" matches "app"; an empty name matches
    // nothing.
    return !a.empty() && equal_nocase(a, b);
}

// Ends the programs of this session with that name, except the calling process, and returns how
// many were signalled. It does not wait for them to end.
int terminate_processes_by_name(const std::string& name, UINT exit_code) {
    int count = 0;
    for (const auto& pe : list_processes()) {
        if (pe.th32ProcessID == GetCurrentProcessId() || !same_executable(pe.szExeFile, name)) continue;
        HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pe.th32ProcessID);
        if (!h) continue;
        if (TerminateProcess(h, exit_code)) ++count;
        CloseHandle(h);
    }
    return count;
}

}  // namespace zrm

using namespace zrm;

extern "C" {

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                    LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
    if ((!lpApplicationName || !*lpApplicationName) && (!lpCommandLine || !*lpCommandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpEnvironment) {  // a block of its own is not offered: children inherit ours
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::string line = lpCommandLine ? lpCommandLine : "";
    // The name is quoted so that a path with blanks stays one token when the line is split.
    if (line.empty()) line = quote_arg(lpApplicationName);
    int show = -1;
    if (lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW)) show = lpStartupInfo->wShowWindow;
    auto p = start(lpApplicationName, line, dwCreationFlags, lpCurrentDirectory, show);
    if (!p) return FALSE;
    if (lpProcessInformation) {
        // Both handles refer to one object, and the caller has to close each of them.
        lpProcessInformation->hProcess = kobj::add(p);
        lpProcessInformation->hThread = kobj::add(p);  // the main thread ends with the process
        lpProcessInformation->dwProcessId = DWORD(p->pid);
        lpProcessInformation->dwThreadId = DWORD(p->pid);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow) {
    if (!lpCmdLine || !*lpCmdLine) return ERROR_FILE_NOT_FOUND;
    auto p = start(nullptr, lpCmdLine, 0, nullptr, int(uCmdShow));
    if (p) return 33;
    DWORD e = GetLastError();
    // WinExec signals failure by a value below 32, so larger codes, such as an unsupported
    // request, become 0 like lack of memory; a missing file stays 2.
    return e < 32 && e != ERROR_NOT_ENOUGH_MEMORY ? e : 0;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        INT nShowCmd) {
    auto result = [](uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
    if (lpOperation && *lpOperation && strcasecmp(lpOperation, "open") != 0 && strcasecmp(lpOperation, "runas") != 0)
        return result(SE_ERR_NOASSOC);
    if (!lpFile || !*lpFile) return result(SE_ERR_FNF);
    // Only the file name is quoted. The parameters are already command line text and are appended
    // as they are, or several arguments would merge into one.
    std::string line = quote_arg(lpFile);
    if (lpParameters && *lpParameters) line += std::string(" ") + lpParameters;
    auto p = start(lpFile, line, 0, lpDirectory, nShowCmd);
    // Callers treat any value above 32 as success; it is not a usable handle.
    if (p) return result(42);
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND: return result(SE_ERR_FNF);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY_: return result(SE_ERR_PNF);
    case ERROR_ACCESS_DENIED: return result(SE_ERR_ACCESSDENIED);
    case ERROR_BAD_FORMAT: return result(ERROR_BAD_FORMAT);
    default: return result(SE_ERR_OOM);
    }
}

DWORD WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds) {
    auto p = kobj::get_as<ProcessObj>(hProcess, Kind::Process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::string marker = input_idle_marker(unsigned(p->pid));
    int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // The watch is set up before the marker is first looked at, so one that appears between the
    // look and the poll still wakes the loop.
    if (in >= 0) inotify_add_watch(in, session_dir().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE);
    int64_t deadline = kobj::deadline_after(dwMilliseconds);
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        std::ifstream f(marker);
        unsigned long long t = 0;
        if (f >> t && t == p->start_time) {
            result = 0;
            break;
        }
        // Tested after the marker, so a valid marker wins. An ended process without one can no
        // longer become idle, and waiting out the time would be pointless.
        if (p->ended.done) {
            SetLastError(ERROR_NOT_FOUND);
            result = WAIT_FAILED;
            break;
        }
        // The regular second look also covers the case where inotify is not available and only the
        // pidfd is polled.
        int timeout = 200;  // looks again at least this often
        if (deadline >= 0) {
            // The deadline is in nanoseconds and poll takes milliseconds. A negative deadline
            // means no time limit and skips this block.
            int64_t left = (deadline - kobj::deadline_after(0)) / 1000000;
            if (left <= 0) break;
            if (left < timeout) timeout = int(left);
        }
        pollfd fds[2] = {{p->pidfd, POLLIN, 0}, {in, POLLIN, 0}};
        if (poll(fds, in >= 0 ? 2 : 1, timeout) > 0 && in >= 0 && (fds[1].revents & POLLIN)) {
            char buf[4096];
            // The descriptor is non-blocking, so the loop stops once the queue is empty. Unread
            // events would make every following poll return at once.
            while (read(in, buf, sizeof buf) > 0) {
            }
        }
        // An ended process keeps its pidfd readable, so poll no longer waits; the sleep on the
        // flag keeps the loop from spinning until monitor() sets it.
        if (fds[0].revents & POLLIN) {
            // Ended: give the monitor a moment to record it, the marker may still be there.
            kobj::sleep_on({{reinterpret_cast<uint32_t*>(&p->ended.seq), p->ended.seq.load()}},
                           kobj::deadline_after(p->ended.done ? 0 : 100));
        }
    }
    if (in >= 0) close(in);
    return result;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    auto p = kobj::get_as<ProcessObj>(hProcess, Kind::Process);
    if (!p || !lpExitCode) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = p->ended.done ? p->exit_code.load() : STILL_ACTIVE;
    return TRUE;
}

// Sends SIGKILL and returns without waiting for the end; the handle is signalled later, by
// monitor(). A process already recorded as ended is refused and keeps its exit code.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    auto p = kobj::get_as<ProcessObj>(hProcess, Kind::Process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (p->ended.done) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Code and flag are in place before the signal goes out, because monitor() may wake and read
    // them immediately; the flag is taken back if the signal could not be sent.
    p->terminate_code = uExitCode;
    p->terminated = true;
    if (pidfd_signal(p->pidfd, SIGKILL) != 0) {
        p->terminated = false;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

// The access rights and the inherit flag are ignored. Each call for a process that is not a
// running child creates a new object with its own watcher thread, so a code given to
// TerminateProcess shows only through handles to that same object.
HANDLE OpenProcess(DWORD, BOOL, DWORD dwProcessId) {
    if (auto child = running_child(pid_t(dwProcessId))) return kobj::add(child);
    int fd = pidfd_open_(pid_t(dwProcessId));
    if (fd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return kobj::add(watch_process(pid_t(dwProcessId), fd, false));
}

DWORD GetProcessId(HANDLE hProcess) {
    auto p = kobj::get_as<ProcessObj>(hProcess, Kind::Process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return DWORD(p->pid);
}

// Runs atexit handlers and static destructors. A Linux parent sees only the low 8 bits of the
// code, so 256 arrives as 0.
void ExitProcess(UINT uExitCode) { std::exit(int(uExitCode)); }

// Points into the data kept by start_info(), so it stays valid for the life of the process and
// must not be freed.
LPSTR GetCommandLineA(void) { return const_cast<LPSTR>(start_info().command_line.c_str()); }

void GetStartupInfoA(LPSTARTUPINFOA si) {
    if (!si) return;
    std::memset(si, 0, sizeof *si);
    si->cb = sizeof *si;
    // Without a show state the flag stays clear, so the zero in wShowWindow is not mistaken for a
    // request to hide the window.
    if (start_info().show >= 0) {
        si->dwFlags = STARTF_USESHOWWINDOW;
        si->wShowWindow = WORD(start_info().show);
    }
}

// Failure is INVALID_HANDLE_VALUE, unlike the null of OpenProcess. The list is taken here once;
// programs started or ended later do not change it.
HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD) {
    if (!(dwFlags & TH32CS_SNAPPROCESS)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    auto s = std::make_shared<SnapshotObj>();
    s->entries = list_processes();
    return kobj::add(s);
}

BOOL Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) { return snapshot_entry(hSnapshot, lppe, true); }
BOOL Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) { return snapshot_entry(hSnapshot, lppe, false); }

}  // extern "C"
