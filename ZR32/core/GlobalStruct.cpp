// The global-structure client: blocks in the store of the mode's server.
#include "GlobalStruct.h"

#include <cstring>
#include <vector>

#include "CritSect.h"
#include "DbTypes.h"
#include "ServerLink.h"
#include "ServerModes.h"

using zrm::automation::Variant;

namespace {

// Keeps blocks of bytes under handles on a server, sending each call by the route that
// zr32::ServerMode() names at that moment. Modes 0 and 1 become automation calls with ids from a
// table, mode 2 becomes a window request with an 18-byte header, and other modes end without a
// server call. The functions ending in C take this one lock and, apart from the mode 0 path of
// ZRGlobalReadStructC, do their work through the plain functions. Those take no lock themselves,
// so a direct call to one is not held off by a locked call on another thread.
CCritSect g_global_lock;

// Dispatch ids of the two automation servers.
struct DispIds {
    int add, update, read, del;
};
// The values stand in the order add, update, read, del. Update and read are swapped between the
// two servers, 3 and 2 here against 2 and 3 below, so using the wrong table would turn a read into
// an update.
constexpr DispIds kZRServ32{1, 3, 2, 4};
constexpr DispIds kLegacy{1, 2, 3, 4};

// Every mode but 0 gets the legacy table, so callers test for mode 0 or 1 first.
const DispIds& ids(short mode) { return mode == 0 ? kZRServ32 : kLegacy; }

// Copies the caller's bytes into the array. Null data gives an empty array, whatever len says.
Variant bytes_over(const void* data, WORD len) {
    auto* p = static_cast<const uint8_t*>(data);
    return Variant::Bytes(p ? std::vector<uint8_t>(p, p + len) : std::vector<uint8_t>(), true);
}

// The caller chooses what stands for failure: 0 when adding, where the result is a handle, and 1
// where it is a status. A missing link and a call that does not return S_OK look the same to it.
short invoke(short mode, int dispid, std::vector<Variant>& args, short failed) {
    auto* link = zr32::AutomationLink(mode);
    Variant r;
    if (!link || link->Invoke(dispid, args, &r) != S_OK) return failed;
    return static_cast<short>(r.i);
}

// The record of the mode-2 requests: an 18-byte header, then the data.
std::vector<uint8_t> request(WORD w0, WORD w2, const void* data, size_t len) {
    // The zero fill covers header bytes 4 to 17, and also the data part when no data is given. A
    // block of 10 bytes makes a record of 28 with the data at offset 18.
    std::vector<uint8_t> rec(18 + len, 0);
    std::memcpy(rec.data(), &w0, 2);
    std::memcpy(rec.data() + 2, &w2, 2);
    if (data && len) std::memcpy(rec.data() + 18, data, len);
    return rec;
}

}  // namespace

extern "C" GlobalStructHandle ZRGlobalAddStruct(const void* data, WORD length) {
    short mode = zr32::ServerMode();
    if (mode == 0 || mode == 1) {
        std::vector<Variant> args{bytes_over(data, length)};
        return static_cast<GlobalStructHandle>(invoke(mode, ids(mode).add, args, 0));
    }
    if (mode == 2) {
        // There is no handle yet, so the length takes the first word; update and read put the
        // handle there and the length second.
        auto rec = request(length, 0, data, length);
        bool delivered = false;
        long answer = zr32::LegacyWindowLink::Instance().Request(2, rec.data(), rec.size(), delivered);
        return delivered ? static_cast<GlobalStructHandle>(answer) : 0;
    }
    return static_cast<GlobalStructHandle>(zr32::NotServed(mode));
}

extern "C" short ZRGlobalUpdateStruct(GlobalStructHandle handle, const void* data, WORD length) {
    short mode = zr32::ServerMode();
    if (mode == 0 || mode == 1) {
        // The handle travels as a signed 16-bit value with its bits unchanged: 0x9C40 is sent as
        // -25536.
        std::vector<Variant> args{Variant::I2(static_cast<int16_t>(handle)), bytes_over(data, length)};
        return invoke(mode, ids(mode).update, args, 1);
    }
    if (mode == 2) {
        auto rec = request(handle, length, data, length);
        bool delivered = false;
        long answer = zr32::LegacyWindowLink::Instance().Request(3, rec.data(), rec.size(), delivered);
        return delivered ? static_cast<short>(answer) : 1;
    }
    return zr32::NotServed(mode);
}

extern "C" short ZRGlobalGetStruct(GlobalStructHandle handle, void* buffer, WORD length) {
    short mode = zr32::ServerMode();
    if (mode == 0 || mode == 1) {
        // Mode 0 reads into a new array, so the bytes past the block are zeros.
        std::vector<Variant> args{Variant::I2(static_cast<int16_t>(handle)),
                                  mode == 0 ? Variant::Bytes(std::vector<uint8_t>(length), true)
                                            : bytes_over(buffer, length)};
        auto* link = zr32::AutomationLink(mode);
        Variant r;
        if (!link || link->Invoke(ids(mode).read, args, &r) != S_OK) return 1;
        // The buffer is written only on status 0, and never past either size: with length 100 and
        // an array of 60 bytes, 60 are copied and the rest of the buffer stays as it was.
        if (r.i == 0) std::memcpy(buffer, args[1].bytes.data(), std::min<size_t>(length, args[1].bytes.size()));
        return static_cast<short>(r.i);
    }
    if (mode == 2) {
        // Null data with a length sends that many zero bytes after the header.
        auto rec = request(handle, length, nullptr, length);
        bool delivered = false;
        auto& link = zr32::LegacyWindowLink::Instance();
        long answer = link.Request(4, rec.data(), rec.size(), delivered);
        size_t got = 0;
        // Request forgets the previous answer for code 4, so what is found here arrived during
        // this very request.
        const unsigned char* ans = link.Answer(got);
        if (!delivered || !ans) return 1;
        // The answer carries an 18-byte header as well: 118 bytes received hold 100 of data, of
        // which a length of 64 takes the first 64.
        if (got > 18) std::memcpy(buffer, ans + 18, std::min<size_t>(length, got - 18));
        return static_cast<short>(answer);
    }
    return zr32::NotServed(mode);
}

extern "C" short ZRGlobalDeleteStruct(GlobalStructHandle handle) {
    short mode = zr32::ServerMode();
    if (mode == 0 || mode == 1) {
        std::vector<Variant> args{Variant::I2(static_cast<int16_t>(handle))};
        return invoke(mode, ids(mode).del, args, 1);
    }
    if (mode == 2) {
        auto rec = request(handle, 0, nullptr, 0);
        bool delivered = false;
        long answer = zr32::LegacyWindowLink::Instance().Request(5, rec.data(), rec.size(), delivered);
        return delivered ? static_cast<short>(answer) : 1;
    }
    return zr32::NotServed(mode);
}

extern "C" GlobalStructHandle ZRGlobalAddStructC(const void* data, WORD length) {
    CCritSectLock lock(g_global_lock);
    return ZRGlobalAddStruct(data, length);
}
extern "C" short ZRGlobalUpdateStructC(GlobalStructHandle handle, const void* data, WORD length) {
    CCritSectLock lock(g_global_lock);
    return ZRGlobalUpdateStruct(handle, data, length);
}
extern "C" short ZRGlobalGetStructC(GlobalStructHandle handle, void* buffer, WORD length) {
    CCritSectLock lock(g_global_lock);
    return ZRGlobalGetStruct(handle, buffer, length);
}
extern "C" short ZRGlobalDeleteStructC(GlobalStructHandle handle) {
    CCritSectLock lock(g_global_lock);
    return ZRGlobalDeleteStruct(handle);
}

// Returns a count where ZRGlobalGetStruct returns a status. In mode 0 the server's own number is
// passed on, negative meaning failure and leaving the buffer alone; in the other modes success
// gives the requested length and failure -1.
extern "C" int32_t ZRGlobalReadStructC(GlobalStructHandle handle, void* buffer, WORD length) {
    CCritSectLock lock(g_global_lock);
    if (zr32::ServerMode() != 0) return ZRGlobalGetStruct(handle, buffer, length) == 0 ? length : -1;
    auto* link = zr32::AutomationLink(0);
    std::vector<Variant> args{Variant::I2(static_cast<int16_t>(handle)), Variant::Bytes(std::vector<uint8_t>(length), true)};
    Variant r;
    if (!link || link->Invoke(5, args, &r) != S_OK) return -1;
    if (r.i >= 0) std::memcpy(buffer, args[1].bytes.data(), std::min<size_t>(length, args[1].bytes.size()));
    return static_cast<int32_t>(r.i);
}

extern "C" int TeskZRMmMode(void) {
    short mode = zr32::ServerMode();
    if (mode == 0) return 0;
    if (mode == 1) {
        std::vector<Variant> none;
        return invoke(1, 7, none, 0);
    }
    if (mode == 2) {
        bool delivered = false;
        long answer = zr32::LegacyWindowLink::Instance().Request(6, nullptr, 0, delivered);
        return delivered ? static_cast<int>(answer) : 0;
    }
    // NotServed is called for its effect alone here; its result is dropped and the caller gets 0.
    if (mode < 0) {
        zr32::NotServed(mode);
        return 0;
    }
    return DbStatusNoServer;
}
