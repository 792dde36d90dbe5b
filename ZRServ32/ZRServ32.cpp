#include "ZRServ32.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using zrm::automation::Exception;
using zrm::automation::Variant;

namespace {
constexpr uint16_t kByteArrayByRef = VT_BYREF | VT_ARRAY | VT_UI1;

bool is_byte_array_by_ref(const Variant& v) { return v.vt == kByteArrayByRef; }

struct TypeMismatch {};

GlobalStructHandle handle_arg(const Variant& v) { return static_cast<GlobalStructHandle>(v.i & 0xFFFF); }
}  // namespace

std::string CMainFrame::AllocatedHandlesText() const {
    char text[64];
    std::snprintf(text, sizeof text, IDS_ALLOCATED_HANDLES_FMT, static_cast<int>(m_store.CountAllocated()));
    return text;
}

HWND CMainFrame::Create() {
    WNDCLASS wc{};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "ZRServ32 Frame";
    RegisterClass(&wc);
    HMENU analyze = CreatePopupMenu();
    AppendMenu(analyze, MF_STRING, ID_ANALYZE_ALLOCATED, "Allocated memory handles");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(analyze), "Analyze");
    HWND hwnd = CreateWindowEx(0, "ZRServ32 Frame", "ZRServ32", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400,
                               300, nullptr, bar, nullptr, this);
    if (!hwnd) return nullptr;
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

LRESULT CALLBACK CMainFrame::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* frame = reinterpret_cast<CMainFrame*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == ID_ANALYZE_ALLOCATED && frame) {
            MessageBox(hwnd, frame->AllocatedHandlesText().c_str(), "ZRServ32", MB_OK);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

short CZRServ32Doc::GlobalAddStruct(Variant& data) {
    if (!is_byte_array_by_ref(data)) throw TypeMismatch{};
    return static_cast<short>(m_frame.Store().Add(data.bytes.data(), data.bytes.size()));
}

short CZRServ32Doc::GlobalGetStruct(short handle, Variant& buffer) {
    if (!is_byte_array_by_ref(buffer)) throw TypeMismatch{};
    return static_cast<short>(
        m_frame.Store().Get(static_cast<GlobalStructHandle>(handle), buffer.bytes.data(), buffer.bytes.size()));
}

short CZRServ32Doc::GlobalUpdateStruct(short handle, Variant& data) {
    if (!is_byte_array_by_ref(data)) throw TypeMismatch{};
    return static_cast<short>(
        m_frame.Store().Update(static_cast<GlobalStructHandle>(handle), data.bytes.data(), data.bytes.size()));
}

short CZRServ32Doc::GlobalDeleteStruct(short handle) {
    return static_cast<short>(m_frame.Store().Delete(static_cast<GlobalStructHandle>(handle)));
}

HRESULT CZRServ32Doc::Invoke(int32_t dispid, std::vector<Variant>& args, Variant& result, Exception& exc) {
    static const size_t argc_of[] = {0, 1, 2, 2, 1};
    if (dispid < DISPID_GLOBALADDSTRUCT || dispid > DISPID_GLOBALDELETESTRUCT) return DISP_E_MEMBERNOTFOUND;
    if (args.size() != argc_of[dispid]) return DISP_E_BADPARAMCOUNT;
    try {
        short r = 0;
        switch (dispid) {
        case DISPID_GLOBALADDSTRUCT: r = GlobalAddStruct(args[0]); break;
        case DISPID_GLOBALGETSTRUCT: r = GlobalGetStruct(static_cast<short>(handle_arg(args[0])), args[1]); break;
        case DISPID_GLOBALUPDATESTRUCT: r = GlobalUpdateStruct(static_cast<short>(handle_arg(args[0])), args[1]); break;
        case DISPID_GLOBALDELETESTRUCT: r = GlobalDeleteStruct(static_cast<short>(handle_arg(args[0]))); break;
        }
        result = Variant::I2(r);
        return S_OK;
    } catch (const TypeMismatch&) {
        exc.code = IDS_TYPE_MISMATCH;
        exc.source = "ZRServ32";
        exc.description = IDS_TYPE_MISMATCH_TEXT;
        return DISP_E_EXCEPTION;
    }
}

int CZRServ32App::Run(int argc, char** argv) {
    bool embedding = argc > 1 && zrm::automation::IsEmbeddingSwitch(argv[1]);
    bool debug = argc > 1 && strncasecmp(argv[1], "debug", 5) == 0;

    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]);
    if (!embedding && !debug) {
        // Started by hand: write the registration and end.
        return zrm::automation::Server::Register(ZRServ32ProgIds(), exe) ? 0 : 1;
    }

    CMainFrame frame;
    zrm::automation::Server server([&frame] { return std::make_unique<CZRServ32Doc>(frame); });
    if (!server.Listen(ZRServ32ProgIds())) {
        // Single instance: another server already serves this session.
        return 0;
    }
    if (!debug) {
        // Started for clients, the server ends with the last of them (and its
        // store with it).
        server.Run(true);
        return 0;
    }
    // Debug mode: the main window is shown and the server keeps serving
    // until the window is closed.
    if (!frame.Create()) return 1;
    for (;;) {
        server.Poll(10);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) return 0;
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
}

int main(int argc, char** argv) {
    CZRServ32App app;
    return app.Run(argc, argv);
}
