// The parameter picker's checks and its parameter definition loop.
#pragma once

#include <string>
#include <vector>

#include "McfEditor.h"
#include "Plantfunc.h"

struct MCPARDEF;

// What the user selected in the picker's list.
struct IoSelection {
    int automatic = 0, parameters = 0;
    bool autoInserted = false;  // an item inserted automatically (flag 0x10)
    bool undefined = false;     // an item without parameter definition (flag 0x80)
    bool withErrors = false;    // an item in state 2
};
enum : int {
    kSelectionOk = 0,
    kSelectionErrors,     // text 228
    kSelectionUndefined,  // the definitions are asked for first
    kSelectionTooMany,    // texts 231/232 with 230
    kSelectionMixed,      // text 238
    kSelectionAskAgain,   // texts 233 and 234, a question
};
// The selection against the slot's limits; `message` holds the text to show.
int CheckIoSelection(const IoSelection& selection, const McfIoRequirements& req, std::string& message);
// Whether the slot allows one item only.
bool SingleSelectionList(const McfIoRequirements& req);

short ReadParameterDefinitions(std::vector<MCPARDEF>& rows);
// Makes MCPARDEF hold exactly these rows again.
short RestoreParameterDefinitions(const std::vector<MCPARDEF>& rows);
// The definition pages with a snapshot of MCPARDEF taken before: when they
// were cancelled after a change and the user does not keep the changes, the
// rows are put back as they were. Returns the pages' result.
int RunDefineParameters(HWND owner, std::vector<WizardController>& entries, const char* gateway, uint8_t mcParType,
                        const std::vector<uint8_t>& parTypes, bool* changed);

// ---- the reference picker (dialog 6) ----
enum : int {
    IDD_SELECTIOPARM = 6,
    IDC_IO_LIST = 32,
    IDC_IO_DEFINE = 33,
    IDC_IO_DEFAULT = 46,
    IDC_IO_CUSTOM = 47,
    IDC_IO_ICON = 103,
};
// Picks references for the binding's slots from the candidates of the
// gateway's network: IDOK after the choice replaced the binding's list,
// IDCANCEL, 0 when the candidates could not be read, -1 when the choice
// does not fit the slots.
int RunSelectIoParm(HWND owner, const std::string& name, const char* gateway, int type, EditorListBinding& binding);
void AddSelectIoParmResources(zrm::Resources& r);
