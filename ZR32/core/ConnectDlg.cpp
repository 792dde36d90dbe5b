// The connect dialog: asks a unit for the access level of the PC.
#include <cstdio>
#include <string>

#include "DialogIds.h"
#include "DialogSupport.h"
#include "FieldbusLink.h"
#include "ProgressDialog.h"
#include "ServiceMessage.h"
#include "ZRPassword.h"

namespace {

using namespace zr32;

constexpr WORD kLevelRequest = 103;

struct Connect {
    HWND owner = nullptr;
    int unit = 0;
    std::string title, label, cancel;
    ProgressDialog progress;
} g_connect;

uint16_t Unit() { return static_cast<uint16_t>(g_connect.unit); }

void Start() {
    ProgressDialog& p = g_connect.progress;
    const fb::Gen1Record query = fb::SupportQuery(Unit());
    if (!fb::Request(p.dialog, WM_SVC_REQUEST2, kLevelRequest, query.data(), query.size(), p.pending)) {
        p.end(-1);
        return;
    }
    p.enableCancel();
}

INT_PTR RunConnect(HWND owner, int unit, const ConnectTexts* texts) {
    g_connect.owner = owner;
    g_connect.unit = unit;
    g_connect.title = TextOrDefault(texts ? texts->szTitle : nullptr, sizeof texts->szTitle, ids::kTextConnectTitle);
    g_connect.label = TextOrDefault(texts ? texts->szLabel : nullptr, sizeof texts->szLabel, ids::kTextConnectLabel);
    g_connect.cancel = TextOrDefault(texts ? texts->szCancel : nullptr, sizeof texts->szCancel, ids::kTextCancel);
    return RunLibraryDialog(ids::kProgressDialog, owner, ZRPasConnectProc, 0);
}

}  // namespace

extern "C" INT_PTR CALLBACK ZRPasConnectProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    ProgressDialog& p = g_connect.progress;
    switch (msg) {
    case WM_INITDIALOG: {
        char address[16];
        std::snprintf(address, sizeof address, "%03d.%03d", (g_connect.unit / 128) % 1000, g_connect.unit % 128);
        p.begin(dlg, g_connect.owner, address, g_connect.title, g_connect.label, g_connect.cancel);
        SetDlgItemInt(dlg, ids::kStateUnit, static_cast<UINT>(g_connect.unit), TRUE);
        if (p.dispatcherKnownOrFind()) Start();
        return TRUE;
    }
    case WM_SVC_ANSWER:
        if (p.isFindAnswer(wParam, lParam)) {
            Start();
        } else if (p.pending.isRefusal(wParam, lParam)) {
            if (LOWORD(lParam) == p.pending.handle) fb::Drop(p.pending.handle);
            p.pending.clear();
            p.end(-1);
        } else if (p.isCancelAnswer(wParam, lParam)) {
            if (LOWORD(lParam) == FB_ACCEPTED)
                p.end(-2);
            else
                p.enableCancel();  // the dispatcher could not cancel: the answer may still come
        }
        return TRUE;
    case WM_SVC_DATA: {
        fb::Gen1Record reply{};
        if (p.takeGen1Reply(wParam, lParam, Unit(), reply)) p.end(fb::LevelOfReply(reply));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL)
            p.cancelPressed(fb::Gen1Cancel(static_cast<unsigned>(g_connect.unit / 128),
                                           static_cast<unsigned>(g_connect.unit % 128)));
        return TRUE;
    default:
        if (IsCtlColorMessage(msg)) return LightGrayColours(msg, wParam);
        return FALSE;
    }
}

extern "C" int ZRPasConnect(HWND owner, int unitAddress, ConnectTexts* texts, int* level) {
    const INT_PTR r = RunConnect(owner, unitAddress, texts);
    if (level) *level = static_cast<int>(r);
    if (r < 0) return 0;
    if (level) *level = static_cast<int>(r >> 8);
    return 1;
}

extern "C" int ZRPasConnectEx(HWND owner, int unitAddress, ConnectTexts* texts, int* result) {
    const INT_PTR r = RunConnect(owner, unitAddress, texts);
    if (result) *result = static_cast<int>(r);
    return r != -1 ? 1 : 0;
}
