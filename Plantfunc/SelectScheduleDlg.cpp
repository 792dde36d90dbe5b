// The schedule picker of the editors: the yearly schedules of the gateway,
// the ones already referenced selected; new and changed schedules on the way.
#include <algorithm>
#include <cstdio>

#include "McfEditor.h"
#include "ScheduleList.h"
#include "YearlySchedule.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

struct Picker {
    std::string title;
    int type = 0;
    char gateway[8] = {};
    McfRefList* owner = nullptr;
    uint8_t number = 0;
    int maxRefs = 0;
    int pending = 0;     // the memory the calling function takes once it is created
    CScheduleList list;  // list 61
    HWND dialog = nullptr;
};

// The owner's references (selected), then every yearly schedule of the
// gateway not among them, in ascending number.
bool FillEntries(Picker& p) {
    CScheduleList owner;
    return owner.LoadRows(p.owner->rows) && p.list.FillWithSchedules(owner, true);
}

// The number a new yearly schedule gets: the first one neither stored nor
// the calling function's own.
int FreeNumber(const Picker& p) {
    std::vector<McfListItem> items;
    if (!LoadFunctionList(items)) return 0;
    return NextFreeFunctionNumber(items, p.number);
}

void UpdateScheduleButtons(Picker& p) {
    std::vector<McfListItem> items;
    LoadFunctionList(items);
    const auto schedules = std::count_if(items.begin(), items.end(), [](const McfListItem& i) { return i.type == 0; });
    const bool room = schedules < g_Memory.limits[0] && NextFreeFunctionNumber(items, p.number) != 0 &&
                      g_Memory.free >= GetMcfTypeSetupSize(0) + p.pending;
    EnableWindow(GetDlgItem(p.dialog, IDC_SS_NEW), room);
    EnableWindow(GetDlgItem(p.dialog, IDC_SS_EDIT), p.list.Selected().size() == 1);
}

void RunEditor(Picker& p, uint8_t number, bool created) {
    McfEditContext c{};
    std::snprintf(c.gateway, sizeof c.gateway, "%.7s", p.gateway);
    c.type = 0;
    c.number = number;
    const int result = RunYearlySchedule(p.dialog, c);
    if (result == -1 || result == -2) {
        EndDialog(p.dialog, -1);
        return;
    }
    if (result != IDOK) return;
    if (created) {
        g_Memory.free -= GetMcfTypeSetupSize(0);
        // The overview counts it from now on: its next new function takes another number.
        if (!TakeCreatedFunction(number)) {
            EndDialog(p.dialog, -1);
            return;
        }
        p.list.Selected();
        McfRow h{};
        const std::string name = ReadMcfRow(number, 0, 0, 0, h, DbOpGetEqual) == 0 ? HeaderName(h) : std::string();
        if (p.list.AddEntry(false, name, number, 0) < 0) McfMessageBox(212, MB_OK | MB_ICONERROR);
    } else {
        p.list.RefreshEntry(number);
    }
    UpdateScheduleButtons(p);
}

void OnEdit(Picker& p) {
    const std::vector<int> sel = p.list.Selected();
    uint8_t number = 0;
    bool flagged = false;
    if (sel.size() != 1 || !p.list.GetEntry(sel[0], number, flagged)) return;
    if (flagged) {
        McfMessageBox(256, MB_OK | MB_ICONERROR);
        return;
    }
    RunEditor(p, number, false);
}

void OnOk(Picker& p) {
    const std::vector<int> sel = p.list.Selected();
    if (static_cast<int>(sel.size()) > p.maxRefs) {
        char text[200];
        std::snprintf(text, sizeof text, "%s %d.%s %d", LoadMcfText(261).c_str(), static_cast<int>(sel.size()),
                      LoadMcfText(230).c_str(), p.maxRefs);
        MessageBeep(MB_OK);
        MessageBox(p.dialog, text, LoadMcfText(128).c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    for (int i : sel) {
        uint8_t number = 0;
        bool flagged = false;
        if (p.list.GetEntry(i, number, flagged) && flagged) {
            McfMessageBox(256, MB_OK | MB_ICONERROR);
            return;
        }
    }
    // The rows go to the slot the editor's list stands for.
    p.owner->Replace(p.list.Rows(p.owner->slot ? p.owner->slot : 1, true));
    EndDialog(p.dialog, IDOK);
}

INT_PTR CALLBACK PickerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Picker* p = reinterpret_cast<Picker*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        p = reinterpret_cast<Picker*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        p->dialog = dialog;
        std::string type;
        GetMcfTypeName(p->type, type);
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_SELECTSCHEDULE, dialog);
        SetWindowText(dialog, (LoadMcfText(62) + " " + p->title + " - " + type).c_str());
        p->list.Attach(GetDlgItem(dialog, IDC_SS_LIST));
        if (!FillEntries(*p)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        UpdateScheduleButtons(*p);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SS_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK) OnEdit(*p);
            else if (HIWORD(wParam) == LBN_SELCHANGE) UpdateScheduleButtons(*p);
            return TRUE;
        case IDC_SS_NEW:
            if (const int n = FreeNumber(*p)) RunEditor(*p, static_cast<uint8_t>(n), true);
            return TRUE;
        case IDC_SS_EDIT: OnEdit(*p); return TRUE;
        case IDOK: OnOk(*p); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int RunSelectSchedule(HWND owner, const std::string& title, int type, const char* gateway, McfRefList& list,
                      uint8_t number, int maxRefs, int pendingMemory) {
    Picker p;
    p.title = title;
    p.type = type;
    std::snprintf(p.gateway, sizeof p.gateway, "%.7s", gateway);
    p.owner = &list;
    p.number = number;
    p.maxRefs = maxRefs;
    if (pendingMemory >= 0) {
        p.pending = pendingMemory;
    } else {
        // A function not stored yet still needs its own memory in the gateway.
        McfRow h{};
        const short st = ReadMcfRow(number, 0, 0, 0, h, DbOpGetEqual);
        if (st != 0 && st != 4 && st != 9) {
            ReportDbError("MCDEF", st);
            return 0;
        }
        p.pending = st == 0 ? 0 : GetMcfTypeSetupSize(type);
    }
    return static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SELECTSCHEDULE), owner, PickerProc,
                                           reinterpret_cast<LPARAM>(&p)));
}

void SelectScheduleHook(HWND owner, const std::string& title, int type, const char* gateway, McfRefList& list,
                        uint8_t number, int maxRefs) {
    RunSelectSchedule(owner, title, type, gateway, list, number, maxRefs);
}

void SelectScheduleHookEx(HWND owner, const std::string& title, int type, const char* gateway, McfRefList& list,
                          uint8_t number, uint8_t pendingMemory, int maxRefs) {
    RunSelectSchedule(owner, title, type, gateway, list, number, maxRefs, pendingMemory);
}

void AddSelectScheduleResources(zrm::Resources& r) {
    // The picker serves the editors from the moment the resources exist.
    if (!g_SchedulePicker) g_SchedulePicker = SelectScheduleHook;
    if (!g_SchedulePickerEx) g_SchedulePickerEx = SelectScheduleHookEx;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    r.dialogs.push_back(zrm::DialogTemplate(
        IDD_SELECTSCHEDULE, "Select Schedule", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 220, 150,
        {
            {IDC_SS_LIST, "LISTBOX", "",
             LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 8, 8, 140, 130},
            {IDOK, "BUTTON", "&Select", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 156, 8, 56, 14},
            {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 156, 26, 56, 14},
            {IDC_SS_NEW, "BUTTON", "&New...", kButton, 0, 156, 60, 56, 14},
            {IDC_SS_EDIT, "BUTTON", "&Edit...", kButton, 0, 156, 78, 56, 14},
        }));
    const std::pair<UINT, const char*> texts[] = {
        {62, "Select"},
        {230, "Max allowed number  are"},
        {256, "Schedule references with errors are selected."},
        {261, "Number of selected schedules are"},
    };
    for (const auto& [id, text] : texts) r.strings.emplace(id, text);
}
