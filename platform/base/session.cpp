#include "zrplatform/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace zrm {

namespace {
std::mutex g_dir_mu;
std::map<std::string, std::string> g_replaced;  // an unsafe folder -> the private one made in its place

// Everything in the session folder is trusted (the programs it names are
// started, its sockets are spoken to), so it must be a real folder of this
// user that nobody else can enter. Empty when it is, else what is wrong.
// Asked right after mkdir made the folder or found it there: a folder that
// cannot be examined then may have been swapped in between, and is not taken.
std::string unsafe_reason(const std::string& d) {
    struct stat st {};
    if (lstat(d.c_str(), &st) != 0) return std::string("not to be examined (") + std::strerror(errno) + ")";
    if (!S_ISDIR(st.st_mode)) return S_ISLNK(st.st_mode) ? "a symbolic link" : "not a folder";
    if (st.st_uid != geteuid()) return "owned by another user";
    if (st.st_mode & 022) return "open to other users";
    // Nobody else could ever write into it: it only needs closing.
    if ((st.st_mode & 077) && chmod(d.c_str(), st.st_mode & 0700) != 0) return "open to other users";
    return {};
}

std::string make_private_dir(const std::string& d) {
    if (mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return d;
    std::string why = unsafe_reason(d);
    if (why.empty()) return d;
    std::lock_guard<std::mutex> lk(g_dir_mu);
    if (auto it = g_replaced.find(d); it != g_replaced.end()) return it->second;
    std::string tmpl = "/tmp/zrm-" + std::to_string(geteuid()) + ".XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        std::fprintf(stderr, "zrm: the session folder %s is %s and no private folder can be made (%s)\n", d.c_str(),
                     why.c_str(), std::strerror(errno));
        std::exit(1);
    }
    std::fprintf(stderr, "zrm: the session folder %s is %s; this session uses %s\n", d.c_str(), why.c_str(),
                 tmpl.c_str());
    g_replaced[d] = tmpl;
    // The programs this one starts join the same folder.
    setenv("ZRM_SESSION_DIR", tmpl.c_str(), 1);
    return tmpl;
}
}  // namespace

std::string session_dir() {
    std::string d;
    if (const char* s = std::getenv("ZRM_SESSION_DIR"); s && *s) {
        d = s;
    } else if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
        d = std::string(x) + "/zrm";
    } else {
        d = "/tmp/zrm-" + std::to_string(getuid());
    }
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return make_private_dir(d);
}

std::string program_dir() {
    if (const char* s = std::getenv("ZRM_PROGRAM_DIR"); s && *s) {
        std::string d = s;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        return d;
    }
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string exe(buf, static_cast<size_t>(n));
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : exe.substr(0, slash));
}

unsigned long long process_start_time(unsigned pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    // Fields after the command: state is field 3; starttime is field 22.
    for (int i = 3; i <= 22; ++i) {
        if (!(rest >> field)) return 0;
    }
    return std::strtoull(field.c_str(), nullptr, 10);
}

std::string input_idle_marker(unsigned pid) { return session_dir() + "/idle." + std::to_string(pid); }

void input_idle_reached() {
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return;
    unsigned pid = static_cast<unsigned>(getpid());
    std::string path = input_idle_marker(pid);
    std::string tmp = path + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
        std::fprintf(f, "%llu\n", process_start_time(pid));
        std::fclose(f);
        std::rename(tmp.c_str(), path.c_str());
    }
}

unsigned server_reply_timeout_ms() {
    const char* e = std::getenv("ZRM_SERVER_TIMEOUT_MS");
    if (e && *e) {
        char* end = nullptr;
        unsigned long v = std::strtoul(e, &end, 10);
        if (end && !*end && v > 0 && v <= 3600000) return static_cast<unsigned>(v);
    }
    return 30000;
}

}  // namespace zrm
