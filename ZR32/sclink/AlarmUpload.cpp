// A system manager's alarms for the alarm programs: the upload of its alarm
// list, acknowledging and clearing single alarms, and the active alarms of
// one controller.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "SCAlarms.h"
#include "SCLinkState.h"
#include "UnitLink/UnitLink.h"
#include "ZR32.h"
#include "ZR32Internal.h"

namespace zr32::sclink {
namespace {

// Cleared when an upload starts, set by StopUploadingAlarms and polled by UploadList before each
// list and each detail request. A stop therefore takes effect between two alarms: a request
// already running is finished and its row is still sent.
volatile int g_stopUpload = 0;

// Clears the whole field, then copies at most N - 1 characters, or fewer when most is smaller, so
// the text always ends in a zero byte. Null text leaves the field empty.
template <size_t N>
void CopyText(char (&field)[N], const char* text, size_t most = N - 1) {
    std::memset(field, 0, N);
    if (text) std::memcpy(field, text, strnlen(text, most < N - 1 ? most : N - 1));
}
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    CopyText(field, text.c_str());
}

// Commands take the host as a writable text.
struct HostText {
    // A null host becomes an empty text and a longer one is cut to 255 characters. Execute gets
    // this copy, so the caller's constant text is never written to.
    explicit HostText(const char* host) { std::snprintf(text, sizeof text, "%s", host ? host : ""); }
    char text[256];
};

// The cast is unchecked: C must be the class that belongs to type. The caller owns the result,
// which is empty when no command was made.
template <typename C>
std::unique_ptr<C> Make(ulk::CommandType type) {
    return std::unique_ptr<C>(static_cast<C*>(CommandUnitLink().CreateCommand(type)));
}

// An empty result is taken by the callers as no answer. The command outlives the call, so it can
// be run again and its error flags can be read back from it.
template <typename R, typename C>
std::unique_ptr<R> Run(C& command, HostText& host) {
    return std::unique_ptr<R>(static_cast<R*>(command.Execute(&command, host.text)));
}

// "year-month-day hour:minute" in UTC; year 1990 for time 0.
void ListTime(char (&out)[30], int32_t epoch) {
    struct tm t {};
    if (epoch != 0) {
        const time_t when = epoch;
        gmtime_r(&when, &t);
    } else {
        // Month and hour stay zero from the initialisation, so time 0 gives "1990-1-01 00:00"; the
        // month has no leading zero.
        t.tm_year = 90;
        t.tm_mday = 1;
    }
    char text[80];
    std::snprintf(text, sizeof text, "%d-%d-%02d %02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min);
    CopyText(out, text);
}

// SendMessage returns only after the window has handled the message, so the text pointer stays
// valid long enough. A null text is the plain step after a row.
void Step(HWND window, const std::string* text) {
    SendMessage(window, WM_ZRSC_UPLOAD_STEP, 0, reinterpret_cast<LPARAM>(text ? text->c_str() : nullptr));
}

// Rows of one list of the summary; false when the unit stopped answering.
bool UploadList(HWND window, HostText& host, const std::list<int32_t>& refs, int32_t count, uint8_t list) {
    // An empty list or a stop counts as success, so the chain in UploadDeviceAlarmsFromZRSC does
    // not report an error for it.
    if (count == 0 || g_stopUpload) return true;
    auto detail = Make<ulk::AlarmDetailCommand>(ulk::AlarmDetail);
    if (!detail) return false;
    auto ref = refs.begin();
    // Bounded by the count and by the references actually received: a count of 5 with 3 references
    // makes 3 requests.
    for (int32_t i = 0; i < count && ref != refs.end(); ++i, ++ref) {
        detail->current = *ref;
        if (g_stopUpload) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto a = Run<ulk::AlarmDetailResponse>(*detail, host);
        // No answer ends the whole upload, while an error for a single alarm below skips only that
        // alarm, without a row or a step.
        if (!a) return false;
        if (a->detail_error != 0) continue;
        // The row is not freed here once it is sent: it belongs to the window that receives the
        // message.
        auto* row = static_cast<ZrscAlarmRow*>(std::calloc(1, sizeof(ZrscAlarmRow)));
        if (!row) return false;
        row->ref = a->ref;
        row->list = list;
        row->addr = a->addr;
        // Each list shows its own time: 2 when the alarm was acknowledged, 1 when it was raised, 0
        // when it was cleared.
        ListTime(row->time, list == 2 ? a->epoch_acked : list == 1 ? a->epoch : a->epoch_cleared);
        CopyText(row->device, a->deviceName);
        CopyText(row->name, a->name);
        SendMessage(window, WM_ZRSC_ALARM_ROW, 0, reinterpret_cast<LPARAM>(row));
        Step(window, nullptr);
    }
    return true;
}

// A write_alarm_ack or write_alarm_clear command; null when none could be made.
std::unique_ptr<ulk::AcknowledgeAlarmsCommand> AckCommand(bool acknowledge, int ref, const char* user) {
    auto c = Make<ulk::AcknowledgeAlarmsCommand>(ulk::AcknowledgeAlarms);
    if (!c) return c;
    CopyText(c->action, acknowledge ? "write_alarm_ack" : "write_alarm_clear");
    // The user name is cut to 15 characters, even where the field could hold more.
    CopyText(c->user, user, 15);
    c->ref = ref;
    return c;
}

// Returns 0 on success. A missing host or user or a zero auth gives 2 before the unit is
// contacted.
int AckOrClear(bool acknowledge, const char* host, const char* user, int auth, int ref, const char* password) {
    if (!host || !*host || !user || !*user || auth == 0) return 2;
    auto c = AckCommand(acknowledge, ref, user);
    if (!c) return 1;
    c->auth = auth;
    CopyText(c->password, password);
    HostText h(host);
    auto r = Run<ulk::AcknowledgeAlarmsResponse>(*c, h);
    // The two actions read the outcome in a different order. Without a response an acknowledgement
    // gives 1 at once, but a clear can still give 6, because that flag is in the command and not
    // in the response.
    if (acknowledge) {
        if (!r) return 1;
        if (c->user_auth_error) return 2;
        if (c->not_clearable == 1) return 6;
        if (r->comm_failed == 1) return 4;
        return 0;
    }
    if (!r) return c->not_clearable == 1 ? 6 : 1;
    if (r->error != 0) return r->error == 1 ? 3 : 0;
    if (c->user_auth_error) return 2;
    if (r->comm_failed == 1) return 4;
    return 0;
}

}  // namespace
}  // namespace zr32::sclink

using namespace zr32::sclink;

extern "C" void UploadDeviceAlarmsFromZRSC(HWND window, const char* host) {
    g_stopUpload = 0;
    PostMessage(window, WM_ZRSC_UPLOAD_START, 0, 0);
    SCTraceStart(host);
    const std::string endText = LibraryText(2558), errorText = LibraryText(2507);
    HostText h(host);
    bool ok = false;
    if (auto summary = Make<ulk::AlarmSummaryCommand>(ulk::AlarmSummary)) {
        CopyText(summary->action, "alarm_summary");
        if (auto s = Run<ulk::AlarmSummaryResponse>(*summary, h)) {
            // The order is acknowledged, active, cleared; the first list that fails keeps the
            // later ones from being read.
            ok = UploadList(window, h, s->acked, s->total_acked, 2) &&
                 UploadList(window, h, s->active, s->total_active, 1) &&
                 UploadList(window, h, s->cleared, s->total_cleared, 0);
        }
    }
    if (!ok) {
        Step(window, &errorText);
        return;
    }
    // A stopped upload sends no end text, and no error text either.
    if (!g_stopUpload) Step(window, &endText);
    SCTraceEnd();
}

// Only sets the flag and returns at once; it does not wait until the upload has ended.
extern "C" void StopUploadingAlarms(void) { g_stopUpload = 1; }

extern "C" int AcknowledgeAlarm(const char* host, const char* user, int auth, int ref, const char* password) {
    return AckOrClear(true, host, user, auth, ref, password);
}

extern "C" int ClearAlarm(const char* host, const char* user, int auth, int ref, const char* password) {
    return AckOrClear(false, host, user, auth, ref, password);
}

// Mode 1 acknowledges, every other mode clears, and a null ref is sent as alarm 0.
extern "C" int SendAlarmsAcptAcknowledge(uint8_t mode, const int* ref, const char* host, const char* user,
                                         uint16_t auth, uint8_t passwordKind, const char* password) {
    auto c = AckCommand(mode == 1, ref ? *ref : 0, user);
    if (!c) return 0;
    // Kinds 2 and 3 send the given password text and leave auth unset here. Other kinds send auth
    // itself and its decimal digits as the password, so 75 becomes "75".
    if (passwordKind == 2 || passwordKind == 3) {
        CopyText(c->password, password);
    } else {
        c->auth = auth;
        std::snprintf(c->password, sizeof c->password, "%d", static_cast<int>(auth));
    }
    HostText h(host);
    auto r = Run<ulk::AcknowledgeAlarmsResponse>(*c, h);
    if (r) return r->comm_failed == 1 ? 4 : c->user_auth_error == 1 ? 2 : 0;
    return c->not_clearable == 1 ? 6 : c->user_auth_error == 1 ? 2 : 1;
}

// Returns the row after the last alarm, or firstRow unchanged when nothing was read. With firstRow
// 2, rowCapacity 4 and 4 alarms, rows 2 and 3 are written and 6 is returned, so a result above
// rowCapacity tells the caller that rows were left out.
extern "C" int16_t GetActiveAlarms(HWND window, const char* host, int nodetype, int node, int mod, int point,
                                   int16_t firstRow, char* rows, int rowCapacity) {
    auto c = Make<ulk::ReadDeviceAlarmsCommand>(ulk::ReadDeviceAlarms);
    if (!c) return firstRow;
    std::snprintf(c->action, sizeof c->action, "%s", "read_device_alarms");
    c->nodetype = nodetype;
    c->node = node;
    c->mod = mod;
    c->point = point;
    HostText h(host);
    auto r = Run<DeviceAlarmLists>(*c, h);
    if (!r) {
        PostMessage(window, WM_ZRSC_READ_FAILED, 0, ZRSC_READ_FAILED_CODE);
        return firstRow;
    }
    int row = firstRow;
    auto write = [&](const std::list<DeviceAlarmEntry>& list, int code) {
        for (const DeviceAlarmEntry& e : list) {
            // Only rows that the caller's buffer holds; every alarm is counted.
            if (rows && row >= 0 && row < rowCapacity)
                std::snprintf(rows + static_cast<size_t>(row) * ZRSC_ACTIVE_ROW, ZRSC_ACTIVE_ROW, "%d,%s,%d", e.ref,
                              e.name.c_str(), code);
            ++row;
        }
    };
    // Active alarms come first with code 1, then acknowledged ones with code 2; the row counter
    // runs on across both lists.
    if (r->total_active != 0) write(r->active, 1);
    if (r->total_acked != 0) write(r->acked, 2);
    return static_cast<int16_t>(row);
}
