// The parameter view of one group: the parameter table built from the
// unit's description, its measurements and settings lists, the cyclic
// reading through the dispatcher with each value shown as it arrives, and
// the actions of state table 2 that the view and the functions dialog run.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "GlobalStruct.h"
#include "SCServiceReads.h"
#include "ServiceMessage.h"
#include "SqlText.h"
#include "ZR32.h"
#include "Zrcb.h"

namespace {

// Runs parallel to g_View.table: entry i names row i. Both are reset in BuildParamTable and grow
// together in AddParamRow, and ShowLine and ShowAlarmValue index it without a check, so a row must
// not be added to one alone.
std::vector<std::string> g_names;  // the name of each table row
// The state machine's events carry no value, so the record waits here between WM_SVC_DATA and
// action 5, which shows it.
ParameterValueRecord g_value;      // the value the last WM_SVC_DATA delivered
// Set when a value for the last table row arrives, and cleared by each rebuild. Until then neither
// Trend nor a double click on a setting is accepted.
bool g_lastReceived = false;
int g_alarmReceived = 0;             // values counted on the alarm group's progress bar

// The row keeps at most 9 characters, without a terminator when all are used.
void PutValueText(ParamEntry& e, const char* text, size_t max) {
    // Clearing the whole field first matters because a shorter text would otherwise leave the end
    // of the old one: "12.5" after "1000.25" would read "12.5.25".
    std::memset(e.valueText, 0, sizeof e.valueText);
    std::memcpy(e.valueText, text, std::min(strnlen(text, max), sizeof e.valueText));
}

// The result is null in a dialog without this control, which is why BuildParamTable tests it
// before use.
HWND Measurements(HWND view) { return GetDlgItem(view, IDC_LIST); }
HWND Settings(HWND view) { return GetDlgItem(view, IDC_LIST2); }

// With TxtMode() on, a row whose szParDefText is empty falls back to szParText, so one list can
// mix both kinds of name.
std::string RowName(const ZRCDES& d) {
    const char* n = TxtMode() && d.szParDefText[0] ? d.szParDefText : d.szParText;
    return std::string(n, strnlen(n, sizeof d.szParText));
}

// Adds the list line first and the table row second, so that a line the list refuses leaves no row
// behind. Alarm rows get no line here; ShowAlarmValue adds one when the alarm becomes active.
void AddParamRow(HWND view, const ZRCDES& d) {
    // Descriptions beyond the table's capacity are dropped without a message.
    if (g_View.rows >= kMaxParamRows) return;
    const bool alarms = g_View.group == 0;
    char line[64];
    // The padding fixes the column where the value starts. ChangeSelectedParameter cuts the line
    // at the same 27 characters, so the two widths must change together.
    std::snprintf(line, sizeof line, alarms ? "%-30s" : "%-27s", RowName(d).c_str());
    // 255 marks a row that has no line in a list.
    int16_t at = 255;
    if (!alarms) {
        const LRESULT r = SendMessage(d.fAtt ? Settings(view) : Measurements(view), LB_ADDSTRING, 0,
                                      reinterpret_cast<LPARAM>(line));
        if (r == LB_ERR || r == LB_ERRSPACE) {
            ShowTextMessage(view, 421, MB_OK);
            return;
        }
        at = static_cast<int16_t>(r);
    }
    ParamEntry& e = g_View.table[g_View.rows++];
    e = ParamEntry{};
    e.blockType = static_cast<uint16_t>(d.iBlockType);
    e.blockNo = static_cast<uint16_t>(d.iBlockNo);
    e.byParType = d.byParType;
    e.parNo = d.iParNo;
    e.iGrp = d.iGrp;
    e.byReserved0 = e.byReserved0Again = d.byReserved[0];
    // The two low bits hold fAtt and the decimals start at bit 2: fAtt 1 with fDec 2 gives 1 | 8 =
    // 9, and 9 & 3 gives 1 again. Nonzero low bits put a row in the settings list; exactly 1 makes
    // it changeable.
    e.flags = static_cast<uint8_t>(d.fAtt | (d.fDec << 2));
    e.line = at;
    // The low four bits start at 15 and fReserved starts at bit 5. Bit 0x10 between them stays
    // clear until a value arrives: fReserved 1 gives 47, and 63 after the first value.
    e.trend = static_cast<uint8_t>(15 | (d.fReserved << 5));
    // 255 means that no on/off state is known, so a first value of 0 or 1 counts as a change and
    // is drawn.
    e.digital = 255;
    e.unitType = static_cast<uint8_t>(g_Unit.iUSType);
    if (g_Unit.iUSType == 37 && d.iGrp == 5) e.byReserved1 = d.byReserved[1];
    g_names.push_back(RowName(d));
}

void AddGroupRows(HWND view, int group) {
    DbExRequest req{};
    req.iSqlMode = 1;
    // The id goes into a quoted SQL literal, where a quote of its own would end the text early.
    // strnlen is needed because an id that fills all 14 bytes has no terminator.
    const std::string desId = zrsql::EscapeText(std::string(g_Unit.szDesId, strnlen(g_Unit.szDesId, 14)));
    // The monitors of a version-9 system manager stand in the order the unit numbers them.
    const bool monitors = g_Unit.iUSType == 37 && g_Unit.byMCBVersNo == 9 && group == 5;
    // Both formats take the id and then the group, so the arguments fit whichever one is chosen.
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail,
                  monitors ? "where szDesId = '%s' and iGrp = %d ORDER BY byReserved_0"
                           : "where szDesId = '%s' AND iGrp =  %d  ORDER BY szDesId ASC, iGrp ASC",
                  desId.c_str(), group);
    char key[16] = {};
    std::memcpy(key, g_Unit.szDesId, 14);
    ZRCDES d{};
    // The first read carries the filter and the sort order, and the following ones step on from
    // it. The loop also checks id and group itself and ends at the first foreign record. A failed
    // first read just gives no rows.
    for (short st = DbGetEx("ZRCDES", 0, key, sizeof key, &d, sizeof d, DbOpGetGreaterOrEqual, 0, 0, &req);
         st == 0 && std::strncmp(d.szDesId, g_Unit.szDesId, 14) == 0 && d.iGrp == group;
         st = DbGetC("ZRCDES", 0, key, sizeof key, &d, sizeof d, DbOpGetNext, 0))
        AddParamRow(view, d);
}

// Runs when the view opens and again when the other names are chosen. It saves selection and
// scroll position, empties the lists, adds the rows and then restores what it saved. Received
// values are lost and have to arrive again.
void BuildParamTable(HWND view) {
    g_View.rows = 0;
    g_names.clear();
    g_lastReceived = false;
    EnableWindow(GetDlgItem(view, IDC_TREND), FALSE);
    char title[64] = {};
    SendMessage(GetDlgItem(g_View.groups, IDC_LIST), LB_GETTEXT, static_cast<WPARAM>(g_View.selectedLine),
                reinterpret_cast<LPARAM>(title));
    SetWindowText(view, title);
    if (g_View.group == 0) SendDlgItemMessage(view, IDC_PROGRESS, PBM_SETPOS, 0, 0);
    // A rebuild (the other texts) keeps what the user selected and where he scrolled to.
    HWND measurements = Measurements(view), settings = Settings(view);
    std::vector<int> selected;
    int top = 0;
    const bool emptyMeasurements = g_View.group != 0;
    if (measurements) {
        // A single-selection list answers LB_ERR, which is negative, so the test for more than 0
        // covers that case as well as an empty selection.
        const int n = static_cast<int>(SendMessage(measurements, LB_GETSELCOUNT, 0, 0));
        if (n > 0) {
            selected.resize(static_cast<size_t>(std::min(n, static_cast<int>(kMaxParamRows))));
            const LRESULT got = SendMessage(measurements, LB_GETSELITEMS, selected.size(),
                                            reinterpret_cast<LPARAM>(selected.data()));
            // The list may report fewer items than asked for, or an error. The vector is cut to
            // what was really written.
            selected.resize(got > 0 ? static_cast<size_t>(got) : 0);
        }
        top = static_cast<int>(SendMessage(measurements, LB_GETTOPINDEX, 0, 0));
        if (emptyMeasurements) {
            // Painting is off while the lists are refilled. Each list switched off here needs its
            // EndRedraw below, or it stays frozen on the screen.
            SendMessage(measurements, WM_SETREDRAW, FALSE, 0);
            SendMessage(measurements, LB_RESETCONTENT, 0, 0);
        }
    }
    // Both positions must be read before LB_RESETCONTENT, which discards them.
    const LRESULT current = SendMessage(settings, LB_GETCURSEL, 0, 0);
    const LRESULT top2 = SendMessage(settings, LB_GETTOPINDEX, 0, 0);
    SendMessage(settings, WM_SETREDRAW, FALSE, 0);
    SendMessage(settings, LB_RESETCONTENT, 0, 0);
    // Group 15 holds rows shown with every group.
    if (g_View.group != 0 && g_View.group != 15) AddGroupRows(view, 15);
    // The group's own rows follow those of group 15, so the shared rows stand on top. Group 15
    // itself is left out above, as its rows would otherwise appear twice.
    AddGroupRows(view, g_View.group);
    if (measurements) {
        // Old line numbers can be reused because the same queries give the same lines in the same
        // order; just the names differ.
        for (int i : selected) SendMessage(measurements, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
        SendMessage(measurements, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        if (emptyMeasurements) EndRedraw(measurements, nullptr, TRUE);
    }
    if (current != LB_ERR) SendMessage(settings, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
    // The scroll position comes last because selecting a line may scroll the list to make it
    // visible.
    if (top2 != LB_ERR) SendMessage(settings, LB_SETTOPINDEX, static_cast<WPARAM>(top2), 0);
    EndRedraw(settings, nullptr, TRUE);
}

ParamEntry* SelectedSetting(HWND view, int* index) {
    const LRESULT sel = SendMessage(Settings(view), LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return nullptr;
    for (int i = 0; i < g_View.rows; ++i) {
        ParamEntry& e = g_View.table[i];
        if ((e.flags & 3) && e.line == sel) {
            if (index) *index = i;
            return &e;
        }
    }
    return nullptr;
}

// A monitor of a type-37 unit that the unit has no value for: "*****".
bool MonitorWithoutValue(const ParamEntry& r) {
    return g_Unit.iUSType == 37 && g_View.group == 5 &&
           std::string(r.valueText, strnlen(r.valueText, sizeof r.valueText)).find("*****") != std::string::npos;
}

// Trend: the last row has a value and a measurement line is selected (none with
// "*****" for the monitors of a type-37 unit).
bool TrendAllowed(HWND view) {
    // A count of 0 or below covers an empty selection and the list's error answer alike.
    if (!g_lastReceived || SendMessage(Measurements(view), LB_GETSELCOUNT, 0, 0) <= 0) return false;
    for (int i = 0; i < g_View.rows; ++i) {
        const ParamEntry& r = g_View.table[i];
        // One selected line without a value is enough to refuse the trend for the whole selection.
        if ((r.flags & 3) == 0 && r.line != 255 && MonitorWithoutValue(r) &&
            SendMessage(Measurements(view), LB_GETSEL, static_cast<WPARAM>(r.line), 0) > 0)
            return false;
    }
    return true;
}

void UpdateViewButtons(HWND view) {
    // While a trend is connected and no curve plot is set, the Trend button keeps the state it
    // has.
    if (!(g_Trend.connected && !g_Trend.curveplot)) EnableWindow(GetDlgItem(view, IDC_TREND), TrendAllowed(view));
    const ParamEntry* e = SelectedSetting(view, nullptr);
    // A setting counts as received once it has an on/off state or a text; before that there is no
    // old value to edit.
    const bool received = e && (e->digital != 255 || e->valueText[0]);
    EnableWindow(GetDlgItem(view, IDOK),
                 e && (e->flags & 3) == 1 && received && !MonitorWithoutValue(*e) && ChangeAllowed());
}

// A list box can't change a line's text, so the line is deleted and inserted again at the same
// index. The numbers of the other lines therefore stay valid.
void ShowLine(HWND view, int index) {
    ParamEntry& e = g_View.table[index];
    if (e.line == 255) return;
    char line[80];
    const char* name = g_names[static_cast<size_t>(index)].c_str();
    const std::string value(e.valueText, strnlen(e.valueText, sizeof e.valueText));
    // An on/off state wins over a text. For type 251, "7:30" becomes "07:30" after five blanks,
    // ending at column 27 + 5 + 5 = 37, the same right edge as the other values with 27 + 1 + 9.
    if (e.digital != 255)
        std::snprintf(line, sizeof line, "%-27.27s %9s", name, e.digital ? g_OnText : g_OffText);
    else if (e.byParType == 251 && value.find(':') != std::string::npos)
        std::snprintf(line, sizeof line, "%-27.27s     %02d:%s", name, std::atoi(value.c_str()),
                      value.c_str() + value.find(':') + 1);
    else
        std::snprintf(line, sizeof line, "%-27.27s %9s", name, value.c_str());
    HWND list = (e.flags & 3) ? Settings(view) : Measurements(view);
    // In the settings list, deleting the current line drops the selection, so selection and scroll
    // position are read before and put back after.
    const LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0), top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(e.line), 0);
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(e.line), reinterpret_cast<LPARAM>(line));
    if (sel != LB_ERR) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
}

void ShowAlarmValue(HWND view, int index, const ParameterValueRecord& v);

// Finds the row by block type, block number and parameter number, and ignores a record that fits
// none. An unchanged value ends the method early, so the cyclic reading does not redraw lines all
// the time.
void ShowParamValue(HWND view) {
    const ParameterValueRecord& v = g_value;
    for (int i = 0; i < g_View.rows; ++i) {
        ParamEntry& e = g_View.table[i];
        if (e.blockType != v.blockType || e.blockNo != v.blockNo || static_cast<uint16_t>(e.parNo) != v.parNo) continue;
        if (i == g_View.rows - 1) g_lastReceived = true;
        // Marks the row as received since the last change dialog; ChangeSelectedParameter clears
        // this bit in all rows.
        e.trend = static_cast<uint8_t>(e.trend | 0x10);
        if (g_View.group == 0) {
            ShowAlarmValue(view, i, v);
            return;
        }
        if (v.digital == 1) {
            const uint8_t d = static_cast<uint8_t>(v.value.number);
            if (d == e.digital) return;
            e.digital = d;
        } else {
            // The comparison stops at the field's size, because only that much of the text is
            // kept.
            if (std::strncmp(e.valueText, v.value.text, sizeof e.valueText) == 0) return;
            PutValueText(e, v.value.text, sizeof v.value.text);
        }
        // The row already holds the new value here, which UpdateViewButtons needs to decide
        // whether the setting can be changed.
        ShowLine(view, i);
        UpdateViewButtons(view);
        UpdateTrendValue(e);
        return;
    }
}

// The alarm group lists the active alarms only: a value other than 0 adds
// (or rewrites) the alarm's line, 0 removes it and moves the lines below up.
void ShowAlarmValue(HWND view, int index, const ParameterValueRecord& v) {
    ParamEntry& e = g_View.table[index];
    HWND list = Settings(view);
    HWND progress = GetDlgItem(view, IDC_PROGRESS);
    // Reading is cyclic, so the count stops at the number of rows and does not grow with each
    // pass.
    if (g_alarmReceived < g_View.rows) {
        ++g_alarmReceived;
        SendMessage(progress, PBM_DELTAPOS, 1, 0);
    }
    const uint8_t d = static_cast<uint8_t>(v.digital == 1 ? v.value.number : std::atoi(v.value.text));
    // An alarm that is inactive from the start goes from 255 to 0 and passes this test, but leaves
    // below because it has no line.
    if (d == e.digital) return;
    e.digital = d;
    if (d != 0) {
        char line[80];
        // The name takes exactly 30 characters, the column at which ChangeSelectedParameter looks
        // for the value in this group.
        std::snprintf(line, sizeof line, "%-30.30s %9u", g_names[static_cast<size_t>(index)].c_str(), d);
        if (e.line == 255) {
            const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
            // Errors are negative; the row then keeps 255 and counts as not listed.
            if (at >= 0) e.line = static_cast<int16_t>(at);
        } else {
            SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(e.line), 0);
            SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(e.line), reinterpret_cast<LPARAM>(line));
        }
        InvalidateRect(list, nullptr, TRUE);
        return;
    }
    if (e.line == 255) return;
    SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(e.line), 0);
    for (int i = 0; i < g_View.rows; ++i)
        if (g_View.table[i].line != 255 && g_View.table[i].line > e.line) --g_View.table[i].line;
    e.line = 255;
    g_alarmReceived = 0;
    SendMessage(progress, PBM_SETPOS, 0, 0);
    // With no alarm left there is nothing to select, so the button goes off as well.
    if (SendMessage(list, LB_GETCOUNT, 0, 0) == 0) EnableWindow(GetDlgItem(view, IDOK), FALSE);
    InvalidateRect(list, nullptr, TRUE);
}

// Rows of a list the dispatcher refused show it, whatever the other lists' answers.
void ShowRefusedRows(HWND view) {
    for (int s = 0; s < g_Reading.lists; ++s) {
        const ListSlot& slot = g_Reading.slots[s];
        if (!slot.refused) continue;
        const std::string refused = ZrcbText(202);
        // A slot covers a run of consecutive table rows. The second condition keeps the loop
        // inside the rows that exist now.
        for (int i = slot.first; i < slot.first + slot.count && i < g_View.rows; ++i) {
            PutValueText(g_View.table[i], refused.c_str(), refused.size());
            ShowLine(view, i);
        }
    }
}

std::vector<std::string> g_activeAlarms;  // of a type-36 unit's alarm group

// There are two ways of reading: system manager units use the value worker, all others the
// dispatcher's parameter lists. The table must be built first, because the lists are made from its
// rows.
void StartReading(HWND view) {
    // The error for a group without a reader is posted, not handled on the spot, so that
    // WM_INITDIALOG can finish before the view is ended.
    if (IsSystemManagerUnit()) {
        // A type-37 unit has readers for groups 1 to 7 only.
        if (!ValueWorkerRunning() && SmReaderOf(g_Unit.iUSType, g_View.group) < 0)
            PostMessage(view, WM_ZRSC_SERVICE_ERROR, 0, 902);
        else
            StartValueWorker(view);
        return;
    }
    char tag[4] = {};
    // The address has the form "001:017", so the three characters from offset 4 are "017". The
    // fourth byte of tag stays 0 and ends the text.
    std::memcpy(tag, g_Unit.szSysAdr + 4, 3);
    StartParameterLists(view, g_Unit, g_View.table, g_View.rows, tag);
}

void EndView() {
    // The worker was started with this window, so it is stopped before the window goes. EndDialog
    // then lets DialogBoxParam in action 2 return, where the remaining cleanup is done.
    StopValueWorker();
    if (g_View.view) EndDialog(g_View.view, 0);
}

// The type-36 alarm group: the alarms read again, then listed by action 20.
void RefreshActiveAlarms(HWND view, bool first) {
    const int n = ReadActiveAlarms(view, &g_activeAlarms);
    if (first) {
        // The range is one more than the number of alarms, so the single step below is visible
        // even with none: range 0 to 1, position 1.
        SendDlgItemMessage(view, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, std::max(n, 0) + 1));
        SendDlgItemMessage(view, IDC_PROGRESS, PBM_SETPOS, 0, 0);
        SendDlgItemMessage(view, IDC_PROGRESS, PBM_DELTAPOS, 1, 0);
    }
    // A negative count is a failed read; the list keeps the alarms it shows.
    if (n < 0) return;
    // The state is set by hand because this refresh comes from a timer or from opening the view,
    // not from an event of the state table.
    g_View.state = 6;
    GroupViewEvent(view, 5, 0, 0);
}

void Trend0IfLogging() {
    if (GetPrivateProfileInt("Trend", "Logging", 0, TeskIniFile()) == 1)
        WritePrivateProfileString("Trend", "Logging", "0", TeskIniFile());
}

}  // namespace

// The change of the caller's selected line; 1 when it was confirmed. The
// parameter view changes its selected setting (mode 0), the plant overview
// the caret line of its list with the row's own unit (mode 4); modes 3 and 6
// only edit the value (3 also stores it in the description row).
int ChangeSelectedParameter(HWND window, int callerMode) {
    const bool overview = callerMode == kCallerOverview;
    HWND list = GetDlgItem(window, overview ? IDC_LIST : IDC_LIST2);
    // The overview's list allows several selected lines, so the caret decides which one is meant.
    const LRESULT sel = SendMessage(list, overview ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0);
    if (!overview && g_Unit.iUSType == 36 && g_View.group == 0) {
        // The alarm group of a type-36 unit acknowledges: the line's second comma field is the alarm's id.
        char line[96] = {};
        if (sel == LB_ERR) return 0;
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
        const char* id = std::strchr(line, ',');
        // For a line "a,17,2" the first comma is followed by "17,2", and atoi stops at the next
        // comma and gives 17. The method returns 0 even after a successful acknowledgement, so the
        // caller logs no setpoint change.
        if (id && !AcknowledgeActiveAlarm(std::atoi(id + 1))) ShowTextMessageCaption(window, 201, 53, MB_OK);
        return 0;
    }
    int index = -1;
    ParamEntry* e = nullptr;
    if (overview) {
        for (int i = 0; sel != LB_ERR && i < g_Ov.count; ++i)
            if (g_Ov.rows[static_cast<size_t>(i)].line == sel && (g_Ov.rows[static_cast<size_t>(i)].flags & 3) == 1) {
                index = i;
                e = &g_Ov.rows[static_cast<size_t>(i)];
            }
    } else {
        e = SelectedSetting(window, &index);
    }
    if (sel == LB_ERR || !e || !ChangeAllowed()) return 0;
    char line[128] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
    // The value column begins with the blanks before the value.
    const size_t column = overview ? 50 : g_View.group == 0 ? 30 : 27;
    char value[16] = {};
    // From "12.5" shown in nine places this takes six blanks and the number; TrimBlanks leaves
    // "12.5".
    if (std::strlen(line) > column) std::snprintf(value, sizeof value, "%.15s", line + column);
    TrimBlanks(value);
    // A line without a value has not been read yet, and there is nothing to start the edit from.
    if (!value[0]) return 0;
    g_Param = CurrentParameter{};
    g_Param.write = callerMode == kCallerView || overview ? 1 : 0;
    std::snprintf(g_Param.valueText, sizeof g_Param.valueText, "%s", value);
    // Seven characters and the terminator fill the buffer exactly: network 1 and node 17 give
    // "001:017".
    char adr[8];
    if (overview)
        std::snprintf(adr, sizeof adr, "%03u:%03u", e->network, e->node);
    else
        std::snprintf(adr, sizeof adr, "%.7s", g_Unit.szSysAdr);
    NETCNF unit{};
    if (LookupParamDescription(&unit, &g_Param.row, adr, static_cast<int16_t>(e->blockType),
                               static_cast<int16_t>(e->blockNo), e->parNo, e->iGrp) != 0)
        return 0;
    // The overview's row is written to its own unit.
    if (overview) g_Unit = unit;
    const int changed = SelectSetParDialog(window, e);
    ParamEntry* rows = overview ? g_Ov.rows.data() : g_View.table;
    const int count = overview ? g_Ov.count : g_View.rows;
    // The received marks go even when the dialog was cancelled, so a set mark means a value that
    // came after the dialog closed.
    for (int i = 0; i < count; ++i) rows[i].trend = static_cast<uint8_t>(rows[i].trend & ~0x10);
    if (!changed) return 0;
    // The next value redraws the line; until then it shows the new value.
    e->valueText[0] = 0;
    // Text and state both return to "nothing received". Otherwise a delivered value equal to the
    // old one would be taken as unchanged and the line would not be redrawn.
    e->digital = 255;
    if (g_Param.row.byParType == 0) {
        if (callerMode == kCallerView) {
            // A reset alarm goes like a delivered value: the view removes its line.
            ParameterValueRecord v{};
            v.blockType = e->blockType;
            v.blockNo = e->blockNo;
            v.parNo = static_cast<uint16_t>(e->parNo);
            v.digital = 1;
            v.value.number = static_cast<int16_t>(g_Param.newValue);
            // Just the handle travels in the message, and whoever receives WM_SVC_DATA deletes the
            // record. Without a handle nothing is posted.
            const GlobalStructHandle h = ZRGlobalAddStructC(&v, sizeof v);
            if (h) PostMsgLong(window, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)), SvcHalves(h, kDataListValue));
        }
    } else if (callerMode != kCallerEditOnly) {
        char text[32] = {};
        FormatParamValue(0, text, g_Param.row.byParType, g_Param.row.fDec, g_Param.newValue);
        // Writing starts at the value column, so the name in front stays. The line is known to
        // reach past that column because a value was found there above.
        std::snprintf(line + column, sizeof line - column, overview ? "    %9s" : " %9s", text);
        const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
        SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
        SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
        // The two messages take their arguments in a different order: LB_SETSEL wants the flag
        // first and the line second, LB_SETCURSEL just the line.
        SendMessage(list, overview ? LB_SETSEL : LB_SETCURSEL, overview ? TRUE : static_cast<WPARAM>(sel),
                    overview ? sel : 0);
        SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        if (callerMode == kCallerOffline) {
            // Copies the four bytes as they are, without converting the number.
            std::memcpy(&g_Param.row.Data, &g_Param.newValue, 4);
            DbUpdateC("ZRCDES", 1, &g_Param.row, sizeof g_Param.row);
        }
        // The bar graph shows the new value at once.
        if (overview && g_Bar.window && index < kBars) {
            // The row's index is also the number of its bar. An on/off value is drawn as 1 or 0,
            // any other as the number in the formatted text.
            SetBarValue(index, g_Param.row.byParType == 248 ? (g_Param.newValue ? 1.0f : 0.0f)
                                                            : static_cast<float>(std::atof(text)));
            PostMessage(g_Bar.window, WM_ZRCB_STEP, 257, MAKELPARAM(index, 0));
        }
    }
    return 1;
}

namespace {

// Both buttons are off during the change, so the view can't be closed or a second change started
// in the meantime. Reading starts again whether or not the change was confirmed.
void ChangeSelected(HWND view) {
    EnableWindow(GetDlgItem(view, IDOK), FALSE);
    EnableWindow(GetDlgItem(view, IDCANCEL), FALSE);
    // The worker reads nothing while the unit is written to.
    StopValueWorker();
    const int changed = ChangeSelectedParameter(view, kCallerView);
    EnableWindow(GetDlgItem(view, IDCANCEL), TRUE);
    // The alarm group of a type-36 unit has no cyclic reading to restart; its timer fetches the
    // alarms.
    if (!(g_Unit.iUSType == 36 && g_View.group == 0)) StartReading(view);
    if (changed) LogSetpointChange(view);
    UpdateViewButtons(view);
}

}  // namespace

// Calls can be nested: action 2 stays inside DialogBoxParam for as long as the view is open, and
// the view's own events run their actions here in the meantime.
void GroupViewRunAction(int action, HWND window, WPARAM, LPARAM lParam) {
    switch (action) {
    case 2: {
        const LRESULT sel = SendMessage(GetDlgItem(g_View.groups, IDC_LIST), LB_GETCURSEL, 0, 0);
        if (sel == LB_ERR || sel >= g_View.lines) {
            // The view was not opened, so the state goes back to its start value.
            g_View.state = 0;
            break;
        }
        g_View.selectedLine = static_cast<int>(sel);
        g_View.group = g_View.lineGroups[sel];
        SetActiveWindow(g_MainWindow);
        ShowWindow(g_View.groups, SW_HIDE);
        DialogBoxParam(g_Instance, MAKEINTRESOURCE(g_View.group == 0 ? IDD_ALARMVIEW : IDD_PARAMVIEW), g_MainWindow,
                       ZRCB001CmdMakeZRCParProc, 0);
        // Repeated here so that the worker is stopped whichever way the dialog returned.
        StopValueWorker();
        CloseTrend(nullptr);
        g_View.view = nullptr;
        // Stop answers still due when the view ended came to a window that is gone.
        if (g_View.state == 3 || g_View.state == 4) {
            // The code that closes a system manager's view sets state 4 beforehand, so that it
            // also arrives here and the state returns to 0.
            ReleaseParameterLists();
            g_View.state = 0;
        }
        ShowWindow(g_View.groups, SW_SHOW);
        break;
    }
    case 5: ShowParamValue(window); break;
    case 6:
        // The old lists go first because ChangeSelected starts new ones when the dialog is done.
        ReleaseParameterLists();
        ChangeSelected(window);
        break;
    case 11:
        // Must be set before the stop request and the message box. Messages are still handled
        // while the box is open, and action 14 would otherwise end the view underneath it.
        g_View.endedByError = true;
        Trend0IfLogging();
        StopParameterLists(window);
        ShowTextMessageCaption(window, 201, 576, MB_OK | MB_ICONINFORMATION);
        EndView();
        break;
    case 12:
        // For this code logging is switched off without asking the user.
        if (lParam == 902) {
            WritePrivateProfileString("Trend", "Logging", "0", TeskIniFile());
            StopParameterLists(window);
            break;
        }
        if (GetPrivateProfileInt("Trend", "Logging", 0, TeskIniFile()) == 1) {
            const std::string text = ZrcbText(400) + "\n" + ZrcbText(401);
            if (MessageBox(window, text.c_str(), ZrcbText(576).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
                // The user wants logging to go on: the state is put back to 2 and no stop is
                // requested, so reading continues.
                g_View.state = 2;
                break;
            }
            WritePrivateProfileString("Trend", "Logging", "0", TeskIniFile());
        }
        // This does not close the view; EndView follows in action 14 or 15.
        StopParameterLists(window);
        break;
    case 13: ShowTextMessage(window, 201, MB_OK | MB_ICONINFORMATION); break;
    case 14:
        CloseTrend(window);
        ReleaseParameterLists();
        // After an error, action 11 ends the view itself once its message has been read.
        if (!g_View.endedByError) EndView();
        break;
    case 15:
        if (DeviceType() != 1) ShowTextMessage(window, 201, MB_OK | MB_ICONINFORMATION);
        ReleaseParameterLists();
        EndView();
        break;
    case 20: ListActiveAlarms(window, g_activeAlarms); break;
    case 18:
        // The table belongs to g_View and outlives the single views; it is freed here when the
        // groups dialog ends.
        delete[] g_View.table;
        g_View.table = nullptr;
        EndDialog(g_View.groups, 0);
        break;
    default: break;
    }
}

INT_PTR CALLBACK ZRCB001CmdMakeZRCParProc(HWND view, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // Stored first because EndView closes the dialog through this handle.
        g_View.view = view;
        g_View.endedByError = false;
        InitDialogWindow(g_Instance, view, g_View.group == 0 ? IDD_ALARMVIEW : IDD_PARAMVIEW, 0);
        if (IsSystemManagerUnit() && g_View.group != 0) SetTimer(view, 1, 10000, nullptr);
        // The order matters: StartReading uses the rows that BuildParamTable creates.
        BuildParamTable(view);
        if (!(g_Unit.iUSType == 36 && g_View.group == 0)) StartReading(view);
        EnableWindow(GetDlgItem(view, IDOK), FALSE);
        EnableWindow(GetDlgItem(view, IDC_TREND), FALSE);
        char idCode[40] = {}, text[64];
        // A static text takes a single ampersand as the mark of an underlined letter, so the id is
        // changed before it is shown.
        ChangeAmpersandForDialog(std::string(g_Unit.szIdCode, strnlen(g_Unit.szIdCode, 17)).c_str(), idCode);
        std::snprintf(text, sizeof text, "%.7s  %s", g_Unit.szSysAdr, idCode);
        SetDlgItemText(view, IDC_UNITTEXT, text);
        const int txt = TxtMode() ? 1 : 0;
        // Relies on IDC_CUSTOM_TEXTS being IDC_DEFAULT_TEXTS + 1. With txt 0 this shows Default
        // and hides Custom, with txt 1 the reverse; the visible button is the one that switches to
        // the other names.
        ShowWindow(GetDlgItem(view, IDC_DEFAULT_TEXTS + txt), SW_SHOW);
        ShowWindow(GetDlgItem(view, IDC_CUSTOM_TEXTS - txt), SW_HIDE);
        if (IsSystemManagerUnit() && g_View.group == 0) SetDlgItemText(view, IDOK, "&Acknowledge");
        if (g_Unit.iUSType == 36 && g_View.group == 0) {
            // Timer 2 reads the active alarms again every 30 seconds; timer 1 above just pumps
            // messages every 10.
            SetTimer(view, 2, 30000, nullptr);
            RefreshActiveAlarms(view, true);
        } else if (g_View.group == 0) {
            // The progress bar counts the values of the settable alarm rows.
            int alarms = 0;
            for (int i = 0; i < g_View.rows; ++i) alarms += (g_View.table[i].flags & 3) == 1;
            g_alarmReceived = 0;
            SendDlgItemMessage(view, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, alarms));
            SendDlgItemMessage(view, IDC_PROGRESS, PBM_SETPOS, 0, 0);
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (IsSystemManagerUnit() && SendMessage(Settings(view), LB_GETCURSEL, 0, 0) != LB_ERR) {
                // System manager units have no dispatcher lists to stop first, so the state is set
                // directly and event 5 raised, while other units go through event 1.
                g_View.state = 4;
                GroupViewEvent(view, 5, wParam, lParam);
            } else if (SelectedSetting(view, nullptr)) {
                GroupViewEvent(view, 1, wParam, lParam);
            }
            break;
        case IDCANCEL:
            if (IsSystemManagerUnit()) {
                // Nothing of the dispatcher's is to be stopped: the view ends with its worker.
                KillTimer(view, 1);
                KillTimer(view, 2);
                // State 4 makes action 2 release the lists and reset the state after the dialog
                // has closed.
                g_View.state = 4;
                EndView();
            } else {
                // The dialog is not ended here, because the state machine first has to stop the
                // dispatcher's lists.
                GroupViewEvent(view, 2, wParam, lParam);
            }
            break;
        case IDC_LIST: UpdateViewButtons(view); break;
        case IDC_TREND: StartTrend(view); break;
        case IDC_DEFAULT_TEXTS:
        case IDC_CUSTOM_TEXTS: {
            // The other names, with the reading going on.
            const bool def = LOWORD(wParam) == IDC_DEFAULT_TEXTS;
            // Must be stored before BuildParamTable, whose rows choose their names by TxtMode().
            WritePrivateProfileString("ZRCCtrl", "TxtMode", def ? "1" : "0", TeskIniFile());
            ShowWindow(GetDlgItem(view, def ? IDC_CUSTOM_TEXTS : IDC_DEFAULT_TEXTS), SW_SHOW);
            ShowWindow(GetDlgItem(view, LOWORD(wParam)), SW_HIDE);
            BuildParamTable(view);
            if (IsSystemManagerUnit()) g_View.state = 4;
            GroupViewEvent(view, 5, wParam, lParam);
            break;
        }
        case IDC_LIST2:
            if (HIWORD(wParam) == LBN_DBLCLK) {
                // A double click is held to the same condition as the button, and also waits until
                // the last row has been read.
                if (!g_lastReceived || !IsWindowEnabled(GetDlgItem(view, IDOK))) break;
                if (IsSystemManagerUnit()) g_View.state = 4;
                GroupViewEvent(view, IsSystemManagerUnit() ? 5 : 4, wParam, lParam);
            } else if (IsSystemManagerUnit() && g_View.group == 0 && HIWORD(wParam) == LBN_SELCHANGE) {
                // The alarm's state is the line's third comma field: 2 is acknowledged already.
                char line[96] = {};
                const LRESULT sel = SendMessage(Settings(view), LB_GETCURSEL, 0, 0);
                if (sel != LB_ERR) SendMessage(Settings(view), LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(line));
                // For a line "a,17,2" the last comma gives state 2 and the button goes off. A line
                // without a comma leaves it on.
                const char* state = std::strrchr(line, ',');
                EnableWindow(GetDlgItem(view, IDOK), sel != LB_ERR && !(state && std::atoi(state + 1) == 2));
            } else {
                UpdateViewButtons(view);
            }
            break;
        default: break;
        }
        return TRUE;
    case WM_ZRCB_STEP:
        if (wParam == kStepFailed) GroupViewEvent(view, 7, wParam, lParam);
        return TRUE;
    case WM_TIMER:
        // The trend gets the message first, as it may be one of its own timers; just what it
        // declines is handled here.
        if (TrendViewMessage(view, msg, wParam, lParam)) return TRUE;
        if (wParam == 1) PumpMessages();
        if (wParam == 2) RefreshActiveAlarms(view, false);
        return TRUE;
    case WM_ZRSC_SERVICE_ERROR:
        if (lParam == 902 && SmReaderOf(g_Unit.iUSType, g_View.group) < 0) {
            // A group without a reader: told and ended.
            ShowTextMessageCaption(view, 201, 53, MB_OK);
            // State 4 lets action 2 reset the state machine once the view has gone.
            g_View.state = 4;
            EndView();
            return TRUE;
        }
        return SmViewMessage(view, msg, wParam, lParam);
    case WM_ZRSC_SERVICE_VALUES:
    case WM_ZRSC_IO_VALUE:
    case WM_ZRSC_METER_VALUE:
    case WM_ZRSC_MONITOR_VALUE:
    case 1511:
        return SmViewMessage(view, msg, wParam, lParam);
    case WM_SVC_DATA:
        if (HIWORD(lParam) != kDataListValue) return FALSE;
        // The record is the receiver's to delete, whatever the state.
        if (TakeParameterValue(LOWORD(lParam), &g_value)) GroupViewEvent(view, 10, wParam, lParam);
        return TRUE;
    case WM_SVC_NOTIFY:
        if (TrendViewMessage(view, msg, wParam, lParam)) return TRUE;
        if (HIWORD(lParam) != kNotifyListFailed) return FALSE;
        // The record is deleted before the event is raised, since the event may end the view.
        ZRGlobalDeleteStructC(LOWORD(lParam));
        GroupViewEvent(view, 11, wParam, lParam);
        return TRUE;
    case WM_SVC_ANSWER: {
        if (TrendViewMessage(view, msg, wParam, lParam)) return TRUE;
        const WORD code = HIWORD(lParam);
        if (code != kReqListStart && code != kReqListStop) return FALSE;
        // The result is the number of the event to raise, and 0 raises none.
        const int event = CountListAnswer(code == kReqListStart, LOWORD(lParam));
        // The refused rows are written before the event is raised, so they are on the screen when
        // its action runs.
        if (event == 5 && code == kReqListStart) ShowRefusedRows(view);
        if (event) GroupViewEvent(view, event, wParam, lParam);
        return TRUE;
    }
    }
    return FALSE;
}
