// The controller list from which a new log is created (dialog 200 with the
// controller procedure).
#include <cstdio>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GatewayList.h"
#include "Helpers.h"
#include "LogList.h"
#include "NETCNF.h"
#include "ZR32.h"

namespace {

// State of the one open controller list, kept at file scope so the helpers need no arguments.
// WM_INITDIALOG replaces it whole, and ctx stays the caller's, so it must outlive the dialog.
struct ControllerList {
    HWND dialog = nullptr;
    SubDialogContext* ctx = nullptr;
    UnitFilter filter{};
};
ControllerList C;

HWND List() { return GetDlgItem(C.dialog, IDC_UL_LIST); }

void FillList() {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    SendMessage(List(), LB_RESETCONTENT, 0, 0);
    char net[8], node[8], id[18];
    MakePatterns(C.filter, net, node, id);
    const bool byAddress = net[0] != 0;
    bool full = false;
    const std::string pattern = byAddress ? std::string(net) + ":" + (node[0] ? node : "???") : std::string(id);
    ForEachUnit(byAddress, pattern, [&](const NETCNF& u) {
        // The callback cannot stop the walk, so once the list box has refused a line the remaining
        // units are passed over here.
        if (full || (u.iUSType != 32 && u.iUSType != 31)) return;
        // A gateway's log takes only controllers whose first three address characters, the
        // network, equal the gateway's.
        if (C.ctx->kind == kKindZra61 && std::strncmp(u.szSysAdr, C.ctx->address, 3) != 0) return;
        char line[128];
        // The address must stay first and padded to seven columns, because CreateLog cuts the
        // controller's address out of this text.
        std::snprintf(line, sizeof line, "%-7s   %-16s   %-8.8s  %5.5s", u.szSysAdr, u.szIdCode, u.szZRCId,
                      u.szZRCId + 8);
        const LRESULT at = SendMessage(List(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        full = at == LB_ERR || at == LB_ERRSPACE;
    });
    if (full) ShowTextMessage(C.dialog, 417, MB_OK | MB_ICONWARNING);
    else if (SendMessage(List(), LB_GETCOUNT, 0, 0) == 0) ShowTextMessage(C.dialog, 411, MB_OK | MB_ICONWARNING);
}

// A single entry goes straight on to creating the log, and an empty list asks for a network. Both
// are posted, not called, so that WM_INITDIALOG can return first.
void SelectFirstOrAsk() {
    const int n = static_cast<int>(SendMessage(List(), LB_GETCOUNT, 0, 0));
    if (n > 0) {
        SendMessage(List(), LB_SETCURSEL, 0, 0);
        if (n == 1) PostMessage(C.dialog, WM_COMMAND, IDOK, 0);
    } else {
        PostMessage(C.dialog, WM_COMMAND, IDC_UL_NETWORK, 0);
    }
}

void CreateLog() {
    HWND logList = GetDlgItem(C.ctx->logList, IDC_LL_LIST);
    const int lines = static_cast<int>(SendMessage(logList, LB_GETCOUNT, 0, 0));
    if ((C.ctx->kind == kKindPc && lines > 998) || (C.ctx->kind == kKindZra61 && lines >= kMaxGatewayLogs)) {
        ShowTextMessage(C.dialog, 434, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int number = NewLogNumber(logList);
    if (number == 0) {
        ShowTextMessage(C.dialog, 435, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int sel = static_cast<int>(SendMessage(List(), LB_GETCURSEL, 0, 0));
    // Without a selection LB_GETCURSEL gives a negative value, and nothing is created.
    if (!g_LogListDialogs.edit || sel < 0) return;
    char line[128] = {};
    SendMessage(List(), LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
    LogEditContext c{};
    std::memcpy(c.address, C.ctx->address, sizeof c.address);
    std::memcpy(c.idCode, C.ctx->idCode, sizeof c.idCode);
    c.logNo = static_cast<uint16_t>(number);
    std::memcpy(c.controller, line, 7);
    c.kind = C.ctx->kind;
    c.logList = C.ctx->logList;
    c.keep = 1;
    c.totalMemory = C.ctx->totalMemory;
    c.availableMemory = C.ctx->availableMemory;
    c.checkValue = C.ctx->checkValue;
    // The edit dialog works on its own copy of the memory and check values, which go back to the
    // caller's context only when its result is not 0.
    if (DialogBoxParam(g_Instance, MAKEINTRESOURCE(400), C.dialog, g_LogListDialogs.edit,
                       reinterpret_cast<LPARAM>(&c)) != 0) {
        C.ctx->availableMemory = c.availableMemory;
        C.ctx->checkValue = c.checkValue;
    }
    // Unlike those values, keep is handed back whatever the result was; 0 closes this list too.
    C.ctx->keep = c.keep;
    if (c.keep == 0) EndDialog(C.dialog, 0);
}

}  // namespace

INT_PTR CALLBACK HISTDEF011CmdZRCLstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG: {
        C = ControllerList{};
        C.dialog = dialog;
        C.ctx = reinterpret_cast<SubDialogContext*>(lParam);
        InitDialogWindow(nullptr, dialog, IDD_UNITLIST, 0);
        SetWindowText(dialog, HistdefText(12).c_str());
        std::snprintf(C.filter.node, sizeof C.filter.node, "*");
        if (C.ctx->kind == kKindZra61) {
            ShowWindow(GetDlgItem(dialog, IDC_UL_NETWORK), SW_HIDE);
            std::snprintf(C.filter.network, sizeof C.filter.network, "%.3s", C.ctx->address);
            FillList();
        } else {
            ShowWindow(GetDlgItem(dialog, IDC_UL_NETWORK), SW_SHOW);
            GetPrivateProfileString("Connection", "Network", "", C.filter.network, sizeof C.filter.network,
                                    TeskIniFile());
            // With no stored network the list stays empty, which makes SelectFirstOrAsk post the
            // network button.
            if (C.filter.network[0]) FillList();
        }
        SelectFirstOrAsk();
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_UL_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK) CreateLog();
            return TRUE;
        case IDOK: CreateLog(); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDOK); return TRUE;
        case IDC_UL_NETWORK: {
            int withLogData = 0;
            const INT_PTR net = DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_NETWORK), dialog,
                                               HISTDEF014CmdSelNetProc, reinterpret_cast<LPARAM>(&withLogData));
            // A negative result leaves filter and list as they were. Network 5 becomes "005", the
            // form the addresses start with.
            if (net >= 0) {
                std::snprintf(C.filter.network, sizeof C.filter.network, "%03d", static_cast<int>(net));
                FillList();
                // The count is tested first because SelectFirstOrAsk would answer an empty list by
                // opening the network dialog again, straight after the user's choice.
                if (SendMessage(List(), LB_GETCOUNT, 0, 0) > 0) SelectFirstOrAsk();
            }
            // LB_GETCURSEL is negative without a selection, so OK is enabled only while a line is
            // chosen.
            EnableWindow(GetDlgItem(dialog, IDOK), SendMessage(List(), LB_GETCURSEL, 0, 0) >= 0);
            return TRUE;
        }
        default: return TRUE;
        }
    }
    return FALSE;
}
