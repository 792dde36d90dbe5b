// Stand-in of the legacy record server: records and global structures for
// the server modes that do not use the suite's own database layer.
//   automation "ZRServer.data.1": 1 add, 2 update, 3 read, 4 delete a global
//   structure; 6 record call; 7 the suite mode word (env ZRM_LEGACY_MODE_WORD).
// Every record call is appended to legacyserv.log in the session folder as
// "op keynumber datalength keylength key".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "GlobalStructStore.h"
#include "LegacyStore.h"
#include "zrplatform/automation.h"
#include "zrplatform/session.h"

using namespace zrm::automation;

namespace {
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
        case 7: {
            const char* w = std::getenv("ZRM_LEGACY_MODE_WORD");
            r = static_cast<short>(w ? std::atoi(w) : 0);
            break;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        result = Variant::I2(r);
        return S_OK;
    }

private:
    Shared& s_;
};
}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> ids{"ZRServer.data.1"};
    bool embedding = argc > 1 && IsEmbeddingSwitch(argv[1]);
    if (!embedding) {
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
