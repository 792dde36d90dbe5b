// The holidays of a system-manager unit: the list of the holiday record and
// its editor, which writes each changed holiday to the unit on its own.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Plantfunc.h"
#include "SmLists.h"
#include "SmSchedule.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

constexpr const char* kTask = "PLANTFUN";


std::vector<std::string> HolidayTexts(const ZrscHolidayRow& h, bool) {
    return {std::to_string(h.lId), ZrscField(h.szDesc), ZrscField(h.start.day) + "/" + ZrscField(h.start.month),
            ZrscField(h.end.day) + "/" + ZrscField(h.end.month), ZrscField(h.start.hour) + ":" + ZrscField(h.start.minute),
            ZrscField(h.end.hour) + ":" + ZrscField(h.end.minute)};
}

// The list keeps the number, the description, month and day and hour and
// minute; year and seconds are cleared.
ZrscHolidayRow HolidayCopy(const ZrscHolidayRow& h) {
    ZrscHolidayRow o{};
    o.lId = h.lId;
    std::memcpy(o.szDesc, h.szDesc, sizeof o.szDesc);
    for (auto [to, from] : {std::pair{&o.start, &h.start}, std::pair{&o.end, &h.end}}) {
        std::memcpy(to->month, from->month, 3);
        std::memcpy(to->day, from->day, 3);
        std::memcpy(to->hour, from->hour, 3);
        std::memcpy(to->minute, from->minute, 3);
        to->month[2] = to->day[2] = to->hour[2] = to->minute[2] = 0;
    }
    return o;
}

struct Holidays {
    ZrscHolidayContext c;
    HWND dialog = nullptr;
    ZrscRecordList<ZrscHolidayRow> list;
};

void SetPicker(HWND d, int id, WORD month, WORD day, WORD hour, WORD minute) {
    SYSTEMTIME s{};
    s.wYear = 2000;  // a leap year: every day of a month can be chosen
    s.wMonth = month ? month : 1;
    s.wDay = day ? day : 1;
    s.wHour = hour;
    s.wMinute = minute;
    SendDlgItemMessage(d, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&s));
}
SYSTEMTIME Picker(HWND d, int id) {
    SYSTEMTIME s{};
    SendDlgItemMessage(d, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&s));
    return s;
}
WORD Num(const char* t) { return static_cast<WORD>(std::atoi(t)); }

void Init(Holidays& h) {
    HWND d = h.dialog;
    h.list.Attach(GetDlgItem(d, IDC_ZH_LIST),
                  {{LoadMcfText(57356).substr(0, 30), 80, LVCFMT_LEFT}, {LoadMcfText(57357).substr(0, 30), 110, LVCFMT_LEFT},
                   {LoadMcfText(57358).substr(0, 30), 75, LVCFMT_LEFT}, {LoadMcfText(57359).substr(0, 30), 75, LVCFMT_LEFT},
                   {LoadMcfText(57360).substr(0, 30), 75, LVCFMT_LEFT}, {LoadMcfText(57361).substr(0, 30), 75, LVCFMT_LEFT}},
                  HolidayTexts, HolidayCopy);
    for (int id : {IDC_ZH_OPEN, IDC_ZH_CLOSE}) SendDlgItemMessage(d, id, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>("HH:mm"));
    for (int id : {IDC_ZH_START, IDC_ZH_STOP}) SendDlgItemMessage(d, id, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>("dd/MM"));
    SetDlgItemInt(d, IDC_ZH_COUNT, static_cast<UINT>(h.c.count), TRUE);
    EnableWindow(GetDlgItem(d, IDC_ZH_COUNT), FALSE);
    EnableWindow(GetDlgItem(d, IDC_ZH_UPDATE), FALSE);
    SendDlgItemMessage(d, IDC_ZH_DESC, EM_LIMITTEXT, 19, 0);
    for (int i = 0; i < h.c.count && i < kZrscMaxHolidays; ++i) h.list.Append(h.c.holidays[i]);
    ZRShowDlgTxtTaskName(kTask, IDD_ZRSC_HOLIDAYS, d);
}

void Selected(Holidays& h) {
    const int sel = h.list.FirstSelected();
    if (h.c.count == 0 || sel < 0) return;
    HWND d = h.dialog;
    EnableWindow(GetDlgItem(d, IDC_ZH_UPDATE), TRUE);
    ZrscHolidayRow r{};
    h.list.Get(sel, r);
    SetDlgItemText(d, IDC_ZH_DESC, ZrscField(r.szDesc).c_str());
    SetPicker(d, IDC_ZH_OPEN, 1, 1, Num(r.start.hour), Num(r.start.minute));
    SetPicker(d, IDC_ZH_CLOSE, 1, 1, Num(r.end.hour), Num(r.end.minute));
    SetPicker(d, IDC_ZH_START, Num(r.start.month), Num(r.start.day), 0, 0);
    SetPicker(d, IDC_ZH_STOP, Num(r.end.month), Num(r.end.day), 0, 0);
}

void CheckDescription(Holidays& h) {
    char t[64] = {};
    GetDlgItemText(h.dialog, IDC_ZH_DESC, t, sizeof t);
    if (std::strlen(t) < 16) return;
    MessageBox(nullptr, LoadMcfText(57354).c_str(), "PLANTFUNC", MB_OK);
    SetDlgItemText(h.dialog, IDC_ZH_DESC, "");
    SetFocus(GetDlgItem(h.dialog, IDC_ZH_DESC));
}

void Update(Holidays& h) {
    const int sel = h.list.FirstSelected();
    ZrscHolidayRow r{};
    if (!h.list.Get(sel, r)) return;
    HWND d = h.dialog;
    char desc[20] = {};
    GetDlgItemText(d, IDC_ZH_DESC, desc, sizeof desc);
    ZrscSet(r.szDesc, desc);
    const SYSTEMTIME start = Picker(d, IDC_ZH_START), stop = Picker(d, IDC_ZH_STOP);
    const SYSTEMTIME open = Picker(d, IDC_ZH_OPEN), close = Picker(d, IDC_ZH_CLOSE);
    ZrscSet(r.start.month, TwoDigits(start.wMonth));
    ZrscSet(r.start.day, TwoDigits(start.wDay));
    ZrscSet(r.end.month, TwoDigits(stop.wMonth));
    ZrscSet(r.end.day, TwoDigits(stop.wDay));
    ZrscSet(r.start.hour, TwoDigits(open.wHour));
    ZrscSet(r.start.minute, TwoDigits(open.wMinute));
    ZrscSet(r.end.hour, TwoDigits(close.wHour));
    ZrscSet(r.end.minute, TwoDigits(close.wMinute));
    h.list.Replace(sel, r);
}

void Ok(Holidays& h) {
    ZRSCMCDEF stored{};
    uint8_t key = kZrscHolidays;
    if (DbGetC("ZRSCMCDEF", 1, &key, sizeof key, &stored, sizeof stored, DbOpGetEqual, 0) == 0) {
        ZrscHolidayRow* days = RecordHolidays(stored);
        for (int i = 0; i < stored.lSchCount && i < kZrscMaxHolidays; ++i) {
            ZrscHolidayRow row{};
            if (!h.list.Get(i, row) || !HolidayDiffers(row, days[i])) continue;
            const ZrscUnitAccess& a = h.c.access;
            std::string host = a.host;
            const int r = SendHolidayDataToHardware(host.data(), HolidayCopy(row),
                                                    reinterpret_cast<const WCHAR*>(a.account.c_str()),
                                                    static_cast<int>(a.authorization),
                                                    reinterpret_cast<const WCHAR*>(a.password.c_str()));
            if (r != 0) {
                ShowUnitWriteFailure(r);
                continue;
            }
            days[i] = HolidayCopy(row);
            const short st = DbUpdateC("ZRSCMCDEF", 0, &stored, sizeof stored);
            if (st != 0) ReportDbError("ZRSCMCDEF", st);
        }
    }
    EndDialog(h.dialog, IDOK);
}

INT_PTR CALLBACK HolidayProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* h = reinterpret_cast<Holidays*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        h = reinterpret_cast<Holidays*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        h->dialog = dialog;
        Init(*h);
        return TRUE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(lParam);
        if (h && n->idFrom == IDC_ZH_LIST && (n->code == NM_CLICK || n->code == LVN_ITEMCHANGED)) Selected(*h);
        return TRUE;
    }
    case WM_COMMAND:
        if (!h) return TRUE;
        switch (LOWORD(wParam)) {
        case IDC_ZH_DESC:
            if (HIWORD(wParam) == EN_KILLFOCUS) CheckDescription(*h);
            return TRUE;
        case IDC_ZH_UPDATE: Update(*h); return TRUE;
        case IDOK: Ok(*h); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int RunZrscHolidayEditor(HWND owner, const ZrscHolidayContext& context) {
    Holidays h;
    h.c = context;
    return static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_ZRSC_HOLIDAYS), owner, HolidayProc,
                                           reinterpret_cast<LPARAM>(&h)));
}
