// The day/night editor: the outputs, the schedule references and, for the
// external type, the external day signal and its settings row of slot 2.
#include "EditorFrame.h"

namespace {

// Edits a function's outputs and schedules and, for type 6, an external signal with a check box
// kept in a settings row. LoadSettings fits the visible controls to the type and sets the box,
// Command notes a click on it, and SettingsState passes that on. CheckAfterLists wants a schedule
// or a usable external signal before SaveSettings writes the box back.
enum : int { kExtCheck = 1134, kScheduleButton = 16, kExtButton = 17, kExtGroup = 37, kExtList = 20 };
constexpr uint8_t kExtSlot = 2;

class DayNightEditor : public McfEditorFrame {
public:
    explicit DayNightEditor(const McfEditContext& c) : McfEditorFrame(IDD_DAYNIGHT, c, kManualDayNight) {
        Bind({21, kSlotOutputs, {1, 2}, 35, 1, 18, nullptr});
        // The external list must stay the second one bound, as CheckAfterLists reaches it as
        // bindings_[1].
        if (external()) Bind({kExtList, kSlotInputs, {1}, kExtGroup, 1, kExtButton, nullptr});
        BindSchedules(22, 36);
    }

private:
    bool extChanged_ = false;
    bool external() const { return ctx_.type == 6; }
    bool extTicked() const { return IsDlgButtonChecked(dialog_, kExtCheck) == BST_CHECKED; }

    bool LoadSettings() override {
        const int show = external() ? SW_SHOW : SW_HIDE;
        for (int id : {int(kExtGroup), int(kExtCheck), int(kExtButton), int(kExtList), 1002}) ShowWindow(GetDlgItem(dialog_, id), show);
        ShowWindow(GetDlgItem(dialog_, 1001), external() ? SW_HIDE : SW_SHOW);
        // Showing and hiding comes before this return because new functions and the other types
        // need it too; they have no row to read.
        if (!external() || isNew_) return true;
        McfRow r{};
        if (!ReadSettingsRow(kExtSlot, r, false)) return false;
        CheckDlgButton(dialog_, kExtCheck, r.byContent[0] ? BST_CHECKED : BST_UNCHECKED);
        return true;
    }
    std::string ManualText(int flag, int16_t value) const override {
        return LoadMcfText(flag == 0 ? 330 : value != 0 ? 334 : 333);
    }
    std::vector<int> StartedLocked() const override {
        if (external()) return {kScheduleButton, kExtCheck};
        return {kScheduleButton};
    }
    std::vector<int> ViewOnlyLocked() const override { return StartedLocked(); }
    int SettingsState() override { return extChanged_ ? 3 : 0; }
    bool MayBeEmpty(const EditorListBinding& b) const override { return b.button == kExtButton && !extTicked(); }

    bool CheckAfterLists() override {
        // external() is asked first because the second binding exists for that type alone. A
        // ticked box with an empty list does not count as a signal, so a schedule is then still
        // needed.
        const bool extGiven = external() && extTicked() && !bindings_[1].list->Empty();
        if (schedules_->Empty() && !extGiven) {
            Message(254);
            SetFocus(GetDlgItem(dialog_, kScheduleButton));
            return false;
        }
        if (!schedules_->HasNoConflict()) {
            MessageWithCaption(255, scheduleGroup_);
            SetFocus(GetDlgItem(dialog_, kScheduleButton));
            return false;
        }
        return true;
    }

    bool SaveSettings(int state) override {
        // Other types leave slot 2 alone; a new external function gets its row even if the box was
        // not touched.
        if (!external() || (!isNew_ && state != 1 && state != 3)) return true;
        McfRow r{};
        if (!ReadSettingsRow(kExtSlot, r, true)) return false;
        r.byContent[0] = extTicked() ? 1 : 0;
        return PutSettingsRow(r);
    }

    int ManualFailureResult() const override { return kEditorRefused; }

    bool Command(int id, int code) override {
        if (id == kExtCheck && code == BN_CLICKED) {
            extChanged_ = true;
            return true;
        }
        if (id == kScheduleButton && code == BN_CLICKED) {
            // Without a picker set, the click is still taken as handled and nothing opens.
            if (g_SchedulePicker)
                g_SchedulePicker(dialog_, Caption(scheduleGroup_), ctx_.type, ctx_.gateway, *schedules_, ctx_.number,
                                 GetMcfTypeMaxRefs(ctx_.type, 1));
            return true;
        }
        return false;
    }
};

}  // namespace

int RunDayNightEditor(HWND owner, const McfEditContext& c) { return DayNightEditor(c).Run(owner); }
