// The dialog manager: registry, change flags and the small operations on
// dialogs that are named by their template id.
#include "DialogManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommonHelpers.h"

namespace {

struct Entry {
    short templateId;
    HWND window;
};

struct State {
    Entry registry[kDlgRegistrySize] = {};
    short count = 0;
    short slots[kDlgSlotCount] = {-1, -1, -1, -1, -1, -1};
    int32_t flags[kDlgSlotCount][kDlgFlagCount] = {};
    HWND owner = nullptr;
    bool centring = false;
    HWND lastCreated = reinterpret_cast<HWND>(-1);
    DLGPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
};

State& S() {
    static State s;
    return s;
}

int32_t* FlagsOf(short templateId) {
    const short slot = DlgFindTemplateSlot(templateId);
    return slot < 0 ? nullptr : S().flags[slot];
}

void ClearFlags(short templateId) {
    if (int32_t* f = FlagsOf(templateId)) std::memset(f, 0, sizeof(int32_t) * kDlgFlagCount);
}

int32_t* FlagOf(short templateId, short item) {
    if (item < 0 || item >= kDlgFlagCount) return nullptr;
    int32_t* f = FlagsOf(templateId);
    return f ? f + item : nullptr;
}

HWND ItemOf(short templateId, short item) {
    HWND dlg = DlgWindowOfTemplate(templateId);
    return dlg ? GetDlgItem(dlg, item) : nullptr;
}

void EnableAll(BOOL enable) {
    State& s = S();
    for (short i = 0; i < s.count; ++i) EnableWindow(s.registry[i].window, enable);
}

}  // namespace

void DlgSetMainWindow(HWND mainWindow) { S().mainWindow = mainWindow; }
HWND DlgMainWindow() { return S().mainWindow; }

void DlgSetModuleProc(DLGPROC proc, HINSTANCE instance) {
    S().proc = proc;
    S().instance = instance;
}

short DlgSlotAlloc(short templateId) {
    for (short i = 0; i < kDlgSlotCount; ++i) {
        if (S().slots[i] == -1) {
            S().slots[i] = templateId;
            return i;
        }
    }
    return -1;
}

short DlgSlotFree(short templateId) {
    const short slot = DlgFindTemplateSlot(templateId);
    if (slot >= 0) S().slots[slot] = -1;
    return slot;
}

short DlgFindTemplateSlot(short templateId) {
    for (short i = 0; i < kDlgSlotCount; ++i)
        if (S().slots[i] == templateId) return i;
    return -1;
}

short DlgRegister(short templateId, HWND window) {
    State& s = S();
    for (short i = 0; i < s.count; ++i)
        if (s.registry[i].templateId == templateId) return 1;
    if (s.count >= kDlgRegistrySize) return 2;
    s.registry[s.count++] = Entry{templateId, window};
    return 0;
}

short DlgTemplateOfWindow(HWND window) {
    const State& s = S();
    for (short i = 0; i < s.count; ++i)
        if (s.registry[i].window == window) return s.registry[i].templateId;
    return 0;
}

HWND DlgWindowOfTemplate(short templateId) {
    const State& s = S();
    for (short i = 0; i < s.count; ++i)
        if (s.registry[i].templateId == templateId) return s.registry[i].window;
    return nullptr;
}

short DlgUnregister(short templateId) {
    State& s = S();
    for (short i = 0; i < s.count; ++i) {
        if (s.registry[i].templateId == templateId) {
            // The last entry takes the gap.
            s.registry[i] = s.registry[s.count - 1];
            s.registry[--s.count] = Entry{};
            return 0;
        }
    }
    return 1;
}

short DlgRegisteredCount() { return S().count; }

HWND DlgRegisteredWindow(short entry) {
    return entry >= 0 && entry < S().count ? S().registry[entry].window : nullptr;
}

short DlgOpen(short templateId, short mode) {
    State& s = S();
    s.centring = mode == kDlgOpenCentred;
    if (DlgWindowOfTemplate(templateId)) return 1;
    DlgSlotAlloc(templateId);  // a template without a slot still opens
    HWND dlg = CreateDialogParam(s.instance, MAKEINTRESOURCE(templateId), s.mainWindow, s.proc, 0);
    if (!dlg) {
        DlgSlotFree(templateId);
        return 1;
    }
    s.lastCreated = dlg;
    SetDialogTexts(templateId, dlg);
    const short reg = DlgRegister(templateId, dlg);
    ClearFlags(templateId);
    return reg == 2 ? 2 : 0;
}

short DlgClose(short templateId) {
    HWND dlg = DlgWindowOfTemplate(templateId);
    if (!dlg || !DestroyWindow(dlg)) return 1;
    ClearFlags(templateId);
    DlgSlotFree(templateId);
    DlgUnregister(templateId);
    S().lastCreated = reinterpret_cast<HWND>(-1);
    return 0;
}

short DlgActivate(short templateId) {
    HWND dlg = DlgWindowOfTemplate(templateId);
    if (!dlg) return 1;
    DlgShowCentered(dlg);
    SetFocus(dlg);
    return 0;
}

bool DlgCentringFlag() { return S().centring; }
HWND DlgLastCreated() { return S().lastCreated; }

short DlgSetField(short templateId, short type, short item, const void* value) {
    HWND dlg = DlgWindowOfTemplate(templateId);
    if (!dlg || !value) return 1;
    switch (type) {
    case 1: SetDlgItemInt(dlg, item, static_cast<UINT>(*static_cast<const int16_t*>(value)), TRUE); break;
    case 2: SetDlgItemText(dlg, item, static_cast<const char*>(value)); break;
    case 3: CheckDlgButton(dlg, item, static_cast<UINT>(*static_cast<const int32_t*>(value))); break;
    default: break;
    }
    return 0;
}

short DlgGetField(short templateId, short type, short item, void* value) {
    HWND dlg = DlgWindowOfTemplate(templateId);
    if (!dlg || !value) return 1;
    switch (type) {
    case 1: {
        char text[64] = {};
        GetDlgItemText(dlg, item, text, sizeof text);
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || n < INT16_MIN || n > INT16_MAX) return 1;
        *static_cast<int16_t*>(value) = static_cast<int16_t>(n);
        return 0;
    }
    case 2: return GetDlgItemText(dlg, item, static_cast<char*>(value), 5001) > 0 ? 0 : 1;
    case 3: *static_cast<int32_t*>(value) = static_cast<int32_t>(IsDlgButtonChecked(dlg, item)); return 0;
    default: return 1;
    }
}

short DlgSetRadioGroup(short count, short templateId, short item1, short item2, short item3, short item4,
                       short item5, short item6, short selected) {
    HWND dlg = DlgWindowOfTemplate(templateId);
    if (!dlg) return 1;
    const short items[6] = {item1, item2, item3, item4, item5, item6};
    if (count > 6) count = 6;
    if (selected > count || selected < 1) selected = 1;
    for (short i = 0; i < count; ++i) CheckDlgButton(dlg, items[i], i + 1 == selected ? BST_CHECKED : BST_UNCHECKED);
    return 0;
}

short DlgItemState(short templateId, short action, short item) {
    if (!DlgWindowOfTemplate(templateId)) return 1;
    HWND control = ItemOf(templateId, item);
    switch (action) {
    case 1: EnableWindow(control, FALSE); break;
    case 2: EnableWindow(control, TRUE); break;
    case 3: SetFocus(control); break;
    default: break;
    }
    return 0;
}

void DlgMarkChanged(HWND owner, short templateId, short item) {
    if (int32_t* f = FlagOf(templateId, item)) *f = DlgFlagNotify;
    S().owner = owner;
}

void DlgClearChanged(short templateId, short item) {
    if (int32_t* f = FlagOf(templateId, item)) *f = DlgFlagUnchanged;
}

short DlgTakeChanged(short templateId, short item, short* changed) {
    if (changed) *changed = 0;
    if (!DlgWindowOfTemplate(templateId)) return 1;
    int32_t* f = FlagOf(templateId, item);
    if (f && *f == DlgFlagChanged) {
        *f = DlgFlagUnchanged;
        if (changed) *changed = 1;
    }
    return 0;
}

int32_t DlgChangeFlag(short templateId, short item) {
    const int32_t* f = FlagOf(templateId, item);
    return f ? *f : DlgFlagUnchanged;
}

void DlgSetChanged(short templateId, short item) {
    if (int32_t* f = FlagOf(templateId, item)) *f = DlgFlagChanged;
}

HWND DlgOwnerWindow() { return S().owner; }

short DlgItemRedraw(short templateId, short item, short on) {
    HWND control = ItemOf(templateId, item);
    if (!control) return 1;
    SendMessage(control, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    if (on) {
        InvalidateRect(control, nullptr, FALSE);
        UpdateWindow(control);
        ValidateRect(control, nullptr);
    }
    return 0;
}

short DlgListOp(short templateId, short item, short index, const char* text, short operation) {
    HWND list = ItemOf(templateId, item);
    if (!list) return 1;
    const LPARAM t = reinterpret_cast<LPARAM>(text ? text : "");
    LRESULT r = 0;
    switch (operation) {
    case 1: r = SendMessage(list, LB_ADDSTRING, 0, t); break;
    case 2: r = SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(index), t); break;
    case 3: r = SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0); break;
    case 4: r = SendMessage(list, LB_RESETCONTENT, 0, 0); break;
    case 5: r = SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0); break;
    case 6: SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0); return 0;
    default: return 1;
    }
    return r == LB_ERR || r == LB_ERRSPACE ? 1 : 0;
}

short DlgListGetSel(short templateId, short item, short* index) {
    HWND list = ItemOf(templateId, item);
    const LRESULT sel = list ? SendMessage(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (sel == LB_ERR) return 1;
    if (index) *index = static_cast<short>(sel);
    return 0;
}

short DlgListGetText(short templateId, short item, short index, char* text) {
    HWND list = ItemOf(templateId, item);
    if (!list || !text) return 1;
    return SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) == LB_ERR ? 1 : 0;
}

void DlgMessageBox(const char* text) {
    EnableAll(FALSE);
    MessageBox(S().mainWindow, text ? text : "", "", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    EnableAll(TRUE);
}
