// The parameter picker's checks and its definition loop: the choice held
// against the type's limits, and parameter definitions made on the way,
// undone when the user does not keep them.
#include <cstdio>
#include <cstring>

#include "MCPARDEF.h"
#include "ParamPicker.h"
#include "ZR32.h"

int CheckIoSelection(const IoSelection& s, const McfIoRequirements& req, std::string& message) {
    message.clear();
    char text[300];
    if (s.withErrors) {
        message = LoadMcfText(228);
        return kSelectionErrors;
    }
    if (s.undefined) return kSelectionUndefined;
    if (s.automatic > req.maxAutoRefs) {
        std::snprintf(text, sizeof text, "%s %d.%s %d", LoadMcfText(231).c_str(), s.automatic, LoadMcfText(230).c_str(),
                      req.maxAutoRefs);
        message = text;
        return kSelectionTooMany;
    }
    if (s.parameters > req.maxParamRefs) {
        std::snprintf(text, sizeof text, "%s %d. %s %d", LoadMcfText(232).c_str(), s.parameters,
                      LoadMcfText(230).c_str(), req.maxParamRefs);
        message = text;
        return kSelectionTooMany;
    }
    if (req.exclusive && s.automatic > 0 && s.parameters > 0) {
        message = LoadMcfText(238);
        return kSelectionMixed;
    }
    if (s.autoInserted) {
        message = LoadMcfText(233) + "\n" + LoadMcfText(234);
        return kSelectionAskAgain;
    }
    return kSelectionOk;
}

bool SingleSelectionList(const McfIoRequirements& r) {
    return (r.exclusive && (r.maxAutoRefs == 1 || r.maxParamRefs == 1)) ||
           (r.maxParamRefs == 1 && r.maxAutoRefs == 0) || (r.maxParamRefs == 0 && r.maxAutoRefs == 1);
}

short ReadParameterDefinitions(std::vector<MCPARDEF>& rows) {
    rows.clear();
    MCPARDEF r{};
    char key[26] = {};
    short st = DbGetC("MCPARDEF", 0, key, sizeof key, &r, sizeof r, DbOpGetFirst, 0);
    while (st == 0) {
        rows.push_back(r);
        st = DbGetC("MCPARDEF", 0, key, sizeof key, &r, sizeof r, DbOpGetNext, 0);
    }
    return st == 9 || st == 4 ? 0 : st;
}

short RestoreParameterDefinitions(const std::vector<MCPARDEF>& rows) {
    MCPARDEF r{};
    char key[26] = {};
    short st;
    while ((st = DbGetC("MCPARDEF", 0, key, sizeof key, &r, sizeof r, DbOpGetFirst, 0)) == 0)
        if ((st = DbDeleteC("MCPARDEF", 0)) != 0) return st;
    if (st != 9 && st != 4) return st;
    for (MCPARDEF row : rows)
        if ((st = DbInsertC("MCPARDEF", 0, &row, sizeof row)) != 0) return st;
    return 0;
}

static bool SameDefinitions(const std::vector<MCPARDEF>& a, const std::vector<MCPARDEF>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

int RunDefineParameters(HWND owner, std::vector<WizardController>& entries, const char* gateway, uint8_t mcParType,
                        const std::vector<uint8_t>& parTypes, bool* changed) {
    std::vector<MCPARDEF> before, after;
    if (const short st = ReadParameterDefinitions(before); st != 0) {
        ReportDbError("MCPARDEF", st);
        return -1;
    }
    const int result = RunParamDefWizard(owner, entries, gateway, mcParType, parTypes);
    bool differs = false;
    if (const short st = ReadParameterDefinitions(after); st != 0) ReportDbError("MCPARDEF", st);
    else differs = !SameDefinitions(before, after);
    if (differs && result == IDCANCEL) {
        const std::string text = LoadMcfText(225) + "\n" + LoadMcfText(226);
        MessageBeep(MB_OK);
        if (MessageBox(owner, text.c_str(), LoadMcfText(128).c_str(), MB_YESNO | MB_ICONQUESTION) == IDNO) {
            // The definitions go back to the rows as they were before the loop.
            if (const short st = RestoreParameterDefinitions(before); st != 0) ReportDbError("MCPARDEF", st);
            differs = false;
        }
    }
    if (changed) *changed = differs;
    return result;
}
