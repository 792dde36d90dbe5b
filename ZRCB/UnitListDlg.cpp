// The unit list (dialog 1) and the network choice (dialog 1111): the units of
// one network from NETCNF, picked one or several at a time, with the
// connection to the network through the dispatcher while a controller is
// opened. The list runs on state table 0 (with the dispatcher) or 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "Zrcb.h"

// Runs the unit list as a state machine: window messages and posted steps become event numbers,
// RunEvent looks up an action and the next state in the table chosen by g_StateTable, and
// UnitListRunAction carries the action out. FillUnitList reads the NETCNF rows into the list box,
// and NetworkChoiceProc lets the user pick the network. U holds what the open dialog must remember
// between events and is reset by OpenUnitList. This buffer receives the selected addresses, 8
// bytes each.
char g_Selection[255 * 8];

namespace {

struct UnitListState {
    int16_t state = 0;
    UnitListFilter start{};
    bool hasStart = false;
    // Wider than the 32-bit address, so that -1 cannot collide with a real one.
    int64_t virAddr = 0;  // 0 not read yet, -1 none
    // The first three characters of the address of the unit last opened through action 8; empty
    // when there is none to compare with.
    char connected[4] = "";
    // Set when the connect request is posted, not when it is accepted, and cleared by action 14.
    bool connectFlag = false;
    // Kept from the connect request on, because the disconnect request passes the same handle;
    // action 10 deletes the record.
    GlobalStructHandle connectRecord = 0;
    // The starter is the window told when a directly started dialog is done: the dispatcher at
    // first, replaced once a unit starter answers.
    HWND starter = nullptr, alarmList = nullptr;
    char picked[8] = "";
    // Set by Cancel and cleared by OK; it decides whether the dialog ends with 0 or 1.
    bool fromClose = false;
};
UnitListState U;

// What the network choice kept.
char g_chosenIdCode[17] = "";
// Three digits, to which action 22 appends ":000" to find the system manager's own row.
char g_chosenNumber[4] = "";

unsigned Word(HWND h) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(h)); }
bool SystemManagers() { return IsSystemManagerStart() || DeviceType() == 1; }
// Reads at most size characters from the ini file; a missing key gives an empty string. The buffer
// has one more byte for the terminator and is then cut to the real length.
std::string Tesk(const char* section, const char* key, int size) {
    std::string v(static_cast<size_t>(size) + 1, '\0');
    GetPrivateProfileString(section, key, "", v.data(), size + 1, TeskIniFile());
    v.resize(std::strlen(v.c_str()));
    return v;
}
// Posted rather than sent, so the follow-up event is handled after the current action has returned
// instead of inside it.
void Step(HWND dialog, WPARAM what) { PostMessage(dialog, WM_ZRCB_STEP, what, 0); }
HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_LIST); }
int SelectedCount(HWND dialog) { return static_cast<int>(SendMessage(List(dialog), LB_GETSELCOUNT, 0, 0)); }

// The line must begin with the 7-character address, because CollectSelectedUnits cuts it from
// there again.
std::string UnitLine(const NETCNF& u) {
    char line[96];
    if (DeviceType() == 1 && u.byMCBVersNo != 9) {
        const char* us = std::strchr(u.szZRCId, '_');
        // Splits szZRCId at its first underscore: "AB12_X" gives n = 4, so "AB12" fills its column
        // and "_X" goes right-aligned into the last one. Without an underscore the whole id is
        // printed and the last column is blank.
        const int n = us ? static_cast<int>(us - u.szZRCId) : static_cast<int>(strnlen(u.szZRCId, 13));
        std::snprintf(line, sizeof line, "%-7.7s   %-16.16s   %-*.*s  %5s", u.szSysAdr, u.szIdCode, n, n, u.szZRCId,
                      us ? us : "");
    } else {
        // Here the id is split by position, the first 8 characters and then up to 5 more:
        // "ABCDEFGHIJ" gives "ABCDEFGH" and "IJ".
        std::snprintf(line, sizeof line, "%-7.7s   %-16.16s   %-8.8s  %5.5s", u.szSysAdr, u.szIdCode, u.szZRCId,
                      strnlen(u.szZRCId, 13) > 8 ? u.szZRCId + 8 : "");
    }
    return line;
}

bool Listed(const NETCNF& u, const UnitListFilter& f) {
    // Skips the network digits and the colon: "003:125" leaves "125".
    const char* node = u.szSysAdr + 4;
    if (!SystemManagers()) {
        // Filter 1 keeps only the type-33 rows at node 125; without it those rows are left out,
        // although the query in FillUnitList fetches type 33 too.
        if (f.filter == 1) return u.iUSType == 33 && std::strncmp(node, "125", 3) == 0;
        return u.iUSType == 32 || u.iUSType == 31;
    }
    if (u.iUSType != 36 && u.iUSType != 37) return false;
    // Filter 1 keeps the rows at node 000. Without it both types are listed, except in copy mode,
    // where none are.
    if (f.filter == 1) return std::strncmp(node, "000", 3) == 0;
    return g_Start.mode != kModeCopy;
}

// The buffer must hold 4 bytes. With system managers it is left untouched and only the presence of
// a stored network is reported; the caller's empty text then makes FillUnitList search by the
// stored connection instead.
bool HasLastNetwork(char* buffer) {
    if (!SystemManagers()) {
        std::snprintf(buffer, 4, "%s", Tesk("Connection", "Network", 3).c_str());
        return buffer[0] != 0;
    }
    return !Tesk("Connection", "LastNetwork", 11).empty();
}

void EnableOkBySelection(HWND dialog) {
    const int n = SelectedCount(dialog);
    // Role 2 works on exactly one unit; the other roles accept several.
    EnableWindow(GetDlgItem(dialog, IDOK), n >= 1 && !(n > 1 && g_UnitListRole == 2));
}

void CollectSelectedUnits(HWND dialog) {
    std::memset(g_Selection, 0, sizeof g_Selection);
    // One entry more than the limit, so that a selection of 256 or more is noticed and cut to 255.
    int items[256];
    int n = static_cast<int>(SendMessage(List(dialog), LB_GETSELITEMS, 256, reinterpret_cast<LPARAM>(items)));
    if (n > 255) {
        MessageBox(dialog, "At most 255 units can be selected.", "", MB_OK | MB_ICONEXCLAMATION);
        n = 255;
    }
    for (int i = 0; i < n; ++i) {
        char line[128] = {};
        SendMessage(List(dialog), LB_GETTEXT, items[i], reinterpret_cast<LPARAM>(line));
        // Copies 7 characters into an 8-byte entry, so the eighth byte stays 0 from the memset and
        // ends the text; entry 2 starts at byte 16.
        std::memcpy(g_Selection + 8 * i, line, 7);
    }
}

// The picked unit's NETCNF row into the current unit record.
bool ReadPickedUnit() {
    std::string cond = "where szSysAdr = " + zrsql::QuoteText(U.picked);
    if (!SystemManagers()) {
        cond += " AND (iUsType = 32 OR iUsType = 33 OR iUsType = 31)";
    } else {
        cond += " AND (iUsType = 36 OR iUsType = 37)";
        // The texts "00" and "000" mean that no domain and subnet were chosen. They then narrow
        // the search only for a system-manager start.
        const bool plain = std::strcmp(g_DomainText, "00") == 0 && std::strcmp(g_SubnetText, "000") == 0;
        if (IsSystemManagerStart() || !plain)
            cond += " AND DomainAdr = " + zrsql::QuoteText(g_DomainText) + " AND SubNetAdr = " +
                    zrsql::QuoteText(g_SubnetText);
    }
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", cond.c_str());
    char key[8] = {};
    std::memcpy(key, U.picked, 7);
    // Cleared before the read, so a failure does not leave the previous unit's data looking
    // current.
    std::memset(&g_Unit, 0, sizeof g_Unit);
    return DbGetCEx("NETCNF", 0, key, sizeof key, &g_Unit, sizeof g_Unit, DbOpGetEqual, 0, &req) == 0;
}

void FillFromNetwork(HWND dialog, const char* network) {
    UnitListFilter f{};
    f.dialog = dialog;
    f.listId = IDC_LIST;
    std::snprintf(f.network, sizeof f.network, "%s", network);
    // A direct start narrows the list to the node it names; otherwise all nodes of the network are
    // asked for.
    std::snprintf(f.nodeMask, sizeof f.nodeMask, "%s", U.hasStart ? U.start.nodeMask : "*");
    f.filter = 0;
    f.duplicates = 0;
    SendMessage(List(dialog), LB_RESETCONTENT, 0, 0);
    if (!FillUnitList(f)) {
        // With an empty list a direct start has nothing to offer and cancels itself; otherwise the
        // user is sent to the network choice.
        if (U.hasStart) {
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        } else {
            ShowWindow(dialog, SW_SHOW);
            PostMessage(dialog, WM_COMMAND, IDC_NETWORK, 0);
        }
        return;
    }
    // Selecting a line by message sends no LBN_SELCHANGE, so OK has to be enabled by hand here.
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    SendMessage(List(dialog), LB_SETSEL, TRUE, 0);
    SetFocus(List(dialog));
    // A single unit needs no choice and is accepted at once, as if OK had been pressed.
    if (SendMessage(List(dialog), LB_GETCOUNT, 0, 0) == 1) PostMessage(dialog, WM_COMMAND, IDOK, 0);
}

// The action numbers come from the state table; a number without a case does nothing.
void UnitListRunAction(int action, HWND dialog, WPARAM) {
    switch (action) {
    case 1:
        // On a direct start this action only tells the starter and leaves the dialog open; action
        // 2 ends it.
        if (U.hasStart) {
            PostMsgLong(U.starter, WM_SVC_END, Word(dialog), SvcHalves(0, kSvcUnitStarter));
        } else {
            EndDialog(dialog, U.fromClose ? 0 : 1);
        }
        if (U.alarmList) PostMsgLong(U.alarmList, WM_SVC_END, Word(dialog), SvcHalves(0, kSvcAlarmList));
        break;
    case 2: EndDialog(dialog, U.fromClose ? 0 : 1); break;
    case 5: {
        // Opening a unit needs exactly one selected line and role 1 or 2; otherwise the action has
        // no effect.
        if (SelectedCount(dialog) != 1 || (g_UnitListRole != 1 && g_UnitListRole != 2)) break;
        CollectSelectedUnits(dialog);
        std::snprintf(U.picked, sizeof U.picked, "%.7s", g_Selection);
        if (!ReadPickedUnit()) break;
        // With connected "003", picking "003:017" goes straight to the connect step, while
        // "004:017" asks for a disconnect first.
        const bool same = !U.connected[0] || std::strncmp(U.connected, U.picked, 3) == 0;
        Step(dialog, same ? kStepConnect : kStepDisconnect);
        break;
    }
    case 6:
        // An index of -1 clears the selection of all lines.
        SendMessage(List(dialog), LB_SETSEL, FALSE, -1);
        EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
        U.connected[0] = 0;
        Step(dialog, kStepDisconnect);
        break;
    case 7:
        EnableOkBySelection(dialog);
        if (U.hasStart) Step(dialog, kStepDisconnect);
        break;
    case 8:
        // The functions dialog is modal, so the lines after it run only once it has closed. The
        // list is then shown again, unless the unit was started directly.
        ShowWindow(dialog, SW_HIDE);
        // Text mode or not, the functions dialog of this program is template 4.
        DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_FUNCTIONS), g_MainWindow, ZRCB001CmdZRCCtrlProc, 0);
        if (!U.hasStart) ShowWindow(dialog, SW_SHOW);
        // Remembered so that the next pick can tell whether it lies on the same network.
        std::snprintf(U.connected, sizeof U.connected, "%.3s", U.picked);
        Step(dialog, kStepNext);
        break;
    case 9: PostMsgLong(g_Dispatcher, WM_SVC_END, Word(dialog), 0); break;
    case 10:
        if (U.connectRecord) ZRGlobalDeleteStructC(U.connectRecord);
        U.connectRecord = 0;
        // If the picked unit lies on another network than the last one opened, the new connection
        // follows; otherwise the table simply moves on.
        Step(dialog, U.connected[0] && DiffersFromNetwork(U.picked, U.connected) ? kStepConnect : kStepNext);
        break;
    case 13: {
        // A request is already out, so no second one is sent; the dialog posts itself an accepting
        // answer, which raises event 5 just as a real one would.
        if (U.connectFlag) {
            PostMsgLong(dialog, WM_SVC_ANSWER, Word(g_Dispatcher), SvcHalves(FB_ACCEPTED, kReqNetConnect));
            break;
        }
        const NetworkConnectRecord r = MakeConnectRecord(g_Unit.iUSType, U.picked);
        U.connectRecord = ZRGlobalAddStructC(&r, sizeof r);
        PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Word(dialog), SvcHalves(U.connectRecord, kReqNetConnect));
        U.connectFlag = true;
        break;
    }
    case 14:
        // Only a requested connection is withdrawn, and the step then waits for the dispatcher's
        // answer. Without one there is nothing to wait for and the next step is posted directly.
        if (U.connectFlag)
            PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Word(dialog), SvcHalves(U.connectRecord, kReqNetDisconnect));
        else
            Step(dialog, kStepNext);
        U.connectFlag = false;
        break;
    case 20:
        CollectSelectedUnits(dialog);
        // Copy mode ends the dialog with 5, so its caller can tell it from the 0 and 1 of the
        // other endings.
        if (g_Start.mode == kModeCopy) {
            EndDialog(dialog, 5);
        } else if (g_Start.mode == kModePrint) {
            ShowWindow(dialog, SW_HIDE);
            DialogBoxParam(g_Instance, MAKEINTRESOURCE(31), dialog, ZRCB031PrintZRCDocProc, 0);
            ShowWindow(dialog, SW_SHOW);
        } else if (g_Start.mode == kModeSetupLists && g_FromListSetup) {
            // A new parameter list of the chosen network; then the next network may be picked.
            ShowWindow(dialog, SW_HIDE);
            DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_EDITPARLIST), dialog, ZRCB061EditParLstProc, 0);
            ShowWindow(dialog, SW_SHOW);
        } else if (g_Start.mode != kModeSetupLists) {
            // Reached in the remaining modes; in setup mode without g_FromListSetup the dialog
            // stays open.
            EndDialog(dialog, 0);
        }
        break;
    case 21: {
        char network[4] = {};
        const bool last = HasLastNetwork(network);
        if (!last && !U.hasStart) {
            PostMessage(dialog, WM_COMMAND, IDC_NETWORK, 0);
            break;
        }
        // Makes FillUnitList read the stored address from the ini file again instead of using one
        // from an earlier network choice.
        ForgetVirtualAddress();
        FillFromNetwork(dialog, U.hasStart ? U.start.network : network);
        break;
    }
    case 22: {
        for (int id : {static_cast<int>(IDOK), static_cast<int>(IDCANCEL), static_cast<int>(IDC_NETWORK)}) EnableWindow(GetDlgItem(dialog, id), FALSE);
        const INT_PTR chosen = DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_NETWORKCHOICE), dialog, NetworkChoiceProc, 0);
        // OK follows the selection, while Cancel and the network button return in any case, also
        // after a cancelled choice.
        EnableOkBySelection(dialog);
        EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
        EnableWindow(GetDlgItem(dialog, IDC_NETWORK), TRUE);
        SetFocus(List(dialog));
        if (SystemManagers() && chosen >= 0) {
            // The system manager's own row gives the domain, the subnet and the virtual address.
            char id[17];
            std::snprintf(id, sizeof id, "%s", g_chosenIdCode);
            ReplaceCharacter("NETCNF", id, 0, 39, 96);
            // With the chosen number "003" this looks for the type-37 row at "003:000" whose
            // szIdCode was picked.
            std::string cond = "where szIdCode = " + zrsql::QuoteText(id) + " AND iUsType = 37 AND szSysAdr = " +
                               zrsql::QuoteText(std::string(g_chosenNumber) + ":000");
            DbExRequest req{};
            req.iSqlMode = 1;
            std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", cond.c_str());
            NETCNF sm{};
            char key[8] = {};
            // The current unit, the virtual address and the domain and subnet texts change
            // together, and only if the row was found.
            if (DbGetCEx("NETCNF", 0, key, sizeof key, &sm, sizeof sm, DbOpGetEqual, 0, &req) == 0) {
                g_Unit = sm;
                const std::string last = Tesk("Connection", "LastNetworkVirAddr", 15);
                U.virAddr = !last.empty() && std::strtoull(last.c_str(), nullptr, 10) == sm.uVirAddr
                                ? static_cast<int64_t>(std::strtoull(last.c_str(), nullptr, 10))
                                : static_cast<int64_t>(sm.uVirAddr);
                // FillUnitList builds its conditions from these texts, so they must be set before
                // it is called below.
                std::snprintf(g_DomainText, sizeof g_DomainText, "%.2s", sm.DomainAdr);
                std::snprintf(g_SubnetText, sizeof g_SubnetText, "%.3s", sm.SubNetAdr);
            }
        }
        // A cancelled choice leaves the list as it was.
        if (chosen < 0) break;
        char network[4];
        // Padded to the three digits of the address column: 7 becomes "007".
        std::snprintf(network, sizeof network, "%03d", static_cast<int>(chosen % 1000));
        UnitListFilter f{};
        f.dialog = dialog;
        f.listId = IDC_LIST;
        std::snprintf(f.network, sizeof f.network, "%s", network);
        std::snprintf(f.nodeMask, sizeof f.nodeMask, "*");
        SendMessage(List(dialog), LB_RESETCONTENT, 0, 0);
        if (FillUnitList(f)) {
            EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
            SendMessage(List(dialog), LB_SETSEL, TRUE, 0);
            if (SendMessage(List(dialog), LB_GETCOUNT, 0, 0) == 1) PostMessage(dialog, WM_COMMAND, IDOK, 0);
        }
        break;
    }
    default: break;
    }
}

void RunEvent(HWND dialog, int event, WPARAM wParam) {
    // The action must be looked up first, because the next line replaces the state both lookups
    // start from.
    const int action = StateTableAction(static_cast<int16_t>(g_StateTable), U.state, static_cast<int16_t>(event));
    // Stored before the action runs: an action may open a modal dialog whose message loop delivers
    // further events, and those must already see the new state.
    U.state = StateTableNext(static_cast<int16_t>(g_StateTable), U.state, static_cast<int16_t>(event));
    UnitListRunAction(action, dialog, wParam);
}

void OpenUnitList(HWND dialog, LPARAM lParam) {
    // Nothing may survive from an earlier opening, above all no connection flag or record handle.
    U = UnitListState{};
    U.hasStart = GetStartUnit(&U.start) != 0;
    if (U.hasStart) ShowWindow(dialog, SW_HIDE);
    InitDialogWindow(g_Instance, dialog, static_cast<int>(lParam), 0);
    // The caption number is a base plus the role: role 1 gives 11 for device type 0 and 19 for the
    // others. Role 5 has its own text 15, except for a system-manager start.
    int caption;
    if (IsSystemManagerStart())
        caption = 18 + g_UnitListRole;
    else if (g_UnitListRole == 5)
        caption = 15;
    else
        caption = (DeviceType() != 0 ? 18 : 10) + g_UnitListRole;
    SetWindowText(dialog, ZrcbText(caption).c_str());
    // Hidden a second time, in case InitDialogWindow has shown the dialog in between.
    if (U.hasStart) ShowWindow(dialog, SW_HIDE);
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    U.state = 0;
    // Without the dispatcher no answer would ever set the table going, so the first event is
    // posted here; with table 0 it comes from the answer to the search.
    if (g_StateTable != 0) {
        Step(dialog, kStepDone);
        return;
    }
    FindDispatcher(dialog);
    // The answers arrive later as WM_SVC_ANSWER, told apart by the service code in the high word.
    if (U.hasStart) TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, Word(dialog), MAKELONG(0, kSvcUnitStarter));
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, Word(dialog), MAKELONG(0, kSvcAlarmList));
}

}  // namespace

void ForgetVirtualAddress() { U.virAddr = 0; }

// Splits the start address for the filter: "003:017" gives network "003" and node mask "017".
// Returns 0 with a zeroed block when the program was not started for a single unit.
int GetStartUnit(UnitListFilter* block) {
    std::memset(block, 0, sizeof *block);
    if (!IsDirectUnitStart()) return 0;
    std::memcpy(block->network, g_Start.sysAdr, 3);
    std::memcpy(block->nodeMask, g_Start.sysAdr + 4, 3);
    return 1;
}

// Searches by address when both network and node mask are given, otherwise by the stored last
// connection. Lines are added to what the list holds, so callers empty it first. Returns 1 if the
// list has lines, or 0 after telling the user it is empty. The filter comes by value because its
// idCode is filled in here.
int FillUnitList(UnitListFilter f) {
    HWND list = GetDlgItem(f.dialog, f.listId);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const int device = DeviceType();
    const int lastType = static_cast<int>(GetPrivateProfileInt("Connection", "DeviceType", 0, TeskIniFile()));
    // Read once and then kept, until ForgetVirtualAddress or a new opening sets it back to 0.
    if (U.virAddr == 0) {
        const std::string v = Tesk("Connection", "LastNetworkVirAddr", 15);
        U.virAddr = v.empty() ? -1 : static_cast<int64_t>(std::strtoull(v.c_str(), nullptr, 10));
    }
    const bool sm = IsSystemManagerStart() || device == 1;
    NETCNF row{};
    // Holds if no query below is made, as without a network and without a stored device type 37:
    // the loop is skipped and the empty-list message follows.
    short st = DbStatusNoFurtherRow;
    bool byIdCode = false;
    char pattern[16] = {};
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    if (f.network[0] && f.nodeMask[0]) {
        char network[8] = {}, node[8] = {};
        std::snprintf(network, sizeof network, "%s", f.network);
        ZeroPadWildcardField(network, 3);
        // Both ways of asking for all nodes become the SQL wildcard: network "003" with "*" gives
        // the pattern "003:%".
        std::snprintf(node, sizeof node, "%s", std::strcmp(f.nodeMask, "*") == 0 || std::strcmp(f.nodeMask, "???") == 0
                                                   ? "%"
                                                   : f.nodeMask);
        std::snprintf(pattern, sizeof pattern, "%.3s:%.3s", network, node);
        std::string cond = "where szSysAdr like '" + zrsql::EscapeText(pattern) + "' AND ";
        bool ordered = true;
        const bool plain = std::strcmp(g_DomainText, "00") == 0 && std::strcmp(g_SubnetText, "000") == 0;
        const std::string domainSubnet = " AND DomainAdr = " + zrsql::QuoteText(g_DomainText) + " AND SubNetAdr = " +
                                         zrsql::QuoteText(g_SubnetText);
        // The order of the cases matters: a system-manager start is bound to its domain and subnet
        // even when they are "00" and "000". Otherwise those texts lift the restriction, a missing
        // virtual address falls back to domain and subnet, and a known one replaces both.
        if (IsSystemManagerStart()) {
            cond += "(iUSType = 36 OR iUSType = 37)" + domainSubnet;
        } else if (device == 1 && plain) {
            cond += "(iUSType = 36 OR iUSType = 37)";
        } else if (device == 1 && U.virAddr == -1) {
            cond += "(iUSType = 36 OR iUSType = 37)" + domainSubnet;
        } else if (device == 1) {
            cond += "(iUSType = 36 OR iUSType = 37) AND uVirAddr = " + std::to_string(static_cast<uint32_t>(U.virAddr));
            ordered = false;
        } else {
            cond += "(iUSType = 32 OR iUSType = 33 OR iUSType = 31)";
        }
        if (ordered) cond += " ORDER BY szSysAdr ASC";
        DbExRequest req{};
        req.iSqlMode = 1;
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", cond.c_str());
        st = Dath000MaskeHentEx("NETCNF", 0, pattern, &row, sizeof row, DbOpGetFirst, 0, &req);
    } else {
        std::snprintf(f.idCode, sizeof f.idCode, "%s", Tesk("Connection", "LastIdCode", 16).c_str());
        byIdCode = true;
        if (sm && lastType == 37) {
            DbExRequest req{};
            req.iSqlMode = 1;
            std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where (iUSType = 36 OR iUSType = 37) AND uVirAddr = %u",
                          static_cast<uint32_t>(U.virAddr));
            char key[24] = {};
            st = DbGetEx("NETCNF", 2, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0, 0, &req);
            if (st == 0) {
                // The texts follow the row found, so that ReadPickedUnit later searches in the
                // same domain and subnet.
                std::snprintf(g_DomainText, sizeof g_DomainText, "%.2s", row.DomainAdr);
                std::snprintf(g_SubnetText, sizeof g_SubnetText, "%.3s", row.SubNetAdr);
            }
        }
    }
    // Goes on along the index of the first read: 2 with the stored szIdCode, 0 with the address
    // pattern. A skipped row still reaches this step, because continue runs the next read.
    for (; st == 0; st = Dath000MaskeHent("NETCNF", byIdCode ? 2 : 0, byIdCode ? f.idCode : pattern, &row, sizeof row,
                                           DbOpGetNext, 0)) {
        if (!Listed(row, f)) continue;
        const std::string line = UnitLine(row);
        // Value 3 drops a line that is already listed with the same text; starting at -1 searches
        // the whole list.
        if (f.duplicates == 3 &&
            SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.c_str())) != LB_ERR)
            continue;
        const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        // The list box can take no more; the lines added so far stay, and the result is still 1.
        if (at == LB_ERR || at == LB_ERRSPACE) {
            ShowTextMessage(f.dialog, 417, MB_OK | MB_ICONERROR);
            break;
        }
    }
    // Ends the suspended drawing begun with WM_SETREDRAW above; a return added in between would
    // leave the list frozen and the wait cursor showing.
    EndRedraw(list, nullptr, TRUE);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (SendMessage(list, LB_GETCOUNT, 0, 0) == 0) {
        ShowTextMessageCaption(f.dialog, 411, 575, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

INT_PTR CALLBACK ZRXB001CmdZRLstProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(lParam);
    switch (msg) {
    case WM_INITDIALOG:
        OpenUnitList(dialog, lParam);
        return TRUE;
    case WM_SVC_END:
    case WM_SVC_DDE_TERMINATE:
        RunEvent(dialog, 0, wParam);
        return TRUE;
    case WM_SVC_ANSWER: {
        HWND from = reinterpret_cast<HWND>(wParam);
        // The alarm list's answer only records its window, to be told when the dialog ends; it
        // raises no event.
        if (code == kSvcAlarmList) {
            U.alarmList = from;
            return TRUE;
        }
        if (code == SVC_FIELDBUS) {
            g_Dispatcher = from;
            // Only a stand-by: a unit starter that has already answered is not overwritten by the
            // dispatcher.
            if (!U.starter) U.starter = from;
        } else if (code == kSvcUnitStarter) {
            U.starter = from;
        } else if (code != kReqNetConnect && code != kReqNetDisconnect) {
            return TRUE;
        }
        // Answers to the searches and to the connect and disconnect requests share these two
        // events; the current state tells the table which one was awaited.
        RunEvent(dialog, LOWORD(lParam) == FB_ACCEPTED ? 5 : 6, wParam);
        return TRUE;
    }
    case WM_ZRCB_STEP: {
        // An unknown step becomes -1 and is dropped, so it never reaches the state table.
        const int event = wParam == kStepDone ? 8 : wParam == kStepNext ? 9 : wParam == kStepConnect ? 11
                          : wParam == kStepDisconnect ? 12 : -1;
        if (event >= 0) RunEvent(dialog, event, wParam);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // The flag has to be set before the event runs, since actions 1 and 2 take the dialog's
        // result from it.
        case IDOK: U.fromClose = false; RunEvent(dialog, 1, wParam); break;
        case IDCANCEL: U.fromClose = true; RunEvent(dialog, 2, wParam); break;
        case IDC_NETWORK: RunEvent(dialog, 7, wParam); break;
        case IDC_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) RunEvent(dialog, 3, wParam);
            // A double click that leaves nothing selected raises no event.
            if (HIWORD(wParam) == LBN_DBLCLK && SelectedCount(dialog) > 0) RunEvent(dialog, 4, wParam);
            break;
        default: break;
        }
        return TRUE;
    }
    return FALSE;
}

// Ends with the chosen network number, or with -1 when cancelled. The chosen texts are left in
// g_chosenIdCode, g_chosenNumber and, with system managers, in the domain and subnet texts.
INT_PTR CALLBACK NetworkChoiceProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    HWND list = GetDlgItem(dialog, IDC_LIST);
    const bool sm = SystemManagers();
    // Cuts the chosen line at fixed columns, so it must be changed together with the formats in
    // WM_INITDIALOG. The result -2 means that nothing is selected.
    auto take = [&]() -> INT_PTR {
        const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
        if (at == LB_ERR) return -2;
        char line[96] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(line));
        if (!sm) {
            // In " 003    NAME" the number stands at 1 to 3 and the name begins at 8.
            std::snprintf(g_chosenIdCode, sizeof g_chosenIdCode, "%.16s", std::strlen(line) > 8 ? line + 8 : "");
            std::snprintf(g_chosenNumber, sizeof g_chosenNumber, "%.3s", line + 1);
            return std::atoi(g_chosenNumber);
        }
        // In " 01.002.003 NAME" the three numbers begin at 1, 4 and 8 and the name at 12.
        const int domain = std::atoi(std::string(line + 1, 2).c_str());
        const int subnet = std::atoi(std::string(line + 4, 3).c_str());
        const int third = std::atoi(std::string(line + 8, 3).c_str());
        // The double remainder also brings a negative number into 0 to 99, so the text keeps its
        // two digits.
        std::snprintf(g_DomainText, sizeof g_DomainText, "%02d", (domain % 100 + 100) % 100);
        std::snprintf(g_SubnetText, sizeof g_SubnetText, "%03d", (subnet % 1000 + 1000) % 1000);
        std::snprintf(g_chosenIdCode, sizeof g_chosenIdCode, "%.16s", std::strlen(line) > 12 ? line + 12 : "");
        std::snprintf(g_chosenNumber, sizeof g_chosenNumber, "%03d", (third % 1000 + 1000) % 1000);
        // The third number is the one action 22 uses as the network part of the unit addresses.
        return third;
    };
    switch (msg) {
    case WM_INITDIALOG: {
        InitDialogWindow(g_Instance, dialog, IDD_NETWORKCHOICE, 0);
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        SendMessage(list, WM_SETREDRAW, FALSE, 0);
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        char pattern[8];
        // One row stands for each network: the one at node 000 with system managers, at node 125
        // otherwise.
        std::snprintf(pattern, sizeof pattern, "%s", sm ? "???:000" : "???:125");
        NETCNF row{};
        for (short st = Dath000MaskeHent("NETCNF", 0, pattern, &row, sizeof row, DbOpGetFirst, 0); st == 0;
             st = Dath000MaskeHent("NETCNF", 0, pattern, &row, sizeof row, DbOpGetNext, 0)) {
            char line[64];
            if (!sm) {
                std::snprintf(line, sizeof line, " %3.3s    %s", row.szSysAdr, row.szIdCode);
            } else {
                DbExRequest req{};
                req.iSqlMode = 1;
                std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where vn_u_vna_uVirAddr = %u AND vn_MsgType = 37",
                              row.uVirAddr);
                VNETCNF v{};
                uint32_t key = row.uVirAddr;
                // A system manager without a type-37 connection row is left out of the choice.
                if (DbGetEx("VNETCNF", 0, &key, sizeof key, &v, sizeof v, DbOpGetEqual, 0, 0, &req) != 0) continue;
                const uint32_t a = row.uVirAddr;
                // The address holds 6 bits of domain, 8 of subnet and 8 of network above its low
                // 10 bits: 0x04080C00 gives " 01.002.003".
                std::snprintf(line, sizeof line, " %02u.%03u.%03u %s", (a >> 26) & 0x3F, (a >> 18) & 0xFF,
                              (a >> 10) & 0xFF, row.szIdCode);
            }
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        }
        // Lines begin with a blank, so the stored text gets one too; if nothing is stored only the
        // blank is left, and the length test in the loop skips the search.
        const std::string last = " " + Tesk("Connection", "LastNetwork", 11).substr(0, 3);
        const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n && last.size() > 1; ++i) {
            char line[96] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
            if (std::strncmp(line, last.c_str(), last.size()) == 0) {
                SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                break;
            }
        }
        EndRedraw(list, nullptr, TRUE);
        // OK starts enabled only if the last network was found and selected.
        EnableWindow(GetDlgItem(dialog, IDOK), SendMessage(list, LB_GETCURSEL, 0, 0) != LB_ERR);
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, -1);
        } else if (LOWORD(wParam) == IDC_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
            EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
        } else if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == IDC_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
            const INT_PTR r = take();
            // With nothing selected, -2 keeps the dialog open.
            if (r >= -1) EndDialog(dialog, r);
        }
        return TRUE;
    }
    return FALSE;
}
