// A stand-in of the log presentation program's windows that the manual log
// export uses: a main window whose class names the text task ("HISTVIEW"),
// the selection window with its tree (control 1001, three levels: units,
// logs, columns) and list box 102, and a progress window per export with
// the kilobyte control 504 and a cancel command that asks the export to stop.
// The windows belong to the thread that makes the stand-in; that thread
// pumps its messages while it waits for an export to end.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

class LogViewStandIn {
public:
    // mainClass: the class of the main window, whose first 8 characters in
    // upper case are the task name of the texts.
    explicit LogViewStandIn(const char* mainClass = "Histview32");
    ~LogViewStandIn();
    LogViewStandIn(const LogViewStandIn&) = delete;
    LogViewStandIn& operator=(const LogViewStandIn&) = delete;

    HWND main() const { return main_; }
    HWND selection() const { return selection_; }
    HWND tree() const { return tree_; }
    HWND progress() const { return progress_; }

    // Tree entries as the log view fills them. A column's check state is its
    // state image: 2 ticked, 1 not ticked, 0 none.
    HTREEITEM AddUnit(const std::string& text, uint32_t data = 0);
    HTREEITEM AddLog(HTREEITEM unit, const std::string& text, uint32_t data = 0);
    HTREEITEM AddColumn(HTREEITEM log, const std::string& text, uint32_t data = 0, int stateImage = 2);
    // Item data of a first-generation column entry.
    static uint32_t Gen1ColumnData(int blockType, int blockNo, int parNo) {
        return uint32_t(blockType & 255) << 24 | uint32_t(blockNo & 255) << 16 | uint32_t(parNo & 255) << 8;
    }
    void ClearTree();
    // An item of list box 102, selected when asked.
    void AddListItem(const std::string& text, bool select);

    // Makes a new progress window and calls ZRMExportLOG with the windows.
    int16_t StartExport(const std::string& path, int32_t start, int32_t end, int16_t titleMode, int16_t family,
                        int16_t periodKind = 0, HINSTANCE instance = nullptr);
    // Pumps this thread's messages until the progress window is gone and the
    // selection window is enabled again; false after the time-out.
    bool WaitForEnd(int timeoutMs = 60000);
    // Presses cancel once control 504 shows at least that many kilobytes
    // (negative: never).
    void CancelAtKilobytes(long kb) { cancel_at_kb_ = kb; }

    // What the export did to the windows.
    bool selection_was_disabled() const { return was_disabled_; }
    const std::vector<std::string>& counts_shown() const { return counts_; }
    bool cancel_pressed() const { return cancelled_; }

    static LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK CountProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK SelectionProc(HWND, UINT, WPARAM, LPARAM);

private:
    HTREEITEM Insert(HTREEITEM parent, const std::string& text, uint32_t data, int stateImage);

    HWND main_ = nullptr;
    HWND selection_ = nullptr;
    HWND tree_ = nullptr;
    HWND list_ = nullptr;
    HWND progress_ = nullptr;
    long cancel_at_kb_ = -1;
    bool was_disabled_ = false;
    bool cancelled_ = false;
    std::vector<std::string> counts_;
};

}  // namespace zrtest
