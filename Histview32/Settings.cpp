/*
 * Reads and writes the [HISTVIEW] settings in TESK.INI and keeps the working copies in globals.
 * HistviewText, HistviewInt and WriteHistviewText are the path to that section for the other
 * functions, and the version check also deletes keys directly. SetLogTableList fills the table
 * names that g_DbSelect indexes, so it has to run before code that looks up a table by index.
 * Curve colours and pens go from comma lists into arrays, and the colours go back the same way.
 * The last functions use this state to empty and reopen tables, or fill dialog controls.
 */
#include "Settings.h"
#include <zrplatform/tz.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "CommonHelpers.h"
#include "CurveData.h"
#include "ZR32.h"

char LogTableList[kMaxLogTables][9];
int LogTableCount = 0;
uint8_t g_DbSelect = 0;
uint32_t CurveColors[2][14];
uint16_t PenStyles[14];

namespace {

constexpr const char* kSection = "HISTVIEW";
// One list for each of the two colour sets, for curves 1 to 13. They differ in the eighth entry
// alone: 0 in the first set, FFFFFF in the second.
constexpr const char* kDefaultColors[2] = {
    "FF0000,FF,FF00FF,FF00,FFFF00,7F7F,7F7F7F,0,7F0000,7F,7F007F,7F00,BEBE00",
    "FF0000,FF,FF00FF,FF00,FFFF00,7F7F,7F7F7F,FFFFFF,7F0000,7F,7F007F,7F00,BEBE00"};
constexpr const char* kOldKeys[] = {"CurveColor", "PenWith",     "InfoActiv", "InfoPos",     "GraphShowCmd",
                                    "GraphPos",   "iPeriodeZRCB", "iPeriode",  "iPeriodeMon"};

std::string Tesk() { return TeskIniFile(); }

// Reads fixed columns of "YYYY-MM-DD hh:mm", so the separators themselves are not checked.
// "1992-01-01 00:00" takes the year at 0, month at 5, day at 8, hour at 11 and minute at 14; a
// time part beyond the end of a shorter text counts as 0.
int64_t ParseTimeText(const char* text) {
    char buf[17] = {};
    std::snprintf(buf, sizeof buf, "%s", text);
    auto part = [&](int from, int len) {
        char p[5] = {};
        if (static_cast<int>(std::strlen(buf)) > from) std::memcpy(p, buf + from, len);
        return std::atoi(p);
    };
    struct tm t {};
    t.tm_year = part(0, 4) - 1900;
    t.tm_mon = part(5, 2) - 1;
    t.tm_mday = part(8, 2);
    t.tm_hour = part(11, 2);
    t.tm_min = part(14, 2);
    return SecondsSince1970(&t);
}

}  // namespace

std::string HistviewText(const char* key, const char* def, int size) {
    // One byte more than `size` leaves room for the terminator; the string is then cut back to the
    // length actually read.
    std::string buf(size + 1, '\0');
    GetPrivateProfileString(kSection, key, def, buf.data(), size + 1, Tesk().c_str());
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

int HistviewInt(const char* key, int def) { return GetPrivateProfileInt(kSection, key, def, Tesk().c_str()); }

void WriteHistviewText(const char* key, const char* value) {
    WritePrivateProfileString(kSection, key, value, Tesk().c_str());
}

void SetLogTableList(const char* list) {
    std::memset(LogTableList, 0, sizeof LogTableList);
    LogTableCount = 0;
    const char* p = list;
    while (*p && LogTableCount < kMaxLogTables) {
        const char* comma = std::strchr(p, ',');
        size_t len = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        if (len > 0) {
            // Names are cut to 8 characters; the ninth byte stays zero from the memset and ends
            // the string. Empty entries take no slot, so "A,,B" puts B at index 1.
            std::memcpy(LogTableList[LogTableCount], p, len > 8 ? 8 : len);
            ++LogTableCount;
        }
        if (!comma) break;
        p = comma + 1;
    }
}

uint8_t GetDbSelect() {
    g_DbSelect = static_cast<uint8_t>(HistviewInt("DbSelect", 0));
    return g_DbSelect;
}

uint8_t SetDbSelect(uint8_t index) {
    char text[8];
    std::snprintf(text, sizeof text, "%u", index);
    WriteHistviewText("DbSelect", text);
    // The global changes together with the stored value, so later table lookups see the new choice
    // without reading the file again.
    g_DbSelect = index;
    return index;
}

int GetTableKind(uint8_t index) {
    if (index == 2) return 2;
    // The bound is the array size, not LogTableCount: unused slots are empty strings, fail the
    // prefix test and give 1.
    if (index < kMaxLogTables && strncasecmp(LogTableList[index], "ZRLOG", 5) == 0) return 0;
    return 1;
}

char GetListSeparator() {
    char buf[3] = {};
    GetProfileString("intl", "sList", ",", buf, sizeof buf);
    // Here the setting holds the two characters backslash and t, which stand for a real tab.
    if (buf[0] == '\\' && buf[1] == 't') return '\t';
    if (buf[1] == 0 && (buf[0] == ',' || buf[0] == ';' || buf[0] == '"' || buf[0] == '|')) return buf[0];
    return ',';
}

bool CheckSettingsVersion(const char* programVersion) {
    std::string stored = HistviewText("VerUpdate", "0.00", 10);
    // Versions compare as decimal numbers, and an equal version changes nothing. With no stored
    // version the default 0.00 lets any positive version through.
    if (std::strtod(programVersion, nullptr) <= std::strtod(stored.c_str(), nullptr)) return false;
    // A null value makes WritePrivateProfileString delete the key.
    for (const char* key : kOldKeys) WritePrivateProfileString(kSection, key, nullptr, Tesk().c_str());
    WriteHistviewText("VerUpdate", programVersion);
    return true;
}

void ReadPeriodSettings(int64_t* start, int64_t* end) {
    std::string from = HistviewText("FromTime", "1992-01-01 00:00", 16);
    time_t now = time(nullptr);
    struct tm local {};
    zrm_localtime(&now, &local);
    char def[24];
    // Without a stored ToTime the period runs to the last minute of the current year.
    std::snprintf(def, sizeof def, "%i-12-31 23:59", local.tm_year + 1900);
    std::string to = HistviewText("ToTime", def, 16);
    *start = ParseTimeText(from.c_str());
    *end = ParseTimeText(to.c_str());
}

void ReadCurveColors(int16_t useDefaults) {
    for (int s = 0; s < 2; ++s) {
        char key[16];
        // WriteCurveColors writes only keys 1 and 2, so asking for key 99 brings back the built-in
        // list.
        std::snprintf(key, sizeof key, "CurveColor%u", useDefaults == 1 ? 99u : static_cast<unsigned>(s + 1));
        std::string text = HistviewText(key, kDefaultColors[s], 199);
        // Entry 0 is fixed, black in the first set and white in the second, and is not part of the
        // stored list.
        CurveColors[s][0] = s == 0 ? 0x000000 : 0xFFFFFF;
        const char* p = text.c_str();
        for (int i = 1; i <= 13; ++i) {
            char* after = nullptr;
            CurveColors[s][i] = static_cast<uint32_t>(std::strtoul(p, &after, 16));
            // Steps over the comma but stays on the terminator, so a short list gives 0 for the
            // remaining curves.
            p = *after ? after + 1 : after;
        }
    }
    std::string pens = HistviewText("PenStyle", "0,0,0,0,0,0,0,0,0,0,0,0,0", 50);
    PenStyles[0] = 0;
    for (int i = 1; i <= 13; ++i) {
        // Each style is one digit followed by a comma, so curve 3 is read at offset 4.
        size_t col = 2 * (i - 1);
        PenStyles[i] = col < pens.size() ? static_cast<uint16_t>(std::atoi(pens.c_str() + col)) : 0;
    }
}

void WriteCurveColors() {
    for (int s = 0; s < 2; ++s) {
        std::string text;
        char one[16];
        for (int i = 1; i <= 13; ++i) {
            // Eight hex digits and a comma, 13 times, make at most 117 characters, which fits the
            // limit of 120 below and the 199 read back. The trailing comma does no harm, as the
            // reader stops after 13 values.
            std::snprintf(one, sizeof one, "%lx,", static_cast<unsigned long>(CurveColors[s][i]));
            text += one;
        }
        if (text.size() > 120) text.resize(120);
        WriteHistviewText(s == 0 ? "CurveColor1" : "CurveColor2", text.c_str());
    }
}

short ResetReadBackTables(uint16_t kind, bool reopen) {
    // Looks at g_DbSelect on each call: the close uses the old choice, the open after SetDbSelect
    // the new one. An index past the list falls back to the first table.
    auto current = [] { return LogTableList[g_DbSelect < LogTableCount ? g_DbSelect : 0]; };
    if (reopen && LogTableCount > 0) DbCloseC(current());
    DbExRequest all{};
    if (kind == 21) {
        DbDeleteCEx("ZRLOGXP", 0, &all);
        SetDbSelect(0);
    } else if (kind == 23 || kind == 25) {
        all.iSqlMode = 2;
        std::snprintf(all.szSqlTail, sizeof all.szSqlTail, "DELETE FROM ZR2LOGXP");
        DbDeleteCEx("ZR2LOGXP", 0, &all);
        SetDbSelect(kind == 23 ? 1 : 2);
    }
    // The log-family choice of the Extended Log Selection shows DbSelect
    // when that dialog is open.
    if (!reopen || LogTableCount == 0) return 0;
    return DbOpenC(current(), -1);
}

void LinkHistviewResources();

void SetCancelCloseText(HWND dialog, int listId) {
    LinkHistviewResources();
    HWND list = GetDlgItem(dialog, listId);
    LRESULT selected = SendMessage(list, LB_GETSELCOUNT, 0, 0);
    // A single-selection list answers LB_GETSELCOUNT with LB_ERR, so its current item is asked for
    // instead.
    if (selected == LB_ERR) selected = SendMessage(list, LB_GETCURSEL, 0, 0) == LB_ERR ? 0 : 1;
    char text[64] = {};
    LoadTextString(dialog, nullptr, selected > 0 ? 104 : 103, text, sizeof text);
    SetDlgItemText(dialog, IDCANCEL, text);
}

void ShowCurveOffsets(HWND dialog, int first, const GraphData* data) {
    if (!data || !GetDlgItem(dialog, 221)) return;
    for (int v = first < 0 ? 0 : first; v < MAX_CURVES; ++v) {
        char text[32];
        std::snprintf(text, sizeof text, "%-8.1f", static_cast<double>(data->Curve[v].flOffset));
        // The format pads to eight characters on the right; 2.5 is shown as "2.5" once the blanks
        // are cut.
        for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' ';) text[--n] = 0;
        SetDlgItemText(dialog, 221 + v, text);
    }
}
