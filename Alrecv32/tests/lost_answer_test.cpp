// The connection to the database server is lost after an insert reached the
// server and before its answer came back: the receiver looks for the row it
// may have stored, in the form the table keeps it, and does not store it
// twice.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <strings.h>
#include <thread>

#include "ReceiverFixture.h"

namespace {

using artest::Alarm;
using artest::WaitFor;

// A TCP relay between the receiver and the database server that, when armed,
// passes the next insert into the alarm list on and then cuts the
// connection before the server's answer comes back.
class CuttingRelay {
public:
    explicit CuttingRelay(const zrtest::DbServer& server) : server_(server) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        ::listen(listen_, 16);
        thread_ = std::thread([this] { Accept(); });
    }
    ~CuttingRelay() {
        stop_ = true;
        shutdown(listen_, SHUT_RDWR);
        close(listen_);
        thread_.join();
        for (auto& t : pipes_) t.join();
    }
    unsigned port() const { return port_; }
    void Arm() { armed_ = true; }
    int cuts() const { return cuts_; }

private:
    void Accept() {
        for (;;) {
            const int c = accept(listen_, nullptr, nullptr);
            if (c < 0) return;
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(server_.port));
            if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(c);
                close(s);
                continue;
            }
            pipes_.emplace_back([this, c, s] { Pipe(c, s); });
        }
    }
    void Pipe(int client, int server) {
        char buf[65536];
        while (!stop_) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(p, 2, 200) <= 0) continue;
            if (p[0].revents) {
                const ssize_t n = read(client, buf, sizeof buf);
                if (n <= 0) break;
                const std::string text(buf, static_cast<size_t>(n));
                const bool insert = strcasestr(text.c_str() + (text.size() > 5 ? 5 : 0), "insert") &&
                                    strcasestr(text.c_str() + (text.size() > 5 ? 5 : 0), "alarlist");
                if (write(server, buf, static_cast<size_t>(n)) != n) break;
                if (insert && armed_.exchange(false)) {
                    // The server does the insert; its answer never arrives.
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    ++cuts_;
                    break;
                }
            }
            if (p[1].revents) {
                const ssize_t n = read(server, buf, sizeof buf);
                if (n <= 0 || write(client, buf, static_cast<size_t>(n)) != n) break;
            }
        }
        close(client);
        close(server);
    }
    zrtest::DbServer server_;
    int listen_ = -1;
    unsigned port_ = 0;
    std::atomic<bool> stop_{false}, armed_{false};
    std::atomic<int> cuts_{0};
    std::thread thread_;
    std::vector<std::thread> pipes_;
};

class LostAnswer : public artest::Receiver {
protected:
    static void SetUpTestSuite() {
        Receiver::SetUpTestSuite();
        relay_ = new CuttingRelay(server());
    }
    static void TearDownTestSuite() {
        delete relay_;
        relay_ = nullptr;
        Receiver::TearDownTestSuite();
    }
    // The receiver reaches the server through the relay.
    void SetUp() override {
        Receiver::SetUp();
        zrtest::DbServer via = server();
        via.port = relay_->port();
        zrtest::write_database_ini(session().program_dir() + "/DATABASE.INI", via);
    }
    static CuttingRelay* relay_;
};
CuttingRelay* LostAnswer::relay_ = nullptr;

// The connection is lost while the server stores an alarm whose texts hold
// apostrophes: the receiver finds the stored row and does not insert it again.
TEST_F(LostAnswer, AnInsertWhoseAnswerIsLostIsNotStoredTwice) {
    CuttingRelay& relay = *relay_;
    Start();
    relay.Arm();
    Post(Alarm(7, 3, 1, 1, 2, "2026-12-24 09:00:00", "Door's open"));
    // The receiver's ticks, one every 100 ms.
    ASSERT_TRUE(WaitFor(
        [&] {
            PostMessage(Main(), WM_TIMER, 0, 0);
            artest::Serve(100);
            return relay.cuts() == 1 && Ar().pending.empty();
        },
        30000))
        << "the cut insert and the waiting alarm taken: cuts " << relay.cuts() << ", waiting " << Ar().pending.size()
        << ", rows " << Count("ALARLIST");
    artest::Serve(1500);
    EXPECT_EQ(Count("ALARLIST"), 1);
    EXPECT_EQ(Count("ALARLIST", "szAlarmTxt = 'Door`s open'"), 1);
}

}  // namespace
