// The peak shaving editor: the thermostat controllers, the settings of slot
// 2, the readings of slots 1 and 2, and the schedule references of the three
// schedule groups kept as the advanced settings hold them.
#include <cstdio>
#include <cstring>

#include "EditorFrame.h"
#include "EditCtrlEx.h"
#include "PeakShaving.h"

namespace {

enum : int {
    kImpulsesEdit = 69, kLoadPeriodEdit = 70, kPeakLimitEdit = 71, kOffsetEdit = 72,
    kNormalMeter = 73, kCalculatedOffset = 67, kPeakMeter = 68, kPeakMeterLabel = 106, kPeakMeterUnit = 107,
    kAdvanced = 64, kConsumption = 65, kLoadGraph = 1117,
};
constexpr int kEdits[4] = {kImpulsesEdit, kLoadPeriodEdit, kPeakLimitEdit, kOffsetEdit};
constexpr PeakShavField kEditFields[4] = {kPsImpulses, kPsLoadPeriod, kPsPeakLimit, kPsOffset};
// The range checks of Cancel run in this order.
constexpr int kCancelOrder[4] = {kImpulsesEdit, kPeakLimitEdit, kLoadPeriodEdit, kOffsetEdit};

std::string Text(HWND dialog, int id) {
    char t[64] = {};
    GetDlgItemText(dialog, id, t, sizeof t);
    return t;
}

class PeakShavingEditor : public McfEditorFrame {
public:
    explicit PeakShavingEditor(const McfEditContext& c) : McfEditorFrame(IDD_PEAKSHAVING, c, kManualOnOff) {
        strictManualRow_ = true;
        Bind({21, kSlotOutputs, {1}, 35, 4, 18, nullptr});
    }

private:
    PeakShavSettings before_{}, after_{};
    float normalMeter_ = 0;
    McfRefList schedules_[3];  // tariff, cold accumulation, peak period (schedule slots 1-3)
    CEditCtrlEx edits_[4];
    bool edited_ = false;
    bool hasGraph_ = false;

    bool LoadSettings() override {
        if (isNew_) {
            before_ = DefaultPeakShavSettings();
            normalMeter_ = 0;
        } else {
            McfRow one{}, two{};
            if (!ReadSettingsRow(1, one, false) || !ReadSettingsRow(2, two, false)) return false;
            std::memcpy(&normalMeter_, one.byContent + 1, 4);
            before_ = PeakShavSettingsOfRow(two);
            for (int i = 0; i < 3; ++i) {
                const uint8_t slot[4] = {static_cast<uint8_t>(i + 1), 0, 0, 0};
                if (!schedules_[i].Load(ctx_.number, kSlotSchedules, slot)) return false;
            }
        }
        after_ = before_;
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
        SetDlgItemInt(dialog_, kImpulsesEdit, static_cast<UINT>(before_.impulsesPerKwh), TRUE);
        SetDlgItemInt(dialog_, kLoadPeriodEdit, static_cast<UINT>(before_.loadPeriod), TRUE);
        SetDlgItemInt(dialog_, kPeakLimitEdit, static_cast<UINT>(before_.peakLimit), TRUE);
        const std::pair<int, float> floats[] = {{kOffsetEdit, before_.thermostatOffset},
                                                {kNormalMeter, normalMeter_},
                                                {kCalculatedOffset, before_.calculatedOffset},
                                                {kPeakMeter, before_.peakMeterReading}};
        for (const auto& [id, v] : floats) {
            char t[32];
            std::snprintf(t, sizeof t, "%.2f", v);
            SetDlgItemText(dialog_, id, t);
        }
        ShowPeakMeter(before_.usePeakMeter != 0);
        EnableWindow(GetDlgItem(dialog_, kConsumption), hasGraph_);
        EnableWindow(GetDlgItem(dialog_, kLoadGraph), hasGraph_);
        edited_ = false;
    }

    void ShowPeakMeter(bool on) {
        for (int id : {kPeakMeter, kPeakMeterLabel, kPeakMeterUnit}) ShowWindow(GetDlgItem(dialog_, id), on ? SW_SHOW : SW_HIDE);
    }

    std::vector<int> ViewOnlyLocked() const override { return {kImpulsesEdit, kLoadPeriodEdit, kPeakLimitEdit, kOffsetEdit}; }

    int SettingsState() override { return edited_ ? 1 : 0; }

    // The range check of an edit; false shows its message and focuses it.
    bool Valid(int id) {
        for (int i = 0; i < 4; ++i)
            if (kEdits[i] == id) return edits_[i].ValidateData();
        return true;
    }

    bool CheckBeforeLists() override {
        for (int id : kEdits)
            if (!Valid(id)) return false;
        return true;
    }

    bool SaveSettings(int state) override {
        if (!isNew_ && !(state & 1)) return SaveSchedules();
        McfRow r{};
        if (!ReadSettingsRow(2, r, true)) return false;
        double v = 0;
        PeakShavSettings s = PeakShavSettingsOfRow(r);
        if (isNew_) s = before_;
        s.impulsesPerKwh = static_cast<int16_t>(EditNumber(dialog_, kImpulsesEdit));
        s.loadPeriod = static_cast<int16_t>(EditNumber(dialog_, kLoadPeriodEdit));
        s.peakLimit = static_cast<int16_t>(EditNumber(dialog_, kPeakLimitEdit));
        s.thermostatOffset = ParsePeakShavValue(kPsOffset, Text(dialog_, kOffsetEdit), v) ? static_cast<float>(v) : 0.0f;
        // The advanced values as committed.
        s.internalLoadPeriod = before_.internalLoadPeriod;
        s.maxShaveTime = before_.maxShaveTime;
        s.offsetStep = before_.offsetStep;
        s.useTariff = before_.useTariff;
        s.useColdAccumulation = before_.useColdAccumulation;
        s.usePeakMeter = before_.usePeakMeter;
        PutPeakShavSettings(r, s);
        if (!PutSettingsRow(r)) return false;
        after_ = s;
        return SaveSchedules();
    }

    bool SaveSchedules() {
        for (int i = 0; i < 3; ++i) {
            const uint8_t slot[4] = {static_cast<uint8_t>(i + 1), 0, 0, 0};
            if (!schedules_[i].Save(ctx_.number, kSlotSchedules, slot)) return false;
        }
        return true;
    }

    void LogChanges(int, std::vector<McfIoChange>&, std::vector<std::string>& lines) override {
        const std::vector<std::string> more = PeakShavLogLines("", "", before_, after_);
        lines.insert(lines.end(), more.begin(), more.end());
    }

    bool Command(int id, int code) override {
        for (int e : kEdits)
            if (id == e && code == EN_CHANGE) {
                edited_ = true;
                return true;
            }
        return id == kAdvanced || id == kConsumption || id == kLoadGraph;
    }

    void CancelKept() override {
        for (int id : kCancelOrder)
            if (!Valid(id)) return;
    }
};

}  // namespace

int RunPeakShavingEditor(HWND owner, const McfEditContext& c) { return PeakShavingEditor(c).Run(owner); }
