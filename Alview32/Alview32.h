// The alarm presentation program: the hidden frame and its requests, the
// alarm list dialog in its three modes, acceptance through the alarm
// receiver, the printout, the live copies and their queues, and the small
// routines the windows share.
#pragma once

#include <windows.h>
#include "commctrl.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ALARLIST.h"
#include "GlobalStruct.h"
#include "AlrecvRecords.h"
#include "LISTKRIT.h"
#include "SYSTALAR.h"

// ---- messages and codes ----
#define AV_OPEN_HISTORY 0x8000     // wParam mode 0/1, lParam SystemAddress
#define AV_OPEN_UNACCEPTED 0x8001
#define AV_OPEN_SYSTEM 0x8002
#define AV_SELECTION 0x8004

#define SVC_ALARMVIEW_DLG 313
#define SVC_ZRCB_ALARMS 113
#define REQ_SHOW_UNACCEPTED 105
#define REQ_SHOW_SYSTEM_ALARMS 211
#define AV_COPY_REGISTER 1291
#define AV_KIND_ROW 62
#define AV_KIND_ACCEPTED 67
#define AV_KIND_ACCEPT_COPY 71
#define AV_ACCEPT_ALARM 2061
#define AV_ANS_ACCEPT_SYSMGR 2067

// Dialog templates and control ids.
#define IDD_ALARM_HISTORY 130
#define IDD_ACCEPTING 134
#define IDD_SYSTEM_ALARMS 137
#define IDD_HIDING 138
#define IDD_VIEW_LISTS 133
#define IDD_VIEW_SAVE 136
#define IDD_EXPORTING 135
#define IDD_VIEW_OPTIONS 131
#define IDC_EXPORT_PATH 221
#define IDC_EXPORT_SIZE 222
#define IDC_EXPORT_KBYTES 101
#define IDC_EXPORT_CALCULATING 229
#define IDC_ACCEPT 16
#define IDC_PRINT 17
#define IDC_VIEWS 18
#define IDC_NEXT_PERIOD 19
#define IDC_PREV_PERIOD 20
#define IDC_COUNTER 21
#define IDC_ALARMS 22
#define IDC_STATUS 23
#define IDC_HIDE 42
#define IDC_SERVICE 45
#define IDC_PERIOD 230
#define IDC_ACCEPT_PROGRESS 223
#define IDC_SYSTEM_LIST 22
#define IDM_READ 217
#define IDM_SELECT_ALL 218
#define IDM_KEEP_ON_TOP 16
#define IDR_ALARM_ACCEL 130

constexpr const char kAlviewTask[] = "ALVIEW32";
constexpr const char kAlviewClass[] = "ALVIEW32";
// Hiding writes the alarm table: the user needs the menu's right for
// changing alarm states ("Reset alarms"), and each change is an event of
// the change type.
constexpr short kHideFunctionRight = 33;
constexpr uint8_t kHideEventType = 16;

// network * 128 + node.
using SystemAddress = uint16_t;

// ---- common routines ----
int ShowWarningText(int textNo, UINT flags);
int ShowDatabaseError(const char* table, short status);
void PumpMessages();
uint32_t GetFreeDiskBytes(char drive);
// With `root` the folder stands for the drive's root (a drive letter means
// nothing here); the cap at 4 GB is kept.
uint32_t FreeBytesOfPath(const char* root);
bool LoadWindowState(const char* section, WINDOWPLACEMENT* wp, int* sortColumn, int* sortDirection);
void SaveWindowState(const char* section, const WINDOWPLACEMENT* wp, int sortColumn, int sortDirection);
void StarToQuestionMarks(char* text, int fieldLength);
bool MatchWildcardText(const char* text, const char* pattern);
SystemAddress AddressTextToSystemAddress(const char* text);
std::string AlviewText(int id);
std::string AlviewIni();
// "yyyy-mm-dd hh:mm:ss" of a DateTimeText (empty for an empty one).
std::string DateTimeSql(const char* dateTimeText);
// A DateTimeText is all zero ("0000" and "00"s) or empty.
bool IsZeroDateTime(const char* dateTimeText);
// One argument as the platform's command-line splitter reads it back.
std::string QuoteArgument(const std::string& argument);

// The system menu's "Keep window on top" (item 16) of an alarm window, kept
// as [section] WindowOnTop in ALVIEW.INI; ToggleKeepOnTop answers TRUE for
// that command.
void InstallKeepOnTop(HWND window, const char* section);
BOOL ToggleKeepOnTop(HWND window, WPARAM command, const char* section);

// The layout of an alarm window: the list fills the width and the height
// less its bottom margin; the controls below keep their distances from their
// edge and from the bottom, and a left one that would run into the leftmost
// right one is hidden. The window keeps the room of the right ones.
struct AnchoredLayout {
    struct Anchor {
        int id;
        bool right;
        int dx, dy;
    };
    int listId = 0;
    int listBottomMargin = 0;
    std::vector<Anchor> anchors;
    void Measure(HWND window, int list, const std::vector<int>& left, const std::vector<int>& right);
    void Apply(HWND window) const;
    // False before Measure.
    bool MinTrackSize(HWND window, MINMAXINFO* mmi) const;
};

// ---- the list's item and flags ----
enum : uint32_t {
    ITEM_ACTIVE = 0x01,
    ITEM_CANCELLED = 0x02,
    ITEM_ACTIVE_ACCEPTED = 0x04,
    ITEM_CANCEL_ACCEPTED = 0x08,
    ITEM_STATE_INVERTED = 0x10,
    ITEM_HIDDEN = 0x20,
};

// One alarm occurrence: its active and its cancel event, and what the list
// shows of them.
struct AlarmListItem {
    ALARLIST active{};
    ALARLIST cancel{};
    uint32_t flags = 0;
    char unitText[8] = {};      // "NNN:NNN" network and node
    char addressText[24] = {};  // the point text, P1.P2.P3:P4
    int32_t duration = -1;      // whole minutes, -1 for none
    uint8_t state = 0;          // the display state
};

// "year.month.day hour:minute:second" of a DateTimeText (empty for an empty
// one), and back: false for a text shorter than 19 characters (the target
// stays as it was).
std::string DisplayTime(const char* dateTimeText);
bool DisplayTimeToDateTime(const char* display, char* dateTimeText);
// Whole minutes from one DateTimeText to another; -1 when a time is empty or
// outside the years the list accepts (active 1990-2038, cancel 1990-2037).
int32_t DurationMinutes(const char* activeTime, const char* cancelTime);

// The sort arrow of a report list's header: column `column` gets image 0
// (up, ascending) or 1 (down, descending) on the right of its text when the
// text leaves 40 pixels of the column free; every other of the first
// `columns` items gets the plain text format.
void ShowHeaderSortArrow(HWND list, HIMAGELIST arrows, int column, int direction, int columns);
// Sorts the rows of a list view in place, so that selection and focus move
// with their rows: the view's rows stand for `rows` (row i shows rows[i]);
// `compare` gets the numbers of two rows in `rows` and `context`. Answers
// `rows` in the new order.
template <typename Rows>
Rows SortRowsInPlace(HWND list, const Rows& rows, PFNLVCOMPARE compare, LPARAM context) {
    const int n = static_cast<int>(rows.size());
    for (int i = 0; i < n; ++i) {
        LVITEM lv{};
        lv.mask = LVIF_PARAM;
        lv.iItem = i;
        lv.lParam = i;
        SendMessage(list, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&lv));
    }
    SendMessage(list, LVM_SORTITEMS, static_cast<WPARAM>(context), reinterpret_cast<LPARAM>(compare));
    Rows sorted;
    if constexpr (requires { sorted.reserve(rows.size()); }) sorted.reserve(rows.size());
    for (int i = 0; i < n; ++i) {
        LVITEM lv{};
        lv.mask = LVIF_PARAM;
        lv.iItem = i;
        SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&lv));
        sorted.push_back(rows[static_cast<size_t>(lv.lParam)]);
    }
    return sorted;
}
// The 16 x 16 masked up and down arrows (icons 140 and 139).
HIMAGELIST CreateSortArrows();
#define AV_SHOW_ARROW 0x8005
#define IDI_ARROW_UP 140
#define IDI_ARROW_DOWN 139

class CAlarmHistoryDlg;

// What names one event of a list row: built from an acceptance copy.
struct AlarmEventKey {
    int16_t priority = 0;
    uint8_t network = 0, node = 0, blockNo = 0, alarmNo = 0;
    char eventTime[20] = {};
    uint8_t state = 0;
};
AlarmEventKey EventKeyOf(const alrecv::AlarmCopy& copy);

// The list of an alarm list dialog: the items in display order on a report
// list view (row i shows items[i]); the cells are asked for on demand. The
// history list has 16 columns, the current-alarm list 12.
class CAlarmHistoryList {
public:
    CAlarmHistoryList();
    ~CAlarmHistoryList();
    CAlarmHistoryList(const CAlarmHistoryList&) = delete;
    CAlarmHistoryList& operator=(const CAlarmHistoryList&) = delete;

    HWND window = nullptr;
    // A deque: a reading of many rows adds them without moving those it holds.
    std::deque<AlarmListItem> items;
    bool currentMode = false;   // the unaccepted list
    bool activeOnly = false;
    bool unacceptedOnly = false;
    bool smallScreen = false;
    int sortColumn = 6, sortDirection = 0;  // 1 ascending, 0 descending
    int eventCount = 0;
    HIMAGELIST arrows = nullptr;
    // While set (a reading), rows change only in `items`; Refill or Sort
    // draws them all once.
    bool bulk = false;

    // Columns, saved widths, the arrow and the state colours.
    void Attach(HWND list);
    void SetListMode(bool current) { currentMode = current; }
    void SetFilterSettings(bool active, bool unaccepted) { activeOnly = active, unacceptedOnly = unaccepted; }
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(items.size()); }
    int ColumnCount() const { return currentMode ? 12 : 16; }
    uint32_t GetItemFlags(int i) const { return i >= 0 && i < GetItemCount() ? items[i].flags : 0; }
    bool CopyItem(int i, AlarmListItem* out) const;
    // The copy record of the row's active (cancel false) or cancel event
    // while that event exists and is not accepted.
    bool GetAcceptCopy(int i, bool cancel, alrecv::AlarmCopy* out) const;
    // Adds a pair; -1 when the item cannot be added.
    int AddAlarm(const ALARLIST* active, const ALARLIST* cancel, int sense);
    int FindByCancel(const ALARLIST& cancel) const;
    // Gives the row its cancel event; false when it has one already.
    bool SetCancel(int i, const ALARLIST& cancel);
    // Gives a cancel row to the open items of its alarm; true when one took it.
    bool ApplyCancel(const ALARLIST& cancel);
    // The first row of the key's alarm (and priority, but for device types
    // 34 and 35); unless `anyTime`, one whose active or cancel event has the
    // key's state and time. -1 when none.
    int FindItemForCopy(const AlarmEventKey& key, bool anyTime = false) const;
    // Marks the event the copy names accepted; with unaccepted-only an item
    // that has nothing left to accept leaves the list. True when it left.
    bool ApplyAcceptance(int i, const alrecv::AlarmCopy& copy, bool unacceptedOnly);
    // A system manager's row of the copy's alarm whose cancel is still to be
    // accepted keeps only its cancel event. Always true.
    bool KeepCancelOnly(int i, const alrecv::AlarmCopy& copy);
    // Key 0 of the row's active (cancel false) or cancel event; false when
    // the row does not hold that event.
    bool GetEventKey(int i, bool cancel, ALARLIST_KEY0* key) const;
    bool DeleteItem(int i);
    void SetHidden(int i, bool hidden);
    bool RemoveCancelledActive(const ALARLIST& cancel);
    // Sorts by the sort column and direction.
    void Sort();
    // A column outside 0-15 becomes 6, a direction other than 0/1 becomes 0.
    void SetSort(int column, int direction);
    void ShowSortArrow(int column, int direction);
    // The text of the cell at a position of the list mode.
    std::string CellText(const AlarmListItem& it, int position) const;
    // The dialog hands the list's notifications here; true when handled
    // (with the result in *result).
    bool OnNotify(const NMHDR* hdr, LRESULT* result);
    // Redraws every row from the items, keeping the selection of items.
    void Refill();
    void RefreshRow(int i);
    // SetCancel, sorting only with sortNow (a visit of several rows sorts once).
    bool SetCancelAt(int i, const ALARLIST& cancel, bool sortNow);
    void InsertRow(int i);
    std::vector<int> Selected() const;
    void Select(int i, bool on);
    void SetRedraw(bool on);
    // The text colour of row i by its state (false: the list's own).
    bool TextColour(int i, COLORREF* colour) const;
    int useColors = 1;
    COLORREF stateColours[4] = {};

private:
    // The row of the column table at a position of the list mode (-1).
    int RowAtPosition(int position) const;
    void SaveWidths(HWND list);
    static LRESULT CALLBACK ListProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam);
    WNDPROC baseProc_ = nullptr;
};

// ---- the search (reads ALARLIST for a dialog) ----
// PrepareSearch's row mode for the export: every row by itself, in the
// query's order, activation and cancellation rows separately.
constexpr int kRowByRowMode = 1;
// The key of an unpaired cancel row: the alarm, its state and priority, and
// its event and accept times as local calendar times (0: not accepted).
struct CancelKey {
    uint16_t address = 0;  // network in the low byte, node in the high byte
    uint8_t blockNo = 0, alarmNo = 0, state = 0, priority = 0;
    int64_t eventTime = 0, acceptTime = 0;
    bool operator==(const CancelKey&) const = default;
};
struct CancelKeyHash {
    size_t operator()(const CancelKey& k) const;
};

class CAlarmSearch {
public:
    CAlarmSearch();
    ~CAlarmSearch();
    CAlarmSearch(const CAlarmSearch&) = delete;
    CAlarmSearch& operator=(const CAlarmSearch&) = delete;
    bool PrepareSearch(const LISTKRIT& krit, int rowMode, HWND progress);
    // One result into the caller's buffers: an active row and its cancel row
    // (one may be empty). False while a result is delivered; true at the end,
    // after a stop or after a database error. `next` is false on the first call.
    bool FetchNext(ALARLIST* active, ALARLIST* cancel, bool next);
    // The next row in the row-by-row mode; false at the end.
    bool FetchRow(ALARLIST* row);
    // Tests a copied row against the filter (which becomes the search's
    // filter) and pairs it: 0 when it passes (an active row in `active` with
    // its cancel, or a cancel row alone in `cancel`), 1 otherwise.
    int CheckRow(const LISTKRIT& krit, const ALARLIST& row, ALARLIST* active, ALARLIST* cancel);
    // The display state: the stored state, turned over for the link texts
    // of a unit ("Communication ok/error", "Integrity scan alarm").
    static int ActiveSense(const ALARLIST& row);
    // The view's unit, site or controller and its texts.
    static bool MatchesFilter(const LISTKRIT& krit, const ALARLIST& row);
    void StopSearch() { stop_ = true, leftOut_ = true; }
    uint32_t FoundCount() const { return found_; }
    uint32_t DeliveredCount() const { return delivered_; }
    bool RowsLeftOut() const { return leftOut_; }
    // The search ended on a database error (shown when it happened): what it
    // delivered is not every row it was asked for.
    bool Failed() const { return failed_; }
    // The caller reads no further: a query still open lets its rows go.
    void EndReading();
    bool HiddenSkipped() const { return hiddenSkipped_; }
    // Set while the result is a cancel row read back from the unpaired ones.
    bool drainingCopy = false;

    // The query of the first call: the text of key 0 (unaccepted only), of
    // key 1, of key 1 for accepted only, or the statement of active alarms.
    static std::string QueryText(const LISTKRIT& krit);

private:
    enum { kReading = 0, kDraining = 1 };
    // 0 delivered, 1 end of the reading, 2 not delivered.
    int ConsiderRow(ALARLIST* row, ALARLIST* active, ALARLIST* cancel, bool cancelKnown);
    // 0 ended (the cancel in `cancel`, or none for an alarm that has none),
    // 1 open.
    int FindCancelRow(const ALARLIST& row, ALARLIST* cancel, bool* found);
    int DrainCancelMap(ALARLIST* cancel, bool resume);
    // The hidden-alarm rule for a cancel row delivered alone; counts it when
    // it is delivered.
    bool TakeCancelAlone(const ALARLIST& row);
    void CountCancel(const ALARLIST& row);
    void UncountCancel(const ALARLIST& row);
    void ShowProgress();
    bool UnacceptedOnly() const { return krit_.bKvtAlarmer == 0 && krit_.bUkvtAlarmer != 0; }
    bool Pairing() const { return !rowByRow_ && !krit_.bActiveAlarms; }
    // The query's reading: the next row, and the rows after it for a
    // look-ahead (`i` rows on), read once and kept until the reading reaches
    // them; null at the end of the query, `status` then its status.
    short NextRow(ALARLIST* row);
    const ALARLIST* AheadRow(size_t i, short* status = nullptr);
    short ReadRow(ALARLIST* row);
    // The same-second look-ahead of the reading (a cancel row followed by a
    // new activation of its alarm in that second).
    short SameSecondAhead(short status, ALARLIST* row, ALARLIST* cancel, bool* cancelKnown);

    std::unordered_map<CancelKey, uint16_t, CancelKeyHash> cancels_;
    ALARLIST_KEY0 key0_{};
    ALARLIST_KEY1 key1_{};
    short keyNo_ = 1;
    uint32_t found_ = 0, delivered_ = 0;
    bool failed_ = false;
    LISTKRIT krit_{};
    bool leftOut_ = false, hiddenSkipped_ = false, rowByRow_ = false, stop_ = false;
    HWND progress_ = nullptr;
    int phase_ = kReading;
    bool queryOpen_ = false;  // the look-ahead has the query's rows to read
    bool drainStarted_ = false;
    std::unordered_map<CancelKey, uint16_t, CancelKeyHash>::const_iterator drainPos_;
    CancelKey drainKey_{};
    uint16_t drainCount_ = 0;
    bool rowStarted_ = false;  // FetchRow's first call was made
    ALARLIST row_{};           // the row under consideration
    // Rows of the query read by a look-ahead and not yet reached by the
    // reading, in the query's order; `read_` rows were read from the query in
    // all, so the row under consideration is row read_ - ahead_.size().
    std::deque<ALARLIST> ahead_;
    int64_t read_ = 0;
    bool queryEnded_ = false;  // the query answered `endStatus_` (its end or a failure)
    short endStatus_ = 9;
    uint32_t reading_ = 0;     // counts the queries of this search
    // The last look-ahead for a cancel: it started after row `from` of the
    // query `reading` and stopped before row `to` + 1 (the first of state
    // `wanted`, kept in `row`, or the end).
    struct Scan {
        bool valid = false, hasRow = false;
        uint32_t reading = 0;
        uint8_t wanted = 0;
        int64_t from = 0, to = 0;
        ALARLIST row{};
    } scan_;
};

// Alarms that never get a cancel row (unit start-ups and the like).
bool NeverCancelled(const ALARLIST& row);

// ---- the view options (the filter of one dialog) ----
// A period as two local-time second counts.
struct AlarmPeriod {
    int64_t from = 0, to = 0;
};
// The period of a type (0 hourly .. 5 total) in force at `now`.
AlarmPeriod ComputePeriod(int type, int64_t now);
// The next (direction 1) or previous (-1) period of a type.
AlarmPeriod StepPeriod(int type, AlarmPeriod period, int direction);
// The built-in criteria of the history and of the unaccepted list.
LISTKRIT ViewOptionsDefault();
LISTKRIT ReceiverViewDefault();

class CAlarmViewOptions {
public:
    CAlarmViewOptions();
    LISTKRIT krit{};       // the view in force
    LISTKRIT loaded{};     // the saved view last loaded through "&Lists..."
    AlarmPeriod period;    // the period in force
    AlarmPeriod shown;     // the period the open dialog shows
    std::string section;
    bool singleUnit = false;  // the owner shows one unit
    void ReadViewOptions(const char* sectionName);
    void WriteViewOptions();
    void SetUnitAddress(const char* address);
    void SetReceiverDefaults();
    // step 0 current, 1 next period, 2 previous period.
    LISTKRIT GetCriteria(int step = 0);
    void GetPeriodTexts(std::string* name, std::string* from, std::string* to) const;
    void GetSqlPeriod(std::string* from, std::string* to) const;
    // A saved view becomes the settings (its period to the minute) and is kept.
    void UseView(const LISTKRIT& view);
    // The dialog ("Report Views"): IDOK when the user confirmed new criteria.
    int RunDialog(HWND owner);

    // The dialog's window while it is open, and its handling.
    HWND hwnd = nullptr;
    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void OnInit();
    void FillControls(const LISTKRIT& k, bool withAddress);
    void ShowPeriod(bool recompute);
    void ApplyActiveRule();
    bool CollectCriteria(LISTKRIT* out);
    void OnView();
    void OnLists();
    void OnExport();
    void KeepRecentText(int combo);
    void SaveRecentTexts();
    void SetCaption(const char* name);
    int SelectedType() const;
    std::string baseTitle_;
    int16_t rememberedAccepted_ = 0, rememberedUnaccepted_ = 0;
    std::string suppressedTexts_[3];
    // The checking edits of the open dialog.
    struct CheckingEdits;
    std::shared_ptr<CheckingEdits> edits_;
};
// The address filter set to every unit (domain, subnet, network and node "*").
void AllUnits(LISTKRIT* krit);
// The saved views ("Report Views list"): with IDOK `krit` holds the view
// chosen; it comes in as the settings that "&Save" stores.
int RunViewListsDlg(HWND owner, LISTKRIT* krit);

// ---- the program's state ----
enum HistoryDlgMode { kHistoryMode = 0, kUnitMode = 1, kUnacceptedMode = 2 };

struct AlviewQueues {
    std::deque<ALARLIST> rows;
    std::deque<alrecv::AlarmCopy> accepts;
    void Clear() { rows.clear(), accepts.clear(); }
};

class CSystemAlarmDlg;

struct AlviewState {
    // CAlview32App
    bool recordInterfaceUp = false;
    bool startupComplete = false;
    // CMainFrame
    HWND frame = nullptr;
    bool frameEnding = false;
    std::string title;
    int mode = 0;
    char unitAddress[9] = {};
    CAlarmHistoryDlg* historyDlg = nullptr;
    CAlarmHistoryDlg* unacceptedDlg = nullptr;
    CSystemAlarmDlg* systemDlg = nullptr;
    int hidePopUp = 0;
    bool keptRequest = false;
    MSG kept{};
    // process-wide
    bool unacceptedCountComplete = false;
    bool userStoppedReading = false;
    AlviewQueues queues[2];  // [0] modes 0 and 1, [1] mode 2
    HACCEL accel = nullptr;
};
AlviewState& Av();

// ---- the frame ----
struct CommandLineRequest {
    int mode = 0;
    char address[9] = {};
};
CommandLineRequest ParseAlviewCommandLine(const char* line);
LRESULT CALLBACK AlviewFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Start-up; 0 to run the loop, else the exit code (another instance took
// the request or the start failed).
int AlviewStart(HINSTANCE instance, const char* commandLine, bool* runLoop);
// Marks start-up complete and posts the request kept meanwhile.
void CompleteStartup();
int AlviewRunLoop();
void AlviewExit();
int AlviewMain(HINSTANCE instance, const char* commandLine);
void DialogClosed(void* dialog);
// The other alarm list dialog of the one given (history <-> unaccepted).
CAlarmHistoryDlg* OtherListDialog(const CAlarmHistoryDlg* dlg);

// ---- the alarm list dialog ----
class CAlarmHistoryDlg {
public:
    HWND hwnd = nullptr;
    int mode = 0;
    char unitAddress[9] = {};
    int regCode = 61, unregCode = 63;
    std::string section = "Krit";
    HWND receiver = nullptr, partner = nullptr;
    int lastChanged = -1;
    bool stopRequested = false, busy = false, modalChild = false, changesPending = false;
    bool selectionPosted = false;
    int maxRows = 20000;
    uint32_t dbCount = 0;
    bool serviceLock = false;
    char kindText[8] = {};
    std::string baseTitle, listNote, hiddenNote, hideText, unhideText;
    CAlarmHistoryList list;
    CAlarmSearch search;
    CAlarmViewOptions views;
    HMODULE pictures = nullptr;
    AnchoredLayout layout;
    bool destroying = false;
    bool inRead = false, deleteLater = false;

    bool Create(HWND parent);
    static INT_PTR CALLBACK DlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam);

    void OnInit();
    void Read(const LISTKRIT* stepped = nullptr);
    void ReadOnce(const LISTKRIT* stepped);
    // With `query` false the database count of the last query stays.
    void RefreshCounter(bool query = true);
    void RefreshTitle();
    void UpdateSelection();
    void StepPeriod(int step);
    void OnClose();
    void OnService();
    void OnAccept();
    void OnPrint();
    void OnHide();
    void OnSize();
    void MeasureLayout();
    void ApplyQueues();
    AlviewQueues& Queues() { return Av().queues[mode == kUnacceptedMode ? 1 : 0]; }
    // Live copies (16.106).
    void OnRowCopy(GlobalStructHandle h);
    void OnAcceptCopy(const alrecv::AlarmCopy& copy, bool queueWhenBusy);
    bool TakeRow(ALARLIST row, const LISTKRIT& krit);
    void TakeAccept(const alrecv::AlarmCopy& copy, const LISTKRIT& krit);
    void Raise();
    void Destroy();
    bool UnacceptedOnly(const LISTKRIT& k) const { return k.bKvtAlarmer == 0 && k.bUkvtAlarmer != 0; }
};
// The cancel row of an active row exists in ALARLIST.
bool CancelRowStored(const ALARLIST& active);
std::string CancelLookupClause(const ALARLIST& active);
// The count query's clause (modes 0 and 1).
std::string CountClause(const LISTKRIT& krit, const std::string& from, const std::string& to);
// Rows of ALARLIST for a clause, not limited to 16 bits.
uint32_t CountAlarmRows(const std::string& clause);
// The Service command line pieces of an address text; false without ".".
bool ServiceArguments(const char* addressText, std::string* argument);

// The procedure of a modal dialog run on an object: WM_INITDIALOG's lParam
// is the object, which keeps its window and handles every message.
template <class T>
INT_PTR CALLBACK ObjectDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    T* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<T*>(lParam);
        self->hwnd = dlg;
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<T*>(GetWindowLongPtr(dlg, DWLP_USER));
    }
    return self ? self->Handle(msg, wParam, lParam) : FALSE;
}

// Cancel of a dialog that works step by step: the flag is set and the
// button disabled; the step in progress ends the run.
inline INT_PTR OnCancelCommand(HWND dlg, WPARAM wParam, bool* cancelled) {
    if (LOWORD(wParam) == IDCANCEL) {
        *cancelled = true;
        EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
    }
    return TRUE;
}

// ---- acceptance ----
int RunAlarmAccept(CAlarmHistoryDlg* owner);

// ---- hiding (the suppressed mark) ----
// Hides (target 1) or shows again (0) the selected single-event rows; with
// removeChanged a changed row leaves the list. The number of rows changed.
int RunHideStateChange(HWND owner, CAlarmHistoryList* list, int target, bool removeChanged);

// ---- CSV export (file kind 71) ----
// The line of one alarm row with the list separator, line feed included.
std::string AlarmExportLine(const ALARLIST& row, char separator);
std::string ExportAddressText(const ALARLIST& row);
std::string FormatAcceptColumn(const ALARLIST& row);
// The export dialog over the criteria (their period set) into the file; IDOK
// when the file was written completely, else 0 (and no file is left).
int RunAlarmExport(HWND owner, const LISTKRIT& krit, const std::string& path);
// "&Export...": the separators checked, the file asked for, then the export.
// False (after the message) when the system's list and decimal separators
// are the same character.
bool AlarmExportSeparatorsDiffer(HWND owner);
int StartAlarmExport(HWND owner, const LISTKRIT& collected);

// ---- printout ----
void PrintAlarmList(CAlarmHistoryDlg* dlg);
// The printed lines of one row (alarm line, cancel and active lines, the
// system-manager line).
std::vector<std::string> AlarmPrintLines(const AlarmListItem& item);

// ---- system alarms (the dialog's own window) ----
// One row of the system alarm list.
struct SystemAlarmRow {
    char pcAddress[8] = {};
    char textNo[3] = {};
    char timeText[20] = {};  // "year.month.day hour:minute:second"
    std::string typeText, alarmText;
};
class CSystemAlarmDlg {
public:
    HWND hwnd = nullptr;
    HWND receiver = nullptr;
    std::vector<SystemAlarmRow> rows;  // in display order
    int maxLines = 20000;
    int sortColumn = 3, sortDirection = 0;  // 0 descending, 1 ascending
    bool loading = false, accepting = false, refreshNeeded = false, stop = false, selectionQueued = false;
    char pcAddress[8] = {};
    AnchoredLayout layout;
    HIMAGELIST arrows = nullptr;
    bool Create(HWND parent);
    static INT_PTR CALLBACK DlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    HWND List() const { return GetDlgItem(hwnd, IDC_SYSTEM_LIST); }
    // Column 0-4 (else 3), direction 0 descending or 1 ascending (else 0).
    void SetSystemAlarmSort(int column, int direction);
    void LoadSystemAlarms();
    int AddSystemAlarmRow(const SYSTALAR& record, bool sort);
    void Sort();
    void Refill();
    void InsertViewRow(size_t i);
    void RemoveRow(int i);
    // The first row whose rebuilt time equals the DateTimeText; -1 for none.
    int FindSystemAlarmRow(const char* dateTimeText) const;
    std::vector<int> Selected() const;
    void OnAccept();
    void OnClose();
};
// The DateTimeText of a row's time text.
void SystemAlarmRowTime(const SystemAlarmRow& row, char* dateTimeText);
