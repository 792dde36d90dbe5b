// The suction-pressure optimiser (function type 8): its settings row, the
// evaporator and compressor lists, the change-log lines and the editor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MultiParamList.h"
#include "Plantfunc.h"
#include "zrplatform/resource.h"

constexpr uint8_t kOptimiserFunctionType = 8;
constexpr int kMaxEvaporators = 60;

// The editor's values of settings slot 1 (SuctionControlSlot1).
struct OptimiserSettings {
    int offsetDisable = 0;
    float actualOffset = 10.0f;  // K, reported by the gateway
    int alarmEnable = 0;
    int16_t alarmDelay = 240;
    int16_t period = 20;   // minutes
    int16_t filter = 900;
    float kp = 1.0f;
    float tn = 900.0f;
    int commOption = 0;  // 255: not offered by the gateway
    uint8_t compressorSection = 0;
};
// Reads the fields of the row (period = offset 6 / 60, the offset rounded to one decimal).
OptimiserSettings OptimiserSettingsOfRow(const McfRow& row);
// Writes the editor's fields; the reported offset is left as the row holds it.
void PutOptimiserSettings(McfRow& row, const OptimiserSettings& s, uint8_t compressorSection);

// The evaporators (inputs, list kind 1).
class CEvaporatorList : public CMultiParmList {
public:
    CEvaporatorList();
    int LoadFromMcdef(const char* network, uint8_t number, uint8_t slotType) override;
    // Mode 1: the loop rows; mode 4: the evaporator rows of settings slot 2 (20 entries a row).
    int SaveToMcdef(int type, uint8_t number, uint8_t mode) override;
};

// The compressor (outputs, list kind 2).
class CCompList : public CMultiParmList {
public:
    CCompList();
    // Mode 1: the loop rows and the letter; mode 2: the output reference.
    int LoadFromMcdef(const char* network, uint8_t number, uint8_t mode) override;
    // Mode 1: the loop rows; mode 2: the output rows (slot 1, and slot 2 where ZrcType.ini names "Output2").
    int SaveToMcdef(int type, uint8_t number, uint8_t mode) override;
};

// The change-log lines of an edit (name, offset disable, alarm, delay, advanced, defrost delays).
struct OptimiserLogInput {
    std::string nameAtStart, nameSaved;
    OptimiserSettings before, after;
    bool advancedChanged = false, delaysChanged = false;
};
std::vector<std::string> OptimiserLogLines(const OptimiserLogInput& in);

// The advanced settings (dialog 166): the text of an edit read as a value, and its range.
struct OptimiserAdvancedValues {
    int readOnly = 0;
    int16_t period = 20, filter = 900, alarmDelay = 240;
    float kp = 1.0f, tn = 900.0f;
    int alarmEnable = 0, commOption = 0, optionAvailable = 1;
};

enum : int {
    IDD_OPTIMISER = 158,
    IDD_OPTIMISER_EVAPORATORS = 159,
    IDD_OPTIMISER_COMPRESSOR = 160,
    IDD_OPTIMISER_ADVANCED = 166,
};
int RunOptimiserEditor(HWND owner, const McfEditContext& c);
// The pickers: IDOK with the chosen entries in `list` (RestoreSelection done by the caller).
int RunOptimiserPicker(HWND owner, int dialogId, const char* gateway, uint8_t number, const std::string& name,
                       CMultiParmList& editorList, CMultiParmList& picked);
int RunOptimiserAdvanced(HWND owner, OptimiserAdvancedValues& v);

void AddOptimiserResources(zrm::Resources& r);
