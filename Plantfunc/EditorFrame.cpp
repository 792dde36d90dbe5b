// The frame of the classic function editors and the reference lists they
// bind: opening, OK with its checks, save, download and log, Cancel and the
// manual-mode sequence.
#include "EditorFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZR32.h"
#include "ZRTexts.h"

McfReferencePicker g_ReferencePicker = nullptr;
McfSchedulePicker g_SchedulePicker = nullptr;
McfSchedulePickerEx g_SchedulePickerEx = nullptr;

// ---- reference lists ----

namespace {

constexpr uint16_t kConflictMarks = static_cast<uint16_t>(~kRefUnitMissing);

bool InSlots(uint8_t slot, const uint8_t* slots) {
    for (int i = 0; i < 4 && slots[i]; ++i)
        if (slots[i] == slot) return true;
    return false;
}

// The rows of the function's slots of one slot type, in key order.
bool ReadSlotRows(uint8_t number, uint8_t slotType, const uint8_t* slots, std::vector<McfRow>& out) {
    out.clear();
    for (int i = 0; i < 4 && slots[i]; ++i) {
        McfRow row{};
        uint8_t key[4] = {number, slotType, slots[i], 0};
        short st = DbGetC("MCDEF", 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0);
        while (st == 0 && row.byMCFNo == number && row.bySlotType == slotType && row.bySlotNo == slots[i]) {
            out.push_back(row);
            st = DbRelGetC("MCDEF", 0, &row, sizeof row, DbOpGetNext, 0);
        }
        if (st != 0 && st != 4 && st != 9) {
            ReportDbError("MCDEF", st);
            return false;
        }
    }
    return true;
}

}  // namespace

bool McfRefList::Load(uint8_t number, uint8_t slotType, const uint8_t* slots) {
    if (!ReadSlotRows(number, slotType, slots, rows)) return false;
    slot = slots[0];
    modified = false;
    Refill();
    return true;
}

bool McfRefList::Save(uint8_t number, uint8_t slotType, const uint8_t* slots) const {
    std::vector<McfRow> stored;
    if (!ReadSlotRows(number, slotType, slots, stored)) return false;
    for (McfRow& r : stored) {
        uint8_t key[4] = {r.byMCFNo, r.bySlotType, r.bySlotNo, r.byIORef};
        short st = DbGetC("MCDEF", 0, key, sizeof key, &r, sizeof r, DbOpGetEqual, 0);
        if (st == 0) st = DbDeleteC("MCDEF", 0);
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return false;
        }
    }
    for (McfRow r : rows) {
        if (!InSlots(r.bySlotNo, slots)) continue;
        r.byMCFNo = number;
        r.bySlotType = slotType;
        const short st = DbInsertC("MCDEF", 0, &r, sizeof r);
        if (st != 0) {
            ReportDbError("MCDEF", st);
            return false;
        }
    }
    return true;
}

bool McfRefList::HasNoConflict() const {
    return std::none_of(rows.begin(), rows.end(), [](const McfRow& r) { return (r.wValue & kConflictMarks) != 0; });
}

void McfRefList::Replace(std::vector<McfRow> chosen) {
    rows = std::move(chosen);
    modified = true;
    Refill();
}

void McfRefList::Refill() const {
    if (!box) return;
    SendMessage(box, LB_RESETCONTENT, 0, 0);
    for (const McfRow& r : rows) {
        char line[80];
        const char* mark = r.wValue ? "!" : "";
        if (r.bySlotType == kSlotSchedules) {
            McfRow h{};
            std::string name;
            if (r.wValue & kRefScheduleMissing) name = LoadMcfText(253);
            else if (ReadMcfRow(r.byIORef, 0, 0, 0, h, DbOpGetEqual) == 0)
                name = IsMcfScheduleType(HeaderType(h)) ? HeaderName(h) : LoadMcfText(252);
            std::snprintf(line, sizeof line, "%s\t%03d\t%s", mark, r.byIORef, name.c_str());
        } else {
            std::snprintf(line, sizeof line, "%s\t%03d\t%d", mark, r.byIORef, r.bySlotNo);
        }
        SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
}

// ---- helpers ----

int EditNumber(HWND dialog, int id, bool* ok) {
    char text[32] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    const bool good = end != text && *end == 0;
    if (ok) *ok = good;
    return good ? static_cast<int>(v) : 0;
}

// ---- the frame ----

McfEditorFrame::McfEditorFrame(int dialogId, const McfEditContext& c, int manualKind)
    : ctx_(c), dialogId_(dialogId), manualKind_(manualKind) {
    manual_.number = c.number;
    manual_.parType = ManualParType(manualKind);
}

void McfEditorFrame::Bind(EditorListBinding b) {
    lists_.push_back(std::make_unique<McfRefList>());
    b.list = lists_.back().get();
    bindings_.push_back(b);
}

void McfEditorFrame::BindSchedules(int listId, int groupBox) {
    lists_.push_back(std::make_unique<McfRefList>());
    schedules_ = lists_.back().get();
    schedules_->box = reinterpret_cast<HWND>(static_cast<intptr_t>(listId));  // resolved on opening
    scheduleGroup_ = groupBox;
}

std::string McfEditorFrame::Caption(int control) const {
    char text[120] = {};
    GetDlgItemText(dialog_, control, text, sizeof text);
    return text;
}

std::string McfEditorFrame::Name() const { return Caption(IDC_ED_NAME).substr(0, 16); }

void McfEditorFrame::MessageWithCaption(int text, int groupBox) const {
    char line[300];
    std::snprintf(line, sizeof line, "%s '%s'.", LoadMcfText(text).c_str(), Caption(groupBox).c_str());
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(dialog_, line, LoadMcfText(128).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

bool McfEditorFrame::ReadSettingsRow(uint8_t slot, McfRow& row, bool missingIsNew) {
    const short st = ReadMcfRow(ctx_.number, kSlotSettings, slot, 0, row, DbOpGetEqual);
    if (st == 0) return true;
    if (missingIsNew && (st == 4 || st == 9)) {
        row = McfRow{};
        row.byMCFNo = ctx_.number;
        row.bySlotType = kSlotSettings;
        row.bySlotNo = slot;
        return true;
    }
    ReportDbError("MCDEF", st);
    return false;
}

bool McfEditorFrame::PutSettingsRow(McfRow& row) {
    McfRow old{};
    short st = ReadMcfRow(row.byMCFNo, row.bySlotType, row.bySlotNo, row.byIORef, old, DbOpGetEqual);
    if (st == 0) st = DbUpdateC("MCDEF", 0, &row, sizeof row);
    else if (st == 4 || st == 9) st = DbInsertC("MCDEF", 0, &row, sizeof row);
    if (st != 0) ReportDbError("MCDEF", st);
    return st == 0;
}

std::string McfEditorFrame::ManualText(int flag, int16_t value) const {
    return LoadMcfText(flag == 0 ? 330 : value != 0 ? 331 : 332);
}

void McfEditorFrame::ShowManualState() {
    SetDlgItemText(dialog_, IDC_ED_MANUALSTATE, ManualText(manual_.flag, manual_.value).c_str());
}

int McfEditorFrame::ChangeState() {
    int state = SettingsState();
    bool other = nameEdited_;
    for (const auto& l : lists_) other = other || l->modified;
    if (other) state |= 2;
    return state;
}

bool McfEditorFrame::Load() {
    McfRow h{};
    const short st = ReadMcfRow(ctx_.number, 0, 0, 0, h, DbOpGetEqual);
    std::string name;
    if (st == 4 || st == 9) {
        isNew_ = true;
        GetMcfTypeName(ctx_.type, name);
        headerStatus_ = 0;
        manual_.flag = manual_.flagAtStart = 0;
        manual_.value = manual_.valueAtStart = 0;
        EnableWindow(GetDlgItem(dialog_, IDC_ED_MANUAL), FALSE);
    } else if (st != 0) {
        ReportDbError("MCDEF", st);
        return false;
    } else {
        name = HeaderName(h);
        headerStatus_ = HeaderStatus(h);
    }
    if (!isNew_) {
        McfRow m{};
        const short ms = ReadMcfRow(ctx_.number, kSlotSettings, 1, 0, m, DbOpGetEqual);
        if (ms == 0) {
            manual_.value = manual_.parType == kParValue ? RowInt16(m, 1) : m.byContent[1];
        } else if ((ms == 4 || ms == 9) && !strictManualRow_) {
            manual_.value = 0;
        } else {
            ReportDbError("MCDEF", ms);
            return false;
        }
        manual_.valueAtStart = manual_.value;
    }
    if (!LoadSettings()) return false;
    if (!isNew_) {
        for (EditorListBinding& b : bindings_)
            if (!b.list->Load(ctx_.number, b.slotType, b.slots)) return false;
        const uint8_t scheduleSlot[4] = {1, 0, 0, 0};
        if (schedules_ && !schedules_->Load(ctx_.number, kSlotSchedules, scheduleSlot)) return false;
    }
    manual_.flag = (headerStatus_ & kHeaderManual) ? 1 : 0;
    nameAtStart_ = name;
    char number[8];
    std::snprintf(number, sizeof number, "%03d", ctx_.number);
    SetDlgItemText(dialog_, IDC_ED_NUMBER, number);
    SetDlgItemText(dialog_, IDC_ED_NAME, name.c_str());
    ShowSettings();
    ShowManualState();
    std::vector<int> pickers;
    for (const EditorListBinding& b : bindings_) pickers.push_back(b.button);
    if (headerStatus_ & kHeaderStarted) {
        std::vector<int> off = StartedLocked();
        off.push_back(IDC_ED_NAME);
        off.insert(off.end(), pickers.begin(), pickers.end());
        for (int id : off) EnableWindow(GetDlgItem(dialog_, id), FALSE);
    }
    if (ctx_.viewOnly) {
        std::vector<int> off = ViewOnlyLocked();
        off.insert(off.end(), {IDC_ED_NAME, IDOK, IDC_ED_MANUAL});
        off.insert(off.end(), pickers.begin(), pickers.end());
        for (int id : off) EnableWindow(GetDlgItem(dialog_, id), FALSE);
    }
    return true;
}

bool McfEditorFrame::Save(int state) {
    const std::string name = Name();
    nameSaved_ = name;
    if (!SaveMcfHeader(ctx_.number, ctx_.type, name, &headerStatus_)) return false;
    if (isNew_) {
        // A second attempt after a failed download finds the row of the first.
        McfRow m{};
        const short ms = ReadMcfRow(ctx_.number, kSlotSettings, 1, 0, m, DbOpGetEqual);
        if (ms == 4 || ms == 9) {
            m = McfRow{};
            m.byMCFNo = ctx_.number;
            m.bySlotType = kSlotSettings;
            m.bySlotNo = 1;
            const short is = DbInsertC("MCDEF", 0, &m, sizeof m);
            if (is != 0) {
                ReportDbError("MCDEF", is);
                return false;
            }
        } else if (ms != 0) {
            ReportDbError("MCDEF", ms);
            return false;
        }
    }
    if (!SaveSettings(state)) return false;
    for (const EditorListBinding& bd : bindings_)
        if ((isNew_ || bd.list->modified) && !bd.list->Save(ctx_.number, bd.slotType, bd.slots)) return false;
    const uint8_t scheduleSlot[4] = {1, 0, 0, 0};
    if (schedules_ && (isNew_ || schedules_->modified) && !schedules_->Save(ctx_.number, kSlotSchedules, scheduleSlot))
        return false;
    return true;
}

bool McfEditorFrame::Log(int state) {
    if (isNew_) return LogMcfEvent(ctx_.gateway, {nameSaved_}, 1120);
    std::vector<McfIoChange> io;
    for (const EditorListBinding& b : bindings_)
        if (b.list->modified) io.push_back({b.slotType, Caption(b.groupBox)});
    if (schedules_ && schedules_->modified) io.push_back({kSlotSchedules, Caption(scheduleGroup_)});
    std::vector<std::string> lines;
    LogChanges(state, io, lines);
    if (!LogMcfIoChanges(ctx_.gateway, nameSaved_, io)) return false;
    std::string nameLine;
    if (nameSaved_ != nameAtStart_) {
        char text[120];
        std::snprintf(text, sizeof text, "%s  %s -> %s", LoadMcfText(1130).c_str(), nameAtStart_.c_str(),
                      nameSaved_.c_str());
        nameLine = text;
    }
    if (NameLineWithSettings()) {
        if (!nameLine.empty()) lines.insert(lines.begin(), nameLine);
        return LogMcfChanges(ctx_.gateway, nameSaved_, lines);
    }
    if (!LogMcfChanges(ctx_.gateway, nameSaved_, lines)) return false;
    return nameLine.empty() || LogMcfChanges(ctx_.gateway, nameSaved_, {nameLine});
}

void McfEditorFrame::OnOk() {
    const int state = ChangeState();
    if (Name().empty()) {
        Message(237);
        SetFocus(GetDlgItem(dialog_, IDC_ED_NAME));
        return;
    }
    if (!CheckBeforeLists()) return;
    for (const EditorListBinding& b : bindings_) {
        if (b.list->Empty()) {
            if (MayBeEmpty(b)) continue;
            Message(235);
            SetFocus(GetDlgItem(dialog_, b.button));
            return;
        }
        if (!b.list->HasNoConflict()) {
            MessageWithCaption(236, b.groupBox);
            SetFocus(GetDlgItem(dialog_, b.button));
            return;
        }
    }
    if (!CheckAfterLists()) return;
    if (state == 0) {
        EndDialog(dialog_, IDOK);
        return;
    }
    if (!Save(state)) {
        EndDialog(dialog_, kEditorDbFailure);
        return;
    }
    McfDownloadInput in;
    std::memcpy(in.gateway, ctx_.gateway, sizeof in.gateway);
    in.number = ctx_.number;
    in.wholeFunction = state == 1 ? 0 : 1;
    GetMcfTypeCommandSet(ctx_.type, in.slots);
    const int result = RunDownload(dialog_, in);
    if (result == kUpdateRefused) {
        EndDialog(dialog_, kEditorRefused);
        return;
    }
    // Nothing (or not all) reached the gateway: the definition is stored but
    // not sent; the editor stays open so that OK can send it again.
    if (result == kUpdateLineBefore || result == kUpdateLineAfter || result == kUpdateLocal) {
        sendFailed_ = true;
        return;
    }
    sendFailed_ = false;
    EndDialog(dialog_, Log(state) ? IDOK : kEditorDbFailure);
}

void McfEditorFrame::OnCancel() {
    if (ChangeState() > 0) {
        const int answer = McfMessageBox(243, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES) {
            OnOk();
            return;
        }
        if (answer != IDNO) {
            CancelKept();
            return;
        }
    }
    EndDialog(dialog_, sendFailed_ ? kEditorRefused : IDCANCEL);
}

void McfEditorFrame::OnManual() {
    ManualModeState s = manual_;
    s.number = ctx_.number;
    s.parType = ManualParType(manualKind_);
    PrepareManual(s);
    const int r = RunManualModeDialog(dialog_, manualKind_, s);
    if (r == IDCANCEL) return;
    if (r != IDOK) {
        EndDialog(dialog_, ManualFailureResult());
        return;
    }
    McfDownloadInput in;
    std::memcpy(in.gateway, ctx_.gateway, sizeof in.gateway);
    in.number = ctx_.number;
    in.wholeFunction = 0;
    in.slots[0] = 1;
    const int result = RunDownload(dialog_, in);
    if (result == kUpdateDone) {
        manual_ = s;
        manual_.flagAtStart = s.flag;
        manual_.valueAtStart = s.value;
        ShowManualState();
        ManualShown();
        if (!LogManualModeChange(manualKind_, s, ctx_.gateway, nameAtStart_)) EndDialog(dialog_, kEditorDbFailure);
    } else if (result == kUpdateRefused) {
        EndDialog(dialog_, kEditorRefused);
    } else if (result == kUpdateLocal) {
        EndDialog(dialog_, kEditorDbFailure);
    } else if (!RestoreManualMode(s)) {
        EndDialog(dialog_, kEditorDbFailure);
    }
}

void McfEditorFrame::OnPicker(EditorListBinding& b) {
    if (g_ReferencePicker) g_ReferencePicker(dialog_, Caption(b.groupBox), ctx_.gateway, ctx_.type, b);
    for (const auto& l : lists_) l->ReloadTextMode();
}

INT_PTR CALLBACK McfEditorFrame::Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* e = reinterpret_cast<McfEditorFrame*>(GetWindowLongPtr(dialog, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        e = reinterpret_cast<McfEditorFrame*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        e->dialog_ = dialog;
    }
    return e ? e->Handle(msg, wParam, lParam) : FALSE;
}

INT_PTR McfEditorFrame::Handle(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        sendFailed_ = false;
        SendDlgItemMessage(dialog_, IDC_ED_NAME, EM_LIMITTEXT, 16, 0);
        std::string typeName;
        GetMcfTypeName(ctx_.type, typeName);
        ZRShowDlgTxtTaskName("PLANTFUN", dialogId_, dialog_);
        SetWindowText(dialog_, (LoadMcfText(129) + " - " + typeName).c_str());
        overview_ = GetParent(dialog_);
        if (overview_) ShowWindow(overview_, SW_HIDE);
        for (EditorListBinding& b : bindings_) b.list->box = GetDlgItem(dialog_, b.listId);
        if (schedules_)
            schedules_->box = GetDlgItem(dialog_, static_cast<int>(reinterpret_cast<intptr_t>(schedules_->box)));
        if (!Load()) {
            EndDialog(dialog_, kEditorDbFailure);
            return TRUE;
        }
        nameEdited_ = false;
        return TRUE;
    }
    case WM_DESTROY:
        if (overview_) ShowWindow(overview_, SW_SHOW);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDC_ED_NAME && code == EN_CHANGE) {
            nameEdited_ = true;
            return TRUE;
        }
        if (Command(id, code)) return TRUE;
        if (code != BN_CLICKED) return TRUE;
        if (id == IDOK) OnOk();
        else if (id == IDCANCEL) OnCancel();
        else if (id == IDC_ED_MANUAL) OnManual();
        else
            for (EditorListBinding& b : bindings_)
                if (b.button == id) OnPicker(b);
        return TRUE;
    }
    }
    return FALSE;
}

int McfEditorFrame::Run(HWND owner) {
    return static_cast<int>(
        DialogBoxParam(nullptr, MAKEINTRESOURCE(dialogId_), owner, Proc, reinterpret_cast<LPARAM>(this)));
}
