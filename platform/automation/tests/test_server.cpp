// A small automation server for the tests: ProgID "ZrTest.Object".
//   1 Echo(x) -> x            2 Fill(byref bytes) -> 0, every byte 0x5A
//   3 Fail() -> exception 131 4 Pid() -> the server's pid
//   5 Count() -> calls served on this connection so far
#include <unistd.h>

#include <cstring>

#include "zrplatform/automation.h"

using namespace zrm::automation;

namespace {
// The factory in main makes these objects, one per connection, so the call count of one client
// never mixes with another's.
class TestObject : public Object {
public:
    HRESULT Invoke(int32_t dispid, std::vector<Variant>& args, Variant& result, Exception& exc) override {
        // Counted before the switch, so failed and unknown calls count too, and Count includes
        // itself: Pid, Echo, Count answers 3.
        ++calls_;
        switch (dispid) {
        case 1:
            if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
            result = args[0];
            return S_OK;
        case 2:
            // The type must match exactly: a byte array without VT_BYREF raises 131, since its
            // caller would never see the fill.
            if (args.size() != 1 || args[0].vt != (VT_BYREF | VT_ARRAY | VT_UI1)) {
                exc.code = 131;
                exc.description = "byte array by reference expected";
                return DISP_E_EXCEPTION;
            }
            // Fills the caller's argument in place. An empty vector may have a null data(), which
            // memset must not get even for zero bytes.
            if (!args[0].bytes.empty()) std::memset(args[0].bytes.data(), 0x5A, args[0].bytes.size());
            result = Variant::I2(0);
            return S_OK;
        case 3:
            exc.code = 131;
            exc.source = "ZrTest";
            exc.description = "raised on purpose";
            return DISP_E_EXCEPTION;
        case 4:
            result = Variant::I4(static_cast<int32_t>(getpid()));
            return S_OK;
        case 5:
            result = Variant::I4(calls_);
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    int calls_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
    bool embedding = argc > 1 && IsEmbeddingSwitch(argv[1]);
    Server server([] { return std::make_unique<TestObject>(); });
    // Fails when another server already holds the name; the process then exits with 3 without
    // serving.
    if (!server.Listen({"ZrTest.Object", "ZrTest.Object.1"})) return 3;
    server.Run(embedding);
    return 0;
}
