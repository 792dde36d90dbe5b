// The filter of an alarm list dialog: the LISTKRIT record kept in memory,
// its settings section in ALVIEW.INI, the period and its steps.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "Alview32.h"

namespace {

void ToDateTime(time_t t, char* out) {
    struct tm tm {};
    localtime_r(&t, &tm);
    char text[32] = {};
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    std::memset(out, 0, 20);
    for (int off : {0, 5, 8, 11, 14, 17}) std::memcpy(out + off, text + off, off == 0 ? 4 : 2);
}

time_t FromDateTime(const char* t) {
    struct tm tm {};
    tm.tm_year = std::atoi(t) - 1900;
    tm.tm_mon = std::atoi(t + 5) - 1;
    tm.tm_mday = std::atoi(t + 8);
    tm.tm_hour = std::atoi(t + 11);
    tm.tm_min = std::atoi(t + 14);
    tm.tm_sec = std::atoi(t + 17);
    tm.tm_isdst = -1;
    return mktime(&tm);
}

int ReadInt(const std::string& section, const char* key, int def) {
    return static_cast<int>(GetPrivateProfileInt(section.c_str(), key, def, AlviewIni().c_str()));
}

void ReadDate(const std::string& section, const char* key, char* out) {
    char v[32] = {};
    GetPrivateProfileString(section.c_str(), key, "", v, sizeof v, AlviewIni().c_str());
    std::memset(out, 0, 20);
    if (std::strlen(v) < 19) return;
    for (int off : {0, 5, 8, 11, 14, 17}) std::memcpy(out + off, v + off, off == 0 ? 4 : 2);
}

constexpr const char* kPeriodNames[] = {"Day", "Week", "Month", "Year", "User defined", "Total"};

}  // namespace

void CAlarmViewOptions::ReadViewOptions(const char* sectionName) {
    section = sectionName;
    krit = LISTKRIT{};
    krit.nPeriodType = static_cast<int16_t>(ReadInt(section, "PeriodType", 5));
    krit.bKvtAlarmer = static_cast<int16_t>(ReadInt(section, "Accepted", 1));
    krit.bUkvtAlarmer = static_cast<int16_t>(ReadInt(section, "Unaccepted", 1));
    krit.bActiveAlarms = static_cast<int16_t>(ReadInt(section, "ActiveOnly", 0));
    krit.nSuppressedAlarms = static_cast<int16_t>(ReadInt(section, "ShowHidden", 0));
    AllUnits(&krit);
    ReadDate(section, "From", krit.dtFraTid);
    ReadDate(section, "To", krit.dtTilTid);
    if (krit.nPeriodType != 5 && !krit.dtFraTid[0]) {
        const time_t now = time(nullptr);
        ToDateTime(now - 86400, krit.dtFraTid);
        ToDateTime(now, krit.dtTilTid);
    }
}

void CAlarmViewOptions::WriteViewOptions() {
    const std::string ini = AlviewIni();
    auto put = [&](const char* key, int v) {
        WritePrivateProfileString(section.c_str(), key, std::to_string(v).c_str(), ini.c_str());
    };
    put("PeriodType", krit.nPeriodType);
    put("Accepted", krit.bKvtAlarmer);
    put("Unaccepted", krit.bUkvtAlarmer);
    put("ActiveOnly", krit.bActiveAlarms);
    put("ShowHidden", krit.nSuppressedAlarms);
    WritePrivateProfileString(section.c_str(), "From", DateTimeSql(krit.dtFraTid).c_str(), ini.c_str());
    WritePrivateProfileString(section.c_str(), "To", DateTimeSql(krit.dtTilTid).c_str(), ini.c_str());
}

void CAlarmViewOptions::UseView(const LISTKRIT& view) {
    krit = view;
    for (char* t : {krit.dtFraTid, krit.dtTilTid})
        if (t[0]) std::memcpy(t + 17, "00", 2);
    WriteViewOptions();
}

void AllUnits(LISTKRIT* k) {
    k->bUseSysAdr = 1;
    for (char* f : {k->szDomAdr, k->szSubAdr, k->szNetAdr, k->szBusAdr}) std::strcpy(f, "*");
}

void CAlarmViewOptions::SetUnitAddress(const char* address) {
    krit.bUseSysAdr = 1;
    std::snprintf(krit.szNetAdr, sizeof krit.szNetAdr, "%.3s", address);
    std::snprintf(krit.szBusAdr, sizeof krit.szBusAdr, "%.3s", std::strlen(address) > 4 ? address + 4 : "");
}

void CAlarmViewOptions::SetReceiverDefaults() {
    section = "KritAlarmReceiver";
    krit = LISTKRIT{};
    AllUnits(&krit);
    krit.nPeriodType = 5;
    krit.bKvtAlarmer = 0;
    krit.bUkvtAlarmer = 1;
}

LISTKRIT CAlarmViewOptions::GetCriteria(int step) {
    if (step != 0 && krit.nPeriodType != 5 && krit.dtFraTid[0] && krit.dtTilTid[0]) {
        const time_t from = FromDateTime(krit.dtFraTid), to = FromDateTime(krit.dtTilTid);
        const time_t span = to - from > 0 ? to - from : 86400;
        const time_t shift = step == 1 ? span : -span;
        ToDateTime(from + shift, krit.dtFraTid);
        ToDateTime(to + shift, krit.dtTilTid);
    }
    return krit;
}

void CAlarmViewOptions::GetPeriodTexts(std::string* name, std::string* from, std::string* to) const {
    const int p = krit.nPeriodType >= 0 && krit.nPeriodType <= 5 ? krit.nPeriodType : 5;
    *name = kPeriodNames[p];
    *from = p == 5 ? std::string() : DateTimeSql(krit.dtFraTid);
    *to = p == 5 ? std::string() : DateTimeSql(krit.dtTilTid);
}

void CAlarmViewOptions::GetSqlPeriod(std::string* from, std::string* to) const {
    if (krit.nPeriodType == 5 || !krit.dtFraTid[0]) {
        *from = "1970-01-01 00:00:00";
        *to = "2037-12-31 23:59:59";
        return;
    }
    *from = DateTimeSql(krit.dtFraTid);
    *to = DateTimeSql(krit.dtTilTid);
}
