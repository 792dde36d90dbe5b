// Mode 2: requests to the legacy server's window by WM_COPYDATA, from a
// hidden client window of the library.
#include <windows.h>

#include <cstring>
#include <vector>

#include "ServerLink.h"
#include "Trace.h"
#include "ZR32.h"

namespace zr32 {

namespace {
// Carries requests to the legacy server as WM_COPYDATA messages and gathers what it sends back. A
// request has two results: the server's return value for the message, and optional data that it
// sends to the hidden client window, where ClientProc stores it for Answer. Create must have made
// that window first, or Request reports the call as undelivered. The request and answer buffers
// are shared by all callers and no lock is taken here, so a request and the reading of its answer
// must not be mixed with another.
constexpr const char* kServerTitle = "ZRServ Windows Application";
constexpr const char* kClientClass = "CWMCopyZRServerClient";
constexpr const char* kClientTitle = "WMCopyZRServerClient";
constexpr unsigned kRecordCall = 0, kHello = 7, kGoodbye = 8;
constexpr size_t kHeader = 18, kPosLen = 128;

HWND g_client = nullptr;
std::vector<unsigned char> g_request;  // grows, never shrinks
std::vector<unsigned char> g_answer;
// The length of the last answer. The buffer itself only grows, so its size may be larger and the
// bytes beyond this length are left from earlier answers.
size_t g_answer_len = 0;
bool g_answered = false;

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The sender's data is valid only while this message is handled, so it is copied.
        if (cds->cbData > g_answer.size()) g_answer.resize(cds->cbData);
        if (cds->cbData) std::memcpy(g_answer.data(), cds->lpData, cds->cbData);
        g_answer_len = cds->cbData;
        g_answered = true;
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Looked up for each request, so a server started again under the same title is found.
HWND server_window() { return FindWindow(nullptr, kServerTitle); }

WORD word_at(const unsigned char* p, size_t off) {
    WORD w;
    std::memcpy(&w, p + off, 2);
    return w;
}

void put_word(unsigned char* p, size_t off, WORD w) { std::memcpy(p + off, &w, 2); }

// Says goodbye when the library goes.
struct Goodbye {
    ~Goodbye() {
        // Without a client window there was no hello, so no goodbye is sent. The window is
        // destroyed last because Request needs it as the sender.
        if (g_client && IsWindow(g_client)) {
            bool delivered;
            LegacyWindowLink::Instance().Request(kGoodbye, nullptr, 0, delivered);
            DestroyWindow(g_client);
        }
    }
} g_goodbye;
}  // namespace

LegacyWindowLink& LegacyWindowLink::Instance() {
    static LegacyWindowLink link;
    return link;
}

bool LegacyWindowLink::Create() {
    if (g_client && IsWindow(g_client)) return true;
    WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = kClientClass;
    // The result is not checked: when the window is made a second time the class already exists,
    // and registering it fails harmlessly.
    RegisterClass(&wc);
    HWND server = server_window();
    if (!server) {
        // The legacy server is started hidden and waited for.
        char cmd[] = "ZRSERV.EXE";
        if (TeskWinExec(cmd, SW_HIDE) < 32) return false;
        server = server_window();
        if (!server) return false;
    }
    g_client = CreateWindowEx(0, kClientClass, kClientTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!g_client) return false;
    ShowWindow(g_client, SW_HIDE);
    bool delivered;
    // The hello needs g_client as its sender, so it comes after the window. Its delivery does not
    // affect the result of Create.
    Request(kHello, nullptr, 0, delivered);
    return true;
}

long LegacyWindowLink::Request(unsigned code, const void* record, size_t len, bool& delivered) {
    delivered = false;
    if (len > g_request.size()) g_request.resize(len);
    if (len) std::memcpy(g_request.data(), record, len);
    // These are the codes whose callers go on to read Answer. The flag is cleared before sending
    // because the answer arrives while the send is still waiting; after other codes an older
    // answer stays readable.
    if (code == kRecordCall || code == 4) g_answered = false;
    HWND server = server_window();
    if (!server || !g_client) return 0;
    COPYDATASTRUCT cds{code, static_cast<DWORD>(len), len ? g_request.data() : nullptr};
    DWORD_PTR answer = 0;
    // A server that has gone away meanwhile makes the request undelivered.
    if (!SendMessageTimeout(server, WM_COPYDATA, reinterpret_cast<WPARAM>(g_client), reinterpret_cast<LPARAM>(&cds),
                            SMTO_NORMAL, 30000, &answer))
        return 0;
    delivered = true;
    return static_cast<long>(answer);
}

const unsigned char* LegacyWindowLink::Answer(size_t& len) const {
    len = g_answered ? g_answer_len : 0;
    return g_answered ? g_answer.data() : nullptr;
}

// Packs a position block, data and key into one record and unpacks the server's answer into the
// same buffers. pos must point to 128 bytes, since it is read without a test. The result is the
// answer's first word, or -1 when memory, delivery or a full header is lacking.
short LegacyWindowLink::RecordCall(short op, void* pos, void* data, unsigned short* dataLen, void* key, short keyLen,
                                   short keyNo) {
    size_t dlen = data ? *dataLen : 0, klen = key && keyLen > 0 ? static_cast<size_t>(keyLen) : 0;
    std::vector<unsigned char> rec;
    try {
        rec.assign(kHeader + kPosLen + dlen + klen, 0);
    } catch (...) {
        return -1;
    }
    put_word(rec.data(), 2, static_cast<WORD>(op));
    put_word(rec.data(), 4, 0);
    // Offset and length words come in pairs, and offsets count from the end of the header. With
    // 100 bytes of data and a key of 10, the position is at 0, the data at 128 and the key at 228,
    // in a record of 256 bytes.
    put_word(rec.data(), 6, kPosLen);
    put_word(rec.data(), 8, kPosLen);
    put_word(rec.data(), 10, static_cast<WORD>(dlen));
    put_word(rec.data(), 12, static_cast<WORD>(kPosLen + dlen));
    put_word(rec.data(), 14, static_cast<WORD>(klen));
    put_word(rec.data(), 16, static_cast<WORD>(keyNo));
    std::memcpy(rec.data() + kHeader, pos, kPosLen);
    if (dlen) std::memcpy(rec.data() + kHeader + kPosLen, data, dlen);
    if (klen) std::memcpy(rec.data() + kHeader + kPosLen + dlen, key, klen);
    bool delivered;
    Request(kRecordCall, rec.data(), rec.size(), delivered);
    size_t got = 0;
    const unsigned char* ans = Answer(got);
    if (!delivered || !ans || got < kHeader) return -1;
    // Copy back what the answer holds, never past the caller's buffers.
    auto copy_back = [&](size_t off_at, size_t len_at, void* dst, size_t cap) -> size_t {
        size_t off = word_at(ans, off_at), n = word_at(ans, len_at);
        // A part said to start beyond the received bytes is skipped and counts as length 0.
        if (kHeader + off >= got) return 0;
        n = std::min({n, cap, got - kHeader - off});
        if (dst && n) std::memcpy(dst, ans + kHeader + off, n);
        return word_at(ans, len_at);
    };
    copy_back(4, 6, pos, kPosLen);
    size_t answered_len = copy_back(8, 10, data, dlen);
    copy_back(12, 14, key, klen);
    // The caller is never told of more than its buffer holds: room for 100 and an answered length
    // of 150 gives 100.
    if (data) *dataLen = static_cast<unsigned short>(std::min(answered_len, dlen));
    return static_cast<short>(word_at(ans, 0));
}

void ResetTimeZone() {
    _putenv("TZ=");
    // Must follow the change of TZ, as this call is what makes the runtime read the variable
    // again.
    _tzset();
}

}  // namespace zr32
