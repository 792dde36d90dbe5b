// The communication trace window: one list of text lines per channel of the
// drivers' lines, with call times and statistics.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "CommTrace.h"

namespace commspy {

// Window class and task name.
constexpr const char* kClassName = "COMMSPY32";
constexpr const char* kTaskName = "COMMSPY32";

// ---- resources ----
constexpr int IDS_TITLE = 103;         // "Communication Trace"
constexpr int IDS_VERSION = 104;       // "version"
constexpr int IDS_CLEAR = 105;         // system menu texts 105 and 110 to 115
constexpr int IDS_NO_CLOSE = 106;      // the refused close, %s = the title
constexpr int IDS_INFORMATION = 107;   // its caption
constexpr int IDS_CLASS = 109;         // the class name
constexpr int IDS_ON_TOP = 110;
constexpr int IDS_SHOW_TIME = 111;
constexpr int IDS_SAVE_POSITION = 112;
constexpr int IDS_COMM_STATISTICS = 113;
constexpr int IDS_RXTX_STATISTICS = 114;
constexpr int IDS_FOLLOW = 115;
constexpr int IDI_TRACE = 108;
constexpr int IDR_ACCEL = 109;
constexpr int IDD_TRACE = 129;

// Buttons of the channel groups and the statistics lines of the dialog.
constexpr int IDC_ZRA_MDM = 1101;      // channels 10 to 19
constexpr int IDC_ZRA_TCP = 1102;      // channels 20 to 29
constexpr int IDC_ZRA_WINSOCK = 1103;  // channel 2
constexpr int IDC_J5 = 1104;           // channel 3
constexpr int IDC_GSM = 1105;          // channel 4
constexpr int IDC_SM_MDM = 1110;       // channels 30 to 39
constexpr int IDC_SM_WINSOCK = 1111;   // channel 5
constexpr int IDC_SC_WINSOCK = 1112;   // channel 8
constexpr int IDC_COMM_STATISTICS = 1201;
constexpr int IDC_RXTX_STATISTICS = 1202;
constexpr int IDC_LABEL_ZRA = 1301;
constexpr int IDC_LABEL_SM = 1302;
constexpr int IDC_LABEL_SC = 1303;
constexpr int IDC_FIRST_LIST = 2000;   // + channel

// Option bits of MLNK.INI [Advanced] ComWinOption, also the system-menu commands.
constexpr unsigned kOptClear = 0;  // the command "Clear Window"
constexpr unsigned kOptOnTop = 1;
constexpr unsigned kOptShowTime = 2;
constexpr unsigned kOptSavePosition = 4;
constexpr unsigned kOptCommStatistics = 8;
constexpr unsigned kOptRxTxStatistics = 16;
constexpr unsigned kOptFollow = 32;

// The settings of MLNK.INI [Advanced].
struct Settings {
    int jobLimit = 250;       // ComWinJob
    unsigned options = 0;     // ComWinOption
    RECT position{3, 42, 183, 192};  // ComWinPos: left, top, width, height
};
Settings& CurrentSettings();
const char* MlnkIni();
void ReadJobLimit();
void ReadOptions();
void WriteOptions();

// What the window keeps of one channel.
struct Channel {
    HWND list = nullptr;
    CommTraceRecord last{};   // the last state or text record
    int job = 0;              // job counter
    uint32_t connections = 0;
    uint32_t failedCalls = 0;
    int64_t setupTotal = 0;     // seconds
    int64_t connectedTotal = 0; // seconds
};

// The lines of every channel, kept in list boxes of the trace dialog.
class ChannelLists {
public:
    // The separator between jobs: 40 '=' characters.
    static const std::string& Separator();

    void Clear();
    void Attach(HWND dialog) { dialog_ = dialog; }
    // One WM_COPYDATA record; false when it was not taken (wrong size,
    // unknown code, a channel beyond the lists).
    bool OnRecord(ULONG_PTR code, const void* data, size_t size);
    void Show(int channel);
    // The button of a group: to the next channel with a list after the group's current one.
    void Cycle(int first, int last);
    // "Clear Window": the shown channel's lines, times and statistics.
    void ClearShown();
    void UpdateStatistics();
    int Shown() const { return shown_; }
    const Channel& Get(int channel) const { return channels_[channel]; }
    std::string StatisticsLine(int channel) const;

private:
    void NewChannel(int c);
    void CloseJob(int c);
    void AddLine(int c, const std::string& text);
    Channel channels_[commtrace::kChannels];
    HWND dialog_ = nullptr;
    int shown_ = -1;
};
ChannelLists& Lists();

// A text of the program's task, its own string resource as the default.
std::string Text(int id);

// ---- windows ----
// Registers the class and creates the main window and its trace dialog;
// null when it cannot be created.
HWND CreateMainWindow(HINSTANCE instance);
HWND MainWindow();
HWND TraceDialog();
INT_PTR CALLBACK TraceDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Places the buttons, the lists and the statistics lines.
void LayOutDialog(HWND dialog);
// Shows the refusal of a close (one box at a time).
void RefuseClose(HWND owner);

// The program from its start to its end.
int Run(HINSTANCE instance);

}  // namespace commspy
