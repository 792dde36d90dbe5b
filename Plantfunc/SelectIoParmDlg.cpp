// The reference picker of the editors: every controller, parameter and
// automatic reference of the gateway's network, the slot's references
// selected; the choice is held against the slot's limits and missing
// parameter definitions are made on the way.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FixedText.h"
#include "IoList.h"
#include "ParamPicker.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/profile.h"

namespace {

struct IoPicker {
    std::string name;
    int type = 0;
    char gateway[8] = {};
    EditorListBinding* binding = nullptr;
    std::vector<uint8_t> numbers;
    McfIoRequirements req;
    int textMode = 0;
    bool single = false;
    CInputOutputList owner;  // the slot's references as entries
    CInputOutputList list;   // the candidates (list 32)
    HWND dialog = nullptr;
};

HWND ListBox(const IoPicker& p) { return GetDlgItem(p.dialog, IDC_IO_LIST); }

// The box's selection into the list's marks (the list redraws from them).
void ReadSelection(IoPicker& p) {
    HWND box = ListBox(p);
    const LRESULT current = p.single ? SendMessage(box, LB_GETCURSEL, 0, 0) : LB_ERR;
    for (size_t i = 0; i < p.list.entries.size(); ++i)
        p.list.selected[i] = p.single ? current == static_cast<LRESULT>(i)
                                      : SendMessage(box, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0;
}

// The list's marks onto the box (a single-selection box takes one).
void ShowSelection(IoPicker& p) {
    if (!p.single) return;  // Redraw set them already
    const auto it = std::find(p.list.selected.begin(), p.list.selected.end(), true);
    SendMessage(ListBox(p), LB_SETCURSEL,
                it == p.list.selected.end() ? static_cast<WPARAM>(-1)
                                            : static_cast<WPARAM>(it - p.list.selected.begin()),
                0);
    for (auto j = it == p.list.selected.end() ? it : it + 1; j != p.list.selected.end(); ++j) *j = false;
}

std::vector<size_t> Selected(IoPicker& p) {
    ReadSelection(p);
    std::vector<size_t> out;
    for (size_t i = 0; i < p.list.entries.size(); ++i)
        if (p.list.selected[i]) out.push_back(i);
    return out;
}

void UpdateParameterButtons(IoPicker& p) {
    const std::vector<size_t> sel = Selected(p);
    const bool define = std::any_of(sel.begin(), sel.end(),
                                    [&](size_t i) { return p.list.entries[i].state != kIoConflict; });
    EnableWindow(GetDlgItem(p.dialog, IDOK), !sel.empty());
    HWND button = GetDlgItem(p.dialog, IDC_IO_DEFINE);
    const bool hadFocus = GetFocus() == button;
    EnableWindow(button, define);
    if (!define && hadFocus) SetFocus(GetDlgItem(p.dialog, IDOK));
}

bool Fill(IoPicker& p) {
    return p.list.FillIoListFromNetwork(p.gateway, p.req.maxAutoRefs > 0, p.req.autoLimit, p.req.maxParamRefs > 0,
                                        p.req.mcParType, p.req.parTypes, p.owner, true) != 0;
}

// The list and the radio buttons follow the stored text mode.
void ReloadTextMode(IoPicker& p) {
    ReadSelection(p);
    p.textMode = GetPrivateProfileInt("ZRCCtrl", "TxtMode", 0, TeskIniFile());
    CheckDlgButton(p.dialog, IDC_IO_CUSTOM, p.textMode ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(p.dialog, IDC_IO_DEFAULT, p.textMode ? BST_UNCHECKED : BST_CHECKED);
    p.list.ReloadTextMode();
    ShowSelection(p);
}

void SetTextMode(IoPicker& p, int mode) {
    WritePrivateProfileString("ZRCCtrl", "TxtMode", std::to_string(mode).c_str(), TeskIniFile());
    ReloadTextMode(p);
}

struct RememberedItem {
    std::string node;
    uint8_t blockType, blockNo, parNo;
};

// The definitions of the selected controllers (only those marked as not
// defined, or all); after a change the candidates are read again and the
// same items selected.
void DefineParameters(IoPicker& p, bool markedOnly) {
    const std::vector<size_t> sel = Selected(p);
    std::vector<RememberedItem> remembered;
    std::vector<WizardController> units;
    for (size_t i : sel) {
        const IoListEntry& e = p.list.entries[i];
        const std::string node = zrfixed::Text(e.address);
        remembered.push_back({node, e.blockType, e.blockNo, e.parNo});
        if (e.state == kIoConflict || (markedOnly && !(e.flags & kIoNotDefined))) continue;
        if (!units.empty() && zrfixed::Text(units.back().node) == node) continue;
        WizardController u{};
        u.notDefined = (e.flags & kIoNotDefined) ? 1 : 0;
        zrfixed::Put(u.node, node);
        zrfixed::Put(u.idCode, zrfixed::Text(e.idCode));
        zrfixed::Put(u.typeId, zrfixed::Text(e.zrcId));
        zrfixed::Put(u.desId, zrfixed::Text(e.desId));
        units.push_back(u);
    }
    if (units.empty()) return;
    bool changed = false;
    RunDefineParameters(p.dialog, units, p.gateway, p.req.mcParType, p.req.parTypes, &changed);
    if (!changed) return;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (!Fill(p)) {
        EndDialog(p.dialog, 0);
        return;
    }
    for (size_t i = 0; i < p.list.entries.size(); ++i) {
        const IoListEntry& e = p.list.entries[i];
        p.list.selected[i] = std::any_of(remembered.begin(), remembered.end(), [&](const RememberedItem& r) {
            return r.node == zrfixed::Text(e.address) && r.blockType == e.blockType && r.blockNo == e.blockNo &&
                   r.parNo == e.parNo;
        });
    }
    p.list.Redraw();
    ShowSelection(p);
    ReloadTextMode(p);  // as at the opening: the pages may have switched it
    UpdateParameterButtons(p);
}

void OnOk(IoPicker& p) {
    const std::vector<size_t> sel = Selected(p);
    IoSelection s;
    for (size_t i : sel) {
        const IoListEntry& e = p.list.entries[i];
        s.withErrors |= e.state == kIoConflict;
        (e.blockType == 255 ? s.automatic : s.parameters)++;
        s.autoInserted |= (e.flags & 0x10) != 0;
        s.undefined |= (e.flags & kIoNotDefined) != 0;
    }
    std::string message;
    switch (CheckIoSelection(s, p.req, message)) {
    case kSelectionErrors:
        MessageBox(p.dialog, message.c_str(), LoadMcfText(128).c_str(), MB_OK | MB_ICONERROR);
        return;
    case kSelectionUndefined: DefineParameters(p, true); return;
    case kSelectionTooMany:
        MessageBeep(MB_OK);
        MessageBox(p.dialog, message.c_str(), LoadMcfText(128).c_str(), MB_OK | MB_ICONERROR);
        return;
    case kSelectionMixed:
        MessageBox(p.dialog, message.c_str(), LoadMcfText(128).c_str(), MB_OK | MB_ICONWARNING);
        return;
    case kSelectionAskAgain:
        MessageBeep(MB_OK);
        if (MessageBox(p.dialog, message.c_str(), LoadMcfText(128).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
            return;
        break;
    }
    // Into the owner's list; the automatic marks go when the user accepted them.
    std::vector<McfRow> rows;
    for (size_t i : sel) {
        IoListEntry e = p.list.entries[i];
        if (s.autoInserted) e.flags &= static_cast<uint16_t>(~0x10);
        McfRow r{};
        if (!IoEntryToRow(p.type, p.binding->slotType, p.binding->slots, e, r)) {
            EndDialog(p.dialog, -1);
            return;
        }
        r.wValue = e.flags;
        rows.push_back(r);
    }
    p.binding->list->Replace(std::move(rows));
    EndDialog(p.dialog, IDOK);
}

INT_PTR CALLBACK PickerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    IoPicker* p = reinterpret_cast<IoPicker*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        p = reinterpret_cast<IoPicker*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        p->dialog = dialog;
        std::string type;
        GetMcfTypeName(p->type, type);
        SetWindowText(dialog, (LoadMcfText(62) + " " + p->name + " - " + type).c_str());
        if (p->binding->icon)
            SendDlgItemMessage(dialog, IDC_IO_ICON, STM_SETICON,
                               reinterpret_cast<WPARAM>(LoadIcon(nullptr, MAKEINTRESOURCE(p->binding->icon))), 0);
        HWND box = GetDlgItem(dialog, IDC_IO_LIST);
        if (p->single) SetWindowLongPtr(box, GWL_STYLE, GetWindowLongPtr(box, GWL_STYLE) & ~LBS_EXTENDEDSEL);
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_SELECTIOPARM, dialog);
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        p->list.box = box;
        if (!Fill(*p)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        ShowSelection(*p);
        ReloadTextMode(*p);
        UpdateParameterButtons(*p);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_IO_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) UpdateParameterButtons(*p);
            return TRUE;
        case IDC_IO_DEFINE:
            DefineParameters(*p, false);
            ReloadTextMode(*p);
            return TRUE;
        case IDC_IO_DEFAULT: SetTextMode(*p, 0); return TRUE;
        case IDC_IO_CUSTOM: SetTextMode(*p, 1); return TRUE;
        case IDOK: OnOk(*p); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

void SelectIoParmHook(HWND owner, const std::string& title, const char* gateway, int type, EditorListBinding& b) {
    RunSelectIoParm(owner, title, gateway, type, b);
}

}  // namespace

int RunSelectIoParm(HWND owner, const std::string& name, const char* gateway, int type, EditorListBinding& b) {
    IoPicker p;
    p.name = name;
    p.type = type;
    std::snprintf(p.gateway, sizeof p.gateway, "%.7s", gateway);
    p.binding = &b;
    for (int i = 0; i < 4 && b.slots[i]; ++i) p.numbers.push_back(b.slots[i]);
    p.req = GetMcfIoRequirements(type, b.slotType == kSlotInputs, p.numbers);
    p.single = SingleSelectionList(p.req);
    if (!p.owner.LoadIoRows(gateway, b.list->rows)) return 0;
    return static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SELECTIOPARM), owner, PickerProc,
                                           reinterpret_cast<LPARAM>(&p)));
}

void AddSelectIoParmResources(zrm::Resources& r) {
    // The picker serves the editors from the moment the resources exist.
    if (!g_ReferencePicker) g_ReferencePicker = SelectIoParmHook;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    r.dialogs.push_back(zrm::DialogTemplate(
        IDD_SELECTIOPARM, "Select", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 360, 200,
        {
            {IDC_IO_ICON, "STATIC", "", SS_ICON, 0, 8, 6, 20, 20},
            {IDC_IO_DEFAULT, "BUTTON", "Default", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 40, 8, 50, 10},
            {IDC_IO_CUSTOM, "BUTTON", "Custom", BS_AUTORADIOBUTTON, 0, 96, 8, 50, 10},
            {IDC_IO_LIST, "LISTBOX", "",
             LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 8, 28, 280,
             164},
            {IDOK, "BUTTON", "&Select", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 296, 28, 56, 14},
            {IDCANCEL, "BUTTON", "Cancel", kButton, 0, 296, 46, 56, 14},
            {IDC_IO_DEFINE, "BUTTON", "&Define...", kButton, 0, 296, 80, 56, 14},
        }));
}
