#include "EditLogDlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GlobalStruct.h"
#include "Helpers.h"
#include "LogList.h"
#include "NETCNF.h"
#include "SaveDlg.h"
#include "SqlText.h"
#include "Telegrams.h"
#include "ZR32.h"
#include "ZRCDES.h"

namespace {

#define MODULE HISTDEF_MODULE("020")

constexpr UINT kMsgFieldsLeft = 1038, kMsgPassFocus = 1040;
constexpr int kFocusTrap = 427;
constexpr int kMaxParams = 13;
constexpr int32_t kLogRamLimit = 65532;

// The limits of a row: shown values, their ranges and the stored factors.
struct LimitsRow {
    int interval, intervalMin, intervalMax, intervalFactor;
    int disk, diskMin, diskMax, diskFactor;
    int gateway, gatewayMin, gatewayMax;
    int diskUnitText;
};
LimitsRow g_limits[3] = {
    {15, 1, 240, 60, 24, 4, 19200, 60, 0, 0, 0, 481},
    {15, 1, 240, 60, 24, 12, 19200, 60, 12, 4, 250, 481},
    {30, 15, 1440, 1, 30, 1, 800, 1440, 30, 8, 960, 485},
};

struct Param {
    int16_t blockType, blockNo, parNo, parType;
};

struct Edit {
    HWND dialog = nullptr;
    LogEditContext* ctx = nullptr;
    NETCNF unit{};
    bool exists = false;
    bool changed = false;
    bool visible = false;
    int row = 0;
    int32_t available = 0;
    // The values the memory was last counted with (stored units).
    int32_t prevInterval = 0, prevPeriod = 0;
    bool prevFood = false;
    int foodLogs = 0, serviceLogs = 0;
    bool checking = false;  // a typing check is showing its message
};
Edit E;

bool Gateway() { return E.ctx->kind == kKindZra61; }
bool Food() { return Gateway() && IsDlgButtonChecked(E.dialog, IDC_ED_FOOD) == BST_CHECKED; }
HWND Ctl(int id) { return GetDlgItem(E.dialog, id); }
int TextMode() { return static_cast<int>(GetPrivateProfileInt("ZRCCtrl", "TxtMode", 0, TeskIniFile())); }

int FieldValue(int id) {
    char buf[30] = {};
    GetDlgItemText(E.dialog, id, buf, sizeof buf);
    return std::atoi(buf);
}
void SetField(int id, long value) { SetDlgItemText(E.dialog, id, std::to_string(value).c_str()); }

int32_t StoredInterval() { return FieldValue(IDC_ED_INTERVAL) * g_limits[E.row].intervalFactor; }
int32_t StoredDisk() { return FieldValue(IDC_ED_DISK) * g_limits[E.row].diskFactor; }
int32_t StoredGatewayPeriod() { return FieldValue(IDC_ED_GWPERIOD) * 60; }

std::vector<Param> LogParams() {
    std::vector<Param> out;
    HWND list = Ctl(IDC_ED_LOGPARAMS);
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[128] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        const size_t len = std::strlen(buf);
        int a = 0, b = 0, c = 0, d = 0;
        if (len >= 12) std::sscanf(buf + len - 12, "%3d%3d%3d%3d", &a, &b, &c, &d);
        out.push_back({static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c), static_cast<int16_t>(d)});
    }
    return out;
}

int32_t ParamRam(const Param& p, int32_t interval, int32_t period, bool food) {
    return ParameterLogRam(p.parType, interval, period, food);
}

void ShowMemory() {
    if (!Gateway()) return;
    Pgrs000SetColor(E.available < 0 ? 0 : 2);
    Pgrs000SetPosLong((E.ctx->totalMemory - E.available) / 1024);
    EnableWindow(Ctl(IDOK), E.available >= 0 && !E.ctx->browseOnly);
}

void Recompute() {
    if (!Gateway()) return;
    const int32_t interval = StoredInterval(), period = StoredGatewayPeriod();
    const bool food = Food();
    for (const Param& p : LogParams())
        E.available += ParamRam(p, E.prevInterval, E.prevPeriod, E.prevFood) - ParamRam(p, interval, period, food);
    E.prevInterval = interval;
    E.prevPeriod = period;
    E.prevFood = food;
    ShowMemory();
}

// Drops what is not a digit from a number field as it is typed.
void CheckTyped(int id) {
    if (E.checking) return;
    E.checking = true;
    char buf[8];
    const int length = id == IDC_ED_INTERVAL ? (Gateway() ? 4 : 3) : 5;
    CheckDlgItemInput(E.dialog, id, HistdefText(418).c_str(), HistdefText(419).c_str(), buf, length + 1, 0, 0, 0, "0--9");
    E.checking = false;
}

bool RangeCheckFields() {
    const LimitsRow& r = g_limits[E.row];
    const std::string prefix = HistdefText(419);
    if (!CheckRange(E.dialog, IDC_ED_INTERVAL, prefix.c_str(), r.intervalMin, r.intervalMax)) return false;
    if (!CheckRange(E.dialog, IDC_ED_DISK, prefix.c_str(), r.diskMin, r.diskMax)) return false;
    return !Gateway() || CheckRange(E.dialog, IDC_ED_GWPERIOD, prefix.c_str(), r.gatewayMin, r.gatewayMax);
}

// A field that loses the focus to the message of a check is not checked again for it.
bool RangeCheck() {
    const bool was = E.checking;
    E.checking = true;
    const bool ok = RangeCheckFields();
    E.checking = was;
    return ok;
}

std::string ParamText(const ZRCDES& d) {
    if (TextMode() == 1 && d.szParDefText[0]) return std::string(d.szParDefText, strnlen(d.szParDefText, 32));
    return std::string(d.szParText, strnlen(d.szParText, 32));
}

// The description row of a parameter (group 0 or above); false when missing or another one.
bool Describe(const Param& p, ZRCDES* d) {
    struct {
        char desId[14];
        int16_t blockType, blockNo, parNo, group;
    } key{};
    std::memcpy(key.desId, E.unit.szDesId, sizeof key.desId);
    key.blockType = p.blockType, key.blockNo = p.blockNo, key.parNo = p.parNo;
    char tail[400];
    std::snprintf(tail, sizeof tail,
                  "where szDesId = %s AND iBlockType >=  %d AND  iBlockNo >= %d\t\t\t\t\t\t\t   AND iParNo = %d AND "
                  "iGrp >= %d ORDER BY szDesId ASC, iBlockType ASC, iBlockNo ASC, iParNo ASC, iGrp ASC",
                  zrsql::QuoteField(E.unit.szDesId, 14).c_str(), p.blockType, p.blockNo, p.parNo, 0);
    if (GetWhere("ZRCDES", 1, &key, sizeof key, d, sizeof *d, 9, tail) != 0) return false;
    return d->iBlockType == p.blockType && d->iBlockNo == p.blockNo && d->iParNo == p.parNo;
}

// Adds a parameter line; `account` takes its memory from the gateway's.
bool AddParam(Param p, bool account) {
    HWND list = Ctl(IDC_ED_LOGPARAMS);
    const std::vector<Param> have = LogParams();
    if (have.size() >= kMaxParams) {
        MessageBox(E.dialog, (HistdefText(424) + " 13.").c_str(), "", MB_OK | MB_ICONWARNING);
        return false;
    }
    for (const Param& h : have)
        if (h.blockType == p.blockType && h.blockNo == p.blockNo && h.parNo == p.parNo) {
            ShowTextMessage(E.dialog, 425, MB_OK | MB_ICONWARNING);
            return false;
        }
    ZRCDES d{};
    std::string text;
    bool unknown = false;
    if (Describe(p, &d)) {
        text = ParamText(d);
    } else {
        text = HistdefText(437);
        p.parType = 0;
        unknown = true;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%-7.7s %-16.16s   %-31.31s      %03d%03d%03d%03d", E.ctx->controller,
                  E.unit.szIdCode, text.c_str(), p.blockType, p.blockNo, p.parNo, p.parType);
    const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), MAKELONG(0, unknown ? 1 : 0));
    if (have.size() + 1 == kMaxParams) {
        SetFocus(Ctl(IDC_ED_PARAMS));
        EnableWindow(Ctl(IDC_ED_ADD), FALSE);
    }
    if (account && Gateway()) {
        E.available -= ParamRam(p, StoredInterval(), StoredGatewayPeriod(), Food());
        ShowMemory();
    }
    return true;
}

void FillParams(int group) {
    HWND list = Ctl(IDC_ED_PARAMS);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (int g : {15, group}) {
        const std::string tail = "where szDesId = " + zrsql::QuoteField(E.unit.szDesId, 14) +
                                 " and iGrp = " + std::to_string(g) + " ORDER BY iBlockType, iBlockNo, iParNo";
        char key[16] = {};
        ZRCDES d{};
        for (short st = GetWhere("ZRCDES", 0, key, sizeof key, &d, sizeof d, 9, tail); st == 0;
             st = DbRelGetC("ZRCDES", 0, &d, sizeof d, 6, 0)) {
            if (d.byParType == 251) continue;  // time values are not logged
            char line[96];
            std::snprintf(line, sizeof line, "%-35.35s%03d%03d%03d%03d", ParamText(d).c_str(), d.iBlockType,
                          d.iBlockNo, d.iParNo, d.byParType);
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        }
    }
}

bool FillFunctions() {
    HWND list = Ctl(IDC_ED_FUNCTIONS);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    const std::string tail = "where szDesId = " + zrsql::QuoteField(E.unit.szDesId, 14) +
                             " and iGrp != 0 and iGrp != 15 group by iGrp";
    char key[16] = {};
    ZRCDES d{};
    for (short st = GetWhere("ZRCDES", 0, key, sizeof key, &d, sizeof d, 9, tail); st == 0;
         st = DbRelGetC("ZRCDES", 0, &d, sizeof d, 6, 0)) {
        std::string text(TextMode() == 1 && d.szGrpDefText[0] ? d.szGrpDefText : d.szGrpText);
        if (text.empty()) text = std::to_string(d.iGrp);
        const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), d.iGrp);
    }
    if (SendMessage(list, LB_GETCOUNT, 0, 0) == 0) return false;
    SendMessage(list, LB_SETCURSEL, 0, 0);
    FillParams(static_cast<int>(SendMessage(list, LB_GETITEMDATA, 0, 0)));
    return true;
}

// Sets the row of the food-safety box and its defaults.
void ChooseRow(bool defaults) {
    E.row = !Gateway() ? 0 : Food() ? 2 : 1;
    const LimitsRow& r = g_limits[E.row];
    SetDlgItemText(E.dialog, IDC_ED_INTERVAL_UNIT, HistdefText(480).c_str());
    SetDlgItemText(E.dialog, IDC_ED_DISK_UNIT, HistdefText(r.diskUnitText).c_str());
    if (!defaults) return;
    SetField(IDC_ED_INTERVAL, r.interval);
    SetField(IDC_ED_DISK, r.disk);
    if (Gateway()) SetField(IDC_ED_GWPERIOD, r.gateway);
}

bool ReadUnit() {
    const short st = ReadFieldbusUnit(E.ctx->controller, &E.unit);
    if (st == 0) return true;
    if (st != 4 && st != 9) ReportDatabaseError("NETCNF", st, MODULE, __LINE__);
    else MessageBox(E.dialog, (HistdefText(421) + "\n" + HistdefText(422)).c_str(), "", MB_OK | MB_ICONWARNING);
    return false;
}

void CountListLogs() {
    HWND list = GetDlgItem(E.ctx->logList, IDC_LL_LIST);
    const int n = E.ctx->logList ? static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < n; ++i) {
        const DWORD d = static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (HIWORD(d) & kLineFoodSafety) ++E.foodLogs;
        else ++E.serviceLogs;
    }
}

bool Open(HWND dialog, LogEditContext* ctx) {
    E = Edit{};
    E.dialog = dialog;
    E.ctx = ctx;
    ctx->keep = 1;
    E.available = ctx->availableMemory;
    InitDialogWindow(nullptr, dialog, IDD_EDITLOG, 0);
    SendDlgItemMessage(dialog, IDC_ED_NAME, EM_LIMITTEXT, 17, 0);
    SendDlgItemMessage(dialog, IDC_ED_INTERVAL, EM_LIMITTEXT, Gateway() ? 4 : 3, 0);
    SendDlgItemMessage(dialog, IDC_ED_DISK, EM_LIMITTEXT, 5, 0);
    SendDlgItemMessage(dialog, IDC_ED_GWPERIOD, EM_LIMITTEXT, 5, 0);
    if (Gateway()) {
        WriteTestLine("Edit/Browse", ctx->totalMemory, ctx->availableMemory, static_cast<unsigned>(!ctx->browseOnly));
        CountListLogs();
        if (!InstallProgressBar(dialog, IDC_ED_BAR, MODULE, __LINE__)) return false;
        Pgrs000SetRangeLong(ctx->totalMemory / 1024);
        Pgrs000SetPosLong((ctx->totalMemory - ctx->availableMemory) / 1024);
    } else {
        for (int id : {IDC_ED_BAR, 422, IDC_ED_GWPERIOD, 424, 425, IDC_ED_FOOD}) ShowWindow(Ctl(id), SW_HIDE);
    }
    if (!ReadUnit()) return false;
    CheckRadioButton(dialog, IDC_ED_TEXT_DEFAULT, IDC_ED_TEXT_CUSTOM,
                     TextMode() == 1 ? IDC_ED_TEXT_CUSTOM : IDC_ED_TEXT_DEFAULT);
    ZRLOGDEF head{};
    const short st = ReadLogHead(LogTableOf(ctx->kind), ctx->address, ctx->kind, ctx->logNo, &head);
    E.exists = st == 0;
    if (st != 0 && st != 4 && st != 9) {
        ReportDatabaseError(LogTableOf(ctx->kind), st, MODULE, __LINE__);
        return false;
    }
    if (!E.exists) {
        SetDlgItemText(dialog, IDC_ED_NAME, E.unit.szIdCode[0] ? E.unit.szIdCode : E.unit.szSysAdr);
        CheckDlgButton(dialog, IDC_ED_FOOD, Gateway() && E.foodLogs < 120 ? BST_CHECKED : BST_UNCHECKED);
        ChooseRow(true);
    } else {
        if (std::strncmp(E.unit.szZRCId, head.u_StmDat.szZRCId, sizeof E.unit.szZRCId) != 0) {
            const std::string text = HistdefText(423) + "\n\n" + HistdefText(412);
            if (MessageBox(dialog, text.c_str(), "", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
        }
        if (Gateway() && ctx->logNo <= 170 && g_LogInconsistency[ctx->logNo]) {
            std::string text;
            for (int bit = 0; bit < 6; ++bit)
                if (g_LogInconsistency[ctx->logNo] & (1 << bit)) text += HistdefText(561 + bit) + "\n";
            MessageBox(dialog, text.c_str(), HistdefText(560).c_str(), MB_OK | MB_ICONWARNING);
        }
        char name[17] = {};
        std::memcpy(name, head.u_StmDat.szLogName, 16);
        for (size_t n = std::strlen(name); n > 0 && name[n - 1] == ' ';) name[--n] = 0;
        SetDlgItemText(dialog, IDC_ED_NAME, name);
        CheckDlgButton(dialog, IDC_ED_FOOD, head.u_StmDat.bFoodSafety ? BST_CHECKED : BST_UNCHECKED);
        ChooseRow(false);
        SetField(IDC_ED_INTERVAL, head.u_StmDat.wLogInterval / g_limits[E.row].intervalFactor);
        SetField(IDC_ED_DISK, head.u_StmDat.lDiskPeriod / g_limits[E.row].diskFactor);
        if (Gateway()) SetField(IDC_ED_GWPERIOD, head.u_StmDat.lZRALogPeriod / 60);
    }
    const bool foodOn = Food();
    const bool foodFixed = ctx->browseOnly || E.exists || (foodOn && E.serviceLogs >= 50) ||
                           (!foodOn && E.foodLogs >= 120);
    EnableWindow(Ctl(IDC_ED_FOOD), !foodFixed);
    SetField(IDC_ED_NUMBER, ctx->logNo);
    char caption[128] = {};
    GetWindowText(dialog, caption, sizeof caption);
    char full[300];
    std::snprintf(full, sizeof full, "%s %s - %s  %s", HistdefText(ctx->browseOnly ? 471 : 470).c_str(), caption,
                  ctx->address, ctx->idCode);
    SetWindowText(dialog, full);
    if (!ctx->browseOnly && !FillFunctions()) {
        const std::string text = HistdefText(420) + " '" + DescriptionIdText(E.unit.szDesId) + "'.\n" + HistdefText(422);
        MessageBox(dialog, text.c_str(), "", MB_OK | MB_ICONWARNING);
        return false;
    }
    // The log's parameters.
    ZRLOGDEF_KEY0 key{};
    KeyAddress(key.szZRASysAdr, ctx->address, ctx->kind);
    key.byLogType = ctx->kind;
    key.wLogNo = ctx->logNo;
    ZRLOGDEF row{};
    for (short s = DbGetC(LogTableOf(ctx->kind), 0, &key, sizeof key, &row, sizeof row, 9, 0); s == 0;
         s = DbGetC(LogTableOf(ctx->kind), 0, &key, sizeof key, &row, sizeof row, 6, 0)) {
        if (std::strncmp(row.szZRASysAdr, key.szZRASysAdr, 8) != 0 || row.wLogNo != ctx->logNo ||
            row.byLogType != ctx->kind)
            break;
        if (row.byRecType != 0)
            AddParam({row.iBlockType, row.iBlockNo, row.iParNo, row.u_ParDat.iParType}, false);
    }
    E.prevInterval = StoredInterval();
    E.prevPeriod = StoredGatewayPeriod();
    E.prevFood = Food();
    EnableWindow(Ctl(IDC_ED_DELETE), FALSE);
    EnableWindow(Ctl(IDC_ED_ADD), FALSE);
    if (ctx->browseOnly)
        for (int id : {IDC_ED_NAME, IDC_ED_INTERVAL, IDC_ED_DISK, IDC_ED_GWPERIOD, IDC_ED_FUNCTIONS, IDC_ED_PARAMS, IDOK})
            EnableWindow(Ctl(id), FALSE);
    ShowMemory();
    E.visible = true;
    return true;
}

void AddSelected() {
    HWND list = Ctl(IDC_ED_PARAMS);
    const int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (sel < 0) return;
    char buf[96] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
    int a = 0, b = 0, c = 0, d = 0;
    const size_t len = std::strlen(buf);
    if (len >= 12) std::sscanf(buf + len - 12, "%3d%3d%3d%3d", &a, &b, &c, &d);
    if (AddParam({static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c), static_cast<int16_t>(d)},
                 true))
        E.changed = true;
}

void DeleteSelected() {
    HWND list = Ctl(IDC_ED_LOGPARAMS);
    const int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (sel < 0) return;
    if (ShowTextMessage(E.dialog, 426, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    const Param p = LogParams()[static_cast<size_t>(sel)];
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
    EnableWindow(Ctl(IDC_ED_DELETE), FALSE);
    EnableWindow(Ctl(IDC_ED_ADD), SendMessage(Ctl(IDC_ED_PARAMS), LB_GETCURSEL, 0, 0) >= 0);
    if (Gateway()) {
        E.available += ParamRam(p, StoredInterval(), StoredGatewayPeriod(), Food());
        ShowMemory();
    }
    E.changed = true;
}

bool NameAllowed(const std::string& name) {
    char special[256] = {};
    GetPrivateProfileString("SpecialCharacter", "Character", "", special, sizeof special, GetINIFullPath("DATABASE.INI"));
    for (const char* c = special; *c; ++c) {
        if (*c == ',') continue;
        if (name.find(*c) != std::string::npos) {
            MessageBox(E.dialog, (HistdefText(1058) + special).c_str(), HistdefText(1059).c_str(),
                       MB_OK | MB_ICONINFORMATION);
            return false;
        }
    }
    if (name.empty()) {
        ShowTextMessage(E.dialog, 429, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// The save; true when the dialog may end.
bool SaveLog() {
    if (!RangeCheck()) return false;
    if (Gateway()) {
        Recompute();
        if (E.available < 0) return false;
    }
    char nameBuf[18] = {};
    GetDlgItemText(E.dialog, IDC_ED_NAME, nameBuf, sizeof nameBuf);
    const std::string name(nameBuf, strnlen(nameBuf, 16));
    if (!NameAllowed(name)) return false;
    const int32_t interval = StoredInterval(), disk = StoredDisk();
    // Rows 0 and 1 compare seconds, row 2 minutes.
    const int32_t diskComparable = E.row == 2 ? disk : disk * 60;
    if (interval >= diskComparable) {
        ShowTextMessage(E.dialog, 469, MB_OK | MB_ICONWARNING);
        return false;
    }
    const std::vector<Param> params = LogParams();
    if (params.empty()) {
        ShowTextMessage(E.dialog, 468, MB_OK | MB_ICONWARNING);
        return false;
    }
    HWND list = Ctl(IDC_ED_LOGPARAMS);
    for (size_t i = 0; i < params.size(); ++i)
        if (HIWORD(SendMessage(list, LB_GETITEMDATA, i, 0)) == 1) {
            MessageBox(E.dialog, (HistdefText(438) + " \"" + HistdefText(437) + "\".").c_str(), "", MB_OK | MB_ICONWARNING);
            return false;
        }
    int32_t ram = 0;
    for (const Param& p : params) ram += ParamRam(p, interval, StoredGatewayPeriod(), Food());
    if (Gateway() && ram > kLogRamLimit) {
        char text[400];
        std::snprintf(text, sizeof text, "%s %u.\n%s %ld.\n%s", HistdefText(555).c_str(), kLogRamLimit,
                      HistdefText(556).c_str(), static_cast<long>(ram - kLogRamLimit), HistdefText(557).c_str());
        MessageBox(E.dialog, text, "", MB_OK | MB_ICONWARNING);
        return false;
    }
    uint8_t net = 0, node = 0;
    ParseAddress(E.ctx->address, &net, &node);
    if (CheckUserPassword(E.dialog, net, Gateway() && TeskZRMmMode() == 0 ? 1 : 0) != 1) return false;
    LogSaveContext s{};
    std::memcpy(s.address, E.ctx->address, sizeof s.address);
    std::memcpy(s.idCode, E.ctx->idCode, sizeof s.idCode);
    s.logNo = E.ctx->logNo;
    std::memcpy(s.name, name.data(), name.size());
    std::memcpy(s.controller, E.ctx->controller, sizeof s.controller);
    s.kind = E.ctx->kind;
    s.logList = E.ctx->logList;
    s.editDialog = E.dialog;
    std::memcpy(s.controllerIdCode, E.unit.szIdCode, sizeof s.controllerIdCode);
    std::memcpy(s.controllerId, E.unit.szZRCId, sizeof s.controllerId);
    std::memcpy(s.descriptionId, E.unit.szDesId, sizeof s.descriptionId);
    s.controllerUnitType = E.unit.iUSType;
    s.interval = static_cast<uint16_t>(interval);
    s.diskPeriod = disk;
    s.gatewayPeriod = StoredGatewayPeriod();
    s.foodSafety = Food() ? 1 : 0;
    for (const Param& p : params) {
        int16_t* q = s.params[s.paramCount++];
        q[0] = p.blockType, q[1] = p.blockNo, q[2] = p.parNo, q[3] = p.parType;
    }
    const INT_PTR ok =
        DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_SAVE), E.dialog, HISTDEF021SaveLogSetupProc, reinterpret_cast<LPARAM>(&s));
    E.ctx->keep = s.keep;
    if (ok == 1) {
        LimitsRow& r = g_limits[E.row];
        r.interval = FieldValue(IDC_ED_INTERVAL);
        r.disk = FieldValue(IDC_ED_DISK);
        if (Gateway()) r.gateway = FieldValue(IDC_ED_GWPERIOD);
        E.ctx->availableMemory = E.available;
        if (Gateway()) E.ctx->checkValue = s.checkValue;
        EndDialog(E.dialog, 1);
        return true;
    }
    if (s.keep == 0) EndDialog(E.dialog, 0);
    return false;
}

}  // namespace

int32_t EditLogAvailableMemory() { return E.available; }

INT_PTR CALLBACK HISTDEF020CmdEditLogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourMessage(msg)) return DialogColours(msg, wParam);
    switch (msg) {
    case WM_INITDIALOG:
        if (!Open(dialog, reinterpret_cast<LogEditContext*>(lParam))) EndDialog(dialog, 0);
        return TRUE;
    case kMsgPassFocus:
        if (GetFocus() == Ctl(kFocusTrap)) SetFocus(GetNextDlgTabItem(dialog, Ctl(kFocusTrap), wParam != 0));
        return TRUE;
    case kMsgFieldsLeft: {
        const HWND f = GetFocus();
        if (f == Ctl(IDOK) || f == Ctl(IDCANCEL) || f == Ctl(IDC_ED_FOOD)) return TRUE;
        if (RangeCheck()) Recompute();
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_ED_INTERVAL:
        case IDC_ED_DISK:
        case IDC_ED_GWPERIOD:
            if (code == EN_CHANGE && E.visible) {
                E.changed = true;
                CheckTyped(id);
            }
            if (code == EN_KILLFOCUS && E.visible && !E.checking) PostMessage(dialog, kMsgFieldsLeft, 0, 0);
            return TRUE;
        case kFocusTrap:
            // Tabbing through it lets the field just left be checked before
            // the focus reaches the next control.
            if (code == BN_SETFOCUS) PostMessage(dialog, kMsgPassFocus, GetKeyState(VK_SHIFT) < 0, 0);
            return TRUE;
        case IDC_ED_NAME:
            if (code == EN_CHANGE && E.visible) E.changed = true;
            return TRUE;
        case IDC_ED_FOOD:
            ChooseRow(true);
            Recompute();
            E.changed = true;
            return TRUE;
        case IDC_ED_FUNCTIONS:
            if (code == LBN_SELCHANGE) {
                const LRESULT sel = SendMessage(Ctl(IDC_ED_FUNCTIONS), LB_GETCURSEL, 0, 0);
                if (sel >= 0) FillParams(static_cast<int>(SendMessage(Ctl(IDC_ED_FUNCTIONS), LB_GETITEMDATA, sel, 0)));
            }
            return TRUE;
        case IDC_ED_PARAMS:
            if (code == LBN_SELCHANGE) EnableWindow(Ctl(IDC_ED_ADD), LogParams().size() < kMaxParams);
            if (code == LBN_DBLCLK && !E.ctx->browseOnly) AddSelected();
            return TRUE;
        case IDC_ED_LOGPARAMS:
            if (code == LBN_SELCHANGE) EnableWindow(Ctl(IDC_ED_DELETE), !E.ctx->browseOnly);
            return TRUE;
        case IDC_ED_ADD: AddSelected(); return TRUE;
        case IDC_ED_DELETE: DeleteSelected(); return TRUE;
        case IDC_ED_TEXT_DEFAULT:
        case IDC_ED_TEXT_CUSTOM:
            WritePrivateProfileString("ZRCCtrl", "TxtMode", id == IDC_ED_TEXT_CUSTOM ? "1" : "0", TeskIniFile());
            if (!E.ctx->browseOnly) FillFunctions();
            return TRUE;
        case IDOK: SaveLog(); return TRUE;
        case IDCANCEL: {
            if (!E.changed) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            const std::string text = HistdefText(427) + "\n\n" + HistdefText(428);
            const int answer = MessageBox(dialog, text.c_str(), "", MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDYES) SaveLog();
            else if (answer == IDNO) EndDialog(dialog, 0);
            else RangeCheck();
            return TRUE;
        }
        default: return TRUE;
        }
    }
    }
    return FALSE;
}
