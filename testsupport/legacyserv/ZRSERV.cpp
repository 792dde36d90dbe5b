// Stand-in of the legacy record server: records and global structures for
// the server modes that do not use the suite's own database layer.
//   ZRSERV -Embedding   automation "ZRServer.data.1": 1 add, 2 update, 3 read,
//                       4 delete a global structure; 6 record call; 7 the mode word
//   ZRSERV -RegServer   writes the automation registration and ends
//   ZRSERV              the window "ZRServ Windows Application", which takes the
//                       same requests as WM_COPYDATA (codes 0 and 2 to 8)
// The mode word comes from env ZRM_LEGACY_MODE_WORD (default 0).
// Every record call is appended to legacyserv.log in the session folder as
// "op keynumber datalength keylength key".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include <windows.h>

#include "GlobalStructStore.h"
#include "LegacyStore.h"
#include "zrplatform/automation.h"
#include "zrplatform/session.h"

using namespace zrm::automation;

namespace {
short mode_word() {
    const char* w = std::getenv("ZRM_LEGACY_MODE_WORD");
    return static_cast<short>(w ? std::atoi(w) : 0);
}

struct Shared {
    LegacyStore records;
    GlobalStructStore globals;
    std::ofstream log{zrm::session_dir() + "/legacyserv.log", std::ios::app};
};

bool byref_bytes(const Variant& v) { return v.vt == (VT_BYREF | VT_ARRAY | VT_UI1); }

class LegacyObject : public Object {
public:
    explicit LegacyObject(Shared& s) : s_(s) {}
    HRESULT Invoke(int32_t dispid, std::vector<Variant>& a, Variant& result, Exception& exc) override {
        auto h = [&](size_t i) { return static_cast<GlobalStructHandle>(a[i].i & 0xFFFF); };
        auto mismatch = [&] {
            exc.code = 131;
            exc.description = "byte array by reference expected";
            return DISP_E_EXCEPTION;
        };
        short r = 0;
        switch (dispid) {
        case 1:
            if (a.size() != 1 || !byref_bytes(a[0])) return mismatch();
            r = static_cast<short>(s_.globals.Add(a[0].bytes.data(), a[0].bytes.size()));
            break;
        case 2:
            if (a.size() != 2 || !byref_bytes(a[1])) return mismatch();
            r = static_cast<short>(s_.globals.Update(h(0), a[1].bytes.data(), a[1].bytes.size()));
            break;
        case 3:
            if (a.size() != 2 || !byref_bytes(a[1])) return mismatch();
            r = static_cast<short>(s_.globals.Get(h(0), a[1].bytes.data(), a[1].bytes.size()));
            break;
        case 4:
            if (a.size() != 1) return DISP_E_BADPARAMCOUNT;
            r = static_cast<short>(s_.globals.Delete(h(0)));
            break;
        case 6: {
            if (a.size() != 5 || !byref_bytes(a[1]) || !byref_bytes(a[2]) || !byref_bytes(a[3])) return mismatch();
            a[1].bytes.resize(LegacyStore::kPosLen);
            uint16_t len = static_cast<uint16_t>(a[2].bytes.size());
            r = s_.records.Call(static_cast<int16_t>(a[0].i), a[1].bytes.data(), a[2].bytes.data(), &len,
                                a[2].bytes.size(), a[3].bytes.data(), a[3].bytes.size(), static_cast<int16_t>(a[4].i));
            s_.log << s_.records.Log().back() << '\n';
            s_.log.flush();
            break;
        }
        case 7:
            r = mode_word();
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        result = Variant::I2(r);
        return S_OK;
    }

private:
    Shared& s_;
};
// ---- the window road ----
Shared* g_shared = nullptr;

WORD word_at(const uint8_t* p, size_t off) {
    WORD w;
    std::memcpy(&w, p + off, 2);
    return w;
}

void reply(HWND self, HWND client, unsigned code, std::vector<uint8_t>& rec) {
    COPYDATASTRUCT cds{code, static_cast<DWORD>(rec.size()), rec.data()};
    SendMessage(client, WM_COPYDATA, reinterpret_cast<WPARAM>(self), reinterpret_cast<LPARAM>(&cds));
}

LRESULT CALLBACK ServerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COPYDATA) return DefWindowProc(hwnd, msg, wParam, lParam);
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const auto* in = static_cast<const uint8_t*>(cds->lpData);
    size_t len = cds->cbData;
    HWND client = reinterpret_cast<HWND>(wParam);
    auto& globals = g_shared->globals;
    switch (cds->dwData) {
    case 0: {
        if (len < 18) return 0;
        size_t plen = word_at(in, 6), doff = word_at(in, 8), dlen = word_at(in, 10), koff = word_at(in, 12),
               klen = word_at(in, 14);
        if (18 + std::max({word_at(in, 4) + plen, doff + dlen, koff + klen}) > len || plen < LegacyStore::kPosLen) return 0;
        std::vector<uint8_t> rec(in, in + len);
        uint8_t* payload = rec.data() + 18;
        uint16_t got = static_cast<uint16_t>(dlen);
        int16_t st = g_shared->records.Call(static_cast<int16_t>(word_at(in, 2)), payload + word_at(in, 4),
                                            payload + doff, &got, dlen, payload + koff, klen,
                                            static_cast<int16_t>(word_at(in, 16)));
        g_shared->log << g_shared->records.Log().back() << '\n';
        g_shared->log.flush();
        std::memcpy(rec.data(), &st, 2);
        std::memcpy(rec.data() + 10, &got, 2);
        reply(hwnd, client, 0, rec);
        return 0;
    }
    case 2:
        return globals.Add(in + 18, std::min<size_t>(word_at(in, 0), len - 18));
    case 3:
        return globals.Update(word_at(in, 0), in + 18, std::min<size_t>(word_at(in, 2), len - 18));
    case 4: {
        std::vector<uint8_t> rec(18 + word_at(in, 2), 0);
        int st = globals.Get(word_at(in, 0), rec.data() + 18, rec.size() - 18);
        if (st == 0) reply(hwnd, client, 4, rec);
        return st;
    }
    case 5:
        return globals.Delete(word_at(in, 0));
    case 6:
        return mode_word();
    case 7:
    case 8:
        return 1;
    }
    return 0;
}

int run_window(Shared& shared) {
    g_shared = &shared;
    WNDCLASS wc{};
    wc.lpfnWndProc = ServerProc;
    wc.lpszClassName = "ZRServ";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "ZRServ", "ZRServ Windows Application", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return 1;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> ids{"ZRServer.data.1"};
    bool embedding = argc > 1 && IsEmbeddingSwitch(argv[1]);
    bool reg = argc > 1 && (strcasecmp(argv[1], "-RegServer") == 0 || strcasecmp(argv[1], "/RegServer") == 0);
    if (!embedding && !reg) {
        Shared shared;
        return run_window(shared);
    }
    if (reg) {
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return 1;
        return Server::Register(ids, std::string(self, static_cast<size_t>(n))) ? 0 : 1;
    }
    Shared shared;
    Server server([&shared] { return std::make_unique<LegacyObject>(shared); });
    if (!server.Listen(ids)) return 0;
    server.Run(true);
    return 0;
}
