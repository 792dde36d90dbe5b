// The peak shaving editor: the thermostat controllers, the settings of slot
// 2, the readings of slots 1 and 2, and the schedule references of the three
// schedule groups kept as the advanced settings hold them.
#include <cstdio>
#include <cstring>

#include "EditorFrame.h"
#include "EditCtrlEx.h"
#include "PeakGraph.h"
#include "PeakShaving.h"

namespace {

enum : int {
    kImpulsesEdit = 69, kLoadPeriodEdit = 70, kPeakLimitEdit = 71, kOffsetEdit = 72,
    kNormalMeter = 73, kCalculatedOffset = 67, kPeakMeter = 68, kPeakMeterLabel = 106, kPeakMeterUnit = 107,
    kAdvanced = 64, kConsumption = 65, kLoadGraph = 1117,
};
// Runs parallel to kEditFields and edits_: the same index names the control, its range and its
// subclassed edit, so a change of order must be made in both tables.
constexpr int kEdits[4] = {kImpulsesEdit, kLoadPeriodEdit, kPeakLimitEdit, kOffsetEdit};
constexpr PeakShavField kEditFields[4] = {kPsImpulses, kPsLoadPeriod, kPsPeakLimit, kPsOffset};
// The range checks of Cancel run in this order.
constexpr int kCancelOrder[4] = {kImpulsesEdit, kPeakLimitEdit, kLoadPeriodEdit, kOffsetEdit};

// Takes at most 63 characters, and a longer text is cut. A control without text gives an empty
// string.
std::string Text(HWND dialog, int id) {
    char t[64] = {};
    GetDlgItemText(dialog, id, t, sizeof t);
    return t;
}

// Two dialogs share this object: the main one, and an advanced one that is created once and then
// shown and hidden. Values pass through stages. LoadSettings fills before_, committed_ and
// committedLists_ from the tables, ShowAdvanced copies the committed state into the advanced
// controls, and AdvancedOk copies it back into memory. Only SaveSettings writes to the tables, so
// accepting the advanced dialog stores nothing by itself.
class PeakShavingEditor : public McfEditorFrame {
public:
    explicit PeakShavingEditor(const McfEditContext& c) : McfEditorFrame(IDD_PEAKSHAVING, c, kManualOnOff) {
        strictManualRow_ = true;
        Bind({21, kSlotOutputs, {1}, 35, 4, 18, nullptr});
    }

private:
    // before_ stays as loaded, and after_ differs from it only once SaveSettings has stored a row.
    // LogChanges compares the two, so a save that skips the settings row gives two equal records.
    PeakShavSettings before_{}, after_{};
    float normalMeter_ = 0;
    McfRefList committedLists_[3];  // tariff, cold accumulation, peak period (schedule slots 1-3)
    CEditCtrlEx edits_[4];
    bool edited_ = false;
    bool hasGraph_ = false;
    // The advanced dialog: committed values live in before_/committed_, the
    // visible lists are working copies refreshed each time it is shown.
    HWND advanced_ = nullptr;
    // Whole record, but only the six advanced fields are changed by AdvancedOk and taken over by
    // SaveSettings. The other fields keep their loaded values.
    PeakShavSettings committed_{};
    McfRefList visible_[3];
    // Bit 1 stands for changed settings, bit 2 for changed schedule references. The bits add up
    // over several openings of the advanced dialog and are not cleared here.
    int advState_ = 0;
    // The step selected when the advanced dialog was last shown. AdvancedState compares the
    // current selection with it.
    int stepIndex_ = -1;
    bool advEdited_ = false;
    bool scheduleChanged_[3] = {};
    // These four tables share the group index. Index 0 has caption 36, check box 81, list 22 and
    // button 16, and its references are in schedule slot 1, the index plus one.
    static constexpr int kGroups[3] = {36, 37, 112};
    static constexpr int kChecks[3] = {81, 82, 83};
    static constexpr int kVisible[3] = {22, 20, 76};
    static constexpr int kButtons[3] = {16, 17, 80};

    bool LoadSettings() override {
        if (isNew_) {
            before_ = DefaultPeakShavSettings();
            normalMeter_ = 0;
        } else {
            McfRow one{}, two{};
            if (!ReadSettingsRow(1, one, false) || !ReadSettingsRow(2, two, false)) return false;
            // The reading starts at the second content byte, which need not be aligned for a
            // float, so it is copied bytewise.
            std::memcpy(&normalMeter_, one.byContent + 1, 4);
            before_ = PeakShavSettingsOfRow(two);
            for (int i = 0; i < 3; ++i) {
                // Only the first byte names the slot: group 0 loads with {1, 0, 0, 0}, group 2
                // with {3, 0, 0, 0}.
                const uint8_t slot[4] = {static_cast<uint8_t>(i + 1), 0, 0, 0};
                if (!committedLists_[i].Load(ctx_.number, kSlotSchedules, slot)) return false;
            }
        }
        after_ = committed_ = before_;
        // The object goes along as the creation parameter so that AdvancedProc can find it again.
        // The main dialog is the owner.
        advanced_ = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_PEAKSHAVING_ADVANCED), dialog_, AdvancedProc,
                                      reinterpret_cast<LPARAM>(this));
        if (!advanced_) return false;
        // The list controls belong to the advanced dialog, so their handles can be fetched only
        // after it has been created.
        for (int i = 0; i < 3; ++i) {
            visible_[i].box = GetDlgItem(advanced_, kVisible[i]);
            visible_[i].slot = static_cast<uint8_t>(i + 1);  // tariff, cold accumulation, peak period
        }
        HWND steps = GetDlgItem(advanced_, 78);
        // The texts are added in table order, so that a combo position equals the index used by
        // PeakShavStepIndex and PeakShavStepOfIndex.
        for (const char* t : kPeakShavSteps) SendMessage(steps, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        // IDCANCEL is not among the disabled controls, so a view-only user can still close the
        // dialog.
        if (ctx_.viewOnly)
            for (int id : {77, 79, 78, 81, 82, 83, IDOK, 16, 17, 80}) EnableWindow(GetDlgItem(advanced_, id), FALSE);
        // Only the existence of settings slot 3 matters here; the row's content is not used. A new
        // function is not looked up and gets no graph.
        McfRow graph{};
        hasGraph_ = !isNew_ && ReadMcfRow(ctx_.number, kSlotSettings, 3, 0, graph, DbOpGetEqual) == 0;
        return true;
    }

    void ShowSettings() override {
        for (int i = 0; i < 4; ++i) {
            edits_[i].SubclassWindow(GetDlgItem(dialog_, kEdits[i]));
            const PeakShavRange r = PeakShavRangeOf(kEditFields[i]);
            if (kEditFields[i] == kPsOffset)
                edits_[i].SetNumRange(static_cast<float>(r.low), static_cast<float>(r.high), true, false);
            else edits_[i].SetNumRange(static_cast<int>(r.low), static_cast<int>(r.high), true, false);
        }
        // The cast to UINT extends the sign, and TRUE makes the call read it as signed, so a
        // negative value would appear with its minus sign.
        SetDlgItemInt(dialog_, kImpulsesEdit, static_cast<UINT>(before_.impulsesPerKwh), TRUE);
        SetDlgItemInt(dialog_, kLoadPeriodEdit, static_cast<UINT>(before_.loadPeriod), TRUE);
        SetDlgItemInt(dialog_, kPeakLimitEdit, static_cast<UINT>(before_.peakLimit), TRUE);
        const std::pair<int, float> floats[] = {{kOffsetEdit, +before_.thermostatOffset},  // packed: by value
                                                {kNormalMeter, normalMeter_},
                                                {kCalculatedOffset, +before_.calculatedOffset},
                                                {kPeakMeter, +before_.peakMeterReading}};
        for (const auto& [id, v] : floats) {
            char t[32];
            std::snprintf(t, sizeof t, "%.2f", v);
            SetDlgItemText(dialog_, id, t);
        }
        ShowPeakMeter(before_.usePeakMeter != 0);
        EnableWindow(GetDlgItem(dialog_, kConsumption), hasGraph_);
        EnableWindow(GetDlgItem(dialog_, kLoadGraph), hasGraph_);
        // Must stay last: filling the edits sends EN_CHANGE, which Command takes for a user's
        // edit.
        edited_ = false;
    }

    void ShowPeakMeter(bool on) {
        for (int id : {kPeakMeter, kPeakMeterLabel, kPeakMeterUnit}) ShowWindow(GetDlgItem(dialog_, id), on ? SW_SHOW : SW_HIDE);
    }

    std::vector<int> ViewOnlyLocked() const override { return {kImpulsesEdit, kLoadPeriodEdit, kPeakLimitEdit, kOffsetEdit}; }

    // Merges the main edits with what the advanced dialog committed. With edited_ false and
    // advState_ 3 the result is 3; with edited_ true and advState_ 2 it is also 3.
    int SettingsState() override {
        return ((edited_ || (advState_ & 1)) ? 1 : 0) | (advState_ & 2);
    }

    // The range check of an edit; false shows its message and focuses it.
    bool Valid(int id) {
        for (int i = 0; i < 4; ++i)
            if (kEdits[i] == id) return edits_[i].ValidateData();
        // An id outside kEdits has no range and counts as valid.
        return true;
    }

    bool CheckBeforeLists() override {
        for (int id : kEdits)
            if (!Valid(id)) return false;
        return true;
    }

    bool SaveSettings(int state) override {
        // Without bit 1 an existing function keeps its settings row untouched and only the
        // schedule lists are saved. A new function needs the row in any case.
        if (!isNew_ && !(state & 1)) return SaveSchedules();
        McfRow r{};
        if (!ReadSettingsRow(2, r, true)) return false;
        double v = 0;
        // Starting from the row as it is now keeps the two values reported by the gateway, which
        // are not edited here. A new function starts from the defaults in before_ instead.
        PeakShavSettings s = PeakShavSettingsOfRow(r);
        if (isNew_) s = before_;
        s.impulsesPerKwh = static_cast<int16_t>(EditNumber(dialog_, kImpulsesEdit));
        s.loadPeriod = static_cast<int16_t>(EditNumber(dialog_, kLoadPeriodEdit));
        s.peakLimit = static_cast<int16_t>(EditNumber(dialog_, kPeakLimitEdit));
        // An offset text that cannot be parsed or is out of range is stored as 0.0.
        s.thermostatOffset = ParsePeakShavValue(kPsOffset, Text(dialog_, kOffsetEdit), v) ? static_cast<float>(v) : 0.0f;
        // The advanced values as committed.
        s.internalLoadPeriod = committed_.internalLoadPeriod;
        s.maxShaveTime = committed_.maxShaveTime;
        s.offsetStep = committed_.offsetStep;
        s.useTariff = committed_.useTariff;
        s.useColdAccumulation = committed_.useColdAccumulation;
        s.usePeakMeter = committed_.usePeakMeter;
        PutPeakShavSettings(r, s);
        if (!PutSettingsRow(r)) return false;
        // Set only after the row has been stored, so the log lines describe values that reached
        // the table.
        after_ = s;
        return SaveSchedules();
    }

    // Saves all three groups, changed or not, and stops at the first failure; groups before it
    // have been saved by then.
    bool SaveSchedules() {
        for (int i = 0; i < 3; ++i) {
            const uint8_t slot[4] = {static_cast<uint8_t>(i + 1), 0, 0, 0};
            if (!committedLists_[i].Save(ctx_.number, kSlotSchedules, slot)) return false;
        }
        return true;
    }

    void LogChanges(int, std::vector<McfIoChange>& io, std::vector<std::string>& lines) override {
        // Reports a schedule group under its caption in the advanced dialog, and only when
        // AdvancedOk took over a modified list.
        for (int i = 0; i < 3; ++i)
            if (scheduleChanged_[i]) io.push_back({3, AdvancedCaption(kGroups[i])});
        const std::vector<std::string> more = PeakShavLogLines("", "", before_, after_);
        lines.insert(lines.end(), more.begin(), more.end());
    }

    bool Command(int id, int code) override {
        for (int e : kEdits)
            if (id == e && code == EN_CHANGE) {
                edited_ = true;
                return true;
            }
        if (id == kAdvanced && code == BN_CLICKED) {
            ShowAdvanced();
            return true;
        }
        if ((id == kConsumption || id == kLoadGraph) && code == BN_CLICKED) {
            RunPeakShavingGraph(dialog_, ctx_.gateway, ctx_.number, ctx_.type, Name(), id);
            return true;
        }
        // Other notifications of the two graph buttons are claimed here as well, not only clicks.
        return id == kConsumption || id == kLoadGraph;
    }

    std::string AdvancedCaption(int id) const {
        char t[80] = {};
        GetDlgItemText(advanced_, id, t, sizeof t);
        return t;
    }

    // Rebuilds each control from the committed state, which also drops whatever an earlier
    // cancelled visit left in the working lists.
    void ShowAdvanced() {
        std::string type;
        GetMcfTypeName(ctx_.type, type);
        SetWindowText(advanced_, (LoadMcfText(129) + " - " + type + ", Advanced").c_str());
        SetDlgItemInt(advanced_, 77, static_cast<UINT>(committed_.maxShaveTime), TRUE);
        SetDlgItemInt(advanced_, 79, static_cast<UINT>(committed_.internalLoadPeriod), TRUE);
        // A stored step outside the list gives -1, and CB_SETCURSEL with -1 clears the selection.
        stepIndex_ = PeakShavStepIndex(committed_.offsetStep);
        SendDlgItemMessage(advanced_, 78, CB_SETCURSEL, static_cast<WPARAM>(stepIndex_), 0);
        const uint8_t on[3] = {committed_.useTariff, committed_.useColdAccumulation, committed_.usePeakMeter};
        for (int i = 0; i < 3; ++i) {
            CheckDlgButton(advanced_, kChecks[i], on[i] ? BST_CHECKED : BST_UNCHECKED);
            visible_[i].rows = committedLists_[i].rows;
            visible_[i].modified = false;
            visible_[i].Refill();
        }
        // Reset after the two numbers are filled in, because setting them sends EN_CHANGE and
        // AdvancedProc would count that as an edit.
        advEdited_ = false;
        ShowWindow(advanced_, SW_SHOW);
        // Disabling the owner makes this modeless dialog behave like a modal one until
        // HideAdvanced.
        EnableWindow(dialog_, FALSE);
    }

    // Compares the controls with the committed state and answers in the bits of advState_. A
    // toggled check box together with a modified list gives 3, an untouched dialog 0.
    int AdvancedState() const {
        int state = advEdited_ ? 1 : 0;
        // With nothing selected CB_GETCURSEL returns CB_ERR, which is -1 and equals a stepIndex_
        // of -1, so an unlisted step alone is not a change.
        if (static_cast<int>(SendDlgItemMessage(advanced_, 78, CB_GETCURSEL, 0, 0)) != stepIndex_) state |= 1;
        const uint8_t on[3] = {committed_.useTariff, committed_.useColdAccumulation, committed_.usePeakMeter};
        for (int i = 0; i < 3; ++i) {
            if ((IsDlgButtonChecked(advanced_, kChecks[i]) == BST_CHECKED) != (on[i] != 0)) state |= 1;
            if (visible_[i].modified) state |= 2;
        }
        return state;
    }

    void HideAdvanced() {
        // The owner must be enabled before the dialog is hidden; otherwise Windows could not
        // activate it and might bring another window forward.
        EnableWindow(dialog_, TRUE);
        ShowWindow(advanced_, SW_HIDE);
    }

    // Checks all three groups before it commits anything, so a refusal leaves the committed state
    // as it was and the dialog open, with the focus on the button of the group at fault.
    void AdvancedOk() {
        for (int i = 0; i < 3; ++i) {
            HWND button = GetDlgItem(advanced_, kButtons[i]);
            // A group that is switched on needs at least one schedule; one that is switched off
            // may be empty, but its list is still checked for conflicts.
            if (IsDlgButtonChecked(advanced_, kChecks[i]) == BST_CHECKED && visible_[i].Empty()) {
                McfMessageBox(254, MB_OK | MB_ICONWARNING);
                SetFocus(button);
                return;
            }
            if (!visible_[i].HasNoConflict()) {
                char line[300];
                std::snprintf(line, sizeof line, "%s '%s'.", LoadMcfText(255).c_str(),
                              AdvancedCaption(kGroups[i]).c_str());
                MessageBeep(MB_ICONEXCLAMATION);
                MessageBox(advanced_, line, LoadMcfText(128).c_str(), MB_OK | MB_ICONWARNING);
                SetFocus(button);
                return;
            }
        }
        // Must run before the assignments below: AdvancedState compares with committed_, and
        // afterwards a toggled check box would no longer show as a change.
        advState_ |= AdvancedState();
        committed_.maxShaveTime = static_cast<int16_t>(EditNumber(advanced_, 77));
        committed_.internalLoadPeriod = static_cast<int16_t>(EditNumber(advanced_, 79));
        committed_.offsetStep =
            PeakShavStepOfIndex(static_cast<int>(SendDlgItemMessage(advanced_, 78, CB_GETCURSEL, 0, 0)));
        uint8_t* on[3] = {&committed_.useTariff, &committed_.useColdAccumulation, &committed_.usePeakMeter};
        for (int i = 0; i < 3; ++i) {
            *on[i] = IsDlgButtonChecked(advanced_, kChecks[i]) == BST_CHECKED ? 1 : 0;
            // Unmodified groups keep their committed rows and are not marked for the log.
            if (visible_[i].modified) {
                // The group's references live in its own schedule slot,
                // whatever slot the picker gave them.
                committedLists_[i].rows = visible_[i].rows;
                for (McfRow& r : committedLists_[i].rows) r.bySlotNo = static_cast<uint8_t>(i + 1);
                scheduleChanged_[i] = true;
            }
        }
        // The peak meter reading in the main dialog follows the check box only once it is
        // committed, not while it is being clicked.
        ShowPeakMeter(committed_.usePeakMeter != 0);
        HideAdvanced();
    }

    void AdvancedCancel() {
        // Nothing changed, so the dialog closes without a question.
        if (AdvancedState() == 0) return HideAdvanced();
        const int answer = McfMessageBox(243, MB_YESNOCANCEL | MB_ICONQUESTION);
        // Yes goes through the same checks as OK and may leave the dialog open. The Cancel answer
        // matches neither branch, so editing goes on.
        if (answer == IDYES) AdvancedOk();
        else if (answer == IDNO) HideAdvanced();
    }

    // The picker works on the visible list, so its result counts only after AdvancedOk.
    void PickSchedules(int i) {
        const std::string title = AdvancedCaption(kGroups[i]);
        const int maxRefs = GetMcfTypeMaxRefs(ctx_.type, 1);
        // A function being created still has to find room in the gateway.
        const auto pending = static_cast<uint8_t>(isNew_ ? GetMcfTypeSetupSize(ctx_.type) & 0xFF : 0);
        // The extended hook is preferred because it also takes the pending size. With neither hook
        // set the button does nothing.
        if (g_SchedulePickerEx)
            g_SchedulePickerEx(advanced_, title, ctx_.type, ctx_.gateway, visible_[i], ctx_.number, pending, maxRefs);
        else if (g_SchedulePicker)
            g_SchedulePicker(advanced_, title, ctx_.type, ctx_.gateway, visible_[i], ctx_.number, maxRefs);
    }

    static INT_PTR CALLBACK AdvancedProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_INITDIALOG) {
            SetWindowLongPtr(h, DWLP_USER, lParam);
            return TRUE;
        }
        // Messages that arrive before WM_INITDIALOG find no stored pointer and are left to the
        // default handling.
        auto* self = reinterpret_cast<PeakShavingEditor*>(GetWindowLongPtr(h, DWLP_USER));
        if (!self || msg != WM_COMMAND) return FALSE;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if ((id == 77 || id == 79) && code == EN_CHANGE) self->advEdited_ = true;
        else if (id == IDOK) self->AdvancedOk();
        else if (id == IDCANCEL) self->AdvancedCancel();
        else
            for (int i = 0; i < 3; ++i)
                if (id == kButtons[i]) self->PickSchedules(i);
        return TRUE;
    }

    // Stops at the first edit that fails, so at most one range message appears.
    void CancelKept() override {
        for (int id : kCancelOrder)
            if (!Valid(id)) return;
    }
};

}  // namespace

// The editor is a temporary that lives until Run has returned, which keeps the pointer held by the
// advanced dialog valid during the run.
int RunPeakShavingEditor(HWND owner, const McfEditContext& c) { return PeakShavingEditor(c).Run(owner); }
