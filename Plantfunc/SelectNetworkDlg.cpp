// The gateway picker: the gateways that support master control functions,
// the connection of the field-bus dispatcher to the chosen network, the
// upload and the overview of the chosen gateway.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "NETCNF.h"
#include "Plantfunc.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

struct Picker {
    HWND dialog = nullptr;
    char gateway[8] = {};
    char idCode[18] = {};
    bool reconnect = false, connected = false, inStep = false;
    char network[4] = {};
    GlobalStructHandle handle = 0;
};

unsigned Me(HWND w) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(w)); }

std::string ConnectionKey(const char* key) {
    char v[32] = {};
    GetPrivateProfileString("Connection", key, "", v, sizeof v, TeskIniFile());
    return v;
}

void Finish(Picker& p) {
    if (g_Dispatcher)
        PostMsgLong(g_Dispatcher, WM_SVC_END, Me(p.dialog), 0);
    else
        EndDialog(p.dialog, IDOK);
}

void Choose(Picker& p) {
    HWND list = GetDlgItem(p.dialog, IDC_NETLIST);
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel < 0) return;
    char line[64] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
    std::snprintf(p.gateway, sizeof p.gateway, "%.3s:125", line + 1);
    std::snprintf(p.idCode, sizeof p.idCode, "%.17s", line + 5);
    for (int i = static_cast<int>(std::strlen(p.idCode)) - 1; i >= 0 && p.idCode[i] == ' '; --i) p.idCode[i] = 0;
    if (p.connected) {
        if (std::strncmp(p.network, p.gateway, 3) != 0) {
            p.reconnect = true;
            PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Me(p.dialog), SvcHalves(p.handle, kReqNetRelease));
        } else {
            PostMessage(p.dialog, WM_MCF_START_UPLOAD, 0, 0);
        }
        return;
    }
    if (!g_Dispatcher) {
        McfMessageBox(201, MB_ICONERROR);
        return;
    }
    std::memcpy(p.network, p.gateway, 3);
    uint8_t record[13] = {33, 0};
    std::memcpy(record + 5, p.network, 3);
    p.handle = ZRGlobalAddStructC(record, sizeof record);
    if (!p.handle) {
        McfMessageBox(202, MB_ICONERROR);
        return;
    }
    PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Me(p.dialog), SvcHalves(p.handle, kReqNetConnect));
    EnableWindow(GetDlgItem(p.dialog, IDOK), FALSE);
}

bool FillGateways(Picker& p) {
    HWND list = GetDlgItem(p.dialog, IDC_NETLIST);
    NETCNF row{};
    char pattern[8] = "???:125";
    const std::string fixed = ConnectionKey("Network");
    short st = DbWildCardGetC("NETCNF", 0, pattern, sizeof pattern, &row, sizeof row, DbOpGetFirst, 0);
    for (; st == 0; st = DbWildCardGetC("NETCNF", 0, pattern, sizeof pattern, &row, sizeof row, DbOpGetNext, 0)) {
        if (row.byMCBVersNo > 0) {
            char line[64];
            std::snprintf(line, sizeof line, " %3.3s\t%s", row.szSysAdr, row.szIdCode);
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        } else if (!fixed.empty() && std::atoi(fixed.c_str()) == std::atoi(row.szSysAdr)) {
            MessageBox(nullptr, LoadMcfText(270).c_str(), LoadMcfText(57374).c_str(), MB_OK | MB_ICONERROR);
            EndDialog(p.dialog, IDOK);
            if (HWND parent = GetParent(p.dialog)) PostMessage(parent, WM_CLOSE, 0, 0);
            return false;
        }
    }
    if (st != 9 && st != 4) {
        ReportDbError("NETCNF", st);
        EndDialog(p.dialog, 0);
        return false;
    }
    std::string want = fixed.empty() ? ConnectionKey("LastNetwork") : fixed;
    want = " " + want.substr(0, 3);
    const LRESULT at = SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(want.c_str()));
    SendMessage(list, LB_SETCURSEL, at >= 0 ? static_cast<WPARAM>(at) : 0, 0);
    EnableWindow(GetDlgItem(p.dialog, IDOK), SendMessage(list, LB_GETCURSEL, 0, 0) >= 0);
    return true;
}

INT_PTR CALLBACK PickerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Picker* p = reinterpret_cast<Picker*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        p = reinterpret_cast<Picker*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        p->dialog = dialog;
        g_Dispatcher = nullptr;
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_SELECTNETWORK, dialog);
        if (g_Mode == kModeReset) SetDlgItemText(dialog, IDOK, LoadMcfText(152).substr(0, 34).c_str());
        if (!FillGateways(*p)) return TRUE;
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, Me(dialog), MAKELONG(0, kSvcFieldbus));
        return TRUE;
    case WM_SVC_ANSWER: {
        const WORD code = HIWORD(lParam), low = LOWORD(lParam);
        if (code == kSvcFieldbus) {
            if (low != kSvcAccepted) return TRUE;
            g_Dispatcher = reinterpret_cast<HWND>(wParam);
            if (SendDlgItemMessage(dialog, IDC_NETLIST, LB_GETCURSEL, 0, 0) >= 0 && !ConnectionKey("Network").empty()) {
                PostMessage(dialog, WM_COMMAND, IDOK, 0);
                EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
            }
        } else if (code == kReqNetConnect) {
            EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
            if (low == kSvcAccepted) {
                p->connected = true;
                PostMessage(dialog, WM_MCF_START_UPLOAD, 0, 0);
            } else {
                MessageBox(nullptr, LoadMcfText(203).c_str(), LoadMcfText(128).c_str(),
                           MB_OK | MB_ICONERROR | MB_TOPMOST);
            }
        } else if (code == kReqNetRelease) {
            p->connected = false;
            if (p->handle) ZRGlobalDeleteStructC(p->handle);
            p->handle = 0;
            if (p->reconnect) {
                p->reconnect = false;
                Choose(*p);
            } else {
                Finish(*p);
            }
        }
        return TRUE;
    }
    case WM_SVC_END:
        EndDialog(dialog, IDOK);
        return TRUE;
    case WM_MCF_START_UPLOAD: {
        const int r = RunUpload(dialog, p->gateway, p->idCode);
        if (r == 0 || r == IDOK) {
            p->inStep = r == 0;
            PostMessage(dialog, WM_MCF_OPEN_OVERVIEW, 0, 0);
        }
        return TRUE;
    }
    case WM_MCF_OPEN_OVERVIEW:
        RunOverview(dialog, p->gateway, p->idCode, p->inStep);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_NETLIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
            if (HIWORD(wParam) == LBN_DBLCLK) Choose(*p);
            return TRUE;
        case IDOK: Choose(*p); return TRUE;
        case IDCANCEL:
            if (p->connected)
                PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Me(dialog), SvcHalves(p->handle, kReqNetRelease));
            else
                Finish(*p);
            return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int RunSelectNetwork(HWND owner) {
    Picker p;
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SELECTNETWORK), owner, PickerProc, reinterpret_cast<LPARAM>(&p)));
}
