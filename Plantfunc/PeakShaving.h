// Peak shaving: the settings of a peak-shaving function (settings slot 2),
// their defaults and ranges, the offset steps and the change-log lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Plantfunc.h"
#include "zrplatform/resource.h"

#pragma pack(push, 1)
// The 29 bytes from row offset 6 of settings slot 2.
struct PeakShavSettings {
    int16_t impulsesPerKwh;
    int16_t loadPeriod;          // minutes
    int16_t internalLoadPeriod;  // seconds
    int16_t peakLimit;           // kW
    int16_t maxShaveTime;        // minutes
    float thermostatOffset;      // K
    float offsetStep;            // K
    uint8_t useTariff;
    uint8_t useColdAccumulation;
    uint8_t usePeakMeter;
    float calculatedOffset;  // reported by the gateway
    float peakMeterReading;  // kWh, reported by the gateway
};
#pragma pack(pop)
static_assert(sizeof(PeakShavSettings) == 29);
static_assert(offsetof(PeakShavSettings, thermostatOffset) == 10);
static_assert(offsetof(PeakShavSettings, useTariff) == 18);
static_assert(offsetof(PeakShavSettings, calculatedOffset) == 21);

PeakShavSettings DefaultPeakShavSettings();
PeakShavSettings PeakShavSettingsOfRow(const McfRow& row);
void PutPeakShavSettings(McfRow& row, const PeakShavSettings& s);

// The editable values and their ranges (the value is required).
enum PeakShavField { kPsImpulses, kPsLoadPeriod, kPsInternalPeriod, kPsPeakLimit, kPsMaxShave, kPsOffset };
struct PeakShavRange {
    double low, high;
};
PeakShavRange PeakShavRangeOf(PeakShavField f);
// The value of an edit text: false when it is empty, not a number or out of range.
bool ParsePeakShavValue(PeakShavField f, const std::string& text, double& value);

// The texts of the offset-step list ("0.1" .. "0.5").
extern const char* const kPeakShavSteps[5];
// The list index of a step ("%.1f" compared), -1 when it is none of them.
int PeakShavStepIndex(float step);
// The step of a list index; 0.0 without a selection.
float PeakShavStepOfIndex(int index);

// The change-log lines between the settings read and saved (name first).
std::vector<std::string> PeakShavLogLines(const std::string& nameBefore, const std::string& nameAfter,
                                          const PeakShavSettings& before, const PeakShavSettings& after);

// The peak shaving editor (dialog 19).
constexpr int IDD_PEAKSHAVING = 19, IDD_PEAKSHAVING_ADVANCED = 20;
int RunPeakShavingEditor(HWND owner, const McfEditContext& c);

void AddPeakShavingResources(zrm::Resources& r);
