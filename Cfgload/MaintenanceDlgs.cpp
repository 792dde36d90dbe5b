// The dialogs the upload dialog opens for the units of its list: the ID code,
// the description connect, the deletion of units and the save of an upload;
// and the deletion of descriptions.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "CommonHelpers.h"
#include "FieldbusRequest.h"
#include "NetcnfAccess.h"
#include "ServiceMessage.h"
#include "UploadDialogState.h"
#include "ZR32.h"

namespace {

template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::string LineAddress(HWND list, int index) {
    char line[160] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line));
    const std::string s = line;
    return s.size() >= 10 ? s.substr(3, 7) : std::string();
}

std::vector<int> SelectedLines(HWND list, int max = 125) {
    const int n = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
    std::vector<int> items(static_cast<size_t>(std::max(0, n)));
    if (n > 0) SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(items.data()));
    if (static_cast<int>(items.size()) > max) items.resize(static_cast<size_t>(max));
    return items;
}

std::string DomainSubnet() {
    char t[64];
    std::snprintf(t, sizeof t, " AND DomainAdr = '%02d' AND SubNetAdr='%03d'", UploadDomain(), UploadSubnet());
    return t;
}

std::string UnitCondition(const std::string& address, bool like) {
    const std::string a = (like ? "where szSysAdr like " : "where szSysAdr = ") + zrsql::QuoteText(address);
    if (UploadDeviceType() == 1) return a + " AND (iUsType = 36 OR iUsType = 37)" + DomainSubnet();
    return a + " AND (iUsType = 32 OR iUsType = 33 OR iUsType = 31) AND DomainAdr = '00' AND SubNetAdr='000'";
}

void StepBar(HWND dialog) {
    if (HWND bar = GetDlgItem(dialog, IDC_BAR)) SendMessage(bar, PBM_STEPIT, 0, 0);
}

void ReportSaveFailure(HWND dialog, short status) {
    char text[200];
    std::snprintf(text, sizeof text, "%s NETCNF (%s = %d) !!!", CfgText(512).c_str(), CfgText(507).c_str(), status);
    CfgMessageBox(dialog, text, MB_OK | MB_ICONWARNING);
}

}  // namespace

bool ReadFieldbusUnit(const char* address, NETCNF& row) { return netcnf::Row(UnitCondition(address, false), row); }

bool ReadSelectedUnit() {
    HWND list = GetDlgItem(UploadDialog(), IDC_UNITS);
    const std::vector<int> lines = SelectedLines(list, 1);
    if (lines.empty()) return false;
    return netcnf::Row(UnitCondition(LineAddress(list, lines[0]), false), SelectedUnit());
}

void RefreshSelectedUnitLine(const char* address) {
    HWND list = GetDlgItem(UploadDialog(), IDC_UNITS);
    const std::vector<int> lines = SelectedLines(list, 1);
    if (lines.empty() || LineAddress(list, lines[0]) != address) return;
    NETCNF row{};
    if (!netcnf::Row(UnitCondition(address, false), row)) return;
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(lines[0]), 0);
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(lines[0]),
                reinterpret_cast<LPARAM>(FormatUnitLine(UploadDialog(), ' ', row).c_str()));
    SendMessage(list, LB_SETSEL, TRUE, lines[0]);
}

// ---- save of an upload ----

bool SaveUploadedConfig(HWND dialog, UploadResult& result) {
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "%03d:%%", result.network);
    const std::string stored = "where szSysAdr like " + zrsql::QuoteText(pattern) +
                               " AND DomainAdr = '00' AND SubNetAdr = '000' AND (iUsType = 32 OR iUsType = 33 OR "
                               "iUsType = 31)";
    const size_t old_rows = netcnf::Rows(stored).size();
    std::vector<NETCNF*> rows;
    for (NETCNF& r : result.rows)
        if (r.szZRCId[0] && r.iUSType != 255) rows.push_back(&r);
    if (HWND bar = GetDlgItem(dialog, IDC_BAR)) {
        SendMessage(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(old_rows + rows.size()));
        SendMessage(bar, PBM_SETPOS, 0, 0);
    }
    ShowInlineProgress(dialog, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, true);
    short failed = 0;
    const bool ok = netcnf::InTransaction([&] {
        const short del = netcnf::Delete(stored);
        if (del != 0 && del != DbStatusNoRow && del != DbStatusNoFurtherRow) return failed = del, false;
        for (size_t i = 0; i < old_rows; ++i) StepBar(dialog);
        for (NETCNF* r : rows) {
            PumpWaitingMessages();
            StepBar(dialog);
            if (!r->szDesId[0]) std::memcpy(r->szDesId, r->szZRCId, sizeof r->szDesId);
            NETCNF row = *r;
            short st = DbInsertC("NETCNF", 0, &row, sizeof row);
            if (st == 5) {
                std::memset(row.szIdCode, 0, sizeof row.szIdCode);
                st = DbInsertC("NETCNF", 0, &row, sizeof row);
            }
            if (st != 0) return failed = st, false;
        }
        return true;
    });
    ShowInlineProgress(dialog, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, false);
    SetCursor(old);
    if (!ok) ReportSaveFailure(dialog, failed ? failed : 1);
    return ok;
}

INT_PTR CALLBACK Cfgload008Cmd_upload_save_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    static UploadResult* result = nullptr;
    switch (msg) {
    case WM_INITDIALOG: {
        result = reinterpret_cast<UploadResult*>(lParam);
        AttachInlineProgress(dialog, IDC_BAR, 100);
        ShowInlineProgress(dialog, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, false);
        InitDialogWindow(g_Instance, dialog, IDD_SAVENET, 0);
        char text[80];
        std::snprintf(text, sizeof text, "%s %d", CfgText(512).c_str(), result ? result->network : 0);
        SetDlgItemText(dialog, IDC_LABEL, text);
        PumpWaitingMessages();
        PostMessage(dialog, WM_CFG_EVENT, 1, 0);
        return TRUE;
    }
    case WM_CFG_EVENT:
        if (wParam == 1) {
            const bool saved = result && SaveUploadedConfig(dialog, *result);
            if (saved) {
                char text[80] = {};
                GetDlgItemText(dialog, IDC_LABEL, text, sizeof text);
                WriteEventLogEntry(text);
            }
            DetachInlineProgress(dialog, IDC_BAR);
            EndDialog(dialog, saved ? IDOK : IDCANCEL);
        }
        return TRUE;
    }
    (void)wParam;
    return FALSE;
}

// ---- deletion of units ----

namespace {

struct Deletion {
    bool cancel = false, done = false;
    size_t step = 0;
    std::vector<int> lines;
    std::vector<std::string> addresses;
};
Deletion g_deletion;

void DeleteUnitRow(const std::string& address) {
    NETCNF row{};
    const std::string condition = UnitCondition(address, true) + " ORDER BY szSysAdr ASC";
    if (netcnf::Row(condition, row)) netcnf::Delete(UnitCondition(address, true));
}

}  // namespace

INT_PTR CALLBACK Cfgload007Cmd_delete_ZRC_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    HWND list = GetDlgItem(UploadDialog(), IDC_UNITS);
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(g_Instance, dialog, IDD_DELETEUNITS, 0);
        SetDlgItemText(dialog, IDC_LABEL, CfgText(545).c_str());
        g_deletion = Deletion{};
        g_deletion.lines = SelectedLines(list);
        for (int l : g_deletion.lines) g_deletion.addresses.push_back(LineAddress(list, l));
        AttachInlineProgress(dialog, IDC_BAR, static_cast<int>(g_deletion.lines.size()));
        PostMessage(dialog, WM_CFG_EVENT, 0, 0);
        return TRUE;
    case WM_CFG_EVENT: {
        PumpWaitingMessages();
        if (g_deletion.done) {
            DetachInlineProgress(dialog, IDC_BAR);
            WriteEventLogEntry(CfgText(604).c_str());
            EndDialog(dialog, g_deletion.cancel ? 0 : 1);
            return TRUE;
        }
        if (g_deletion.step >= g_deletion.lines.size() || g_deletion.cancel) {
            g_deletion.done = true;
            SendMessage(list, WM_SETREDRAW, FALSE, 0);
            for (size_t i = g_deletion.step; i-- > 0;)
                SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(g_deletion.lines[i]), 0);
            SendMessage(list, WM_SETREDRAW, TRUE, 0);
        } else {
            const int line = g_deletion.lines[g_deletion.step];
            char text[160] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text));
            const std::string l = text;
            const std::string id = l.size() > 15 ? Trimmed(l.substr(15, 16).c_str(), 16) : std::string();
            char label[120];
            std::snprintf(label, sizeof label, "%s  %s %s", CfgText(545).c_str(),
                          g_deletion.addresses[g_deletion.step].c_str(), id.c_str());
            SetDlgItemText(dialog, IDC_LABEL, label);
            DeleteUnitRow(g_deletion.addresses[g_deletion.step]);
            StepBar(dialog);
            ++g_deletion.step;
        }
        PostMessage(dialog, WM_CFG_EVENT, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            g_deletion.cancel = true;
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        }
        return TRUE;
    }
    return FALSE;
}

// ---- ID code ----

namespace {

struct IdCodeEdit {
    NETCNF* unit = nullptr;
    int network = 0;
    char idCode[17] = {};
    GlobalStructHandle request = 0;
    bool passwordOff = false;
};
IdCodeEdit g_id;

void IdControls(HWND dialog, bool on) {
    for (int id : {int(IDOK), int(IDCANCEL), int(IDC_IDTEXT)}) EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
    if (on) SetFocus(GetDlgItem(dialog, IDCANCEL));
}

void IdPasswordOn(HWND dialog) {
    if (!g_id.passwordOff) return;
    g_id.passwordOff = false;
    SetUserPasswordState(dialog, static_cast<unsigned>(g_id.network), 1, 1);
}

void StoreUnitIdCode(const char* address, const char* idCode) {
    const std::string condition =
        UploadDeviceType() == 1
            ? "where szSysAdr = " + zrsql::QuoteText(address) + " AND iUsType = 36"
            : "where szSysAdr = " + zrsql::QuoteText(address) + " AND (iUsType = 32 OR iUsType = 33 OR iUsType = 31)";
    NETCNF row{};
    if (!netcnf::Row(condition, row)) return;
    std::memset(row.szIdCode, 0, sizeof row.szIdCode);
    std::memcpy(row.szIdCode, idCode, strnlen(idCode, 16));
    DbUpdateC("NETCNF", 0, &row, sizeof row);
}

void SendIdCode(HWND dialog) {
    FieldbusRequest r{};
    uint8_t* b = reinterpret_cast<uint8_t*>(&r);
    b[1] = 0x21;
    b[2] = 255;
    const uint16_t dest = static_cast<uint16_t>(g_id.network * 128 + 125);
    std::memcpy(b + 5, &dest, 2);
    b[8] = 33;
    const size_t n = strnlen(g_id.idCode, 16);
    const uint32_t length = static_cast<uint32_t>(7 + n + 1);
    std::memcpy(b + 11, &length, 4);
    const int node = std::atoi(g_id.unit->szSysAdr + 4);
    const uint8_t head[7] = {0x9C, 0x80, 0x01, 0xFF, 0xFF, 0x01, static_cast<uint8_t>(node)};
    std::memcpy(b + kFieldbusHeaderSize, head, sizeof head);
    std::memcpy(b + kFieldbusHeaderSize + 7, g_id.idCode, n);
    g_id.request = ZRGlobalAddStructC(&r, sizeof r);
    if (!g_id.request) {
        CfgMessageBoxId(dialog, 501, MB_OK | MB_ICONWARNING);
        IdControls(dialog, true);
        return;
    }
    if (SetUserPasswordState(dialog, static_cast<unsigned>(g_id.network), 0, 1) == 1) g_id.passwordOff = true;
    PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, WindowWord(dialog), SvcHalves(g_id.request, kReqIdCode));
}

}  // namespace

INT_PTR CALLBACK Cfgload005Cmd_edit_id_code_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        g_id = IdCodeEdit{};
        g_id.unit = reinterpret_cast<NETCNF*>(lParam);
        g_id.network = std::atoi(g_id.unit->szSysAdr);
        InitDialogWindow(g_Instance, dialog, IDD_IDCODE, 0);
        SetDlgItemText(dialog, IDC_IDNET, std::string(g_id.unit->szSysAdr, 3).c_str());
        SetDlgItemText(dialog, IDC_IDNODE, std::string(g_id.unit->szSysAdr + 4, strnlen(g_id.unit->szSysAdr + 4, 3)).c_str());
        SendDlgItemMessage(dialog, IDC_IDTEXT, EM_LIMITTEXT, 16, 0);
        SetDlgItemText(dialog, IDC_IDTEXT, Trimmed(g_id.unit->szIdCode, sizeof g_id.unit->szIdCode).c_str());
        SetFocus(GetDlgItem(dialog, IDC_IDTEXT));
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_IDTEXT && HIWORD(wParam) == EN_UPDATE) {
            char buffer[20] = {};
            CheckDlgItemInputLang(dialog, IDC_IDTEXT, CfgText(418).c_str(), "", buffer, 17, 0, 0, 0,
                                  "a--z0--9-lang-!#$%(),-.:;<>[]_");
        } else if (LOWORD(wParam) == IDOK) {
            IdControls(dialog, false);
            std::memset(g_id.idCode, 0, sizeof g_id.idCode);
            GetDlgItemText(dialog, IDC_IDTEXT, g_id.idCode, 17);
            char gateway[16];
            std::snprintf(gateway, sizeof gateway, "%03u:125", static_cast<unsigned>(g_id.network));
            if (ConnectUserPassword(dialog, gateway) == 1 &&
                CheckUserPassword(dialog, static_cast<unsigned>(g_id.network), 1) == 1) {
                PostMessage(dialog, WM_CFG_EVENT, 3, 0);
            } else {
                IdControls(dialog, true);
                CfgMessageBoxId(dialog, 514, MB_OK | MB_ICONWARNING);
            }
        } else if (LOWORD(wParam) == IDCANCEL) {
            IdPasswordOn(dialog);
            EndDialog(dialog, 0);
        }
        return TRUE;
    case WM_CFG_EVENT:
        if (wParam == 3) SendIdCode(dialog);
        return TRUE;
    case WM_SVC_ANSWER:
        if (HIWORD(lParam) != kReqIdCode || !g_Dispatcher || wParam != WindowWord(g_Dispatcher)) return TRUE;
        IdPasswordOn(dialog);
        if (g_id.request) ZRGlobalDeleteStructC(g_id.request);
        g_id.request = 0;
        if (LOWORD(lParam) == kAccepted) {
            const std::string address(g_id.unit->szSysAdr, strnlen(g_id.unit->szSysAdr, 7));
            StoreUnitIdCode(address.c_str(), g_id.idCode);
            char text[200];
            std::snprintf(text, sizeof text, "%s: %s %s", CfgText(602).c_str(), address.c_str(), g_id.idCode);
            WriteEventLogEntry(text);
            EndDialog(dialog, IDOK);
        } else {
            CfgMessageBoxId(dialog, 514, MB_OK | MB_ICONWARNING);
            IdControls(dialog, true);
        }
        return TRUE;
    case WM_DESTROY:
        IdPasswordOn(dialog);
        return TRUE;
    }
    return FALSE;
}

// ---- description connect ----

namespace {

struct Connect {
    int state = 0;
    NETCNF* unit = nullptr;
    char working[14] = {};
    bool defaultFlag = true;
    int result = 0;
};
Connect g_connect;

bool DescriptionUsable(const char* id, const NETCNF& unit) {
    ZRCDES key{}, row{};
    std::memcpy(key.szDesId, id, strnlen(id, 13));
    if (DbGetC("ZRCDES", 0, &key, sizeof key.szDesId, &row, sizeof row, DbOpGetGreaterOrEqual, 0) != 0) return false;
    return std::strncmp(row.szDesId, id, sizeof row.szDesId) == 0 &&
           std::strncmp(row.szZRCId, unit.szZRCId, sizeof row.szZRCId) == 0;
}

void AssignDescriptionToSelection(const char* id) {
    HWND list = GetDlgItem(UploadDialog(), IDC_UNITS);
    const std::vector<int> lines = SelectedLines(list);
    for (int l : lines) {
        NETCNF row{};
        if (!netcnf::Row(UnitCondition(LineAddress(list, l), false) , row)) continue;
        if (std::strncmp(row.szDesId, id, sizeof row.szDesId) == 0) continue;
        std::memset(row.szDesId, 0, sizeof row.szDesId);
        std::memcpy(row.szDesId, id, strnlen(id, 13));
        DbUpdateC("NETCNF", 0, &row, sizeof row);
    }
    if (lines.empty()) return;
    const int network = std::atoi(LineAddress(list, lines[0]).c_str());
    ListNetworkUnits(UploadDialog(), network);
    for (int l : lines) SendMessage(list, LB_SETSEL, TRUE, l);
}

void ListCustomDescriptions(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_DESLIST);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    const bool ip = UploadDeviceType() == 1;
    char statement[512];
    std::snprintf(statement, sizeof statement,
                  "SELECT szDesId FROM ZRCDES WHERE szDesId > '0' AND (iUsTYPE = %d OR iUsTYPE = %d) AND szZRCId = %s "
                  "GROUP BY szDesId",
                  ip ? 36 : 32, ip ? 37 : 31,
                  zrsql::QuoteText(Trimmed(g_connect.unit->szZRCId, sizeof g_connect.unit->szZRCId)).c_str());
    for (const auto& r : FirstColumn(statement)) {
        int kind = 0;
        const std::string shown = FormatDesIdForDisplay(kind, r.c_str());
        if (kind == kDesCustom) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
}

void ConnectAction(HWND dialog, int action) {
    HWND list = GetDlgItem(dialog, IDC_DESLIST);
    int kind = 0;
    switch (action) {
    case 1: {
        char text[40] = {};
        GetDlgItemText(dialog, IDC_NAME, text, 33);
        std::string t = text;
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        while (!t.empty() && t.back() == ' ') t.pop_back();
        ParseDesIdFromDisplay(kind, g_connect.working, t.c_str());
        TrimTrailingBlanks(g_connect.working);
        PostMessage(dialog, WM_CFG_EVENT, DescriptionUsable(g_connect.working, *g_connect.unit) ? 4 : 5, 0);
        break;
    }
    case 2: EndDialog(dialog, g_connect.result); break;
    case 3:
        if (GetSelectedDescription(dialog, IDC_DESLIST, g_connect.working))
            SetDlgItemText(dialog, IDC_NAME, FormatDesIdForDisplay(kind, g_connect.working).c_str());
        break;
    case 4:
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetFocus(GetDlgItem(dialog, IDC_NAME));
        SetDlgItemText(dialog, IDC_NAME, "");
        break;
    case 5: {
        AssignDescriptionToSelection(g_connect.working);
        g_connect.result = IDOK;
        char text[120];
        std::snprintf(text, sizeof text, "%s: %s", CfgText(603).c_str(),
                      FormatDesIdForDisplay(kind, g_connect.working).c_str());
        WriteEventLogEntry(text);
        PostMessage(dialog, WM_CFG_EVENT, 0, 0);
        break;
    }
    case 6:
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetFocus(GetDlgItem(dialog, IDC_NAME));
        CfgMessageBoxId(dialog, 515, MB_OK | MB_ICONWARNING);
        break;
    case 7:
        if (g_connect.defaultFlag) {
            ListCustomDescriptions(dialog);
            g_connect.defaultFlag = false;
        }
        break;
    case 8:
        if (!g_connect.defaultFlag) {
            SendMessage(list, LB_RESETCONTENT, 0, 0);
            SendMessage(list, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(FormatDesIdForDisplay(kind, g_connect.unit->szZRCId).c_str()));
            g_connect.defaultFlag = true;
        }
        break;
    default: break;
    }
}

void ConnectEvent(HWND dialog, int event) {
    if (const int action = TakeDialogEvent(2, g_connect.state, event)) ConnectAction(dialog, action);
}

}  // namespace

INT_PTR CALLBACK Cfgload006Cmd_connect_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        g_connect = Connect{};
        g_connect.unit = reinterpret_cast<NETCNF*>(lParam);
        std::memcpy(g_connect.working, g_connect.unit->szDesId, sizeof g_connect.working);
        InitDialogWindow(g_Instance, dialog, IDD_DESCRIPTION, 0);
        SetWindowText(dialog, CfgText(529).c_str());
        SetDlgItemText(dialog, 400, CfgText(543).c_str());
        SendDlgItemMessage(dialog, IDC_NAME, EM_LIMITTEXT, 32, 0);
        CheckRadioButton(dialog, IDC_DEFAULT, IDC_CUSTOMRADIO, IDC_CUSTOMRADIO);
        int kind = 0;
        if (std::strncmp(g_connect.unit->szDesId, g_connect.unit->szZRCId, sizeof g_connect.unit->szDesId) != 0)
            SetDlgItemText(dialog, IDC_NAME, FormatDesIdForDisplay(kind, g_connect.unit->szDesId).c_str());
        g_connect.defaultFlag = true;
        SendMessage(dialog, WM_COMMAND, IDC_CUSTOMRADIO, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: ConnectEvent(dialog, 1); break;
        case IDCANCEL: ConnectEvent(dialog, 2); break;
        case IDC_DESLIST:
            if (HIWORD(wParam) == LBN_DBLCLK) ConnectEvent(dialog, 1);
            else if (HIWORD(wParam) == LBN_SELCHANGE) ConnectEvent(dialog, 3);
            break;
        case IDC_CUSTOMRADIO: ConnectEvent(dialog, 6); break;
        case IDC_DEFAULT: ConnectEvent(dialog, 7); break;
        default: break;
        }
        return TRUE;
    case WM_CFG_EVENT: {
        const int e = wParam == 0 ? 2 : static_cast<int>(wParam);
        if (e == 2 || e == 4 || e == 5 || e == 6 || e == 7) ConnectEvent(dialog, e);
        return TRUE;
    }
    }
    return FALSE;
}

// ---- what the upload dialog opens ----

void RunMaintenanceAction(HWND d, int action) {
    HWND list = GetDlgItem(d, IDC_UNITS);
    if (action == 18) {
        if (!ReadSelectedUnit()) return;
        ShowWindow(d, SW_HIDE);
        const int rc = RunModalDialog(Cfgload005Cmd_edit_id_code_proc, IDD_IDCODE, g_Instance, d,
                                      reinterpret_cast<LPARAM>(&SelectedUnit()));
        ShowWindow(d, SW_SHOW);
        if (rc == IDOK) RefreshSelectedUnitLine(Trimmed(SelectedUnit().szSysAdr, 7).c_str());
        InvalidateRect(list, nullptr, TRUE);
    } else if (action == 19) {
        if (!ReadSelectedUnit()) return;
        ShowWindow(d, SW_HIDE);
        RunModalDialog(Cfgload006Cmd_connect_proc, IDD_DESCRIPTION, g_Instance, d,
                       reinterpret_cast<LPARAM>(&SelectedUnit()));
        ShowWindow(d, SW_SHOW);
        SetFocus(GetDlgItem(d, IDCANCEL));
        InvalidateRect(list, nullptr, TRUE);
    } else if (action == 20) {
        for (int id : {int(IDC_IDCODE), int(IDC_CUSTOM), int(IDC_DELETE), int(IDC_PRINT), int(IDOK), int(IDCANCEL)})
            EnableWindow(GetDlgItem(d, id), FALSE);
        if (CfgMessageBox(d, CfgText(544), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES) {
            ShowWindow(d, SW_HIDE);
            const int rc = RunModalDialog(Cfgload007Cmd_delete_ZRC_proc, IDD_DELETEUNITS, g_Instance, d, 0);
            ShowWindow(d, SW_SHOW);
            EnableWindow(GetDlgItem(d, IDOK), TRUE);
            EnableWindow(GetDlgItem(d, IDCANCEL), TRUE);
            SetFocus(GetDlgItem(d, IDCANCEL));
            if (rc == IDOK) {
                EnableWindow(GetDlgItem(d, IDC_DELETE), FALSE);
                PostMessage(d, WM_CFG_EVENT, 23, 0);
            }
            FillNetworkCombos(d, false);
        } else {
            PostMessage(d, WM_COMMAND, MAKEWPARAM(IDC_UNITS, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            EnableWindow(GetDlgItem(d, IDOK), TRUE);
            EnableWindow(GetDlgItem(d, IDCANCEL), TRUE);
        }
        InvalidateRect(list, nullptr, TRUE);
    }
}

// ---- descriptions ----

bool GetSelectedDescription(HWND dialog, int listId, char* desId) {
    HWND list = GetDlgItem(dialog, listId);
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel < 0) return false;
    char text[64] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
    int kind = 0;
    ParseDesIdFromDisplay(kind, desId, text);
    TrimTrailingBlanks(desId);
    return true;
}

bool DeleteDescription(HWND dialog, const NETCNF& row) {
    const std::string id = Trimmed(row.szDesId, sizeof row.szDesId);
    DbExRequest q{};
    q.iSqlMode = 1;
    std::snprintf(q.szSqlTail, sizeof q.szSqlTail, " where szDesId = %s AND iGrp >= 0", zrsql::QuoteText(id).c_str());
    PumpWaitingMessages();
    StepBar(dialog);
    const short st = DbDeleteCEx("ZRCDES", 0, &q);
    if (st != 0 && st != DbStatusNoRow && st != DbStatusNoFurtherRow) return false;
    const std::string address = Trimmed(row.szSysAdr, sizeof row.szSysAdr);
    NETCNF unit{};
    if (!address.empty() && netcnf::Row("where szSysAdr = " + zrsql::QuoteText(address), unit)) {
        std::memcpy(unit.szDesId, unit.szZRCId, sizeof unit.szDesId);
        if (DbUpdateC("NETCNF", 0, &unit, sizeof unit) != 0) return false;
    }
    return true;
}

int ConfirmAndDeleteDescription(HWND dialog, const char* desId) {
    NETCNF user{};
    const bool used = netcnf::Row("where szDesId = " + zrsql::QuoteText(Trimmed(desId, 13)), user);
    const std::string question = used ? CfgText(517) + "\n\n" + CfgText(528) : CfgText(528);
    const int answer = CfgMessageBox(dialog, question, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
    if (answer != IDYES) return answer;
    ShowInlineProgress(dialog, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, true);
    NETCNF row{};
    PutText(row.szDesId, Trimmed(desId, 13));
    const bool deleted = DeleteDescription(dialog, row);
    ShowInlineProgress(dialog, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, false);
    if (!deleted) CfgMessageBox(dialog, CfgText(506) + "ZRCDES", MB_OK | MB_ICONWARNING, CfgText(507));
    return answer;
}
