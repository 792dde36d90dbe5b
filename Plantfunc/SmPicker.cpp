// The system-manager picker: the units of type 37 with their VNETCNF rows,
// the upload of the chosen unit's schedules under the progress window, and
// the overview of that unit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ModelCheck.h"
#include "NETCNF.h"
#include "Plantfunc.h"
#include "SmLists.h"
#include "SmSchedule.h"
#include "SqlText.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

// Asked of the picker itself, after it opened: connect to the unit of the
// last session.
constexpr UINT WM_ZRSC_CONNECT_LAST = WM_USER + 0x140;

struct Picker {
    HWND dialog = nullptr;
    ZrscProgressDlg progress;
    char address[8] = {};
    char idCode[18] = {};
    char host[41] = {};
    uint32_t authorization = 0;
    std::u16string destination, router;
    uint8_t version = 0;
};

std::string ConnectionKey(const char* key) {
    char v[32] = {};
    GetPrivateProfileString("Connection", key, "", v, sizeof v, TeskIniFile());
    return v;
}

DbExRequest Tail(const char* table, const std::string& text) {
    DbExRequest q{};
    std::strncpy(q.szPhysTable, table, sizeof q.szPhysTable - 1);
    std::strncpy(q.szTable, table, sizeof q.szTable - 1);
    q.iSqlMode = 1;
    std::strncpy(q.szSqlTail, text.c_str(), sizeof q.szSqlTail - 1);
    return q;
}

// The text stands at an odd address inside a packed record: read bytewise.
std::u16string Wide(const char16_t* text, size_t n) {
    std::u16string out;
    for (char16_t c; out.size() < n && (std::memcpy(&c, text + out.size(), sizeof c), c);) out += c;
    return out;
}

void PumpWaiting() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        HWND active = GetActiveWindow();
        if (active && IsDialogMessage(active, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// The units; false after a reported listing failure.
bool FillUnits(Picker& p) {
    HWND list = GetDlgItem(p.dialog, IDC_NETLIST);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    const int stops[1] = {30};
    SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
    char tail[80];
    std::snprintf(tail, sizeof tail, "where iUsType = %d order by szSysAdr", CMySQLNETCNF::kUnitTypeIpUnit);
    DbExRequest q = Tail("NETCNF", tail);
    NETCNF row{};
    std::string last;
    short st = DbGetCEx("NETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetEqual, 0, &q);
    for (; st == 0; st = DbGetC("NETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetNext, 0)) {
        char vtail[96];
        std::snprintf(vtail, sizeof vtail, "where vn_u_vna_uVirAddr=%u AND vn_MsgType = %d", row.uVirAddr,
                      CMySQLVNETCNF::kMsgTypeZR2Ip);
        DbExRequest vq = Tail("VNETCNF", vtail);
        VNETCNF unit{};
        // The NETCNF cursor is the one listing; VNETCNF has its own.
        if (DbGetCEx("VNETCNF", 0, nullptr, 0, &unit, sizeof unit, DbOpGetEqual, 0, &vq) != 0) continue;
        const uint32_t va = row.uVirAddr;
        char line[80];
        std::snprintf(line, sizeof line, " %02u.%03u.%03u\t%s", (va >> 26) & 0x3F, (va >> 18) & 0xFF, (va >> 10) & 0xFF,
                      ZrscField(row.szIdCode).c_str());
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        last = line;
    }
    if (st != 1 && st != 4 && st != 9) {
        ReportDbError("NETCNF", st);
        EndDialog(p.dialog, 0);
        return false;
    }
    LRESULT at = last.empty() ? LB_ERR
                              : SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(last.c_str()));
    if (at == LB_ERR && SendMessage(list, LB_GETCOUNT, 0, 0) > 0) at = 0;
    if (at != LB_ERR) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    EnableWindow(GetDlgItem(p.dialog, IDOK), at != LB_ERR);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    return true;
}

// Reads the unit of the NETCNF condition and starts its upload.
void Connect(Picker& p, const std::string& tail) {
    DbExRequest q = Tail("NETCNF", tail);
    NETCNF row{};
    if (DbGetCEx("NETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetEqual, 0, &q) != 0) return;
    std::snprintf(p.address, sizeof p.address, "%.7s", row.szSysAdr);
    std::snprintf(p.idCode, sizeof p.idCode, "%s", ZrscField(row.szIdCode).c_str());
    std::snprintf(p.host, sizeof p.host, "%s", ZrscField(row.IpAdress).c_str());
    VNETCNF unit{};
    uint32_t key = row.uVirAddr;
    const short st = DbGetC("VNETCNF", 0, &key, sizeof key, &unit, sizeof unit, DbOpGetEqual, 0);
    if (st != 0) {
        ReportDbError("VNETCNF", st);
        return;
    }
    if (IsUnitMAC_SWVer_SM463(unit) == 1) {
        DisplaySM463BlockMessageBox();
        return;
    }
    p.authorization = unit.ro_sid_u_uPW;
    p.destination = Wide(unit.ro_sid_szDestName, 33);
    p.router = Wide(unit.ro_szRNN, 33);
    p.version = unit.VersionInfo;
    // The progress window comes up first; the upload runs inside its loop.
    PostMessage(p.dialog, WM_ZRSC_SHOW_PROGRESS, 0, 0);
    PostMessage(p.dialog, WM_ZRSC_START_UPLOAD, 0, 0);
}

void ConnectChosen(Picker& p) {
    HWND list = GetDlgItem(p.dialog, IDC_NETLIST);
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel < 0) return;
    char line[80] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
    const std::string l = line;
    if (l.size() < 11) return;
    const std::string domain = l.substr(1, 2), subnet = l.substr(4, 3), address = l.substr(8, 3) + ":000";
    Connect(p, "where szSysAdr = " + zrsql::QuoteText(address.c_str()) + "  AND DomainAdr = " +
                   zrsql::QuoteText(domain.c_str()) + " AND SubNetAdr = " + zrsql::QuoteText(subnet.c_str()) + " ");
}

void UploadEnded(Picker& p, WPARAM failed) {
    if (failed) {
        MessageBox(p.dialog, LoadMcfText(57350).c_str(), LoadMcfText(57351).c_str(), MB_OK | MB_TOPMOST);
    } else if (!p.progress.Cancelled()) {
        ZrscUnitAccess a;
        a.host = p.host;
        a.account = p.destination;
        a.authorization = p.authorization;
        a.password = p.router;
        a.option = p.version;
        RunZrscOverview(p.dialog, p.address, p.idCode, a);
    }
    p.progress.SetCancelled(0);
    p.progress.Close();
}

INT_PTR CALLBACK PickerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* p = reinterpret_cast<Picker*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        p = reinterpret_cast<Picker*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        p->dialog = dialog;
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_SELECTNETWORK, dialog);
        if (g_Mode == kModeReset) SetDlgItemText(dialog, IDOK, LoadMcfText(152).substr(0, 34).c_str());
        if (!FillUnits(*p)) return TRUE;
        if (ConnectionKey("Network").empty() && std::strtoul(ConnectionKey("LastNetworkVirAddr").c_str(), nullptr, 10) != 0)
            PostMessage(dialog, WM_ZRSC_CONNECT_LAST, 0, 0);
        return TRUE;
    case WM_ZRSC_CONNECT_LAST: {
        const unsigned long va = std::strtoul(ConnectionKey("LastNetworkVirAddr").substr(0, 16).c_str(), nullptr, 10);
        Connect(*p, "where uVirAddr = " + std::to_string(va));
        return TRUE;
    }
    case WM_ZRSC_SHOW_PROGRESS:
        p->progress.DoModal(dialog);
        return TRUE;
    case WM_ZRSC_START_UPLOAD:
        // A progress window cancelled before the upload began ends it here.
        if (!p->progress.window() || p->progress.Cancelled()) {
            p->progress.SetCancelled(0);
            return TRUE;
        }
        StartUploadSchedules(p->host, dialog, 0, static_cast<int>(p->authorization));
        return TRUE;
    case WM_ZRSC_UPLOAD_PROGRESS: {
        const char* text = reinterpret_cast<const char*>(lParam);
        p->progress.SetTitle(LoadMcfText(57347));
        char line[200];
        std::snprintf(line, sizeof line, "%s %s .....", LoadMcfText(275).c_str(), text ? text : "");
        p->progress.Step(line);
        PumpWaiting();
        return TRUE;
    }
    case WM_ZRSC_UPLOAD_ROW: {
        std::unique_ptr<ZRSCMCDEF> row(reinterpret_cast<ZRSCMCDEF*>(lParam));
        if (row && !p->progress.Cancelled()) {
            const short st = DbInsertC("ZRSCMCDEF", 0, row.get(), sizeof *row);
            if (st != 0) ReportDbError("ZRSCMCDEF", st);
        }
        return TRUE;
    }
    case WM_ZRSC_UPLOAD_END:
        UploadEnded(*p, wParam);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_NETLIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
            if (HIWORD(wParam) == LBN_DBLCLK) ConnectChosen(*p);
            return TRUE;
        case IDOK: ConnectChosen(*p); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDOK); return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int RunSelectSystemManager(HWND owner) {
    for (const char* t : {"NETCNF", "VNETCNF", "ZRSCMCDEF"}) {
        const short st = DbOpenC(t, 0);
        if (st > 0) {
            ReportDbError(t, st);
            return 0;
        }
    }
    Picker p;
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SELECTNETWORK), owner, PickerProc, reinterpret_cast<LPARAM>(&p)));
}
