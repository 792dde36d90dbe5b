// Alarms per second from a system manager's push to a routed mail at the
// SMTP stand-in, through the whole suite as the scenario tests start it (the
// launcher, the main menu, the signed-on operator and the auto-start list):
// 10 units push 5 alarms each, each unit its next after the receipt of the
// one before. Three stages are timed from the common start: every receipt
// (the receiver's listener), every alarm-list row (the intake), every mail
// accepted by the SMTP stand-in (the routing executor and the mail library).
// Against the libraries underneath, in the same run: the same pushes to a
// plain TCP server that answers the receipts unparsed, the same number of
// rows inserted through plain Connector/C, and the same number of mails
// sent one session each through libcurl with STARTTLS and AUTH to the same
// SMTP stand-in.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>

#include "Suite.h"

namespace {

constexpr int kUnits = 10;
constexpr int kAlarmsPerUnit = 5;
constexpr int kAlarms = kUnits * kAlarmsPerUnit;

std::string Document(const std::string& unit, int ref) { return scenario::ManagerAlarmFrom(unit, ref); }

struct Stages {
    double receipts = 0, rows = 0, mails = 0;
    double firstMail = 0;  // the first mail accepted
    size_t firstMails = 0;  // the mails accepted by then
};

// Waits for the start of the next second of the wall clock: the alarms of
// a storm then arrive in one second, so their mail rows fall due together.
void StartOfSecond() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long wait = 1000000000L - now.tv_nsec + 20000000L;
    timespec d{wait / 1000000000L, wait % 1000000000L};
    nanosleep(&d, nullptr);
}

class SuiteRun : public scenario::Suite {
public:
    void TestBody() override {}
    void Up() {
        SetUp();
        StartPlant(false);
    }
    void Down() {
        ShutDown();
        TearDown();
    }
    // One storm of pushes through the suite; the seconds of each stage.
    Stages Run(std::string* error) {
        Stages s;
        StartOfSecond();
        const DWORD start = GetTickCount();
        const auto storm = zrtest::PushStorm(zrtest::UnitAddresses(scenario::PushNet(82) + ".1", kUnits),
                                             scenario::ListenAddress(), {ZRSC_ALARM_PORT}, kAlarmsPerUnit, Document);
        for (const std::string& e : storm.errors) std::fprintf(stderr, "push: %s\n", e.c_str());
        if (!storm.errors.empty()) *error = storm.errors.front();
        s.receipts = storm.seconds;
        if (!WaitFor([&] { return Count("ALARLIST") >= kAlarms; }, 120000)) {
            *error = "alarm rows missing: " + std::to_string(Count("ALARLIST"));
            return s;
        }
        s.rows = (GetTickCount() - start) / 1000.0;
        if (!WaitFor([&] { return (s.firstMails = Mails()) > 0; }, 300000)) {
            *error = "no mail came";
            return s;
        }
        s.firstMail = (GetTickCount() - start) / 1000.0;
        if (!WaitFor([&] { return Mails() >= static_cast<size_t>(kAlarms); }, 300000))
            *error = "mails missing: " + std::to_string(Mails());
        s.mails = (GetTickCount() - start) / 1000.0;
        return s;
    }
    const zrtest::SmtpPeer& smtp() const { return *smtp_; }
    zrtest::DbClient& client() { return db(); }
};

// A plain TCP server on one thread: each document ends at "</alarm>" and is
// answered with the receipt of the ref after "<ref>".
class PlainReceipts {
public:
    PlainReceipts() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(listen_, SOMAXCONN);
        loop_ = std::thread([this] { Loop(); });
    }
    ~PlainReceipts() {
        stop_ = true;
        loop_.join();
        for (auto& [fd, in] : conns_) close(fd);
        close(listen_);
    }
    int port() const { return port_; }

private:
    void Loop() {
        while (!stop_) {
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            for (auto& [fd, in] : conns_) fds.push_back({fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            if (fds[0].revents & POLLIN) conns_[accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC)] = "";
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[4096];
                const ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
                std::string& in = conns_[fds[i].fd];
                if (n <= 0) {
                    close(fds[i].fd);
                    conns_.erase(fds[i].fd);
                    continue;
                }
                in.append(buf, static_cast<size_t>(n));
                for (size_t end; (end = in.find("</alarm>")) != std::string::npos; in.erase(0, end + 8)) {
                    const size_t ref = in.find("<ref>");
                    const std::string r = zrtest::ReceiptFor(ref < end ? std::atoi(in.c_str() + ref + 5) : 0);
                    send(fds[i].fd, r.data(), r.size(), MSG_NOSIGNAL);
                }
            }
        }
    }
    int listen_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::map<int, std::string> conns_;
    std::thread loop_;
};

size_t ReadMail(char* buf, size_t size, size_t n, void* user) {
    auto* text = static_cast<std::string*>(user);
    const size_t k = std::min(size * n, text->size());
    std::memcpy(buf, text->data(), k);
    text->erase(0, k);
    return k;
}

// One mail in a session of its own, as the mail library sends each.
bool PlainMail(const zrtest::SmtpPeer& peer, int i) {
    CURL* c = curl_easy_init();
    std::string text = "From: alarms@plant\r\nTo: ops@example.com\r\nSubject: Alarm " + std::to_string(i) +
                       "\r\n\r\nHigh Temp\r\n";
    const std::string url = "smtp://127.0.0.1:" + std::to_string(peer.port());
    curl_slist* rcpt = curl_slist_append(nullptr, "<ops@example.com>");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_CAINFO, peer.certificate().c_str());
    curl_easy_setopt(c, CURLOPT_USERNAME, "alarms");
    curl_easy_setopt(c, CURLOPT_PASSWORD, "Fr0st-Pa55");
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, "<alarms@plant>");
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMail);
    curl_easy_setopt(c, CURLOPT_READDATA, &text);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    const bool ok = curl_easy_perform(c) == CURLE_OK;
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    return ok;
}

// The figures of the mail stage, printed after the run.
struct {
    double plain = 0, routed = 0, due = 0, wait = 0;
} g_report;

void BM_SystemManagerPushToMail(benchmark::State& state) {
    SuiteRun run;
    run.Up();
    if (::testing::Test::HasFailure()) {
        state.SkipWithError("the suite did not start");
        run.Down();
        return;
    }
    Stages suite, plain;
    std::string error;
    for (auto _ : state) {
        suite = run.Run(&error);
        state.SetIterationTime(suite.mails);
    }
    if (!error.empty()) state.SkipWithError(error.c_str());

    // The libraries underneath, stage by stage.
    {
        PlainReceipts server;
        plain.receipts =
            zrtest::PushStorm(zrtest::UnitAddresses(scenario::PushNet(83) + ".1", kUnits), "127.0.0.1", {server.port()},
                              kAlarmsPerUnit, Document)
                .seconds;
    }
    run.client().exec("CREATE TABLE plain_rows (t DATETIME, unit VARCHAR(16), text VARCHAR(30), ref INT)");
    DWORD t = GetTickCount();
    for (int i = 0; i < kAlarms; ++i)
        run.client().exec("INSERT INTO plain_rows VALUES (NOW(), 'Manager 1', 'High Temp', " + std::to_string(i) + ")");
    plain.rows = (GetTickCount() - t) / 1000.0;
    t = GetTickCount();
    int sent = 0;
    for (int i = 0; i < kAlarms; ++i) sent += PlainMail(run.smtp(), i);
    plain.mails = (GetTickCount() - t) / 1000.0;
    if (sent != kAlarms) state.SkipWithError("plain mails failed");
    run.Down();

    const double rowStage = suite.rows - suite.receipts, mailStage = suite.mails - suite.rows;
    state.counters["alarms/s"] = kAlarms / suite.mails;
    state.counters["receipts/s"] = kAlarms / suite.receipts;
    state.counters["rows/s"] = rowStage > 0 ? kAlarms / rowStage : 0;
    state.counters["mails/s"] = mailStage > 0 ? kAlarms / mailStage : 0;
    // Once the rows are due: from the first mail to the last.
    const double drain = suite.mails - suite.firstMail;
    state.counters["due mails/s"] = drain > 0 ? (kAlarms - suite.firstMails) / drain : 0;
    state.counters["first mail s"] = suite.firstMail;
    g_report = {kAlarms / plain.mails, mailStage > 0 ? kAlarms / mailStage : 0,
                drain > 0 ? (kAlarms - suite.firstMails) / drain : 0, suite.firstMail - suite.rows};
    state.counters["plain receipts/s"] = kAlarms / plain.receipts;
    state.counters["plain rows/s"] = kAlarms / plain.rows;
    state.counters["plain mails/s"] = kAlarms / plain.mails;
    state.counters["plain alarms/s"] = kAlarms / (plain.receipts + plain.rows + plain.mails);
}
BENCHMARK(BM_SystemManagerPushToMail)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    scenario::Suite::SetUpTestSuite();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_report.plain > 0 && g_report.routed > 0 && g_report.due > 0)
        std::printf("routed mails  %.2f /s from the last row stored (the first mail %.1f s after it), %.1f /s once due; "
                    "plain libcurl %.1f /s; ratio %.1f, once due %.2f\n",
                    g_report.routed, g_report.wait, g_report.due, g_report.plain, g_report.plain / g_report.routed,
                    g_report.plain / g_report.due);
    scenario::Suite::TearDownTestSuite();
    curl_global_cleanup();
    return 0;
}
