#include <cstdio>
#include <cstring>
#include <string>

#include "Collector.h"
#include "CommonHelpers.h"
#include "DeleteDlg.h"
#include "Frame.h"
#include "GatewayList.h"
#include "GlobalStruct.h"
#include "Helpers.h"
#include "LogList.h"
#include "NETCNF.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "StartStopDlg.h"
#include "ZR32.h"
#include "ZRLOG.h"

DLGPROC g_DeleteAllLogsProc = HISTDEF015DelAllLogsToNetProc;

namespace {

#define MODULE HISTDEF_MODULE("013")

struct GatewayList {
    HWND dialog = nullptr;
    bool connected = false;
    GlobalStructHandle connectHandle = 0;
    char network[4] = {};
    bool pendingOk = false;
    int endCount = 0;
    UnitFilter filter{};
    // The chosen line.
    char address[8] = {};
    char idCode[17] = {};
    uint8_t kind = 0;
    UploadContext upload{};
};
GatewayList G;

unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }
HWND List() { return GetDlgItem(G.dialog, IDC_UL_LIST); }

bool AddLine(const std::string& text, uint8_t kind) {
    const LRESULT at = SendMessage(List(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at == LB_ERR || at == LB_ERRSPACE) return false;
    SendMessage(List(), LB_SETITEMDATA, static_cast<WPARAM>(at), MAKELONG(0, kind));
    return true;
}

bool Listed(const char* address) {
    const int n = static_cast<int>(SendMessage(List(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[128] = {};
        SendMessage(List(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        if (std::strncmp(buf, address, 7) == 0) return true;
    }
    return false;
}

void FillList() {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    SendMessage(List(), WM_SETREDRAW, FALSE, 0);
    SendMessage(List(), LB_RESETCONTENT, 0, 0);
    char net[8], node[8], id[18];
    MakePatterns(G.filter, net, node, id);
    bool full = false;
    const bool byNetwork = net[0] != 0;
    ForEachUnit(byNetwork, byNetwork ? std::string(net) + ":125" : std::string(id), [&](const NETCNF& u) {
        if (full || u.iUSType != 33 || std::strncmp(u.szSysAdr + 4, "125", 3) != 0) return;
        char line[128];
        std::snprintf(line, sizeof line, "%-7s   %-16s   %-8.8s  %5.5s", u.szSysAdr, u.szIdCode, u.szZRCId,
                      u.szZRCId + 8);
        full = !AddLine(line, kKindZra61);
    });
    // Gateways known only from their log data.
    const std::string nodePattern = node[0] ? node : "???";
    const std::string addressPattern = std::string(byNetwork ? net : "???") + ":" + nodePattern;
    ZRLOG head{};
    ZRLOG_KEY2 key{};
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where byRecType = %d group by szZRASysAdr", 0);
    for (short st = DbGetCEx("ZRLOG", 2, &key, sizeof key, &head, sizeof head, 12, 0, &req); st == 0 && !full;
         st = DbRelGetC("ZRLOG", 2, &head, sizeof head, 6, 0)) {
        char a[8] = {};
        std::memcpy(a, head.szZRASysAdr, 7);
        if (std::strcmp(a, "255:255") == 0 || Listed(a)) continue;
        char hid[18] = {};
        std::memcpy(hid, head.u_LogStmDat.szZRAIdCode, 16);
        const bool match = byNetwork ? PatternMatch(addressPattern.c_str(), a) : PatternMatch(id, hid);
        if (!match) continue;
        char line[128];
        std::snprintf(line, sizeof line, "%-7s   %-16s   %s", a, hid, HistdefText(410).c_str());
        full = !AddLine(line, kKindLogDataOnly);
    }
    // The PC's own service logs.
    char pc[8], pcName[17];
    ReadPcAddress(pc, pcName);
    const bool pcMatch = byNetwork ? PatternMatch(net, std::string(pc, 3).c_str()) : PatternMatch(id, pcName);
    if (!full && pcMatch) {
        char line[128];
        std::snprintf(line, sizeof line, "%-7s   %-16s", pc, pcName);
        full = !AddLine(line, kKindPc);
    }
    SendMessage(List(), WM_SETREDRAW, TRUE, 0);
    if (full) ShowTextMessage(G.dialog, 417, MB_OK | MB_ICONWARNING);
    else if (SendMessage(List(), LB_GETCOUNT, 0, 0) == 0) ShowTextMessage(G.dialog, 411, MB_OK | MB_ICONWARNING);
}

void SelectFirst() {
    const int n = static_cast<int>(SendMessage(List(), LB_GETCOUNT, 0, 0));
    if (n == 0) return;
    SendMessage(List(), LB_SETCURSEL, 0, 0);
    if (n == 1) PostMessage(G.dialog, WM_COMMAND, IDOK, 0);
}

void EndSequence() {
    if (!g_FieldbusWindow || !g_CollectorWindow) {
        EndServerConversation(g_FieldbusWindow, G.dialog, SVC_FIELDBUS);
        EndServerConversation(g_CollectorWindow, G.dialog, kSvcLogCollect);
        EndDialog(G.dialog, IDOK);
        return;
    }
    EndServerConversation(g_FieldbusWindow, G.dialog, SVC_FIELDBUS);
    EndServerConversation(g_CollectorWindow, G.dialog, kSvcLogCollect);
}

void Disconnect() {
    PostMsgLong(g_FieldbusWindow, WM_SVC_REQUEST, Word(G.dialog), SvcHalves(G.connectHandle, kReqNetDisconnect));
}

void Choose() {
    const int sel = static_cast<int>(SendMessage(List(), LB_GETCURSEL, 0, 0));
    if (sel < 0) return;
    char line[128] = {};
    SendMessage(List(), LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
    std::memset(G.address, 0, sizeof G.address);
    std::memcpy(G.address, line, 7);
    std::memset(G.idCode, 0, sizeof G.idCode);
    if (std::strlen(line) > 10) std::memcpy(G.idCode, line + 10, strnlen(line + 10, 16));
    for (size_t n = std::strlen(G.idCode); n > 0 && G.idCode[n - 1] == ' ';) G.idCode[--n] = 0;
    G.kind = static_cast<uint8_t>(HIWORD(SendMessage(List(), LB_GETITEMDATA, static_cast<WPARAM>(sel), 0)));
    if (G.connected) {
        if (G.kind == kKindZra61 && std::strncmp(G.network, G.address, 3) == 0) {
            PostMessage(G.dialog, kMsgConnected, 0, 0);
        } else {
            G.pendingOk = true;
            Disconnect();
        }
        return;
    }
    switch (G.kind) {
    case kKindPc: PostMessage(G.dialog, kMsgOpenLogList, 0, 0); break;
    case kKindZra61: {
        if (!g_FieldbusWindow) {
            ShowTextMessage(G.dialog, 6, MB_OK | MB_ICONERROR);
            return;
        }
        std::memcpy(G.network, G.address, 3);
        G.network[3] = 0;
        NetworkConnectRecord rec{};
        rec.unitType = 33;
        std::memcpy(rec.network, G.network, 3);
        G.connectHandle = ZRGlobalAddStructC(&rec, sizeof rec);
        if (!G.connectHandle) {
            ReportGlobalRamError(MODULE, __LINE__);
            return;
        }
        PostMsgLong(g_FieldbusWindow, WM_SVC_REQUEST, Word(G.dialog), SvcHalves(G.connectHandle, kReqNetConnect));
        EnableWindow(GetDlgItem(G.dialog, IDOK), FALSE);
        break;
    }
    case kKindLogDataOnly: PostMessage(G.dialog, kMsgDeleteAll, 0, 0); break;
    default: break;
    }
}

void OpenLogList() {
    LogListContext c{};
    c.kind = G.kind;
    std::memcpy(c.address, G.address, sizeof c.address);
    std::memcpy(c.idCode, G.idCode, sizeof c.idCode);
    if (G.kind == kKindZra61) {
        c.editFlag = G.upload.editFlag;
        c.totalMemory = G.upload.totalMemory;
        c.availableMemory = G.upload.availableMemory;
        c.checkValue = G.upload.checkValue;
        c.insertFlag = G.upload.insertFlag;
        WriteTestLine("ZRA61 Upload", c.totalMemory, c.availableMemory, static_cast<unsigned>(c.editFlag));
    } else {
        std::memset(g_LogInconsistency, 0, sizeof g_LogInconsistency);
        c.editFlag = 1;
        c.insertFlag = 1;
    }
    ShowWindow(G.dialog, SW_HIDE);
    DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_LOGLIST), G.dialog, HISTDEF001CmdLogLstProc,
                   reinterpret_cast<LPARAM>(&c));
    ShowWindow(G.dialog, SW_SHOW);
}

void ChooseNetwork() {
    for (int id : {IDOK, IDCANCEL, IDC_UL_NETWORK}) EnableWindow(GetDlgItem(G.dialog, id), FALSE);
    int withLogData = 1;
    const INT_PTR net = DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_NETWORK), G.dialog, HISTDEF014CmdSelNetProc,
                                       reinterpret_cast<LPARAM>(&withLogData));
    EnableWindow(GetDlgItem(G.dialog, IDCANCEL), TRUE);
    EnableWindow(GetDlgItem(G.dialog, IDC_UL_NETWORK), TRUE);
    if (net >= 0) {
        std::snprintf(G.filter.network, sizeof G.filter.network, "%03d", static_cast<int>(net));
        std::snprintf(G.filter.node, sizeof G.filter.node, "*");
        G.filter.idCode[0] = 0;
        FillList();
        SelectFirst();
    }
    EnableWindow(GetDlgItem(G.dialog, IDOK), SendMessage(List(), LB_GETCURSEL, 0, 0) >= 0);
}

void Init(HWND dialog) {
    G = GatewayList{};
    G.dialog = dialog;
    InitDialogWindow(nullptr, dialog, IDD_UNITLIST, 0);
    ShowWindow(GetDlgItem(dialog, IDC_UL_NETWORK), SW_SHOW);
    SetWindowText(dialog, HistdefText(11).c_str());
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    PumpMessages();
    g_FieldbusWindow = nullptr;
    g_CollectorWindow = nullptr;
    FindLogServers(dialog);
}

void OnServerAnswer(WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam), low = LOWORD(lParam);
    HWND from = reinterpret_cast<HWND>(wParam);
    switch (code) {
    case SVC_FIELDBUS:
        if (low == FB_ACCEPTED) g_FieldbusWindow = from;
        break;
    case kSvcLogCollect: {
        if (low == FB_ACCEPTED) g_CollectorWindow = from;
        std::snprintf(G.filter.node, sizeof G.filter.node, "*");
        G.filter.idCode[0] = 0;
        char net[4] = {};
        GetPrivateProfileString("Connection", "Network", "", net, sizeof net, g_TeskIni[0] ? g_TeskIni : TeskIniFile());
        std::memcpy(G.filter.network, net, sizeof net);
        if (net[0]) FillList();
        if (SendMessage(List(), LB_GETCOUNT, 0, 0) > 0)
            SelectFirst();
        else
            PostMessage(G.dialog, WM_COMMAND, IDC_UL_NETWORK, 0);
        break;
    }
    case kReqNetConnect:
        EnableWindow(GetDlgItem(G.dialog, IDOK), TRUE);
        if (low != FB_ACCEPTED) {
            ShowTextMessage(G.dialog, 8, MB_OK | MB_ICONERROR);
        } else {
            G.connected = true;
            PostMessage(G.dialog, kMsgConnected, 0, 0);
        }
        break;
    case kReqNetDisconnect:
        G.connected = false;
        if (G.connectHandle) ZRGlobalDeleteStructC(G.connectHandle);
        G.connectHandle = 0;
        if (G.pendingOk) {
            G.pendingOk = false;
            PostMessage(G.dialog, WM_COMMAND, IDOK, 0);
        } else {
            EndSequence();
        }
        break;
    default: break;
    }
}

}  // namespace

INT_PTR CALLBACK HISTDEF013CmdZRALstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG:
        Init(dialog);
        return TRUE;
    case WM_SVC_ANSWER:
        OnServerAnswer(wParam, lParam);
        return TRUE;
    case WM_SVC_DDE_TERMINATE:
    case WM_SVC_END:
        ++G.endCount;
        if (G.endCount >= 2 || !g_FieldbusWindow || !g_CollectorWindow) EndDialog(dialog, IDOK);
        return TRUE;
    case kMsgConnected: {
        std::memset(&G.upload, 0, sizeof G.upload);
        std::memcpy(G.upload.address, G.address, sizeof G.upload.address);
        if (ConnectUserPassword(dialog, G.address) != 1) return TRUE;
        if (DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_PROGRESS), dialog, HISTDEF030UploadLogSetupProc,
                           reinterpret_cast<LPARAM>(&G.upload)) == IDOK)
            PostMessage(dialog, kMsgOpenLogList, 0, 0);
        return TRUE;
    }
    case kMsgOpenLogList:
        OpenLogList();
        return TRUE;
    case kMsgDeleteAll:
        if (g_DeleteAllLogsProc) {
            SubDialogContext c{};
            std::memcpy(c.address, G.address, sizeof c.address);
            c.kind = kKindZra61;
            c.logList = dialog;
            DialogBoxParam(g_Instance, MAKEINTRESOURCE(800), dialog, g_DeleteAllLogsProc, reinterpret_cast<LPARAM>(&c));
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_UL_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK) Choose();
            return TRUE;
        case IDOK: Choose(); return TRUE;
        case IDCANCEL:
            if (G.connected)
                Disconnect();
            else
                EndSequence();
            return TRUE;
        case IDC_UL_NETWORK: ChooseNetwork(); return TRUE;
        default: return TRUE;
        }
    }
    return FALSE;
}
