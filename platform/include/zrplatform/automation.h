// Automation: out-of-process servers reached by ProgID, called by dispatch id.
//
// A server program registers the ProgIDs it serves; a client asking for a
// ProgID gets a connection to the running server of the session, or the
// server is started first ("-Embedding") and waited for. Calls carry integers,
// strings and byte arrays, by value or by reference; by-reference arguments
// come back changed. Each client connection is one object of the server;
// the server serves one call at a time.
//
// Files in the session folder:
//   automation/<ProgID>.sock      the running server's socket
//   automation/<ProgID>.lock      taken while a client starts the server
//   automation.reg                "ProgID=executable" lines written by servers
// A ProgID that is not registered is served by the program folder's
// executable named like its first component ("ZRServ32.Document" -> ZRServ32).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zrplatform/base.h"

// Variant kinds (the numbers of the automation type system).
enum : uint16_t {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

#ifndef S_OK
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009L)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)
#define RPC_E_DISCONNECTED ((HRESULT)0x80010108L)
#define RPC_E_TIMEOUT ((HRESULT)0x8001011FL)
#define CO_E_SERVER_EXEC_FAILURE ((HRESULT)0x80080005L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

namespace zrm::automation {

// One argument or result. `vt` is the full kind including VT_BYREF/VT_ARRAY;
// integers live in `i`, strings (Windows-1252 bytes) in `str`, byte arrays in `bytes`.
struct Variant {
    uint16_t vt = VT_EMPTY;
    int64_t i = 0;
    std::string str;
    std::vector<uint8_t> bytes;

    static Variant I2(int16_t v) { Variant x; x.vt = VT_I2; x.i = v; return x; }
    static Variant I4(int32_t v) { Variant x; x.vt = VT_I4; x.i = v; return x; }
    static Variant UI2(uint16_t v) { Variant x; x.vt = VT_UI2; x.i = v; return x; }
    static Variant Str(std::string s) { Variant x; x.vt = VT_BSTR; x.str = std::move(s); return x; }
    // A byte array by value, or by reference (VT_BYREF|VT_ARRAY|VT_UI1).
    static Variant Bytes(std::vector<uint8_t> b, bool byref) {
        Variant x;
        x.vt = static_cast<uint16_t>(VT_ARRAY | VT_UI1 | (byref ? VT_BYREF : 0));
        x.bytes = std::move(b);
        return x;
    }
    bool is_byref() const { return (vt & VT_BYREF) != 0; }
};

// An automation exception raised by a server method.
struct Exception {
    uint16_t code = 0;            // the method's error code (wCode)
    std::string source;
    std::string description;
};

// ---- client ----
class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Connects to the server of `progid`, starting it when it does not run
    // (a time-out of 0 only connects to a running server).
    // S_OK, REGDB_E_CLASSNOTREG (no executable), CO_E_SERVER_EXEC_FAILURE.
    HRESULT Create(const std::string& progid, DWORD start_timeout_ms = 10000);
    bool connected() const;
    void Release();

    // Calls method `dispid`. By-reference arguments in `args` are replaced by
    // what the server left in them. A server exception answers
    // DISP_E_EXCEPTION and fills `exc`; a lost server RPC_E_DISCONNECTED; a
    // server that does not answer within server_reply_timeout_ms()
    // RPC_E_TIMEOUT: the connection stays, and the next call first reads the
    // late answer. connected() is false once the server has ended; whoever
    // holds the client then calls Create again to reach a server.
    HRESULT Invoke(int32_t dispid, std::vector<Variant>& args, Variant* result, Exception* exc = nullptr);

private:
    int fd_ = -1;
    std::string progid_;
    unsigned stale_ = 0;  // answers owed to calls whose wait ran out
    std::string in_;      // the start of an answer read so far
};

// ---- server ----
// An object serving one client connection.
class Object {
public:
    virtual ~Object() = default;
    // Fills `result` or raises an exception (return DISP_E_EXCEPTION with `exc` set).
    virtual HRESULT Invoke(int32_t dispid, std::vector<Variant>& args, Variant& result, Exception& exc) = 0;
};

class Server {
public:
    // `factory` makes one object per connecting client.
    explicit Server(std::function<std::unique_ptr<Object>()> factory);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Claims the ProgIDs in this session (false when another instance already
    // serves one of them: single instance).
    bool Listen(const std::vector<std::string>& progids);
    // Writes "ProgID=executable" for each ProgID into the session's registration file.
    static bool Register(const std::vector<std::string>& progids, const std::string& executable);

    // Descriptor that becomes readable when there is work; for a message loop.
    int fd() const;
    // Serves what is pending, waiting at most `timeout_ms` (-1: until something
    // arrives). One call at a time, in the calling thread.
    void Poll(int timeout_ms);
    // Serves until Stop(), or until the last client has gone when `exit_when_unused`.
    void Run(bool exit_when_unused);
    void Stop();
    size_t client_count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True when the command line asks the program to serve automation clients.
bool IsEmbeddingSwitch(const char* arg);

}  // namespace zrm::automation

// OLE of a thread: automation needs no set-up of its own, so this only counts
// the calls (S_OK the first time, S_FALSE when the thread had it already).
inline int& OleThreadCount() {
    thread_local int count = 0;
    return count;
}
inline HRESULT OleInitialize(void*) { return OleThreadCount()++ == 0 ? S_OK : S_FALSE; }
inline void OleUninitialize() {
    if (OleThreadCount() > 0) --OleThreadCount();
}
