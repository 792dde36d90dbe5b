// The index rebuilder of the per-unit log tables: resource ids, the
// dialog's messages and the work object.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "DbToolLink.h"

#define IDD_KEYBUILD_DIALOG 102
#define IDC_PROGRESS 1000
#define IDC_HIDDENLIST 1001
#define IDC_TABLETEXT 1002

// Sent to the dialog: wParam points to a 16-bit step value (0 resets the
// bar, any other value steps it), lParam is the progress bar.
#define WM_KEYBUILD_PROGRESS (WM_APP + 1)
// Posted to the dialog when the work is done.
#define WM_KEYBUILD_DONE (WM_APP + 2)

// The progress mode shared by the worker and the progress thread.
enum ProgressMode : int16_t { kProgressReset = 0, kProgressRun = 1, kProgressStop = 2 };

class LogIndexRebuilder {
public:
    LogIndexRebuilder(HWND dialog, std::atomic<int16_t>* mode);
    // The whole work of the worker thread. The progress mode is Stop from
    // the end of the revisions on.
    void Run();

    struct Entry {
        uint32_t unit = 0;
        std::string key;    // the unit number as the table name writes it
        std::string table;  // ZR2LOG_<key>
    };

private:
    enum class Kind { kRevise, kLeave, kAside, kUnread };
    Kind Classify(const Entry& e);
    // 1 the index has the column at the position, 2 it exists otherwise,
    // 0 there is no index of that name, -1 the check could not be made.
    int IndexState(const std::string& index, const std::string& table, const char* column, int position);
    void Revise(const Entry& e);
    void PutAside(const Entry& e);
    bool RemoveFromList(const std::string& table);
    void StatusStart(const std::string& table);
    void StatusEnd(const std::string& text);
    void StatusWrite(const std::string& text);
    void SetProgress(int16_t mode);

    HWND m_dialog;
    std::atomic<int16_t>* m_mode;
    dbtool::Link m_link;
    std::string m_status;  // path of the status file
    std::vector<Entry> m_tables;
    std::vector<Entry> m_revise;
    std::vector<Entry> m_aside;
};

// The list of split tables, without the one named (names compared without
// regard to case; the list comes back in upper case). False when the name
// is not listed.
bool RemoveTableFromList(const std::string& list, const std::string& table, std::string* result);
