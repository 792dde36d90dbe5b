// Serial ports on terminal devices, with a status socket standing in for the
// modem lines of pseudo-terminals.
#include "zrplatform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "zrplatform/profile.h"

namespace zrplat {

namespace {

// What a COM number stands for. An empty status means there is no status socket, and Open then
// tries the device's own modem lines.
struct Mapping {
    std::string device;
    std::string status;
};

// Guards g_map; hold it for each lookup and copy the strings out before letting go.
std::mutex g_mapMutex;
std::map<int, Mapping> g_map;

// Uses the monotonic clock so that setting the system time cannot stretch or cut a timeout. 12 s
// and 345678901 ns give 12345.
long NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// A rate outside the table falls back to 9600 without an error, so 14400 gives B9600.
speed_t SpeedOf(uint32_t baud) {
    switch (baud) {
        case 300: return B300;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return B9600;
    }
}

// The modem lines of a peer behind a Unix stream socket (see the header).
class SocketStatusSource : public ModemStatusSource {
public:
    explicit SocketStatusSource(std::string path) : path_(std::move(path)) { Connect(); }
    ~SocketStatusSource() override {
        if (fd_ >= 0) close(fd_);
    }

    // Returns the bits that Poll last decoded; it does not read the socket itself.
    uint32_t Status() override {
        std::lock_guard<std::mutex> g(m_);
        if (fd_ < 0) ConnectLocked();
        return status_;
    }
    void SetDtr(bool on) override { Send(on ? "D1" : "D0", &dtr_, on); }
    void SetRts(bool on) override { Send(on ? "R1" : "R0", &rts_, on); }
    // Gives -1 while there is no connection; WaitEvent then relies on its timeout and asks again,
    // which retries the connect.
    int EventFd() override {
        std::lock_guard<std::mutex> g(m_);
        if (fd_ < 0) ConnectLocked();
        return fd_;
    }
    void Poll() override {
        std::lock_guard<std::mutex> g(m_);
        if (fd_ < 0) return;
        char buf[256];
        // Must not block, since the lock is held. With nothing to read n is -1 and the loop below
        // runs zero times.
        ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            // The peer went away: no lines at all.
            close(fd_);
            fd_ = -1;
            status_ = 0;
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            char c = buf[i];
            if (c == '\n' || c == '\r') continue;
            // A record is a letter and a digit and may be split between two reads: a "C" at the
            // end of one is kept here until the "1" arrives in the next.
            if (!pending_) {
                pending_ = c;
                continue;
            }
            // An unknown letter gives bit 0, so its record is consumed without changing a line.
            // "C1S1" turns on kMsRlsdOn and kMsDsrOn.
            uint32_t bit = pending_ == 'C' ? kMsRlsdOn : pending_ == 'I' ? kMsRingOn : pending_ == 'S' ? kMsDsrOn
                         : pending_ == 'T' ? kMsCtsOn : 0;
            if (c == '1') status_ |= bit;
            else status_ &= ~bit;
            pending_ = 0;
        }
    }

private:
    void Connect() {
        std::lock_guard<std::mutex> g(m_);
        ConnectLocked();
    }
    // The caller must hold m_. A failure is not reported; fd_ just stays -1 and a later call tries
    // again.
    void ConnectLocked() {
        long now = NowMs();
        // Limits attempts to one per 100 ms, as callers may ask in a loop. lastTry_ starts at
        // -1000 so that the first attempt passes at any clock value.
        if (now - lastTry_ < 100) return;
        lastTry_ = now;
        int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) return;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
        // The modem lines of another user's process are never taken.
        ucred cr{};
        socklen_t len = sizeof cr;
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockopt(s, SOL_SOCKET, SO_PEERCRED, &cr, &len) != 0 || cr.uid != getuid()) {
            close(s);
            return;
        }
        fd_ = s;
        // A new peer knows nothing of earlier changes, so both current line states are sent on
        // each connect.
        const char* d = dtr_ ? "D1" : "D0";
        const char* r = rts_ ? "R1" : "R0";
        (void)!send(fd_, d, 2, MSG_NOSIGNAL);
        (void)!send(fd_, r, 2, MSG_NOSIGNAL);
    }
    // The field is stored before connecting because ConnectLocked sends the stored states itself,
    // so no separate send is needed on that path. If a send fails the socket is dropped, and the
    // next connect carries the state over.
    void Send(const char* rec, bool* field, bool on) {
        std::lock_guard<std::mutex> g(m_);
        *field = on;
        if (fd_ < 0) ConnectLocked();
        else if (send(fd_, rec, 2, MSG_NOSIGNAL) != 2) {
            close(fd_);
            fd_ = -1;
        }
    }

    std::string path_;
    std::mutex m_;
    int fd_ = -1;
    long lastTry_ = -1000;
    uint32_t status_ = 0;
    char pending_ = 0;
    bool dtr_ = false, rts_ = false;
};

}  // namespace

void MapComPort(int n, const std::string& device, const std::string& statusSocket) {
    std::lock_guard<std::mutex> g(g_mapMutex);
    g_map[n] = Mapping{device, statusSocket};
}

// Reads COM1 to COM99. A missing or empty entry is skipped, so a mapping made earlier for that
// number stays.
void LoadComPortMap(const char* iniPath, const char* section) {
    for (int n = 1; n < 100; ++n) {
        char key[8], value[512] = {};
        std::snprintf(key, sizeof key, "COM%d", n);
        GetPrivateProfileString(section, key, "", value, sizeof value, iniPath);
        if (!value[0]) continue;
        std::string v = value;
        // "/dev/pts/99,/tmp/s" gives the device /dev/pts/99 and the status socket /tmp/s. Without
        // a comma, npos makes substr take the whole value.
        auto comma = v.find(',');
        MapComPort(n, v.substr(0, comma), comma == std::string::npos ? std::string() : v.substr(comma + 1));
    }
}

std::string ComDevice(int n) {
    std::lock_guard<std::mutex> g(g_mapMutex);
    auto it = g_map.find(n);
    return it == g_map.end() ? std::string() : it->second.device;
}

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& name) {
    Close();
    std::string device = name, status;
    const char* p = name.c_str();
    if (std::strncmp(p, "\\\\.\\", 4) == 0) p += 4;
    if (strncasecmp(p, "COM", 3) == 0 && p[3] >= '0' && p[3] <= '9') {
        int n = std::atoi(p + 3);
        std::lock_guard<std::mutex> g(g_mapMutex);
        auto it = g_map.find(n);
        if (it == g_map.end()) return false;
        device = it->second.device;
        status = it->second.status;
    }
    // O_NONBLOCK keeps open from waiting for a carrier and makes a full output queue return
    // EAGAIN, which Write depends on. O_NOCTTY keeps the port from becoming the controlling
    // terminal.
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Not shared with another program of ours.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Closing the only descriptor also gives up the flock if it was taken. The pipe is made
        // last, so there is none to undo here.
        close(fd);
        return false;
    }
    fd_ = fd;
    int lines = 0;
    tty_lines_ = status.empty() && ioctl(fd_, TIOCMGET, &lines) == 0;
    if (!status.empty()) source_ = std::make_shared<SocketStatusSource>(status);
    // Applies the settings kept from an earlier Configure call; fd_ has to be set first or
    // Configure returns false.
    if (!Configure(settings_)) {
        Close();
        return false;
    }
    // Sets the baseline, so WaitEvent reports changes from here on and not lines that were already
    // up.
    lastStatus_ = ModemStatus();
    return true;
}

// Can be called on a port that is not open. The mask is cleared while the wake pipe still exists,
// so that a waiter can be woken; settings_ survives for the next Open.
void SerialPort::Close() {
    if (fd_ >= 0) {
        SetEventMask(0);
        close(fd_);
        fd_ = -1;
    }
    for (int& w : wake_) {
        if (w >= 0) close(w);
        w = -1;
    }
    source_.reset();
    dtr_ = false;
}

// On a closed port this returns false, yet the settings are kept and Open applies them.
bool SerialPort::Configure(const SerialSettings& s) {
    settings_ = s;
    if (fd_ < 0) return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    // CLOCAL makes the terminal ignore the carrier line, so a missing carrier does not count as a
    // hang-up.
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // cfmakeraw clears IXON only; with the other two off as well, flow control characters are
    // plain data in both directions.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, SpeedOf(s.baud));
    cfsetospeed(&t, SpeedOf(s.baud));
    return tcsetattr(fd_, TCSANOW, &t) == 0;
}

void SerialPort::Purge() {
    if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

// The state is kept so that SetModemStatusSource can pass it to a new source. Close resets it, and
// Open starts with Close.
void SerialPort::SetDtr(bool on) {
    dtr_ = on;
    if (fd_ < 0) return;
    if (source_) source_->SetDtr(on);
    else if (tty_lines_) {
        int bit = TIOCM_DTR;
        ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
    }
}

void SerialPort::SetRts(bool on) {
    if (fd_ < 0) return;
    if (source_) source_->SetRts(on);
    else if (tty_lines_) {
        int bit = TIOCM_RTS;
        ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
    }
}

uint32_t SerialPort::ModemStatus() {
    if (fd_ < 0) return 0;
    if (source_) return source_->Status();
    if (!tty_lines_) return 0;
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return 0;
    uint32_t s = 0;
    if (lines & TIOCM_CTS) s |= kMsCtsOn;
    if (lines & TIOCM_DSR) s |= kMsDsrOn;
    if (lines & TIOCM_RNG) s |= kMsRingOn;
    if (lines & TIOCM_CAR) s |= kMsRlsdOn;
    return s;
}

bool SerialPort::OutputPending() {
    int n = 0;
    return fd_ >= 0 && ioctl(fd_, TIOCOUTQ, &n) == 0 && n > 0;
}

// Takes the new source's lines as the baseline, so the switch itself raises no event. A null
// source returns the port to its terminal lines, if it has them.
void SerialPort::SetModemStatusSource(std::shared_ptr<ModemStatusSource> source) {
    source_ = std::move(source);
    if (source_) {
        source_->SetDtr(dtr_);
        lastStatus_ = source_->Status();
    }
}

// The pipe does not block. If it is full the write fails, but the bytes already there wake the
// waiter anyway.
void SerialPort::Wake() {
    if (wake_[1] >= 0) (void)!write(wake_[1], "w", 1);
}

void SerialPort::SetEventMask(uint32_t mask) {
    {
        std::lock_guard<std::mutex> g(maskMutex_);
        mask_ = mask;
    }
    // Must follow the store: a woken waiter reads the mask again and has to find the new one.
    Wake();
}

// Blocks until a requested event occurs, and returns 0 once the mask is cleared, the port is
// closed or poll fails.
uint32_t SerialPort::WaitEvent() {
    for (;;) {
        uint32_t mask;
        {
            std::lock_guard<std::mutex> g(maskMutex_);
            mask = mask_;
        }
        if (!mask || fd_ < 0) return 0;
        int statusFd = source_ ? source_->EventFd() : -1;
        pollfd p[3] = {{wake_[0], POLLIN, 0}, {fd_, 0, 0}, {statusFd, POLLIN, 0}};
        if (mask & (kEvRxChar | kEvRxFlag)) p[1].events = POLLIN;
        bool askLines = (mask & (kEvRlsd | kEvRing)) && statusFd < 0 && (tty_lines_ || source_);
        // The timeout is 100 ms when lines must be asked for or there is no source, otherwise 250
        // ms, because a status socket wakes the poll by itself.
        int r = poll(p, statusFd >= 0 ? 3 : 2, askLines || !source_ ? 100 : 250);
        if (r < 0 && errno != EINTR) return 0;
        if (p[0].revents & POLLIN) {
            char b[64];
            // Empties the pipe so that several wakes count as one; this loop ends only because the
            // pipe is non-blocking.
            while (read(wake_[0], b, sizeof b) > 0) {
            }
            continue;
        }
        if (statusFd >= 0 && p[2].revents) source_->Poll();
        uint32_t status = ModemStatus();
        uint32_t events = 0;
        // The carrier is reported on both edges, ring only when it comes on: ring going 0 to 1
        // gives kEvRing, 1 to 0 gives nothing.
        if ((mask & kEvRlsd) && ((status ^ lastStatus_) & kMsRlsdOn)) events |= kEvRlsd;
        if ((mask & kEvRing) && (status & ~lastStatus_ & kMsRingOn)) events |= kEvRing;
        lastStatus_ = status;
        if (p[1].revents & POLLIN) events |= kEvRxChar;
        if (events) return events;
        // A hang-up makes poll return at once on each pass, so without this pause the loop would
        // spin.
        if (p[1].revents & (POLLHUP | POLLERR)) usleep(100 * 1000);  // no peer on the far side yet
    }
}

// Returns -1 on a closed port or a hard error and 0 when nothing came in time. It reads once, so
// the result may be shorter than size.
long SerialPort::Read(uint8_t* buf, size_t size, int timeoutMs) {
    if (fd_ < 0) return -1;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return 0;
    ssize_t n = read(fd_, buf, size);
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return n;
}

// The timeout covers the whole buffer, not each piece. On false, some of the bytes may already
// have gone out.
bool SerialPort::Write(const uint8_t* bytes, size_t count, int timeoutMs) {
    if (fd_ < 0) return false;
    long until = NowMs() + timeoutMs;
    while (count) {
        ssize_t n = write(fd_, bytes, count);
        if (n > 0) {
            bytes += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        // Started at 1000 with a timeout of 500, a full queue at 1300 leaves 200 ms to wait. The
        // next write, not the poll result, decides how it goes on.
        long left = until - NowMs();
        if (left <= 0) return false;
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

}  // namespace zrplat
