// Global structures through the library and ZRServ32 (add + get + delete of one block)
// against the same three request/response exchanges over a plain
// Unix-domain socket between the same kind of processes.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "GlobalStruct.h"
#include "ServerModes.h"

namespace {
constexpr size_t kBlock = 134;  // a field-bus request record

struct Session {
    Session() {
        char tmpl[] = "/tmp/zrm-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("ZRM_SESSION_DIR", dir.c_str(), 1);
        setenv("ZRM_PROGRAM_DIR", ZRM_BENCH_BIN_DIR, 1);
    }
    ~Session() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

void BM_ZRServ32AddGetDelete(benchmark::State& state) {
    Session s;
    if (ZRServerInit() != 0) {
        state.SkipWithError("ZRServ32 did not start");
        return;
    }
    std::vector<uint8_t> data(kBlock, 0x42), back(kBlock);
    for (auto _ : state) {
        GlobalStructHandle h = ZRGlobalAddStructC(data.data(), kBlock);
        short r = ZRGlobalGetStructC(h, back.data(), kBlock);
        r = static_cast<short>(r + ZRGlobalDeleteStructC(h));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    ZRServerUnInitC();
}

// The same traffic with nothing but the socket: a request of the block's
// size and a short answer, three times.
void BM_PlainSocketThreeExchanges(benchmark::State& state) {
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        std::vector<char> buf(kBlock + 64);
        for (;;) {
            uint32_t n;
            if (read(sv[1], &n, 4) != 4) _exit(0);
            size_t got = 0;
            while (got < n) {
                ssize_t r = read(sv[1], buf.data() + got, n - got);
                if (r <= 0) _exit(0);
                got += static_cast<size_t>(r);
            }
            uint32_t reply_len = n > 32 ? n : 16;
            std::string reply(4 + reply_len, '\0');
            std::memcpy(reply.data(), &reply_len, 4);
            if (write(sv[1], reply.data(), reply.size()) < 0) _exit(0);
        }
    }
    close(sv[1]);
    std::vector<char> req(4 + kBlock + 20, 0x42), ans(4 + kBlock + 64);
    auto exchange = [&](uint32_t len) {
        std::memcpy(req.data(), &len, 4);
        (void)!write(sv[0], req.data(), 4 + len);
        uint32_t n;
        (void)!read(sv[0], &n, 4);
        size_t got = 0;
        while (got < n) got += static_cast<size_t>(read(sv[0], ans.data(), n - got));
    };
    for (auto _ : state) {
        exchange(kBlock + 20);  // add: the block
        exchange(kBlock + 24);  // get: the buffer, answered with the block
        exchange(20);           // delete
    }
    state.SetItemsProcessed(state.iterations());
    close(sv[0]);
    waitpid(pid, nullptr, 0);
}
}  // namespace

BENCHMARK(BM_ZRServ32AddGetDelete)->UseRealTime();
BENCHMARK(BM_PlainSocketThreeExchanges)->UseRealTime();
BENCHMARK_MAIN();
