// The HTTP exchange against the unit stand-in: retry rule, reply files,
// escape words, encodings and the facade's probe and connection cache.
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "UnitLink/Transform.h"
#include "UnitLink/UnitLink.h"
#include "common.h"
#include "zrtest/child.h"
#include "zrtest/unit_peer.h"

using namespace ulk;
using Transport::HTTPConnection;

namespace {

const char* kDevices = R"(<cmd action="read_devices" />)";

class TransportTest : public UnitLinkTest {
protected:
    static void SetUpTestSuite() { peer_ = new zrtest::UnitPeer({"127.0.0.2", "127.0.0.3"}); }
    static void TearDownTestSuite() { delete peer_; }
    static zrtest::UnitPeer* peer_;
    std::string host(size_t i = 0) { return peer_->host(i); }
};
zrtest::UnitPeer* TransportTest::peer_ = nullptr;

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A loopback port on which nobody listens.
int ClosedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000004);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

TEST_F(TransportTest, RetriedFailuresLeaveOnlyTheFullReply) {
    // 52 (nothing received) and 56 (reset in mid-reply) are retried after a
    // pause each; the reply file holds the final answer alone.
    struct Case { const char* faults; int tries; };
    for (const Case& c : {Case{"close,reset,ok", 3}, Case{"reset,reset,reset,ok", 4}}) {
        SCOPED_TRACE(c.faults);
        peer_->faults(c.faults);
        size_t before = peer_->requests().size();
        HTTPConnection conn(host().c_str());
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(conn.Send(kDevices, Transport::CONN_DEVICES), 1);
        double took = Seconds(t0);
        EXPECT_EQ(conn.lastCode, 0);
        EXPECT_EQ(peer_->requests().size() - before, static_cast<size_t>(c.tries));
        EXPECT_GE(took, (c.tries - 1) * 1.0);
        std::string file = ReadReply("VUVUDResponse.xml");
        EXPECT_EQ(file.rfind("<resp action=\"read_devices\" error=\"0\">", 0), 0u) << file;
        EXPECT_EQ(file.find("<resp", 1), std::string::npos) << "a failed attempt's bytes remained";
    }
}

// A unit that answers without end, or with a small body that unpacks to a
// huge one, fails the exchange instead of filling the memory.
TEST_F(TransportTest, OversizedRepliesFailAndLeaveNoReplyFile) {
    for (const char* mode : {"huge", "bomb"}) {
        SCOPED_TRACE(mode);
        peer_->faults(mode);
        std::filesystem::remove(ReplyFile("VUVUDResponse.xml"));
        HTTPConnection conn(host().c_str());
        EXPECT_EQ(conn.Send(kDevices, Transport::CONN_DEVICES), 0);
        EXPECT_TRUE(conn.lastCode == CURLE_FILESIZE_EXCEEDED || conn.lastCode == CURLE_WRITE_ERROR) << conn.lastCode;
        EXPECT_FALSE(std::filesystem::exists(ReplyFile("VUVUDResponse.xml")));
    }
    // The next exchange is whole again.
    HTTPConnection conn(host().c_str());
    EXPECT_EQ(conn.Send(kDevices, Transport::CONN_DEVICES), 1);
}

TEST_F(TransportTest, ElevenTriesThenFailureAndNoReplyFile) {
    std::string all = "close";
    for (int i = 0; i < 10; ++i) all += ",close";
    peer_->faults(all);
    WriteReply("AlarmsResponse.xml", "old reply");
    size_t before = peer_->requests().size();
    HTTPConnection conn(host().c_str());
    EXPECT_EQ(conn.SendNamed("<cmd/>", "ALARMS"), 1);
    EXPECT_EQ(conn.lastCode, CURLE_GOT_NOTHING);
    EXPECT_EQ(peer_->requests().size() - before, 11u);
    EXPECT_FALSE(std::filesystem::exists(ReplyFile("AlarmsResponse.xml")));
}

TEST_F(TransportTest, OtherFailuresAreNotRetried) {
    std::string h = "127.0.0.4:" + std::to_string(ClosedPort());
    HTTPConnection conn(h.c_str());
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(conn.SendSchedule("<cmd/>"), 1);
    EXPECT_LT(Seconds(t0), 0.9);
    EXPECT_EQ(conn.lastCode, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(conn.Probe("x", Transport::CONN_RESPONSE), CURLE_COULDNT_CONNECT);
    UnitLink link;
    EXPECT_EQ(link.Connect(h.data(), Transport::CONN_RESPONSE), static_cast<uint32_t>(CURLE_COULDNT_CONNECT));
}

TEST_F(TransportTest, ReplyFilesOfEachKind) {
    struct Case { int kind; const char* file; };
    for (const Case& c : {Case{0, "Response.xml"}, Case{1, "VUVUDResponse.xml"}, Case{2, "ZRCBResponse.xml"},
                          Case{3, "ZRCBResponse.xml"}, Case{4, "VUVUDResponse.xml"}, Case{5, "SetMonResponse.xml"}}) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(ReplyFile(c.file));
        HTTPConnection conn(host().c_str());
        EXPECT_EQ(conn.Send("<cmd action=\"read_units\" />", static_cast<Transport::HTTPConnType>(c.kind)), 1);
        EXPECT_NE(ReadReply(c.file).find("macAddr"), std::string::npos);
    }
    for (const char* name : {"alarms", "READDEVICEALARMS", "ReadUnits"}) {
        HTTPConnection conn(host().c_str());
        EXPECT_EQ(conn.SendNamed("<cmd action=\"read_units\" />", name), 0);
    }
    EXPECT_FALSE(ReadReply("AlarmsResponse.xml").empty());
    EXPECT_FALSE(ReadReply("DeviceResponse.xml").empty());
    EXPECT_FALSE(ReadReply("ReadUnitsResponse.xml").empty());
    // No stray temporary files are left beside them.
    for (auto& e : std::filesystem::directory_iterator(session().program_dir()))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
}

TEST_F(TransportTest, EncodingsAndSlowOrSplitReplies) {
    // gzip, a slow reply in pieces and a reply whose "&amp;" falls across two
    // pieces all reach the file as one reply with its escape words.
    for (const char* mode : {"gzip", "slow", "split", "ok"}) {
        SCOPED_TRACE(mode);
        peer_->faults(mode);
        HTTPConnection conn(host().c_str());
        ASSERT_EQ(conn.Send(kDevices, Transport::CONN_DEVICES), 1);
        std::string file = ReadReply("VUVUDResponse.xml");
        EXPECT_NE(file.find("<name>Fish aprsd Chips</name>"), std::string::npos) << file;
        EXPECT_EQ(file.find('&'), std::string::npos);
    }
}

TEST_F(TransportTest, ReadersNeverSeeAHalfWrittenReply) {
    // While a slow reply arrives, a second program's reader finds either no
    // reply file or the complete one.
    peer_->faults("slow");
    std::atomic<bool> done{false};
    std::vector<std::string> seen;
    const std::string path = ReplyFile("VUVUDResponse.xml");
    std::thread reader([&] {
        while (!done) {
            std::string now = ReadPath(path);
            if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    HTTPConnection conn(host().c_str());
    EXPECT_EQ(conn.Send(kDevices, Transport::CONN_DEVICES), 1);
    done = true;
    reader.join();
    std::string final = ReadReply("VUVUDResponse.xml");
    for (const std::string& s : seen) EXPECT_EQ(s, final);
    EXPECT_NE(final.find("</resp>"), std::string::npos);
}

TEST_F(TransportTest, ProbeTakesAnyHttpAnswer) {
    peer_->faults("http500");
    UnitLink link;
    std::string h = host(1);
    EXPECT_EQ(link.Connect(h.data(), Transport::CONN_RESPONSE), 0u);
    EXPECT_EQ(peer_->requests(1).back(), h);  // the probe posts the host text
    EXPECT_NE(ReadReply("ConnectionResponse.xml").find("<resp"), std::string::npos);
    EXPECT_TRUE(link.GetIPConnectionhandlesinVuvud().empty());
    peer_->faults("ok", 1);
}

TEST_F(TransportTest, KeptConnectionsForLiveReads) {
    UnitLink link;
    auto* read = static_cast<ReadValCommand*>(link.CreateCommand(ReadVal));
    std::strcpy(read->action, "read_val");
    read->points.push_back(ReadValPoint{16, 1, 0, 2, 0, 0, 0, {}});
    std::string a = host(0), b = host(1);
    delete static_cast<ReadValResponse*>(read->ExecuteFor(read, a.data(), 3));
    EXPECT_TRUE(link.GetIPConnectionhandlesinVuvud().empty());
    auto* r = static_cast<ReadValResponse*>(read->ExecuteFor(read, a.data(), 1));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->values.size(), 1u);
    delete r;
    delete static_cast<ReadValResponse*>(read->ExecuteFor(read, b.data(), 1));
    delete static_cast<ReadValResponse*>(read->ExecuteFor(read, a.data(), 1));
    auto cache = link.GetIPConnectionhandlesinVuvud();
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.count(a), 1u);
    EXPECT_EQ(link.DeleteIPConnectionInstances(), 1);
    EXPECT_TRUE(link.GetIPConnectionhandlesinVuvud().empty());
    EXPECT_EQ(link.DeleteIPConnectionInstances(), 1);
    delete read;
}

TEST_F(TransportTest, FactoryAndFlags) {
    UnitLink link;
    for (int t : {0, 19, 20, 21, 22, 38, -1}) EXPECT_EQ(link.CreateCommand(static_cast<CommandType>(t)), nullptr) << t;
    for (int t = 1; t <= 37; ++t) {
        if (t >= 19 && t <= 22) continue;
        ICommand* c = link.CreateCommand(static_cast<CommandType>(t));
        EXPECT_NE(c, nullptr) << t;
        delete c;
    }
    ICommand* five = link.CreateCommand(AlarmReceipt);
    ICommand* six = link.CreateCommand(AcknowledgeAlarms);
    EXPECT_EQ(typeid(*five), typeid(*six));
    delete five;
    delete six;
    UnitLink::Abort_Monitor_Live_Data(1);
    UnitLink other;
    EXPECT_EQ(other.Get_m_nLiveDataInAbort(), 1);
    UnitLink::Abort_Monitor_Live_Data(0);
    EXPECT_EQ(UnitLink::Get_m_nLiveDataInAbort(), 0);
    EXPECT_EQ(UnitLink::GetMonitorDetailStopFlag(), 0);
}

TEST_F(TransportTest, AcknowledgeOutcomes) {
    struct Case { const char* fault; bool response; int error; int authError; int notClearable; };
    const Case cases[] = {
        {"ok", true, 0, 0, 0},          {"error:10", true, 1, 0, 0}, {"error:15", true, 1, 1, 0},
        {"error:12", true, 0, 0, 0},    {"error:59", false, 0, 0, 1}, {"error:3", false, 0, 0, 0},
        {"malformed", false, 0, 0, 0},
    };
    UnitLink link;
    std::string h = host();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        peer_->faults(c.fault);
        auto* cmd = static_cast<AcknowledgeAlarmsCommand*>(link.CreateCommand(AcknowledgeAlarms));
        std::strcpy(cmd->action, "write_alarm_ack");
        cmd->ref = 12;
        auto* r = static_cast<AcknowledgeAlarmsResponse*>(cmd->Execute(cmd, h.data()));
        EXPECT_EQ(r != nullptr, c.response);
        if (r) {
            EXPECT_EQ(+r->error, +c.error);
            EXPECT_EQ(+r->comm_failed, 0);
        }
        EXPECT_EQ(cmd->user_auth_error, c.authError);
        EXPECT_EQ(cmd->not_clearable, c.notClearable);
        delete r;
        delete cmd;
    }
    // An unreachable unit: marked as a communication failure.
    auto* cmd = static_cast<AcknowledgeAlarmsCommand*>(link.CreateCommand(AcknowledgeAlarms));
    std::strcpy(cmd->action, "write_alarm_clear");
    std::string dead = "127.0.0.4:" + std::to_string(ClosedPort());
    auto* r = static_cast<AcknowledgeAlarmsResponse*>(cmd->Execute(cmd, dead.data()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(+r->comm_failed, 1);
    delete r;
    delete cmd;
}

TEST_F(TransportTest, CommandsAgainstErrorAndPrettyReplies) {
    UnitLink link;
    std::string h = host();
    auto* dev = static_cast<ReadDevicesCommand*>(link.CreateCommand(ReadDevices));
    std::strcpy(dev->action, "read_devices");
    struct Case { const char* fault; int total; };
    for (const Case& c : {Case{"pretty", 2}, Case{"error:12", 0}, Case{"truncated", 0}, Case{"gzip", 2}}) {
        SCOPED_TRACE(c.fault);
        peer_->faults(c.fault);
        auto* r = static_cast<ReadDevicesResponse*>(dev->Execute(dev, h.data()));
        ASSERT_NE(r, nullptr);  // an answer that fails its checks still gives a response
        EXPECT_EQ(r->total, c.total);
        if (c.total) {
            EXPECT_EQ(r->devices.front().name, "Fish & Chips");
            EXPECT_EQ(r->unit_name, "Store 12");
        }
        delete r;
    }
    delete dev;
    // The alarm relay read answers also when the unit cannot be reached.
    auto* rel = static_cast<ReadAlarmRelaysCommand*>(link.CreateCommand(ReadAlarmRelays));
    std::strcpy(rel->action, "read_alarm_relays");
    auto* ok = static_cast<ReadAlarmRelaysResponse*>(rel->Execute(rel, h.data()));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->count, 1);
    delete ok;
    std::string dead = "127.0.0.4:" + std::to_string(ClosedPort());
    auto* none = static_cast<ReadAlarmRelaysResponse*>(rel->Execute(rel, dead.data()));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
    EXPECT_TRUE(none->relays.empty());
    delete none;
    delete rel;
    // Other reads return nothing when the exchange fails.
    auto* sum = link.CreateCommand(AlarmSummary);
    EXPECT_EQ(sum->Execute(sum, dead.data()), nullptr);
    delete sum;
}

TEST_F(TransportTest, HistoryCommandsShareOneConnection) {
    UnitLink link;
    auto* start = static_cast<StartHistoryCommand*>(link.CreateCommand(StartHistory));
    auto* cfg = static_cast<ReadHistoryConfigCommand*>(link.CreateCommand(ReadHistoryConfig));
    cfg->Finish();
    // No host known yet after a fresh start of the shared connection: the
    // first host given by ReadRecords is used.
    std::string a = host(0), b = host(1);
    HTTPConnection* first = cfg->ReadRecords(a.data());
    EXPECT_EQ(cfg->ReadRecords(b.data()), first);  // a new host waits for the next connection
    size_t onA = peer_->requests(0).size(), onB = peer_->requests(1).size();
    auto* r = static_cast<StartHistoryResponse*>(start->Execute(start, nullptr));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->query_id, 77);
    delete r;
    EXPECT_EQ(peer_->requests(0).size(), onA + 1);
    cfg->Finish();
    delete static_cast<StartHistoryResponse*>(start->Execute(start, nullptr));
    EXPECT_EQ(peer_->requests(1).size(), onB + 1);
    // A caller that destroys the shared connection itself leaves it absent.
    HTTPConnection* shared = cfg->ReadRecords(nullptr);
    delete shared;
    EXPECT_EQ(Transport::SharedHistoryConnection, nullptr);
    EXPECT_NE(cfg->ReadRecords(nullptr), nullptr);
    cfg->Finish();
    delete start;
    delete cfg;
}

TEST_F(TransportTest, WindowsInstallFolderMapsOntoTheDriveRoot) {
    std::string root = session().root() + "/drives";
    std::filesystem::create_directories(root + "/c/zrm/data");
    setenv("ZRM_DRIVE_ROOT", root.c_str(), 1);
    Write("TESK.INI", "[Install]\r\nDefaultDir=C:\\ZRM\\Data\r\n");
    HTTPConnection conn(host().c_str());
    EXPECT_EQ(conn.Send("<cmd action=\"read_units\" />", Transport::CONN_RESPONSE), 1);
    unsetenv("ZRM_DRIVE_ROOT");
    std::string name = std::filesystem::path(ReplyFile("Response.xml")).filename();
    EXPECT_TRUE(std::filesystem::exists(root + "/c/zrm/data/" + name)) << name;
}

TEST_F(TransportTest, ReplyFilesBelongToOneProcessAndThread) {
    // Two programs, or two threads of one, exchanging at the same time never
    // parse each other's reply: each has a file of its own, removed when the
    // thread that used it ends.
    std::string mine = ReplyFile("DeviceResponse.xml");
    EXPECT_EQ(mine, ReplyFile("DeviceResponse.xml"));
    EXPECT_EQ(std::filesystem::path(mine).parent_path(), std::filesystem::path(session().program_dir()));
    std::string stem = std::filesystem::path(mine).filename();
    EXPECT_EQ(stem.rfind("DeviceResponse." + std::to_string(getpid()) + "-", 0), 0u) << stem;
    EXPECT_EQ(std::filesystem::path(mine).extension(), ".xml");

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        std::string theirs = ReplyFile("DeviceResponse.xml");
        ssize_t n = write(fds[1], theirs.data(), theirs.size());
        _exit(n == static_cast<ssize_t>(theirs.size()) ? 0 : 1);
    }
    close(fds[1]);
    char buf[1024];
    pollfd pf{fds[0], POLLIN, 0};
    ASSERT_EQ(poll(&pf, 1, 10000), 1) << "the child's reply file name within 10 s";
    ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    ASSERT_NE(zrtest::WaitChild(child, "the child naming its reply file"), -1);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(buf, n), mine);

    // Threads exchanging side by side each read back the complete reply of
    // their own exchange; their files go when they end.
    std::vector<std::string> paths(4);
    std::vector<int> good(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            paths[t] = ReplyFile("VUVUDResponse.xml");
            for (int i = 0; i < 5; ++i) {
                HTTPConnection conn(host().c_str());
                if (conn.Send(kDevices, Transport::CONN_DEVICES) != 1) continue;
                std::string file = ReadPath(paths[t]);
                if (file.rfind("<resp action=\"read_devices\"", 0) == 0 && file.find("<resp", 1) == std::string::npos)
                    ++good[t];
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(good[t], 5) << t;
        for (int u = 0; u < t; ++u) EXPECT_NE(paths[t], paths[u]);
        EXPECT_FALSE(std::filesystem::exists(paths[t])) << paths[t];
    }
}

}  // namespace
