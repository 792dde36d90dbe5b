// The schedule picker of the editors: the yearly schedules of the gateway,
// the ones already referenced selected; new and changed schedules on the way.
#include <algorithm>
#include <cstdio>

#include "McfEditor.h"
#include "YearlySchedule.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

struct ScheduleEntry {
    uint8_t number = 0;
    uint16_t flags = 0;
    std::string name;
    bool selected = false;
};

struct Picker {
    std::string title;
    int type = 0;
    char gateway[8] = {};
    McfRefList* owner = nullptr;
    uint8_t number = 0;
    int maxRefs = 0;
    std::vector<ScheduleEntry> entries;
    HWND dialog = nullptr;
};

std::string EntryLine(const ScheduleEntry& e) {
    char line[80];
    std::snprintf(line, sizeof line, "%s\t%03d\t%s", e.flags ? "!" : " ", e.number, e.name.c_str());
    return line;
}

std::string ReferenceName(uint8_t number, uint16_t flags) {
    if (flags & kRefScheduleMissing) return LoadMcfText(253);
    McfRow h{};
    if (ReadMcfRow(number, 0, 0, 0, h, DbOpGetEqual) != 0) return LoadMcfText(253);
    return IsMcfScheduleType(HeaderType(h)) ? HeaderName(h) : LoadMcfText(252);
}

// The owner's references (selected), then every yearly schedule of the
// gateway not among them, in ascending number.
bool FillEntries(Picker& p) {
    p.entries.clear();
    for (const McfRow& r : p.owner->rows)
        p.entries.push_back({r.byIORef, r.wValue, ReferenceName(r.byIORef, r.wValue), true});
    McfRow h{};
    short st = ReadMcfRow(1, 0, 0, 0, h, DbOpGetGreaterOrEqual);
    while (st == 0) {
        const bool listed = std::any_of(p.entries.begin(), p.entries.end(),
                                        [&](const ScheduleEntry& e) { return e.number == h.byMCFNo; });
        if (h.bySlotType == 0 && h.bySlotNo == 0 && h.byIORef == 0 && HeaderType(h) == 0 && !listed)
            p.entries.push_back({h.byMCFNo, 0, HeaderName(h), false});
        if (h.byMCFNo >= 105) break;
        st = ReadMcfRow(static_cast<uint8_t>(h.byMCFNo + 1), 0, 0, 0, h, DbOpGetGreaterOrEqual);
    }
    if (st != 0 && st != 9 && st != 4) {
        ReportDbError("MCDEF", st);
        return false;
    }
    return true;
}

void ShowEntries(Picker& p) {
    HWND list = GetDlgItem(p.dialog, IDC_SS_LIST);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < p.entries.size(); ++i) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EntryLine(p.entries[i]).c_str()));
        SendMessage(list, LB_SETSEL, p.entries[i].selected, static_cast<LPARAM>(i));
    }
}

std::vector<int> SelectedEntries(const Picker& p) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(p.entries.size()); ++i)
        if (SendDlgItemMessage(p.dialog, IDC_SS_LIST, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) out.push_back(i);
    return out;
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
                      g_Memory.free >= GetMcfTypeSetupSize(0);
    EnableWindow(GetDlgItem(p.dialog, IDC_SS_NEW), room);
    EnableWindow(GetDlgItem(p.dialog, IDC_SS_EDIT), SelectedEntries(p).size() == 1);
}

void Remember(Picker& p) {
    const std::vector<int> sel = SelectedEntries(p);
    for (size_t i = 0; i < p.entries.size(); ++i)
        p.entries[i].selected = std::find(sel.begin(), sel.end(), static_cast<int>(i)) != sel.end();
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
    if (created) g_Memory.free -= GetMcfTypeSetupSize(0);
    Remember(p);
    McfRow h{};
    const std::string name = ReadMcfRow(number, 0, 0, 0, h, DbOpGetEqual) == 0 ? HeaderName(h) : std::string();
    auto it = std::find_if(p.entries.begin(), p.entries.end(), [&](const ScheduleEntry& e) { return e.number == number; });
    if (it == p.entries.end()) p.entries.push_back({number, 0, name, false});
    else if (!(it->flags & 0x01)) *it = {number, 0, name, it->selected};
    ShowEntries(p);
    UpdateScheduleButtons(p);
}

void OnEdit(Picker& p) {
    const std::vector<int> sel = SelectedEntries(p);
    if (sel.size() != 1) return;
    const ScheduleEntry& e = p.entries[static_cast<size_t>(sel[0])];
    if (e.flags) {
        McfMessageBox(256, MB_OK | MB_ICONERROR);
        return;
    }
    RunEditor(p, e.number, false);
}

void OnOk(Picker& p) {
    const std::vector<int> sel = SelectedEntries(p);
    if (static_cast<int>(sel.size()) > p.maxRefs) {
        char text[200];
        std::snprintf(text, sizeof text, "%s %d.%s %d", LoadMcfText(261).c_str(), static_cast<int>(sel.size()),
                      LoadMcfText(230).c_str(), p.maxRefs);
        MessageBeep(MB_OK);
        MessageBox(p.dialog, text, LoadMcfText(128).c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    for (int i : sel)
        if (p.entries[static_cast<size_t>(i)].flags) {
            McfMessageBox(256, MB_OK | MB_ICONERROR);
            return;
        }
    std::vector<McfRow> rows;
    for (int i : sel) {
        McfRow r{};
        r.bySlotType = kSlotSchedules;
        r.bySlotNo = 1;
        r.byIORef = p.entries[static_cast<size_t>(i)].number;
        rows.push_back(r);
    }
    p.owner->Replace(std::move(rows));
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
        int tabs[2] = {10, 30};
        SendDlgItemMessage(dialog, IDC_SS_LIST, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs));
        if (!FillEntries(*p)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        ShowEntries(*p);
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
                      uint8_t number, int maxRefs) {
    Picker p;
    p.title = title;
    p.type = type;
    std::snprintf(p.gateway, sizeof p.gateway, "%.7s", gateway);
    p.owner = &list;
    p.number = number;
    p.maxRefs = maxRefs;
    return static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SELECTSCHEDULE), owner, PickerProc,
                                           reinterpret_cast<LPARAM>(&p)));
}

void SelectScheduleHook(HWND owner, const std::string& title, int type, const char* gateway, McfRefList& list,
                        uint8_t number, int maxRefs) {
    RunSelectSchedule(owner, title, type, gateway, list, number, maxRefs);
}

void AddSelectScheduleResources(zrm::Resources& r) {
    // The picker serves the editors from the moment the resources exist.
    if (!g_SchedulePicker) g_SchedulePicker = SelectScheduleHook;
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
