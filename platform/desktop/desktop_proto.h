// What the desktop server and its clients share: the request protocol over
// the session socket, the layout of the window-owner table file, and the
// byte-level writer and reader of both.
//
// Session folder files:
//   desktop.sock   the server's socket (stream; peers must be the same user)
//   desktop.lock   taken while a client starts the server
//   desktop.tab    the owner table: header, then 65536 slots of 8 bytes, slot h
//                  holding (pid << 32 | tid) of the live window h, or 0
//   desktop.atoms  registered message and class names, "number name" lines
//   t/<pid>.<tid>  each message queue's socket (stream)
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zrm::desk {

// Requests: u32 body length, then the body: u16 op, then op fields.
// Replies: u32 body length, then the body: i32 status (0 = ok), then fields.
enum Op : uint16_t {
    OP_HELLO = 1,    // u32 pid -> u32 server pid
    OP_CREATE = 2,   // WindowInfo without handle -> u16 handle
    OP_ADOPT = 3,    // WindowInfo with its handle -> status
    OP_DESTROY = 4,  // u16 handle; has no reply
    OP_UPDATE = 5,   // u16 handle, u32 mask, WindowInfo fields
    OP_ZORDER = 6,   // u16 handle, u32 insert-after (0 top, 1 bottom, 0xffffffff topmost, 0xfffffffe not topmost, else handle)
    OP_LIST = 7,     // -> u32 count, WindowInfo...: top-level windows in z-order, then the others in creation order
    OP_INFO = 8,     // u16 handle -> WindowInfo
    OP_ATOM = 9,     // str name, u8 create -> u16 number (0 when not found)
    OP_SET_FOREGROUND = 10,  // u16 handle
    OP_GET_FOREGROUND = 11,  // -> u16 handle
};

enum UpdateMask : uint32_t {
    UPD_TITLE = 1,
    UPD_STYLE = 2,
    UPD_EXSTYLE = 4,
    UPD_PARENT = 8,
    UPD_OWNER = 16,
    UPD_ID = 32,
};

enum WindowFlags : uint8_t {
    WF_MESSAGE_ONLY = 1,  // parent is HWND_MESSAGE: never top-level, never enumerated
};

enum Status : int32_t {
    ST_OK = 0,
    ST_NOT_FOUND = 1,
    ST_FULL = 2,
    ST_BAD_REQUEST = 3,
    ST_TAKEN = 4,
};

struct WindowInfo {
    uint16_t handle = 0;
    uint32_t pid = 0;
    uint32_t tid = 0;
    uint16_t parent = 0;
    uint16_t owner = 0;
    uint32_t style = 0;
    uint32_t exstyle = 0;
    uint8_t flags = 0;
    std::string cls;
    std::string title;
    uint32_t id = 0;  // a child window's control id
    bool top_level() const { return parent == 0 && !(flags & WF_MESSAGE_ONLY); }
};

// Handles 1 (HWND_BOTTOM) and 2 (the desktop window) and 0xffff
// (HWND_BROADCAST) are never given to a window.
constexpr uint32_t kFirstHandle = 3;
constexpr uint32_t kLastHandle = 0xfffe;
constexpr uint16_t kDesktopHandle = 2;

struct TableHeader {
    uint32_t magic;
    uint32_t cursor;  // the last handle given out
};
constexpr uint32_t kTableMagic = 0x5a524454;  // "TDRZ"
constexpr size_t kTableSlots = 65536;
constexpr size_t kTableBytes = 4096 + kTableSlots * 8;
constexpr size_t kTableSlotsOffset = 4096;

// Message-queue socket frames (thread to thread, across processes).
enum FrameKind : uint16_t {
    FK_POST = 1,    // posted message (hwnd 0: a thread message); extra = the poster's pointer, x low, y high
    FK_SEND = 2,    // sent message; a FK_REPLY with the same seq answers it
    FK_NOTIFY = 3,  // sent message without answer (SendNotifyMessage)
    FK_REPLY = 4,   // status: 0 handled, else no such window; lparam: the result
};

enum Marshal : uint16_t {
    MA_NONE = 0,
    MA_COPYDATA = 1,  // extra = dwData; payload = the bytes
    MA_STRING = 2,    // lparam points at a NUL-terminated string; payload = it, NUL included
    MA_GETTEXT = 3,   // wparam = buffer size; the reply's payload = the text, NUL included
    MA_BYTES = 4,     // lparam points at `extra` bytes, copied in (and back, for internal calls)
};

struct FrameHeader {
    uint32_t payload;
    uint16_t kind;
    uint16_t marshal;
    uint32_t seq;
    uint32_t hwnd;
    uint32_t msg;
    uint32_t status;
    uint64_t wparam;
    int64_t lparam;
    uint64_t extra;
};
static_assert(sizeof(FrameHeader) == 48, "frame header layout");

class Writer {
public:
    template <class T>
    void put(T v) {
        size_t o = buf.size();
        buf.resize(o + sizeof v);
        std::memcpy(buf.data() + o, &v, sizeof v);
    }
    void str(const std::string& s) {
        put<uint32_t>(static_cast<uint32_t>(s.size()));
        buf.append(s);
    }
    void info(const WindowInfo& w) {
        put(w.handle);
        put(w.pid);
        put(w.tid);
        put(w.parent);
        put(w.owner);
        put(w.style);
        put(w.exstyle);
        put(w.flags);
        str(w.cls);
        str(w.title);
        put(w.id);
    }
    std::string buf;
};

class Reader {
public:
    Reader(const char* p, size_t n) : p_(p), n_(n) {}
    template <class T>
    T get() {
        T v{};
        if (n_ - o_ < sizeof v) {
            bad_ = true;
            return v;
        }
        std::memcpy(&v, p_ + o_, sizeof v);
        o_ += sizeof v;
        return v;
    }
    std::string str() {
        uint32_t len = get<uint32_t>();
        if (bad_ || n_ - o_ < len) {
            bad_ = true;
            return {};
        }
        std::string s(p_ + o_, len);
        o_ += len;
        return s;
    }
    WindowInfo info() {
        WindowInfo w;
        w.handle = get<uint16_t>();
        w.pid = get<uint32_t>();
        w.tid = get<uint32_t>();
        w.parent = get<uint16_t>();
        w.owner = get<uint16_t>();
        w.style = get<uint32_t>();
        w.exstyle = get<uint32_t>();
        w.flags = get<uint8_t>();
        w.cls = str();
        w.title = str();
        w.id = get<uint32_t>();
        return w;
    }
    bool bad() const { return bad_; }

private:
    const char* p_;
    size_t n_;
    size_t o_ = 0;
    bool bad_ = false;
};

inline std::string socket_path(const std::string& session) { return session + "/desktop.sock"; }
inline std::string lock_path(const std::string& session) { return session + "/desktop.lock"; }
inline std::string table_path(const std::string& session) { return session + "/desktop.tab"; }
inline std::string atoms_path(const std::string& session) { return session + "/desktop.atoms"; }
inline std::string queue_dir(const std::string& session) { return session + "/t"; }
inline std::string queue_path(const std::string& session, uint32_t pid, uint32_t tid) {
    return queue_dir(session) + "/" + std::to_string(pid) + "." + std::to_string(tid);
}

// Windows-1252 letters fold to upper case: ASCII, the Latin-1 range and the
// few letter pairs of 0x80-0x9F.
inline unsigned char fold_1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xe0 && c <= 0xfe && c != 0xf7) return static_cast<unsigned char>(c - 32);
    switch (c) {
        case 0x9a: return 0x8a;
        case 0x9c: return 0x8c;
        case 0x9e: return 0x8e;
        case 0xff: return 0x9f;
        default: return c;
    }
}

inline bool equal_1252(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold_1252(static_cast<unsigned char>(a[i])) != fold_1252(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

inline std::string upper_1252(std::string s) {
    for (auto& c : s) c = static_cast<char>(fold_1252(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace zrm::desk
