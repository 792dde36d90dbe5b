// The overview of a system-manager unit's schedules: the lines of ZRSCMCDEF,
// the editor of the chosen line and the report.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "McfEditor.h"
#include "Plantfunc.h"
#include "SmLists.h"
#include "SmSchedule.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

struct SmOverview {
    char address[9] = {};
    char name[19] = {};
    ZrscUnitAccess access;
    std::vector<McfListItem> items;
    McfFunctionsList list;
    HWND dialog = nullptr;
    HWND owner = nullptr;
};

McfListItem ItemOf(const ZRSCMCDEF& r) {
    McfListItem it;
    it.type = r.byMCFType;
    it.typeName = GetScheduleTypeName(r.byMCFType).substr(0, 16);
    it.number = r.byMCFNo;
    it.name = ZrscField(r.szSchDesc);
    return it;
}

void Fill(SmOverview& o) { McfListFill(o.list); }

std::vector<int> Selected(const SmOverview& o) { return McfListSelected(o.list); }

void UpdateButtons(SmOverview& o) {
    const bool any = !Selected(o).empty();
    EnableWindow(GetDlgItem(o.dialog, IDOK), any);
    EnableWindow(GetDlgItem(o.dialog, IDC_PRINT), any);
    for (int id : {IDC_NEW, IDC_DELETE, IDC_START, IDC_STOP, IDC_HISTORY, IDC_BLOCKS})
        ShowWindow(GetDlgItem(o.dialog, id), SW_HIDE);
}

// The records in ascending number; false after a reported failure.
bool Load(SmOverview& o) {
    o.items.clear();
    uint8_t key[2] = {0, 0};
    ZRSCMCDEF r{};
    short st;
    while ((st = DbGetC("ZRSCMCDEF", 0, key, sizeof key, &r, sizeof r, DbOpGetGreaterOrEqual, 0)) == 0) {
        o.items.push_back(ItemOf(r));
        if (r.byMCFNo == 255) break;
        key[0] = static_cast<uint8_t>(r.byMCFNo + 1);
        key[1] = 0;
    }
    if (st != 0 && st != 9) {
        ReportDbError("ZRSCMCDEF", st);
        return false;
    }
    Fill(o);
    return true;
}

int OpenEditor(SmOverview& o, uint8_t kind, uint8_t number) {
    if (kind > kZrscMisc) {
        char text[200];
        std::snprintf(text, sizeof text, "%s %d %s", LoadMcfText(57372).c_str(), kind, LoadMcfText(57373).c_str());
        MessageBox(nullptr, text, LoadMcfText(57374).c_str(), MB_OK | MB_ICONINFORMATION);
        return 2;
    }
    ZRSCMCDEF r{};
    const bool found = ReadZrscRecord(number, kind, r) == 0;
    if (kind == kZrscHolidays) {
        if (!found) return 0;
        ZrscHolidayContext c;
        c.access = o.access;
        c.name = ZrscField(r.szSchName);
        c.count = std::clamp<int32_t>(int32_t{r.lSchCount}, 0, kZrscMaxHolidays);
        std::memcpy(c.holidays, RecordHolidays(r), sizeof c.holidays);
        return RunZrscHolidayEditor(o.dialog, c);
    }
    ZrscScheduleContext c;
    c.kind = kind;
    c.number = number;
    c.access = o.access;
    // Without a stored record the editor opens empty.
    if (found) c.loaded = r;
    c.loaded.byMCFNo = number;
    c.loaded.byMCFType = kind;
    return RunZrscScheduleEditor(o.dialog, c);
}

bool Refresh(SmOverview& o, int result, uint8_t number, uint8_t kind) {
    auto it = std::find_if(o.items.begin(), o.items.end(), [&](const McfListItem& i) { return i.number == number; });
    ZRSCMCDEF r{};
    if (it == o.items.end()) {
        if (result != IDOK) return true;
        const short st = ReadZrscRecord(number, kind, r);
        if (st != 0) {
            ReportDbError("ZRSCMCDEF", st);
            return false;
        }
        o.items.push_back(ItemOf(r));
    } else {
        if (result != IDOK && result != IDCANCEL) return true;
        const short st = ReadZrscRecord(number, kind, r);
        // A record gone from the table leaves its line as it is.
        if (st == 4 || st == 9) return true;
        if (st != 0) return false;
        it->state = 0;
        it->name = ZrscField(r.szSchDesc);
    }
    Fill(o);
    UpdateButtons(o);
    return true;
}

void Edit(SmOverview& o) {
    const std::vector<int> sel = Selected(o);
    if (sel.empty()) return;
    const McfListItem it = o.items[static_cast<size_t>(sel.front())];
    const int result = OpenEditor(o, it.type, it.number);
    if (result == kEditorRefused || result == kEditorDbFailure) {
        EndDialog(o.dialog, 0);
        return;
    }
    if (!Refresh(o, result, it.number, it.type)) EndDialog(o.dialog, 0);
}

void Print(SmOverview& o) {
    std::vector<uint8_t> numbers;
    for (int i : Selected(o)) numbers.push_back(o.items[static_cast<size_t>(i)].number);
    if (!numbers.empty()) PrintZrscScheduleReport(o.address, o.name, numbers, o.dialog);
}

INT_PTR CALLBACK OverviewProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* o = reinterpret_cast<SmOverview*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        o = reinterpret_cast<SmOverview*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        o->dialog = dialog;
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_OVERVIEW, dialog);
        if (o->owner) ShowWindow(o->owner, SW_HIDE);
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        SetWindowText(dialog, LoadMcfText(57355).c_str());
        ShowWindow(GetDlgItem(dialog, IDC_PROGRESS), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, 304), SW_HIDE);
        // The schedules' lines in the order of their numbers, in three columns.
        McfListSetup(o->list, GetDlgItem(dialog, IDC_FUNCTIONS), &o->items);
        McfListShowThreeColumns(o->list);
        o->list.sortColumn = -1;
        char text[64];
        std::snprintf(text, sizeof text, "%s  %s", o->address, o->name);
        SetDlgItemText(dialog, IDC_NETWORKTEXT, text);
        if (!Load(*o)) {
            SetCursor(old);
            EndDialog(dialog, 0);
            return TRUE;
        }
        UpdateButtons(*o);
        if (o->items.empty()) SetFocus(GetDlgItem(dialog, IDC_NEW));
        SetCursor(old);
        return TRUE;
    }
    case WM_NOTIFY:
        return o && McfListNotify(o->list, IDC_FUNCTIONS, lParam, [o] { UpdateButtons(*o); }, [o] { Edit(*o); });
    case WM_COMMAND:
        if (!o) return TRUE;
        switch (LOWORD(wParam)) {
        case IDOK: Edit(*o); return TRUE;
        case IDC_PRINT: Print(*o); return TRUE;
        case IDC_NEW:
        case IDC_DELETE: return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return TRUE;
    case WM_DESTROY:
        if (o && o->owner) ShowWindow(o->owner, SW_SHOW);
        return FALSE;
    }
    return FALSE;
}

}  // namespace

int RunZrscOverview(HWND owner, const char* address, const char* name, const ZrscUnitAccess& access) {
    SmOverview o;
    std::snprintf(o.address, sizeof o.address, "%.8s", address ? address : "");
    std::snprintf(o.name, sizeof o.name, "%.18s", name ? name : "");
    o.access = access;
    o.owner = owner;
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_OVERVIEW), owner, OverviewProc, reinterpret_cast<LPARAM>(&o)));
}
