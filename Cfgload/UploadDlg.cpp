// The upload dialog: the stored units of a network, the connection of the
// field-bus dispatcher to it, the network upload with its version reads and
// its evaluation against NETCNF, all driven by event table 1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "CommonHelpers.h"
#include "FieldbusRequest.h"
#include "ListPrint.h"
#include "ModelCheck.h"
#include "NetcnfAccess.h"
#include "ServiceMessage.h"
#include "UploadDialogState.h"
#include "ZR32.h"

namespace {

UploadDialogState g_state;

void Animate(HWND d);

constexpr int kBusyIcons = 9;

void Post(HWND d, int event) { PostMessage(d, WM_CFG_EVENT, static_cast<WPARAM>(event), 0); }

void Enable(HWND d, std::initializer_list<int> ids, bool on) {
    for (int id : ids) EnableWindow(GetDlgItem(d, id), on ? TRUE : FALSE);
}

void Focus(HWND d, int id) { SetFocus(GetDlgItem(d, id)); }

void Status(HWND d, const std::string& text) { SetDlgItemText(d, IDC_STATUS, text.c_str()); }

void Warn(HWND d, int id, bool beep = true, UINT extra = MB_TOPMOST) {
    if (beep) MessageBeep(MB_ICONEXCLAMATION);
    CfgMessageBoxId(d, id, MB_OK | MB_ICONWARNING | extra);
}

void SendToDispatcher(UINT msg, GlobalStructHandle handle, WORD code) {
    if (g_Dispatcher) PostMsgLong(g_Dispatcher, msg, WindowWord(g_state.dialog), SvcHalves(handle, code));
}

// A request that could not go out is answered as failed by the dialog itself.
void PostFailure(WORD code, GlobalStructHandle handle = 0) {
    PostMsgLong(g_state.dialog, WM_SVC_ANSWER, WindowWord(g_Dispatcher), SvcHalves(handle, code));
}

void EndConversation() {
    if (g_Dispatcher)
        PostMsgLong(g_Dispatcher, WM_SVC_END, WindowWord(g_state.dialog), SvcHalves(0, kCfgSvcFieldbus));
    else
        PostMsgLong(g_state.dialog, WM_SVC_END, WindowWord(g_state.dialog), SvcHalves(0, kCfgSvcFieldbus));
}

void DeleteConnectRecord() {
    if (g_state.connectHandle) ZRGlobalDeleteStructC(g_state.connectHandle);
    g_state.connectHandle = 0;
}

int SelectedCount(HWND d) { return static_cast<int>(SendDlgItemMessage(d, IDC_UNITS, LB_GETSELCOUNT, 0, 0)); }

void ClearSelection(HWND d) { SendDlgItemMessage(d, IDC_UNITS, LB_SETSEL, FALSE, -1); }

// 14 neither box, 15 net configuration, 16 descriptions of the network,
// 17 descriptions of one unit, 18 both; 0 no job.
int ChooseUploadJob(HWND d) {
    const bool net = IsDlgButtonChecked(d, IDC_NETCONFIG) == BST_CHECKED;
    const bool des = IsDlgButtonChecked(d, IDC_DESCRIPTIONS) == BST_CHECKED;
    const int selected = SelectedCount(d);
    if (!net && !des) return 14;
    if (net && des) return 18;
    if (net) return 15;
    if (selected == 0) return 16;
    if (selected == 1) return 17;
    return 0;
}

void PostJob(HWND d) {
    if (const int job = ChooseUploadJob(d)) Post(d, job);
}

int BoxValue(HWND d, int id, bool& ok) {
    char t[8] = {};
    GetDlgItemText(d, id, t, sizeof t);
    char* end = nullptr;
    const long v = std::strtol(t, &end, 10);
    ok = t[0] && end && *end == 0;
    return static_cast<int>(v);
}

void RangeMessage(HWND d, int text, int lo, int hi) {
    char m[200];
    std::snprintf(m, sizeof m, "%s (%d - %d)", CfgText(text).c_str(), lo, hi);
    CfgMessageBox(d, m, MB_OK | MB_ICONWARNING);
}

bool ValidateNetworkInput(HWND d) {
    bool ok = false;
    const int network = BoxValue(d, IDC_NETWORK, ok);
    if (!ok || network < 0 || network > 255) {
        SendDlgItemMessage(d, IDC_UNITS, LB_RESETCONTENT, 0, 0);
        Enable(d, {IDC_IDCODE, IDC_CUSTOM, IDC_DELETE}, false);
        RangeMessage(d, 502, 0, 255);
        Focus(d, IDC_NETWORK);
        return false;
    }
    if (UploadDeviceType() == 1) {
        const int domain = BoxValue(d, IDC_DOMAIN, ok);
        if (!ok || domain < 0 || domain > 63) {
            RangeMessage(d, 736, 0, 63);
            Focus(d, IDC_DOMAIN);
            return false;
        }
        const int subnet = BoxValue(d, IDC_SUBNET, ok);
        if (!ok || subnet < 0 || subnet > 255) {
            RangeMessage(d, 737, 0, 255);
            Focus(d, IDC_SUBNET);
            return false;
        }
    }
    g_state.network = network;
    return true;
}

// ---- the area password of an upload ----

bool SwitchPasswordOff(HWND d) {
    if (SetUserPasswordState(d, static_cast<unsigned>(g_state.network), 0, 1) != 1) return false;
    g_state.passwordOff = true;
    return true;
}

// Every way out of an upload switches the password on again.
void SwitchPasswordOn(HWND d) {
    if (!g_state.passwordOff) return;
    g_state.passwordOff = false;
    SetUserPasswordState(d, static_cast<unsigned>(g_state.network), 1, 1);
}

// ---- telegrams ----

FieldbusRequest GatewayRequest(int node, uint8_t marker, uint8_t command, std::initializer_list<uint8_t> data) {
    FieldbusRequest r{};
    uint8_t* b = reinterpret_cast<uint8_t*>(&r);
    b[1] = 0x21;
    b[2] = marker;
    const uint16_t dest = static_cast<uint16_t>(g_state.network * 128 + node);
    std::memcpy(b + 5, &dest, 2);
    b[8] = command;
    b[9] = 1;
    const uint32_t length = static_cast<uint32_t>(data.size());
    std::memcpy(b + 11, &length, 4);
    std::copy(data.begin(), data.end(), b + kFieldbusHeaderSize);
    return r;
}

// Stores a request and sends it; the handle (0 when it could not be stored,
// and then the failure answer is posted).
GlobalStructHandle SendRequest(const FieldbusRequest& r, WORD code) {
    const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    if (!h) {
        PostFailure(code);
        return 0;
    }
    SendToDispatcher(WM_SVC_REQUEST2, h, code);
    return h;
}

void SendGatewayInfo() {
    g_state.slots[0] = SendRequest(GatewayRequest(125, 255, 33, {0x60, 0x80, 0x02, 0xFF, 0xFF}), kReqGatewayInfo);
}

void SendChecksumRequest() {
    g_state.slots[0] = SendRequest(GatewayRequest(125, 255, 33, {0x7C, 0x80, 0x01, 0xFF, 0xFF}), kReqChecksum);
}

bool FreeSlot(GlobalStructHandle h) {
    for (GlobalStructHandle& s : g_state.slots) {
        if (s && s == h) {
            ZRGlobalDeleteStructC(s);
            s = 0;
            return true;
        }
    }
    return false;
}

bool AnySlotBusy() {
    return std::any_of(std::begin(g_state.slots), std::end(g_state.slots), [](GlobalStructHandle h) { return h != 0; });
}

bool AskedForVersion(int index) {
    const NetworkNode& n = g_state.config.nodes[index];
    const int t = n.iUSType;
    return n.szZRCId[0] && t != 31 && t != 33 && t != 65 && t != 255 && g_state.readFlags[index];
}

// Sends the next batch of version requests: true while answers are
// outstanding or new requests went out.
bool RequestUnitVersions(bool start) {
    if (start) {
        g_state.cursor = 0;
        std::fill(std::begin(g_state.slots), std::end(g_state.slots), 0);
    } else if (AnySlotBusy()) {
        return true;
    }
    if (g_state.cursor >= kNodes || g_state.versionsAbandoned) return false;
    bool sent = false;
    for (GlobalStructHandle& slot : g_state.slots) {
        while (g_state.cursor < kNodes && !AskedForVersion(g_state.cursor)) ++g_state.cursor;
        if (g_state.cursor >= kNodes) break;
        const int node = g_state.cursor + 1;
        const uint8_t type = static_cast<uint8_t>(g_state.config.nodes[g_state.cursor].iUSType & 0xFF);
        slot = SendRequest(GatewayRequest(node, 0, type, {0x78, 0x01, 0xF0, 0x00, 0x00}), kReqUnitVersion);
        sent = sent || slot != 0;
        ++g_state.cursor;
    }
    return sent;
}

std::string Address(int network, int node) {
    char a[16];
    std::snprintf(a, sizeof a, "%03d:%03d", network, node);
    return a;
}

std::string StoredUnitCondition(const std::string& address) {
    if (UploadDeviceType() == 1) {
        char t[80];
        std::snprintf(t, sizeof t, " AND (iUsType = 36 OR iUsType = 37) AND DomainAdr = '%02d' AND SubNetAdr='%03d'",
                      UploadDomain(), UploadSubnet());
        return "where szSysAdr = " + zrsql::QuoteText(address) + t;
    }
    return "where szSysAdr = " + zrsql::QuoteText(address) +
           " AND DomainAdr = '00' AND SubNetAdr = '000' AND (iUsType = 32 OR iUsType = 33 OR iUsType = 31)";
}

void MarkUnitsForVersionRead() {
    for (int i = 0; i < kNodes; ++i) {
        g_state.readFlags[i] = false;
        if (!g_state.config.nodes[i].szZRCId[0]) continue;
        NETCNF row{};
        if (!netcnf::Row(StoredUnitCondition(Address(g_state.network, i + 1)), row) ||
            row.wNetCnfCheckSum != g_state.checksum)
            g_state.readFlags[i] = true;
        else
            g_state.versions[i] = row.byMCBVersNo;
    }
}

// True when the installation holds a ZRC47 controller description for the
// type text: the unit is of type 31.
bool IsZrc47Type(const char* typeText, size_t size) {
    const std::string text = Trimmed(typeText, size);
    if (text.empty()) return false;
    const std::string sql = "SELECT COUNT(*) FROM ZRC47DES WHERE szDesId = " + zrsql::QuoteText(text);
    const std::vector<std::string> n = FirstColumn(sql.c_str());
    return !n.empty() && std::atol(n[0].c_str()) > 0;
}

// The dispatcher fills the ids and names of the nodes it finds but leaves
// their types as they were set: a node whose type text names a ZRC47
// description is of type 31; another node with an id takes the type of its
// stored row, else the gateway's (node 125) or a controller's.
void CompleteNodeTypes() {
    for (int i = 0; i < kNodes; ++i) {
        NetworkNode& n = g_state.config.nodes[i];
        if (!n.szZRCId[0] || n.iUSType != 255) continue;
        NETCNF row{};
        if (i + 1 != 125 && IsZrc47Type(n.szZRCId, sizeof n.szZRCId))
            n.iUSType = 31;
        else if (netcnf::Row(StoredUnitCondition(Address(g_state.network, i + 1)), row) && row.iUSType != 255)
            n.iUSType = row.iUSType;
        else
            n.iUSType = i + 1 == 125 ? 33 : 32;
    }
}

template <size_t N>
void PutField(char (&field)[N], const char* text, size_t width) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(strnlen(text, width), N - 1));
}

void AddLine(HWND d, char mark, const NETCNF& row) {
    SendDlgItemMessage(d, IDC_UNITS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FormatUnitLine(d, mark, row).c_str()));
}

void BusyOff(HWND d) {
    g_state.busy = false;
    InvalidateRect(GetDlgItem(d, IDC_BUSY), nullptr, TRUE);
}

void EvaluateNetworkConfig(HWND d) {
    HWND list = GetDlgItem(d, IDC_UNITS);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    Enable(d, {IDC_IDCODE, IDC_CUSTOM, IDC_DELETE}, false);
    Enable(d, {IDCANCEL}, true);
    Focus(d, IDCANCEL);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    bool unchanged = true;
    int lines = 0;
    UploadResult& result = g_state.result;
    result.network = g_state.network;
    for (int n = 1; n <= kNodes; ++n) {
        NETCNF& row = result.rows[n - 1];
        row = NETCNF{};
        const NetworkNode& up = g_state.config.nodes[n - 1];
        const std::string address = Address(g_state.network, n);
        PutField(row.szSysAdr, address.c_str(), address.size());
        PutField(row.szZRCId, up.szZRCId, sizeof up.szZRCId);
        NETCNF stored{};
        const bool exists = netcnf::Row(StoredUnitCondition(address), stored);
        const uint8_t version = g_state.versions[n - 1];
        char mark = ' ';
        if (exists && std::strncmp(stored.szZRCId, up.szZRCId, sizeof stored.szZRCId) == 0 &&
            std::strncmp(stored.szIdCode, up.szIdCode, sizeof stored.szIdCode) == 0 && stored.iUSType == up.iUSType &&
            stored.byMCBVersNo == version) {
            row = stored;
            if (stored.wNetCnfCheckSum != g_state.checksum) {
                row.byMCBVersNo = version;
                row.wNetCnfCheckSum = g_state.checksum;
            }
        } else if (up.szZRCId[0]) {
            unchanged = false;
            PutField(row.szIdCode, up.szIdCode, sizeof up.szIdCode);
            row.iUSType = up.iUSType;
            row.byMCBVersNo = version;
            row.wNetCnfCheckSum = g_state.checksum;
            PutField(row.szDesId, up.szZRCId, sizeof up.szZRCId);
            PutField(row.DomainAdr, "00", 2);
            PutField(row.SubNetAdr, "000", 3);
            mark = '*';
        } else {
            if (exists) unchanged = false;
            continue;
        }
        if (row.szIdCode[0]) {
            NETCNF other{};
            if (netcnf::Row("where szIdCode = " + zrsql::QuoteText(Trimmed(row.szIdCode, sizeof row.szIdCode)) +
                                " AND szSysAdr <> " + zrsql::QuoteText(address),
                            other))
                mark = '!';
        }
        AddLine(d, mark, row);
        ++lines;
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    Status(d, "");
    const std::string question = unchanged ? CfgText(510) : CfgText(509) + "\n\n" + CfgText(510);
    BusyOff(d);
    if (lines == 0) {
        PostMessage(d, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (CfgMessageBox(d, question, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES)
        PostMessage(d, WM_COMMAND, IDOK, 0);
    else
        SetDlgItemText(d, IDCANCEL, CfgText(710).c_str());
}

void StartNetworkUpload(HWND d) {
    g_state.cursor = 0;
    g_state.versionFailure = g_state.versionsAbandoned = false;
    g_state.checksum = 0;
    std::fill(std::begin(g_state.versions), std::end(g_state.versions), 0);
    std::fill(std::begin(g_state.readFlags), std::end(g_state.readFlags), false);
    std::fill(std::begin(g_state.slots), std::end(g_state.slots), 0);
    g_state.config = NetworkConfigRecord{};
    g_state.config.network = static_cast<uint8_t>(g_state.network);
    for (int i = 0; i < kNodes; ++i) {
        g_state.config.nodes[i].node = static_cast<uint8_t>(i + 1);
        g_state.config.nodes[i].iUSType = 255;
    }
    g_state.netHandle = ZRGlobalAddStructC(&g_state.config, sizeof g_state.config);
    if (!g_state.netHandle) CfgMessageBoxId(d, 501, MB_OK | MB_ICONWARNING);
    g_state.busy = true;
    if (UploadDeviceType() == 1) {
        StartSystemManagerUpload(d);
        return;
    }
    char gateway[16];
    std::snprintf(gateway, sizeof gateway, "%03u:125", static_cast<unsigned>(g_state.network));
    if (g_state.netHandle && ConnectUserPassword(d, gateway) == 1 &&
        CheckUserPassword(d, static_cast<unsigned>(g_state.network), 1) == 1 && SwitchPasswordOff(d)) {
        char status[80];
        std::snprintf(status, sizeof status, "%s %d", CfgText(527).c_str(), g_state.network);
        Status(d, status);
        SendToDispatcher(WM_SVC_REQUEST2, g_state.netHandle, kReqNetConfig);
    } else {
        PostFailure(kReqNetConfig, g_state.netHandle);
    }
}

bool ReadAnswer(GlobalStructHandle h, uint8_t* record) {
    std::memset(record, 0, kFieldbusGen1Size);
    return ZRGlobalGetStructC(h, record, kFieldbusGen1Size) == 0;
}

void Evaluate(HWND d) {
    SwitchPasswordOn(d);
    EvaluateNetworkConfig(d);
}

void ProcessUploadAnswer(HWND d, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    const GlobalStructHandle h = LOWORD(lParam);
    uint8_t rec[kFieldbusGen1Size];
    switch (code) {
    case kReqNetConfig: {
        if (ZRGlobalGetStructC(g_state.netHandle, &g_state.config, sizeof g_state.config) == 0) {
            ZRGlobalDeleteStructC(g_state.netHandle);
            g_state.netHandle = 0;
        }
        CompleteNodeTypes();
        const char* id = g_state.config.nodes[124].szZRCId;
        const char* dot = static_cast<const char*>(std::memchr(id, '.', strnlen(id, sizeof g_state.config.nodes[124].szZRCId)));
        g_state.gatewayMajor = 0;
        if (dot && dot > id) {
            const char c = dot[-1];
            g_state.gatewayMajor = c == '3' ? 3 : c == '4' ? 4 : c >= '5' ? 5 : 0;
        }
        if (g_state.gatewayMajor >= 5) {
            SendGatewayInfo();
            return;
        }
        break;
    }
    case kReqGatewayInfo:
        if (ReadAnswer(h, rec)) g_state.versions[124] = rec[29];
        FreeSlot(h);
        SendChecksumRequest();
        return;
    case kReqChecksum:
        g_state.versionFailure = false;
        if (ReadAnswer(h, rec)) std::memcpy(&g_state.checksum, rec + 24, 2);
        FreeSlot(h);
        MarkUnitsForVersionRead();
        if (RequestUnitVersions(true)) return;
        break;
    case kReqUnitVersion: {
        if (ReadAnswer(h, rec)) {
            uint16_t unit;
            uint32_t length;
            std::memcpy(&unit, rec + 5, 2);
            std::memcpy(&length, rec + 11, 4);
            const int node = unit & 0x7F;
            const uint8_t version = length == 7 ? rec[25] : rec[24] == 0xF9 ? rec[26] : 0;
            if (node >= 1 && node <= kNodes) g_state.versions[node - 1] = version;
        }
        FreeSlot(h);
        if (RequestUnitVersions(false)) return;
        break;
    }
    default: break;
    }
    Evaluate(d);
}

void UploadRequestFailed(HWND d, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    const GlobalStructHandle h = LOWORD(lParam);
    if (UploadDeviceType() == 1) {
        BusyOff(d);
        Warn(d, 531);
    } else if (code == kReqUnitVersion) {
        FreeSlot(h);
        if (!g_state.versionFailure) {
            g_state.versionFailure = true;
            g_state.versionsAbandoned = true;
            Warn(d, 550);
            g_state.checksum = 0;
        }
        // The evaluation waits for the version requests still out.
        if (AnySlotBusy()) return;
    } else if (code == kReqGatewayInfo || code == kReqChecksum) {
        FreeSlot(h);
        Warn(d, 551, true, 0);
    } else {
        SwitchPasswordOn(d);
        BusyOff(d);
        Warn(d, 531);
    }
    Post(d, 10);
    Focus(d, IDCANCEL);
    Enable(d, {IDC_PRINT}, true);
}

// ---- the other actions ----

void ListStored(HWND d) {
    Enable(d, {IDOK, IDCANCEL}, true);
    SendDlgItemMessage(d, IDC_UNITS, LB_RESETCONTENT, 0, 0);
    Focus(d, IDOK);
    if (ListNetworkUnits(d, g_state.network) == 0) {
        CfgMessageBoxId(d, 504, MB_OK | MB_ICONWARNING);
        Focus(d, IDC_NETWORK);
    }
    Enable(d, {IDC_PRINT}, true);
}

void SendConnect(HWND d) {
    if (!g_state.connectHandle) {
        NetworkRequest r{};
        g_state.connectHandle = ZRGlobalAddStructC(&r, sizeof r);
        if (!g_state.connectHandle) CfgMessageBoxId(d, 501, MB_OK | MB_ICONWARNING);
    }
    NetworkRequest r{};
    r.kind = 33;
    std::memcpy(r.zeros, "00", 2);
    std::snprintf(r.network, sizeof r.network, "%03d", g_state.network);
    if (g_state.connectHandle) ZRGlobalUpdateStructC(g_state.connectHandle, &r, sizeof r);
    SendToDispatcher(WM_SVC_REQUEST, g_state.connectHandle, kReqConnect);
}

void SelectionChanged(HWND d) {
    const int n = SelectedCount(d);
    if (n <= 0) {
        Post(d, 23);
        return;
    }
    Enable(d, {IDC_PRINT}, false);
    Enable(d, {IDC_DELETE}, true);
    Enable(d, {IDC_CUSTOM}, SelectionAllowsCustomFile(d, g_state.selected));
    Enable(d, {IDC_IDCODE}, n == 1 && UploadDeviceType() == 0);
}

// ---- descriptions of the controllers ----

std::string IdOf(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Whether a description has rows: any group counts, as the field-bus
// dispatcher stores the rows it fetches under group 0.
bool HasDescriptionRows(const std::string& desId, int type = -1) {
    std::string sql = "SELECT COUNT(*) FROM ZRCDES WHERE szDesId = " + zrsql::QuoteText(desId) + " AND iGrp >= 0";
    if (type >= 0) sql += " AND iUSType = " + std::to_string(type);
    const std::vector<std::string> n = FirstColumn(sql.c_str());
    return !n.empty() && std::atol(n[0].c_str()) > 0;
}

std::string UnitsCondition(int network, const char* addressForm) {
    char a[16];
    std::snprintf(a, sizeof a, addressForm, network);
    if (UploadDeviceType() == 1) {
        char t[120];
        std::snprintf(t, sizeof t, " AND (iUsType = 36 OR iUsType = 37) AND DomainAdr = '%02d' AND SubNetAdr='%03d'",
                      UploadDomain(), UploadSubnet());
        return "where szSysAdr like " + zrsql::QuoteText(a) + t;
    }
    return "where szSysAdr like " + zrsql::QuoteText(a) +
           " AND (iUsType = 32 OR iUsType = 33 OR iUsType = 31) AND DomainAdr='00' AND SubNetAdr='000'";
}

int NodeOf(const NETCNF& row) {
    const char* colon = static_cast<const char*>(std::memchr(row.szSysAdr, ':', sizeof row.szSysAdr));
    return colon ? std::atoi(colon + 1) : 0;
}

// The units of the network (or the one unit) whose own description has no
// rows yet, one entry per description id.
void CollectDescriptionWork(bool single, int network, int node) {
    g_state.work.clear();
    g_state.workIndex = 0;
    g_state.workNetwork = network;
    char address[16];
    std::snprintf(address, sizeof address, "%03d:%03d", network, node);
    const std::string condition =
        single ? UnitsCondition(network, address) : UnitsCondition(network, "%03d:%%") + " ORDER by szSysAdr ASC";
    for (const NETCNF& row : netcnf::Rows(condition)) {
        const std::string desId = IdOf(row.szDesId, sizeof row.szDesId);
        const bool own = desId == IdOf(row.szZRCId, sizeof row.szZRCId);
        const int type = row.iUSType;
        if (own && (type == 31 || type == 32 || type == 36 || type == 37) && !HasDescriptionRows(desId) &&
            std::none_of(g_state.work.begin(), g_state.work.end(),
                         [&](const DescriptionWork& w) { return w.desId == desId; }))
            g_state.work.push_back({NodeOf(row), desId, type});
        if (single) break;
    }
}

void BuildDescriptionWorklist(HWND d, bool single, int network, int node) {
    CollectDescriptionWork(single, network, node);
    Post(d, 12);
}

// 1 when a fetch went out and its answer is awaited.
int RequestNextDescription(HWND d) {
    if (g_state.workIndex >= g_state.work.size()) return 0;
    const DescriptionWork& w = g_state.work[g_state.workIndex];
    char address[16];
    std::snprintf(address, sizeof address, "%03d:%03d", g_state.workNetwork, w.node);
    NETCNF row{};
    if (!netcnf::Row(UnitsCondition(g_state.workNetwork, address), row)) return 0;
    if (row.IpAdress[0] && IsIPAddressForSM463_C(Trimmed(row.IpAdress, sizeof row.IpAdress).c_str())) {
        ShowSM463BlockMessageBox();
        return 0;
    }
    DescriptionRequest r{};
    r.network = static_cast<uint8_t>(g_state.workNetwork);
    r.address = static_cast<uint8_t>(w.node);
    std::memcpy(r.typeName, row.szZRCId, sizeof r.typeName);
    r.command = row.iUSType;
    if (!g_state.desHandle || ZRGlobalUpdateStructC(g_state.desHandle, &r, sizeof r) != 0) return 0;
    int kind = 0;
    const std::string status = CfgText(521) + " " + FormatDesIdForDisplay(kind, row.szZRCId);
    SetDlgItemText(d, IDC_STATUS, status.c_str());
    if ((row.iUSType == 36 || row.iUSType == 37) && row.szZRCId[0]) {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        SetDlgItemText(d, IDCANCEL, CfgText(710).c_str());
        Animate(d);
        // Read through the system manager; its end (or failure) arrives as the answer of 2001.
        FetchSystemManagerDescription(d, row, g_state.workNetwork);
    } else if (row.iUSType == 36 || row.iUSType == 37) {
        PostMsgLong(d, WM_SVC_DATA, WindowWord(g_Dispatcher), SvcHalves(0, kReqDescription));
    } else {
        SendToDispatcher(WM_SVC_REQUEST2, g_state.desHandle, kReqDescription);
    }
    g_state.busyCounter = 0;
    return g_state.cancel ? 0 : 1;
}

void ReportDescriptionConflicts(HWND d) {
    std::vector<std::string> failed;
    for (const DescriptionWork& w : g_state.work)
        if (w.type == 255) failed.push_back(w.desId);
    if (failed.empty()) return;
    HWND list = GetDlgItem(d, IDC_UNITS);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (NETCNF row : netcnf::Rows(UnitsCondition(g_state.workNetwork, "%03d:%%") + " ORDER BY szSysAdr ASC")) {
        if (std::find(failed.begin(), failed.end(), IdOf(row.szDesId, sizeof row.szDesId)) != failed.end())
            row.iUSType = 255;
        AddLine(d, ' ', row);
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    CfgMessageBox(d, CfgText(519) + "\n\n" + CfgText(520), MB_OK | MB_ICONWARNING);
}

void ReportMissingDescriptions(HWND d, int network) {
    std::string text = CfgText(746);
    bool listed = false;
    std::vector<std::string> seen;
    for (const NETCNF& row : netcnf::Rows(UnitsCondition(network, "%03d:%%") + " ORDER BY szSysAdr ASC")) {
        const std::string zrcId = IdOf(row.szZRCId, sizeof row.szZRCId);
        if (row.iUSType == 33 || std::find(seen.begin(), seen.end(), zrcId) != seen.end()) continue;
        seen.push_back(zrcId);
        const std::string desId = IdOf(row.szDesId, sizeof row.szDesId);
        // A field-bus description's rows carry each parameter's own type, so
        // only a system manager's rows are looked up by the unit's type.
        if (HasDescriptionRows(desId, row.iUSType == 36 || row.iUSType == 37 ? row.iUSType : -1)) continue;
        if (row.iUSType == 37) {
            ZRCDES p{};
            std::memcpy(p.szDesId, row.szDesId, sizeof p.szDesId);
            std::memcpy(p.szZRCId, row.szDesId, sizeof p.szZRCId);
            p.iGrp = 16;
            p.byParType = 249;
            p.iUSType = 37;
            p.iGrpAut = 75;
            DbInsertC("ZRCDES", 0, &p, sizeof p);
            continue;
        }
        text += desId + "\n";
        listed = true;
    }
    if (listed) CfgMessageBox(d, text, MB_OK | MB_TOPMOST, CfgText(744));
}

void StartDescriptionUpload(HWND d) {
    if (!g_state.desHandle) {
        DescriptionRequest r{};
        g_state.desHandle = ZRGlobalAddStructC(&r, sizeof r);
        if (!g_state.desHandle) CfgMessageBoxId(d, 501, MB_OK | MB_ICONWARNING);
    }
    Enable(d, {IDC_PRINT}, false);
    if (g_state.work.empty() && g_state.workIndex == 0) CollectDescriptionWork(false, g_state.network, 0);
    if (RequestNextDescription(d) == 1) {
        SetDlgItemText(d, IDCANCEL, CfgText(710).c_str());
        Enable(d, {IDCANCEL}, true);
        g_state.busy = true;
    } else {
        // Nothing to fetch: the units still without a description are named all the same.
        if (g_state.work.empty()) ReportMissingDescriptions(d, g_state.workNetwork);
        Post(d, 13);
    }
}

void DescriptionAnswered(HWND d, bool failed) {
    if (failed && g_state.workIndex < g_state.work.size()) g_state.work[g_state.workIndex].type = 255;
    ++g_state.workIndex;
    if (RequestNextDescription(d) == 0) {
        Enable(d, {IDCANCEL}, false);
        ReportDescriptionConflicts(d);
        if (!failed) ReportMissingDescriptions(d, g_state.workNetwork);
        Post(d, 13);
    }
    Focus(d, IDCANCEL);
}

void EndDescriptionUpload(HWND d) {
    if (g_state.desHandle) ZRGlobalDeleteStructC(g_state.desHandle);
    g_state.desHandle = 0;
    g_state.work.clear();
    g_state.workIndex = 0;
    SetDlgItemText(d, IDC_STATUS, "");
    ClearSelection(d);
    SetDlgItemText(d, IDCANCEL, CfgText(711).c_str());
    Enable(d, {IDOK, IDCANCEL, IDC_PRINT}, true);
    Focus(d, IDOK);
}

void RunAction(HWND d, int action, WPARAM, LPARAM lParam) {
    switch (action) {
    case 1:
        KillTimer(d, kBusyTimer);
        SwitchPasswordOn(d);
        EndDialog(d, IDOK);
        break;
    case 4:
        if (g_state.connected)
            SendToDispatcher(WM_SVC_REQUEST, g_state.connectHandle, kReqDisconnect);
        else
            Post(d, 22);
        break;
    case 5: {
        Focus(d, IDC_NETWORK);
        const int job = ChooseUploadJob(d);
        if (job == 17) {
            g_state.rememberedLine = static_cast<int>(SendDlgItemMessage(d, IDC_UNITS, LB_GETCARETINDEX, 0, 0));
        } else {
            g_state.rememberedLine = -1;
            ClearSelection(d);
        }
        if (job == 15 || job == 18) SendDlgItemMessage(d, IDC_UNITS, LB_RESETCONTENT, 0, 0);
        if (ValidateNetworkInput(d)) Post(d, 11);
        break;
    }
    case 6:
        Enable(d, {IDC_PRINT, IDC_IDCODE, IDC_CUSTOM, IDC_DELETE, IDOK, IDCANCEL}, false);
        Post(d, !g_state.connected ? 19 : g_state.connectedNetwork == g_state.network ? 21 : 20);
        break;
    case 7: PostJob(d); break;
    case 8: SendToDispatcher(WM_SVC_REQUEST, g_state.connectHandle, kReqDisconnect); break;
    case 9: SendConnect(d); break;
    case 10:
        Warn(d, 505, false, 0);
        DeleteConnectRecord();
        Enable(d, {IDOK, IDCANCEL, IDC_PRINT}, true);
        Focus(d, IDOK);
        break;
    case 11:
        Warn(d, 503, false, 0);
        DeleteConnectRecord();
        g_state.connected = false;
        Enable(d, {IDOK, IDCANCEL, IDC_PRINT}, true);
        Focus(d, IDOK);
        break;
    case 12:
        g_state.connected = true;
        g_state.connectedNetwork = g_state.network;
        PostJob(d);
        break;
    case 13: ListStored(d); break;
    case 14:
        ListStored(d);
        BuildDescriptionWorklist(d, false, g_state.network, 0);
        Enable(d, {IDOK}, false);
        break;
    case 15: {
        const NETCNF& unit = g_state.selected;
        if (ReadSelectedUnit()) {
            BuildDescriptionWorklist(d, true, g_state.network, NodeOf(unit));
            Enable(d, {IDCANCEL}, true);
        } else {
            // The unit's row is gone: nothing to fetch.
            Enable(d, {IDOK, IDCANCEL}, true);
        }
        Enable(d, {IDC_PRINT}, true);
        break;
    }
    case 16: StartNetworkUpload(d); break;
    case 17: StartDescriptionUpload(d); break;
    case 27: DescriptionAnswered(d, true); break;
    case 28: DescriptionAnswered(d, false); break;
    case 18: case 19: case 20: RunMaintenanceAction(d, action); break;
    case 21: SelectionChanged(d); break;
    case 22: PostMessage(d, WM_COMMAND, IDCANCEL, 0); break;
    case 23: ProcessUploadAnswer(d, lParam); break;
    case 24: {
        RunModalDialog(Cfgload008Cmd_upload_save_proc, IDD_SAVENET, g_Instance, d,
                       reinterpret_cast<LPARAM>(&g_state.result));
        FillNetworkCombos(d, false);
        if (ChooseUploadJob(d) == 18) ListNetworkUnits(d, g_state.network);
        PostJob(d);
        Focus(d, IDOK);
        break;
    }
    case 25: UploadRequestFailed(d, lParam); break;
    case 26:
        SwitchPasswordOn(d);
        BusyOff(d);
        ListNetworkUnits(d, g_state.network);
        Enable(d, {IDOK, IDC_PRINT}, true);
        SetDlgItemText(d, IDCANCEL, CfgText(711).c_str());
        Focus(d, IDOK);
        break;
    case 29:
        BusyOff(d);
        EndDescriptionUpload(d);
        break;
    case 30:
        Focus(d, IDC_NETWORK);
        Enable(d, {IDOK, IDCANCEL}, false);
        break;
    case 31: Post(d, 13); break;
    case 32:
        Enable(d, {IDC_PRINT}, false);
        DeleteConnectRecord();
        EndConversation();
        break;
    case 33:
        DeleteConnectRecord();
        Warn(d, 505, false, 0);
        EndConversation();
        break;
    case 34: EndConversation(); break;
    case 35:
        Enable(d, {IDC_PRINT}, false);
        PrintDescriptionOrUnitList(d, 0);
        Enable(d, {IDC_PRINT}, true);
        break;
    case 36:
        ClearSelection(d);
        Enable(d, {IDC_IDCODE, IDC_CUSTOM, IDC_DELETE}, false);
        Enable(d, {IDC_PRINT}, true);
        Focus(d, IDCANCEL);
        break;
    case 40:
        ClearSelection(d);
        if (g_state.rememberedLine >= 0)
            SendDlgItemMessage(d, IDC_UNITS, LB_SETSEL, TRUE, g_state.rememberedLine);
        break;
    default: break;
    }
}

void Event(HWND d, int event, WPARAM wParam, LPARAM lParam) {
    const int action = TakeDialogEvent(1, g_state.state, event);
    if (action) RunAction(d, action, wParam, lParam);
}

bool FromDispatcher(WPARAM wParam) { return g_Dispatcher && wParam == WindowWord(g_Dispatcher); }

bool UploadCode(WORD c) {
    return c == kReqNetConfig || c == kReqDescription || c == kReqUnitVersion || c == kReqGatewayInfo ||
           c == kReqChecksum;
}

void InitDialog(HWND d) {
    const int keep = 0;
    (void)keep;
    g_state = UploadDialogState{};
    g_state.dialog = d;
    const int type = UploadDeviceType();
    CheckRadioButton(d, IDC_ZRA, IDC_ZRSC, type == 0 ? IDC_ZRA : IDC_ZRSC);
    Enable(d, {IDC_DOMAIN, IDC_SUBNET}, type == 1);
    InitDialogWindow(g_Instance, d, IDD_UPLOAD, 0);
    SetTimer(d, kBusyTimer, 1500, nullptr);
    for (int i = 0; i < kBusyIcons; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "CFGLOAD%d", i);
        g_state.icons[i] = LoadIcon(g_Instance, name);
    }
    FillNetworkCombos(d, true);
    Focus(d, IDC_NETWORK);
    Enable(d, {IDC_IDCODE, IDC_CUSTOM, IDC_DELETE, IDC_PRINT}, false);
}

void Animate(HWND d) {
    HWND icon = GetDlgItem(d, IDC_BUSY);
    if (!g_state.busy) {
        g_state.busyCounter = 0;
        InvalidateRect(icon, nullptr, TRUE);
        return;
    }
    HDC dc = GetDC(icon);
    SetMapMode(dc, MM_TEXT);
    if (HICON i = g_state.icons[g_state.busyCounter % kBusyIcons]) DrawIcon(dc, 0, 0, i);
    ReleaseDC(icon, dc);
    ++g_state.busyCounter;
}

}  // namespace

UploadDialogState& Upload() { return g_state; }
void StepUploadAnimation(HWND d) { Animate(d); }
bool DescriptionHasRows(const std::string& desId, int type) { return HasDescriptionRows(desId, type); }
void ReportMissingDescriptionsOf(HWND d, int network) { ReportMissingDescriptions(d, network); }
HWND UploadDialog() { return g_state.dialog; }

int UploadDomain() {
    char t[8] = {};
    GetDlgItemText(g_state.dialog, IDC_DOMAIN, t, sizeof t);
    return std::atoi(t);
}

int UploadSubnet() {
    char t[8] = {};
    GetDlgItemText(g_state.dialog, IDC_SUBNET, t, sizeof t);
    return std::atoi(t);
}

NETCNF& SelectedUnit() { return g_state.selected; }

INT_PTR CALLBACK Cfgload002CmdUploadConfigProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: InitDialog(d); return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        switch (id) {
        case IDOK: g_state.cancel = false; Event(d, 1, wParam, lParam); break;
        case IDCANCEL: g_state.cancel = true; Event(d, 2, wParam, lParam); break;
        case IDC_UNITS:
            if (HIWORD(wParam) == LBN_SELCHANGE && (g_state.state == 1 || g_state.state == 6 || g_state.state == 8))
                Event(d, 3, wParam, lParam);
            break;
        case IDC_IDCODE: Event(d, 4, wParam, lParam); break;
        case IDC_CUSTOM: Event(d, 5, wParam, lParam); break;
        case IDC_DELETE: Event(d, 6, wParam, lParam); break;
        case IDC_PRINT: Event(d, 7, wParam, lParam); break;
        case IDC_ZRA: case IDC_ZRSC:
            WritePrivateProfileString("Upload", "DeviceType", id == IDC_ZRA ? "0" : "1", TeskIniFile());
            Enable(d, {IDC_DOMAIN, IDC_SUBNET}, id == IDC_ZRSC);
            FillNetworkCombos(d, true);
            Focus(d, IDC_NETWORK);
            break;
        case IDC_NETWORK:
            if (HIWORD(wParam) == CBN_EDITUPDATE && IsWindowVisible(d)) {
                char buffer[8] = {};
                CheckDlgItemInput(d, IDC_NETWORK, CfgText(418).c_str(), CfgText(502).c_str(), buffer, 4, 0, 255, 0,
                                  "0--9");
            }
            break;
        default: break;
        }
        return TRUE;
    }
    case WM_CFG_EVENT:
        if (wParam == 2) g_state.cancel = true;
        Event(d, static_cast<int>(wParam), wParam, lParam);
        return TRUE;
    case WM_SVC_DDE_TERMINATE: case WM_SVC_END:
        // The dispatcher hands our own end of the conversation back unchanged.
        if (HIWORD(lParam) == kCfgSvcFieldbus && (FromDispatcher(wParam) || wParam == WindowWord(d) || !g_Dispatcher))
            Event(d, 0, wParam, lParam);
        return TRUE;
    case WM_SVC_ANSWER: {
        if (!FromDispatcher(wParam)) return TRUE;
        const WORD code = HIWORD(lParam);
        if (UploadCode(code))
            Event(d, 8, wParam, lParam);
        else if (code == kReqConnect || code == kReqDisconnect)
            Event(d, LOWORD(lParam) == kAccepted ? 8 : 9, wParam, lParam);
        return TRUE;
    }
    case WM_SVC_DATA:
        if (FromDispatcher(wParam) && UploadCode(HIWORD(lParam))) Event(d, 10, wParam, lParam);
        return TRUE;
    case WM_UPLOAD_RECORD: return OnUploadRecord(d, wParam, reinterpret_cast<const void*>(lParam));
    case WM_UPLOAD_DONE: return OnUploadDone(d, wParam);
    case WM_TIMER:
        if (wParam == kBusyTimer) Animate(d);
        return TRUE;
    case WM_CTLCOLORDLG: case WM_CTLCOLORSTATIC: case WM_CTLCOLORBTN:
        return reinterpret_cast<INT_PTR>(CtlColorLightGray(reinterpret_cast<HDC>(wParam), lParam));
    case WM_DESTROY:
        SwitchPasswordOn(d);
        KillTimer(d, kBusyTimer);
        if (g_state.netHandle) ZRGlobalDeleteStructC(g_state.netHandle);
        for (GlobalStructHandle& s : g_state.slots)
            if (s) ZRGlobalDeleteStructC(s), s = 0;
        g_state.netHandle = 0;
        DeleteConnectRecord();
        g_state.dialog = nullptr;
        return TRUE;
    }
    return FALSE;
}
