// The log-on dialog of first-generation units: the access level of the
// network's gateway, with the unit's call-back when it asks for one.
#include <cstdio>
#include <cstring>

#include "DialogIds.h"
#include "DialogSupport.h"
#include "FieldbusLink.h"
#include "LogOnTexts.h"
#include "ProgressDialog.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRLogOn.h"

namespace {

using namespace zr32;

constexpr WORD kLevelRequest = 103, kCallBackRequest = 2055, kTelegram = 120;
constexpr int kCallBackSeconds = 720;
constexpr int kGatewayNode = 125;

struct LogOn1 {
    HWND owner = nullptr;
    UnitLogOnBlock block{};
    LogOnTextSet texts;
    int levelResult = 0;
    bool waitingCallBack = false;
    ProgressDialog progress;
} g_logOn;

unsigned Network() { return (g_logOn.block.address >> 10) & 0xFF; }

// [Setup] RemoteTimeOut: 0..4 stand for 2, 5, 10, 15 and 20.
uint8_t RemoteTimeOutCode() {
    static const uint8_t kCodes[] = {2, 5, 10, 15, 20};
    int v = static_cast<int>(GetPrivateProfileInt("Setup", "RemoteTimeOut", 0, TeskIniFile()));
    if (v < 0) v = 0;
    if (v > 4) v = 4;
    return kCodes[v];
}

// The 'T' (call-back accepted) and '4' (unit called back) telegrams.
fb::Gen1Record CallBackTelegram(uint16_t dest, char which) {
    fb::Gen1Record r = fb::Gen1(dest, 253, 2, 5, fb::kFlagsCallBack);
    r[fb::kData] = static_cast<uint8_t>(which);
    r[fb::kData + 1] = 128;
    r[fb::kData + 2] = which == 'T' ? 1 : 0;
    r[fb::kData + 3] = 255;
    r[fb::kData + 4] = which == 'T' ? 255 : RemoteTimeOutCode();
    return r;
}

fb::Gen1Record CallBackRequest() {
    fb::Gen1Record r = fb::Gen1(fb::Gateway(Network()), 254, 24, 11, fb::kFlagsCallBack);
    r[fb::kData] = 1;
    r[fb::kData + 1] = static_cast<uint8_t>(Network());
    r[fb::kData + 2] = '}';
    return r;
}

void Start() {
    ProgressDialog& p = g_logOn.progress;
    const fb::Gen1Record query = fb::SupportQuery(fb::Gateway(Network()));
    if (!fb::Request(p.dialog, WM_SVC_REQUEST2, kLevelRequest, query.data(), query.size(), p.pending)) {
        p.end(-1);
        return;
    }
    p.enableCancel();
}

void OnLevelReply(const fb::Gen1Record& reply) {
    ProgressDialog& p = g_logOn.progress;
    g_logOn.levelResult = fb::LevelOfReply(reply);
    if (g_logOn.block.callBack != 255) {
        p.end(g_logOn.levelResult);
        return;
    }
    // A call-back that cannot be arranged ends with level 0.
    const fb::Gen1Record request = CallBackRequest();
    if (!fb::Request(p.dialog, WM_SVC_REQUEST, kCallBackRequest, request.data(), request.size(), p.pending))
        p.end(0);
}

void OnCallBackAnswer(LPARAM lParam) {
    ProgressDialog& p = g_logOn.progress;
    fb::Gen1Record request{};
    const bool read = fb::Peek(p.pending.handle, request.data(), request.size());
    fb::Drop(p.pending.handle);
    p.pending.clear();
    if (LOWORD(lParam) != FB_ACCEPTED || !read) {
        p.end(0);
        return;
    }
    const fb::Gen1Record accepted = CallBackTelegram(fb::Get16(request.data(), fb::kDest), 'T');
    if (!fb::Send(p.dialog, WM_SVC_REQUEST, kTelegram, accepted.data(), accepted.size())) {
        p.end(0);
        return;
    }
    SetDlgItemText(p.dialog, ids::kProgressLabel, g_logOn.texts[kCallBackLabel].c_str());
    g_logOn.waitingCallBack = true;
    p.startCountDown(kCallBackSeconds);
    p.enableCancel(true);
}

void OnCalledBack(WPARAM wParam, LPARAM lParam) {
    ProgressDialog& p = g_logOn.progress;
    fb::Gen1Record notice{};
    if (fb::Take(LOWORD(lParam), notice.data(), notice.size())) {
        const fb::Gen1Record called = CallBackTelegram(fb::Get16(notice.data(), fb::kDest), '4');
        fb::Send(p.dialog, WM_SVC_REQUEST, kTelegram, called.data(), called.size());
    }
    PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(p.dialog), lParam);
    g_logOn.waitingCallBack = false;
    p.end(g_logOn.levelResult);
}

}  // namespace

extern "C" INT_PTR CALLBACK ZR1LogOnProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    ProgressDialog& p = g_logOn.progress;
    switch (msg) {
    case WM_INITDIALOG: {
        char address[16];
        std::snprintf(address, sizeof address, "%03u:%03d", Network(), kGatewayNode);
        p.begin(dlg, g_logOn.owner, address, g_logOn.texts[kLogOnTitle], g_logOn.texts[kConnectingLabel],
                g_logOn.texts[kCancelCaption]);
        SetDlgItemInt(dlg, ids::kStateUnit, fb::Gateway(Network()), FALSE);
        g_logOn.levelResult = 0;
        g_logOn.waitingCallBack = false;
        if (p.dispatcherKnownOrFind()) Start();
        return TRUE;
    }
    case WM_SVC_ANSWER:
        if (p.isFindAnswer(wParam, lParam)) {
            Start();
        } else if (p.pending.open && p.pending.code == kCallBackRequest && fb::FromDispatcher(wParam) &&
                   HIWORD(lParam) == kCallBackRequest) {
            OnCallBackAnswer(lParam);
        } else if (p.pending.code == kLevelRequest && p.pending.isRefusal(wParam, lParam)) {
            if (LOWORD(lParam) == p.pending.handle) fb::Drop(p.pending.handle);
            p.pending.clear();
            p.end(-1);
        } else if (p.isCancelAnswer(wParam, lParam)) {
            p.end(-2);
        }
        return TRUE;
    case WM_SVC_DATA: {
        fb::Gen1Record reply{};
        if (p.takeGen1Reply(wParam, lParam, fb::Gateway(Network()), reply)) OnLevelReply(reply);
        return TRUE;
    }
    case WM_SVC_NOTIFY:
        if (ProgressDialog::isCallBackNotice(g_logOn.waitingCallBack, wParam, lParam)) OnCalledBack(wParam, lParam);
        return TRUE;
    case WM_TIMER:
        // The call-back never came: the level the gateway reported.
        if (p.tick(wParam)) p.end(g_logOn.levelResult);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) p.cancelPressed(fb::Gen1Cancel(Network(), kGatewayNode));
        return TRUE;
    default:
        if (IsCtlColorMessage(msg)) return LightGrayColours(msg, wParam);
        return FALSE;
    }
}

extern "C" int ZR1LogOn(HWND owner, UnitLogOnBlock block, LogOnTexts* texts, int* level) {
    g_logOn.owner = owner;
    g_logOn.block = block;
    g_logOn.texts = ResolveLogOnTexts(texts);
    const INT_PTR r = RunLibraryDialog(ids::kProgressDialog, owner, ZR1LogOnProc, 0);
    if (r < 0) {
        if (level) *level = r == -2 ? -2 : -1;
        return 0;
    }
    if (level) *level = static_cast<int>(r / 256);
    return 1;
}
