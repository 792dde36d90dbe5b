// Named objects against the plain primitives underneath, in one run:
// - an auto-reset event ping-pong between two threads (SetEvent and
//   WaitForSingleObject on two named events) against the same ping-pong on a
//   pthread mutex and condition variable;
// - the per-pass mutex pattern of the collectors (CreateMutex of a
//   "Global\" name, wait, release, close) and a wait/release pair on an open
//   handle, against a lock/unlock of a process-shared robust pthread mutex.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "zrplatform/sync.h"

namespace {

struct Session {
    Session() {
        char tmpl[] = "/tmp/zrm-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("ZRM_SESSION_DIR", dir.c_str(), 1);
    }
    ~Session() { std::filesystem::remove_all(dir); }
    std::string dir;
};

Session& session() {
    static Session s;
    return s;
}

void BM_EventPingPong(benchmark::State& state) {
    session();
    HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, "Global\\bench.ping");
    HANDLE pong = CreateEventA(nullptr, FALSE, FALSE, "Global\\bench.pong");
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        while (WaitForSingleObject(ping, INFINITE) == WAIT_OBJECT_0 && !stop) SetEvent(pong);
    });
    for (auto _ : state) {
        SetEvent(ping);
        WaitForSingleObject(pong, INFINITE);
    }
    stop = true;
    SetEvent(ping);
    peer.join();
    CloseHandle(ping);
    CloseHandle(pong);
}
BENCHMARK(BM_EventPingPong)->UseRealTime();

void BM_PlainCondvarPingPong(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    int turn = 0;  // 1: the peer's turn, 2: ours
    bool stop = false;
    std::thread peer([&] {
        std::unique_lock<std::mutex> l(m);
        for (;;) {
            cv.wait(l, [&] { return turn == 1 || stop; });
            if (stop) return;
            turn = 2;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> l(m);
        turn = 1;
        cv.notify_all();
        cv.wait(l, [&] { return turn == 2; });
    }
    {
        std::lock_guard<std::mutex> l(m);
        stop = true;
    }
    cv.notify_all();
    peer.join();
}
BENCHMARK(BM_PlainCondvarPingPong)->UseRealTime();

void BM_NamedMutexPass(benchmark::State& state) {
    session();
    HANDLE keep = CreateMutexA(nullptr, FALSE, "Global\\VERERIZO.exe");  // another holder keeps it alive
    for (auto _ : state) {
        HANDLE m = CreateMutexA(nullptr, FALSE, "Global\\VERERIZO.exe");
        WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
        CloseHandle(m);
    }
    CloseHandle(keep);
}
BENCHMARK(BM_NamedMutexPass);

void BM_NamedMutexWaitRelease(benchmark::State& state) {
    session();
    HANDLE m = CreateMutexA(nullptr, FALSE, "Global\\bench.mutex");
    for (auto _ : state) {
        WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
    }
    CloseHandle(m);
}
BENCHMARK(BM_NamedMutexWaitRelease);

void BM_PlainRobustMutex(benchmark::State& state) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_t m;
    pthread_mutex_init(&m, &a);
    for (auto _ : state) {
        pthread_mutex_lock(&m);
        pthread_mutex_unlock(&m);
    }
    pthread_mutex_destroy(&m);
}
BENCHMARK(BM_PlainRobustMutex);

}  // namespace

BENCHMARK_MAIN();
