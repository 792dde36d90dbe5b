// The receiver's start-up, settings, texts, tables and shut-down.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include <zrplatform/tz.h>

#include "Alrecv32.h"
#include "CommonHelpers.h"
#include "DialogManager.h"
#include "EVENTTYP.h"
#include "GlobalStruct.h"
#include "PlaceholderMessages.h"
#include "ServerModes.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

struct OpenTable {
    const char* name;
    short mode;
};
// InitTables opens these in this order, each with its own mode. EVENTLOG is not listed because it
// is opened afterwards, and only when event logging is set.
constexpr OpenTable kTables[] = {{"ALARLIST", 0}, {"SYSTALAR", 0}, {"EVENTTYP", 0}, {"ARUTEBUF", 0},
                                 {"ARUTEDEF", -2}, {"ZRTBRUG", -2}, {"ZRTAPPL", -2}, {"BRUGER", -2},
                                 {"DELAYLST", -2}, {"PRINTQUE", -1}};

// The texts loaded at start with the size of their buffers.
struct LoadedText {
    int number;
    int size;
};
// Each size counts the closing zero and may not exceed 64, the buffer AlrecvStart reads into. The
// texts land in the same map AlrecvText searches, so a number listed here is later returned at
// this shorter length.
constexpr LoadedText kLoaded[] = {{400, 44}, {621, 16}, {622, 16}, {602, 16}, {603, 16}, {604, 16}, {605, 7},
                                  {606, 6},  {607, 7},  {608, 31}, {609, 21}, {610, 21}, {611, 21}, {612, 7},
                                  {613, 26}, {614, 13}, {615, 13}, {616, 13}, {617, 13}, {618, 9},  {619, 9},
                                  {620, 10}, {623, 31}, {601, 40}};

int Int(const char* section, const char* key, int def, const std::string& ini) {
    return static_cast<int>(GetPrivateProfileInt(section, key, def, ini.c_str()));
}

// size counts the closing zero and may not exceed the 256 bytes of buf.
std::string Str(const char* section, const char* key, const char* def, int size, const std::string& ini) {
    char buf[256] = {};
    GetPrivateProfileString(section, key, def, buf, size, ini.c_str());
    return buf;
}

// "YYYYMMDDhhmm" into the holiday record; any other length keeps the old value.
void HolidayTime(const std::string& v, char* rec) {
    // rec must hold 20 bytes. "202412241800" gives "2024", "12", "24", "18" and "00" at offsets 0,
    // 5, 8, 11 and 14, each ended by the zeros between them; the seconds at 17 stay empty. The
    // default of twelve zeros passes this length test, so a missing key stores zero fields.
    if (v.size() != 12) return;
    std::memset(rec, 0, 20);
    std::memcpy(rec, v.data(), 4);
    std::memcpy(rec + 5, v.data() + 4, 2);
    std::memcpy(rec + 8, v.data() + 6, 2);
    std::memcpy(rec + 11, v.data() + 8, 2);
    std::memcpy(rec + 14, v.data() + 10, 2);
}

// Only tells the user; closing tables and passing the status on is left to the caller.
void TableFailure(short rc, const char* table) {
    const std::string s = std::to_string(rc);
    ShowPlaceholderMessage(410, 3, s.c_str(), table, "Alrecv001s");
}

// Keeps EVENTTYP in step with texts 501-516.
int SyncEventTypes() {
    const bool mode = TeskZRMmMode() != 0;
    for (int type = 0; type <= 16; ++type) {
        char text[51] = {};
        ZRGetStringTxtTaskName(kAlrecvTask, 500 + type, text, sizeof text);
        // In this mode types 10 and 16 count as having no text, so their rows are deleted if
        // present and never inserted.
        if (mode && (type == 10 || type == 16)) text[0] = 0;
        uint8_t key = static_cast<uint8_t>(type);
        EVENTTYP row{};
        // The delete and update below pass no key: they work on the row this read has found, so no
        // other access to EVENTTYP may come between.
        short rc = DbGetC("EVENTTYP", 0, &key, 1, &row, sizeof row, DbOpGetEqual, 0);
        if (rc == 0) {
            if (!text[0])
                rc = DbDeleteC("EVENTTYP", 0);
            else if (std::strncmp(row.szEventTypeTxt, text, sizeof row.szEventTypeTxt) != 0) {
                std::snprintf(row.szEventTypeTxt, sizeof row.szEventTypeTxt, "%.49s", text);
                rc = DbUpdateC("EVENTTYP", 0, &row, sizeof row);
            }
        } else if (rc == 4 || rc == 9) {
            // Statuses 4 and 9 are taken as "no such row". Clearing the status makes a type with
            // neither row nor text a success.
            rc = 0;
            if (text[0]) {
                EVENTTYP n{};
                n.byEventType = key;
                std::snprintf(n.szEventTypeTxt, sizeof n.szEventTypeTxt, "%.49s", text);
                rc = DbInsertC("EVENTTYP", 0, &n, sizeof n);
            }
        }
        if (rc != 0) {
            TableFailure(rc, "EVENTTYP");
            return rc;
        }
    }
    return 0;
}

int InitTables() {
    AlrecvState& a = Ar();
    a.unaccepted = a.systemAlarms = 0;
    a.win61 = a.win64 = a.win69 = a.copy61 = a.copy69 = nullptr;
    AlrecvReadSettings();
    // Read here and not in AlrecvReadSettings, so reading the settings again leaves it as it was
    // when the choice to open EVENTLOG was made.
    a.settings.logEvents = Int("alarm", "LogEvents", 0, AlrecvIni());
    // AlrecvClose stops the timer with the same window and id 0; change both together.
    if (!SetTimer(a.mainWindow, 0, 1000, nullptr)) {
        MessageBox(a.mainWindow, AlrecvText(411).c_str(), "", MB_OK | MB_ICONERROR);
        return 1;
    }
    a.timerRunning = true;
    for (const OpenTable& t : kTables) {
        if (short rc = DbOpenC(t.name, t.mode); rc != 0) {
            TableFailure(rc, t.name);
            DbCloseAllC();
            return rc;
        }
    }
    if (a.settings.logEvents) {
        if (short rc = DbOpenC("EVENTLOG", 0); rc != 0) {
            TableFailure(rc, "EVENTLOG");
            DbCloseAllC();
            return rc;
        }
    }
    if (int rc = SyncEventTypes(); rc != 0) return rc;
    CountSystemAlarms();
    CountUnaccepted();
    // Posted, not sent: it waits in the queue until the message loop runs, after the tables are
    // open and both counts are made.
    PostMessage(a.mainWindow, AR_INTERNAL, AR_START, 0);
    return 0;
}

}  // namespace

AlrecvState& Ar() {
    static AlrecvState state;
    return state;
}

std::string AlrecvIni() { return TeskIniFile(); }

// A text shorter than three characters fails the first test, so text[3] is read only when it
// exists. "YES" passes, "yes1" does not.
bool IsYes(const char* text) { return strncasecmp(text, "yes", 3) == 0 && text[3] == 0; }

// Turns "2024-12-24 18:05:00" into six separate strings starting at 0, 5, 8, 11, 14 and 17. The
// buffer needs 20 bytes, as offset 19 is written.
void TerminateFields(char* t) {
    for (int o : {4, 7, 10, 13, 16, 19}) t[o] = 0;
}

// Takes the text with separators or with zeros between the fields, since atoi stops at the first
// character that is no digit. Year 2024 becomes 124 and month 12 becomes 11, as struct tm counts
// them.
struct tm TimeFields(const char* t) {
    struct tm tm {};
    tm.tm_year = std::atoi(t) - 1900;
    tm.tm_mon = std::atoi(t + 5) - 1;
    tm.tm_mday = std::atoi(t + 8);
    tm.tm_hour = std::atoi(t + 11);
    tm.tm_min = std::atoi(t + 14);
    tm.tm_sec = std::atoi(t + 17);
    return tm;
}

std::string SqlTime(const char* t) { return zrsql::DateTimeFromFields(t); }

int LocalTimeText(time_t t, char* text) {
    struct tm tm {};
    zrm_localtime(&t, &tm);
    std::memset(text, 0, 20);
    // The remainder keeps the year to four digits, so it fits its 5 bytes with the closing zero.
    std::snprintf(text, 5, "%04u", static_cast<unsigned>(tm.tm_year + 1900) % 10000u);
    const int fields[] = {tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    // Field i goes to offset 5 + 3 * i, so the minutes (i = 3) start at 14 and the seconds end
    // with their zero at 19, the last of the 20 bytes.
    for (int i = 0; i < 5; ++i) std::snprintf(text + 5 + 3 * i, 3, "%02u", static_cast<unsigned>(fields[i]) % 100u);
    return tm.tm_wday;
}

// The seconds are added before the conversion to fields, so crossing midnight or a month's end
// needs no handling, and the week day returned belongs to the shifted time.
int AddSecondsText(char* text, int seconds) { return LocalTimeText(time(nullptr) + seconds, text); }

// Needs 25 and 20 bytes. The question marks stand at the offsets of the date-time fields, so code
// that reads the fields one by one finds each of them filled.
void UnknownAcceptance(char* brugInit, char* acceptTime) {
    std::memset(brugInit, 0, 25);
    std::memcpy(brugInit, "????", 4);
    std::memset(acceptTime, 0, 20);
    std::memcpy(acceptTime, "????", 4);
    for (int o : {5, 8, 11, 14, 17}) std::memcpy(acceptTime + o, "??", 2);
}

const std::string& AlrecvText(int number) {
    auto& texts = Ar().texts;
    auto it = texts.find(number);
    if (it != texts.end()) return it->second;
    char buf[256] = {};
    ZRGetStringTxtTaskName(kAlrecvTask, number, buf, sizeof buf);
    // An empty result is kept too, so a text is looked up once. References handed out earlier
    // survive new entries, because a std::map does not move its elements.
    return texts[number] = buf;
}

void AlrecvReadSettings() {
    AlrecvSettings& s = Ar().settings;
    const std::string ini = AlrecvIni();
    s.alarmSound = Int("alarm", "AlarmSound", 2, ini);
    s.acknoPrio = Int("alarm", "AlarmAcknoPrio", 4, ini);
    s.beepLength = Int("alarm", "AlarmBeepLength", 1, ini);
    if (s.beepLength > 20) s.beepLength = 20;
    s.acknoPrint = IsYes(Str("alarm", "AlarmAcknoPrint", "yes", 4, ini).c_str());
    s.alarmPrint = IsYes(Str("alarm", "AlarmPrint", "yes", 4, ini).c_str());
    s.historicalData = Int("alarm", "HistoricalData", 6, ini);
    if (s.historicalData < 0) s.historicalData = 0;
    HolidayTime(Str("Alarmrouting", "HolidayStart", "000000000000", 40, ini), s.holidayStart);
    HolidayTime(Str("Alarmrouting", "HolidayStop", "000000000000", 40, ini), s.holidayStop);
    s.holidayAlways = Int("Alarmrouting", "HolidayAlways", 0, ini);
    s.zrmOnRouting = Int("Alarmrouting", "ZRMonRouting", 0, ini);
    s.delayEnabled = Int("Alarmrouting", "DelayEnabled", 0, ini);
    s.hidePopUp = Int("Alarm", "HideAlarmPopUpWindow", 0, ini);
    const std::string pc = Str("PC", "PCSysAdr", "255:124", 40, GetINIFullPath("MLNK.INI"));
    // These values stand for whatever sscanf cannot read: "12" alone gives net 12 and leaves node
    // 124.
    unsigned net = 255, node = 124;
    std::sscanf(pc.c_str(), "%u:%u", &net, &node);
    s.pcNet = static_cast<uint8_t>(net);
    s.pcNode = static_cast<uint8_t>(node);
}

int AlrecvStart(HINSTANCE instance) {
    AlrecvState& a = Ar();
    a.instance = instance;
    AlrecvRegisterClasses(instance);
    a.mainWindow = CreateWindowEx(0, "Alrecv", "", WS_MINIMIZE | WS_CLIPCHILDREN | WS_SYSMENU, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (!a.mainWindow) MessageBox(nullptr, AlrecvText(713).c_str(), AlrecvText(714).c_str(), MB_OK | MB_ICONERROR);
    // Taken before the loop below replaces text 400 with its 44-byte form. The caption is set
    // without the version; RegisterApplication gets the title with it.
    a.title = AlrecvText(400);
    if (a.mainWindow) SetWindowText(a.mainWindow, a.title.c_str());
    char version[21] = {};
    if (GetVersionInfoString("ALRECV32.exe", 3, 0, version, sizeof version) > 0 ||
        GetVersionInfoString("ALRECV.exe", 3, 0, version, sizeof version) > 0)
        a.title += std::string(" ") + version;
    for (const LoadedText& t : kLoaded) {
        std::string& s = a.texts[t.number];
        char buf[64] = {};
        ZRGetStringTxtTaskName(kAlrecvTask, t.number, buf, t.size);
        s = buf;
    }
    if (AlrecvCreateWindows()) {
        RegisterApplication(kAlrecvRunTask, a.mainWindow, 1, a.title.c_str());
        ShowWindow(a.mainWindow, SW_HIDE);
    }
    StartExternalClient(instance);
    DlgSetMainWindow(a.mainWindow);
    DlgSetModuleProc(AlrecvDialogProc, instance);
    // Comes last because the timer and the AR_START message need the main window; its result
    // decides whether the program goes on.
    return InitTables();
}

void AlrecvClose() {
    AlrecvState& a = Ar();
    if (a.timerRunning) {
        KillTimer(a.mainWindow, 0);
        a.timerRunning = false;
    }
    // The tables may be closed only after this wait, and the timer is stopped before it so that no
    // new ticks are produced meanwhile.
    WaitForOptimisation();
    // The running-program entry is removed only when closing the tables succeeded.
    if (DbCloseAllC() == 0) ZRDeleteApplHandle(kAlrecvRunTask);
    a.closed = true;
}

int AlrecvWinMain(HINSTANCE instance, const char*) {
    // No automation layer (1) or no server (2) ends the program; with any
    // other answer the start goes on, and the tables it cannot open are
    // reported before it ends.
    if (const short rc = ZRServerInitC(); rc == 1 || rc == 2) return 1;
    if (int rc = AlrecvStart(instance); rc != 0) {
        ZRServerUnInitC();
        return rc;
    }
    MSG msg;
    AlrecvState& a = Ar();
    while (GetMessage(&msg, nullptr, 0, 0)) {
        // Gives the open dialog its keyboard handling. IsDialogMessage has already processed a
        // message it accepts, so dispatching it again would handle it twice; IsWindow guards
        // against the handle of a dialog already destroyed.
        if (a.currentDialog && IsWindow(a.currentDialog) && IsDialogMessage(a.currentDialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    ZRServerUnInitC();
    return static_cast<int>(msg.wParam);
}
