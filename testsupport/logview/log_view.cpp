#include "zrtest/log_view.h"

#include <chrono>
#include <cstdlib>

#include "LogExporter.h"

namespace zrtest {

namespace {

constexpr int kTreeId = 1001;
constexpr int kListId = 102;
constexpr int kCountId = 504;
constexpr UINT_PTR kPumpTimer = 77;

LogViewStandIn* g_current = nullptr;

void RegisterOnce(const char* name, WNDPROC proc) {
    WNDCLASS wc{};
    if (GetClassInfo(nullptr, name, &wc)) return;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

}  // namespace

LRESULT CALLBACK LogViewStandIn::SelectionProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ENABLE && !w && g_current) g_current->was_disabled_ = true;
    return DefWindowProc(h, m, w, l);
}

LRESULT CALLBACK LogViewStandIn::ProgressProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) {
        // The log view's cancel button.
        if (g_current) g_current->cancelled_ = true;
        ZRMTerminateExportLOG();
        return 0;
    }
    if (m == WM_CLOSE) {
        DestroyWindow(h);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

LRESULT CALLBACK LogViewStandIn::CountProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SETTEXT && l && g_current) {
        const char* text = reinterpret_cast<const char*>(l);
        g_current->counts_.push_back(text);
        if (g_current->cancel_at_kb_ >= 0 && !g_current->cancelled_ && std::atol(text) >= g_current->cancel_at_kb_)
            SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return DefWindowProc(h, m, w, l);
}

LogViewStandIn::LogViewStandIn(const char* mainClass) {
    InitCommonControls();
    RegisterOnce(mainClass, PlainProc);
    RegisterOnce("LogViewSelection", SelectionProc);
    RegisterOnce("LogViewProgress", ProgressProc);
    RegisterOnce("LogViewCount", CountProc);
    g_current = this;
    main_ = CreateWindowEx(0, mainClass, "Log view", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                           nullptr);
    selection_ = CreateWindowEx(0, "LogViewSelection", "Export", WS_POPUP | WS_CAPTION, 20, 20, 480, 360, main_, nullptr,
                                nullptr, nullptr);
    tree_ = CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_CHECKBOXES, 8, 8, 300, 300,
                           selection_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), nullptr, nullptr);
    list_ = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 316, 8, 150, 300, selection_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
}

LogViewStandIn::~LogViewStandIn() {
    if (progress_ && IsWindow(progress_)) DestroyWindow(progress_);
    if (IsWindow(selection_)) DestroyWindow(selection_);
    if (IsWindow(main_)) DestroyWindow(main_);
    if (g_current == this) g_current = nullptr;
}

HTREEITEM LogViewStandIn::Insert(HTREEITEM parent, const std::string& text, uint32_t data, int stateImage) {
    TVINSERTSTRUCT is{};
    is.hParent = parent ? parent : TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    is.item.pszText = const_cast<char*>(text.c_str());
    is.item.lParam = static_cast<LPARAM>(data);
    is.item.stateMask = TVIS_STATEIMAGEMASK;
    is.item.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(stateImage));
    HTREEITEM item = TreeView_InsertItem(tree_, &is);
    if (item && stateImage == 0) {
        // A check-box tree gives every new item the unticked image; take it off.
        TVITEM it{};
        it.mask = TVIF_STATE | TVIF_HANDLE;
        it.hItem = item;
        it.stateMask = TVIS_STATEIMAGEMASK;
        it.state = 0;
        TreeView_SetItem(tree_, &it);
    }
    return item;
}

HTREEITEM LogViewStandIn::AddUnit(const std::string& text, uint32_t data) { return Insert(nullptr, text, data, 1); }
HTREEITEM LogViewStandIn::AddLog(HTREEITEM unit, const std::string& text, uint32_t data) {
    return Insert(unit, text, data, 1);
}
HTREEITEM LogViewStandIn::AddColumn(HTREEITEM log, const std::string& text, uint32_t data, int stateImage) {
    return Insert(log, text, data, stateImage);
}

void LogViewStandIn::ClearTree() { TreeView_DeleteAllItems(tree_); }

void LogViewStandIn::AddListItem(const std::string& text, bool select) {
    const LRESULT i = SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (select) SendMessage(list_, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

int16_t LogViewStandIn::StartExport(const std::string& path, int32_t start, int32_t end, int16_t titleMode,
                                    int16_t family, int16_t periodKind, HINSTANCE instance) {
    if (progress_ && IsWindow(progress_)) DestroyWindow(progress_);
    progress_ = CreateWindowEx(0, "LogViewProgress", "Export", WS_POPUP | WS_CAPTION, 40, 40, 200, 80, main_, nullptr,
                               nullptr, nullptr);
    CreateWindowEx(0, "LogViewCount", "0", WS_CHILD | WS_VISIBLE, 8, 8, 100, 20, progress_,
                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCountId)), nullptr, nullptr);
    CreateWindowEx(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 8, 40, 80, 20, progress_,
                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), nullptr, nullptr);
    counts_.clear();
    was_disabled_ = false;
    cancelled_ = false;
    return ZRMExportLOG(path.c_str(), main_, selection_, progress_, start, 0, end, 0, titleMode, family, periodKind,
                        instance);
}

bool LogViewStandIn::WaitForEnd(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    SetTimer(main_, kPumpTimer, 5, nullptr);
    bool ended = false;
    MSG msg;
    while (std::chrono::steady_clock::now() < until) {
        if (!IsWindow(progress_) && IsWindowEnabled(selection_) && ZRMGetExportLOGResult() != kLogExportRunning) {
            ended = true;
            break;
        }
        if (GetMessage(&msg, nullptr, 0, 0) <= 0) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    KillTimer(main_, kPumpTimer);
    return ended;
}

}  // namespace zrtest
