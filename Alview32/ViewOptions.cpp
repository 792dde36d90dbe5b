// The criteria of an alarm list dialog: the LISTKRIT record, its section in
// ALVIEW.INI, the periods and their steps, and the "Report Views" dialog in
// which the user sets them.
#include <algorithm>
#include <zrplatform/tz.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "EditCtrlEx.h"
#include "Alview32.h"
#include "CommonHelpers.h"
#include "ZR32.h"
#include "ZRCommon.h"
#include "ZRTexts.h"
#include "commctrl.h"
#include <tuple>

namespace {

// Controls of dialog 131.
enum : int {
    kPeriodList = 32, kPeriodScroll = 226, kShownFrom = 227, kShownTo = 228,
    kFromDate = 28, kFromTime = 29, kToDate = 30, kToTime = 31,
    kAccepted = 20, kUnaccepted = 21, kActive = 40, kSuppressedList = 26,
    kUseSysAdr = 16, kDomain = 38, kSubnet = 37, kNetwork = 33, kBus = 34,
    kUseSite = 17, kSite = 35, kUseController = 18, kController = 36,
    kUseAlarmText = 213, kAlarmTextCombo = 215, kUseCustomText = 214, kCustomTextCombo = 216,
    kHidePopUp = 24, kExport = 13, kLists = 14, kDefault = 15,
};

// Starts from a zeroed tm, so a time that cannot be converted gives zeros instead of leftover
// stack contents.
std::tm Local(int64_t t) {
    std::tm tm{};
    const time_t tt = static_cast<time_t>(t);
    zrm_localtime(&tt, &tm);
    return tm;
}

int64_t MakeLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day;
    tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = second;
    // -1 leaves it to the conversion whether summer time applies on that day. Callers also count
    // on days outside the month being carried over, as ComputePeriod does for a week that began in
    // the month before.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(zrm_mktime(&tm));
}

// A DateTimeText: "yyyy", "mm", "dd", "hh", "mm", "ss", each field NUL-ended.
void SetDateTimeText(char* out, int year, int month, int day, int hour, int minute, int second) {
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    std::memset(out, 0, 20);
    // A text that is not exactly 19 characters, say from a five-digit year, leaves the field
    // empty. Otherwise the numbers are copied to their offsets and the separators stay NUL.
    if (std::strlen(text) != 19) return;
    for (int off : {0, 5, 8, 11, 14, 17}) std::memcpy(out + off, text + off, off == 0 ? 4 : 2);
}

void ToDateTimeText(int64_t t, char* out) {
    const std::tm tm = Local(t);
    SetDateTimeText(out, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The local time of a DateTimeText; to the minute when asked.
int64_t FromDateTimeText(const char* t, bool toMinute) {
    // An empty text has no time and gives -1. For the rest, atoi stops at the NUL behind each
    // field, so the offsets alone separate the numbers.
    if (!t[0]) return -1;
    return MakeLocal(std::atoi(t), std::atoi(t + 5), std::atoi(t + 8), std::atoi(t + 11), std::atoi(t + 14),
                     toMinute ? 0 : std::atoi(t + 17));
}

int64_t AddMonths(int64_t t, int months) {
    std::tm tm = Local(t);
    int m = tm.tm_mon + months;
    // Division cuts toward zero, so negative months need the extra 11. January less one gives m =
    // -1: (-1 - 11) / 12 is -1, the year before, and the line below turns -1 into 11, December.
    // December plus one gives 12: the next year and month 0.
    int y = tm.tm_year + 1900 + (m >= 0 ? m / 12 : (m - 11) / 12);
    m = ((m % 12) + 12) % 12;
    return MakeLocal(y, m + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Keeps a moved start within 1990 to 2037.
int64_t ClampPeriodStart(int type, int64_t t) {
    const int year = Local(t).tm_year + 1900;
    switch (type) {
    case 1:
    case 2: {
        // Days and weeks take the last step back, which returns the start to where it was and
        // keeps a week on its Monday. Months and years go to the first or last start allowed.
        // Hours, type 0, come back as given.
        const int64_t step = type == 1 ? 86400 : 604800;
        if (year >= 2038) return t - step;
        if (year < 1990) return t + step;
        return t;
    }
    case 3:
        if (year >= 2038) return MakeLocal(2037, 12, 1);
        if (year < 1990) return MakeLocal(1990, 1, 1);
        return t;
    case 4:
        if (year >= 2038) return MakeLocal(2037, 1, 1);
        if (year < 1990) return MakeLocal(1990, 1, 1);
        return t;
    default: return t;
    }
}

std::string IniText(const std::string& section, const char* key, const char* def = "") {
    char v[256] = {};
    GetPrivateProfileString(section.c_str(), key, def, v, sizeof v, AlviewIni().c_str());
    return v;
}

// A field of at most `width` characters (the rest cut off); empty keeps it.
void ReadField(const std::string& section, const char* key, char* field, size_t size, const char* def = "") {
    const std::string v = IniText(section, key, def);
    if (!v.empty()) std::snprintf(field, size, "%s", v.c_str());
}

std::vector<std::string> Split(const std::string& text, char sep) {
    // Begins with one empty piece, so the result has at least one element, and neighbouring
    // separators give empty pieces: "1,,0" makes three.
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// "yyyy,mm,dd,hh,mm" of exactly 16 characters into a DateTimeText (seconds "00").
void ReadPeriodEnd(const std::string& section, const char* key, char* out) {
    const std::string v = IniText(section, key);
    // A value of another shape leaves out alone, so the default set by the caller stays in force.
    if (v.size() != 16) return;
    const std::vector<std::string> f = Split(v, ',');
    if (f.size() != 5 || f[0].size() != 4) return;
    for (size_t i = 1; i < 5; ++i)
        if (f[i].size() != 2) return;
    SetDateTimeText(out, std::atoi(f[0].c_str()), std::atoi(f[1].c_str()), std::atoi(f[2].c_str()),
                    std::atoi(f[3].c_str()), std::atoi(f[4].c_str()), 0);
}

std::string PeriodEndText(const char* t) {
    char out[24];
    // The reverse of ReadPeriodEnd. An empty time gives ",,,,", which is not 16 characters long,
    // so reading it back keeps the default.
    std::snprintf(out, sizeof out, "%.4s,%.2s,%.2s,%.2s,%.2s", t, t + 5, t + 8, t + 11, t + 14);
    return out;
}

// The text of an end of a period for the labels and the dialog's line.
std::string EndText(int type, int64_t t, bool withMinutes) {
    const std::tm tm = Local(t);
    char out[80];
    // Hour periods show the hour whatever withMinutes says; the other types show the date, with
    // hour and minute on request.
    if (type == 0)
        std::snprintf(out, sizeof out, "%04d.%02d.%02d %02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour);
    else if (withMinutes)
        std::snprintf(out, sizeof out, "%04d.%02d.%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min);
    else
        std::snprintf(out, sizeof out, "%04d.%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return out;
}

AlarmPeriod PeriodOf(const LISTKRIT& k, int64_t now) {
    // Type 6 is the one type that takes its ends from the record. The others are worked out from
    // now, so a stored "this week" means the week in which it is used.
    if (k.nPeriodType == 6) return {FromDateTimeText(k.dtFraTid, true), FromDateTimeText(k.dtTilTid, true)};
    return ComputePeriod(k.nPeriodType, now);
}

int64_t Now() { return static_cast<int64_t>(time(nullptr)); }

void PickerTime(HWND picker, SYSTEMTIME* st) { SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(st)); }

void ShowPicker(HWND dlg, int date, int time, const char* t) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(std::atoi(t));
    st.wMonth = static_cast<WORD>(std::atoi(t + 5));
    st.wDay = static_cast<WORD>(std::atoi(t + 8));
    st.wHour = static_cast<WORD>(std::atoi(t + 11));
    st.wMinute = static_cast<WORD>(std::atoi(t + 14));
    // Date and time controls both get the full moment; each shows its own part. Seconds stay 0,
    // and OnLists relies on that.
    for (int id : {date, time}) SendMessage(GetDlgItem(dlg, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

std::string ItemText(HWND dlg, int id) {
    char t[64] = {};
    GetDlgItemText(dlg, id, t, sizeof t);
    return t;
}

bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
void Check(HWND dlg, int id, int on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The characters the id code edits take: letters, digits, the letters of
// the language, and ! # $ % ( ) , - . : ; < > [ ] _ * ?
constexpr char kIdCodeMask[] = "a--z0--9-lang-!#$%(),-.:;<>[]_*?";

struct NumberRange {
    int id, minimum, maximum;
};
// Used three times: for the edits' length limits, for their own range check, and for the last
// check in CollectCriteria. The order also ties each entry to the element of the same index in
// CheckingEdits::address.
constexpr NumberRange kAddressRanges[] = {{kDomain, 0, 63}, {kSubnet, 0, 255}, {kNetwork, 0, 255}, {kBus, 1, 1023}};

}  // namespace

struct CAlarmViewOptions::CheckingEdits {
    // These objects are attached to the dialog's edit controls, so they have to live as long as
    // those do. OnInit creates them and WM_DESTROY lets them go.
    CEditCtrlEx address[std::size(kAddressRanges)];
    CEditCtrlEx idCodes[2];
};

// The end is the start of the following period: an hour period at 14:20 runs from 14:00 to 15:00.
// Types without a case of their own get the whole span from 1990 to 2038.
AlarmPeriod ComputePeriod(int type, int64_t now) {
    const std::tm tm = Local(now);
    const int y = tm.tm_year + 1900, m = tm.tm_mon + 1, d = tm.tm_mday;
    AlarmPeriod p;
    switch (type) {
    case 0: p.from = MakeLocal(y, m, d, tm.tm_hour), p.to = p.from + 3600; break;
    case 1: p.from = MakeLocal(y, m, d), p.to = p.from + 86400; break;
    case 2: {
        // Monday begins the week; a Sunday belongs to the week of six days before.
        const int back = tm.tm_wday == 0 ? 6 : tm.tm_wday - 1;
        // On Thursday the 9th tm_wday is 4, so back is 3 and the week starts on Monday the 6th. On
        // Wednesday the 1st the day becomes -1, which MakeLocal carries into the month before.
        p.from = MakeLocal(y, m, d - back), p.to = p.from + 604800;
        break;
    }
    // The end is taken from the calendar because months differ in length; December leads to
    // January of the next year.
    case 3: p.from = MakeLocal(y, m, 1), p.to = MakeLocal(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1); break;
    case 4: p.from = MakeLocal(y, 1, 1), p.to = MakeLocal(y + 1, 1, 1); break;
    default: p.from = MakeLocal(1990, 1, 1), p.to = MakeLocal(2038, 1, 1); break;
    }
    return p;
}

AlarmPeriod StepPeriod(int type, AlarmPeriod p, int direction) {
    switch (type) {
    case 0:
    case 1:
    case 2: {
        const int64_t step = type == 0 ? 3600 : (type == 1 ? 86400 : 604800);
        // The end is derived from the start after clamping, so the period keeps its length when
        // the step was refused at the edge.
        p.from = ClampPeriodStart(type, p.from + direction * step);
        p.to = p.from + step;
        return p;
    }
    case 3:
    case 4: {
        const int n = type == 3 ? 1 : 12;
        // A year moves as twelve single months, each clamped. Forward from January 2037, eleven
        // steps reach December; the twelfth lands in 2038 and is put back to January 2037, so the
        // last year stays.
        for (int i = 0; i < n; ++i) p.from = ClampPeriodStart(type, AddMonths(p.from, direction));
        p.to = AddMonths(p.from, n);
        return p;
    }
    case 6: {
        // A user-defined period moves by its own length: 8:00 to 10:00 becomes 10:00 to 12:00, or
        // 6:00 to 8:00 backwards. It stays put when either new end cannot be converted to local
        // time.
        const int64_t span = p.to - p.from;
        const int64_t from = p.from + direction * span, to = p.to + direction * span;
        std::tm a{}, b{};
        const time_t fa = static_cast<time_t>(from), tb = static_cast<time_t>(to);
        if (zrm_localtime(&fa, &a) && zrm_localtime(&tb, &b)) p = {from, to};
        return p;
    }
    default: return p;
    }
}

LISTKRIT ViewOptionsDefault() {
    LISTKRIT k{};
    // With period type 2 these two ends do not limit the list; they are what the date controls
    // show once the user turns to a period of his own.
    SetDateTimeText(k.dtFraTid, 1990, 1, 1, 0, 0, 0);
    SetDateTimeText(k.dtTilTid, 2037, 12, 31, 23, 59, 0);
    AllUnits(&k);
    k.bKvtAlarmer = 1;
    k.bUkvtAlarmer = 1;
    k.nPeriodType = 2;
    return k;
}

LISTKRIT ReceiverViewDefault() {
    // Built on the general defaults, so the unit patterns and the unaccepted alarms stay on.
    // Accepted alarms are left out and the period type gives the full span.
    LISTKRIT k = ViewOptionsDefault();
    k.bKvtAlarmer = 0;
    k.nPeriodType = 5;
    k.nSuppressedAlarms = 1;
    return k;
}

void AllUnits(LISTKRIT* k) {
    // The address filter stays switched on and lets all through by its patterns. Empty parts would
    // not do, as CollectCriteria refuses them while the flag is set.
    k->bUseSysAdr = 1;
    for (char* f : {k->szDomAdr, k->szSubAdr, k->szNetAdr, k->szBusAdr}) std::strcpy(f, "*");
}

CAlarmViewOptions::CAlarmViewOptions() {
    for (int i = 0; i < 3; ++i) {
        // Kept as members because FillControls selects the entry by its text, which has to equal
        // the shortened one put into the list.
        suppressedTexts_[i] = AlviewText(110 + i);
        if (suppressedTexts_[i].size() > 39) suppressedTexts_[i].resize(39);
    }
}

void CAlarmViewOptions::ReadViewOptions(const char* sectionName) {
    section = sectionName;
    // Everything starts from the defaults, so a key that is missing or has the wrong shape keeps a
    // usable value. period comes last because it depends on the type and ends read before it.
    krit = ViewOptionsDefault();
    LISTKRIT& k = krit;
    ReadField(section, "Navn", k.Navn, sizeof k.Navn);
    ReadPeriodEnd(section, "From", k.dtFraTid);
    ReadPeriodEnd(section, "To", k.dtTilTid);
    const std::string use = IniText(section, "Use");
    if (use.size() >= 5) {
        const std::vector<std::string> f = Split(use, ',');
        int16_t* flags[] = {&k.bUseSysAdr, &k.bUseIDKodeNet, &k.bUseIDKodeBus, &k.bUseAlarmText, &k.bUseCustomText};
        // Nine characters are five flags, as in "1,0,0,1,0". Other lengths from five up set just
        // the first three and leave the text filters off. A piece other than "1" counts as 0.
        const size_t n = use.size() == 9 ? 5 : 3;
        for (size_t i = 0; i < n && i < f.size(); ++i) *flags[i] = f[i] == "1" ? 1 : 0;
    }
    const std::string sysAdr = IniText(section, "SysAdr", "*:*");
    if (sysAdr.size() >= 3) {
        const size_t colon = sysAdr.find(':');
        const std::string net = sysAdr.substr(0, colon);
        // A value without a colon is taken as the net part alone, and the bus part becomes empty.
        const std::string bus = colon == std::string::npos ? std::string() : sysAdr.substr(colon + 1);
        std::snprintf(k.szNetAdr, sizeof k.szNetAdr, "%s", net.c_str());
        std::snprintf(k.szBusAdr, sizeof k.szBusAdr, "%s", bus.c_str());
    }
    ReadField(section, "IdCodeDomain", k.szDomAdr, sizeof k.szDomAdr, "*");
    ReadField(section, "IdCodeSubnet", k.szSubAdr, sizeof k.szSubAdr, "*");
    ReadField(section, "IdCodeNet", k.IdKodeNet, sizeof k.IdKodeNet, "*");
    ReadField(section, "IdCodeBus", k.IdKodeBus, sizeof k.IdKodeBus, "*");
    const std::string alarms = IniText(section, "Alarms");
    if (alarms.size() == 5) {
        const std::vector<std::string> f = Split(alarms, ',');
        int16_t* flags[] = {&k.bKvtAlarmer, &k.bUkvtAlarmer, &k.bActiveAlarms};
        for (size_t i = 0; i < 3 && i < f.size(); ++i) *flags[i] = f[i] == "1" ? 1 : 0;
    }
    const std::string suppressed = IniText(section, "SuppressedAlarms");
    if (suppressed.size() == 1) k.nSuppressedAlarms = suppressed[0] >= '0' && suppressed[0] <= '2' ? suppressed[0] - '0' : 0;
    const std::string type = IniText(section, "PeriodType");
    // A single character outside 0 to 6 falls back to type 2; a longer or missing value leaves the
    // default in place.
    if (type.size() == 1) k.nPeriodType = type[0] >= '0' && type[0] <= '6' ? type[0] - '0' : 2;
    ReadField(section, "AlarmText", k.szAlarmText, sizeof k.szAlarmText);
    ReadField(section, "CustomText", k.szCustomText, sizeof k.szCustomText);
    period = PeriodOf(k, Now());
    shown = period;
}

void CAlarmViewOptions::WriteViewOptions() {
    const std::string ini = AlviewIni();
    const LISTKRIT& k = krit;
    auto put = [&](const char* key, const std::string& v) {
        // Writes to the section set by ReadViewOptions or SetReceiverDefaults, so one of them has
        // to run first.
        WritePrivateProfileString(section.c_str(), key, v.c_str(), ini.c_str());
    };
    char buf[64];
    put("Navn", k.Navn);
    put("From", PeriodEndText(k.dtFraTid));
    put("To", PeriodEndText(k.dtTilTid));
    // Flags of 0 and 1 give the nine characters that ReadViewOptions takes as five flags.
    std::snprintf(buf, sizeof buf, "%hd,%hd,%hd,%hd,%hd", k.bUseSysAdr, k.bUseIDKodeNet, k.bUseIDKodeBus,
                  k.bUseAlarmText, k.bUseCustomText);
    put("Use", buf);
    put("SysAdr", std::string(k.szNetAdr) + ":" + k.szBusAdr);
    put("IdCodeDomain", k.szDomAdr);
    put("IdCodeSubnet", k.szSubAdr);
    put("IdCodeNet", k.IdKodeNet);
    put("IdCodeBus", k.IdKodeBus);
    std::snprintf(buf, sizeof buf, "%hd,%hd,%hd", k.bKvtAlarmer, k.bUkvtAlarmer, k.bActiveAlarms);
    put("Alarms", buf);
    put("SuppressedAlarms", std::to_string(k.nSuppressedAlarms));
    put("PeriodType", std::to_string(k.nPeriodType));
    put("AlarmText", k.szAlarmText);
    put("CustomText", k.szCustomText);
}

void CAlarmViewOptions::UseView(const LISTKRIT& view) {
    krit = view;
    for (char* t : {krit.dtFraTid, krit.dtTilTid})
        if (t[0]) std::memcpy(t + 17, "00", 2);
    period = PeriodOf(krit, Now());
    shown = period;
    // The chosen view is stored at once and so becomes the starting point of the next
    // ReadViewOptions for this section.
    WriteViewOptions();
}

void CAlarmViewOptions::SetUnitAddress(const char* address) {
    krit.bUseSysAdr = 1;
    krit.bUseIDKodeNet = 0;
    krit.bUseIDKodeBus = 0;
    // The filter flags above are set in any case, but a bus part containing this text keeps the
    // address as it is.
    if (std::strstr(krit.szBusAdr, "1001")) return;
    // The length is tested first, which makes the fixed positions after it valid. Accepted are
    // three digits, a colon and three digits; everything else sets both parts to a pattern of
    // three question marks.
    const bool unit = std::strlen(address) == 7 && address[3] == ':' &&
                      std::all_of(address, address + 3, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
                      std::all_of(address + 4, address + 7, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (unit) {
        std::snprintf(krit.szNetAdr, sizeof krit.szNetAdr, "%.3s", address);
        std::snprintf(krit.szBusAdr, sizeof krit.szBusAdr, "%.3s", address + 4);
    } else {
        std::strcpy(krit.szNetAdr, "???");
        std::strcpy(krit.szBusAdr, "???");
    }
}

void CAlarmViewOptions::SetReceiverDefaults() {
    section = "KritAlarmReceiver";
    krit = ReceiverViewDefault();
    period = ComputePeriod(krit.nPeriodType, Now());
    shown = period;
}

LISTKRIT CAlarmViewOptions::GetCriteria(int step) {
    // 1 moves forward, 2 back, and other values leave the period. The move stays in the object, so
    // repeated calls walk on from period to period.
    if (step == 1 || step == 2) period = StepPeriod(krit.nPeriodType, period, step == 1 ? 1 : -1);
    // The caller gets a copy with the current ends filled in for all types; krit keeps the ends
    // the user entered.
    LISTKRIT k = krit;
    ToDateTimeText(period.from, k.dtFraTid);
    ToDateTimeText(period.to, k.dtTilTid);
    return k;
}

void CAlarmViewOptions::GetPeriodTexts(std::string* name, std::string* from, std::string* to) const {
    const int type = krit.nPeriodType >= 0 && krit.nPeriodType <= 6 ? krit.nPeriodType : 2;
    *name = AlviewText(100 + type);
    if (name->size() > 20) name->resize(20);
    *from = EndText(type, period.from, type == 6);
    *to = EndText(type, period.to, type == 6);
}

void CAlarmViewOptions::GetSqlPeriod(std::string* from, std::string* to) const {
    char a[20], b[20];
    ToDateTimeText(period.from, a);
    ToDateTimeText(period.to, b);
    *from = DateTimeSql(a);
    *to = DateTimeSql(b);
}

// ---- the dialog ----

int CAlarmViewOptions::RunDialog(HWND owner) {
    const INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_VIEW_OPTIONS), owner,
                                     ObjectDialogProc<CAlarmViewOptions>, reinterpret_cast<LPARAM>(this));
    // The object outlives its window, so the handle is cleared. A dialog that could not be opened
    // returns something other than IDOK and counts as cancelled.
    hwnd = nullptr;
    return r == IDOK ? IDOK : IDCANCEL;
}

int CAlarmViewOptions::SelectedType() const {
    const LRESULT i = SendDlgItemMessage(hwnd, kPeriodList, CB_GETCURSEL, 0, 0);
    // The list position is the period type, because OnInit adds the names in the order of the
    // types. No selection counts as type 2.
    return i >= 0 && i <= 6 ? static_cast<int>(i) : 2;
}

void CAlarmViewOptions::SetCaption(const char* name) {
    // Built from the remembered title each time, so names do not pile up when one view after
    // another is loaded.
    const std::string t = name && name[0] ? baseTitle_ + " - " + name : baseTitle_;
    SetWindowText(hwnd, t.c_str());
}

void CAlarmViewOptions::OnInit() {
    ZRShowDlgTxtTaskName(kAlviewTask, IDD_VIEW_OPTIONS, hwnd);
    ZRSetAnsiFont(hwnd, 0);
    char caption[128] = {};
    GetWindowText(hwnd, caption, sizeof caption);
    // Read after the dialog texts have been set, and before SetCaption adds a name to it.
    baseTitle_ = caption;
    for (int type = 0; type <= 6; ++type) {
        std::string name = AlviewText(100 + type);
        if (name.size() > 20) name.resize(20);
        SendDlgItemMessage(hwnd, kPeriodList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    for (const std::string& t : suppressedTexts_)
        SendDlgItemMessage(hwnd, kSuppressedList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    SYSTEMTIME range[2]{};
    range[0].wYear = 1990, range[0].wMonth = 1, range[0].wDay = 1;
    // The same limits as in ViewOptionsDefault, so the default ends can be shown in the controls.
    range[1].wYear = 2037, range[1].wMonth = 12, range[1].wDay = 31, range[1].wHour = 23, range[1].wMinute = 59;
    for (int id : {kFromDate, kToDate}) {
        SendDlgItemMessage(hwnd, id, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>("yyyy-MM-dd"));
        SendDlgItemMessage(hwnd, id, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
    }
    for (int id : {kFromTime, kToTime}) SendDlgItemMessage(hwnd, id, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>("HH:mm"));
    for (const NumberRange& r : kAddressRanges)
        SendDlgItemMessage(hwnd, r.id, EM_LIMITTEXT, r.id == kBus ? 4 : (r.id == kDomain ? 2 : 3), 0);
    // The address edits check their range when they are left (a pattern is
    // never held to it); the id code edits take only the mask's characters.
    edits_ = std::make_shared<CheckingEdits>();
    for (size_t i = 0; i < std::size(kAddressRanges); ++i) {
        CEditCtrlEx& e = edits_->address[i];
        e.SubclassWindow(GetDlgItem(hwnd, kAddressRanges[i].id));
        e.SetNumRange(kAddressRanges[i].minimum, kAddressRanges[i].maximum, false, true);
    }
    for (int i : {0, 1}) {
        const int id = i == 0 ? kSite : kController;
        // 16 characters is the limit for both id codes, set before the edit is attached to its
        // checking object.
        SendDlgItemMessage(hwnd, id, EM_LIMITTEXT, 16, 0);
        edits_->idCodes[i].SubclassWindow(GetDlgItem(hwnd, id));
        edits_->idCodes[i].SpecifyValidChars(kIdCodeMask);
    }
    for (int id : {kAlarmTextCombo, kCustomTextCombo}) SendDlgItemMessage(hwnd, id, CB_LIMITTEXT, 31, 0);
    if (singleUnit)
        for (int id : {kUseSysAdr, kUseSite, kUseController, kNetwork, kBus, kSite, kController, kSubnet, kDomain})
            EnableWindow(GetDlgItem(hwnd, id), FALSE);
    FillControls(krit, true);
    // The dialog opens on the list's present period, with steps already taken, and works on shown;
    // period is not changed until OnView.
    shown = period;
    ShowPeriod(false);
    SetCaption(krit.Navn);
    const std::string ini = AlviewIni();
    for (const auto& [combo, list] : {std::pair{kAlarmTextCombo, "AlarmTxtList"}, std::pair{kCustomTextCombo, "CustomTxtList"}}) {
        // Up to 20 texts, Txt0 to Txt19, are appended in their stored order; empty entries are
        // passed over. v holds 31 characters and a NUL, which matches the CB_LIMITTEXT above.
        for (int i = 0; i < 20; ++i) {
            char key[8], v[32] = {};
            std::snprintf(key, sizeof key, "Txt%d", i);
            GetPrivateProfileString(list, key, "", v, sizeof v, ini.c_str());
            if (v[0]) SendDlgItemMessage(hwnd, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(v));
        }
    }
    Check(hwnd, kHidePopUp, static_cast<int>(GetPrivateProfileInt("Alarm", "HideAlarmPopUpWindow", 0, TeskIniFile())));
}

void CAlarmViewOptions::FillControls(const LISTKRIT& k, bool withAddress) {
    const int type = k.nPeriodType >= 0 && k.nPeriodType <= 6 ? k.nPeriodType : 2;
    const int suppressed = k.nSuppressedAlarms >= 0 && k.nSuppressedAlarms <= 2 ? k.nSuppressedAlarms : 0;
    std::string name = AlviewText(100 + type);
    if (name.size() > 20) name.resize(20);
    // Selection goes by the start of the text, so the name has to be shortened exactly as it was
    // when OnInit added it.
    SendDlgItemMessage(hwnd, kPeriodList, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
    SendDlgItemMessage(hwnd, kSuppressedList, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(suppressedTexts_[suppressed].c_str()));
    ShowPicker(hwnd, kFromDate, kFromTime, k.dtFraTid);
    ShowPicker(hwnd, kToDate, kToTime, k.dtTilTid);
    // False leaves the four address parts as they are; the default button uses this in a dialog
    // held to a single unit.
    if (withAddress) {
        SetDlgItemText(hwnd, kNetwork, k.szNetAdr);
        SetDlgItemText(hwnd, kBus, k.szBusAdr);
        SetDlgItemText(hwnd, kDomain, k.szDomAdr);
        SetDlgItemText(hwnd, kSubnet, k.szSubAdr);
    }
    SetDlgItemText(hwnd, kSite, k.IdKodeNet);
    SetDlgItemText(hwnd, kController, k.IdKodeBus);
    SetDlgItemText(hwnd, kAlarmTextCombo, k.szAlarmText);
    SetDlgItemText(hwnd, kCustomTextCombo, k.szCustomText);
    Check(hwnd, kUnaccepted, k.bUkvtAlarmer);
    Check(hwnd, kActive, k.bActiveAlarms);
    Check(hwnd, kAccepted, k.bKvtAlarmer);
    Check(hwnd, kUseSysAdr, k.bUseSysAdr);
    Check(hwnd, kUseSite, k.bUseIDKodeNet);
    Check(hwnd, kUseController, k.bUseIDKodeBus);
    Check(hwnd, kUseAlarmText, k.bUseAlarmText);
    Check(hwnd, kUseCustomText, k.bUseCustomText);
    // Set before ApplyActiveRule, which puts these values back into the boxes when the active box
    // is not ticked.
    rememberedAccepted_ = k.bKvtAlarmer;
    rememberedUnaccepted_ = k.bUkvtAlarmer;
    ApplyActiveRule();
}

void CAlarmViewOptions::ApplyActiveRule() {
    if (Checked(hwnd, kActive)) {
        // Active alarms are wanted whether accepted or not, so both boxes are ticked and locked.
        // Their former state is remembered: with just Unaccepted ticked, ticking Active shows
        // both, and clearing it brings back Unaccepted alone.
        rememberedAccepted_ = Checked(hwnd, kAccepted);
        rememberedUnaccepted_ = Checked(hwnd, kUnaccepted);
        Check(hwnd, kAccepted, 1);
        Check(hwnd, kUnaccepted, 1);
        EnableWindow(GetDlgItem(hwnd, kAccepted), FALSE);
        EnableWindow(GetDlgItem(hwnd, kUnaccepted), FALSE);
    } else {
        Check(hwnd, kAccepted, rememberedAccepted_);
        Check(hwnd, kUnaccepted, rememberedUnaccepted_);
        EnableWindow(GetDlgItem(hwnd, kAccepted), TRUE);
        EnableWindow(GetDlgItem(hwnd, kUnaccepted), TRUE);
    }
}

void CAlarmViewOptions::ShowPeriod(bool recompute) {
    const int type = SelectedType();
    const bool user = type == 6;
    // A user-defined period swaps the scroll control and its labels for the date and time
    // controls.
    for (int id : {kPeriodScroll, kShownFrom, kShownTo}) ShowWindow(GetDlgItem(hwnd, id), user ? SW_HIDE : SW_SHOW);
    for (int id : {kFromDate, kFromTime, kToDate, kToTime}) ShowWindow(GetDlgItem(hwnd, id), user ? SW_SHOW : SW_HIDE);
    if (user) return;
    // True starts again from the current time and drops any steps taken; false shows period as it
    // stands.
    const AlarmPeriod p = recompute ? ComputePeriod(type, Now()) : period;
    SetDlgItemText(hwnd, kShownFrom, EndText(type, p.from, false).c_str());
    SetDlgItemText(hwnd, kShownTo, EndText(type, p.to, false).c_str());
    shown = p;
}

bool CAlarmViewOptions::CollectCriteria(LISTKRIT* out) {
    // The record is collected into a local copy and handed out after all checks have passed, so a
    // refusal leaves the caller's unchanged. Navn and Titel stay empty here.
    LISTKRIT k{};
    SYSTEMTIME d{}, t{};
    PickerTime(GetDlgItem(hwnd, kFromDate), &d);
    PickerTime(GetDlgItem(hwnd, kFromTime), &t);
    SetDateTimeText(k.dtFraTid, d.wYear, d.wMonth, d.wDay, t.wHour, t.wMinute, t.wSecond);
    PickerTime(GetDlgItem(hwnd, kToDate), &d);
    PickerTime(GetDlgItem(hwnd, kToTime), &t);
    SetDateTimeText(k.dtTilTid, d.wYear, d.wMonth, d.wDay, t.wHour, t.wMinute, t.wSecond);
    auto text = [&](int id, char* field, size_t size) {
        std::snprintf(field, size, "%s", ItemText(hwnd, id).c_str());
    };
    text(kNetwork, k.szNetAdr, sizeof k.szNetAdr);
    text(kBus, k.szBusAdr, sizeof k.szBusAdr);
    text(kDomain, k.szDomAdr, sizeof k.szDomAdr);
    text(kSubnet, k.szSubAdr, sizeof k.szSubAdr);
    text(kSite, k.IdKodeNet, sizeof k.IdKodeNet);
    text(kController, k.IdKodeBus, sizeof k.IdKodeBus);
    text(kAlarmTextCombo, k.szAlarmText, sizeof k.szAlarmText);
    text(kCustomTextCombo, k.szCustomText, sizeof k.szCustomText);
    k.bKvtAlarmer = Checked(hwnd, kAccepted);
    k.bUkvtAlarmer = Checked(hwnd, kUnaccepted);
    k.bActiveAlarms = Checked(hwnd, kActive);
    k.bUseSysAdr = Checked(hwnd, kUseSysAdr);
    k.bUseIDKodeNet = Checked(hwnd, kUseSite);
    k.bUseIDKodeBus = Checked(hwnd, kUseController);
    k.bUseAlarmText = Checked(hwnd, kUseAlarmText);
    k.bUseCustomText = Checked(hwnd, kUseCustomText);
    const LRESULT s = SendDlgItemMessage(hwnd, kSuppressedList, CB_GETCURSEL, 0, 0);
    k.nSuppressedAlarms = static_cast<int16_t>(s >= 0 && s <= 2 ? s : 0);
    k.nPeriodType = static_cast<int16_t>(SelectedType());
    struct Check {
        bool failed;
        int text, focus;
    };
    // The tests run in this order, and the first that fails shows its message and puts the focus
    // on its control. Comparing the times as bytes works because the fields run from year to
    // second with leading zeros; equal ends are allowed.
    const Check checks[] = {
        {k.nPeriodType == 6 && std::memcmp(k.dtFraTid, k.dtTilTid, 20) > 0, 131, kFromDate},
        {k.bUseSysAdr && !k.szNetAdr[0], 135, kNetwork},
        {k.bUseSysAdr && !k.szBusAdr[0], 135, kBus},
        {k.bUseSysAdr && !k.szDomAdr[0], 135, kDomain},
        {k.bUseSysAdr && !k.szSubAdr[0], 135, kSubnet},
        {k.bUseIDKodeNet && !k.IdKodeNet[0], 136, kSite},
        {k.bUseIDKodeBus && !k.IdKodeBus[0], 136, kController},
        {k.bUseAlarmText && !k.szAlarmText[0], 139, kAlarmTextCombo},
        {k.bUseCustomText && !k.szCustomText[0], 139, kCustomTextCombo},
        {!k.bKvtAlarmer && !k.bUkvtAlarmer, 134, kAccepted},
    };
    for (const Check& c : checks) {
        if (!c.failed) continue;
        ShowWarningText(c.text, MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(hwnd, c.focus));
        return false;
    }
    // An address part beyond its range (a pattern is never held to it).
    for (const NumberRange& r : kAddressRanges) {
        const std::string v = ItemText(hwnd, r.id);
        // Skipped when the address filter is off, or when the part begins with * or ?.
        if (!k.bUseSysAdr || v.empty() || v[0] == '*' || v[0] == '?') continue;
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        // *end is not NUL when something follows the number, so "12a" is refused, as is 64 for the
        // domain, which goes to 63.
        if (*end || n < r.minimum || n > r.maximum) {
            ShowWarningText(135, MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(hwnd, r.id));
            return false;
        }
    }
    *out = k;
    return true;
}

void CAlarmViewOptions::OnView() {
    LISTKRIT k{};
    if (!CollectCriteria(&k)) return;
    constexpr size_t kFrom = offsetof(LISTKRIT, dtFraTid);
    // Compares everything from dtFraTid to the end of the record. If the user changed nothing
    // after loading a view, the settings are still that view and get back its name and title;
    // otherwise they stay unnamed.
    if (std::memcmp(reinterpret_cast<const char*>(&k) + kFrom, reinterpret_cast<const char*>(&loaded) + kFrom,
                    sizeof(LISTKRIT) - kFrom) == 0) {
        std::memcpy(k.Navn, loaded.Navn, sizeof k.Navn);
        std::memcpy(k.Titel, loaded.Titel, sizeof k.Titel);
    }
    krit = k;
    // For the computed types the period on display is taken over, including steps made with the
    // scroll control.
    period = k.nPeriodType == 6 ? AlarmPeriod{FromDateTimeText(k.dtFraTid, true), FromDateTimeText(k.dtTilTid, true)}
                                : shown;
    // Has to come before EndDialog, as the texts are read from the combo boxes.
    SaveRecentTexts();
    EndDialog(hwnd, IDOK);
}

void CAlarmViewOptions::OnLists() {
    LISTKRIT k{};
    // The settings are checked first because the lists dialog can store them as a view.
    if (!CollectCriteria(&k)) return;
    if (RunViewListsDlg(hwnd, &k) != IDOK) return;
    // The time controls are filled with seconds 0, so the loaded record gets "00" as well; any
    // other value would make the comparison in OnView see a change.
    for (char* t : {k.dtFraTid, k.dtTilTid}) std::memcpy(t + 17, "00", 2);
    loaded = k;
    SetCaption(k.Navn);
    FillControls(k, true);
    ShowPeriod(false);
}

void CAlarmViewOptions::OnExport() {
    // The separators first, then the settings.
    if (!AlarmExportSeparatorsDiffer(hwnd)) return;
    LISTKRIT k{};
    // For types other than 6 the ends collected come from the hidden date controls, which is why
    // they are replaced below.
    if (!CollectCriteria(&k)) return;
    // The period the dialog shows (a user-defined one as chosen).
    if (k.nPeriodType != 6) {
        ToDateTimeText(shown.from, k.dtFraTid);
        ToDateTimeText(shown.to, k.dtTilTid);
    }
    StartAlarmExport(hwnd, k);
}

void CAlarmViewOptions::KeepRecentText(int combo) {
    const std::string text = ItemText(hwnd, combo);
    const int n = static_cast<int>(SendDlgItemMessage(hwnd, combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char entry[64] = {};
        SendDlgItemMessage(hwnd, combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
        // A text already in the list, in upper or lower case, is not added again, and the entries
        // keep their order.
        if (SameText(entry, text)) return;
    }
    SendDlgItemMessage(hwnd, combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The newest text stands first, so the last is the oldest. With 20 entries the insertion makes
    // 21, and index n = 20 is the one dropped.
    if (n + 1 > 20) SendDlgItemMessage(hwnd, combo, CB_DELETESTRING, n, 0);
    // Puts the text back into the edit part after the list has been changed.
    SetDlgItemText(hwnd, combo, text.c_str());
}

void CAlarmViewOptions::SaveRecentTexts() {
    const std::string ini = AlviewIni();
    for (const auto& [combo, list, key] : {std::tuple{kAlarmTextCombo, "AlarmTxtList", "AlarmText"},
                                           std::tuple{kCustomTextCombo, "CustomTxtList", "CustomText"}}) {
        const int n = static_cast<int>(SendDlgItemMessage(hwnd, combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < 20; ++i) {
            char k[8], entry[64] = {};
            std::snprintf(k, sizeof k, "Txt%d", i);
            if (i < n) {
                SendDlgItemMessage(hwnd, combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
                WritePrivateProfileString(list, k, entry, ini.c_str());
            } else {
                // A null value removes the key, so entries left from a longer list do not come
                // back.
                WritePrivateProfileString(list, k, nullptr, ini.c_str());
            }
        }
        const LRESULT sel = SendDlgItemMessage(hwnd, combo, CB_GETCURSEL, 0, 0);
        char entry[64] = {};
        // With no entry selected the first one is used, the place where KeepRecentText puts a new
        // text. An empty list stores an empty value.
        if (n > 0) SendDlgItemMessage(hwnd, combo, CB_GETLBTEXT, sel >= 0 ? sel : 0, reinterpret_cast<LPARAM>(entry));
        WritePrivateProfileString("KritAlarmService", key, entry, ini.c_str());
    }
}

INT_PTR CAlarmViewOptions::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: OnInit(); return TRUE;
    // Releases the checking objects while the dialog goes down. The EN_KILLFOCUS case below tests
    // edits_, since a focus change may still arrive after this.
    case WM_DESTROY: edits_.reset(); return FALSE;
    case WM_VSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd, kPeriodScroll) &&
            (LOWORD(wParam) == SB_LINEUP || LOWORD(wParam) == SB_LINEDOWN)) {
            const int type = SelectedType();
            // The up arrow leads to the later period. Just shown moves, so Cancel leaves the
            // list's period as it was.
            shown = StepPeriod(type, shown, LOWORD(wParam) == SB_LINEUP ? 1 : -1);
            SetDlgItemText(hwnd, kShownFrom, EndText(type, shown.from, false).c_str());
            SetDlgItemText(hwnd, kShownTo, EndText(type, shown.to, false).c_str());
        }
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case kPeriodList:
            // A new type starts at the period that contains the present moment.
            if (code == CBN_SELCHANGE) ShowPeriod(true);
            return TRUE;
        case kActive:
            if (code == BN_CLICKED) ApplyActiveRule();
            return TRUE;
        case kAlarmTextCombo:
        case kCustomTextCombo:
            if (code == CBN_KILLFOCUS) KeepRecentText(id);
            return TRUE;
        case kDomain:
        case kSubnet:
        case kNetwork:
        case kBus:
            if (code == EN_KILLFOCUS && edits_) {
                // Checked when the user moves on within the dialog, not on Cancel.
                HWND to = GetFocus();
                if (to && GetParent(to) == hwnd && GetDlgCtrlID(to) != IDCANCEL)
                    for (size_t i = 0; i < std::size(kAddressRanges); ++i)
                        if (kAddressRanges[i].id == id) edits_->address[i].ValidateData();
            }
            return TRUE;
        case kHidePopUp:
            if (code == BN_CLICKED) {
                // Takes effect on the click, not on OK, so Cancel does not undo it.
                WritePrivateProfileString("Alarm", "HideAlarmPopUpWindow", Checked(hwnd, kHidePopUp) ? "1" : "0",
                                          TeskIniFile());
                DWORD_PTR ignored = 0;
                // Tells the running programs that the "Alarm" section has changed. The timeout of
                // 1000 milliseconds keeps a window that does not respond from blocking the dialog.
                SendMessageTimeout(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Alarm"),
                                   SMTO_NORMAL, 1000, &ignored);
            }
            return TRUE;
        case IDOK: OnView(); return TRUE;
        case kLists: OnLists(); return TRUE;
        case kExport: OnExport(); return TRUE;
        case kDefault:
            SetCaption(nullptr);
            // In a dialog held to a single unit the address stays, since its edits are disabled
            // and the user could not enter it again.
            FillControls(ViewOptionsDefault(), !singleUnit);
            ShowPeriod(true);
            return TRUE;
        case IDCANCEL:
            // Texts typed before a Cancel are kept for the lists too, although the criteria
            // themselves are dropped.
            SaveRecentTexts();
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}
