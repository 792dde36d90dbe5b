// Alarms pushed by 50 units at once, taken and receipted by the unit link's
// listener, against a plain TCP server that reads the same documents and
// answers the same receipts without parsing them. Each unit sends its next
// alarm after the receipt of the one before, as units do.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <thread>

#include "UnitLink/UnitLink.h"
#include "zrtest/push_client.h"

namespace {

// Both benchmarks run the same storm of pushes against a listener on kListen and differ only in
// who answers it: a ulk::UnitLink or the PlainServer below. main writes the settings and names
// their folder in the environment before a benchmark starts. Report takes the seconds each storm
// measured for itself as the iteration time, and their sum gives the alarms/s counter. One storm
// counts as 50 * 200 = 10000 alarms.
constexpr int kUnits = 50;
constexpr int kAlarmsPerUnit = 200;
const char* kListen = "127.34.0.1";

std::vector<std::string> Units() { return zrtest::UnitAddresses("127.34.1.1", kUnits); }

// The sum is atomic, so callbacks arriving on several threads lose no addition.
class Counter : public ulk::IAlarmCallback {
public:
    void OnAlarm(ulk::AlarmDetailResponse* r) override { sum += r->ref; }
    void OnTraceText(char*) override {}
    void OnTraceText2(char*) override {}
    std::atomic<long long> sum{0};
};

// The benchmarks use manual time, so r.seconds is what counts, not the time around the call. Of
// several errors only the first is passed on.
void Report(benchmark::State& state, const zrtest::PushStormResult& r, double& total) {
    if (!r.errors.empty()) state.SkipWithError(r.errors.front().c_str());
    state.SetIterationTime(r.seconds);
    total += r.seconds;
}

void BM_UnitLinkListener(benchmark::State& state) {
    ulk::UnitLink link;
    Counter counter;
    const int port = 47301;
    link.StartNewListener(port);
    link.RegisterAlarmCallback(&counter, port);
    // Tries up to 200 times with 10 ms between, about two seconds of sleep in all, until a
    // connection succeeds, so that the first storm does not meet a port that is still closed.
    for (int i = 0; i < 200 && !zrtest::PushClient(Units()[0], kListen, port).connected(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto units = Units();
    double total = 0;
    for (auto _ : state) Report(state, zrtest::PushStorm(units, kListen, {port}, kAlarmsPerUnit), total);
    state.SetItemsProcessed(state.iterations() * kUnits * kAlarmsPerUnit);
    state.counters["alarms/s"] = benchmark::Counter(double(state.iterations()) * kUnits * kAlarmsPerUnit / total);
    // counter is declared after link and is therefore destroyed first, so the link is shut down
    // while the registered callback still exists.
    link.ShutDown();
}
BENCHMARK(BM_UnitLinkListener)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Thread per connection; a document ends at "</alarm>", its ref is the
// number after "<ref>".
class PlainServer {
public:
    // The socket already listens when the constructor returns, so clients need no waiting loop
    // here. The thread starts in the body, when conns_, declared after accept_, has been
    // constructed.
    explicit PlainServer(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, kListen, &a.sin_addr);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, SOMAXCONN) != 0)
            throw std::runtime_error("plain server: no port");
        accept_ = std::thread([this] {
            for (;;) {
                int s = accept(fd_, nullptr, nullptr);
                if (s < 0) return;
                conns_.emplace_back([s] { Serve(s); });
            }
        });
    }
    ~PlainServer() {
        // The order matters: shutdown wakes the blocked accept, the join makes sure no thread is
        // added to conns_ any more, and only then is the list walked. Each Serve ends when its
        // peer closes.
        shutdown(fd_, SHUT_RDWR);
        accept_.join();
        close(fd_);
        for (auto& t : conns_) t.join();
    }

private:
    static void Serve(int s) {
        std::string in;
        char buf[4096];
        for (;;) {
            ssize_t n = recv(s, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
            size_t end;
            // TCP keeps no message borders: one recv may bring several documents or part of one,
            // so an unfinished rest stays in the buffer for the next round.
            while ((end = in.find("</alarm>")) != std::string::npos) {
                // The number starts five characters on, past the tag. If no tag is found, ref is
                // npos, which is not below end, and the receipt carries 0.
                size_t ref = in.find("<ref>");
                std::string receipt =
                    "<ack ref=\"" + std::to_string(ref < end ? std::atoi(in.c_str() + ref + 5) : 0) + "\"/>";
                send(s, receipt.data(), receipt.size(), MSG_NOSIGNAL);
                in.erase(0, end + 8);
            }
        }
        close(s);
    }
    int fd_;
    std::thread accept_;
    std::list<std::thread> conns_;
};

void BM_PlainTcpServer(benchmark::State& state) {
    const int port = 47302;
    PlainServer server(port);
    auto units = Units();
    double total = 0;
    for (auto _ : state) Report(state, zrtest::PushStorm(units, kListen, {port}, kAlarmsPerUnit), total);
    state.SetItemsProcessed(state.iterations() * kUnits * kAlarmsPerUnit);
    state.counters["alarms/s"] = benchmark::Counter(double(state.iterations()) * kUnits * kAlarmsPerUnit / total);
}
BENCHMARK(BM_PlainTcpServer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/zrm-alarmbench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("ZRM_PROGRAM_DIR", dir.c_str(), 1);
    // The allowed peers cover the whole loopback range, in which the units' base address lies.
    std::ofstream(dir + "/TESK.INI") << "[Install]\r\nDefaultDir=" << dir << "\r\n[UnitLink]\r\nAlarmListenAddress="
                                     << kListen << "\r\nAlarmAllowedPeers=127.0.0.0/8\r\n";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
