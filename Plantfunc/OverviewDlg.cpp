// The function overview of one gateway: its functions as MCDEF holds them,
// the used memory, the commands and the new-function dialog.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "McfEditor.h"
#include "Plantfunc.h"
#include "FunctionReport.h"
#include "OptimiserHistory.h"
#include "YearlySchedule.h"
#include "ZR32.h"
#include "ZRTexts.h"

// Runs one gateway's function list as a modal dialog and routes its buttons to the editors and
// commands. RunOverview keeps an Overview on the stack, and OverviewProc fills its items through
// LoadFunctionList. The list control works on that same vector, so a change to items is followed
// by FillList and then UpdateButtons, which reads the selection back from the control. After an
// editor closes, RefreshFunction rereads one function, not the whole table. Read failures end the
// dialog with 0, an ordinary close ends it with IDCANCEL. Through g_OpenOverview,
// TakeCreatedFunction can add a line while the dialog is open.
uint16_t ListStateFromHeader(uint8_t status) {
    uint16_t s = 0;
    if (status & kHeaderStarted) s |= kListStarted;
    if (status & (kHeaderError | kHeaderConflict)) s |= kListError;
    if (status & kHeaderManual) s |= kListManual;
    return s;
}

// Takes one row per function number: after a hit the key moves to the next number with its other
// bytes zero, which skips further rows of the same function. After number 3 the search resumes at
// 4, 0, 0, 0. A failed read returns false and leaves the lines read so far in items.
bool LoadFunctionList(std::vector<McfListItem>& items) {
    items.clear();
    McfRow row{};
    uint8_t key[4] = {0, 0, 0, 0};
    short st;
    while ((st = DbGetC("MCDEF", 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0)) == 0) {
        McfListItem it;
        it.type = HeaderType(row);
        it.number = row.byMCFNo;
        it.name = HeaderName(row);
        it.state = ListStateFromHeader(HeaderStatus(row));
        // A type without a name stays in the list but is flagged, and the flag keeps it from being
        // edited, deleted, started or stopped.
        if (!GetMcfTypeName(it.type, it.typeName)) it.state |= kListUnknown;
        items.push_back(it);
        // The number is a byte: adding 1 to 255 would wrap the key to 0 and restart the scan
        // without end.
        if (row.byMCFNo == 255) break;
        key[0] = static_cast<uint8_t>(row.byMCFNo + 1);
        key[1] = key[2] = key[3] = 0;
    }
    // Statuses 4 and 9 mean that no further row was found, so an empty table also counts as
    // success.
    if (st != 0 && st != 9 && st != 4) {
        ReportDbError("MCDEF", st);
        return false;
    }
    return true;
}

// Derives the buttons from three counts over the selection. Schedule types count neither as
// running nor as startable, so a started schedule can be deleted but not stopped here. With one
// started and one stopped function selected, neither a schedule nor in error, Start and Stop are
// on and Delete is off. The indices in selected must be valid for items.
OverviewButtons ComputeButtons(const std::vector<McfListItem>& items, const std::vector<int>& selected,
                               bool setupInStep) {
    int unknown = 0, startedRunning = 0, startable = 0;
    for (int i : selected) {
        const McfListItem& it = items[static_cast<size_t>(i)];
        const bool schedule = IsMcfScheduleType(it.type);
        if (it.state & kListUnknown) ++unknown;
        if ((it.state & kListStarted) && !schedule) ++startedRunning;
        if (!(it.state & (kListStarted | kListError)) && !schedule) ++startable;
    }
    OverviewButtons b{};
    const bool any = !selected.empty();
    b.newFn = items.size() < static_cast<size_t>(kMaxFunctions) && setupInStep;
    b.edit = selected.size() == 1 && unknown == 0;
    b.del = any && startedRunning == 0 && unknown == 0;
    b.print = any && setupInStep;
    b.start = startable > 0 && unknown == 0;
    b.stop = startedRunning > 0 && unknown == 0;
    // This has to follow b.stop: Stop being on proves that the selection is not empty, which
    // back() requires.
    b.history = b.stop && items[static_cast<size_t>(selected.back())].type == 8;
    return b;
}

int UsedSpacePercent(int32_t total, int32_t free) {
    if (total == 0) return 0;
    return static_cast<int>(static_cast<uint32_t>(total - free) * 100u / static_cast<uint32_t>(total));
}

// Returns the lowest unused number, so gaps left by deleted functions are filled first: with 1, 2
// and 4 in use the result is 3, or 5 when 3 is reserved and the limit allows it. Numbering starts
// at 1, so a reserved value of 0 reserves nothing and a result of 0 means that no number is left.
int NextFreeFunctionNumber(const std::vector<McfListItem>& items, int reserved) {
    for (int n = 1; n <= kMaxFunctions; ++n) {
        if (n == reserved) continue;
        if (std::none_of(items.begin(), items.end(), [&](const McfListItem& it) { return it.number == n; })) return n;
    }
    return 0;
}

// A type is offered while fewer functions of it exist than its limit and its setup still fits the
// free memory exactly or with room to spare. A limit of 0 therefore hides the type.
std::vector<uint8_t> OfferedTypes(const std::vector<McfListItem>& items, const GatewayMemory& memory) {
    std::vector<uint8_t> out;
    for (uint8_t type : GetMcfTypeList()) {
        const auto count = std::count_if(items.begin(), items.end(), [&](const McfListItem& it) { return it.type == type; });
        if (count < memory.limits[type] && GetMcfTypeSetupSize(type) <= memory.free) out.push_back(type);
    }
    return out;
}

namespace {

// The list is set up with the address of items, so this object must stay in place while the dialog
// is open. The dialog handle is null until WM_INITDIALOG, and TakeCreatedFunction relies on that
// to tell whether there is a window to update.
struct Overview {
    char gateway[8] = {};
    char idCode[18] = {};
    bool inStep = false;
    std::vector<McfListItem> items;
    McfFunctionsList list;
    HWND dialog = nullptr;
};

void FillList(Overview& o) { McfListFill(o.list); }

std::vector<int> Selected(const Overview& o) { return McfListSelected(o.list); }

// Call this after the list is refilled or its selection changes, because the selection is read
// from the control and its indices are applied to items.
void UpdateButtons(Overview& o) {
    const OverviewButtons b = ComputeButtons(o.items, Selected(o), o.inStep);
    const std::pair<int, bool> states[] = {{IDC_NEW, b.newFn},     {IDOK, b.edit},       {IDC_DELETE, b.del},
                                           {IDC_PRINT, b.print},   {IDC_START, b.start}, {IDC_STOP, b.stop},
                                           {IDC_HISTORY, b.history}};
    for (const auto& [id, on] : states) EnableWindow(GetDlgItem(o.dialog, id), on);
}

void ShowUsedSpace(Overview& o) {
    SendDlgItemMessage(o.dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, 100);
    SendDlgItemMessage(o.dialog, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(UsedSpacePercent(g_Memory.total, g_Memory.free)), 0);
}

int OpenFunctionEditor(Overview& o, uint8_t type, uint8_t number) {
    // The result 2 equals IDCANCEL, so OnNew and OnEdit treat a type without an editor like a
    // cancelled one and the overview stays open.
    if (type > 8) {
        char text[200];
        std::snprintf(text, sizeof text, "%s %d %s", LoadMcfText(57372).c_str(), type, LoadMcfText(57373).c_str());
        MessageBox(nullptr, text, LoadMcfText(57374).c_str(), MB_OK | MB_ICONINFORMATION);
        return 2;
    }
    McfEditContext c{};
    std::memcpy(c.gateway, o.gateway, sizeof c.gateway);
    c.type = type;
    c.number = number;
    c.viewOnly = EditorsViewOnly(o.inStep) ? 1 : 0;
    // A hook, when set, takes the editors' place.
    if (g_EditorHook) return g_EditorHook(o.dialog, c);
    return type == 0 ? RunYearlySchedule(o.dialog, c) : RunFunctionEditor(o.dialog, c);
}

// Reloads the function's line after its editor; false when the header cannot be read.
bool RefreshFunction(Overview& o, int kind, uint8_t number) {
    auto it = std::find_if(o.items.begin(), o.items.end(), [&](const McfListItem& i) { return i.number == number; });
    // Kind 1 equals IDOK, and just this kind may add a line. A cancelled new function is not in
    // the list, so it ends here without a database read.
    if (it == o.items.end() && kind != 1) return true;
    McfRow row{};
    const short st = ReadMcfRow(number, 0, 0, 0, row, DbOpGetEqual);
    // A listed function whose header is not found keeps its old line. For one that is not listed
    // yet, the same status is reported as a failure.
    if (st == 4 && it != o.items.end()) return true;
    if (st != 0) {
        ReportDbError("MCDEF", st);
        return false;
    }
    if (it == o.items.end()) {
        McfListItem n;
        n.type = HeaderType(row);
        n.number = number;
        n.name = HeaderName(row);
        n.state = HeaderStatus(row) & kHeaderStarted ? kListStarted : 0;
        if (!GetMcfTypeName(n.type, n.typeName)) n.state |= kListUnknown;
        o.items.push_back(n);
    } else {
        // Replaces the lowest three state bits and keeps the higher ones: an old state of 9 with a
        // fresh value of 2 becomes 8 | 2 = 10.
        it->state = static_cast<uint16_t>((it->state & ~7) | (ListStateFromHeader(HeaderStatus(row)) & 7));
        it->name = HeaderName(row);
    }
    FillList(o);
    UpdateButtons(o);
    return true;
}

// The caller fills types before the dialog opens and reads chosen only after IDOK, since it stays
// -1 otherwise.
struct NewChoice {
    std::vector<uint8_t> types;
    int chosen = -1;
};

INT_PTR CALLBACK NewProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    NewChoice* c = reinterpret_cast<NewChoice*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        c = reinterpret_cast<NewChoice*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_NEWMCF, dialog);
        HWND list = GetDlgItem(dialog, IDC_TYPELIST);
        for (uint8_t t : c->types) {
            std::string name;
            GetMcfTypeName(t, name);
            const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            // The type travels as item data at the position the list box returned, so the choice
            // does not depend on the order of the lines.
            SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), t);
        }
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        return TRUE;
    }
    case WM_COMMAND: {
        HWND list = GetDlgItem(dialog, IDC_TYPELIST);
        const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
        if (LOWORD(wParam) == IDC_TYPELIST) {
            EnableWindow(GetDlgItem(dialog, IDOK), sel >= 0);
            // A double-click on a line falls through to the same code as OK; other list events end
            // here after updating the OK button.
            if (HIWORD(wParam) != LBN_DBLCLK || sel < 0) return TRUE;
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        } else if (LOWORD(wParam) != IDOK || sel < 0) {
            return TRUE;
        }
        c->chosen = static_cast<int>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    }
    return FALSE;
}

// The number is settled before the type is asked for, so a full gateway is refused before a dialog
// opens. An editor result of -1 or -2, or a failed refresh, closes the overview as well.
void OnNew(Overview& o) {
    const int number = NextFreeFunctionNumber(o.items, 0);
    if (number == 0) {
        McfMessageBox(211, MB_ICONERROR);
        return;
    }
    NewChoice c;
    c.types = OfferedTypes(o.items, g_Memory);
    if (DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_NEWMCF), o.dialog, NewProc, reinterpret_cast<LPARAM>(&c)) != IDOK)
        return;
    const int result = OpenFunctionEditor(o, static_cast<uint8_t>(c.chosen), static_cast<uint8_t>(number));
    bool ok = true;
    if (result == IDOK) {
        ok = RefreshFunction(o, 1, static_cast<uint8_t>(number));
        // The free amount is adjusted locally by the setup size, which keeps the next OfferedTypes
        // call and the progress bar in step.
        g_Memory.free -= GetMcfTypeSetupSize(c.chosen);
        ShowUsedSpace(o);
    } else if (result == IDCANCEL) {
        ok = RefreshFunction(o, 2, static_cast<uint8_t>(number));
    } else if (result == -1 || result == -2) {
        ok = false;
    }
    if (!ok) EndDialog(o.dialog, 0);
}

void OnEdit(Overview& o) {
    const std::vector<int> sel = Selected(o);
    if (sel.empty()) return;
    // A copy, not a reference: TakeCreatedFunction may append to items while the editor is open,
    // and the vector could then move its elements.
    const McfListItem it = o.items[static_cast<size_t>(sel[0])];
    if (it.state & kListUnknown) return;
    const int result = OpenFunctionEditor(o, it.type, it.number);
    bool ok = true;
    if (result == IDOK || result == IDCANCEL) ok = RefreshFunction(o, result, it.number);
    else if (result == -1 || result == -2) ok = false;
    if (!ok) EndDialog(o.dialog, 0);
}

std::vector<uint8_t> SelectedNumbers(const Overview& o, int command) {
    return CollectSelectedFunctions(o.items, Selected(o), command);
}

void OnDelete(Overview& o) {
    const std::vector<uint8_t> numbers = SelectedNumbers(o, kCommandDelete);
    if (numbers.empty()) return;
    // The list, the buttons and the bar are redrawn from items whatever the result; a nonzero
    // result then closes the overview.
    const int result = RunDeleteFunctions(o.dialog, o.gateway, numbers, o.items);
    FillList(o);
    UpdateButtons(o);
    ShowUsedSpace(o);
    if (result != 0) EndDialog(o.dialog, 0);
}

void OnStartStop(Overview& o, int mode) {
    const std::vector<uint8_t> numbers = SelectedNumbers(o, mode);
    if (numbers.empty()) return;
    const int result = RunStartStopFunctions(o.dialog, mode, o.gateway, numbers, o.items);
    FillList(o);
    UpdateButtons(o);
    // UpdateButtons may have disabled the button just pressed, and a disabled control that holds
    // the focus would leave the keyboard without a target.
    SetFocus(GetDlgItem(o.dialog, IDC_FUNCTIONS));
    if (result == 2 || result == 3) EndDialog(o.dialog, 0);
}

// The backup file is written on this path alone, and only when the setup is in step. Each known
// function is stored with its number and whether it is started; unknown types are left out.
void OnClose(Overview& o) {
    if (o.inStep) {
        std::vector<BackupFunction> fs;
        for (const McfListItem& it : o.items)
            if (!(it.state & kListUnknown)) fs.push_back({it.number, (it.state & kListStarted) != 0});
        WriteBackupFile(o.gateway, fs);
    }
    EndDialog(o.dialog, IDCANCEL);
}

INT_PTR CALLBACK OverviewProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Overview* o = reinterpret_cast<Overview*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        o = reinterpret_cast<Overview*>(lParam);
        // Stored before anything else, because later messages find the Overview through this
        // pointer. WM_NOTIFY can arrive earlier, which is why its handler tests for null.
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        o->dialog = dialog;
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_OVERVIEW, dialog);
        if (!o->inStep) {
            char title[200] = {};
            GetWindowText(dialog, title, sizeof title);
            SetWindowText(dialog, (std::string(title) + " - " + LoadMcfText(290)).c_str());
        }
        // View mode hides the buttons that change functions. Edit and Print stay visible.
        if (g_Mode == kModeView)
            for (int id : {IDC_NEW, IDC_DELETE, IDC_START, IDC_STOP, IDC_BLOCKS}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
        SetDlgItemText(dialog, IDOK, LoadMcfText(o->inStep ? 151 : 150).c_str());
        char text[40];
        std::snprintf(text, sizeof text, "%s  %s", o->gateway, o->idCode);
        SetDlgItemText(dialog, IDC_NETWORKTEXT, text);
        ShowUsedSpace(*o);
        McfListSetup(o->list, GetDlgItem(dialog, IDC_FUNCTIONS), &o->items);
        if (!LoadFunctionList(o->items)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        FillList(*o);
        UpdateButtons(*o);
        if (o->items.empty()) SetFocus(GetDlgItem(dialog, IDC_NEW));
        return TRUE;
    }
    case WM_NOTIFY:
        return o && McfListNotify(o->list, IDC_FUNCTIONS, lParam, [o] { UpdateButtons(*o); }, [o] { OnEdit(*o); });
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_NEW: OnNew(*o); return TRUE;
        case IDC_DELETE: OnDelete(*o); return TRUE;
        case IDC_PRINT: {
            const std::vector<uint8_t> numbers = SelectedNumbers(*o, kCommandPrint);
            if (!numbers.empty()) PrintFunctionReport(o->gateway, o->idCode, numbers, dialog);
            return TRUE;
        }
        case IDC_START: OnStartStop(*o, kCommandStart); return TRUE;
        case IDC_STOP: OnStartStop(*o, kCommandStop); return TRUE;
        case IDC_HISTORY: {
            // The optimiser history of the one selected optimiser.
            const std::vector<int> chosen = Selected(*o);
            if (chosen.size() == 1 && o->items[static_cast<size_t>(chosen[0])].type == 8)
                RunOptimiserHistory(dialog, o->gateway, o->items[static_cast<size_t>(chosen[0])].number);
            return TRUE;
        }
        case IDOK: OnEdit(*o); return TRUE;
        case IDCANCEL: OnClose(*o); return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// The overview while it is open (the schedule picker tells it of new schedules).
static Overview* g_OpenOverview = nullptr;

// Gateway and id code are cut to 7 and 17 characters to leave room for the terminating zero. The
// dialog is modal, so the local Overview outlives its window.
int RunOverview(HWND owner, const char* gateway, const char* idCode, bool setupInStep) {
    Overview o;
    std::snprintf(o.gateway, sizeof o.gateway, "%.7s", gateway);
    std::snprintf(o.idCode, sizeof o.idCode, "%.17s", idCode);
    o.inStep = setupInStep;
    // The previous pointer is put back afterwards, so a nested overview returns control to the
    // outer one and the last one leaves null.
    Overview* const outer = g_OpenOverview;
    g_OpenOverview = &o;
    const int result = static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_OVERVIEW), owner, OverviewProc, reinterpret_cast<LPARAM>(&o)));
    g_OpenOverview = outer;
    return result;
}

// Without an open overview there is nothing to update, and that counts as success. Otherwise kind
// 1 lets RefreshFunction add the function when it is not listed yet; false means its header could
// not be read.
bool TakeCreatedFunction(uint8_t number) {
    if (!g_OpenOverview || !g_OpenOverview->dialog) return true;
    const bool ok = RefreshFunction(*g_OpenOverview, 1, number);
    ShowUsedSpace(*g_OpenOverview);
    return ok;
}
