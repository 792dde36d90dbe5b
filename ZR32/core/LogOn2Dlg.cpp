// The log-on dialog of second-generation units: log-on with the unit's
// account, the unit's call-back, and its identity; and the log-on of system
// managers through the system-manager link's dialog.
#include <cstdio>
#include <cstring>

#include "AuthorizationDlg.h"
#include "DialogIds.h"
#include "DialogSupport.h"
#include "FieldbusLink.h"
#include "LogOnTexts.h"
#include "ProgressDialog.h"
#include "SCLink.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRLogOn.h"

namespace {

using namespace zr32;

constexpr WORD kLogOnRequest = 103, kIdentityRequest = 2080, kCallBackRequest = 2055, kStart = 3000, kSystemManagerCode = 2081;
constexpr size_t kUnitAddress = 19, kFunction = 32, kPayload = 33;
constexpr int kBlockCopy = 153;

// Replies: what the unit said to the log-on, and its identity.
enum LogOnAnswer { kLoggedOn = 0, kWillCallBack = 1, kWantsAuthorization = 2 };

struct LogOn2 {
    HWND owner = nullptr;
    UnitLogOnBlock block{};
    LogOnTextSet texts;
    bool identityOnly = false;
    int showState = SW_SHOW;
    bool waitingCallBack = false;
    ProgressDialog progress;
} g_logOn;

LogOnResult g_result{"", -1, 0};
HWND g_current = nullptr;

uint32_t Address() { return g_logOn.block.address; }
uint16_t WindowWord(HWND hwnd) { return static_cast<uint16_t>(reinterpret_cast<UINT_PTR>(hwnd)); }

void ResetResult() { g_result = LogOnResult{"", -1, 0}; }

fb::Gen2Record Head(uint8_t subCode, uint8_t flags = fb::kFlagsReply) {
    fb::Gen2Record r{};
    r[fb::kFlags] = flags;
    r[fb::kMarker] = 255;
    r[fb::kCommand] = '#';
    r[fb::kSubCode] = subCode;
    fb::Put32(r.data(), kUnitAddress, Address());
    return r;
}

// A name as the unit takes it: 16-bit characters, high byte first, with the
// terminator. The name may stand at an odd address inside a packed record.
size_t PutName(fb::Gen2Record& r, size_t at, const char16_t* name, bool empty) {
    char16_t c;
    for (int i = 0; !empty && i < 32 && (std::memcpy(&c, name + i, sizeof c), c); ++i, at += 2)
        fb::Put16Be(r.data(), at, static_cast<uint16_t>(c));
    fb::Put16Be(r.data(), at, 0);
    return at + 2;
}

fb::Gen2Record LogOnTelegram() {
    const UnitLogOnBlock& b = g_logOn.block;
    fb::Gen2Record r = Head(1);
    r[kFunction] = 1;
    size_t at = PutName(r, kPayload, b.callerName, b.noCallerName != 0);
    at = PutName(r, at, b.accountName, false);
    fb::Put32Be(r.data(), at, static_cast<uint32_t>(b.authorizationCode));
    fb::Put16Be(r.data(), at + 4, static_cast<uint16_t>(b.callBack));
    fb::Put32(r.data(), at + 6, b.address);
    fb::Put16(r.data(), at + 10, WindowWord(g_logOn.progress.dialog));
    fb::Put32(r.data(), fb::kLength, static_cast<uint32_t>(at + 12 - kPayload));
    return r;
}

fb::Gen2Record IdentityRequest() {
    fb::Gen2Record r = Head(1);
    fb::Put32(r.data(), fb::kLength, 4);
    r[23] = 56;
    r[24] = 0x30;
    r[25] = 0x01;
    fb::Put16Be(r.data(), 26, g_logOn.block.device);
    r[29] = 19;
    r[30] = 18;
    r[32] = 170;
    r[33] = 254;
    r[34] = 1;
    r[35] = 0;
    r[36] = 1;
    return r;
}

fb::Gen2Record CallBackRequest() {
    fb::Gen2Record r = Head(24, fb::kFlagsCallBack);
    r[fb::kKind] = 16;
    fb::Put16(r.data(), fb::kDest, static_cast<uint16_t>(Address()));
    fb::Put32(r.data(), fb::kLength, 11);
    return r;
}

fb::CancelRecord CancelRecord() {
    fb::CancelRecord r{};
    fb::Put16(r.data(), 0, 35);
    fb::Put32(r.data(), 2, Address());
    std::memcpy(&r[6], reinterpret_cast<const uint8_t*>(&g_logOn.block) + 4, 4);
    return r;
}

void Notify(UINT msg, LPARAM lParam, bool send) {
    if (!g_logOn.owner) return;
    const WPARAM w = reinterpret_cast<WPARAM>(g_logOn.progress.dialog);
    if (send)
        SendMessage(g_logOn.owner, msg, w, lParam);
    else
        PostMessage(g_logOn.owner, msg, w, lParam);
}

void EndWith(INT_PTR r) {
    ProgressDialog& p = g_logOn.progress;
    if (g_logOn.waitingCallBack) {
        g_logOn.waitingCallBack = false;
        Notify(WM_ZR2_CALLBACK_WAIT, MAKELONG(0, 0), true);
    }
    p.end(r);
}

bool SendRequest(WORD code, const fb::Gen2Record& r) {
    ProgressDialog& p = g_logOn.progress;
    if (!fb::Request(p.dialog, WM_SVC_REQUEST2, code, r.data(), r.size(), p.pending)) {
        EndWith(-1);
        return false;
    }
    return true;
}

void Start() {
    ProgressDialog& p = g_logOn.progress;
    if (g_logOn.showState != SW_HIDE) ShowWindow(p.dialog, g_logOn.showState);
    if (g_logOn.identityOnly) {
        SendRequest(kIdentityRequest, IdentityRequest());
    } else if (SendRequest(kLogOnRequest, LogOnTelegram())) {
        p.enableCancel();
    }
}

void AskIdentity() {
    if (SendRequest(kIdentityRequest, IdentityRequest())) g_logOn.progress.enableCancel();
}

void WaitForCallBack() {
    ProgressDialog& p = g_logOn.progress;
    const fb::Gen2Record request = CallBackRequest();
    if (!fb::Send(p.dialog, WM_SVC_REQUEST, kCallBackRequest, request.data(), request.size())) {
        EndWith(0);
        return;
    }
    SetDlgItemText(p.dialog, ids::kProgressLabel, g_logOn.texts[kCallBackLabel].c_str());
    const int minutes = static_cast<int>(GetPrivateProfileInt("ZRLog", "ZR2CallBackTime", 12, TeskIniFile()));
    p.startCountDown(minutes * 60);
    g_logOn.waitingCallBack = true;
    Notify(WM_ZR2_CALLBACK_WAIT, MAKELONG(0, 1), true);
}

void OnLogOnReply(const fb::Gen2Record& reply) {
    ProgressDialog& p = g_logOn.progress;
    switch (reply[kPayload]) {
    case kWillCallBack:
        if (g_logOn.block.callBack == 255) {
            WaitForCallBack();
            break;
        }
        [[fallthrough]];
    case kLoggedOn:
        AskIdentity();
        break;
    case kWantsAuthorization:
        if (g_logOn.showState == SW_HIDE) {
            Notify(WM_ZR2_AUTHORIZATION, 0, false);
            EndWith(g_result.status);
            break;
        }
        ShowWindow(p.dialog, SW_HIDE);
        if (!AskAuthorization(g_logOn.owner, g_logOn.block, g_logOn.texts)) {
            EndWith(g_result.status);
            break;
        }
        ShowWindow(p.dialog, g_logOn.showState);
        SendRequest(kLogOnRequest, LogOnTelegram());
        break;
    default:
        break;
    }
}

void OnIdentity(const fb::Gen2Record& reply) {
    if (reply[kPayload] != 255) {
        EndWith(0);
        return;
    }
    char id[24];
    std::snprintf(id, sizeof id, "%03d%c%d%d", reply[51], reply[37], reply[38], reply[39]);
    std::memset(g_result.deviceId, 0, sizeof g_result.deviceId);
    std::memcpy(g_result.deviceId, id, strnlen(id, sizeof g_result.deviceId - 1));
    g_result.status = fb::Get16(reply.data(), 46);
    g_result.extra = reply[49];
    EndWith(IDOK);
}

void OnCalledBack(WPARAM wParam, LPARAM lParam) {
    ProgressDialog& p = g_logOn.progress;
    uint8_t notice[8] = {};
    if (!fb::Take(LOWORD(lParam), notice, sizeof notice)) return;
    // The notice names the call-back value and the window that asked for it.
    if (fb::Get16(notice, 0) != static_cast<uint16_t>(g_logOn.block.callBack) || fb::Get16(notice, 6) != WindowWord(p.dialog))
        return;
    p.stopCountDown();
    g_logOn.waitingCallBack = false;
    if (!SendRequest(kIdentityRequest, IdentityRequest())) return;
    p.enableCancel();
    Notify(WM_ZR2_CALLBACK_WAIT, MAKELONG(0, 0), true);
    PostMessage(reinterpret_cast<HWND>(wParam), WM_SVC_ANSWER, reinterpret_cast<WPARAM>(p.dialog), lParam);
}

void OnData(WPARAM wParam, LPARAM lParam) {
    ProgressDialog& p = g_logOn.progress;
    if (!fb::FromDispatcher(wParam)) return;
    fb::Gen2Record reply{};
    const bool read = fb::Take(LOWORD(lParam), reply.data(), reply.size());
    const WORD code = HIWORD(lParam);
    if (code != kLogOnRequest && code != kIdentityRequest) {
        EndWith(g_result.status);
        return;
    }
    if (!p.pending.isReply(wParam, lParam) || !read || fb::Get32(reply.data(), kUnitAddress) != Address()) return;
    p.pending.clear();
    if (code == kLogOnRequest)
        OnLogOnReply(reply);
    else
        OnIdentity(reply);
}

void OnAnswer(HWND dlg, WPARAM wParam, LPARAM lParam) {
    ProgressDialog& p = g_logOn.progress;
    if ((HIWORD(lParam) == kStart && reinterpret_cast<HWND>(wParam) == dlg) || p.isFindAnswer(wParam, lParam)) {
        Start();
    } else if (p.pending.isRefusal(wParam, lParam)) {
        if (LOWORD(lParam) == p.pending.handle) fb::Drop(p.pending.handle);
        p.pending.clear();
        EndWith(g_result.status);
    } else if (p.isCancelAnswer(wParam, lParam)) {
        EndWith(-2);
    }
}

void ResetForDialog(HWND owner, const UnitLogOnBlock& block, const LogOnTexts* texts) {
    g_logOn.owner = owner;
    g_logOn.block = UnitLogOnBlock{};
    std::memcpy(&g_logOn.block, &block, kBlockCopy);
    g_logOn.texts = ResolveLogOnTexts(texts);
    g_logOn.waitingCallBack = false;
    ResetResult();
}

INT_PTR RunSecondGeneration() {
    g_logOn.progress.ended = false;
    if (g_logOn.showState == SW_HIDE)
        return RunHiddenLibraryDialog(ids::kProgressDialog, g_logOn.owner, ZR2LogOnProc, 0, g_logOn.progress.ended,
                                      g_logOn.progress.result);
    return RunLibraryDialog(ids::kProgressDialog, g_logOn.owner, ZR2LogOnProc, 0);
}

}  // namespace

namespace zr32 {
LogOnResult& LibraryLogOnResult() { return g_result; }
const LogOnTextSet& CurrentLogOnTexts() { return g_logOn.texts; }
}  // namespace zr32

extern "C" INT_PTR CALLBACK ZR2LogOnProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    ProgressDialog& p = g_logOn.progress;
    switch (msg) {
    case WM_INITDIALOG: {
        const uint32_t a = Address();
        char address[24];
        std::snprintf(address, sizeof address, "%02u.%03u.%03u:%04u", a >> 26, (a >> 18) & 0xFF, (a >> 10) & 0xFF,
                      a & 0x3FF);
        if (g_logOn.identityOnly) {
            p.begin(dlg, g_logOn.owner, address, "", "", "");
        } else {
            p.begin(dlg, g_logOn.owner, address, g_logOn.texts[kLogOnTitle], g_logOn.texts[kConnectingLabel],
                    g_logOn.texts[kCancelCaption]);
        }
        g_current = dlg;
        if (p.dispatcherKnownOrFind())
            PostMessage(dlg, WM_SVC_ANSWER, reinterpret_cast<WPARAM>(dlg), MAKELONG(0, kStart));
        return TRUE;
    }
    case WM_SVC_ANSWER:
        OnAnswer(dlg, wParam, lParam);
        return TRUE;
    case WM_SVC_DATA:
        OnData(wParam, lParam);
        return TRUE;
    case WM_SVC_NOTIFY:
        if (ProgressDialog::isCallBackNotice(g_logOn.waitingCallBack, wParam, lParam)) OnCalledBack(wParam, lParam);
        return TRUE;
    case WM_TIMER:
        if (p.tick(wParam)) {
            EndWith(g_result.status);
            PostMessage(g_logOn.owner, WM_ZR2_CALLBACK_MISSED, reinterpret_cast<WPARAM>(dlg),
                        MAKELONG(0, ZR2_CALLBACK_MISSED_CODE));
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) p.cancelPressed(CancelRecord());
        return TRUE;
    case WM_DESTROY:
        if (g_current == dlg) g_current = nullptr;
        return FALSE;
    default:
        if (IsCtlColorMessage(msg)) return LightGrayColours(msg, wParam);
        return FALSE;
    }
}

extern "C" int ZR2LogOn(HWND owner, UnitLogOnBlock block, LogOnTexts* texts, LogOnResult* result, int showState) {
    if (block.kind == '#') {
        ResetForDialog(owner, block, texts);
        g_logOn.identityOnly = false;
        g_logOn.showState = showState;
        RunSecondGeneration();
    } else if (block.kind == '%') {
        // The system-manager link's wait dialog: it resets the result and
        // leaves its outcome there.
        ResetForDialog(owner, block, texts);
        SystemManagerLogOnParam param{owner, &block, kSystemManagerCode};
        RunLibraryDialog(ids::kProgressDialog, owner, SCLogOnProc, reinterpret_cast<LPARAM>(&param));
    } else {
        // No dialog for this kind of unit: not logged on.
        return 0;
    }
    if (result) *result = g_result;
    return g_result.status >= 0 ? 1 : 0;
}

extern "C" int ZR2GetDevId(HWND owner, UnitLogOnBlock block, LogOnResult* result) {
    ResetForDialog(owner, block, nullptr);
    g_logOn.identityOnly = true;
    g_logOn.showState = SW_HIDE;
    RunSecondGeneration();
    if (result) *result = g_result;
    return g_result.status >= 0 ? 1 : 0;
}

extern "C" void ZR2LogOnEnd(HWND dialog, int result) {
    HWND target = dialog ? dialog : g_current;
    if (!target) return;
    if (target == g_logOn.progress.dialog && !g_logOn.progress.ended)
        EndWith(result);
    else
        EndDialog(target, result);
}
