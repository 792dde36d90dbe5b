/*
 * Serves one block store to automation clients. InitInstance picks one of three ways to run:
 * register and end, serve without a window, or serve beside a visible frame. A client call enters
 * through Invoke, which checks id and argument count, passes the arguments to the matching Global
 * method and wraps its answer in a Variant. The documents only refer to the frame that owns the
 * store, so the frame has to outlive the server.
 */
#include "ZRServ32.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using zrm::automation::Exception;
using zrm::automation::Variant;

namespace {
constexpr uint16_t kByteArrayByRef = VT_BYREF | VT_ARRAY | VT_UI1;

// The whole type word has to match, so a byte array passed by value is refused just like a number
// or a string.
bool is_byte_array_by_ref(const Variant& v) { return v.vt == kByteArrayByRef; }

struct TypeMismatch {};

// Keeps the low 16 bits: handle 40000 travels as the short -25536 and becomes 40000 again here.
GlobalStructHandle handle_arg(const Variant& v) { return static_cast<GlobalStructHandle>(v.i & 0xFFFF); }
}  // namespace

std::string CMainFrame::AllocatedHandlesText() const {
    char text[64];
    std::snprintf(text, sizeof text, IDS_ALLOCATED_HANDLES_FMT, static_cast<int>(m_store.CountAllocated()));
    return text;
}

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_COMMAND(ID_ANALYZE_ALLOCATED, OnAnalyzeAllocated)
END_MESSAGE_MAP()

void CMainFrame::OnAnalyzeAllocated() { MessageBox(AllocatedHandlesText().c_str(), "ZRServ32", MB_OK); }

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    WNDCLASS wc{};
    // The class is registered once under a fixed name, by which the window can be found.
    // AfxWndProc as its procedure brings messages to the message map.
    if (!GetClassInfo(AfxGetInstanceHandle(), "ZRServ32 Frame", &wc)) {
        wc.lpfnWndProc = AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = "ZRServ32 Frame";
        RegisterClass(&wc);
    }
    cs.lpszClass = "ZRServ32 Frame";
    return CMDIFrameWnd::PreCreateWindow(cs);
}

short CZRServ32Doc::GlobalAddStruct(Variant& data) {
    if (!is_byte_array_by_ref(data)) throw TypeMismatch{};
    // A handle above 32767 turns negative in the short; 0 still means that nothing was stored.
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

int32_t CZRServ32Doc::GlobalReadStruct(short handle, Variant& buffer) {
    if (!is_byte_array_by_ref(buffer)) throw TypeMismatch{};
    const auto h = static_cast<GlobalStructHandle>(handle);
    // A short buffer is no error: 3 bytes offered for a 5-byte block are filled, and the answer is
    // 5.
    if (m_frame.Store().Get(h, buffer.bytes.data(), buffer.bytes.size()) != 0) return -1;
    return static_cast<int32_t>(m_frame.Store().BlockLength(h));
}

HRESULT CZRServ32Doc::Invoke(int32_t dispid, std::vector<Variant>& args, Variant& result, Exception& exc) {
    // Indexed by dispatch id, with a filler at 0 because the ids start at 1. The range check has
    // to come before the lookup.
    static const size_t argc_of[] = {0, 1, 2, 2, 1, 2};
    if (dispid < DISPID_GLOBALADDSTRUCT || dispid > DISPID_GLOBALREADSTRUCT) return DISP_E_MEMBERNOTFOUND;
    if (args.size() != argc_of[dispid]) return DISP_E_BADPARAMCOUNT;
    try {
        short r = 0;
        switch (dispid) {
        case DISPID_GLOBALADDSTRUCT: r = GlobalAddStruct(args[0]); break;
        case DISPID_GLOBALGETSTRUCT: r = GlobalGetStruct(static_cast<short>(handle_arg(args[0])), args[1]); break;
        case DISPID_GLOBALUPDATESTRUCT: r = GlobalUpdateStruct(static_cast<short>(handle_arg(args[0])), args[1]); break;
        case DISPID_GLOBALDELETESTRUCT: r = GlobalDeleteStruct(static_cast<short>(handle_arg(args[0]))); break;
        case DISPID_GLOBALREADSTRUCT:
            // This answer is 32 bits wide, so it returns here instead of passing through the short
            // r.
            result = Variant::I4(GlobalReadStruct(static_cast<short>(handle_arg(args[0])), args[1]));
            return S_OK;
        }
        result = Variant::I2(r);
        return S_OK;
    } catch (const TypeMismatch&) {
        // The C++ exception ends here and reaches the client as error code, source and text;
        // result is not set.
        exc.code = IDS_TYPE_MISMATCH;
        exc.source = "ZRServ32";
        exc.description = IDS_TYPE_MISMATCH_TEXT;
        return DISP_E_EXCEPTION;
    }
}

BOOL CZRServ32App::InitInstance() {
    bool embedding = m_argv.size() > 1 && zrm::automation::IsEmbeddingSwitch(m_argv[1].c_str());
    // Five letters are compared without regard to case, so "DEBUG" counts too.
    m_debug = m_argv.size() > 1 && strncasecmp(m_argv[1].c_str(), "debug", 5) == 0;

    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no terminating zero, so the string is built from the returned length. If the
    // link can't be read, the program's first argument is used.
    std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : m_argv.front();
    if (!embedding && !m_debug) {
        // Started by hand: write the registration and end.
        m_result = zrm::automation::Server::Register(ZRServ32ProgIds(), exe) ? 0 : 1;
        return FALSE;
    }
    // The frame owns the store; without a window (served for clients) it is never shown or created.
    if (m_debug) {
        m_frame = new CMainFrame;  // deletes itself with its window
        if (!m_frame->LoadFrame(IDR_MAINFRAME)) {
            m_result = 1;
            return FALSE;
        }
        m_pMainWnd = m_frame;
    } else {
        m_hiddenFrame = std::make_unique<CMainFrame>();
        m_frame = m_hiddenFrame.get();
    }
    // Every document the factory makes gets this same frame, and so the same store.
    CMainFrame* frame = m_frame;
    m_server = std::make_unique<zrm::automation::Server>([frame] { return std::make_unique<CZRServ32Doc>(*frame); });
    if (!m_server->Listen(ZRServ32ProgIds())) {
        // Single instance: another server already serves this session.
        if (m_pMainWnd) m_pMainWnd->DestroyWindow();
        return FALSE;
    }
    // Shown only after Listen has succeeded, so a second instance ends before it gets here.
    if (m_debug) m_frame->ShowWindow(SW_SHOW);
    return TRUE;
}

int CZRServ32App::Run() {
    if (!m_debug) {
        // Started for clients, the server ends with the last of them (and its store with it).
        m_server->Run(true);
        return ExitInstance();
    }
    // Debug mode: the main window is shown and the server keeps serving until the window is closed.
    for (;;) {
        m_server->Poll(10);
        MSG m;
        // The message is only looked at here; PumpMessage removes it and returns FALSE on WM_QUIT,
        // which ends the server.
        while (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE))
            if (!PumpMessage()) return ExitInstance();
        OnIdle(0);
    }
}

int CZRServ32App::ExitInstance() {
    // The server goes first, because its documents refer to the frame. In debug mode m_hiddenFrame
    // is empty, as that frame deletes itself.
    m_server.reset();
    m_hiddenFrame.reset();
    return m_result;
}

// MFC finds the application through this global object, which is constructed before main runs.
CZRServ32App theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
