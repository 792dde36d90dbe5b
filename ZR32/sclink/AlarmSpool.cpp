// The intake spool of pushed alarms: every alarm a unit is told is received
// is first kept in a file of the installation's data folder, written and
// flushed to the disk before the receipt goes out. The receiver marks an
// entry done once its rows are stored; entries not marked done are taken
// again when the receiver starts. The file is emptied whenever no entry is
// left open.
//
// An entry: magic "ZSPL" (4), state (u32: 0 done, else open: 1 taken in,
// 2 + s from the insert of the alarm row of state s it led to until its
// routing rows are written), the 530-byte record. An entry's id is its
// offset in the file plus one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SCAlarms.h"
#include "Trace.h"
#include "ZR32.h"
#include "ZR32Internal.h"

namespace {

constexpr char kMagic[4] = {'Z', 'S', 'P', 'L'};
constexpr uint32_t kOpen = 1, kDone = 0;
constexpr size_t kHead = 8;
constexpr size_t kEntry = kHead + sizeof(ZRSCAlarmRecord);

std::mutex g_lock;
int g_fd = -1;
std::string g_path;
size_t g_openEntries = 0;

std::string SpoolPath() {
    char dir[512] = {};
    GetPrivateProfileString("Install", "DATADir", "", dir, sizeof dir, TeskIniFile());
    std::string d = dir;
    if (d.empty() || d[0] != '/') {
        // No usable data folder: the program folder.
        d = TeskIniFile();
        d = d.substr(0, d.find_last_of("/\\") + 1);
    }
    if (!d.empty() && d.back() != '/') d += '/';
    return d + "ALRECV.SPL";
}

// Opens the file once; false when it cannot be opened.
bool OpenLocked() {
    if (g_fd >= 0) return true;
    g_path = SpoolPath();
    g_fd = open(g_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (g_fd < 0) {
        const int error = errno;
        ZRTrace("Alarm spool %s cannot be opened: %s\n", g_path.c_str(), std::strerror(error));
        errno = error;
    }
    return g_fd >= 0;
}

bool WriteAll(int fd, const void* data, size_t size, off_t at) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size) {
        const ssize_t n = pwrite(fd, p, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// The state of an entry of the file; kDone for none.
uint32_t StateLocked(off_t at) {
    uint8_t head[kHead] = {};
    if (pread(g_fd, head, kHead, at) != static_cast<ssize_t>(kHead) || std::memcmp(head, kMagic, 4) != 0) return kDone;
    uint32_t state = kDone;
    std::memcpy(&state, head + 4, 4);
    return state;
}

}  // namespace

extern "C" uint64_t ZRSCSpoolAlarm(const ZRSCAlarmRecord* record) {
    if (!record) return 0;
    std::lock_guard<std::mutex> g(g_lock);
    if (!OpenLocked()) return 0;
    const off_t end = lseek(g_fd, 0, SEEK_END);
    if (end < 0) return 0;
    // A torn tail (a write cut short) is overwritten.
    const off_t at = end - end % static_cast<off_t>(kEntry);
    uint8_t entry[kEntry];
    std::memcpy(entry, kMagic, 4);
    std::memcpy(entry + 4, &kOpen, 4);
    std::memcpy(entry + kHead, record, sizeof *record);
    if (!WriteAll(g_fd, entry, sizeof entry, at) || fdatasync(g_fd) != 0) {
        const int error = errno ? errno : EIO;
        ZRTrace("Alarm spool %s cannot be written: %s\n", g_path.c_str(), std::strerror(error));
        errno = error;  // for the caller's report
        return 0;
    }
    ++g_openEntries;
    return static_cast<uint64_t>(at) + 1;
}

extern "C" void ZRSCSpoolDone(uint64_t id) {
    if (!id) return;
    std::lock_guard<std::mutex> g(g_lock);
    if (!OpenLocked()) return;
    const off_t at = static_cast<off_t>(id - 1);
    if (StateLocked(at) == kDone) return;
    if (!WriteAll(g_fd, &kDone, 4, at + 4)) return;
    if (g_openEntries) --g_openEntries;
    // Nothing open any more: the file starts again empty. Done marks need no
    // flush of their own: an entry taken again whose rows are stored stores
    // nothing the second time.
    if (g_openEntries == 0 && ftruncate(g_fd, 0) == 0) fdatasync(g_fd);
}

extern "C" void ZRSCSpoolMark(uint64_t id, uint32_t stage) {
    if (!id || stage == kDone) return;
    std::lock_guard<std::mutex> g(g_lock);
    if (!OpenLocked()) return;
    const off_t at = static_cast<off_t>(id - 1);
    // Like the done mark, no flush of its own: it is there for a receiver
    // that was killed, not for a machine that lost its power.
    if (StateLocked(at) != kDone) WriteAll(g_fd, &stage, 4, at + 4);
}

extern "C" uint32_t ZRSCSpoolStage(uint64_t id) {
    if (!id) return kDone;
    std::lock_guard<std::mutex> g(g_lock);
    if (!OpenLocked()) return kDone;
    return StateLocked(static_cast<off_t>(id - 1));
}

extern "C" int ZRSCSpoolTakeAgain(HWND receiver) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!OpenLocked()) return 0;
    struct stat st {};
    if (fstat(g_fd, &st) != 0) return 0;
    int taken = 0;
    uint8_t entry[kEntry];
    for (off_t at = 0; at + static_cast<off_t>(kEntry) <= st.st_size; at += static_cast<off_t>(kEntry)) {
        if (pread(g_fd, entry, kEntry, at) != static_cast<ssize_t>(kEntry)) break;
        uint32_t state = 0;
        std::memcpy(&state, entry + 4, 4);
        if (std::memcmp(entry, kMagic, 4) != 0 || state == kDone) continue;
        auto* rec = static_cast<ZRSCAlarmRecord*>(std::calloc(1, sizeof(ZRSCAlarmRecord)));
        if (!rec) break;
        std::memcpy(rec, entry + kHead, sizeof *rec);
        ++g_openEntries;
        ++taken;
        if (!PostMessage(receiver, WM_ZRSC_ALARM, static_cast<WPARAM>(at) + 1, reinterpret_cast<LPARAM>(rec))) {
            std::free(rec);
            break;
        }
    }
    if (taken) ZRTrace("Alarm spool: %d alarms taken again\n", taken);
    return taken;
}
