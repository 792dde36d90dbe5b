// The frame of the classic function editors: each editor derives from
// McfEditorFrame and states what differs (its lists, settings rows, checks,
// log lines and manual dialog).
#pragma once

#include <memory>

#include "McfEditor.h"

class McfEditorFrame {
public:
    McfEditorFrame(int dialogId, const McfEditContext& c, int manualKind);
    virtual ~McfEditorFrame() = default;
    int Run(HWND owner);

protected:
    // ---- what an editor adds ----
    // After the header row was read (new function or not); false ends with -2.
    virtual bool LoadSettings() { return true; }
    // Shows the loaded state; called after the lists are filled.
    virtual void ShowSettings() {}
    // Controls disabled while the function runs and in view-only mode, besides
    // the name edit and the picker buttons.
    virtual std::vector<int> StartedLocked() const { return {}; }
    virtual std::vector<int> ViewOnlyLocked() const { return {}; }
    // Bit 0: settings changed (the frame adds 2 for lists and name).
    virtual int SettingsState() { return 0; }
    // Whether an empty list may be skipped by the checks.
    virtual bool MayBeEmpty(const EditorListBinding&) const { return false; }
    // Checks before and after the lists; false keeps the editor open.
    virtual bool CheckBeforeLists() { return true; }
    virtual bool CheckAfterLists() { return true; }
    virtual bool SaveSettings(int /*state*/) { return true; }
    // Extra kinds for LogMcfIoChanges and extra change lines.
    virtual void LogChanges(int /*state*/, std::vector<McfIoChange>& /*io*/, std::vector<std::string>& /*lines*/) {}
    // Whether the name line goes into the same LogMcfChanges entry as the settings lines.
    virtual bool NameLineWithSettings() const { return true; }
    // The manual state text of static 53.
    virtual std::string ManualText(int flag, int16_t value) const;
    virtual void PrepareManual(ManualModeState&) {}
    // After a manual change reached the gateway.
    virtual void ManualShown() {}
    // Result of a manual dialog that failed.
    virtual int ManualFailureResult() const { return kEditorDbFailure; }
    virtual bool Command(int /*id*/, int /*code*/) { return false; }
    // The save question of Cancel was answered Cancel: the editor stays open.
    virtual void CancelKept() {}

    // ---- the frame's own state ----
    McfEditContext ctx_{};
    int dialogId_, manualKind_;
    HWND dialog_ = nullptr;
    bool strictManualRow_ = false;  // a missing ManualModeRow of an existing function is a failure
    bool isNew_ = false, sendFailed_ = false, nameEdited_ = false;
    std::string nameAtStart_, nameSaved_;
    uint8_t headerStatus_ = 0;
    ManualModeState manual_;
    std::vector<EditorListBinding> bindings_;
    std::vector<std::unique_ptr<McfRefList>> lists_;
    McfRefList* schedules_ = nullptr;  // day/night: the schedule references
    int scheduleGroup_ = 0;

    void Bind(EditorListBinding b);
    void BindSchedules(int listId, int groupBox);
    std::string Caption(int control) const;
    std::string Name() const;
    void Message(int text) const { McfMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }
    // "%s '%s'." from a text and a group box caption.
    void MessageWithCaption(int text, int groupBox) const;
    bool ReadSettingsRow(uint8_t slot, McfRow& row, bool missingIsNew);
    bool PutSettingsRow(McfRow& row);
    int ChangeState();
    void ShowManualState();

private:
    bool Load();
    bool Save(int state);
    bool Log(int state);
    void OnOk();
    void OnCancel();
    void OnManual();
    void OnPicker(EditorListBinding& b);
    static INT_PTR CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    HWND overview_ = nullptr;
};

// Little-endian 16-bit fields of a row's data bytes.
inline int16_t RowInt16(const McfRow& r, size_t at) {
    return static_cast<int16_t>(r.byContent[at] | (r.byContent[at + 1] << 8));
}
inline void PutRowInt16(McfRow& r, size_t at, int v) {
    r.byContent[at] = static_cast<uint8_t>(v & 0xFF);
    r.byContent[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
// Signed number of an edit control (0 for an empty or bad text).
int EditNumber(HWND dialog, int id, bool* ok = nullptr);
