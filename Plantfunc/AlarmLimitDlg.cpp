// The alarm limit editor (offset and direct limit types): the indoor and
// outdoor inputs, the outputs and the settings row of slot 2.
#include <cstdio>
#include <cstring>

#include "EditorFrame.h"

namespace {

// Edits one settings row (an outdoor flag and several numbers) beside the bound input and output
// lists; type 5 is the direct type, any other counts as offset. LoadSettings fills loaded_,
// ShowSettings puts it into the controls, and Command notes the edits that SettingsState reports.
// CheckAfterLists tests the start and stop values as they stand in the fields, SaveSettings writes
// the fields and keeps the row in saved_, and LogChanges sets loaded_ against saved_. LogChanges
// therefore needs a successful SaveSettings before it.
enum : int {
    kOutdoorCheck = 23, kOutdoorRef = 24, kLimitEdit = 25, kStartEdit = 26, kStopEdit = 27,
    kManualValueStatic = 29, kLabelStatic = 51, kTopStatic = 55, kZeroStatic = 58,
};
constexpr uint8_t kSettingsSlot = 2;

class AlarmLimitEditor : public McfEditorFrame {
public:
    explicit AlarmLimitEditor(const McfEditContext& c) : McfEditorFrame(IDD_ALARMLIMIT, c, kManualValue) {
        strictManualRow_ = true;
        Bind({22, kSlotInputs, {1}, 36, 4, 16, nullptr});
        Bind({20, kSlotInputs, {2}, 37, 4, 17, nullptr});
        // The direct type binds outputs 1 and 2 to the list, the offset type output 1. direct()
        // can be asked here because the base class, which holds ctx_, is built before this body
        // runs.
        if (direct()) Bind({21, kSlotOutputs, {1, 2}, 35, 6, 18, nullptr});
        else Bind({21, kSlotOutputs, {1}, 35, 6, 18, nullptr});
    }

private:
    McfRow loaded_{}, saved_{};
    bool settingsChanged_ = false;
    // Counts EN_CHANGE messages, not fields: two keystrokes in one field give 2. SettingsState
    // tests it just for nonzero.
    int editedFields_ = 0;

    bool direct() const { return ctx_.type == 5; }

    bool LoadSettings() override {
        if (isNew_) {
            // A new function starts with 25, 25 and 30, so its top value shows 30 - 25 = 5. The
            // cleared row leaves the outdoor flag off and the direct limit at 0.
            loaded_ = McfRow{};
            PutRowInt16(loaded_, 1, 25);
            PutRowInt16(loaded_, 3, 25);
            PutRowInt16(loaded_, 5, 30);
        } else if (!ReadSettingsRow(kSettingsSlot, loaded_, false)) {
            return false;
        }
        return true;
    }

    void ShowSettings() override {
        ShowWindow(GetDlgItem(dialog_, kLimitEdit), direct() ? SW_SHOW : SW_HIDE);
        ShowWindow(GetDlgItem(dialog_, kZeroStatic), direct() ? SW_HIDE : SW_SHOW);
        SetDlgItemText(dialog_, kLabelStatic, LoadMcfText(direct() ? 244 : 245).c_str());
        for (int id : {109, 110, 114}) SetDlgItemText(dialog_, id, LoadMcfText(direct() ? 294 : 293).c_str());
        CheckDlgButton(dialog_, kOutdoorCheck, loaded_.byContent[0] ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog_, kOutdoorRef), loaded_.byContent[0] != 0);
        // The row values are signed: -5 goes through UINT with its bits unchanged, and TRUE makes
        // the control show it as -5 again.
        SetDlgItemInt(dialog_, kOutdoorRef, static_cast<UINT>(RowInt16(loaded_, 1)), TRUE);
        SetDlgItemInt(dialog_, kStartEdit, static_cast<UINT>(RowInt16(loaded_, 3)), TRUE);
        SetDlgItemInt(dialog_, kStopEdit, static_cast<UINT>(RowInt16(loaded_, 5)), TRUE);
        if (direct()) SetDlgItemInt(dialog_, kLimitEdit, static_cast<UINT>(RowInt16(loaded_, 7)), TRUE);
        SetDlgItemText(dialog_, kZeroStatic, "0");
        SetDlgItemInt(dialog_, kManualValueStatic, static_cast<UINT>(manual_.value), TRUE);
        ShowTop();
        // Filling the fields above raises EN_CHANGE, which Command counts as edits. The counters
        // must be cleared last, or an untouched dialog would report changes.
        editedFields_ = 0;
        settingsChanged_ = false;
    }

    // With start 25, stop 30 and limit 40 the top is 45 for the direct type and 5 for the offset
    // type, whose limit field is hidden. The numbers come from the fields, not from loaded_, so
    // unsaved edits show.
    void ShowTop() {
        const int top = EditNumber(dialog_, kStopEdit) - EditNumber(dialog_, kStartEdit) +
                        (direct() ? EditNumber(dialog_, kLimitEdit) : 0);
        SetDlgItemInt(dialog_, kTopStatic, static_cast<UINT>(top), TRUE);
    }

    std::string ManualText(int flag, int16_t) const override { return LoadMcfText(flag ? 335 : 330); }
    void PrepareManual(ManualModeState& s) override {
        s.low = direct() ? -50 : 0;
        s.high = direct() ? 50 : 10;
        s.unit = LoadMcfText(direct() ? 294 : 293);
    }
    void ManualShown() override { SetDlgItemInt(dialog_, kManualValueStatic, static_cast<UINT>(manual_.value), TRUE); }
    std::vector<int> ViewOnlyLocked() const override {
        return {kOutdoorRef, kLimitEdit, kStartEdit, kStopEdit, kOutdoorCheck};
    }
    int SettingsState() override { return editedFields_ || settingsChanged_ ? 1 : 0; }
    // Button 17 belongs to the list of input 2 bound in the constructor; that list may stay empty
    // while the outdoor box is not ticked.
    bool MayBeEmpty(const EditorListBinding& b) const override {
        return b.button == 17 && IsDlgButtonChecked(dialog_, kOutdoorCheck) != BST_CHECKED;
    }

    bool CheckAfterLists() override {
        const int start = EditNumber(dialog_, kStartEdit), stop = EditNumber(dialog_, kStopEdit);
        if (stop <= start) {
            Message(242);
            SetFocus(GetDlgItem(dialog_, kStartEdit));
            return false;
        }
        // A difference of 10 passes; 25 to 36 gives 11 and is refused. The 10 also stands in the
        // message text, so both must change together.
        if (stop - start > 10) {
            char text[200];
            std::snprintf(text, sizeof text, "%s 10.", LoadMcfText(241).c_str());
            MessageBeep(MB_ICONEXCLAMATION);
            MessageBox(dialog_, text, LoadMcfText(128).c_str(), MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dialog_, kStopEdit));
            return false;
        }
        return true;
    }

    bool SaveSettings(int state) override {
        // A new function gets its row even when nothing was edited.
        if (!isNew_ && state != 1 && state != 3) return true;
        McfRow r{};
        // Reading the row first keeps the bytes that are not set below as they were read; for the
        // offset type that includes the value at 7.
        if (!ReadSettingsRow(kSettingsSlot, r, true)) return false;
        r.byContent[0] = IsDlgButtonChecked(dialog_, kOutdoorCheck) == BST_CHECKED ? 1 : 0;
        PutRowInt16(r, 1, EditNumber(dialog_, kOutdoorRef));
        PutRowInt16(r, 3, EditNumber(dialog_, kStartEdit));
        PutRowInt16(r, 5, EditNumber(dialog_, kStopEdit));
        if (direct()) PutRowInt16(r, 7, EditNumber(dialog_, kLimitEdit));
        if (!PutSettingsRow(r)) return false;
        saved_ = r;
        return true;
    }

    void LogChanges(int state, std::vector<McfIoChange>&, std::vector<std::string>& lines) override {
        if (state != 1 && state != 3) return;
        char line[200];
        if (loaded_.byContent[0] != saved_.byContent[0]) {
            std::snprintf(line, sizeof line, "%s  %s -> %s", LoadMcfText(1143).c_str(),
                          LoadMcfText(loaded_.byContent[0] ? 1131 : 1132).c_str(),
                          LoadMcfText(saved_.byContent[0] ? 1131 : 1132).c_str());
            lines.push_back(line);
        }
        // Pairs of text number and place in the row; the places are those SaveSettings fills.
        const std::pair<int, size_t> values[] = {{1139, 1}, {1144, 3}, {1145, 5}, {1146, 7}};
        for (const auto& [text, at] : values) {
            if (RowInt16(loaded_, at) == RowInt16(saved_, at)) continue;
            std::snprintf(line, sizeof line, "%s  %hd -> %hd", LoadMcfText(text).c_str(), RowInt16(loaded_, at),
                          RowInt16(saved_, at));
            lines.push_back(line);
        }
        // The saved row becomes the new base, so a later save logs just what changed since this
        // one.
        loaded_ = saved_;
    }

    void CancelKept() override {
        // The fields keep their texts; the top value follows when all of them are numbers.
        bool all = true;
        for (int id : {int(kOutdoorRef), int(kStartEdit), int(kStopEdit)}) {
            bool ok = false;
            EditNumber(dialog_, id, &ok);
            all = all && ok;
        }
        // The offset type hides the limit field, so its text must not keep the top value from
        // being refreshed.
        if (direct()) {
            bool ok = false;
            EditNumber(dialog_, kLimitEdit, &ok);
            all = all && ok;
        }
        if (all) ShowTop();
    }

    bool Command(int id, int code) override {
        if (id == kOutdoorCheck && code == BN_CLICKED) {
            EnableWindow(GetDlgItem(dialog_, kOutdoorRef), IsDlgButtonChecked(dialog_, kOutdoorCheck) == BST_CHECKED);
            settingsChanged_ = true;
            return true;
        }
        const bool field = id == kOutdoorRef || id == kStartEdit || id == kStopEdit || (direct() && id == kLimitEdit);
        if (field && code == EN_CHANGE) {
            ++editedFields_;
            return true;
        }
        // The top value follows when a field is left, not at each keystroke, so half-typed numbers
        // do not run through it.
        if (field && code == EN_KILLFOCUS) {
            ShowTop();
            return true;
        }
        return false;
    }
};

}  // namespace

int RunAlarmLimitEditor(HWND owner, const McfEditContext& c) { return AlarmLimitEditor(c).Run(owner); }
