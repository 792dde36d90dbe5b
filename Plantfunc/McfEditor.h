// The function editors: the frame every classic editor shares (opening
// context, header row, reference lists, change state, checks, save, download
// and log, cancel question, manual mode), the editors themselves and the
// manual-mode dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Plantfunc.h"
#include "zrplatform/resource.h"

// ---- editor result codes (besides IDOK and IDCANCEL) ----
constexpr int kEditorRefused = -1;   // refused by the gateway, or closed after a line failure
constexpr int kEditorDbFailure = -2;  // database or event-log failure

// ---- dialog numbers ----
enum : int {
    IDD_ALARMLIMIT = 5,
    IDD_MANUAL_DAYNIGHT = 11,
    IDD_MANUAL_ONOFF = 12,
    IDD_MANUAL_VALUE = 13,
    IDD_ZRCON = 14,
    IDD_DAYNIGHT = 17,
    IDD_DEFROST = 30,
    IDD_DEFROSTSCHEDULE = 31,
    IDD_MANUAL_DEFROST = 156,
    IDD_DEFROSTDELAY = 162,
};
// Controls every classic editor has.
enum : int {
    IDC_ED_NAME = 15,
    IDC_ED_MANUALSTATE = 53,
    IDC_ED_NUMBER = 54,
    IDC_ED_MANUAL = 52,
};

// ---- reference lists of a function (MCDEF rows of one slot type) ----
// A list box over the rows of some slots of one slot type; the rows are the
// list's content, the box shows one line per row.
class McfRefList {
public:
    HWND box = nullptr;
    std::vector<McfRow> rows;
    bool modified = false;
    uint8_t slot = 0;  // the first slot the list was loaded from (a picker's rows go there)

    // Fills the list from MCDEF; false after a reported read failure.
    bool Load(uint8_t number, uint8_t slotType, const uint8_t* slots);
    // Replaces the function's rows of these slots by the list's rows.
    bool Save(uint8_t number, uint8_t slotType, const uint8_t* slots) const;
    // False when any row carries a conflict mark other than "unit missing".
    bool HasNoConflict() const;
    // Replaces the content (a picker's choice) and marks the list modified.
    void Replace(std::vector<McfRow> chosen);
    void Refill() const;
    void ReloadTextMode() const { Refill(); }
    bool Empty() const { return rows.empty(); }
};

// One reference list of an editor: its slots, the group box that names it
// and its picker button.
struct EditorListBinding {
    int listId;
    uint8_t slotType;
    uint8_t slots[4];
    int groupBox;
    int icon;
    int button;
    McfRefList* list;
};

// The pickers (reference picker and schedule picker) are run through hooks:
// they receive the caller's binding row (or schedule list) and replace its
// content. Without a hook the picker buttons do nothing.
using McfReferencePicker = void (*)(HWND owner, const std::string& title, const char* gateway, int type,
                                    EditorListBinding& binding);
using McfSchedulePicker = void (*)(HWND owner, const std::string& title, int type, const char* gateway,
                                   McfRefList& list, uint8_t number, int maxRefs);
extern McfReferencePicker g_ReferencePicker;
extern McfSchedulePicker g_SchedulePicker;
// The schedule picker told also the memory the function being created will
// take (0 for an existing function); editors that know it prefer this hook.
using McfSchedulePickerEx = void (*)(HWND owner, const std::string& title, int type, const char* gateway,
                                     McfRefList& list, uint8_t number, uint8_t pendingMemory, int maxRefs);
extern McfSchedulePickerEx g_SchedulePickerEx;

// ---- event log of changes ----
// Kinds: 1 input, 2 output, 3 schedule; one caption each.
struct McfIoChange {
    int kind;
    std::string caption;
};
bool LogMcfIoChanges(const char* gateway, const std::string& function, const std::vector<McfIoChange>& changes);
bool LogMcfChanges(const char* gateway, const std::string& function, const std::vector<std::string>& lines);

// ---- manual mode ----
enum McfManualKind : int { kManualOnOff, kManualDayNight, kManualValue, kManualDefrost };
constexpr uint8_t kParOnOff = 0xF8, kParValue = 0xF9;
struct ManualModeState {
    uint8_t number = 0;
    uint8_t parType = kParOnOff;
    int flagAtStart = 0;
    int16_t valueAtStart = 0;
    int flag = 0;
    int16_t value = 0;
    // CManualModeTempValue: the range and the unit text the caller sets.
    int low = 0, high = 0;
    std::string unit;
};
uint8_t ManualParType(int kind);
// Reads ManualModeRow: false after a reported failure; a missing row gives 0/0.
bool ReadManualMode(ManualModeState& s);
// Writes the manual bit of the header row and ManualModeRow in one transaction.
bool WriteManualMode(uint8_t number, uint8_t parType, int16_t value, int flag);
bool RestoreManualMode(const ManualModeState& s);
// The log lines of a manual change of that kind.
std::vector<std::string> ManualModeLogLines(int kind, const ManualModeState& s);
bool LogManualModeChange(int kind, const ManualModeState& s, const char* gateway, const std::string& name);
// Runs the manual dialog of the kind: IDOK after a write, IDCANCEL, -1 on failure.
int RunManualModeDialog(HWND owner, int kind, ManualModeState& s);

// ---- the editors ----
int RunZrcOnEditor(HWND owner, const McfEditContext& c);
int RunAlarmLimitEditor(HWND owner, const McfEditContext& c);
int RunDayNightEditor(HWND owner, const McfEditContext& c);
int RunDefrostEditor(HWND owner, const McfEditContext& c);
// The editor of the context's type (types 1, 2, 3, 5, 6, 7); IDCANCEL for others.
int RunFunctionEditor(HWND owner, const McfEditContext& c);

// The defrost schedule (55 bytes: 24 start times, 7 weekday schedules).
#pragma pack(push, 1)
struct DefrostSchedule {
    int16_t times[24];
    uint8_t weekdays[7];
};
#pragma pack(pop)
static_assert(sizeof(DefrostSchedule) == 55);
// "Auto Set" of one schedule: n defrosts from first to last (minutes).
void AutoSetDefrosts(int16_t* slots8, int n, int first, int last);
// The defrost delay dialog; false after Cancel.
bool RunDefrostDelay(HWND owner, int& minutes);

// ---- parameter definition pages ----
enum : int { IDD_SELECTPARDEFTYPE = 7, IDD_DEFINEPARAMETERS = 8, IDD_PARAMNOTDEFINED = 9 };
#pragma pack(push, 1)
// One distinct controller of a picker's choice.
struct WizardController {
    int32_t notDefined;  // 0: a definition exists ("+"), 1: none ("-")
    char node[4];
    char idCode[17];
    char typeId[14];
    char desId[14];
};
#pragma pack(pop)
static_assert(sizeof(WizardController) == 53);
// Runs the pages in their order: 39 (Finish) after the first page's Finish,
// IDCANCEL, or -1 after a database failure.
int RunParamDefWizard(HWND owner, std::vector<WizardController>& entries, const char* gateway, uint8_t mcParType,
                      const std::vector<uint8_t>& parTypes);

void AddEditorResources(zrm::Resources& r);
