// The controller on/off editor, the change-log entries of the editors and
// the choice of the editor by function type.
#include "EditorFrame.h"
#include "Optimiser.h"
#include "PeakShaving.h"

bool LogMcfIoChanges(const char* gateway, const std::string& function, const std::vector<McfIoChange>& changes) {
    std::vector<std::string> lines{function};
    for (int kind : {1, 2, 3}) {
        std::string captions;
        for (const McfIoChange& c : changes)
            if (c.kind == kind && !c.caption.empty()) captions += (captions.empty() ? "" : ", ") + c.caption;
        if (!captions.empty()) lines.push_back(LoadMcfText(1124 + kind) + " " + captions + " " + LoadMcfText(1124));
    }
    return lines.size() == 1 || LogMcfLines(gateway, lines);
}

bool LogMcfChanges(const char* gateway, const std::string& function, const std::vector<std::string>& lines) {
    if (lines.empty()) return true;
    std::vector<std::string> all{function};
    all.insert(all.end(), lines.begin(), lines.end());
    return LogMcfLines(gateway, all);
}

namespace {

class ZrcOnEditor : public McfEditorFrame {
public:
    explicit ZrcOnEditor(const McfEditContext& c) : McfEditorFrame(IDD_ZRCON, c, kManualOnOff) {
        Bind({22, kSlotInputs, {1, 2}, 36, 2, 16, nullptr});
        Bind({21, kSlotOutputs, {1, 2}, 35, 3, 18, nullptr});
    }
};

}  // namespace

int RunZrcOnEditor(HWND owner, const McfEditContext& c) { return ZrcOnEditor(c).Run(owner); }

int RunFunctionEditor(HWND owner, const McfEditContext& c) {
    switch (c.type) {
    case 1: return RunZrcOnEditor(owner, c);
    case 2:
    case 5: return RunAlarmLimitEditor(owner, c);
    case 3:
    case 6: return RunDayNightEditor(owner, c);
    case 7: return RunDefrostEditor(owner, c);
    case 4: return RunPeakShavingEditor(owner, c);
    case 8: return RunOptimiserEditor(owner, c);
    default: return IDCANCEL;
    }
}
