// Execution of the commands: build the request, send it, parse the reply.
#include <cstring>
#include <memory>
#include <mutex>

#include "UnitLink/Transform.h"
#include "UnitLink/UnitLink.h"

using Transport::HTTPConnection;
using Transform::ObjectTransform;
using Transform::XmlTransform;

// Dates start as the texts "0000" and "00", so one the unit never sent reads as zeros, not as
// empty text. The sizes 5 and 3 include the terminating zero.
void PresetDateText(DateTextBlock& d) {
    std::memcpy(d.year, "0000", 5);
    std::memcpy(d.month, "00", 3);
    std::memcpy(d.day, "00", 3);
    std::memcpy(d.hour, "00", 3);
    std::memcpy(d.minute, "00", 3);
    std::memcpy(d.second, "00", 3);
}

namespace ulk {

namespace {

// Where a command's request goes and in which reply file its answer lands.
enum class Via { Send, Named, Schedule };

// kind is read only for Via::Send and name only for Via::Named. Via::Schedule uses neither, and
// the unused members are filled with 0 or nullptr.
struct Route {
    Via via;
    int32_t kind;            // Send
    const char* name;        // SendNamed
};

// Builds the request for type and sends it over conn; false when nothing
// was built or the exchange failed.
bool Exchange(ICommand* command, int32_t type, HTTPConnection& conn, const Route& r) {
    ObjectTransform ot;
    std::unique_ptr<char[]> doc(command ? ot.BuildRequest(command, type) : nullptr);
    // A null command, a type without a document and an empty document all end here, before
    // anything is sent.
    if (!doc || !doc[0]) return false;
    // The senders report success differently, and this switch turns that into one bool: a 0 means
    // failure from Send but success from SendNamed and SendSchedule.
    switch (r.via) {
        case Via::Send: return conn.Send(doc.get(), static_cast<Transport::HTTPConnType>(r.kind)) == 1;
        case Via::Named: return conn.SendNamed(doc.get(), r.name) == 0;
        case Via::Schedule: return conn.SendSchedule(doc.get()) == 0;
    }
    return false;
}

// The connection lasts for this one exchange. The answer outlives it because it lies in the reply
// file of the calling thread, so the parse has to follow on the same thread.
bool OwnExchange(ICommand* command, int32_t type, const char* host, const Route& r) {
    HTTPConnection conn(host);
    return Exchange(command, type, conn, r);
}

// Own connection, then the response parsed by parse, or null on a failed
// exchange.
template <typename Resp, typename Parse>
void* Simple(ICommand* command, int32_t type, const char* host, const Route& r, Parse parse) {
    // The result of parse is not looked at: after a good exchange the caller gets a response even
    // if little could be read from it. The caller owns it and must cast the void pointer back to
    // exactly Resp before deleting it, or its destructor does not run.
    XmlTransform* xt = XmlTransform::Instance();
    if (!OwnExchange(command, type, host, r)) return nullptr;
    auto* resp = new Resp;
    parse(xt, resp);
    return resp;
}

const Route kDeviceAlarms{Via::Named, 0, "READDEVICEALARMS"};

// The connection that the history commands and the clock read share.
std::mutex gHistoryLock;
// Both variables are guarded by gHistoryLock. The flag tells "no host given yet" apart from a host
// given as empty text.
std::string gHistoryHost;
bool gHistoryHostKnown = false;

// Makes the connection on first use and answers null until ReadRecords has been given a host. The
// remembered host counts only at that moment; a connection that exists is returned as it is.
HTTPConnection* SharedHistoryConnection() {
    std::lock_guard<std::mutex> g(gHistoryLock);
    if (!Transport::SharedHistoryConnection && gHistoryHostKnown)
        Transport::SharedHistoryConnection = new HTTPConnection(gHistoryHost.c_str());
    return Transport::SharedHistoryConnection;
}

// The host stays remembered, so the next history command connects to it again. Calling this with
// no connection present does nothing.
void DropSharedHistoryConnection() {
    std::lock_guard<std::mutex> g(gHistoryLock);
    delete Transport::SharedHistoryConnection;  // the destructor clears the pointer
}

template <typename Resp>
void* HistoryExecute(ICommand* command, int32_t type, bool dropAfter) {
    // Without a known host conn is null and the command answers null, the same as after a failed
    // exchange.
    XmlTransform* xt = XmlTransform::Instance();
    HTTPConnection* conn = SharedHistoryConnection();
    bool ok = conn && Exchange(command, type, *conn, Route{Via::Send, 0, nullptr});
    // Dropped after a failed exchange too, hence before the check of ok. The parse below does not
    // need the connection, since it reads the reply file.
    if (dropAfter) DropSharedHistoryConnection();
    if (!ok) return nullptr;
    auto* resp = new Resp;
    xt->ParseReply(resp, type, 0);
    return resp;
}

}  // namespace

// The default for commands that do not offer a choice of connection kind: nothing is sent and the
// answer is null.
void* ICommand::ExecuteFor(ICommand*, char*, int32_t) { return nullptr; }
ICommand::~ICommand() = default;

// A null host keeps the one given earlier and just returns the shared connection, making it if
// needed.
Transport::HTTPConnection* HistoryCommandBase::ReadRecords(char* host) {
    if (host) {
        // The inner block must end before SharedHistoryConnection() is called: that function takes
        // the same mutex, which is not recursive, so the thread would block on itself.
        std::lock_guard<std::mutex> g(gHistoryLock);
        gHistoryHost = host;
        gHistoryHostKnown = true;
    }
    return SharedHistoryConnection();
}

void HistoryCommandBase::Finish() { DropSharedHistoryConnection(); }

AlarmDetailResponse::AlarmDetailResponse() {
    PresetDateText(epoch_text);
    PresetDateText(epoch_cleared_text);
    // This date is cleared to zero bytes and so reads as empty text, unlike the other dates here.
    std::memset(&epoch_text2, 0, sizeof epoch_text2);
    PresetDateText(epoch_acked_text);
    PresetDateText(epoch_inactive_text);
}

ReadMeters_Data::ReadMeters_Data() {
    for (DateText* d : {&pk_date, &pk_tm, &pk_reset_date, &pk_reset_tm, &kwh_reset_date, &kwh_reset_tm})
        PresetDateText(*d);
}

// The response owns the records in its list, so a pointer taken from it is valid only while the
// response lives.
ReadMetersResponse::~ReadMetersResponse() {
    for (ReadMeters_Data* m : meters) delete m;
}

// Owned as the meters are. This is why the paged read copies each record out of a page's response
// before that response goes.
ReadMonitorDetailResponse::~ReadMonitorDetailResponse() {
    for (ReadMonitorDetail_Data* m : records) delete m;
}

// ---- alarms
void* AlarmSummaryCommand::Execute(ICommand* c, char* host) {
    // The type number is given twice, once to choose the request document and once to choose how
    // the reply is read. The two must agree.
    return Simple<AlarmSummaryResponse>(c, 1, host, kDeviceAlarms,
                                        [](XmlTransform* x, void* r) { x->ParseDeviceAlarmsReply(r, 1); });
}
void* AlarmDetailCommand::Execute(ICommand* c, char* host) {
    return Simple<AlarmDetailResponse>(c, 2, host, kDeviceAlarms,
                                       [](XmlTransform* x, void* r) { x->ParseDeviceAlarmsReply(r, 2); });
}
void* ReadGenericAlarmsCommand::Execute(ICommand* c, char* host) {
    return Simple<ReadGenericAlarmsResponse>(c, 23, host, kDeviceAlarms,
                                             [](XmlTransform* x, void* r) { x->ParseDeviceAlarmsReply(r, 23); });
}
void* ReadDeviceAlarmsCommand::Execute(ICommand* c, char* host) {
    return Simple<DeviceAlarmLists>(c, 26, host, kDeviceAlarms,
                                    [](XmlTransform* x, void* r) { x->ParseDeviceAlarmsReply(r, 26); });
}
void* ReadAlarmRelaysCommand::Execute(ICommand* c, char* host) {
    // Answers even when the unit could not be reached: then with no relays.
    XmlTransform* xt = XmlTransform::Instance();
    OwnExchange(c, 24, host, kDeviceAlarms);
    auto* resp = new ReadAlarmRelaysResponse;
    xt->ParseDeviceAlarmsReply(resp, 24);
    return resp;
}

// Answers a response when the unit confirmed the action, when the exchange failed (comm_failed
// set) and for three of the known error texts, otherwise null. Two of the errors are also marked
// in the command itself, so the caller should look there as well.
void* AcknowledgeAlarmsCommand::Execute(ICommand* command, char* host) {
    auto* c = static_cast<AcknowledgeAlarmsCommand*>(command);
    if (!c) return nullptr;
    // The array may be filled to its end without a terminating zero, so its length is bounded by
    // its size. The status and error texts below are read the same way.
    std::string action(c->action, strnlen(c->action, sizeof c->action));
    // Only these two actions go out as a request. The "ack ref" action is for BuildAlarmReceipt
    // and is turned away here.
    if (action != "write_alarm_ack" && action != "write_alarm_clear") return nullptr;
    XmlTransform* xt = XmlTransform::Instance();
    auto* resp = new AcknowledgeAlarmsResponse;
    if (!OwnExchange(c, 6, host, Route{Via::Named, 0, "ALARMS"})) {
        resp->comm_failed = 1;
        return resp;
    }
    xt->ParseAlarmsOrUnitsReply(resp, 1);
    std::string status(resp->status, strnlen(resp->status, sizeof resp->status));
    // The reply must name the alarm that was asked about: an "acknowledged" for reference 12 does
    // not confirm a command for 15 and goes on to the error texts. A status may still carry its
    // quotation marks, so both spellings are accepted.
    if (resp->ref == c->ref && (status == "\"acknowledged\"" || status == "\"success\"" ||
                                status == "acknowledged" || status == "success" || status == "cleared"))
        return resp;
    std::string err(resp->error_text, strnlen(resp->error_text, sizeof resp->error_text));
    if (err == "Error in Data Access") {
        resp->error = 1;
        return resp;
    }
    if (err == "Error in User Authorization") {
        resp->error = 1;
        c->user_auth_error = 1;
        return resp;
    }
    // The response is returned without error being set here, so the caller has to read error_text
    // to notice this case.
    if (err == "Invalid Alarm Reference Number") return resp;
    // Marked in the command because the response is deleted just below and null is returned.
    if (err == "Alarm Cannot be Cleared") c->not_clearable = 1;
    delete resp;
    return nullptr;
}

// out must have room for 260 bytes: a longer document is cut to 259 characters, and strncpy fills
// the rest of a shorter one with zeros. For another command type, another action or no document,
// out is left untouched.
void BuildAlarmReceipt(ICommand* command, char* out) {
    auto* c = dynamic_cast<AcknowledgeAlarmsCommand*>(command);
    if (!c || !out || std::strncmp(c->action, "ack ref", sizeof c->action) != 0) return;
    ObjectTransform ot;
    std::unique_ptr<char[]> doc(ot.BuildRequest(c, 5));
    if (!doc) return;
    std::strncpy(out, doc.get(), 259);
    out[259] = 0;
}

// ---- history and clock (shared connection)
void* ReadHistoryConfigCommand::Execute(ICommand* c, char*) { return HistoryExecute<ReadHistoryConfigResponse>(c, 3, false); }
// The host argument is ignored by the history commands; they go to the host last connected through
// ReadRecords. This read passes true and so closes the shared connection, while the start, status
// and abort commands leave it open for the next step.
void* ReadHistoryCommand::Execute(ICommand* c, char*) { return HistoryExecute<ReadHistoryResponse>(c, 4, true); }
void* StartHistoryCommand::Execute(ICommand* c, char*) { return HistoryExecute<StartHistoryResponse>(c, 33, false); }
void* ReadQueryStatusCommand::Execute(ICommand* c, char*) { return HistoryExecute<ReadQueryStatusResponse>(c, 34, false); }
void* AbortQueryCommand::Execute(ICommand* c, char*) { return HistoryExecute<AbortQueryResponse>(c, 35, false); }
// Shares the history connection and closes it afterwards, so a history command that follows
// connects anew.
void* ReadDateTimeCommand::Execute(ICommand* c, char*) { return HistoryExecute<ReadDateTimeResponse>(c, 32, true); }

// ---- schedules and holidays
namespace {
// type selects the request and mode the reading of the reply, and the two are numbered
// independently: writing a holiday is type 11 but mode 4.
template <typename Resp>
void* ScheduleExecute(ICommand* c, int32_t type, char* host, int32_t mode) {
    return Simple<Resp>(c, type, host, Route{Via::Schedule, 0, nullptr},
                        [mode](XmlTransform* x, void* r) { x->ParseScheduleReply(r, mode); });
}
}  // namespace
void* WriteHolidayCommand::Execute(ICommand* c, char* h) { return ScheduleExecute<WriteHolidayResponse>(c, 11, h, 4); }
void* ReadScheduleSummary::Execute(ICommand* c, char* h) { return ScheduleExecute<ReadScheduleSummaryResponse>(c, 12, h, 1); }
void* ReadScheduleDetail::Execute(ICommand* c, char* h) { return ScheduleExecute<ReadScheduleDetailResponse>(c, 13, h, 2); }
void* ReadHolidaysCommand::Execute(ICommand* c, char* h) { return ScheduleExecute<ReadHolidaysResponse>(c, 14, h, 3); }
void* WriteTimeScheduleCommand::Execute(ICommand* c, char* h) { return ScheduleExecute<WriteScheduleResult>(c, 16, h, 5); }

// ---- kind-routed reads
namespace {
// Exchange for ExecuteFor: kind 1 over the connection kept for the host,
// any other kind over a connection of its own.
bool KindExchange(ICommand* c, int32_t type, char* host, int32_t kind) {
    Route r{Via::Send, kind, nullptr};
    if (kind == 1) {
        // The kept connection belongs to ConnectionForHost and is not deleted here. When there is
        // none, the exchange counts as failed.
        HTTPConnection* kept = ConnectionForHost(host);
        return kept && Exchange(c, type, *kept, r);
    }
    return OwnExchange(c, type, host, r);
}

// The kind used for sending is handed on to parse, because it also names the reply file the answer
// was stored in.
template <typename Resp, typename Parse>
void* KindExecute(ICommand* c, int32_t type, char* host, int32_t kind, Parse parse) {
    XmlTransform* xt = XmlTransform::Instance();
    if (!KindExchange(c, type, host, kind)) return nullptr;
    auto* resp = new Resp;
    parse(xt, resp, kind);
    return resp;
}
}  // namespace

void* ReadDevicesCommand::Execute(ICommand* c, char* h) {
    return KindExecute<ReadDevicesResponse>(c, 7, h, 4, [](XmlTransform* x, void* r, int32_t k) { x->ParseReply(r, 7, k); });
}
void* ReadParamInfoCommand::Execute(ICommand* c, char* h) {
    return KindExecute<ReadParamInfoResponse>(c, 8, h, 4, [](XmlTransform* x, void* r, int32_t k) { x->ParseReply(r, 8, k); });
}
void* ReadMenuGroupsCommand::Execute(ICommand* c, char* h) {
    return KindExecute<ReadMenuGroupsResponse>(c, 25, h, 4, [](XmlTransform* x, void* r, int32_t k) { x->ParseReply(r, 25, k); });
}
void* ReadValCommand::Execute(ICommand* c, char* h) { return ExecuteFor(c, h, 3); }
void* ReadValCommand::ExecuteFor(ICommand* c, char* h, int32_t kind) {
    return KindExecute<ReadValResponse>(c, 9, h, kind, [](XmlTransform* x, void* r, int32_t k) { x->ParseReply(r, 9, k); });
}
void* WriteValCommand::Execute(ICommand* c, char* h) {
    return KindExecute<WriteValResponse>(c, 10, h, 0, [](XmlTransform* x, void* r, int32_t k) { x->ParseReply(r, 10, k); });
}
void* ReadIOCommand::Execute(ICommand* c, char* h) {
    return KindExecute<ReadIOResponse>(c, 15, h, 3, [](XmlTransform* x, void* r, int32_t k) { x->ParseIOReply(r, 15, k); });
}
// Turns the action text into the request type, for example "read_relay" into 20. 0 stands for an
// action that is not known.
int32_t ReadIOValueCommand::IOKind() const {
    std::string a(action, strnlen(action, sizeof action));
    return a == "read_input" ? 19 : a == "read_relay" ? 20 : a == "read_sensor" ? 21 : a == "read_var_out" ? 22 : 0;
}
void* ReadIOValueCommand::Execute(ICommand* c, char* h) { return ExecuteFor(c, h, 3); }
void* ReadIOValueCommand::ExecuteFor(ICommand* c, char* h, int32_t kind) {
    auto* cmd = static_cast<ReadIOValueCommand*>(c);
    // A null command and an unknown action both give 0, and then nothing is sent.
    int32_t io = cmd ? cmd->IOKind() : 0;
    if (!io) return nullptr;
    // Values come back one per point asked for, in the order of the points.
    return KindExecute<ReadIOValueResponse>(c, io, h, kind, [io, cmd](XmlTransform* x, void* r, int32_t k) {
        x->ParseIOReply(r, io, k, &cmd->points);
    });
}
void* WriteDigiOpCommand::Execute(ICommand* c, char* h) {
    return KindExecute<WriteDigiOpResponse>(c, 29, h, 0, [](XmlTransform* x, void* r, int32_t) { x->ParseDigiOpReply(r, 1); });
}
void* ReadMetersCommand::Execute(ICommand* c, char* h) { return ExecuteFor(c, h, 3); }
void* ReadMetersCommand::ExecuteFor(ICommand* c, char* h, int32_t kind) {
    return KindExecute<ReadMetersResponse>(c, 30, h, kind, [](XmlTransform* x, void* r, int32_t k) { x->ParseMetersReply(r, 1, k); });
}
void* ReadUnitsCommand::Execute(ICommand* c, char* h) {
    // Read by the same routine as the alarm acknowledgement, which uses mode 1; mode 2 selects the
    // units.
    return Simple<ReadUnitsResponse>(c, 31, h, Route{Via::Named, 0, "READUNITS"},
                                     [](XmlTransform* x, void* r) { x->ParseAlarmsOrUnitsReply(r, 2); });
}

// ---- monitor points
void* ReadMonitorSummaryCommand::Execute(ICommand* c, char* h) {
    return KindExecute<ReadMonitorSummaryResponse>(c, 27, h, 4, [](XmlTransform* x, void* r, int32_t k) { x->ParseMonitorReply(r, 27, k); });
}
void* ReadMonitorDetail::Execute(ICommand* c, char* h) {
    // Asks for all points in one request and leaves each status as it was parsed, unlike
    // ExecuteFor, which works in pages and passes records through PassedOn.
    return KindExecute<ReadMonitorDetailResponse>(c, 28, h, 3, [](XmlTransform* x, void* r, int32_t k) { x->ParseMonitorReply(r, 28, k); });
}
namespace {
// A record of a page handed on: a point the unit reported as not available
// keeps its place with only that status, the others all their values.
ReadMonitorDetail_Data* PassedOn(const ReadMonitorDetail_Data& d) {
    // Status 14 gives a fresh record carrying only the 14; a record with status 3, say, is copied
    // whole and its status set to 0. It has to be a new object because the page's response deletes
    // its own.
    auto* out = d.status == 14 ? new ReadMonitorDetail_Data : new ReadMonitorDetail_Data(d);
    out->status = d.status == 14 ? 14 : 0;
    return out;
}

bool Aborted() { return UnitLink::Get_m_nLiveDataInAbort() != 0; }
}  // namespace

// Reads the points in pages of at most 25, so 60 points go out as 25, 25 and 10. The result is not
// null even for a null command, an abort or an absent unit, and the caller owns it.
void* ReadMonitorDetail::ExecuteFor(ICommand* c, char* h, int32_t kind) {
    auto* cmd = static_cast<ReadMonitorDetail*>(c);
    auto* result = new ReadMonitorDetailResponse;
    if (!cmd) return result;
    XmlTransform* xt = XmlTransform::Instance();
    const bool live = kind == 1;
    constexpr size_t kPage = 25;
    ReadMonitorDetail page;
    page.action = "read_monitor_detail";
    for (auto it = cmd->items.begin(); it != cmd->items.end();) {
        // The abort flag counts only for kind 1. It is checked before a page, while filling it and
        // while copying its records; whatever was gathered until then is still returned.
        if (live && Aborted()) break;
        if (live) SetMonitorDetailBusy(1);
        page.items.clear();
        bool stop = false;
        for (; it != cmd->items.end() && page.items.size() < kPage; ++it) {
            if (live && Aborted()) {
                stop = true;
                break;
            }
            page.items.push_back(*it);
        }
        // A page interrupted while being filled is not sent. The busy mark is cleared here because
        // the break skips the clearing at the end of the loop.
        if (stop || page.items.empty()) {
            if (live) SetMonitorDetailBusy(0);
            break;
        }
        bool sent = KindExchange(&page, 28, h, kind);
        // A failed page does not end the read. For kinds other than 3 default records take its
        // place, while kind 3 adds nothing: if the second page of 60 points fails and the unit
        // answers one record per point, kind 3 returns 35 records and the others 60.
        if (sent) {
            ReadMonitorDetailResponse part;
            xt->ParseMonitorReply(&part, 28, kind);
            for (const ReadMonitorDetail_Data* d : part.records) {
                if (live && Aborted()) break;
                result->records.push_back(PassedOn(*d));
            }
        } else if (kind != 3) {
            // The caller keeps one record per point also when the unit is away.
            for (size_t i = 0; i < page.items.size(); ++i) result->records.push_back(new ReadMonitorDetail_Data);
        }
        if (live) SetMonitorDetailBusy(0);
    }
    return result;  // count stays 0: the users take the number of records from the list
}

// A write to a monitor point answers what the unit said about it; a reply
// that cannot be read, or that answers another command, is no answer.
void* SetInhibitCommand::Execute(ICommand* c, char* h) {
    XmlTransform* xt = XmlTransform::Instance();
    if (!KindExchange(c, 36, h, 5)) return nullptr;
    auto* resp = new SetInhibitResponse;
    // A refusal by the unit still parses as true and reaches the caller as a marked response; null
    // is left for no usable answer.
    if (!xt->ParseMonitorReply(resp, 36, 5)) {
        delete resp;
        return nullptr;
    }
    return resp;
}
void* SetMonitorPointCommand::Execute(ICommand* c, char* h) {
    auto* cmd = static_cast<SetMonitorPointCommand*>(c);
    XmlTransform* xt = XmlTransform::Instance();
    if (!cmd || !KindExchange(c, 37, h, 5)) return nullptr;
    auto* resp = new SetMonitorPointResponse;
    // Copied from the command so that the response itself tells which setting was written.
    resp->setting_kind = cmd->setting_kind;
    if (!xt->ParseMonitorReply(resp, 37, 5)) {
        delete resp;
        return nullptr;
    }
    return resp;
}

}  // namespace ulk
