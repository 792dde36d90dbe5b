// The actions of the state tables.
#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "DialogManager.h"
#include "NETCNF.h"
#include "Servicekit.h"
#include "ServiceMessage.h"
#include "ZR32.h"
#include "ZRCDES.h"

namespace {

// Carries out the numbered actions of a state machine that checks or resets the selected units one
// after another through a dispatcher window. The actions share one Kit record, and none waits for
// the dispatcher: requests are posted, and the outcome is handled by a later action. Action 6 or
// 14 connects for the first unit, 8 or 19 sends to it, 9 or 20 takes the answer and moves on, and
// 11 connects again when the next unit is on another network. Handles of stored records stay in
// connection and pending until an action releases them.
Kit& K() { return TheKit(); }

// Without a dialog this gives a null handle, as after action 22 has closed it.
HWND Item(int id) { return K().dialog ? GetDlgItem(K().dialog, id) : nullptr; }
void Enable(int id, bool on) { EnableWindow(Item(id), on ? TRUE : FALSE); }
void Focus(int id) { SetFocus(Item(id)); }
void Post(WPARAM source, LPARAM param = 0) { PostMessage(K().main, kKitEvent, source, param); }
void Hourglass() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
void Arrow() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }

// A request to the dispatcher: the record stored, its handle posted.
GlobalStructHandle Send(const void* record, WORD length, WORD code) {
    GlobalStructHandle h = ZRGlobalAddStructC(record, length);
    // Nothing is posted when the store gives no handle; the caller then gets 0. Otherwise the
    // caller owns the handle and must release it once the dispatcher is done with it.
    if (h) PostMsgLong(K().dispatcher, WM_SVC_REQUEST, reinterpret_cast<UINT_PTR>(K().main), SvcHalves(h, code));
    return h;
}

// Clears the caller's variable too, so a second release does nothing.
void Release(GlobalStructHandle& h) {
    if (h) ZRGlobalDeleteStructC(h);
    h = 0;
}

void ReleasePending() {
    for (GlobalStructHandle h : K().pending) ZRGlobalDeleteStructC(h);
    K().pending.clear();
}

// The network-table row of the current unit.
bool LookUpUnit(NETCNF& row) {
    Kit& k = K();
    // Network 5, node 12 gives "005:012", which fills the 8-byte key together with its closing
    // zero. The address stays in the Kit, where StartUnitReset uses it for its warning even if the
    // row is not found.
    std::snprintf(k.address, sizeof k.address, "%03d:%03d", k.network, k.node);
    char key[8];
    std::memcpy(key, k.address, sizeof key);
    row = NETCNF{};
    return DbGetC("NETCNF", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0) == 0;
}

// Stores the connection record of the current unit's network and asks for it.
void Connect(const NETCNF& row) {
    Kit& k = K();
    RemoteLinkRequest c{};
    c.kind = row.iUSType;
    char* bytes = reinterpret_cast<char*>(&c);
    std::memcpy(bytes + kConnectDomain, "01", 3);
    std::snprintf(bytes + kConnectNetwork, kConnectNode - kConnectNetwork, "%03d", k.network);
    // The Kit holds one connection record, so the former one must go before its handle is
    // overwritten.
    Release(k.connection);
    k.connection = Send(&c, sizeof c, kReqConnect);
}

// Takes the first selected unit as the current one; false when none is selected.
bool TakeFirst() {
    Kit& k = K();
    k.current = NextSelected(-1);
    return k.current >= 0 && LineAddress(k.current, k.network, k.node);
}

// Fills the part common to all checks of a run; SendCheck copies it and adds the destination.
void PrepareCheck() {
    FieldbusRequest& t = K().templ;
    t = FieldbusRequest{};
    t.h.flags = 0x21;
    t.h.command = 254;
    t.h.typeSub = 1;
}

void PrepareReset(const NETCNF& row) {
    FieldbusRequest& t = K().templ;
    t = FieldbusRequest{};
    t.h.flags = 0x22;
    t.h.command = static_cast<uint8_t>(row.iUSType & 0xFF);
    t.h.typeSub = 0;
}

void SendCheck() {
    Kit& k = K();
    FieldbusRequest r = k.templ;
    // Network and node share one number: network 3, node 12 gives 3 * 128 + 12 = 396. Nodes must
    // stay below 128, or they would run into the next network.
    r.h.dest = static_cast<uint16_t>(k.network * 128 + k.node);
    if (GlobalStructHandle h = Send(&r, sizeof r, kReqCheck)) k.pending.push_back(h);
}

// The units after the current one: none left (event 10), on another network
// (event 8), or on this one (false: the caller goes on with it).
bool NextUnitLeavesNetwork() {
    Kit& k = K();
    // When nothing more is selected, current stays on the last unit.
    int next = NextSelected(k.current);
    if (next < 0) {
        Post(kKitAllDone);
        return true;
    }
    int network = 0, node = 0;
    LineAddress(next, network, node);
    // Current, node and network are updated before the event is posted, because action 11 looks up
    // and connects the unit they name.
    k.current = next;
    k.node = node;
    if (network != k.network) {
        k.network = network;
        Post(kKitOtherNetwork);
        return true;
    }
    return false;
}

// ---- reset batches ----

ZRCDES KeyRow(const char* desId, int16_t type, int16_t block, int16_t par, int16_t grp) {
    ZRCDES r{};
    std::memcpy(r.szDesId, desId, sizeof r.szDesId);
    r.iBlockType = type;
    r.iBlockNo = block;
    r.iParNo = par;
    r.iGrp = grp;
    return r;
}

constexpr short kDesKeyLength = 22;  // szDesId and the four numbers

// Fills and sends up to four requests from the description rows starting at
// `from`; how many were sent (0 when the description has no more rows).
int SendBatch(const ZRCDES& from) {
    Kit& k = K();
    ZRCDES key = from, row{};
    std::vector<FieldbusRequest> batch;
    k.nextKey.clear();
    // Greater-or-equal serves both uses: a start key that need not exist as a row, and a saved row
    // that must be read again.
    short st = DbGetC("ZRCDES", 1, &key, kDesKeyLength, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
    for (; st == 0; st = DbRelGetC("ZRCDES", 1, &row, sizeof row, DbOpGetNext, 0)) {
        // Rows come in key order, so the first one with another description ends this one.
        if (std::strncmp(row.szDesId, k.desId, sizeof row.szDesId) != 0) break;
        // Rows of other groups are passed over before the batch is checked for room, so a row
        // saved for the next batch is one that will be sent.
        if (row.iGrp != 0) continue;
        // data[1] counts the entries in a request. It starts at zero because the template was
        // cleared.
        bool full = !batch.empty() && batch.back().data[1] == kResetEntriesPerRequest;
        if (batch.empty() || full) {
            if (batch.size() == kResetRequestsPerBatch) {
                // The row that did not fit starts the next batch.
                k.nextKey.assign(reinterpret_cast<const uint8_t*>(&row), reinterpret_cast<const uint8_t*>(&row) + sizeof row);
                break;
            }
            FieldbusRequest r = k.templ;
            r.h.dest = static_cast<uint16_t>(k.network * 128 + k.node);
            r.data[0] = 154;
            batch.push_back(r);
        }
        FieldbusRequest& r = batch.back();
        uint8_t n = r.data[1];
        // Entries of 4 bytes follow the two leading bytes: the third starts at offset 10, and with
        // three entries the length is 2 + 4 * 3 = 14.
        uint8_t* e = &r.data[2 + 4 * n];
        e[0] = static_cast<uint8_t>(row.iBlockType & 0xFF);
        e[1] = static_cast<uint8_t>(row.iBlockNo & 0xFF);
        e[2] = static_cast<uint8_t>(row.iParNo & 0xFF);
        e[3] = 0;
        r.data[1] = static_cast<uint8_t>(n + 1);
        r.h.length = 2u + 4u * r.data[1];
    }
    // A saved row means there is more to send; action 20 reads this once the batch has been
    // answered.
    k.descriptionDone = k.nextKey.empty();
    for (const auto& r : batch)
        if (GlobalStructHandle h = Send(&r, sizeof r, kReqReset)) k.pending.push_back(h);
    return static_cast<int>(batch.size());
}

// The first batch of the current unit; false when it has no description.
bool StartUnitReset() {
    Kit& k = K();
    NETCNF row{};
    std::memset(k.desId, 0, sizeof k.desId);
    // Units of other types, or without a row, keep the cleared desId and end in the warning below.
    if (LookUpUnit(row) && (row.iUSType == 32 || row.iUSType == 33)) std::memcpy(k.desId, row.szDesId, sizeof k.desId);
    // Starts as success; action 20 sets it to 0 on the first zero answer, and nothing sets it back
    // before the next unit.
    k.unitResult = 0x8000;
    if (k.desId[0] && SendBatch(KeyRow(k.desId, 1, 0, 0, 0)) > 0) return true;
    char text[160];
    std::snprintf(text, sizeof text, "%s - %s", k.address, KitText(IDS_NO_DESCRIPTION).c_str());
    KitWarning(text);
    // Deselects the units after this one, so the run ends here instead of going on to them.
    KitAction(28);
    MarkLine(k.current, false);
    Post(kKitAllDone);
    return false;
}

}  // namespace

// Performs one action and returns true, also when the outcome was an error reported by an event.
// False is returned for an unknown number and for the failed lookup in action 11.
bool KitAction(int action) {
    Kit& k = K();
    switch (action) {
        case 1:
            PostMsgLong(HWND_BROADCAST, WM_SVC_FIND, reinterpret_cast<UINT_PTR>(k.main), SvcHalves(0, kSvcFieldbus));
            SetTimer(k.main, kFindTimer, 10000, nullptr);
            return true;
        case 2:
            KitWarning(KitText(IDS_NO_DISPATCHER));
            PostQuitMessage(0);
            return true;
        case 3: {
            EnableWindow(k.main, FALSE);
            k.dialog = OpenUnitDialog(k.main);
            Enable(IDOK, false);
            char network[8] = {};
            // The size of 4 allows three characters and the closing zero, one network number.
            GetPrivateProfileString("Connection", "Network", "", network, 4, TeskIniFile());
            // Posted, so the choice is handled after this action has returned: a stored network is
            // taken as if confirmed, otherwise the network button is pressed.
            PostMessage(k.main, WM_USER, network[0] ? IDOK : IDC_NETWORK_BUTTON, 0);
            return true;
        }
        case 4:
            PostMsgLong(k.dispatcher, WM_SVC_END, reinterpret_cast<UINT_PTR>(k.main), SvcHalves(0, kSvcFieldbus));
            SetTimer(k.main, kEndTimer, 2000, nullptr);
            return true;
        case 5: {
            char network[8] = {};
            GetPrivateProfileString("Connection", "Network", "", network, 4, TeskIniFile());
            if (network[0]) FillUnitList(network);
            return true;
        }
        case 6:
        // Check (6) and reset (14) start alike. Only the reset asks for a password, and it does so
        // before anything is sent.
        case 14: {
            Hourglass();
            ClearResults();
            Enable(IDOK, false);
            Focus(IDCANCEL);
            if (!TakeFirst()) {
                Post(kKitError, IDS_GENERAL_FAILURE);
                return true;
            }
            if (action == 14) {
                // Cancel is disabled while the password is asked for and enabled again whatever
                // the result.
                Enable(IDCANCEL, false);
                bool granted = CheckUserPassword(k.main, static_cast<unsigned>(k.network), 1) != 0;
                Enable(IDCANCEL, true);
                if (!granted) {
                    Post(kKitAllDone);
                    return true;
                }
            }
            NETCNF row{};
            if (!LookUpUnit(row)) {
                Post(kKitError, IDS_GENERAL_FAILURE);
                return true;
            }
            // Only the connection is requested here; the template prepared next is used once
            // action 8 or 19 sends to the unit.
            Connect(row);
            if (action == 6) PrepareCheck();
            else PrepareReset(row);
            return true;
        }
        case 7:
        case 15: {
            Release(k.connection);
            char text[160];
            std::snprintf(text, sizeof text, "%s %03d", KitText(IDS_CONNECT_ERROR).c_str(), k.network);
            KitWarning(text);
            Enable(IDOK, true);
            Focus(IDCANCEL);
            Arrow();
            return true;
        }
        case 8:
            SendCheck();
            return true;
        case 9:
            // The line must be marked before NextUnitLeavesNetwork moves current on.
            MarkLine(k.current, k.answerLow == 0x8000);
            ReleasePending();
            if (!NextUnitLeavesNetwork()) SendCheck();
            return true;
        case 10:
        case 13:
            // The record is not released here, since the posted message still refers to it by
            // handle; actions 11, 23 and 24 release it later.
            if (k.connection)
                PostMsgLong(k.dispatcher, WM_SVC_REQUEST, reinterpret_cast<UINT_PTR>(k.main),
                            SvcHalves(k.connection, kReqDisconnect));
            return true;
        case 11: {
            // The Kit already names the unit on the new network, so the lookup and the connection
            // below concern that one.
            Release(k.connection);
            NETCNF row{};
            if (!LookUpUnit(row)) {
                Post(kKitError, IDS_GENERAL_FAILURE);
                return false;  // the state stays, and takes event 13
            }
            Connect(row);
            return true;
        }
        case 16:
            Enable(IDOK, true);
            Focus(IDCANCEL);
            Arrow();
            return true;
        case 19:
            StartUnitReset();
            return true;
        case 20: {
            if (k.answerLow == 0) k.unitResult = 0;
            // One answer settles one request, and the oldest handle is dropped. With three
            // requests out, the first two answers return early and the third goes on to the next
            // batch or unit.
            if (!k.pending.empty()) {
                ZRGlobalDeleteStructC(k.pending.front());
                k.pending.erase(k.pending.begin());
            }
            if (!k.pending.empty()) return true;
            if (!k.descriptionDone) {
                // Rebuilds the row that did not fit into the previous batch, so the description
                // goes on exactly there.
                ZRCDES from{};
                std::memcpy(&from, k.nextKey.data(), sizeof from);
                if (SendBatch(from) > 0) return true;
            }
            MarkLine(k.current, k.unitResult == 0x8000);
            // If the next unit has no description, StartUnitReset posts the end of the run itself,
            // so its result is not needed.
            if (!NextUnitLeavesNetwork()) StartUnitReset();
            return true;
        }
        case 22:
            ShowWindow(k.main, SW_HIDE);
            DlgClose(IDD_SELECT_UNIT);
            // Cleared so that later calls of Item do not use the closed dialog.
            k.dialog = nullptr;
            PostQuitMessage(0);
            return true;
        case 23:
            Arrow();
            Release(k.connection);
            Enable(IDOK, true);
            Enable(IDCANCEL, true);
            Focus(IDCANCEL);
            return true;
        case 24:
            Release(k.connection);
            // The event's parameter is the number of the text to show, as in Post(kKitError,
            // IDS_GENERAL_FAILURE).
            KitWarning(KitText(LOWORD(k.eventParam)));
            Enable(IDOK, true);
            Enable(IDCANCEL, true);
            Focus(IDCANCEL);
            Arrow();
            return true;
        case 25:
            // Index -1 deselects all lines at once.
            SendMessage(UnitList(), LB_SETSEL, FALSE, -1);
            ClearResults();
            Enable(IDC_NETWORK_BUTTON, true);
            Enable(IDOK, false);
            SetWindowText(Item(IDCANCEL), KitText(IDS_CLOSE).c_str());
            return true;
        case 27: {
            int network = ChooseNetwork(k.main);
            // A negative result leaves the list as it is. Otherwise the number is kept to three
            // digits, so 7 becomes "007".
            if (network >= 0) {
                char text[16];
                std::snprintf(text, sizeof text, "%03d", network % 1000);
                FillUnitList(text);
            }
            SetFocus(UnitList());
            return true;
        }
        case 28: {
            int n = static_cast<int>(SendMessage(UnitList(), LB_GETCOUNT, 0, 0));
            // The current unit keeps its selection and is finished; with none selected after it,
            // NextUnitLeavesNetwork then ends the run.
            for (int i = k.current + 1; i < n; ++i) SendMessage(UnitList(), LB_SETSEL, FALSE, i);
            // Cancel stays disabled until action 23 or 24 enables it again.
            Enable(IDCANCEL, false);
            return true;
        }
        case 50:
            SetWindowText(Item(IDCANCEL), KitText(IDS_CANCEL).c_str());
            return true;
        default:
            return false;
    }
}
