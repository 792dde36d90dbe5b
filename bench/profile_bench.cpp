// Profile reads and writes against the plain file calls underneath: a read
// of one key against open + read + a scan for the key; a write of one key
// against writing the same bytes to a temporary file, fsync and rename.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "zrplatform/profile.h"

namespace {

struct IniFile {
    IniFile() {
        char tmpl[] = "/tmp/zrm-bench-ini-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/TESK.INI";
        std::ofstream f(path, std::ios::binary);
        for (int s = 0; s < 12; ++s) {
            f << "[Section" << s << "]\r\n";
            for (int k = 0; k < 20; ++k) f << "Key" << k << "=value " << s << "." << k << "\r\n";
            f << "\r\n";
        }
        f.close();
        text = std::string(std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf()), {});
    }
    ~IniFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir, path, text;
};

void BM_GetPrivateProfileString(benchmark::State& state) {
    IniFile f;
    char buf[128];
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetPrivateProfileString("section11", "key19", "", buf, sizeof buf, f.path.c_str()));
    }
}
BENCHMARK(BM_GetPrivateProfileString);

void BM_PlainReadAndScan(benchmark::State& state) {
    IniFile f;
    char buf[65536];
    for (auto _ : state) {
        int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n = read(fd, buf, sizeof buf);
        close(fd);
        benchmark::DoNotOptimize(memmem(buf, static_cast<size_t>(n), "Key19=value 11", 14));
    }
}
BENCHMARK(BM_PlainReadAndScan);

void BM_WritePrivateProfileString(benchmark::State& state) {
    IniFile f;
    int i = 0;
    for (auto _ : state) {
        WritePrivateProfileString("Section11", "Key19", (i++ % 2) ? "a" : "b", f.path.c_str());
    }
}
BENCHMARK(BM_WritePrivateProfileString);

void BM_PlainWriteSyncRename(benchmark::State& state) {
    IniFile f;
    std::string tmp = f.path + ".tmp";
    for (auto _ : state) {
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(write(fd, f.text.data(), f.text.size()));
        fsync(fd);
        close(fd);
        rename(tmp.c_str(), f.path.c_str());
        int d = open(f.dir.c_str(), O_RDONLY | O_DIRECTORY);
        fsync(d);
        close(d);
    }
}
BENCHMARK(BM_PlainWriteSyncRename);

}  // namespace

BENCHMARK_MAIN();
