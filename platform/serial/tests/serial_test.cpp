// Serial ports on a pseudo-terminal pair, the modem lines served by a status
// socket that the test plays.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "zrplatform/serial.h"

using namespace zrplat;

namespace {

// The port under test opens the slave side by path while the test holds the master as the remote
// end. The test also listens on the status socket and so plays the modem.
class SerialPty : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        ASSERT_EQ(0, openpty(&master_, &slave_, name, nullptr, nullptr));
        slavePath_ = name;
        char dir[] = "/tmp/serialXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        dir_ = dir;
        statusPath_ = dir_ + "/status";
        listen_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", statusPath_.c_str());
        ASSERT_EQ(0, bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a));
        // Once the socket listens, the port's connect succeeds without an accept; the records it
        // sends wait until Records picks them up.
        ASSERT_EQ(0, listen(listen_, 1));
        // The map is global to the process, so each SetUp replaces the COM5 entry of the test
        // before it.
        MapComPort(5, slavePath_, statusPath_);
    }
    void TearDown() override {
        if (peer_ >= 0) close(peer_);
        close(listen_);
        close(master_);
        close(slave_);
        // The socket file has to go first, since rmdir removes only an empty directory.
        unlink(statusPath_.c_str());
        rmdir(dir_.c_str());
    }

    // The status records the port sent so far.
    std::string Records() {
        // Blocks until a port has connected, so open the port before the first call. Later calls
        // reuse the same connection.
        if (peer_ < 0) peer_ = accept(listen_, nullptr, nullptr);
        std::string got;
        char buf[64];
        for (;;) {
            pollfd p{peer_, POLLIN, 0};
            // 200 ms of silence counts as the end of the records.
            if (poll(&p, 1, 200) <= 0) break;
            ssize_t n = recv(peer_, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    int master_ = -1, slave_ = -1, listen_ = -1, peer_ = -1;
    std::string slavePath_, dir_, statusPath_;
};

TEST_F(SerialPty, BytesTravelBothWaysRaw) {
    SerialPort port;
    ASSERT_TRUE(port.Open("\\\\.\\COM5"));
    // a second program cannot have the same port
    SerialPort other;
    // The lock belongs to the open file, not the process, so a second SerialPort in this same test
    // is refused too.
    EXPECT_FALSE(other.Open("COM5"));
    // CR and LF and 0x10 pass unchanged in both directions
    const uint8_t out[] = {'A', 'T', '\r', '\n', 0x10, 0x11, 0x13, 0x03, 0xFF};
    ASSERT_TRUE(port.Write(out, sizeof out, 500));
    uint8_t got[32];
    ssize_t n = 0;
    // The bytes may arrive in pieces, so it gathers them for up to 20 waits of 100 ms. The buffer
    // is larger than the 9 bytes sent, so added bytes would show in n.
    for (int k = 0; k < 20 && n < static_cast<ssize_t>(sizeof out); ++k) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) n += read(master_, got + n, sizeof got - static_cast<size_t>(n));
    }
    ASSERT_EQ(static_cast<ssize_t>(sizeof out), n);
    EXPECT_EQ(0, std::memcmp(out, got, sizeof out));

    const uint8_t in[] = {'O', 'K', '\r', '\n', 0x10, 0x17};
    ASSERT_EQ(static_cast<ssize_t>(sizeof in), write(master_, in, sizeof in));
    port.SetEventMask(kEvRxChar | kEvRlsd);
    // The bytes were written before the mask was set; the wait still sees them because poll
    // reports data that is already there.
    EXPECT_TRUE(port.WaitEvent() & kEvRxChar);
    uint8_t buf[1024];
    EXPECT_EQ(static_cast<long>(sizeof in), port.Read(buf, sizeof buf, 500));
    EXPECT_EQ(0, std::memcmp(in, buf, sizeof in));
    // nothing there: a read returns nothing after its wait
    EXPECT_EQ(0, port.Read(buf, sizeof buf, 50));
}

TEST_F(SerialPty, ModemLinesComeFromTheStatusSocket) {
    SerialPort port;
    ASSERT_TRUE(port.Open("COM5"));
    port.SetDtr(true);
    std::string rec = Records();
    // Open has already sent D0 and R0 on connecting, so the whole text is D0R0D1 and only a search
    // fits.
    EXPECT_NE(std::string::npos, rec.find("D1")) << rec;
    port.SetDtr(false);
    // The earlier call drained the socket, so exactly the one new record is left.
    EXPECT_EQ("D0", Records());
    EXPECT_EQ(0u, port.ModemStatus() & kMsRlsdOn);

    port.SetEventMask(kEvRxChar | kEvRlsd);
    std::thread peer([&] {
        // The delay gives WaitEvent time to block first. peer_ is valid only because Records
        // accepted the connection above.
        usleep(100 * 1000);
        (void)!send(peer_, "C1", 2, 0);
    });
    EXPECT_EQ(kEvRlsd, port.WaitEvent());
    peer.join();
    EXPECT_TRUE(port.ModemStatus() & kMsRlsdOn);
    (void)!send(peer_, "C0", 2, 0);
    EXPECT_EQ(kEvRlsd, port.WaitEvent());
    EXPECT_EQ(0u, port.ModemStatus() & kMsRlsdOn);
}

// A status socket served by another user's process gives no modem lines.
TEST_F(SerialPty, AStatusSocketOfAnotherUserIsNotTaken) {
    const std::string path = dir_ + "/foreign";
    int ready[2];
    // The child writes to this pipe once it listens, so the port cannot try to connect too early.
    ASSERT_EQ(0, pipe(ready));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        // Binds before changing user, because mkdtemp made the directory accessible to its owner
        // only.
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(2);
        // The group goes first, as setgid would be refused after the user is dropped. listen comes
        // after both because SO_PEERCRED shows the listener's identity from that call. Without the
        // right to change user the child exits and the test fails at the read below.
        if (setgid(65534) != 0 || setuid(65534) != 0 || listen(fd, 4) != 0) _exit(3);
        (void)!write(ready[1], "x", 1);
        for (;;) {
            int c = accept(fd, nullptr, nullptr);
            if (c >= 0) (void)!send(c, "C1S1", 4, MSG_NOSIGNAL);
        }
    }
    // With this copy closed, the read returns 0 if the child dies early instead of blocking
    // forever.
    close(ready[1]);
    char x = 0;
    ASSERT_EQ(1, read(ready[0], &x, 1)) << "the foreign status server did not start";
    close(ready[0]);
    MapComPort(6, slavePath_, path);
    {
        SerialPort port;
        ASSERT_TRUE(port.Open("COM6"));
        port.SetEventMask(kEvRlsd);
        // A start value that no check expects, so the 0 below must come from WaitEvent.
        uint32_t event = 99;
        std::thread waiter([&] { event = port.WaitEvent(); });
        // Long enough for several passes of the wait, each of which may try the socket again and
        // must be refused again.
        usleep(700 * 1000);
        port.SetEventMask(0);  // ends a wait that saw nothing
        waiter.join();
        EXPECT_EQ(0u, event);
        EXPECT_EQ(0u, port.ModemStatus() & (kMsRlsdOn | kMsDsrOn));
    }
    // The child loops forever, so it is killed and reaped here; the socket file must also go
    // before TearDown removes the directory.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    unlink(path.c_str());
}

TEST_F(SerialPty, ClearingTheMaskEndsAWait) {
    SerialPort port;
    ASSERT_TRUE(port.Open("COM5"));
    port.SetEventMask(kEvRxChar);
    std::thread t([&] {
        usleep(100 * 1000);
        // Clearing the mask writes to the wake pipe, which ends the blocked poll in the other
        // thread.
        port.SetEventMask(0);
    });
    EXPECT_EQ(0u, port.WaitEvent());
    t.join();
}

TEST(Serial, UnmappedOrMissingPortsDoNotOpen) {
    SerialPort port;
    EXPECT_FALSE(port.Open("COM77"));
    MapComPort(78, "/nonexistent/tty");
    EXPECT_FALSE(port.Open("COM78"));
    // The device opens, so it is the terminal check in Open that refuses it.
    MapComPort(79, "/dev/null");  // not a terminal
    EXPECT_FALSE(port.Open("COM79"));
    char path[] = "/tmp/serialmapXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << "[ComDevices]\nCOM12=/dev/pts/99,/tmp/s\n";
    LoadComPortMap(path, "ComDevices");
    // Only the part before the comma is the device; the entry is looked up but not opened, so the
    // path need not exist.
    EXPECT_EQ("/dev/pts/99", ComDevice(12));
    unlink(path);
}

}  // namespace
