// The schedules of a system-manager unit: the kinds and rows, the upload's
// progress window, and the schedule editor that writes a changed schedule
// back to the unit at once.
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Plantfunc.h"
#include "SmLists.h"
#include "SmSchedule.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

constexpr const char* kWeekdays = "SMTWRFA";
constexpr const char* kAllHolidays = "12345678";
constexpr const char* kTask = "PLANTFUN";

int Minutes(const DateTextBlock& t) { return std::atoi(ZrscField(t.hour).c_str()) * 60 + std::atoi(ZrscField(t.minute).c_str()); }
void SetMinutes(DateTextBlock& t, int minutes) {
    ZrscSet(t.hour, TwoDigits(minutes / 60));
    ZrscSet(t.minute, TwoDigits(minutes % 60));
}

}  // namespace

// ---- kinds and rows ----

bool IsDefrostKind(int kind) { return kind == kZrscDefrost || kind == kZrscCoordDefrost; }
int ScheduleRowLimit(int kind) { return IsDefrostKind(kind) ? kZrscMaxRows : 8; }

std::string GetScheduleTypeName(int kind) {
    char text[17] = {};
    LoadString(nullptr, static_cast<UINT>(5001 + kind), text, sizeof text);
    return text;
}

const char* ScheduleKindEnglishName(int kind) {
    static const char* kNames[] = {"Defrost", "Night SetBack", "Coord Defrost", "Shutdown", "Case Lighting"};
    return kind >= 0 && kind < 5 ? kNames[kind] : "";
}

std::string TwoDigits(int value) {
    char t[8];
    std::snprintf(t, sizeof t, "%02d", value);
    return t;
}

ZrscScheduleRow DefaultScheduleRow(const std::string& type) {
    ZrscScheduleRow r{};
    ZrscSet(r.szWeekdays, kWeekdays);
    ZrscSet(r.szHolidays, kAllHolidays);
    ZrscSet(r.szType, type);
    ZrscSet(r.onTime.hour, "00");
    ZrscSet(r.onTime.minute, "00");
    ZrscSet(r.offTime.hour, "00");
    ZrscSet(r.offTime.minute, "00");
    return r;
}

void SpreadOnTimes(std::vector<ZrscScheduleRow>& rows) {
    const int n = static_cast<int>(rows.size());
    if (n < 1) return;
    const int first = Minutes(rows[0].onTime), last = Minutes(rows[static_cast<size_t>(n - 1)].onTime);
    int step = 0;
    bool found = false;
    for (int k = n - 1; k >= 1; --k) {
        const int on = Minutes(rows[static_cast<size_t>(k)].onTime);
        if (on > first) {
            step = (on - first) / (n - 1);
            found = true;
            break;
        }
    }
    if (found) {
        for (int i = 1; i < n; ++i) SetMinutes(rows[static_cast<size_t>(i)].onTime, first + i * step);
        return;
    }
    // A single row keeps its time: there is nothing to spread over.
    step = n > 1 && std::abs(first - last) > 0 ? std::abs(first - last) / (n - 1) : 0;
    SetMinutes(rows[0].onTime, last);
    for (int i = 1; i < n; ++i) SetMinutes(rows[static_cast<size_t>(i)].onTime, last + i * step);
}

bool ScheduleDiffers(const ZRSCMCDEF& built, int32_t loadedCount, const ZrscScheduleRow* loaded) {
    if (built.lSchCount != loadedCount) return true;
    const auto* now = reinterpret_cast<const ZrscScheduleRow*>(built.aSchRows);
    for (int i = 0; i < built.lSchCount && i < kZrscMaxRows; ++i) {
        const ZrscScheduleRow &a = now[i], &b = loaded[i];
        if (ZrscField(a.szHolidays) != ZrscField(b.szHolidays) || ZrscField(a.offTime.hour) != ZrscField(b.offTime.hour) ||
            ZrscField(a.offTime.minute) != ZrscField(b.offTime.minute) || ZrscField(a.onTime.hour) != ZrscField(b.onTime.hour) ||
            ZrscField(a.onTime.minute) != ZrscField(b.onTime.minute) || ZrscField(a.szType) != ZrscField(b.szType) ||
            ZrscField(a.szWeekdays) != ZrscField(b.szWeekdays))
            return true;
    }
    return false;
}

bool HolidayDiffers(const ZrscHolidayRow& a, const ZrscHolidayRow& b) {
    return ZrscField(a.start.day) != ZrscField(b.start.day) || ZrscField(a.start.hour) != ZrscField(b.start.hour) ||
           ZrscField(a.start.month) != ZrscField(b.start.month) || ZrscField(a.start.minute) != ZrscField(b.start.minute) ||
           ZrscField(a.end.day) != ZrscField(b.end.day) || ZrscField(a.end.hour) != ZrscField(b.end.hour) ||
           ZrscField(a.end.month) != ZrscField(b.end.month) || ZrscField(a.end.minute) != ZrscField(b.end.minute) ||
           ZrscField(a.szDesc) != ZrscField(b.szDesc);
}

std::vector<ZrscScheduleRow> RecordRows(const ZRSCMCDEF& record) {
    const auto* rows = reinterpret_cast<const ZrscScheduleRow*>(record.aSchRows);
    const int n = std::clamp<int32_t>(int32_t{record.lSchCount}, 0, kZrscMaxRows);
    return std::vector<ZrscScheduleRow>(rows, rows + n);
}
ZrscHolidayRow* RecordHolidays(ZRSCMCDEF& record) { return reinterpret_cast<ZrscHolidayRow*>(record.aHolidays); }
const ZrscHolidayRow* RecordHolidays(const ZRSCMCDEF& record) {
    return reinterpret_cast<const ZrscHolidayRow*>(record.aHolidays);
}

short ReadZrscRecord(uint8_t number, uint8_t kind, ZRSCMCDEF& record) {
    uint8_t key[2] = {number, kind};
    record = ZRSCMCDEF{};
    return DbGetC("ZRSCMCDEF", 0, key, sizeof key, &record, sizeof record, DbOpGetEqual, 0);
}

void ShowUnitWriteFailure(int result) {
    if (result == 2)
        MessageBox(nullptr, LoadMcfText(57349).c_str(), LoadMcfText(303).c_str(), MB_OK | MB_TOPMOST);
    else if (result != 0)
        MessageBox(nullptr, LoadMcfText(57350).c_str(), LoadMcfText(57351).c_str(),
                   MB_OK | MB_TOPMOST | MB_SYSTEMMODAL);
}

// ---- the upload progress window ----

INT_PTR CALLBACK ZrscProgressDlg::Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ZrscProgressDlg*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        self = reinterpret_cast<ZrscProgressDlg*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        self->window_ = dialog;
        self->cancelled_ = 0;
        self->position_ = 0;
        ZRShowDlgTxtTaskName(kTask, IDD_ZRSC_PROGRESS, dialog);
        SetWindowText(dialog, LoadMcfText(57347).c_str());
        SetDlgItemText(dialog, IDC_LABEL, LoadMcfText(57348).c_str());
        SendDlgItemMessage(dialog, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 10));
        SendDlgItemMessage(dialog, IDC_PROGRESS, PBM_SETSTEP, 1, 0);
        SendDlgItemMessage(dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && self) {
            self->cancelled_ = 1;
            StopUploadingSchedules();
            DbDeleteC("ZRSCMCDEF", 0);
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    case WM_DESTROY:
        if (self) self->window_ = nullptr;
        return FALSE;
    }
    return FALSE;
}

int ZrscProgressDlg::DoModal(HWND owner) {
    return static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_ZRSC_PROGRESS), owner, Proc,
                                           reinterpret_cast<LPARAM>(this)));
}

void ZrscProgressDlg::Step(const std::string& text) {
    if (!window_) return;
    ShowWindow(window_, SW_SHOW);
    position_ = position_ >= 10 ? 0 : position_ + 1;
    SendDlgItemMessage(window_, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
    SetDlgItemText(window_, IDC_LABEL, text.c_str());
}

void ZrscProgressDlg::SetTitle(const std::string& title) {
    if (window_) SetWindowText(window_, title.c_str());
}

void ZrscProgressDlg::Close() {
    if (window_) EndDialog(window_, IDOK);
}

// ---- the schedule editor ----

namespace {

struct Editor {
    ZrscScheduleContext c;
    HWND dialog = nullptr;
    HWND owner = nullptr;
    ZrscRecordList<ZrscScheduleRow> list;
    int count = 0;
    bool defrost = false, stagger = false, chosen = false;
};

std::vector<std::string> RowTexts(const ZrscScheduleRow& r, bool compact) {
    const std::string on = ZrscField(r.onTime.hour) + ":" + ZrscField(r.onTime.minute);
    const std::string off = ZrscField(r.offTime.hour) + ":" + ZrscField(r.offTime.minute);
    if (compact) return {ZrscField(r.szType), on, off};
    return {ZrscField(r.szWeekdays), ZrscField(r.szHolidays), ZrscField(r.szType), on, off};
}

// The list keeps the days, holidays, type and the hour and minute of both
// times; the compact lists keep the days and holidays they do not show.
ZrscScheduleRow ListCopy(const ZrscScheduleRow& r) {
    ZrscScheduleRow o{};
    std::memcpy(o.szWeekdays, r.szWeekdays, sizeof o.szWeekdays);
    std::memcpy(o.szHolidays, r.szHolidays, sizeof o.szHolidays);
    std::memcpy(o.szType, r.szType, sizeof o.szType);
    std::memcpy(o.onTime.hour, r.onTime.hour, 3);
    std::memcpy(o.onTime.minute, r.onTime.minute, 3);
    std::memcpy(o.offTime.hour, r.offTime.hour, 3);
    std::memcpy(o.offTime.minute, r.offTime.minute, 3);
    o.szWeekdays[9] = o.szHolidays[9] = o.szType[19] = 0;
    o.onTime.hour[2] = o.onTime.minute[2] = o.offTime.hour[2] = o.offTime.minute[2] = 0;
    return o;
}

void Enable(HWND d, int id, bool on) { EnableWindow(GetDlgItem(d, id), on); }
void Show(HWND d, int id, bool on) { ShowWindow(GetDlgItem(d, id), on ? SW_SHOW : SW_HIDE); }

void EnableRowControls(Editor& e, bool on) {
    Enable(e.dialog, IDC_ZS_ONTIME, on);
    Enable(e.dialog, IDC_ZS_OFFTIME, on);
    for (int i = 0; i < 8; ++i) Enable(e.dialog, IDC_ZS_HOLIDAY1 + i, on);
    for (int i = 0; i < 7; ++i) Enable(e.dialog, IDC_ZS_WEEKDAY1 + i, on);
}

void AfterListChange(Editor& e) {
    Enable(e.dialog, IDC_ZS_UPDATE, false);
    Enable(e.dialog, IDC_ZS_DELETE, false);
    if (e.list.Count() == 0) Enable(e.dialog, IDC_ZS_AUTO, false);
}

void ShowCount(Editor& e) { SetDlgItemInt(e.dialog, IDC_ZS_COUNT, static_cast<UINT>(e.count), FALSE); }

void LimitMessage(int textId, int limit) {
    char text[200];
    std::snprintf(text, sizeof text, "%s %d", LoadMcfText(textId).c_str(), limit);
    MessageBox(nullptr, text, "PLANTFUNC", MB_OK);
}

SYSTEMTIME ClockOf(const DateTextBlock& t) {
    SYSTEMTIME s{};
    s.wYear = 2000;
    s.wMonth = 1;
    s.wDay = 1;
    s.wHour = static_cast<WORD>(std::atoi(ZrscField(t.hour).c_str()));
    s.wMinute = static_cast<WORD>(std::atoi(ZrscField(t.minute).c_str()));
    s.wSecond = static_cast<WORD>(std::atoi(ZrscField(t.second).c_str()));
    return s;
}
SYSTEMTIME PickerTime(HWND d, int id) {
    SYSTEMTIME s{};
    SendDlgItemMessage(d, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&s));
    return s;
}
void SetPicker(HWND d, int id, const SYSTEMTIME& s) {
    SendDlgItemMessage(d, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&s));
}

std::string ComboText(HWND d) {
    char t[32] = {};
    GetDlgItemText(d, IDC_ZS_TYPE, t, sizeof t);
    return t;
}

// A row from the pickers, the type and the ticked boxes.
ZrscScheduleRow RowFromControls(Editor& e) {
    ZrscScheduleRow r{};
    const SYSTEMTIME on = PickerTime(e.dialog, IDC_ZS_ONTIME), off = PickerTime(e.dialog, IDC_ZS_OFFTIME);
    ZrscSet(r.onTime.hour, TwoDigits(on.wHour));
    ZrscSet(r.onTime.minute, TwoDigits(on.wMinute));
    ZrscSet(r.offTime.hour, TwoDigits(off.wHour));
    ZrscSet(r.offTime.minute, TwoDigits(off.wMinute));
    ZrscSet(r.szType, ComboText(e.dialog));
    if (e.defrost) {
        ZrscSet(r.szWeekdays, kWeekdays);
        ZrscSet(r.szHolidays, kAllHolidays);
        return r;
    }
    std::string days, holidays;
    for (int i = 0; i < 7; ++i)
        if (IsDlgButtonChecked(e.dialog, IDC_ZS_WEEKDAY1 + i) == BST_CHECKED) days += kWeekdays[i];
    for (int i = 0; i < 8; ++i)
        if (IsDlgButtonChecked(e.dialog, IDC_ZS_HOLIDAY1 + i) == BST_CHECKED) holidays += kAllHolidays[i];
    ZrscSet(r.szWeekdays, days);
    ZrscSet(r.szHolidays, holidays);
    return r;
}

void InitEditor(Editor& e) {
    HWND d = e.dialog;
    const ZRSCMCDEF& l = e.c.loaded;
    e.defrost = IsDefrostKind(e.c.kind);
    e.stagger = l.iStagger != 0;
    SetWindowText(d, GetScheduleTypeName(e.c.kind).c_str());
    for (int id : {57362, 57363})
        SendDlgItemMessage(d, IDC_ZS_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadMcfText(id).c_str()));
    SendDlgItemMessage(d, IDC_ZS_TYPE, CB_SETCURSEL, 0, 0);
    e.list.Attach(GetDlgItem(d, IDC_ZS_LIST),
                  {{LoadMcfText(57366), 70, LVCFMT_LEFT}, {LoadMcfText(57367), 70, LVCFMT_LEFT},
                   {LoadMcfText(57368), 60, LVCFMT_RIGHT}, {LoadMcfText(57369), 80, LVCFMT_LEFT},
                   {LoadMcfText(57370), 80, LVCFMT_LEFT}},
                  RowTexts, ListCopy);
    if (e.defrost) {
        e.list.SetCompact(true);
        e.list.DropLeadingColumns(2);
    }
    ZRShowDlgTxtTaskName(kTask, IDD_ZRSC_SCHEDULE, d);
    SetWindowText(d, GetScheduleTypeName(e.c.kind).c_str());
    if (e.owner) ShowWindow(e.owner, SW_HIDE);
    for (int id : {IDC_ZS_ONTIME, IDC_ZS_OFFTIME}) SendDlgItemMessage(d, id, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>("HH:mm"));

    SetDlgItemInt(d, IDC_ZS_ID, e.c.number, FALSE);
    Enable(d, IDC_ZS_ID, false);
    Enable(d, IDC_ZS_INTERVAL, false);
    SetDlgItemInt(d, IDC_ZS_INTERVAL, static_cast<UINT>(l.lDefInterval), TRUE);
    SendDlgItemMessage(d, IDC_ZS_COUNT, EM_LIMITTEXT, 2, 0);
    const bool interval = e.defrost && e.stagger;
    Show(d, IDC_ZS_INTERVAL, interval);
    Show(d, IDC_ZS_INTERVALLABEL, interval);
    SetDlgItemText(d, IDC_ZS_DESC, ZrscField(l.szSchDesc).substr(0, 16).c_str());
    Enable(d, IDC_ZS_DESC, false);
    CheckDlgButton(d, IDC_ZS_ENABLE, l.iEnable ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, IDC_ZS_STAGGER, l.iStagger ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {IDC_ZS_ENABLE, IDC_ZS_STAGGER, IDC_ZS_TYPE}) Enable(d, id, false);
    // The list holds the loaded rows; a count beyond them (or beyond the 12
    // rows a record has) is not believed.
    for (const ZrscScheduleRow& r : RecordRows(l)) e.list.Append(r);
    e.count = e.list.Count();
    ShowCount(e);
    Enable(d, IDC_ZS_AUTO, e.count != 0);
    if (!e.defrost) {
        Enable(d, IDC_ZS_AUTO, false);
    } else {
        for (int i = 0; i < 8; ++i) Show(d, IDC_ZS_HOLIDAY1 + i, false);
        for (int i = 0; i < 7; ++i) Show(d, IDC_ZS_WEEKDAY1 + i, false);
        for (int id : {IDC_ZS_HOLIDAYLABEL, IDC_ZS_HOLIDAYDIGITS, IDC_ZS_WEEKDAYLABEL, IDC_ZS_WEEKDAYLETTERS})
            Show(d, id, false);
        Enable(d, IDC_ZS_OFFTIME, false);
    }
    if (e.stagger) {
        for (int id : {IDC_ZS_ID, IDC_ZS_COUNT, IDC_ZS_ADD, IDC_ZS_ONTIME, IDC_ZS_OFFTIME, IDC_ZS_AUTO}) Enable(d, id, false);
        for (int i = 0; i < 7; ++i) Enable(d, IDC_ZS_WEEKDAY1 + i, false);
    }
    Enable(d, IDC_ZS_UPDATE, false);
    Enable(d, IDC_ZS_DELETE, false);
    EnableRowControls(e, false);
}

void RowSelected(Editor& e) {
    HWND d = e.dialog;
    const int sel = e.list.FirstSelected();
    if (sel < 0) return;
    e.chosen = true;
    if (GetDlgItemInt(d, IDC_ZS_COUNT, nullptr, FALSE) != 0 && !e.stagger) {
        Enable(d, IDC_ZS_UPDATE, true);
        Enable(d, IDC_ZS_DELETE, true);
        EnableRowControls(e, true);
    }
    if (e.defrost) {
        Show(d, IDC_ZS_HOLIDAYLABEL, false);
        Show(d, IDC_ZS_HOLIDAYDIGITS, false);
    }
    ZrscScheduleRow r{};
    e.list.Get(sel, r);
    SetPicker(d, IDC_ZS_ONTIME, ClockOf(r.onTime));
    SetPicker(d, IDC_ZS_OFFTIME, ClockOf(r.offTime));
    SendDlgItemMessage(d, IDC_ZS_TYPE, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(r.szType));
    const std::string days = ZrscField(r.szWeekdays), holidays = ZrscField(r.szHolidays);
    for (int i = 0; i < 7; ++i)
        CheckDlgButton(d, IDC_ZS_WEEKDAY1 + i, days.find(kWeekdays[i]) != std::string::npos ? BST_CHECKED : BST_UNCHECKED);
    for (int i = 0; i < 8; ++i)
        CheckDlgButton(d, IDC_ZS_HOLIDAY1 + i, holidays.find(kAllHolidays[i]) != std::string::npos ? BST_CHECKED : BST_UNCHECKED);
    if (e.defrost) Enable(d, IDC_ZS_OFFTIME, false);
}

void Add(Editor& e) {
    const int limit = ScheduleRowLimit(e.c.kind);
    if (e.list.Count() >= limit) {
        LimitMessage(57352, limit);
    } else {
        ZrscScheduleRow r = e.chosen ? RowFromControls(e) : DefaultScheduleRow(ComboText(e.dialog));
        e.list.Append(r);
        ++e.count;
        ShowCount(e);
        AfterListChange(e);
    }
    Enable(e.dialog, IDC_ZS_AUTO, true);
}

void Update(Editor& e) {
    const int sel = e.list.FirstSelected();
    if (sel < 0) return;
    e.list.Replace(sel, RowFromControls(e));
    AfterListChange(e);
    EnableRowControls(e, false);
}

void Delete(Editor& e) {
    std::vector<int> sel = e.list.Selected();
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) e.list.Delete(*it);
    e.count -= static_cast<int>(sel.size());
    ShowCount(e);
    AfterListChange(e);
    EnableRowControls(e, false);
}

// The check of the count field; false when the value was refused (the field
// then shows the count again).
bool CheckCount(Editor& e) {
    HWND d = e.dialog;
    char text[8] = {};
    GetDlgItemText(d, IDC_ZS_COUNT, text, sizeof text);
    const std::string t = std::string(text).substr(0, 2);
    const int limit = ScheduleRowLimit(e.c.kind);
    if (std::atoi(t.c_str()) > 0) Enable(d, IDC_ZS_AUTO, true);
    const bool digits = !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (!digits) {
        ShowCount(e);
        LimitMessage(57371, limit);
        return false;
    }
    const int value = std::atoi(t.c_str());
    if (value > limit) {
        ShowCount(e);
        LimitMessage(57352, limit);
        return false;
    }
    while (e.list.Count() < value) e.list.Append(DefaultScheduleRow(LoadMcfText(57362)));
    while (e.list.Count() > value) e.list.Delete(e.list.Count() - 1);
    e.count = e.list.Count();
    AfterListChange(e);
    return true;
}

void Auto(Editor& e) {
    std::vector<ZrscScheduleRow> rows = e.list.Rows();
    rows.resize(static_cast<size_t>(std::min(e.count, e.list.Count())));
    SpreadOnTimes(rows);
    for (size_t i = 0; i < rows.size(); ++i) e.list.Replace(static_cast<int>(i), rows[i]);
}

void Close(Editor& e, int result) {
    if (e.owner) ShowWindow(e.owner, SW_SHOW);
    EndDialog(e.dialog, result);
}

void Ok(Editor& e) {
    if (e.c.mode != 2) return Close(e, IDOK);
    HWND d = e.dialog;
    // A count typed and confirmed with Enter has not been checked yet.
    char text[8] = {};
    GetDlgItemText(d, IDC_ZS_COUNT, text, sizeof text);
    if (std::string(text) != std::to_string(e.count) && !CheckCount(e)) return;
    ZRSCMCDEF rec{};
    rec.byMCFType = e.c.kind;
    rec.byMCFNo = e.c.number;
    rec.lSchCount = std::min({e.count, e.list.Count(), kZrscMaxRows});
    ZrscSet(rec.szSchName, ScheduleKindEnglishName(e.c.kind));
    char desc[17] = {};
    GetDlgItemText(d, IDC_ZS_DESC, desc, sizeof desc);
    ZrscSet(rec.szSchDesc, desc);
    rec.lDefInterval = static_cast<int32_t>(GetDlgItemInt(d, IDC_ZS_INTERVAL, nullptr, TRUE));
    rec.iStagger = IsDlgButtonChecked(d, IDC_ZS_STAGGER) == BST_CHECKED ? 1 : 0;
    rec.iEnable = IsDlgButtonChecked(d, IDC_ZS_ENABLE) == BST_CHECKED ? 1 : 0;
    auto* rows = reinterpret_cast<ZrscScheduleRow*>(rec.aSchRows);
    for (int i = 0; i < rec.lSchCount; ++i) e.list.Get(i, rows[i]);
    ZRSCMCDEF stored{};
    if (ReadZrscRecord(e.c.number, e.c.kind, stored) != 0) return Close(e, IDOK);
    std::memcpy(rec.szSchName, stored.szSchName, sizeof rec.szSchName);
    // The unit knows the schedule by the id the upload stored, not by its
    // place in this program's list; the texts the unit reported are kept.
    rec.lSchId = stored.lSchId;
    std::memcpy(rec.szSchText, stored.szSchText, sizeof rec.szSchText);
    std::memcpy(rec.dtDefStartTime, stored.dtDefStartTime, sizeof rec.dtDefStartTime);
    const auto* loaded = reinterpret_cast<const ZrscScheduleRow*>(e.c.loaded.aSchRows);
    if (ScheduleDiffers(rec, stored.lSchCount, loaded)) {
        const ZrscUnitAccess& a = e.c.access;
        std::string host = a.host;
        const short r = SendPlantfuncDataToHardware(host.data(), rec, reinterpret_cast<const WCHAR*>(a.account.c_str()),
                                                    static_cast<int>(a.authorization), a.option,
                                                    reinterpret_cast<const WCHAR*>(a.password.c_str()));
        if (r == 0) {
            const short st = DbUpdateC("ZRSCMCDEF", 0, &rec, sizeof rec);
            if (st != 0) ReportDbError("ZRSCMCDEF", st);
        } else {
            ShowUnitWriteFailure(r);
        }
    }
    Close(e, IDOK);
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* e = reinterpret_cast<Editor*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        e = reinterpret_cast<Editor*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        e->dialog = dialog;
        InitEditor(*e);
        return TRUE;
    case WM_NOTIFY: {
        const auto* h = reinterpret_cast<const NMHDR*>(lParam);
        if (e && h->idFrom == IDC_ZS_LIST && (h->code == NM_CLICK || h->code == LVN_ITEMCHANGED)) RowSelected(*e);
        return TRUE;
    }
    case WM_COMMAND:
        if (!e) return TRUE;
        switch (LOWORD(wParam)) {
        case IDC_ZS_ADD: Add(*e); return TRUE;
        case IDC_ZS_UPDATE: Update(*e); return TRUE;
        case IDC_ZS_DELETE: Delete(*e); return TRUE;
        case IDC_ZS_AUTO: Auto(*e); return TRUE;
        case IDC_ZS_COUNT:
            if (HIWORD(wParam) == EN_KILLFOCUS) CheckCount(*e);
            return TRUE;
        case IDOK: Ok(*e); return TRUE;
        case IDCANCEL: Close(*e, IDCANCEL); return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int RunZrscScheduleEditor(HWND owner, const ZrscScheduleContext& context) {
    Editor e;
    e.c = context;
    e.owner = owner;
    return static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_ZRSC_SCHEDULE), owner, EditorProc,
                                           reinterpret_cast<LPARAM>(&e)));
}
