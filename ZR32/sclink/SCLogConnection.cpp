// Log-on to the shared system-manager line: silently for a collection, or
// with the wait dialog while another network may still hold the line.
#include <cstring>

#include "../core/DialogWindows.h"
#include "../core/LogOnTexts.h"
#include "SCLink.h"
#include "SCLinkState.h"
#include "Trace.h"
#include "UnitLink/UnitLink.h"
#include "ZR32.h"

namespace zr32::sclink {
namespace {

// The wait dialog's own copy of what it was opened with.
struct WaitDialog {
    HWND dialog = nullptr;
    HWND parent = nullptr;
    // The block that WaitTick hands to ConnectUnit; WM_INITDIALOG fills its first kUnitBlockCopy
    // bytes.
    UnitLogOnBlock unit{};
    int mode = 0;
};
WaitDialog g_wait;

// Ends the wait dialog; its outcome is the library's log-on result.
void EndWait(HWND dialog, INT_PTR code) {
    zr32::LibraryLogOnResult().status = State().log_on_result;
    EndDialog(dialog, code);
}

// Probes the unit of a row over HTTP: true when it answered.
bool ProbeUnit(const VNETCNF& row) {
    // One byte longer than the field and zeroed, so the text is terminated even when the field is
    // full.
    char host[sizeof row.ro_szNo + 1] = {};
    std::memcpy(host, row.ro_szNo, sizeof row.ro_szNo);
    return CommandUnitLink().Connect(host, Transport::CONN_RESPONSE) == 0;
}

void CopyHost(char* dest, const char* host) {
    // Clears the full size of host_text, so dest must be at least that large; a null host leaves
    // it empty.
    std::memset(dest, 0, sizeof State().host_text);
    if (host) std::strncpy(dest, host, sizeof State().host_text - 1);
}

void FinishWait(HWND dialog, int result) {
    LinkState& s = State();
    s.log_on_ticks = 0;
    s.log_on_result = result;
    KillTimer(dialog, kWaitTimer);
    EndWait(dialog, IDOK);
}

// One attempt per tick of the wait dialog.
void WaitTick(HWND dialog) {
    LinkState& s = State();
    char vnet[256] = {};
    // Read anew on each tick, because another program can change the entry while the dialog waits.
    GetPrivateProfileString(kConnectionSection, "VNetwork", "", vnet, sizeof vnet, TeskIniFile());
    int outcome = 0;  // 0: wait for the next tick
    if (s.same_network || s.connected_count == 0) {
        outcome = ConnectUnit(g_wait.unit);
    } else {
        // Another network holds the line.
        ++s.log_on_ticks;
        // With VNetwork empty on one of the first nine ticks, a single probe decides: an answer
        // means connected, silence means giving up.
        if (s.log_on_ticks < 10 && vnet[0] == 0) {
            VNETCNF row{};
            outcome = ReadUnitRow(g_wait.unit.address, row) && ProbeUnit(row) ? 1 : kLogOnGaveUp;
        } else if (s.log_on_ticks > 10 || s.manual_stop || s.upload_stop) {
            s.manual_stop = s.upload_stop = 0;
            outcome = kLogOnGaveUp;
        }
    }
    switch (outcome) {
    case kLogOnGaveUp:
        FinishWait(dialog, kLogOnGaveUp);
        break;
    case 1:
        // Counted before AnnounceConnection runs, because SCComTrace reads CONNECTED back and
        // takes a count of 1 as the first user.
        if (s.same_network) IncrementConnected();
        FinishWait(dialog, kLogOnConnected);
        break;
    case -1:
        // The first failure leaves the dialog open, the second ends it.
        if (s.log_on_ticks == 0) {
            // log_on_ticks serves as the failure mark here: the first failure turns 0 into 1, the
            // second finds 1 and closes the dialog with the kLogOnFailed that ConnectUnit stored.
            s.log_on_ticks = 1;
        } else {
            s.log_on_ticks = 0;
            KillTimer(dialog, kWaitTimer);
            EndWait(dialog, IDOK);
        }
        break;
    default:
        break;
    }
}

// The interactive log-on runs the wait dialog through the library's log-on
// of a system manager; the request's title (or text 66) is its caption.
bool RunWaitDialog(const ZR2LogOnRequest& request) {
    LogOnTexts texts{};
    if (request.pszTitle)
        std::strncpy(texts.slot[kLogOnTitle], request.pszTitle, sizeof texts.slot[kLogOnTitle] - 1);
    UnitLogOnBlock unit = request.unit;
    unit.kind = '%';
    LogOnResult result{};
    const int loggedOn = ZR2LogOn(request.hParent, unit, &texts, &result, SW_SHOW);
    if (request.pResult) request.pResult->status = result.status;
    return loggedOn != 0;
}

// A unit is connected: the library's status window names its network, and
// the trace window, the main menu and the line driver hear of it.
void AnnounceConnection() {
    LinkState& s = State();
    std::strncpy(zr32::StatusText(), s.network_text, zr32::kStatusTextSize - 1);
    // Passes the stored trace window back in, since the connect event overwrites the stored one
    // with its argument.
    SCComTrace(nullptr, s.trace_window, MAKELONG(1, SC_EVENT_CONNECT));
}

}  // namespace

// Uses up a pending stop request first, then needs both the unit's row and an answer from its
// host. BUSY and CONNECTED are left to the callers.
int ConnectUnit(const UnitLogOnBlock& unit) {
    LinkState& s = State();
    if (s.manual_stop || s.upload_stop) {
        s.manual_stop = s.upload_stop = 0;
        return kLogOnGaveUp;
    }
    VNETCNF row{};
    if (!ReadUnitRow(unit.address, row) || !ProbeUnit(row)) {
        SCComTrace(nullptr, s.trace_window, MAKELONG(2, SC_EVENT_CONNECT));
        s.log_on_result = kLogOnFailed;
        SCComTrace(nullptr, s.trace_window, MAKELONG(2, SC_EVENT_DISCONNECT));
        return -1;
    }
    char host[sizeof row.ro_szNo + 1] = {};
    std::memcpy(host, row.ro_szNo, sizeof row.ro_szNo);
    // From here the host of the row replaces the one the caller gave, and the connect line in the
    // trace shows it.
    CopyHost(s.host_text, host);
    return 1;
}

}  // namespace zr32::sclink

using namespace zr32::sclink;

// Returns 1 for a line that can be used, else 0. The silent path claims BUSY and tries at once;
// the other leaves the attempts to the timer of the wait dialog. Both go through
// AnnounceConnection after a new connection, but not when the line was already open.
extern "C" int SCLogConnection(ZR2LogOnRequest request, const char* host) {
    LinkState& s = State();
    request.iLogOnKind = 5;
    s.connected = s.same_network = s.upload_stop = 0;
    s.auto_cancel = 0;
    CopyHost(s.host_text, host);
    s.connected_count = 0;

    char vnet[256] = {};
    GetPrivateProfileString(kConnectionSection, "VNetwork", "", vnet, sizeof vnet, TeskIniFile());
    const std::string network = NetworkText(request.unit.address);
    std::memset(s.network_text, 0, sizeof s.network_text);
    std::strncpy(s.network_text, network.c_str(), sizeof s.network_text - 1);
    VNETCNF row{};
    const bool systemManager = ReadUnitRow(request.unit.address, row) && IsSystemManager(row);
    // Only the first three groups are compared, so units that differ just in the fourth share the
    // line.
    s.same_network = std::strcmp(vnet, s.network_text) == 0;
    s.trace_window = GetHandle(kTraceTask);
    // status works both ways: its low word, read as signed, brings the mode in, and RunWaitDialog
    // writes the outcome back. A request without pResult counts as mode 0.
    const int mode = request.pResult ? static_cast<int16_t>(request.pResult->status & 0xFFFF) : 0;

    if (mode == kLogOnSilentMode) {
        s.connected_count = static_cast<int16_t>(ReadLineValue(kWinsockSection, "CONNECTED"));
        WriteLineValue(kLogFlagSection, "VNetworkSC", s.network_text);
        if (!systemManager || (s.connected_count != 0 && !s.same_network)) return 0;
        // The test of BUSY and its setting are one step for all programs.
        switch (ClaimLine(s.same_network && s.connected_count != 0)) {
        case LineClaim::Busy: return 0;
        case LineClaim::Open: return 1;
        case LineClaim::Claimed: break;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (ConnectUnit(request.unit) == 1) {
                AnnounceConnection();
                return 1;
            }
        }
        // Gives the claim back; otherwise a later ClaimLine would still find the line busy.
        WriteLineValue(kWinsockSection, "BUSY", "0");
        return 0;
    }

    const int busy = ReadLineValue(kWinsockSection, "BUSY");
    s.connected_count = static_cast<int16_t>(ReadLineValue(kWinsockSection, "CONNECTED"));
    // Tested before busy, so a line already open for this network is usable during another log-on,
    // unlike in the silent path.
    if (s.same_network && s.connected_count != 0) return 1;
    if (!systemManager || busy != 0) return 0;
    if (RunWaitDialog(request)) {
        // The wait dialog set BUSY when it opened; when the line was already on this network, it
        // is released here so that others can log on.
        if (s.same_network) WriteLineValue(kWinsockSection, "BUSY", "0");
        WriteLineValue(kLogFlagSection, "VNetworkSC", s.network_text);
        AnnounceConnection();
        return 1;
    }
    WriteLineValue(kWinsockSection, "BUSY", "0");
    return 0;
}

extern "C" INT_PTR CALLBACK SCLogOnProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    LinkState& s = State();
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* param = reinterpret_cast<const SystemManagerLogOnParam*>(lParam);
        g_wait.dialog = dialog;
        g_wait.parent = param ? param->owner : nullptr;
        g_wait.unit = UnitLogOnBlock{};
        if (param && param->block) std::memcpy(&g_wait.unit, param->block, kUnitBlockCopy);
        g_wait.mode = param ? param->code : 0;
        s.log_on_result = kLogOnInitial;
        zr32::LibraryLogOnResult() = LogOnResult{"", kLogOnInitial, 0};
        const std::string address = UnitAddressText(g_wait.unit.address);
        // Other programs see the line as taken from here on; SCLogConnection clears the entry when
        // the log-on fails.
        WriteLineValue(kWinsockSection, "BUSY", "1");
        s.log_on_ticks = 0;
        if (g_wait.mode == kWaitMode) {
            const zr32::LogOnTextSet& texts = zr32::CurrentLogOnTexts();
            SetDlgItemText(dialog, kWaitAddress, address.c_str());
            SetDlgItemText(dialog, IDCANCEL, texts[kCancelCaption].c_str());
            SetDlgItemText(dialog, kWaitLabel, texts[kConnectingLabel].c_str());
            SetWindowText(dialog, texts[kLogOnTitle].c_str());
        }
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        zr32::CenterOnWindow(g_wait.parent, dialog);
        // The first attempt comes with the first tick, about 1.5 seconds after opening.
        SetTimer(dialog, kWaitTimer, kWaitTick, nullptr);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            KillTimer(dialog, kWaitTimer);
            // A cancel is reported with the same status as a failed connection, -3.
            s.log_on_result = kLogOnFailed;
            EndWait(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_TIMER:
        if (wParam == kWaitTimer) WaitTick(dialog);
        return TRUE;
    case WM_DESTROY:
        s.log_on_ticks = 0;
        g_wait.dialog = nullptr;
        return FALSE;
    }
    return FALSE;
}
