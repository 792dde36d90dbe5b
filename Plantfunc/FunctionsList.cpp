// The list of control functions shared by the gateway overview and the
// system-manager overview: a report list view of six columns (three for the
// system manager's schedules), cell texts given when the list draws them, a
// click on a column header sorting by that column.
#include <commctrl.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Plantfunc.h"

namespace {

struct ColumnForm {
    int text;  // header text, 0 for none
    int width;
    int format;
};
// The position in this table is the column number that McfListCellText and CompareItems use, so a
// change of order here must be matched there.
constexpr ColumnForm kColumns[] = {
    {300, 130, LVCFMT_LEFT}, {301, 130, LVCFMT_LEFT}, {305, 40, LVCFMT_RIGHT},
    {0, 45, LVCFMT_LEFT},    {0, 65, LVCFMT_LEFT},    {0, 65, LVCFMT_LEFT},
};

// The header texts and the state words, read once per process.
struct ListWords {
    std::string headers[3], on, manual, error;
};
// The static is filled on the first call and reused afterwards, so the strings stay in place while
// McfListSetup hands out their c_str pointers.
const ListWords& Words() {
    static const ListWords w = [] {
        ListWords l;
        l.headers[0] = LoadMcfText(300);
        l.headers[1] = LoadMcfText(301);
        l.headers[2] = LoadMcfText(305);
        l.on = LoadMcfText(302);
        l.manual = LoadMcfText(304);
        l.error = LoadMcfText(303);
        return l;
    }();
    return w;
}

// Returns a negative, zero or positive order. A negative column, or column 2, compares the numbers
// as integers; the others compare the displayed text without regard to case. An unset state gives
// an empty text, which sorts ahead of a set state's word when ascending.
int CompareItems(const McfListItem& a, const McfListItem& b, int column) {
    if (column < 0 || column == 2) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    return strcasecmp(McfListCellText(a, column).c_str(), McfListCellText(b, column).c_str());
}

}  // namespace

std::string McfListCellText(const McfListItem& it, int column) {
    switch (column) {
    case 0: return it.typeName;
    case 1: return it.name;
    case 2: {
        char n[8];
        std::snprintf(n, sizeof n, "%03d", it.number);
        return n;
    }
    case 3: return it.state & kListStarted ? Words().on : "";
    case 4: return it.state & kListManual ? Words().manual : "";
    case 5: return it.state & kListError ? Words().error : "";
    default: return "";
    }
}

// Keeps the pointer to items rather than a copy, so the vector must outlive the list and its order
// must stay that of the rows.
void McfListSetup(McfFunctionsList& l, HWND list, std::vector<McfListItem>* items) {
    l.list = list;
    l.items = items;
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const ListWords& w = Words();
    for (int c = 0; c < 6; ++c) {
        LVCOLUMN col{};
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.fmt = kColumns[c].format;
        col.cx = kColumns[c].width;
        col.pszText = const_cast<char*>(c < 3 ? w.headers[c].c_str() : "");
        col.iSubItem = c;
        ListView_InsertColumn(list, c, &col);
    }
    l.columns = 6;
}

// The state columns go from 5 down to 3 because deleting a column moves the later ones down. The
// widths then add up to 130 + 210 + 138 = 478, close to the 475 of the six columns.
void McfListShowThreeColumns(McfFunctionsList& l) {
    for (int c = 5; c >= 3; --c) ListView_DeleteColumn(l.list, c);
    l.columns = 3;
    ListView_SetColumnWidth(l.list, 1, 210);
    ListView_SetColumnWidth(l.list, 2, 138);
    LVCOLUMN col{};
    col.mask = LVCF_FMT;
    col.fmt = LVCFMT_LEFT;
    SendMessage(l.list, LVM_SETCOLUMN, 2, reinterpret_cast<LPARAM>(&col));
}

// Row indexes in ascending order. A row beyond the end of items is left out, so the result can
// index items directly.
std::vector<int> McfListSelected(const McfFunctionsList& l) {
    std::vector<int> out;
    for (int i = ListView_GetNextItem(l.list, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(l.list, i, LVNI_SELECTED))
        if (l.items && i < static_cast<int>(l.items->size())) out.push_back(i);
    return out;
}

void McfListFill(McfFunctionsList& l) {
    if (!l.list || !l.items) return;
    std::vector<McfListItem>& items = *l.items;
    // The selection follows the functions, not the places.
    std::vector<uint8_t> selected;
    // Must run before the sort: a row index leads to the right number only while items is still in
    // the displayed order.
    for (int i : McfListSelected(l)) selected.push_back(items[static_cast<size_t>(i)].number);
    int focused = ListView_GetNextItem(l.list, -1, LVNI_FOCUSED);
    const int focusedNumber = focused >= 0 && focused < static_cast<int>(items.size()) ? items[static_cast<size_t>(focused)].number : -1;
    // Both directions use a strict comparison, as the sort requires. Equal items keep their
    // previous order, so sorting by name and then by type leaves the names ordered within each
    // type.
    std::stable_sort(items.begin(), items.end(), [&](const McfListItem& a, const McfListItem& b) {
        const int c = CompareItems(a, b, l.sortColumn);
        return l.ascending ? c < 0 : c > 0;
    });
    // Deleting rows and restoring the selection raise LVN_ITEMCHANGED. This flag makes
    // McfListNotify swallow those, so the changed callback does not run on a half-filled list.
    l.filling = true;
    SendMessage(l.list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(l.list);
    for (size_t i = 0; i < items.size(); ++i) {
        LVITEM it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = static_cast<int>(i);
        it.pszText = LPSTR_TEXTCALLBACK;
        it.lParam = items[i].number;
        ListView_InsertItem(l.list, &it);
        for (int c = 1; c < l.columns; ++c) ListView_SetItemText(l.list, static_cast<int>(i), c, LPSTR_TEXTCALLBACK);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        UINT state = 0;
        if (std::find(selected.begin(), selected.end(), items[i].number) != selected.end()) state |= LVIS_SELECTED;
        if (items[i].number == focusedNumber) state |= LVIS_FOCUSED;
        if (state) ListView_SetItemState(l.list, static_cast<int>(i), state, LVIS_SELECTED | LVIS_FOCUSED);
    }
    SendMessage(l.list, WM_SETREDRAW, TRUE, 0);
    l.filling = false;
}

void McfListColumnClick(McfFunctionsList& l, int column) {
    if (column == l.sortColumn) {
        l.ascending = !l.ascending;
    } else {
        l.sortColumn = column;
        l.ascending = true;
    }
    McfListFill(l);
}

// Returns false for another control's notification or an unhandled code, so the caller can go on
// looking.
bool McfListNotify(McfFunctionsList& l, int id, LPARAM lParam, const std::function<void()>& changed,
                   const std::function<void()>& activated) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (static_cast<int>(nm->idFrom) != id) return false;
    switch (nm->code) {
    case LVN_GETDISPINFO: McfListDispInfo(l, reinterpret_cast<NMLVDISPINFO*>(lParam)); return true;
    case LVN_ITEMCHANGED:
        if (!l.filling && (reinterpret_cast<NMLISTVIEW*>(lParam)->uChanged & LVIF_STATE)) changed();
        return true;
    case LVN_COLUMNCLICK:
        McfListColumnClick(l, reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem);
        // The refill muted the item notifications, so the caller is told here, once, that the rows
        // have moved.
        changed();
        return true;
    case NM_DBLCLK: activated(); return true;
    }
    return false;
}

bool McfListDispInfo(const McfFunctionsList& l, NMLVDISPINFO* di) {
    if (!l.items || di->hdr.hwndFrom != l.list || !(di->item.mask & LVIF_TEXT) || !di->item.pszText) return false;
    const int i = di->item.iItem;
    if (i < 0 || i >= static_cast<int>(l.items->size()) || di->item.cchTextMax <= 0) return false;
    const std::string text = McfListCellText((*l.items)[static_cast<size_t>(i)], di->item.iSubItem);
    std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s", text.c_str());
    return true;
}

// The positions in selected are not range-checked here; McfListSelected delivers fitting ones. An
// unknown command yields an empty result. A started schedule, for example, is taken for delete and
// print but not for start or stop, and a function with kListUnknown set only for print.
std::vector<uint8_t> CollectSelectedFunctions(const std::vector<McfListItem>& items, const std::vector<int>& selected,
                                              int command) {
    std::vector<uint8_t> out;
    for (int i : selected) {
        const McfListItem& it = items[static_cast<size_t>(i)];
        const bool schedule = IsMcfScheduleType(it.type);
        const bool started = (it.state & kListStarted) != 0, unknown = (it.state & kListUnknown) != 0;
        bool take = false;
        switch (command) {
        case kCommandDelete: take = !unknown && (!started || schedule); break;
        case kCommandPrint: take = true; break;
        case kCommandStart: take = !(it.state & (kListStarted | kListError | kListUnknown)) && !schedule; break;
        case kCommandStop: take = started && !unknown && !schedule; break;
        }
        if (take) out.push_back(it.number);
    }
    return out;
}
