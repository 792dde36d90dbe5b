// Pushed alarms while the receiver starts: a unit gets its receipt only for
// an alarm the receiver keeps.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ReceiverFixture.h"
#include "SCAlarms.h"
#include "UnitDocuments.h"
#include "zrtest/push_client.h"
#include "zrtest/run_net.h"

using namespace artest;

namespace {

// While set, the test's main thread (where the receiver of this process
// runs) is held up this long right after it starts a thread, as a loaded
// machine may hold it up.
std::atomic<int> g_holdAfterThreadStart{0};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const int rc = real(thread, attr, start, arg);
    if (rc == 0 && gettid() == getpid() && g_holdAfterThreadStart > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_holdAfterThreadStart.load()));
    return rc;
}

namespace {

std::string Net(int second) { return zrtest::RunNet(second); }
std::string UnitAddress(int i) { return Net(43) + "." + std::to_string(i); }

class Restart : public Receiver {
protected:
    void SetUp() override {
        Receiver::SetUp();
        WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
        WritePrivateProfileString("UnitLink", "AlarmAllowedPeers", (Net(43) + ".0/24").c_str(), TeskIniFile());
    }
    void Listen(const std::string& address) {
        listen_ = address;
        WritePrivateProfileString("UnitLink", "AlarmListenAddress", address.c_str(), TeskIniFile());
    }
    std::string listen_;
};

TEST_F(Restart, AUnitPushingWhileTheReceiverStartsGetsItsReceiptOnlyForAKeptAlarm) {
    Listen(Net(42) + ".1");
    std::string receipt;
    std::atomic<bool> done{false};
    std::thread unit([&] {
        // From before the start on, again until the receipt comes.
        for (int t = 0; t < 3000 && receipt.empty(); ++t) {
            zrtest::PushClient c(UnitAddress(1), listen_, ZRSC_ALARM_PORT);
            if (c.connected() && c.Send(ActiveAlarm(71, UnitAddress(1)))) receipt = c.Receipt();
            if (receipt.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        done = true;
    });
    g_holdAfterThreadStart = 1500;
    Start();
    ASSERT_TRUE(WaitFor([&] { return done.load(); }, 40000)) << "the unit's pushes";
    g_holdAfterThreadStart = 0;
    unit.join();
    ASSERT_EQ(receipt, zrtest::ReceiptFor(71));
    EXPECT_TRUE(WaitRows("ALARLIST", 1)) << "the receipted alarm in the alarm list";
    EXPECT_EQ(Count("ALARLIST", "szFill = '71'"), 1);
}

}  // namespace
