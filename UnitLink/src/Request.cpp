// Request documents: one line of XML per command, written from the
// templates below exactly as they stand (uneven blanks included).
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <variant>

#include "Library.h"
#include "UnitLink/Transform.h"
#include "zrplatform/profile.h"

namespace Transform {

std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string NarrowOf(const char16_t* text, size_t maxChars) {
    std::string out;
    for (size_t i = 0; text && i < maxChars && text[i]; ++i)
        out += text[i] < 256 ? static_cast<char>(text[i]) : '?';
    return out;
}

namespace {

// A fixed text field of n bytes, read up to its terminator or its end.
template <size_t N>
std::string Field(const char (&a)[N]) {
    return std::string(a, strnlen(a, N));
}

struct Text { std::string v; };
using Arg = std::variant<long long, double, Text>;
Arg S(const std::string& v) { return Text{v}; }
template <size_t N>
Arg S(const char (&a)[N]) { return Text{Field(a)}; }
Arg W(const char16_t* w, size_t n) { return Text{NarrowOf(w, n)}; }
Arg D(long long v) { return v; }
Arg F(float v) { return static_cast<double>(v); }

// printf-like filling of %s (escaped text), %d, %02d and %f (six decimals),
// independent of the locale.
void Put(std::string& out, const char* tpl, std::initializer_list<Arg> args) {
    auto it = args.begin();
    for (const char* p = tpl; *p; ++p) {
        if (*p != '%') { out += *p; continue; }
        if (std::strncmp(p, "%02d", 4) == 0) {
            long long v = std::get<long long>(*it++);
            char buf[24];
            std::snprintf(buf, sizeof buf, "%02lld", v);
            out += buf;
            p += 3;
        } else if (p[1] == 'd') {
            out += std::to_string(std::get<long long>(*it++));
            ++p;
        } else if (p[1] == 'f') {
            char buf[64];
            auto r = std::to_chars(buf, buf + sizeof buf, std::get<double>(*it++), std::chars_format::fixed, 6);
            out.append(buf, r.ptr);
            ++p;
        } else if (p[1] == 's') {
            out += XmlEscape(std::get<Text>(*it++).v);
            ++p;
        } else {
            out += *p;
        }
    }
}

// The digital-output authorisation code: five decimal digits from the
// installation's settings, with no built-in value.
std::string DigiOpAuthCode() {
    char code[32];
    GetPrivateProfileString("UnitLink", "DigiOpAuth", "", code, sizeof code,
                            ulk_detail::IniPathOf("TESK.INI").c_str());
    std::string c(code);
    if (c.size() != 5) return std::string();
    for (char ch : c)
        if (ch < '0' || ch > '9') return std::string();
    return c;
}

const char* IOItemTemplate(int32_t kind) {
    switch (kind) {
        case 19: return "<input node=\"%d\" mod=\"%d\" point=\"%d\" />";
        case 20: return "<relay node=\"%d\" mod=\"%d\" point=\"%d\" />";
        case 21: return "<sensor node=\"%d\" mod=\"%d\" point=\"%d\" />";
        default: return "<var_output node=\"%d\" mod=\"%d\" point=\"%d\" />";
    }
}

bool Build(ulk::ICommand* command, int32_t type, std::string& o) {
    using namespace ulk;
    switch (type) {
        case 1: {
            auto* c = static_cast<AlarmSummaryCommand*>(command);
            Put(o, "<cmd action=\"%s\" day=\"%d\" date_format = \"%d\" time_format=\"%d\"/>",
                {S(c->action), D(c->day), D(c->date_format), D(c->time_format)});
            return true;
        }
        case 2: {
            auto* c = static_cast<AlarmDetailCommand*>(command);
            Put(o, "<cmd action=\"alarm_detail\" current=\"%d\" expanded=\"%d\" />",
                {D(c->current), D(static_cast<uint16_t>(c->expanded))});
            return true;
        }
        case 3: {
            auto* c = static_cast<ReadHistoryConfigCommand*>(command);
            Put(o, "<cmd action=\"%s\" start_point=\"%d\"/>", {S(c->action), D(c->start_point)});
            return true;
        }
        case 4: {
            auto* c = static_cast<ReadHistoryCommand*>(command);
            Put(o, "<cmd action=\"%s\" hist_index=\"%d\" sample_rate=\"%d\">",
                {S(c->action), D(c->hist_index), D(c->sample_rate)});
            Put(o, "<starttime><year>%02d</year><month>%02d</month><day>%02d</day><hour>%02d</hour>"
                   "<minute>%02d</minute><second>%02d</second></starttime>",
                {D(c->year), D(c->month), D(c->day), D(c->hour), D(c->minute), D(c->second)});
            o += "</cmd>";
            return true;
        }
        case 5: case 6: {
            auto* c = static_cast<AcknowledgeAlarmsCommand*>(command);
            if (type == 5)
                Put(o, "<%s=\"%d\"/>", {S(c->action), D(c->ref)});
            else
                Put(o, "<cmd action=\"%s\" auth=\"%d\" acct=\"%s\" user=\"%s\" password=\"%s\" ref=\"%d\"></cmd>",
                    {S(c->action), D(c->auth), S(c->user), S(c->user), S(c->password), D(c->ref)});
            return true;
        }
        case 7: {
            auto* c = static_cast<ReadDevicesCommand*>(command);
            Put(o, "<cmd action=\"%s\" />", {S(c->action)});
            return true;
        }
        case 8: {
            auto* c = static_cast<ReadParamInfoCommand*>(command);
            Put(o, "<cmd action=\"%s\" device_id=\"%s\" num_only=\"%d\"/>",
                {S(c->action), S(c->device_id), D(c->num_only)});
            return true;
        }
        case 9: {
            auto* c = static_cast<ReadValCommand*>(command);
            Put(o, "<cmd action=\"%s\" num_only = \"%d\">", {S(c->action), D(c->num_only)});
            for (const ReadValPoint& p : c->points)
                Put(o, "<val nodetype=\"%d\" node=\"%d\" cid=\"%d\" vid=\"%d\"/>",
                    {D(p.nodetype), D(p.node), D(p.cid), D(p.vid)});
            o += "</cmd>";
            return true;
        }
        case 10: {
            auto* c = static_cast<WriteValCommand*>(command);
            Put(o, "<cmd action=\"%s\" units=\"SI\" auth=\"%s\" acct=\"%s\" user=\"%s\" password=\"%s\">"
                   "<val nodetype=\"%d\"  node=\"%d\" cid=\"%d\" vid=\"%d\" set=\"%f\"/> </cmd>",
                {S(c->action), S(c->auth), S(c->acct), S(c->acct), S(c->password), D(c->nodetype),
                 D(c->node), D(c->cid), D(c->vid), F(c->set)});
            return true;
        }
        case 11: {
            auto* c = static_cast<WriteHolidayCommand*>(command);
            Put(o, "<cmd action=\"%s\" id=\"%d\" auth=\"%s\" acct=\"%s\" user=\"%s\" password=\"%s\">"
                   "<desc>%s</desc><start><day>%s</day><month>%s</month></start><end><day>%s</day>"
                   "<month>%s</month></end><open><hour>%s</hour><minute>%s</minute></open><close>"
                   "<hour>%s</hour><minute>%s</minute></close></cmd>",
                {S(c->action), D(c->id), S(c->auth), W(c->user, 33), W(c->user, 33), W(c->password, 33),
                 S(c->desc), S(c->start_day), S(c->start_month), S(c->end_day), S(c->end_month),
                 S(c->open_hour), S(c->open_minute), S(c->close_hour), S(c->close_minute)});
            return true;
        }
        case 12: o = "<cmd action=\"schedule_summary\"></cmd>"; return true;
        case 13:
            Put(o, "<cmd action = \"schedule_detail\" id = \"%d\"></cmd>",
                {D(static_cast<ReadScheduleDetail*>(command)->id)});
            return true;
        case 14: o = "<cmd action=\"read_holidays\"></cmd>"; return true;
        case 15:
            Put(o, "<cmd action=\"%s\" />", {S(static_cast<ReadIOCommand*>(command)->action)});
            return true;
        case 16: {
            auto* c = static_cast<WriteTimeScheduleCommand*>(command);
            Put(o, "<cmd action=\"write_schedule_times\" id=\"%d\" auth=\"%s\" acct=\"%s\" user=\"%s\" "
                   "password=\"%s\">",
                {D(c->id), S(c->auth), W(c->user, 33), W(c->user, 33), W(c->password, 33)});
            Put(o, "<sch_number>%d</sch_number>", {D(c->sch_number)});
            int32_t n = 0;
            for (const WriteSch_Data* e : c->entries) {
                if (n++ >= c->sch_number) break;
                if (!e) continue;
                Put(o, "<sch_detail><on_time><hour>%d</hour><minute>%d</minute></on_time><off_time><hour>%d"
                       "</hour><minute>%d</minute></off_time><weekdays>%s</weekdays><holidays>%s</holidays>"
                       "</sch_detail>",
                    {D(std::atoi(Field(e->on_time.hour).c_str())), D(std::atoi(Field(e->on_time.minute).c_str())),
                     D(std::atoi(Field(e->off_time.hour).c_str())), D(std::atoi(Field(e->off_time.minute).c_str())),
                     S(e->weekdays), S(e->holidays)});
            }
            o += "</cmd>";
            return true;
        }
        case 19: case 20: case 21: case 22: {
            auto* c = static_cast<ReadIOValueCommand*>(command);
            if (type == 21)
                Put(o, "<cmd action=\"%s\" units=\"SI\" num_only = \"%d\">", {S(c->action), D(1)});
            else
                Put(o, "<cmd action=\"%s\" num_only = \"%d\">", {S(c->action), D(1)});
            for (const IOPoint& p : c->points) Put(o, IOItemTemplate(type), {D(p.node), D(p.mod), D(p.point)});
            o += "</cmd>";
            return true;
        }
        case 23: {
            auto* c = static_cast<ReadGenericAlarmsCommand*>(command);
            Put(o, "<cmd action=\"%s\" nodetype=\"%d\" node=\"%d\" index=\"%d\" count=\"%d\"/>",
                {S(c->action), D(c->nodetype), D(c->node), D(c->index), D(c->count)});
            return true;
        }
        case 24:
            Put(o, "<cmd action=\"%s\"/>", {S(static_cast<ReadAlarmRelaysCommand*>(command)->action)});
            return true;
        case 25: {
            auto* c = static_cast<ReadMenuGroupsCommand*>(command);
            Put(o, "<cmd action=\"%s\" device_id=\"%s\"/>", {S(c->action), S(c->device_id)});
            return true;
        }
        case 26: {
            auto* c = static_cast<ReadDeviceAlarmsCommand*>(command);
            Put(o, "<cmd action=\"%s\" nodetype=\"%d\" node=\"%d\" mod=\"%d\" point=\"%d\"/>",
                {S(c->action), D(c->nodetype), D(c->node), D(c->mod), D(c->point)});
            return true;
        }
        case 27: o = "<cmd action=\"read_monitor_summary\"/>"; return true;
        case 28: {
            auto* c = static_cast<ReadMonitorDetail*>(command);
            o = "<cmd action=\"read_monitor_detail\">";
            for (const MonitorItem& m : c->items)
                Put(o, "<monitor nodetype=\"%d\" node=\"%d\" mod=\"%d\" point=\"%d\"/>",
                    {D(m.nodetype), D(m.node), D(m.mod), D(m.point)});
            o += "</cmd>";
            return true;
        }
        case 29: {
            auto* c = static_cast<WriteDigiOpCommand*>(command);
            std::string code = DigiOpAuthCode();
            if (code.empty()) return false;  // not configured: nothing is sent
            Put(o, "<cmd action=\"write_digi_op\" auth=\"%s\" acct=\"50\">", {S(code)});
            if (c->relay_count > 0) {
                o += "<relays>";
                int32_t n = 0;
                for (const WDigiOpRelay_Info* r : c->relays) {
                    if (n++ >= c->relay_count) break;
                    if (r)
                        Put(o, "<relay node=\"%d\" mod=\"%d\" point=\"%d\" op_mode=\"%d\"/>",
                            {D(r->node), D(r->mod), D(r->point), D(r->op_mode)});
                }
                o += "</relays>";
            }
            if (c->input_count > 0) {
                o += "<inputs>";
                int32_t n = 0;
                for (const WDigiOpInput_Info* r : c->inputs) {
                    if (n++ >= c->input_count) break;
                    if (r)
                        Put(o, "<input node=\"%d\" mod=\"%d\" point=\"%d\" op_mode=\"%d\"/>",
                            {D(r->node), D(r->mod), D(r->point), D(r->op_mode)});
                }
                o += "</inputs>";
            }
            o += "</cmd>";
            return true;
        }
        case 30: o = "<cmd action=\"read_meters\"/>"; return true;
        case 31: o = "<cmd action=\"read_units\" />"; return true;
        case 32: o = "<cmd action=\"read_date_time\" />"; return true;
        case 33: {
            auto* c = static_cast<StartHistoryCommand*>(command);
            Put(o, "<cmd action=\"start_history_query\" hist_index=\"%d\" start_epoch=\"%d\" stop_epoch=\"%d\"/>",
                {D(c->hist_index), D(c->start_epoch), D(c->stop_epoch)});
            return true;
        }
        case 34:
            Put(o, "<cmd action=\"read_query_status\" query_id=\"%d\" />",
                {D(static_cast<ReadQueryStatusCommand*>(command)->query_id)});
            return true;
        case 35:
            Put(o, "<cmd action=\"abort_query\" query_id=\"%d\" />",
                {D(static_cast<AbortQueryCommand*>(command)->query_id)});
            return true;
        case 36: {
            auto* c = static_cast<SetInhibitCommand*>(command);
            Put(o, "<cmd action=\"%s\" auth=\"%s\" acct=\"%s\" user=\"%s\" password=\"%s\" nodetype=\"%d\" "
                   "node=\"%d\" mod=\"%d\" point=\"%d\" operation=\"%d\" />",
                {S(c->action), S(c->auth), S(c->user), S(c->user), S(c->auth), D(c->nodetype), D(c->node),
                 D(c->mod), D(c->point), D(c->operation)});
            return true;
        }
        case 37: {
            auto* c = static_cast<SetMonitorPointCommand*>(command);
            Put(o, "<cmd action=\"%s\" auth=\"%s\" acct=\"%s\" user=\"%s\" password=\"%s\" node=\"%d\" "
                   "mod=\"%d\" point=\"%d\" units=\"SI\">",
                {S(c->action), S(c->auth), S(c->user), S(c->user), S(c->password), D(c->node), D(c->mod),
                 D(c->point)});
            switch (c->setting_kind) {
                case 8: Put(o, "<almhi_limit>%f</almhi_limit>", {F(c->almhi_limit)}); break;
                case 9: Put(o, "<almhi_dur>%d</almhi_dur>", {D(c->almhi_dur)}); break;
                case 10: Put(o, "<almlo_limit>%f</almlo_limit>", {F(c->almlo_limit)}); break;
                case 11: Put(o, "<almlo_dur>%d</almlo_dur>", {D(c->almlo_dur)}); break;
                case 12: Put(o, "<def_alm_cond>%d</def_alm_cond>", {D(c->def_alm_cond)}); break;
                case 13: Put(o, "<def_alm_dur>%d</def_alm_dur>", {D(c->def_alm_dur)}); break;
                case 14: Put(o, "<def_delay>%d</def_delay>", {D(c->def_delay)}); break;
                case 15: Put(o, "<dig_alm_cond>%d</dig_alm_cond>", {D(c->dig_alm_cond)}); break;
                case 16: Put(o, "<dig_alm_dur>%d</dig_alm_dur>", {D(c->dig_alm_dur)}); break;
                case 17: Put(o, "<clean_delay>%d</clean_delay>", {D(c->clean_delay)}); break;
                default: break;
            }
            o += "</cmd>";
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

char* ObjectTransform::BuildRequest(ulk::ICommand* command, int32_t type) {
    if (!command) return nullptr;
    std::string doc;
    if (!Build(command, type, doc)) return nullptr;
    // The buffer is sized for the finished, escaped document.
    char* out = new char[doc.size() + 1];
    std::memcpy(out, doc.c_str(), doc.size() + 1);
    return out;
}

}  // namespace Transform
