// The field-bus service program: checks the system addresses of the units
// the user selects, or resets their alarms, through the field-bus dispatcher.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FieldbusRequest.h"
#include "GlobalStruct.h"

// ---- the records it hands to the dispatcher ----
// Connection to a unit's network (request codes 118 and 119): the unit type,
// then "01", the network as three digits and a zero node, each a C string.
constexpr size_t kConnectDomain = 2, kConnectNetwork = 5, kConnectNode = 9;
static_assert(offsetof(RemoteLinkRequest, rest) == kConnectDomain && kConnectNode + 4 == sizeof(RemoteLinkRequest));
// Its check and reset requests are first-generation FieldbusRequest records:
// flags 0x21 check, 0x22 alarm reset; type 1 request (check), 0 (reset).

// ---- request codes and messages ----
constexpr WORD kSvcFieldbus = 40;
constexpr WORD kReqConnect = 118, kReqDisconnect = 119, kReqCheck = 2060, kReqReset = 2035;
constexpr UINT kKitEvent = WM_USER + 1;  // 1025, wParam the event source below
constexpr WPARAM kKitStart = 210, kKitNoDispatcher = 211, kKitAllDone = 212, kKitOtherNetwork = 213, kKitError = 214;
constexpr UINT_PTR kFindTimer = 1, kEndTimer = 2;
constexpr int kResetEntriesPerRequest = 13, kResetRequestsPerBatch = 4;

// ---- resources ----
#define IDD_SELECT_UNIT 1
#define IDD_SELECT_NETWORK 1111
#define IDC_UNIT_LIST 103
#define IDC_NETWORK_LIST 101
#define IDC_NETWORK_BUTTON 5
#define IDI_SERVICEKIT 1
#define IDS_TITLE_CHECK 400
#define IDS_TITLE_RESET 401
#define IDS_VERSION 403
#define IDS_FAILED 404
#define IDS_OK 405
#define IDS_NO_DISPATCHER 410
#define IDS_NO_UNITS 411
#define IDS_CONNECT_ERROR 414
#define IDS_GENERAL_FAILURE 415
#define IDS_LIST_FULL 417
#define IDS_NO_DESCRIPTION 422
#define IDS_CANCEL 500
#define IDS_CLOSE 501

// The events of the state table.
enum KitEvent {
    kEvStart = 1, kEvNoDispatcher = 2, kEvAnswer = 3, kEvClose = 4, kEvOk = 5, kEvSelChange = 6,
    kEvRefused = 7, kEvOtherNetwork = 8, kEvDoubleClick = 9, kEvAllDone = 10, kEvDispatcherEnded = 12,
    kEvError = 13, kEvNetwork = 14,
};

// The program's whole state.
struct Kit {
    int mode = 0;   // 0 check system address, 1 reset alarms
    int state = 1;  // 1 to 12
    HINSTANCE instance = nullptr;
    HWND main = nullptr;
    HWND dialog = nullptr;
    HWND dispatcher = nullptr;
    int current = -1;  // the line of the current unit
    int network = 0, node = 0;
    char address[8] = {};
    GlobalStructHandle connection = 0;
    std::vector<GlobalStructHandle> pending;  // requests sent and not yet answered
    FieldbusRequest templ{};
    WORD answerLow = 0;  // the low word of the answer being handled
    LPARAM eventParam = 0;
    // Reset alarms:
    char desId[14] = {};
    WORD unitResult = 0x8000;
    bool descriptionDone = false;
    std::vector<uint8_t> nextKey;  // where the next batch starts
};
Kit& TheKit();

// ---- start and end ----
// Steps of the start up to the first event; false when the program must end.
bool KitStart(HINSTANCE instance, const char* commandLine);
void KitEnd();
LRESULT CALLBACK KitWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- the state table ----
void KitDispatch(int event);
// Whether the table has a cell for (mode, state, event).
bool KitTakes(int mode, int state, int event);
// Runs an action; false when it did not succeed (the state then stays).
bool KitAction(int action);

// ---- the unit dialog and the network dialog ----
HWND OpenUnitDialog(HWND owner);
void FillUnitList(const char* network);
int ChooseNetwork(HWND owner);
// The list's lines and their marks.
HWND UnitList();
int NextSelected(int after);
void ClearResults();
void MarkLine(int index, bool ok);
bool LineAddress(int index, int& network, int& node);
void UpdateDialogButtons();

// ---- texts and helpers ----
std::string KitText(int id);
void KitWarning(const std::string& text);
// A network pattern as the unit list takes it: three digits or '?'; empty when it is none.
std::string NetworkPattern(const char* text);
