// The modeless "Setup Network Scan" dialog: the scan's schedule and options,
// the units offered and the units scanned ("Scan On"), saving the list and
// the display of the next unit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zrplatform/tz.h>

#include "CommonHelpers.h"
#include "ModelCheck.h"
#include "MySQLDataBase.h"
#include "NETCNF.h"
#include "Taskrun32.h"
#include "ZR32.h"

namespace {

// Upper limit for the "Scan On" list, checked by Add before each entry.
constexpr size_t kMaxScanOn = 255;
constexpr const char kDigits[] = "0--9";

// Null while the dialog is closed: InitDialog sets the handle and CloseDialog clears it. Functions
// called from outside the dialog test it first.
HWND Dlg() { return Tr().settingsDialog; }

std::string ItemText(HWND list, int i) {
    const LRESULT n = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // The list box answers an invalid index with a negative length, which becomes an empty text.
    if (n < 0) return {};
    std::vector<char> buf(static_cast<size_t>(n) + 1, 0);
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    return buf.data();
}

// The list boxes hold nothing but text. Saving and printing start from these strings, and
// ParseEntry recovers the address from them.
std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) out.push_back(ItemText(list, i));
    return out;
}

std::vector<int> Selected(HWND list) {
    const int n = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
    // The count is negative when the list box doesn't allow multiple selection; that gives an
    // empty result as well.
    std::vector<int> sel(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0) SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(sel.data()));
    // Add and Remove rely on ascending order: they delete from the back so that the remaining
    // indexes stay right.
    std::sort(sel.begin(), sel.end());
    return sel;
}


// The address of an entry: the text before its first two blanks, split at ':'.
std::vector<std::string> AddressOf(const std::string& entry) {
    // Without two blanks the whole entry is taken. "01:002:003  Hall" yields the three parts "01",
    // "002" and "003".
    const std::string a = entry.substr(0, entry.find("  "));
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t c = a.find(':', at);
        parts.push_back(a.substr(at, c == std::string::npos ? std::string::npos : c - at));
        if (c == std::string::npos) break;
        at = c + 1;
    }
    return parts;
}

// Address texts padded as in the scan table. The longest, "003:125", fills seven characters and
// leaves the eighth for the terminator.
struct EntryAddress {
    bool gateway = false;
    char sysAdr[8] = {}, domain[8] = {}, subnet[8] = {};
};

// The remainder keeps a number within the digits its field has room for; text that isn't a number
// gives 0.
unsigned Num(const std::string& text, unsigned below) {
    return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10)) % below;
}

// The number of parts decides the kind: "00:000:003:125" is a gateway, "01:002:003" is not. Any
// other count gives false and leaves e as it was, so callers have to test the result before using
// the address.
bool ParseEntry(const std::string& entry, EntryAddress& e) {
    const std::vector<std::string> p = AddressOf(entry);
    if (p.size() == 4) {
        e.gateway = true;
        std::snprintf(e.domain, sizeof e.domain, "%02u", Num(p[0], 100));
        std::snprintf(e.subnet, sizeof e.subnet, "%03u", Num(p[1], 1000));
        std::snprintf(e.sysAdr, sizeof e.sysAdr, "%03u:%03u", Num(p[2], 1000), Num(p[3], 1000));
        return true;
    }
    if (p.size() != 3) return false;
    std::snprintf(e.domain, sizeof e.domain, "%02u", Num(p[0], 100));
    std::snprintf(e.subnet, sizeof e.subnet, "%03u", Num(p[1], 1000));
    std::snprintf(e.sysAdr, sizeof e.sysAdr, "%03u", Num(p[2], 1000));
    return true;
}

// Fills in the key fields and leaves the rest zero. That is enough for a lookup through UnitOfRow,
// and SaveScanList uses the result as the start of a new row.
ZRASCANNEXT RowOf(const EntryAddress& e) {
    ZRASCANNEXT r{};
    std::memcpy(r.szZRASysAdr, e.sysAdr, 7);
    std::memcpy(r.szDomainAdr, e.domain, 7);
    std::memcpy(r.szSubNetAdr, e.subnet, 7);
    return r;
}

// The kind of an entry's unit row, 0 when it has none.
int KindOf(const EntryAddress& e, VNETCNF* net = nullptr) {
    ScanUnit u;
    VNETCNF n{};
    // The result is not needed: n stays zeroed when there is no unit row, and its type is wanted
    // even for kinds that UnitOfRow rejects.
    UnitOfRow(RowOf(e), u, &n);
    if (net) *net = n;
    return n.vn_MsgType;
}

bool HasScanRow(const EntryAddress& e) {
    ScanUnit u;
    UnitOfRow(RowOf(e), u);
    ScanRow row;
    if (e.gateway) {
        // The shape of the entry decides how to search, not the kind found in the database. A
        // three-part address without a unit row would otherwise be treated as a gateway and looked
        // up under the wrong index.
        u.kind = kKindGateway;
        return FindScanRow(u, row);
    }
    u.kind = kKindUnit;
    // Packs the three numbers the way FindScanRow takes them apart again, so its key texts match
    // those of the entry.
    u.address = static_cast<uint32_t>(std::atoi(e.domain)) << 26 | static_cast<uint32_t>(std::atoi(e.subnet)) << 18 |
                static_cast<uint32_t>(std::atoi(e.sysAdr)) << 10;
    return FindScanRow(u, row);
}

std::string When(int64_t t) {
    // SaveScanList stores -1 for a unit not yet scanned on the new schedule; the placeholder has
    // the same width as a real time.
    if (t <= 0) return "????.??.?? ??:??";
    const time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    zrm_localtime(&tt, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
    return buf;
}

// Two dashes stand for a raised alarm, whose count has been reset anyway; a count of zero shows as
// a blank.
std::string Count(uint8_t n, bool alarm) {
    if (alarm) return "--";
    return n ? std::to_string(n) : std::string(" ");
}

std::vector<VNETCNF> AllUnits() {
    std::vector<VNETCNF> out;
    VNETCNF row{};
    for (DbStatus st = DbRelGetC("VNETCNF", 0, &row, sizeof row, DbOpGetFirst, 0); st == DbStatusOk;
         st = DbRelGetC("VNETCNF", 0, &row, sizeof row, DbOpGetNext, 0))
        out.push_back(row);
    return out;
}

std::vector<NETCNF> AllGateways() {
    std::vector<NETCNF> out;
    NETCNF row{};
    for (DbStatus st = DbRelGetC("NETCNF", 0, &row, sizeof row, DbOpGetFirst, 0); st == DbStatusOk;
         st = DbRelGetC("NETCNF", 0, &row, sizeof row, DbOpGetNext, 0))
        out.push_back(row);
    return out;
}

// With 12 units scanned and 40 offered the text reads "12, 0 / 40". Call it after each change to
// either list, since nothing else updates it.
void UpdateCounts() {
    char t[64];
    std::snprintf(t, sizeof t, "%d, %d / %d", static_cast<int>(SendDlgItemMessage(Dlg(), IDC_SCANON, LB_GETCOUNT, 0, 0)),
                  0, static_cast<int>(SendDlgItemMessage(Dlg(), IDC_AVAILABLE, LB_GETCOUNT, 0, 0)));
    SetDlgItemText(Dlg(), IDC_COUNTS, t);
}

// Compares with the texts now on screen, including moves that have not been saved. The address may
// stand anywhere in the entry.
bool InScanOn(const std::string& address) {
    for (const std::string& e : Items(GetDlgItem(Dlg(), IDC_SCANON)))
        if (e.find(address) != std::string::npos) return true;
    return false;
}

// Rebuilds the offered units for the front end stored in the settings: gateways from NETCNF for 0,
// units of type 35 for 1 and of type 37 for 2. Units already chosen for scanning are left out.
void FillAvailable() {
    HWND list = GetDlgItem(Dlg(), IDC_AVAILABLE);
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // Drawing is off while the list fills, which avoids flicker; it has to be switched on again
    // below or the list stays unpainted.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    const int fe = ReadScanSettings().frontEnd;
    std::vector<std::string> entries;
    std::vector<std::string> addresses;
    if (fe == 0) {
        for (const NETCNF& n : AllGateways()) {
            if (n.iUSType != 33) continue;
            char name[17] = {}, adr[8] = {};
            // Copies one character less than the buffer holds, so the name is terminated even when
            // the database field is full.
            std::memcpy(name, n.szIdCode, 16);
            std::memcpy(adr, n.szSysAdr, 7);
            char e[96];
            std::snprintf(e, sizeof e, "%02u:%03u:%3s  %-16s\t ", 0u, 0u, adr, name);
            entries.push_back(e);
            char a[32];
            std::snprintf(a, sizeof a, "%02u:%03u:%s", 0u, 0u, adr);
            addresses.push_back(a);
        }
    } else {
        const int kind = fe == 1 ? 35 : 37;
        for (const VNETCNF& v : AllUnits()) {
            if (v.vn_MsgType != kind) continue;
            if (fe == 1 && !(v.vn_u_vnag_uGrp4 >= 1001 && v.vn_u_Did_u_wDid >= 11265)) continue;
            if (fe == 2 && v.vn_u_vnag_uGrp4 != 1001) continue;
            char e[128], a[32];
            std::snprintf(a, sizeof a, "%02u:%03u:%03u", static_cast<unsigned>(v.vn_u_vnag_uGrp1),
                          static_cast<unsigned>(v.vn_u_vnag_uGrp2), static_cast<unsigned>(v.vn_u_vnag_uGrp3));
            std::snprintf(e, sizeof e, fe == 1 ? "%s  %-16s\t " : "%s  %-16s \t", a, NarrowText(v.szGrp3, 33).c_str());
            entries.push_back(e);
            addresses.push_back(a);
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        EntryAddress ea;
        ParseEntry(entries[i], ea);
        // Once entries have been moved, the table no longer matches the screen and the "Scan On"
        // list decides. Before that the table is asked, which also works during InitDialog, when
        // the "Scan On" list is still empty.
        const bool add = Tr().listEdited ? !InScanOn(addresses[i]) : !HasScanRow(ea);
        if (add) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i].c_str()));
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    SetCursor(old);
    UpdateCounts();
}

// Replaces the list with the stored rows and so drops unsaved moves; RefreshScanList checks for
// those before calling it.
void RebuildScanOn() {
    HWND list = GetDlgItem(Dlg(), IDC_SCANON);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    const bool cb = ReadScanSettings().useCallBack != 0;
    for (const ScanRow& r : ReadScanRows()) {
        const std::string e = ScanOnEntry(r.r, cb);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
    }
    UpdateCounts();
}

// Disables every field that depends on the frequency, then enables those the chosen one uses. With
// nothing selected all of them stay disabled.
void EnableFrequencyFields() {
    HWND d = Dlg();
    const int f = static_cast<int>(SendDlgItemMessage(d, IDC_FREQUENCY, CB_GETCURSEL, 0, 0));
    for (int id : {IDC_HOUR, IDC_MINUTE, IDC_DAY, IDC_DATE, IDC_USERDEFINE, IDC_RETRYCYCLE, IDC_RETRIES})
        EnableWindow(GetDlgItem(d, id), FALSE);
    auto on = [&](std::initializer_list<int> ids) {
        for (int id : ids) EnableWindow(GetDlgItem(d, id), TRUE);
    };
    switch (f) {
    case 0: on({IDC_MINUTE}); break;
    case 1: on({IDC_HOUR, IDC_MINUTE}); break;
    case 2: on({IDC_HOUR, IDC_MINUTE, IDC_DAY}); break;
    case 3: on({IDC_HOUR, IDC_MINUTE, IDC_DATE}); break;
    case 4: on({IDC_USERDEFINE, IDC_RETRYCYCLE, IDC_RETRIES}); break;
    default: break;
    }
    const ScanSettings s = ReadScanSettings();
    // The values shown come from the stored slot of the selected frequency, with slot 0 when
    // nothing is selected. Only frequency 4 lets the user edit them, and WriteSettings accordingly
    // takes over slot 4 alone.
    const int i = f >= 0 && f < 5 ? f : 0;
    SetDlgItemInt(d, IDC_RETRIES, static_cast<UINT>(s.retries[i]), FALSE);
    SetDlgItemInt(d, IDC_RETRYCYCLE, static_cast<UINT>(s.retryCycle[i]), FALSE);
}

// Runs from the message that InitDialog posts to itself and brings the stored settings into the
// controls.
void LoadSettings() {
    HWND d = Dlg();
    const ScanSettings s = ReadScanSettings();
    SendDlgItemMessage(d, IDC_FREQUENCY, CB_SETCURSEL, static_cast<WPARAM>(s.frequency), 0);
    // The time is kept as minutes from midnight: 870 shows as hour 14 and minute 30, and
    // WriteSettings joins them again.
    SetDlgItemInt(d, IDC_HOUR, static_cast<UINT>(s.time / 60), FALSE);
    SetDlgItemInt(d, IDC_MINUTE, static_cast<UINT>(s.time % 60), FALSE);
    SendDlgItemMessage(d, IDC_DAY, CB_SETCURSEL, static_cast<WPARAM>(s.day), 0);
    SetDlgItemInt(d, IDC_DATE, static_cast<UINT>(s.date), FALSE);
    SetDlgItemInt(d, IDC_USERDEFINE, static_cast<UINT>(s.userDefine), FALSE);
    SendDlgItemMessage(d, IDC_ALARMTYPE, CB_SETCURSEL, static_cast<WPARAM>(s.alarmType), 0);
    SetDlgItemInt(d, IDC_BUSYDELAY, static_cast<UINT>(s.busyDelay), FALSE);
    CheckDlgButton(d, IDC_CALLBACK, s.useCallBack ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, IDC_DISABLED, s.scanDisabled ? BST_CHECKED : BST_UNCHECKED);
    FillAvailable();
    RebuildScanOn();
    // Must follow the setting of the frequency box, whose selection it reads. Setting the
    // selection from code sends no change notification, so the fields would otherwise keep their
    // old state.
    EnableFrequencyFields();
    SetFocus(d);
}

// An empty field or one without a number reads as 0.
int Field(int id) { return static_cast<int>(GetDlgItemInt(Dlg(), id, nullptr, FALSE)); }

void WriteSettings() {
    // Starts from the stored settings so that values without a field of their own here, such as
    // the retry slots of the other frequencies and the front end, survive the save.
    ScanSettings s = ReadScanSettings();
    HWND d = Dlg();
    s.frequency = static_cast<int>(SendDlgItemMessage(d, IDC_FREQUENCY, CB_GETCURSEL, 0, 0));
    // Also covers a box without a selection, which reports -1.
    if (s.frequency < 0 || s.frequency > 4) s.frequency = 0;
    s.time = Field(IDC_HOUR) * 60 + Field(IDC_MINUTE);
    s.day = static_cast<int>(SendDlgItemMessage(d, IDC_DAY, CB_GETCURSEL, 0, 0));
    if (s.day < 0) s.day = 0;
    s.date = Field(IDC_DATE);
    s.userDefine = Field(IDC_USERDEFINE);
    s.alarmType = static_cast<int>(SendDlgItemMessage(d, IDC_ALARMTYPE, CB_GETCURSEL, 0, 0)) == 1 ? 1 : 0;
    s.busyDelay = Field(IDC_BUSYDELAY);
    s.useCallBack = IsDlgButtonChecked(d, IDC_CALLBACK) == BST_CHECKED;
    s.scanDisabled = IsDlgButtonChecked(d, IDC_DISABLED) == BST_CHECKED;
    if (s.frequency == 4) {
        // The low byte of each field is stored, and only for the user-defined frequency, the one
        // whose fields can be edited.
        s.retries[4] = Field(IDC_RETRIES) & 0xFF;
        s.retryCycle[4] = Field(IDC_RETRYCYCLE) & 0xFF;
    }
    WriteScanSettings(s);
}

void Add() {
    HWND from = GetDlgItem(Dlg(), IDC_AVAILABLE), to = GetDlgItem(Dlg(), IDC_SCANON);
    const std::vector<int> sel = Selected(from);
    bool warned = false;
    std::vector<int> moved;
    for (int i : sel) {
        // Checked anew for each entry because the list grows inside the loop. At the limit the
        // rest stays in the offered list, still selected.
        if (static_cast<size_t>(SendMessage(to, LB_GETCOUNT, 0, 0)) >= kMaxScanOn) {
            if (!warned) MessageBox(Dlg(), TrText(302).c_str(), TrText(576).c_str(), MB_OK | MB_ICONWARNING);
            warned = true;
            break;
        }
        const std::string e = ItemText(from, i);
        SendMessage(to, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
        // Records just the entries that really moved, so those left over at the limit are not
        // deleted from the offered list.
        moved.push_back(i);
    }
    // Goes from the highest index down. Deleting entry 2 before entry 5 would turn the former
    // entry 6 into number 5, and the wrong one would go.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) SendMessage(from, LB_DELETESTRING, static_cast<WPARAM>(*it), 0);
    // From now on FillAvailable follows the screen, and RefreshScanList leaves the list alone
    // until the dialog closes.
    Tr().listEdited = true;
    UpdateCounts();
}

void Remove() {
    HWND on = GetDlgItem(Dlg(), IDC_SCANON), avail = GetDlgItem(Dlg(), IDC_AVAILABLE);
    const int fe = ReadScanSettings().frontEnd;
    const std::vector<int> sel = Selected(on);
    // Backwards for the same reason as in Add, which here allows deleting inside the loop.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        const std::string e = ItemText(on, *it);
        EntryAddress ea;
        // An entry whose address can't be read stays in the list.
        if (!ParseEntry(e, ea)) continue;
        const int kind = ea.gateway ? 0 : KindOf(ea);
        const int own = fe == 0 ? 0 : (fe == 1 ? 35 : 37);
        const bool known = ea.gateway || kind == 35 || kind == 37;
        // The unit goes back to the offered list only if that list currently shows its kind. With
        // front end 1, a removed gateway vanishes from view and is offered again after switching
        // to front end 0.
        if (known && kind == own) SendMessage(avail, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
        if (!known) {
            // An entry without a unit row of type 35 or 37 leaves the table at once, so Cancel
            // doesn't bring it back. The others are noted in removedUnits, and their rows stay
            // until SaveScanList runs.
            DeleteScanRow(ea.sysAdr, ea.domain, ea.subnet);
        } else if (Tr().removedUnits.size() < 255) {
            // The cut doesn't harm the address, which stands at the front of the entry and is the
            // part that SaveScanList parses.
            Tr().removedUnits.push_back(e.substr(0, 179));
        }
        SendMessage(on, LB_DELETESTRING, static_cast<WPARAM>(*it), 0);
    }
    Tr().listEdited = true;
    UpdateCounts();
}

// Shared end for OK and Cancel. Clearing the pending removals here is what makes Cancel keep their
// rows. The dialog is modeless, so it is ended by destroying its window.
void CloseDialog() {
    TaskrunState& g = Tr();
    g.listEdited = false;
    UnregisterApplication(kScanRunTask);
    if (g.settingsDialog) DestroyWindow(g.settingsDialog);
    // From here Dlg() gives null, and ShowNextUnit and RefreshScanList do nothing.
    g.settingsDialog = nullptr;
    g.removedUnits.clear();
    g.dialogOpen = false;
}

// Checks the control named in the low word of wParam against a range; the text left in buf isn't
// needed by the callers.
void Check(WPARAM wParam, double lo, double hi) {
    char buf[16];
    CheckDlgItemInput(Dlg(), LOWORD(wParam), Tr().illegalInput.c_str(), Tr().rangeText.c_str(), buf, sizeof buf, lo,
                      hi, 255, kDigits);
}

void InitDialog(HWND d) {
    TaskrunState& g = Tr();
    // Comes first because FillAvailable below reaches its controls through Dlg().
    g.settingsDialog = d;
    char version[32] = {};
    GetVersionInfoString("Taskrun32.exe", 3, 0, version, sizeof version);
    const std::string title = TrText(303) + " " + TrText(400) + " " + version;
    RegisterApplication(kScanRunTask, d, 0, title.c_str());
    // Digits allowed per field; five for the user-defined minutes leave room for the upper limit
    // of 20160.
    const std::pair<int, int> limits[] = {{IDC_HOUR, 2}, {IDC_MINUTE, 2}, {IDC_DATE, 2}, {IDC_USERDEFINE, 5},
                                          {IDC_BUSYDELAY, 3}};
    for (auto [id, n] : limits) SendDlgItemMessage(d, id, EM_LIMITTEXT, static_cast<WPARAM>(n), 0);
    const INT tabs[] = {120, 190, 265, 270};
    SendDlgItemMessage(d, IDC_SCANON, LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(tabs));
    // The position in the box is the stored frequency, so the five texts must be added in this
    // order and the box must not sort them. The same holds for the weekdays, where 0 is Sunday as
    // in NextScanTime, and for the alarm types.
    for (int t = 1000; t <= 1004; ++t)
        SendDlgItemMessage(d, IDC_FREQUENCY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TrText(t).c_str()));
    for (int t = 1010; t <= 1016; ++t)
        SendDlgItemMessage(d, IDC_DAY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TrText(t).c_str()));
    for (int t = 1020; t <= 1021; ++t)
        SendDlgItemMessage(d, IDC_ALARMTYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TrText(t).c_str()));
    const int fe = ReadScanSettings().frontEnd;
    CheckRadioButton(d, IDC_FE_ZRA, IDC_FE_SC, fe == 1 ? IDC_FE_SM : fe == 2 ? IDC_FE_SC : IDC_FE_ZRA);
    // The callback option is not offered for front end 2; FrontEnd applies the same rule after a
    // switch.
    EnableWindow(GetDlgItem(d, IDC_CALLBACK), fe != 2);
    FillAvailable();
    SetWindowPos(d, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetDialogTexts(IDD_SETUP_SCAN, d);
    // Posted rather than called, so LoadSettings runs after the initialisation message has been
    // dealt with.
    PostMessage(d, WM_COMMAND, TR_DLG_LOAD, 0);
}

void FrontEnd(int value) {
    // Has to be written before FillAvailable, which reads the front end from the file. The choice
    // is therefore stored at once and outlives Cancel.
    WritePrivateProfileString("TASKRUN", "FrontEnd", std::to_string(value).c_str(), TeskIniFile());
    EnableWindow(GetDlgItem(Dlg(), IDC_CALLBACK), value != 2);
    FillAvailable();
}

}  // namespace

// Builds one "Scan On" line from a stored row. The address must come first, followed by two
// blanks, because ParseEntry reads it back from the text when the list is edited or saved.
std::string ScanOnEntry(const ZRASCANNEXT& row, bool useCallBack) {
    ScanUnit u;
    VNETCNF net{};
    const bool part = UnitOfRow(row, u, &net);
    // A zero type in net means that no unit row was found. Such a unit may still have a name from
    // its NETCNF row; otherwise text 500 takes its place.
    const bool hasRow = part && net.vn_MsgType != 0;
    std::string name = u.name;
    if (!hasRow && name.empty()) name = TrText(500);
    bool canCallBack = false;
    // Decides whether a callback time is shown: for units on channels 50 to 59, and for gateways
    // with node 125 on a dial-up network. In other cases that column stays empty.
    if (useCallBack) {
        if (u.kind == kKindUnit) canCallBack = net.ro_byCh >= 50 && net.ro_byCh <= 59;
        if (u.kind == kKindGateway && u.Node() == 125 && IsDialUpNetwork(u.Network())) canCallBack = true;
    }
    char dom[8] = {}, sub[8] = {}, adr[8] = {};
    // Seven characters into zeroed buffers of eight, so the texts are terminated whatever the row
    // holds.
    std::memcpy(dom, row.szDomainAdr, 7);
    std::memcpy(sub, row.szSubNetAdr, 7);
    std::memcpy(adr, row.szZRASysAdr, 7);
    const std::string scan = When(row.tScanTimeTrn), call = canCallBack ? When(row.tScanTimeRcv) : std::string();
    const std::string a = Count(row.byScanRetryCnt, row.fAlarmTrn), b = Count(row.byCbRetryCnt, row.fCbAlarmTrn);
    char e[256];
    std::snprintf(e, sizeof e, hasRow ? "%s:%s:%s  %-16s\t %-s\t%-s\t%s\t/ %s" : "%s:%s:%s  %-16s\t%-s\t%-s\t%s\t/ %s",
                  dom, sub, adr, name.substr(0, 16).c_str(), scan.c_str(), call.c_str(), a.c_str(), b.c_str());
    return e;
}

// Writes the list to the scan table, then deletes the rows of removed units. It reads the settings
// from the file, so new ones must be stored before the call.
void SaveScanList(const std::vector<std::string>& entries, const std::vector<std::string>& removed) {
    const ScanSettings s = ReadScanSettings();
    // Computed once, so all units of the list fall due at the same moment.
    const int32_t next = static_cast<int32_t>(NextScanTime(s, TrNow()));
    std::vector<std::string> kept;
    for (const std::string& e : entries) {
        EntryAddress ea;
        if (!ParseEntry(e, ea)) continue;
        VNETCNF net{};
        // Leaves out the units that ScanTableCheck would delete again.
        if (!ea.gateway && KindOf(ea, &net) == 37 && IsTheUnitSM463(net)) continue;
        ZRASCANNEXT key = RowOf(ea);
        // The key for index 2 in the layout FindScanRow uses: domain, subnet and address, eight
        // bytes each.
        char k2[24] = {};
        std::memcpy(k2, key.szDomainAdr, 8);
        std::memcpy(k2 + 8, key.szSubNetAdr, 8);
        std::memcpy(k2 + 16, key.szZRASysAdr, 8);
        DbExRequest req{};
        std::strcpy(req.szPhysTable, "ZRASCANNEXT");
        std::strcpy(req.szTable, "ZRASCAN");
        ScanRow row{};
        const bool exists = DbGetCEx("ZRASCAN", 2, k2, sizeof k2, &row, sizeof row, DbOpGetEqual, 0, &req) == 0;
        // Every unit of the list starts afresh on the new schedule: an
        // existing row is written over, its counts, flags and times reset.
        row = ScanRow{};
        // Has to follow the clearing, which would otherwise wipe the address again.
        row.r = key;
        row.r.lTimeToScan = next;
        // Not scanned yet on this schedule; the list shows question marks for such a time.
        row.r.tScanTimeTrn = -1;
        row.r.tScanTimeRcv = -1;
        if (exists) WriteScanRow(row);
        else InsertScanRow(row);
        kept.push_back(std::string(key.szDomainAdr) + ":" + key.szSubNetAdr + ":" + key.szZRASysAdr);
        MSG m;
        // Keeps the program's windows alive during a long save. Handlers can run in the middle of
        // this loop, which is why the OK branch disables its two buttons beforehand and passes a
        // copy of the list.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    for (const std::string& e : removed) {
        EntryAddress ea;
        if (!ParseEntry(e, ea)) continue;
        const std::string a = std::string(ea.domain) + ":" + ea.subnet + ":" + ea.sysAdr;
        // A unit that was removed and then added again is in both lists; it was written above, and
        // its row must stay.
        if (std::find(kept.begin(), kept.end(), a) == kept.end()) DeleteScanRow(ea.sysAdr, ea.domain, ea.subnet);
    }
}

void ShowNextUnit(const ScanUnit& u, bool callback) {
    if (!Dlg()) return;
    const time_t t = u.timeToScan;
    struct tm tm {};
    zrm_localtime(&t, &tm);
    char when[64];
    std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", &tm);
    char text[160];
    const char* dir = callback ? "<--" : "-->";
    // Gateways show their stored texts. Other units are taken apart from the address, so one made
    // of 1, 2 and 3 shows as 01:002:003.
    if (u.kind == kKindGateway)
        std::snprintf(text, sizeof text, "%s %2s:%3s:%3s %s", dir, u.domain, u.subnet, u.sysAdr, when);
    else
        std::snprintf(text, sizeof text, "%s %02u:%03u:%03u %s", dir, u.address >> 26, (u.address >> 18) & 0xFF,
                      (u.address >> 10) & 0xFF, when);
    SetDlgItemText(Dlg(), IDC_NEXTUNIT, text);
}

void RefreshScanList() {
    // Skipping the rebuild after an edit protects moves that the user has not saved yet.
    if (Dlg() && !Tr().listEdited) RebuildScanOn();
}

// Returns TRUE for the messages it deals with; FALSE leaves the others to the default dialog
// handling.
INT_PTR CALLBACK Taskrun302SetupScanProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
    TaskrunState& g = Tr();
    switch (msg) {
    case WM_INITDIALOG: InitDialog(d); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case TR_DLG_LOAD: LoadSettings(); return TRUE;
        // Stored on the click, not on OK, so the next rebuild of the list already shows or hides
        // the callback times.
        case IDC_CALLBACK:
            WritePrivateProfileString("TASKRUN", "UseCallBack", IsDlgButtonChecked(d, id) ? "1" : "0", TeskIniFile());
            return TRUE;
        case IDC_FE_ZRA: FrontEnd(0); return TRUE;
        case IDC_FE_SM: FrontEnd(1); return TRUE;
        case IDC_FE_SC: FrontEnd(2); return TRUE;
        case IDC_DISABLED: {
            const bool on = IsDlgButtonChecked(d, id) == BST_CHECKED;
            // The icon and the stored value change together and at once; Cancel doesn't take them
            // back.
            SetScanIconImage(on);
            WritePrivateProfileString("TASKRUN", "ScanDisabled", on ? "1" : "0", TeskIniFile());
            return TRUE;
        }
        case IDC_FREQUENCY: EnableFrequencyFields(); return TRUE;
        case IDC_ADD: Add(); return TRUE;
        case IDC_REMOVE: Remove(); return TRUE;
        case IDC_AVAILABLE:
        case IDC_SCANON:
            if (code == LBN_DBLCLK) {
                id == IDC_AVAILABLE ? Add() : Remove();
            } else if (code == LBN_SETFOCUS) {
                // Index -1 addresses all entries: entering one list clears the selection in the
                // other, so just one of them has marked units.
                SendDlgItemMessage(d, id == IDC_AVAILABLE ? IDC_SCANON : IDC_AVAILABLE, LB_SETSEL, FALSE, -1);
            }
            return TRUE;
        case IDC_BUSYDELAY:
            // Checked on leaving the field, not on each key: the first digit of 15 is below the
            // minimum and would be refused while typing.
            if (code == EN_KILLFOCUS) Check(wParam, 15, 255);
            return TRUE;
        case IDC_DATE:
            if (code == EN_CHANGE) Check(wParam, 1, 31);
            return TRUE;
        case IDC_HOUR:
            if (code == EN_CHANGE) Check(wParam, 0, 23);
            return TRUE;
        case IDC_MINUTE:
            if (code == EN_CHANGE) Check(wParam, 0, 59);
            return TRUE;
        case IDC_USERDEFINE:
            if (code == EN_KILLFOCUS) {
                // Gives the check a number to work on when the field was left empty.
                if (GetWindowTextLength(GetDlgItem(d, id)) == 0) SetDlgItemText(d, id, "0");
                char buf[16];
                // The upper limit of 20160 minutes is 14 days. A result other than 0 puts the
                // focus back into the field.
                if (CheckDlgItemInput(d, id, g.illegalInput.c_str(), g.rangeText.c_str(), buf, sizeof buf, 0, 20160,
                                      255, kDigits) != 0)
                    SetFocus(GetDlgItem(d, id));
            }
            return TRUE;
        case IDC_PRINT:
            // The button stays disabled until the report is done, so a second click can't start
            // another one meanwhile.
            EnableWindow(GetDlgItem(d, IDC_PRINT), FALSE);
            PrintScanReport(Items(GetDlgItem(d, IDC_SCANON)));
            EnableWindow(GetDlgItem(d, IDC_PRINT), TRUE);
            return TRUE;
        case IDOK: {
            EnableWindow(GetDlgItem(d, IDOK), FALSE);
            EnableWindow(GetDlgItem(d, IDCANCEL), FALSE);
            // Must come before SaveScanList, which works out the first scan time from the stored
            // settings; in the other order the units would be given a time of the old schedule.
            WriteSettings();
            // Read while the window still exists, since CloseDialog destroys the list box.
            const std::vector<std::string> entries = Items(GetDlgItem(d, IDC_SCANON));
            SaveScanList(entries, g.removedUnits);
            g.listEdited = false;
            g.removedUnits.clear();
            CloseDialog();
            return TRUE;
        }
        case IDCANCEL: CloseDialog(); return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return FALSE;
}
