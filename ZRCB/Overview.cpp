// The plant overview: one stored parameter list shown with live values. It
// connects the list's networks through the field-bus dispatcher (the
// connections are kept for the next opening), asks one cyclic read list per
// unit, shows each value, feeds the bar graph and the trend curves, and lets
// the user change a value, open the unit's parameter view, start the alarm
// and log views for the unit and print the list. State table 4 drives it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "SCServiceReads.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "Zrcb.h"

// Read when the overview opens and copied into g_Ov.barGraph, so a later change does not affect an
// overview that is already open.
bool g_OverviewBarGraph = false;
// How long to wait for the answers to the stop requests, here 10 seconds, before the read lists
// are deleted anyway.
unsigned g_OverviewStopMs = 10000;
OverviewState g_Ov;

namespace {

constexpr int IDC_OV_LIST = 101, IDC_OV_SERVICE = 5, IDC_OV_ALARMS = 63, IDC_OV_LOGS = 65, IDC_OV_TREND = 3,
              IDC_OV_PRINT = 4, IDC_OV_CHANGE = 1;
// These codes travel in the high half of the message's lParam and come back there in the
// dispatcher's answer, which is how answers are told apart.
constexpr WORD kReqCyclicStart = 310, kReqCyclicStop = 312;
constexpr int kRightService = 30;
// Upper limit for the rows that are requested from the dispatcher, and the size of the value
// copies made around the dialogs.
constexpr int kOverviewRows = 50;
constexpr UINT_PTR kStopTimer = 4;
// The overview posts this to itself to start without a dispatcher, so that loading begins after
// WM_INITDIALOG has returned.
constexpr UINT kStartWithoutDispatcher = WM_USER + 50;

// Connections outlive the overview: they are released when the list dialog closes.
struct Connections {
    // One record per connected network. The records belong to this struct and must live until the
    // disconnects are answered, since the disconnect request names the same handle as the connect
    // request.
    std::vector<GlobalStructHandle> records;
    // Network of the first row of the list that made the connections; -1 means there are none.
    // DispatcherFound uses it to decide whether the kept connections can serve the next list.
    int network = -1;
    int answers = 0;
} C;

void StopsComplete(HWND d);

// Windows window handles carry no more than 32 significant bits, also in a 64-bit process, so this
// narrowing loses nothing.
unsigned Word(HWND w) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(w)); }
HWND List(HWND d) { return GetDlgItem(d, IDC_OV_LIST); }
std::string Field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }
void Step(HWND d, WPARAM w) { PostMessage(d, WM_ZRCB_STEP, w, 0); }

// Builds the seven-character form used in database lookups: network 1 and node 23 give 001:023.
// With the terminator it just fills the buffer.
std::string Address(const ParamEntry& r) {
    char adr[8];
    std::snprintf(adr, sizeof adr, "%03u:%03u", r.network, r.node);
    return adr;
}

// The float of a row for the bar graph: a number, or one of the marks.
void BarOf(int i, const ParamEntry& r) {
    if (i >= kBars) return;
    // 255 in digital means that the row has no digital value and its text counts.
    if (r.digital != 255) {
        SetBarValue(i, static_cast<float>(r.digital));
    } else if (r.valueText[0] == '*') {
        SetBarMark(i, kBarNotReadable);
    } else {
        // The text may fill its field, so it is copied with a bound first. The conversion stops at
        // the first character that is not part of a number: 21.5 stays 21.5, while the time 08:15
        // gives 8.
        SetBarValue(i, static_cast<float>(std::atof(std::string(r.valueText, strnlen(r.valueText, 9)).c_str())));
    }
}

void NotifyBar(int i) {
    if (g_Ov.barGraph && g_Bar.window && i < kBars) {
        HWND list = List(g_Ov.dialog);
        // The label is taken from the list line, so the line has to be up to date before the bar
        // is notified.
        char line[96] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(g_Ov.rows[i].line), reinterpret_cast<LPARAM>(line));
        SetBarLabels(i, line);
        g_Bar.seen = true;
        // The window is told by message which bar to redraw; the low word of lParam carries the
        // index.
        PostMessage(g_Bar.window, WM_ZRCB_STEP, 257, MAKELPARAM(i, 0));
    }
}

// Replaces one line, keeping the selection and the top line.
void ReplaceLine(HWND list, int index, const char* text) {
    std::vector<int> sel(kOverviewRows);
    // The list allows several selected lines, so all of them are read. Should the list box report
    // an error, n is negative and the loop that restores the selection does nothing.
    const int n = static_cast<int>(SendMessage(list, LB_GETSELITEMS, kOverviewRows, reinterpret_cast<LPARAM>(sel.data())));
    const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0), caret = SendMessage(list, LB_GETCARETINDEX, 0, 0);
    // Deleting and inserting at the same index leaves the other lines where they are, so the line
    // numbers stored in the rows stay valid.
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    for (int k = 0; k < n; ++k) SendMessage(list, LB_SETSEL, TRUE, sel[static_cast<size_t>(k)]);
    if (caret != LB_ERR) SendMessage(list, LB_SETCARETINDEX, static_cast<WPARAM>(caret), 0);
    // Comes last because moving the caret may scroll the list.
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    InvalidateRect(list, &r, TRUE);
    UpdateWindow(list);
}

std::string LineText(HWND list, int index) {
    // LB_GETTEXT is given no buffer size, so the buffer must hold the longest line. The lines are
    // built in buffers of 96 bytes or from 50 characters plus a short value, which fits.
    char b[128] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(b));
    return b;
}

// Only a list whose rows are of the field bus or of system managers reads through the dispatcher.
bool ReadUnit(const ParamEntry& r, NETCNF* unit) {
    const std::string adr = Address(r);
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", UnitCondition(adr.c_str()).c_str());
    // The key is the seven-character address and a zero byte; the SQL condition in the request
    // names the same unit.
    char key[8] = {};
    std::memcpy(key, adr.data(), 7);
    *unit = NETCNF{};
    return DbGetCEx("NETCNF", 0, key, sizeof key, unit, sizeof *unit, DbOpGetEqual, 0, &req) == 0;
}

// Returns false when not a single row could be loaded, and DispatcherFound then closes the
// overview.
bool LoadOverviewRows(HWND d) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    g_Ov.allReceived = false;
    g_Ov.count = 0;
    std::fill(g_Ov.rows.begin(), g_Ov.rows.end(), ParamEntry{});
    std::vector<ListEntry> entries;
    std::string domain, subnet;
    // A list that cannot be read is treated like an empty one.
    if (ReadParList(g_Ov.name.c_str(), &entries, &g_Ov.title, &domain, &subnet) != 0) entries.clear();
    if (FrontEnd() == 1) {
        std::snprintf(g_DomainText, sizeof g_DomainText, "%s", domain.c_str());
        std::snprintf(g_SubnetText, sizeof g_SubnetText, "%s", subnet.c_str());
    }
    HWND list = List(d);
    bool conflict = false;
    for (const ListEntry& e : entries) {
        char adr[8];
        std::snprintf(adr, sizeof adr, "%03u:%03u", e.network, e.node);
        NETCNF unit{};
        ZRCDES desc{};
        if (LookupParamDescription(&unit, &desc, adr, e.blockType, e.blockNo, e.parNo, e.group) != 0) {
            // An entry whose unit or description is gone is left out and the rest are still
            // loaded. The conflict is only noted here, so that one message at the end covers them
            // all.
            conflict = true;
            continue;
        }
        // The count goes up only after the list box has taken the line. Until then the slot is
        // simply reused, so rows that are dropped leave no gaps.
        ParamEntry& r = g_Ov.rows[static_cast<size_t>(g_Ov.count)];
        r = ParamEntry{};
        r.network = e.network;
        r.node = e.node;
        r.blockType = static_cast<uint16_t>(e.blockType);
        r.blockNo = static_cast<uint16_t>(e.blockNo);
        r.parNo = e.parNo;
        r.iGrp = e.group;
        r.byParType = desc.byParType;
        r.unitType = static_cast<uint8_t>(unit.iUSType);
        // Low two bits fAtt, the bits above fDec. The buttons later test flags & 3 for 1 to see
        // whether the value can be changed.
        r.flags = static_cast<uint8_t>(desc.fAtt | (desc.fDec << 2));
        // The low four bits start at 15. Bit 0x10 is left clear and is set once the row has been
        // answered, which AllReceived checks. For front end 1, fReserved goes in from bit 5: the
        // value 2 gives 15 | 64 = 79.
        r.trend = static_cast<uint8_t>(15 | (FrontEnd() == 1 ? desc.fReserved << 5 : 0));
        r.digital = 255;
        const std::string id = Field(unit.szIdCode, 17);
        const char* text = desc.szParDefText[0] ? desc.szParDefText : desc.szParText;
        char line[96];
        std::snprintf(line, sizeof line, " %-16s   %-30.30s", id.empty() ? adr : id.c_str(),
                      Field(text, sizeof desc.szParText).c_str());
        // The list was stored for another szZRCId than the description has now. The row is still
        // shown and read, but the blank at the start of its line becomes an asterisk.
        if (std::strncmp(desc.szZRCId, e.zrcId.c_str(), 13) != 0) {
            line[0] = '*';
            conflict = true;
        }
        const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        // A negative result means the list box could not take the line. Loading stops there and
        // the overview works with the rows it has so far.
        if (at < 0) {
            ShowTextMessage(d, 421, MB_OK | MB_ICONINFORMATION);
            break;
        }
        // The list box decides on the position, so it is stored and not assumed to equal the row's
        // index.
        r.line = static_cast<int16_t>(at);
        ++g_Ov.count;
    }
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (conflict) ShowTextMessage(nullptr, 235, MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
    return g_Ov.count > 0;
}

void ConnectListNetworks(HWND d) {
    for (int i = 0; i < g_Ov.count; ++i) {
        const ParamEntry& r = g_Ov.rows[static_cast<size_t>(i)];
        bool seen = false;
        // One connection per network is enough. Rows in the networks 1, 1, 2 lead to two requests,
        // made with the addresses of the first and the third row.
        for (int k = 0; k < i; ++k) seen |= g_Ov.rows[static_cast<size_t>(k)].network == r.network;
        if (seen) continue;
        const NetworkConnectRecord c = MakeConnectRecord(r.unitType, Address(r).c_str());
        const GlobalStructHandle h = ZRGlobalAddStructC(&c, sizeof c);
        if (!h) {
            ShowTextMessage(d, 210, MB_OK | MB_ICONWARNING);
            // Records made before the failure stay in C.records, so they can still be disconnected
            // and deleted later.
            Step(d, kStepFailed);
            return;
        }
        // Stored before the request is sent, because the number of records is also the number of
        // answers the state machine waits for.
        C.records.push_back(h);
        PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Word(d), SvcHalves(h, kReqNetConnect));
    }
}

void DisconnectListNetworks(HWND d) {
    if (C.records.empty()) {
        // Without a request there will be no answer to wait for, so the step is reported as done
        // right away.
        Step(d, kStepDone);
        return;
    }
    // The records are not deleted here, as the requests are only posted and still refer to them.
    // DeleteConnectRecords follows when the answers have been counted.
    for (GlobalStructHandle h : C.records) PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Word(d), SvcHalves(h, kReqNetDisconnect));
}

void DeleteConnectRecords() {
    for (GlobalStructHandle h : C.records) ZRGlobalDeleteStructC(h);
    C.records.clear();
    C.network = -1;
}

// Collects the rows of a unit into one request, in the order of their first appearance. Rows of
// the units A, B, A give a request with rows 0 and 2 and another with row 1. Each request sent
// gets a slot that remembers its handles and rows.
void StartReadLists(HWND d) {
    g_Ov.slots.clear();
    std::vector<bool> done(static_cast<size_t>(g_Ov.count), false);
    for (int i = 0; i < g_Ov.count && i < kOverviewRows; ++i) {
        if (done[static_cast<size_t>(i)]) continue;
        const ParamEntry& first = g_Ov.rows[static_cast<size_t>(i)];
        NETCNF unit{};
        // Units behind system managers are read by the plant-list worker.
        const bool known = first.unitType != 36 && first.unitType != 37 && ReadUnit(first, &unit);
        auto request = std::make_unique<ParameterListRequest>();
        std::vector<int> members;
        // Sends what has been collected and starts an empty request. With nothing collected it
        // succeeds at once, which covers units not read here and a unit whose last request was
        // just filled exactly. False means that the whole start has failed.
        auto send = [&]() -> bool {
            if (request->count == 0) return true;
            request->unitType = unit.iUSType;
            std::snprintf(request->unitTag, sizeof request->unitTag, "%.3s", unit.szSysAdr);
            const GlobalStructHandle h = ZRGlobalAddStructC(request.get(), sizeof *request);
            // The record has to contain its own handle as text, but the handle exists only after
            // the record was added. It is therefore added, completed and updated, and only then
            // announced to the dispatcher.
            std::snprintf(request->handleText, sizeof request->handleText, "%u", h);
            if (!h || ZRGlobalUpdateStructC(h, request.get(), sizeof *request) != 0) {
                if (h) ZRGlobalDeleteStructC(h);
                ShowTextMessage(d, 210, MB_OK | MB_ICONWARNING);
                Step(d, kStepFailed);
                return false;
            }
            OverviewSlot s;
            s.request = h;
            std::snprintf(s.network, sizeof s.network, "%.3s", unit.szSysAdr);
            s.unitType = unit.iUSType;
            // Needed when the list is refused or fails, since those messages concern the list as a
            // whole and all its rows have to be marked.
            s.rows = members;
            g_Ov.slots.push_back(s);
            PostMsgLong(g_Dispatcher, WM_SVC_REQUEST3, Word(d), SvcHalves(h, kReqCyclicStart));
            // The dispatcher works with the global copy, so the local buffer can be cleared and
            // filled again.
            std::memset(request.get(), 0, sizeof *request);
            members.clear();
            return true;
        };
        for (int k = i; k < g_Ov.count && k < kOverviewRows; ++k) {
            ParamEntry& r = g_Ov.rows[static_cast<size_t>(k)];
            if (r.network != first.network || r.node != first.node) continue;
            done[static_cast<size_t>(k)] = true;
            // With the old value gone, the first value that comes in differs from the row and is
            // drawn again.
            r.valueText[0] = 0;
            r.digital = 255;
            if (!known) continue;
            request->items[request->count++] = MakeListItem(unit, r);
            members.push_back(k);
            // A unit with more rows than a request can hold gets several requests, and so several
            // slots.
            if (request->count == kMaxListItems && !send()) return;
        }
        if (!send()) return;
    }
}

// The lists to the dispatcher and, for system-manager lists, the worker; with
// nothing to answer, reading runs at once.
void StartReading(HWND d) {
    StartReadLists(d);
    if (FrontEnd() == 1) {
        StartPlantListWorkers(d);
        // Only the worker reads in this case, and no dispatcher answer will arrive to move the
        // state table on.
        if (g_Ov.slots.empty()) Step(d, kStepDone);
    }
}

void MarkRowFailed(int i) {
    ParamEntry& r = g_Ov.rows[static_cast<size_t>(i)];
    r.digital = 255;
    r.valueText[0] = 0;
    // A failed row counts as answered. Otherwise a single unit that does not reply would keep
    // AllReceived false and the trend disabled.
    r.trend = static_cast<uint8_t>(r.trend | 0x10);
    SetBarMark(i, kBarNoAnswer);
    HWND list = List(g_Ov.dialog);
    char line[96];
    // The value field starts after 54 characters, 50 for unit and text and 4 blanks, so the old
    // value is cut off and replaced by dashes.
    std::snprintf(line, sizeof line, "%-54.54s--------", LineText(list, r.line).c_str());
    ReplaceLine(list, r.line, line);
    NotifyBar(i);
}

void MarkReadListRefused(size_t slot) {
    // The slot number is worked out from the count of answers and may lie outside the list, hence
    // the test.
    if (slot >= g_Ov.slots.size()) return;
    for (int i : g_Ov.slots[slot].rows) MarkRowFailed(i);
    // Excludes the slot from the stop requests, because a refused list is not running.
    g_Ov.slots[slot].failed = true;
}

bool AllReceived() {
    for (int i = 0; i < g_Ov.count; ++i)
        if (!(g_Ov.rows[static_cast<size_t>(i)].trend & 0x10)) return false;
    return true;
}

void MarkReadListFailed(HWND d, GlobalStructHandle notice) {
    // The notice holds the handle of the failed list as decimal text. It is deleted here after it
    // has been read, so the handle must not be used again afterwards.
    char text[25] = {};
    ZRGlobalGetStructC(notice, text, sizeof text);
    ZRGlobalDeleteStructC(notice);
    text[24] = 0;
    for (OverviewSlot& s : g_Ov.slots) {
        // A slot already marked is skipped, so a repeated notice does not send a second stop.
        if (std::strtoul(text, nullptr, 10) != s.request || s.failed) continue;
        for (int i : s.rows) MarkRowFailed(i);
        if (AllReceived()) g_Ov.allReceived = true;
        ParameterListStop stop{};
        std::snprintf(stop.handleText, sizeof stop.handleText, "%u", s.request);
        stop.unitType = s.unitType;
        std::snprintf(stop.unitTag, sizeof stop.unitTag, "%s", s.network);
        // The stop record is kept in the slot until DeleteReadLists, since the request is only
        // posted and the dispatcher reads the record later.
        s.stop = ZRGlobalAddStructC(&stop, sizeof stop);
        if (s.stop)
            PostMsgLong(g_Dispatcher, WM_SVC_REQUEST4, Word(d), SvcHalves(s.stop, kReqListStop));
        else
            Step(d, kStepFailed);
        // From here on StopReadLists leaves this list alone; its stop has just been requested
        // under a code of its own.
        s.failed = true;
        return;
    }
}

void StopReadLists(HWND d) {
    if (Get_PlantLiveDataCollectionIsOn()) {
        Set_PlantLiveDataCollectionIsOn(0);
        if (Get_PlantLiveDataCollectionIsOn()) return;
    }
    if (FrontEnd() == 1) StopPlantListWorkers();
    for (OverviewSlot& s : g_Ov.slots) {
        // Refused and failed lists are left out. The same test is used in action 20 to work out
        // how many stop answers are due, so the two must stay alike.
        if (s.request && !s.failed) {
            ParameterListStop stop{};
            std::snprintf(stop.handleText, sizeof stop.handleText, "%u", s.request);
            stop.unitType = s.unitType;
            std::snprintf(stop.unitTag, sizeof stop.unitTag, "%s", s.network);
            s.stop = ZRGlobalAddStructC(&stop, sizeof stop);
            if (!s.stop) {
                // Reports the failure but goes on, so that the remaining lists still get their
                // stop.
                Step(d, kStepFailed);
                continue;
            }
            PostMsgLong(g_Dispatcher, WM_SVC_REQUEST4, Word(d), SvcHalves(s.stop, kReqCyclicStop));
        }
    }
}

void DeleteReadLists() {
    for (OverviewSlot& s : g_Ov.slots) {
        if (s.request) ZRGlobalDeleteStructC(s.request);
        if (s.stop) ZRGlobalDeleteStructC(s.stop);
        // Cleared after deletion so that a second call does not delete the same handles again.
        s.request = s.stop = 0;
    }
}

int SelectedCount(HWND d) { return static_cast<int>(SendMessage(List(d), LB_GETSELCOUNT, 0, 0)); }

// Finds the row whose stored line is the caret line. It returns 0 also when none or several lines
// are selected, which looks like the first row, so callers must make sure that exactly one line is
// selected.
int GetSelectedOverviewRow(HWND d) {
    if (SelectedCount(d) != 1) return 0;
    const LRESULT caret = SendMessage(List(d), LB_GETCARETINDEX, 0, 0);
    for (int i = 0; i < g_Ov.count; ++i)
        if (g_Ov.rows[static_cast<size_t>(i)].line == caret) return i;
    return 0;
}

void UpdateOverviewButtons(HWND d) {
    const int n = SelectedCount(d);
    // Curves can be drawn for several lines at once, but only after all rows have been answered.
    // The other functions need exactly one line.
    bool trend = g_Ov.allReceived && n > 0, change = false, service = false;
    if (n == 1) {
        const ParamEntry& r = g_Ov.rows[static_cast<size_t>(GetSelectedOverviewRow(d))];
        service = CheckFunctionRight(kRightService) == 0;
        // Changing needs a settable parameter, a value already on display, digital or text, and
        // the general permission. The double click in the dialog procedure repeats this test and
        // has to be kept in step with it.
        change = (r.flags & 3) == 1 && !(r.digital == 255 && !r.valueText[0]) && ChangeAllowed();
        // For unit type 37 a text with five asterisks rules out both curve and change.
        if (r.unitType == 37 && std::string(r.valueText, strnlen(r.valueText, 9)).find("*****") != std::string::npos)
            trend = change = false;
    }
    EnableWindow(GetDlgItem(d, IDC_OV_TREND), trend);
    EnableWindow(GetDlgItem(d, IDC_OV_CHANGE), change);
    EnableWindow(GetDlgItem(d, IDC_OV_SERVICE), service);
    EnableWindow(GetDlgItem(d, IDC_OV_ALARMS), n == 1);
    EnableWindow(GetDlgItem(d, IDC_OV_LOGS), n == 1);
}

void ShowReadValue(HWND d, GlobalStructHandle h) {
    ParameterValueRecord v{};
    if (!TakeParameterValue(h, &v)) return;
    // The two address parts are three digits without a terminator of their own, so exactly three
    // characters are taken before the conversion.
    const int net = std::atoi(std::string(v.network, 3).c_str()), node = std::atoi(std::string(v.node, 3).c_str());
    for (int i = 0; i < g_Ov.count; ++i) {
        ParamEntry& r = g_Ov.rows[static_cast<size_t>(i)];
        // The value carries no row number, so its row is found by address, block and parameter.
        // The group is compared only for unit type 37.
        if (r.network != net || r.node != node || r.blockType != v.blockType || r.blockNo != v.blockNo ||
            static_cast<uint16_t>(r.parNo) != v.parNo || (r.unitType == 37 && r.iGrp != v.group))
            continue;
        bool changed = false;
        if (v.digital == 1) {
            if (static_cast<uint8_t>(v.value.number) != r.digital) {
                r.digital = static_cast<uint8_t>(v.value.number);
                changed = true;
            }
        } else if (std::strncmp(r.valueText, v.value.text, sizeof r.valueText) != 0) {
            std::memset(r.valueText, 0, sizeof r.valueText);
            std::memcpy(r.valueText, v.value.text, strnlen(v.value.text, sizeof r.valueText));
            changed = true;
        }
        if (!g_Ov.allReceived) {
            // Set also for a value that has not changed, so this has to come before the early
            // return below.
            r.trend = static_cast<uint8_t>(r.trend | 0x10);
            // The last row to be answered opens the list for printing. From then on allReceived
            // stays set and this test is skipped.
            if (AllReceived()) {
                g_Ov.allReceived = true;
                EnableWindow(GetDlgItem(d, IDC_OV_PRINT), TRUE);
            }
        }
        // The lists are read cyclically, so most of the work is saved here: an equal value causes
        // no redraw of line, bar or curve.
        if (!changed) return;
        UpdateOverviewButtons(d);
        HWND list = List(d);
        // The first 50 characters are the fixed part from loading: 1 for the mark, 16 for the
        // unit, 3 blanks and 30 for the text. They are kept and the value part is made anew.
        std::string line = LineText(list, r.line).substr(0, 50);
        line.resize(50, ' ');
        char value[32];
        const std::string text(r.valueText, strnlen(r.valueText, sizeof r.valueText));
        if (r.digital != 255) {
            // In group 0 a digital value is shown as a number, in the other groups as the text for
            // on or off.
            if (r.iGrp == 0)
                std::snprintf(value, sizeof value, "    %9u", r.digital);
            else
                std::snprintf(value, sizeof value, "    %9s", r.digital ? g_OnText : g_OffText);
        } else if (r.byParType == 251 && text.find(':') != std::string::npos) {
            char time[16];
            // Brings the hour to two digits: 8:15 becomes 08:15.
            std::snprintf(time, sizeof time, "   %02d:%.5s", std::atoi(text.c_str()), text.c_str() + text.find(':') + 1);
            std::snprintf(value, sizeof value, "    %9s", time);
        } else {
            std::snprintf(value, sizeof value, "    %9s", text.c_str());
        }
        // The line is replaced before NotifyBar runs, as that takes the bar's label from the list.
        ReplaceLine(list, r.line, (line + value).c_str());
        BarOf(i, r);
        UpdateTrendValue(r);
        NotifyBar(i);
        return;
    }
}

void PrintHeaders(int page) {
    ZRTBRUG user{};
    DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0);
    DateTimeText now{};
    GetNowText(reinterpret_cast<char*>(&now));
    char line[160];
    const std::string t = ZrcbText(1020);
    Prnt000PrintLine(t.c_str(), static_cast<int>(t.size()));
    std::snprintf(line, sizeof line, "   %20s     %6s   %4s.%2s.%2s  %2s:%2s    %s %3u",
                  Field(user.szBrugNavn, sizeof user.szBrugNavn).c_str(), Field(user.szBrugInit, sizeof user.szBrugInit).c_str(),
                  now.szYear, now.szMonth, now.szDay, now.szHour, now.szMinute, ZrcbText(1011).c_str(), page);
    Prnt000PrintLine(line, static_cast<int>(std::strlen(line)));
    Prnt000PrintLine("", 0);
    Prnt000PrintLine(g_Ov.name.c_str(), static_cast<int>(g_Ov.name.size()));
    Prnt000PrintLine(g_Ov.title.c_str(), static_cast<int>(g_Ov.title.size()));
    std::snprintf(line, sizeof line, "     %-19.19s%-20.20s       %15.15s", ZrcbText(1025).c_str(), ZrcbText(1026).c_str(),
                  ZrcbText(1027).c_str());
    Prnt000PrintLine(line, static_cast<int>(std::strlen(line)));
    // As long as the title line above it, which has a fixed width of 5 + 19 + 20 + 7 + 15 = 66
    // characters.
    const std::string dashes(std::strlen(line), '-');
    Prnt000PrintLine(dashes.c_str(), static_cast<int>(dashes.size()));
}

void PrintOverview(HWND d) {
    // Results 0 and 1 lead to a printout. With 2 the printer is only closed, and with any other
    // result a message appears and nothing is closed.
    const int printer = Prnt000OpenPrinter(1, TeskIniFile());
    if (printer == 0 || printer == 1) {
        char document[13] = {};
        GetPrivateProfileString("ZRCCtrl", "FilSpChanges", "SETPOINT", document, sizeof document, TeskIniFile());
        if (Prnt000StartDoc(document) == 0) {
            int page = 1;
            PrintHeaders(page);
            HWND list = List(d);
            const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                // Prints the lines as they stand in the list box, so the paper shows the same
                // values and marks as the screen.
                const std::string l = "    " + LineText(list, i);
                // The result 2 calls for the headers of the next page, which get the raised page
                // number.
                if (Prnt000PrintLine(l.c_str(), static_cast<int>(l.size())) == 2) PrintHeaders(++page);
            }
            Prnt000EndDoc();
        }
    } else if (printer != 2) {
        ShowTextMessage(d, 423, MB_OK | MB_ICONWARNING);
        return;
    }
    Prnt000ClosePrinter();
}

void ClearPlantListFlags() {
    Set_PlantListServiceButtonPressed(0);
    Set_PlantListDialogButtonPressed(0);
    Set_PlantListCloseButtonPressed(0);
}

void ChangeDialog(HWND d) {
    // Values may be overwritten while the change dialog is open. Those of the other rows are put
    // back from this copy afterwards; the changed row keeps its new value.
    const std::vector<ParamEntry> copy(g_Ov.rows.begin(), g_Ov.rows.begin() + kOverviewRows);
    for (int id : {static_cast<int>(IDCANCEL), IDC_OV_CHANGE, IDC_OV_PRINT, IDC_OV_TREND, IDC_OV_SERVICE})
        EnableWindow(GetDlgItem(d, id), FALSE);
    // Determined before the dialog opens, while the selection is still the one the user made.
    const int caretRow = GetSelectedOverviewRow(d);
    const NETCNF kept = g_Unit;
    const int changed = ChangeSelectedParameter(d, kCallerOverview);
    if (changed) LogSetpointChange(d);
    // Put back only after the change has been logged, so the log entry is written with g_Unit as
    // the change left it.
    g_Unit = kept;
    // Reading starts again below and its answers are counted from zero; old counts would make
    // action 12 think too early that all lists are answered.
    g_Ov.accepted = g_Ov.refused = 0;
    for (int i = 0; i < kOverviewRows && i < g_Ov.count; ++i) {
        if (changed && i == caretRow) continue;
        std::memcpy(g_Ov.rows[static_cast<size_t>(i)].valueText, copy[static_cast<size_t>(i)].valueText, 9);
        g_Ov.rows[static_cast<size_t>(i)].digital = copy[static_cast<size_t>(i)].digital;
    }
    EnableWindow(GetDlgItem(d, IDC_OV_PRINT), TRUE);
    EnableWindow(GetDlgItem(d, IDCANCEL), TRUE);
    ClearPlantListFlags();
    StartReading(d);
}

void ServiceDialog(HWND d) {
    // Taken as a copy because the rows are restored as a whole further down.
    const ParamEntry r = g_Ov.rows[static_cast<size_t>(GetSelectedOverviewRow(d))];
    ZRCDES desc{};
    // Besides checking that the description exists, this fills g_Unit, which selects the unit for
    // the parameter view.
    if (LookupParamDescription(&g_Unit, &desc, Address(r).c_str(), static_cast<int16_t>(r.blockType),
                               static_cast<int16_t>(r.blockNo), r.parNo, r.iGrp) == 0) {
        const std::vector<ParamEntry> copy(g_Ov.rows.begin(), g_Ov.rows.begin() + kOverviewRows);
        const int count = g_Ov.count;
        // The parameter view starts from a fresh state, with only the group handed over.
        g_View = GroupViewState{};
        // The parameter view of the row's group; the rows shown with every group belong to group 1.
        g_View.handedGroup = desc.iGrp == 15 ? 1 : desc.iGrp;
        ShowWindow(d, SW_HIDE);
        DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_FUNCTIONS), g_MainWindow, ZRCB001CmdZRCCtrlProc, 0);
        ShowWindow(d, SW_SHOW);
        // Rows and count are put back together, so that the list lines match their rows again.
        g_Ov.count = count;
        std::copy(copy.begin(), copy.end(), g_Ov.rows.begin());
    }
    g_Ov.accepted = g_Ov.refused = 0;
    Set_PlantListServiceButtonPressed(0);
    // Runs also when the description was not found, so reading resumes in either case.
    StartReading(d);
    // Sets the low four bits back to the value they have after loading and leaves the answered bit
    // and the upper bits alone.
    for (ParamEntry& e : g_Ov.rows) e.trend = static_cast<uint8_t>(e.trend | 15);
}

void Launch(HWND d, bool logs) {
    const ParamEntry r = g_Ov.rows[static_cast<size_t>(GetSelectedOverviewRow(d))];
    ZRCDES desc{};
    // The description itself is not used further. The lookup is needed for g_Unit and to stop when
    // the parameter no longer exists.
    if (LookupParamDescription(&g_Unit, &desc, Address(r).c_str(), static_cast<int16_t>(r.blockType),
                               static_cast<int16_t>(r.blockNo), r.parNo, r.iGrp) != 0)
        return;
    // An open curve window is closed before the alarm view starts; for the log view it stays open.
    if (!logs && g_Trend.curveplot) CloseTrend(d);
    Set_PlantListDialogButtonPressed(1);
    LaunchUnitView(d, logs);
    // The flag was raised in advance and is taken back if no view is counted as launched.
    if (g_LaunchCounter == 0) Set_PlantListDialogButtonPressed(0);
    if (FrontEnd() == 1) StopPlantListWorkers();
}

// Carries out the numbered actions of state table 4. Many of them end by posting a step, which
// returns to Event as a new event, or send requests whose answers do. The counts in g_Ov decide
// when a phase with several answers is over.
void RunAction(HWND d, int action, LPARAM lParam) {
    switch (action) {
    case 1:
        StopPlantListWorkers();
        if (g_Bar.window) DestroyWindow(g_Bar.window);
        ClearPlantListFlags();
        EndDialog(d, 0);
        break;
    case 2:
        C.network = g_Ov.count ? g_Ov.rows[0].network : -1;
        ConnectListNetworks(d);
        break;
    case 8:
        // Refused connections count too, so one missing network does not hold up the rest: with
        // three records, two accepted and one refused are enough to go on.
        if (FrontEnd() == 1 || g_Ov.accepted + g_Ov.refused == static_cast<int>(C.records.size())) Step(d, kStepDone);
        break;
    case 10:
        ClearPlantListFlags();
        if (g_Ov.barGraph && g_Bar.window) {
            // The graph has room for kBars bars, so a longer list shows only its first rows there.
            g_Bar.count = std::min(g_Ov.count, kBars);
            g_Bar.listName = g_Ov.name;
            PostMessage(g_Bar.window, WM_ZRCB_STEP, 256, 0);
        }
        // From here the counts stand for read lists and no longer for connections.
        g_Ov.accepted = g_Ov.refused = g_Ov.lastRefused = 0;
        StartReading(d);
        break;
    case 12:
        if (g_Ov.refused != g_Ov.lastRefused) {
            // Answers carry no list handle, so the list is found by counting, which relies on
            // answers arriving in the order of the requests. After two accepted lists the first
            // refusal gives 2 + 1 - 1 = 2, the third slot.
            MarkReadListRefused(static_cast<size_t>(g_Ov.accepted + g_Ov.refused - 1));
            g_Ov.lastRefused = g_Ov.refused;
        }
        if (DeviceType() == 1 || g_Ov.accepted + g_Ov.refused == static_cast<int>(g_Ov.slots.size())) {
            EnableWindow(GetDlgItem(d, IDCANCEL), TRUE);
            Step(d, kStepDone);
            // The refusals of the start stay counted: their lists get a stop request too.
            g_Ov.accepted = 0;
            g_Ov.lastRefused = 0;
        }
        break;
    case 14:
        g_Ov.accepted = g_Ov.refused = g_Ov.failed = 0;
        // No connections were made, so there is nothing to wait for.
        if (C.network < 0)
            Step(d, kStepDone);
        else
            DisconnectListNetworks(d);
        break;
    case 15: ShowReadValue(d, g_Ov.lastValue); break;
    case 16:
        MarkReadListFailed(d, static_cast<GlobalStructHandle>(lParam));
        if (FrontEnd() != 1) ++g_Ov.failed;
        break;
    case 17: UpdateOverviewButtons(d); break;
    case 20: {
        if (FrontEnd() == 1) StopPlantListWorkers();
        int running = 0;
        // Counts exactly the lists for which StopReadLists will send a request.
        for (const OverviewSlot& sl : g_Ov.slots) running += sl.request && !sl.failed;
        if (running == 0) {
            DeleteReadLists();
            Step(d, kStepDone);
            break;
        }
        if (GetPrivateProfileInt("Trend", "Logging", 0, TeskIniFile()) == 1) {
            const std::string text = ZrcbText(400) + "\n" + ZrcbText(401);
            if (MessageBox(d, text.c_str(), ZrcbText(576).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
                // Event has already stored the next state when this runs. If the user declines,
                // state 2 is put back and the overview stays open with its lists running.
                g_Ov.state = 2;
                break;
            }
            WritePrivateProfileString("Trend", "Logging", "0", TeskIniFile());
        }
        // Only running lists are stopped; each answers its stop once, and a
        // stop whose answer never comes ends by the time-out.
        g_Ov.stopsDue = running;
        g_Ov.stopAnswers = 0;
        g_Ov.stopping = true;
        StopReadLists(d);
        SetTimer(d, kStopTimer, g_OverviewStopMs, nullptr);
        break;
    }
    case 22:
        // The records may be deleted only now, when all disconnects have been answered.
        if (g_Ov.accepted + g_Ov.refused == static_cast<int>(C.records.size())) {
            DeleteConnectRecords();
            g_Ov.accepted = g_Ov.refused = 0;
            Step(d, kStepDone);
        }
        break;
    case 23:
        if (g_Ov.stopping && g_Ov.stopAnswers >= g_Ov.stopsDue) StopsComplete(d);
        break;
    // The value is discarded unseen, but its global structure still has to be released.
    case 24: ZRGlobalDeleteStructC(g_Ov.lastValue); break;
    case 25: ChangeDialog(d); break;
    case 26:
        PrintOverview(d);
        // The button was disabled when it was pressed, so that a second print could not start
        // meanwhile.
        EnableWindow(GetDlgItem(d, IDC_OV_PRINT), TRUE);
        SetFocus(GetDlgItem(d, IDC_OV_PRINT));
        break;
    case 27: ServiceDialog(d); break;
    default: break;
    }
}

void Event(HWND d, int event, LPARAM lParam = 0);

// The stop answers are in (or their time is up): the lists are deleted.
void StopsComplete(HWND d) {
    // Timer and flag go first. The last answer and the time-out can both lead here, and the
    // cleared flag keeps the later one from finishing the stop a second time.
    KillTimer(d, kStopTimer);
    g_Ov.stopping = false;
    // Has to precede the clearing, because the handles to delete are stored in the slots.
    DeleteReadLists();
    g_Ov.slots.clear();
    if (g_Trend.curveplot && IsWindow(g_Trend.curveplot)) CloseTrend(d);
    Step(d, kStepDone);
}

void Event(HWND d, int event, LPARAM lParam) {
    const int16_t state = g_Ov.state;
    // The new state is stored before the action runs, since an action may set another state
    // itself. The action is therefore looked up with the saved old state.
    g_Ov.state = StateTableNext(4, state, static_cast<int16_t>(event));
    RunAction(d, StateTableAction(4, state, static_cast<int16_t>(event)), lParam);
}

void DispatcherFound(HWND d) {
    WritePrivateProfileString("ZRCCtrl", "DeviceType", FrontEnd() == 1 ? "1" : "0", TeskIniFile());
    if (!LoadOverviewRows(d)) {
        // Closing goes through the normal command, so it takes the same path as the Cancel button.
        PostMessage(d, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (FrontEnd() == 1) {
        // There are no connections to set up without the dispatcher, so the event of an accepted
        // answer is raised directly.
        Event(d, 5);
        return;
    }
    if (C.network >= 0) {
        if (C.network == g_Ov.rows[0].network) {
            // The connections are still open. One accepted answer per record is posted to the
            // dialog itself, so the state table counts them as if they had just been made.
            for (size_t k = 0; k < C.records.size(); ++k)
                PostMsgLong(d, WM_SVC_ANSWER, Word(g_Dispatcher), SvcHalves(FB_ACCEPTED, kReqNetConnect));
        } else {
            // The old connections have to be released first, so the sequence is entered at state 4
            // and not at its beginning.
            g_Ov.state = 4;
            DisconnectListNetworks(d);
        }
        return;
    }
    C.network = g_Ov.rows[0].network;
    ConnectListNetworks(d);
}

}  // namespace

// Sends the disconnects with the owner as the window to answer. True means that answers are on
// their way and the owner should count them with CountOverviewDisconnect; false means that nothing
// was connected.
bool CloseOverviewConnections(HWND owner) {
    if (C.records.empty()) return false;
    C.answers = 0;
    for (GlobalStructHandle h : C.records)
        PostMsgLong(g_Dispatcher, WM_SVC_REQUEST, Word(owner), SvcHalves(h, kReqNetDisconnect));
    return true;
}

// Drops the records without asking the dispatcher to disconnect.
void ForgetOverviewConnections() { DeleteConnectRecords(); }

// To be called once per disconnect answer. With two records the first call returns false, and the
// second deletes the records and returns true.
bool CountOverviewDisconnect() {
    if (C.records.empty() || ++C.answers < static_cast<int>(C.records.size())) return false;
    DeleteConnectRecords();
    return true;
}

INT_PTR CALLBACK ZRCB061ShowZRCParLstProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // The vector gets its full size here and must not be resized while the overview is open,
        // because the trend source below keeps a pointer to its data.
        g_Ov.rows.assign(kMaxParamRows, ParamEntry{});
        g_Ov.dialog = d;
        g_Ov.state = 0;
        g_Ov.count = 0;
        g_Ov.accepted = g_Ov.refused = g_Ov.failed = g_Ov.lastRefused = 0;
        g_Ov.slots.clear();
        g_Ov.barGraph = g_OverviewBarGraph;
        const char* text = reinterpret_cast<const char*>(lParam);
        std::string name = text ? std::string(text, strnlen(text, 16)) : std::string();
        while (!name.empty() && name.back() == ' ') name.pop_back();
        g_Ov.name = name;
        // The caller's buffer holds the list's line: the name ended after 16 characters, the title from 19 on.
        std::string title = text ? std::string(text + 19, strnlen(text + 19, 30)) : std::string();
        while (!title.empty() && title.back() == ' ') title.pop_back();
        g_Ov.title = title;
        std::snprintf(g_ListName, sizeof g_ListName, "%s", name.c_str());
        char caption[64];
        std::snprintf(caption, sizeof caption, "%s , %s", name.c_str(), title.c_str());
        if (g_Ov.barGraph) {
            // In this mode the dialog still does all the work, receiving messages and holding the
            // lines, while the user sees only the bar graph window.
            MoveWindow(d, 0, 30000, 100, 100, FALSE);  // below any screen
            g_Bar = BarGraphState{};
            g_Bar.overview = d;
            CreateBarGraphWindow();
            if (g_Bar.window) SetWindowText(g_Bar.window, caption);
        } else {
            InitDialogWindow(g_Instance, d, IDD_OVERVIEW, 0);
            SetWindowText(d, caption);
        }
        SetTrendSource(TrendSource{d, g_Ov.rows.data(), &g_Ov.count, 20, 20, 50, false});
        for (int id : {IDC_OV_SERVICE, IDC_OV_ALARMS, IDC_OV_LOGS, IDC_OV_TREND, IDC_OV_PRINT, IDC_OV_CHANGE})
            EnableWindow(GetDlgItem(d, id), FALSE);
        // System-manager lists read without the dispatcher.
        if (FrontEnd() == 1)
            PostMessage(d, kStartWithoutDispatcher, 0, 0);
        else
            FindDispatcher(d);
        return TRUE;
    }
    case kStartWithoutDispatcher: {
        DispatcherFound(d);
        return TRUE;
    }
    case WM_PAINT:
        // The dialog is hidden as soon as Windows wants to paint it.
        if (g_Ov.barGraph) ShowWindow(d, SW_HIDE);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_OV_PRINT:
            EnableWindow(GetDlgItem(d, IDC_OV_PRINT), FALSE);
            Event(d, 0);
            break;
        case IDC_OV_CHANGE:
            Set_PlantListDialogButtonPressed(1);
            Event(d, 1);
            break;
        case IDCANCEL:
            if (FrontEnd() == 1) {
                // Closing already: the core library's own Close at the end of its cycle.
                if (Get_PlantListCloseButtonPressed()) break;
                Set_PlantListCloseButtonPressed(1);
                // Forces the state from which the close event is looked up, whatever the overview
                // was doing.
                g_Ov.state = 2;
            }
            Event(d, 2);
            break;
        case IDC_OV_TREND: StartTrend(d); break;
        case IDC_OV_SERVICE:
            Set_PlantListServiceButtonPressed(1);
            Event(d, 12);
            break;
        case IDC_OV_ALARMS: Launch(d, false); break;
        case IDC_OV_LOGS: Launch(d, true); break;
        case IDC_OV_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) Event(d, 3);
            if (HIWORD(wParam) == LBN_DBLCLK && SelectedCount(d) == 1) {
                const ParamEntry& r = g_Ov.rows[static_cast<size_t>(GetSelectedOverviewRow(d))];
                // A double click reaches this point even when the change button is disabled, so
                // the button's conditions are tested again.
                if ((r.flags & 3) == 1 && !(r.digital == 255 && !r.valueText[0]) && ChangeAllowed()) Event(d, 4);
            }
            break;
        default: break;
        }
        return TRUE;
    case WM_ZRCB_STEP:
        // Steps posted by the actions become events here: 7 for a failure, 8 for a finished step
        // and 9 for the next one.
        if (wParam == kStepFailed) Event(d, 7);
        if (wParam == kStepDone) Event(d, 8);
        if (wParam == kStepNext) Event(d, 9);
        return TRUE;
    case WM_SVC_DATA:
        // Stored before the event, since the action that shows the value and the one that discards
        // it both take the handle from here.
        g_Ov.lastValue = LOWORD(lParam);
        Event(d, 10);
        return TRUE;
    case WM_SVC_NOTIFY:
        if (HIWORD(lParam) == kNotifyListFailed) Event(d, 11, LOWORD(lParam));
        if (HIWORD(lParam) == kTrendClose) {
            SetFocus(GetDlgItem(d, IDC_OV_TREND));
            ReleaseTrend();
        }
        return TRUE;
    case WM_SVC_ANSWER: {
        const WORD code = HIWORD(lParam);
        if (code == SVC_FIELDBUS) {
            // The first dispatcher that answers serves the overview.
            if (g_Ov.count > 0 || g_Ov.state != 0) return TRUE;
            g_Dispatcher = reinterpret_cast<HWND>(wParam);
            DispatcherFound(d);
            return TRUE;
        }
        // The curves get the message first and may claim answers to requests of their own, which
        // must not enter the counts below.
        if (TrendViewMessage(d, msg, wParam, lParam)) return TRUE;
        // Answers to other requests would disturb the counts, so only the overview's own codes go
        // on.
        if (code != kReqNetConnect && code != kReqNetDisconnect && code != kReqCyclicStart && code != kReqCyclicStop &&
            code != kReqListStop)
            return TRUE;
        // Counted before the event, because the action it triggers compares this number with the
        // stops due. A refused stop counts as an answer as well.
        if (code == kReqCyclicStop && g_Ov.stopping) ++g_Ov.stopAnswers;
        if (LOWORD(lParam) == FB_ACCEPTED) {
            ++g_Ov.accepted;
            // When only the service button is pending, the state is set to 5 before the event, so
            // the table handles the answer from there.
            if (DeviceType() == 1 && Get_PlantListServiceButtonPressed() && !Get_PlantListCloseButtonPressed() &&
                !Get_PlantListDialogButtonPressed())
                g_Ov.state = 5;
            Event(d, 5);
        } else {
            ++g_Ov.refused;
            Event(d, 6);
        }
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == kStopTimer) {
            // An answer may have finished the stop while the timer message was already waiting;
            // the flag then prevents a second completion.
            if (g_Ov.stopping) StopsComplete(d);
            return TRUE;
        }
        return TrendViewMessage(d, msg, wParam, lParam) ? TRUE : FALSE;
    case WM_DESTROY:
        // The source points into g_Ov and names this window, so it is withdrawn before the window
        // is gone.
        SetTrendSource(TrendSource{});
        g_Ov.dialog = nullptr;
        return FALSE;
    default:
        return PlantListMessage(d, msg, wParam, lParam) ? TRUE : FALSE;
    }
}
