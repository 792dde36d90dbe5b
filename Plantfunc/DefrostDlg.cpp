// The central defrost editor with its option and schedule rows (slots 2 and
// 3), the defrost schedule dialog and the defrost delay dialog.
#include <cstdio>
#include <cstring>

#include "EditorFrame.h"
#include "ZRTexts.h"

// Edits the defrost function: its lists, two option boxes and a schedule of 24 times in three
// groups of eight, held as minutes of the day with -1 for an empty slot. DefrostEditor keeps a
// working schedule_, hands a copy to the schedule dialog and takes the result back; SaveSettings
// later writes the options to slot 2 and the schedule to slot 3. AutoSetDefrosts spreads times
// evenly for one group of that dialog. RunDefrostDelay is a separate dialog for a single number.
void AutoSetDefrosts(int16_t* slots, int n, int first, int last) {
    // Clearing first means a count outside 2 to 8 gives eight empty slots; a count of 1 would
    // otherwise divide by zero below.
    for (int k = 0; k < 8; ++k) slots[k] = -1;
    if (n < 2 || n > 8) return;
    // Four times from 0 to 1000 give a step of 333 and the slots 0, 333, 666, 1000. The last is
    // set outright, so the lost remainder falls into the final gap.
    const int step = (last - first) / (n - 1);
    slots[0] = static_cast<int16_t>(first);
    for (int k = 1; k < n - 1; ++k) slots[k] = static_cast<int16_t>(slots[k - 1] + step);
    slots[n - 1] = static_cast<int16_t>(last);
}

namespace {

enum : int {
    kScheduleButton = 17, kExtCheck = 25, kCoordCheck = 26, kDefrostGroup = 39,
    kCount = 1129, kFirstHour = 1130, kFirstMinute = 1131, kLastHour = 1132, kLastMinute = 1133,
    kTimeEdits = 1000, kAutoSet = 1140, kWeekdayCombo = 1200, kScheduleGroup = 2009,
};

// ---- the schedule dialog ----
struct ScheduleEdit {
    DefrostSchedule schedule;
    bool isNew, viewOnly;
    // Set by edit and combo messages, also by those the program causes when it fills the time
    // fields.
    bool changed = false;
    // 1 after OK with changes, else 0; the editor merges it into its own state_.
    int state = 0;
};

// Hour and minute fields alternate: slot 9 has 1018 and 1019. Slots 0 to 7 are the first group, 8
// to 15 the second, 16 to 23 the third.
int HourEdit(int slot) { return kTimeEdits + 2 * slot; }
int MinuteEdit(int slot) { return kTimeEdits + 2 * slot + 1; }

// 400 shows as 06 and 40; a negative value empties both fields.
void ShowTime(HWND d, int slot, int minutes) {
    char h[8] = "", m[8] = "";
    if (minutes >= 0) {
        std::snprintf(h, sizeof h, "%02d", minutes / 60);
        std::snprintf(m, sizeof m, "%02d", minutes % 60);
    }
    SetDlgItemText(d, HourEdit(slot), h);
    SetDlgItemText(d, MinuteEdit(slot), m);
}

bool EditEmpty(HWND d, int id) { return GetWindowTextLength(GetDlgItem(d, id)) == 0; }

void OnAutoSet(HWND d, int s) {
    int16_t slots[8];
    AutoSetDefrosts(slots, EditNumber(d, kCount), EditNumber(d, kFirstHour) * 60 + EditNumber(d, kFirstMinute),
                    EditNumber(d, kLastHour) * 60 + EditNumber(d, kLastMinute));
    // Writing the fields raises EN_CHANGE, and that marks the schedule as changed; no flag is set
    // here.
    for (int k = 0; k < 8; ++k) ShowTime(d, s * 8 + k, slots[k]);
}

// Collects the fields in a local schedule and replaces e.schedule only when all tests have passed,
// so a refused OK leaves the dialog open and the old schedule whole.
void OnScheduleOk(HWND d, ScheduleEdit& e) {
    if (e.changed || e.isNew) {
        DefrostSchedule out;
        // Filling with 0xFF makes each 16-bit time -1, the mark of an empty slot, so slots skipped
        // below need no further step.
        std::memset(&out, 0xFF, sizeof out);
        bool any = false;
        for (int slot = 0; slot < 24; ++slot) {
            const bool hEmpty = EditEmpty(d, HourEdit(slot)), mEmpty = EditEmpty(d, MinuteEdit(slot));
            if (hEmpty && mEmpty) continue;
            if (hEmpty != mEmpty) {
                // The focus goes to the half of the time that is missing.
                SetFocus(GetDlgItem(d, hEmpty ? HourEdit(slot) : MinuteEdit(slot)));
                McfMessageBox(250, MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            out.times[slot] = static_cast<int16_t>(EditNumber(d, HourEdit(slot)) * 60 + EditNumber(d, MinuteEdit(slot)));
            any = true;
        }
        for (int day = 0; day < 7; ++day) {
            const LRESULT sel = SendDlgItemMessage(d, kWeekdayCombo + day, CB_GETCURSEL, 0, 0);
            // A combo without a selection returns -1 and is stored as 0, the first group.
            out.weekdays[day] = static_cast<uint8_t>(sel < 0 ? 0 : sel);
        }
        if (!any) {
            McfMessageBox(250, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        e.schedule = out;
    }
    e.state = e.changed ? 1 : 0;
    EndDialog(d, IDOK);
}

INT_PTR CALLBACK ScheduleProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* e = reinterpret_cast<ScheduleEdit*>(GetWindowLongPtr(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        e = reinterpret_cast<ScheduleEdit*>(lParam);
        SetWindowLongPtr(d, DWLP_USER, lParam);
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_DEFROSTSCHEDULE, d);
        for (int slot = 0; slot < 24; ++slot) ShowTime(d, slot, e->schedule.times[slot]);
        char caption[3][60];
        // The captions of the three groups become the entries of each weekday combo, so the entry
        // index is the group number.
        for (int s = 0; s < 3; ++s) GetDlgItemText(d, kScheduleGroup + s, caption[s], sizeof caption[s]);
        for (int day = 0; day < 7; ++day) {
            for (auto& c : caption) SendDlgItemMessage(d, kWeekdayCombo + day, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
            // The remainder keeps a stored byte within the three entries: 5 selects entry 2.
            SendDlgItemMessage(d, kWeekdayCombo + day, CB_SETCURSEL, e->schedule.weekdays[day] % 3, 0);
        }
        if (e->viewOnly) {
            std::vector<int> off{IDOK, kCount, kFirstHour, kFirstMinute, kLastHour, kLastMinute};
            for (int i = 0; i < 48; ++i) off.push_back(kTimeEdits + i);
            for (int i = 0; i < 3; ++i) off.push_back(kAutoSet + i);
            for (int i = 0; i < 7; ++i) off.push_back(kWeekdayCombo + i);
            for (int id : off) EnableWindow(GetDlgItem(d, id), FALSE);
        }
        // Filling the time fields above has already set the flag through EN_CHANGE, so it must be
        // cleared after that.
        e->changed = false;
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id >= kWeekdayCombo && id < kWeekdayCombo + 7 && code == CBN_SELCHANGE) e->changed = true;
        else if (id >= kTimeEdits && id < kTimeEdits + 48 && code == EN_CHANGE) e->changed = true;
        else if (id >= kAutoSet && id < kAutoSet + 3 && code == BN_CLICKED) OnAutoSet(d, id - kAutoSet);
        else if (id == IDOK && code == BN_CLICKED) OnScheduleOk(d, *e);
        else if (id == IDCANCEL && code == BN_CLICKED) {
            if (e->changed) {
                const int a = McfMessageBox(243, MB_YESNOCANCEL | MB_ICONQUESTION);
                // Yes takes the same way as OK, so a schedule that fails the tests keeps the
                // dialog open. No drops the changes, and Cancel goes back to editing.
                if (a == IDYES) return OnScheduleOk(d, *e), TRUE;
                if (a != IDNO) return TRUE;
            }
            e->state = 0;
            EndDialog(d, IDCANCEL);
        }
        return TRUE;
    }
    }
    return FALSE;
}

// ---- the editor ----
class DefrostEditor : public McfEditorFrame {
public:
    explicit DefrostEditor(const McfEditContext& c) : McfEditorFrame(IDD_DEFROST, c, kManualDefrost) {
        strictManualRow_ = true;
        // This must stay the first binding, since CheckBeforeLists reads it as bindings_[0]. The
        // button numbers 1136, 20 and 19 come back in MayBeEmpty.
        Bind({22, kSlotInputs, {1}, 36, 152, 1136, nullptr});
        Bind({24, kSlotInputs, {2}, 38, 152, 20, nullptr});
        Bind({21, kSlotOutputs, {1}, 35, 152, 18, nullptr});
        Bind({23, kSlotOutputs, {2}, 37, 152, 19, nullptr});
    }

private:
    DefrostSchedule schedule_{};
    uint8_t optionsLoaded_[2] = {}, optionsSaved_[2] = {};
    // 0 for no change, 1 for a changed schedule, 3 once an option box was clicked.
    int state_ = 0;

    bool ticked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
    void ApplyShowRules() {
        const int ext = ticked(kExtCheck) ? SW_SHOW : SW_HIDE, coord = ticked(kCoordCheck) ? SW_SHOW : SW_HIDE;
        for (int id : {36, 22, 1136}) ShowWindow(GetDlgItem(dialog_, id), ext);
        for (int id : {38, 37, 24, 23, 20, 19}) ShowWindow(GetDlgItem(dialog_, id), coord);
    }

    bool LoadSettings() override {
        if (isNew_) {
            // A zeroed schedule would mean 24 defrosts at 00:00, so a new function needs -1 in
            // each slot.
            for (int16_t& t : schedule_.times) t = -1;
            std::memset(schedule_.weekdays, 0, sizeof schedule_.weekdays);
            return true;
        }
        McfRow o{}, s{};
        if (!ReadSettingsRow(2, o, false) || !ReadSettingsRow(3, s, false)) return false;
        optionsLoaded_[0] = o.byContent[0] ? 1 : 0;
        optionsLoaded_[1] = o.byContent[1] ? 1 : 0;
        // The row holds the bytes of DefrostSchedule as they lie in memory, so a change to that
        // type would misread rows already stored.
        std::memcpy(&schedule_, s.byContent, sizeof schedule_);
        return true;
    }
    void ShowSettings() override {
        CheckDlgButton(dialog_, kExtCheck, optionsLoaded_[0] ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog_, kCoordCheck, optionsLoaded_[1] ? BST_CHECKED : BST_UNCHECKED);
        // CheckDlgButton sends no click message, so the lists must be shown or hidden here by
        // hand.
        ApplyShowRules();
        state_ = 0;
    }
    std::string ManualText(int flag, int16_t) const override { return LoadMcfText(flag ? 331 : 332); }
    std::vector<int> StartedLocked() const override { return {kExtCheck, kCoordCheck}; }
    std::vector<int> ViewOnlyLocked() const override { return {kExtCheck, kCoordCheck}; }
    int SettingsState() override { return state_; }
    bool MayBeEmpty(const EditorListBinding& b) const override {
        if (b.button == 1136) return !ticked(kExtCheck);
        if (b.button == 20 || b.button == 19) return !ticked(kCoordCheck);
        return false;
    }
    bool CheckBeforeLists() override {
        // A defrost needs something to start it: a ticked external box with an input in its list,
        // or at least one time.
        const bool external = ticked(kExtCheck) && !bindings_[0].list->Empty();
        bool anyTime = false;
        for (int16_t t : schedule_.times) anyTime = anyTime || t != -1;
        if (!external && !anyTime) {
            Message(254);
            SetFocus(GetDlgItem(dialog_, kScheduleButton));
            return false;
        }
        return true;
    }
    bool SaveSettings(int state) override {
        if (!isNew_ && state != 1 && state != 3) return true;
        McfRow o{}, s{};
        if (!ReadSettingsRow(2, o, true)) return false;
        // Both rows are written whichever of them changed; the options are also kept in
        // optionsSaved_ for LogChanges to compare.
        o.byContent[0] = optionsSaved_[0] = ticked(kExtCheck) ? 1 : 0;
        o.byContent[1] = optionsSaved_[1] = ticked(kCoordCheck) ? 1 : 0;
        if (!PutSettingsRow(o) || !ReadSettingsRow(3, s, true)) return false;
        std::memcpy(s.byContent, &schedule_, sizeof schedule_);
        return PutSettingsRow(s);
    }
    bool NameLineWithSettings() const override { return false; }
    void LogChanges(int state, std::vector<McfIoChange>& io, std::vector<std::string>& lines) override {
        if (state == 1) io.push_back({kSlotSchedules, Caption(kDefrostGroup)});
        if (state != 3) return;
        const int boxes[2] = {kExtCheck, kCoordCheck};
        for (int i = 0; i < 2; ++i) {
            if (optionsLoaded_[i] == optionsSaved_[i]) continue;
            char line[200];
            // A box that was ticked ends its line with 0 -> 1.
            std::snprintf(line, sizeof line, "%s %s  %d -> %d", Caption(kDefrostGroup).c_str(), Caption(boxes[i]).c_str(),
                          optionsLoaded_[i], optionsSaved_[i]);
            lines.push_back(line);
        }
    }
    bool Command(int id, int code) override {
        if ((id == kExtCheck || id == kCoordCheck) && code == BN_CLICKED) {
            ApplyShowRules();
            state_ = 3;
            return true;
        }
        if (id == kScheduleButton && code == BN_CLICKED) {
            ScheduleEdit e{schedule_, isNew_, ctx_.viewOnly != 0};
            DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_DEFROSTSCHEDULE), dialog_, ScheduleProc,
                           reinterpret_cast<LPARAM>(&e));
            // Copying back is right after Cancel too, because the dialog alters e.schedule only on
            // an accepted OK.
            schedule_ = e.schedule;
            // The higher state wins, so a schedule change (1) does not hide an earlier click on a
            // box (3).
            if (e.state > state_) state_ = e.state;
            return true;
        }
        return false;
    }
};

// ---- the delay dialog ----
INT_PTR CALLBACK DelayProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* minutes = reinterpret_cast<int*>(GetWindowLongPtr(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtr(d, DWLP_USER, lParam);
        ZRShowDlgTxtTaskName("PLANTFUN", IDD_DEFROSTDELAY, d);
        // minutes was read before the pointer was stored above, so the start value has to come
        // from lParam.
        SetDlgItemInt(d, kCount, static_cast<UINT>(*reinterpret_cast<int*>(lParam)), FALSE);
        SetFocus(GetDlgItem(d, kCount));
        // FALSE tells Windows to keep the focus just set.
        return FALSE;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return TRUE;
        if (LOWORD(wParam) == IDOK) {
            bool ok = false;
            const int v = EditNumber(d, kCount, &ok);
            // Values from 0 to 255 are taken; anything else beeps and leaves the dialog open with
            // the caller's number untouched.
            if (!ok || v < 0 || v > 255) {
                MessageBeep(MB_ICONEXCLAMATION);
                SetFocus(GetDlgItem(d, kCount));
                return TRUE;
            }
            *minutes = v;
            EndDialog(d, IDOK);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(d, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int RunDefrostEditor(HWND owner, const McfEditContext& c) { return DefrostEditor(c).Run(owner); }

bool RunDefrostDelay(HWND owner, int& minutes) {
    // The dialog works on a copy, so minutes changes on OK alone. A dialog that cannot be opened
    // also returns something other than IDOK and counts as cancelled.
    int value = minutes;
    if (DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_DEFROSTDELAY), owner, DelayProc, reinterpret_cast<LPARAM>(&value)) !=
        IDOK)
        return false;
    minutes = value;
    return true;
}
