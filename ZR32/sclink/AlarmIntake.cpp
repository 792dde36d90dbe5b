// Alarms that system managers push to this computer, taken in for the alarm
// receiver in its own process: a unit link of its own listens on the fixed
// alarm port and on every port that a unit's row names; each alarm reaches
// the receiver's window as a record it owns.
#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "CommTrace.h"
#include "DbSettings.h"
#include "SqlClient.h"
#include "SqlText.h"
#include "SCAlarmsInternal.h"
#include "SCLink.h"
#include "SCLinkState.h"
#include "UnitLink/UnitLink.h"
#include "VNETCNF.h"
#include "ZR32.h"
#include "ZR32Internal.h"

namespace zr32::sclink {
namespace {

// Copies a text into a field, cut so that its terminator stays inside.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// A value or setting text, the first 0xC2 (lead byte of a two-byte
// character such as the degree sign) replaced by a blank.
template <size_t N>
void CopyUnitText(char (&field)[N], std::string text) {
    const size_t at = text.find('\xC2');
    if (at != std::string::npos) text[at] = ' ';
    CopyText(field, text);
}

void CopyDate(ZRSCAlarmDate& to, const DateTextBlock& from) {
    static_assert(sizeof to == sizeof from);
    std::memcpy(&to, &from, sizeof to);
    // Every part stays terminated inside its field.
    to.year[4] = to.month[2] = to.day[2] = to.hour[2] = to.minute[2] = to.second[2] = 0;
}

const DateTextBlock& EndTime(const ulk::AlarmDetailResponse& a) {
    if (a.acked_state == 1) {
        if (a.routingAction >= 9 && a.routingAction <= 11)
            return a.epoch_inactive > a.epoch_acked ? a.epoch_inactive_text : a.epoch_acked_text;
        if (a.routingAction >= 12 && a.routingAction <= 14) return a.epoch_inactive_text;
    }
    return a.epoch_cleared_text;
}

std::atomic<HWND> g_receiver{nullptr};
bool g_started = false;
std::map<uint16_t, ulk::UnitLink*> g_listeners;
std::map<uint16_t, int32_t> g_handles;
// The trace window's handle, looked up from listener threads, and the
// three lines of one unit, kept together.
std::mutex g_traceLock;
// The texts of the trace lines, read on the receiver's thread.
std::string g_connectText, g_disconnectText;

HWND TraceWindow() {
    LinkState& s = State();
    if (!s.trace_window) s.trace_window = GetHandle(kTraceTask);
    return s.trace_window;
}

// The three lines of a unit's connection or disconnection. Each call has a
// record of its own: several connections may trace at once.
void TraceUnit(const std::string& head, const char* text) {
    std::lock_guard<std::mutex> g(g_traceLock);
    HWND window = TraceWindow();
    if (!window) return;
    CommTraceRecord r{};
    r.byChannel = commtrace::kSystemManagerChannel;
    auto line = [&](const std::string& t) {
        commtrace::SetText(r, t.c_str());
        commtrace::Send(window, nullptr, CD_COMMSPY_LINE, r);
    };
    line("======================================= ");
    line(head + (text ? text : ""));
    const time_t now = time(nullptr);
    struct tm lt {};
    zrm_localtime(&now, &lt);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, " %02d.%02d.%02d %02d:%02d:%02d ", lt.tm_year + 1900, lt.tm_mon + 1,
                  lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    r.tConnect = now;
    line(stamp);
}

class AlarmCallback : public ulk::IAlarmCallback {
public:
    void OnAlarm(ulk::AlarmDetailResponse* a) override { OnAlarmKept(a); }
    bool OnAlarmKept(ulk::AlarmDetailResponse* a) override {
        if (!a) return false;
        auto* rec = static_cast<ZRSCAlarmRecord*>(std::calloc(1, sizeof(ZRSCAlarmRecord)));
        if (!rec) return false;
        FillAlarmRecord(*a, *rec);
        // On the disk before the unit gets its receipt: a receiver that ends
        // before it stored the alarm takes it again when it starts. An alarm
        // that cannot be kept there gets no receipt; the unit sends it again.
        const uint64_t spooled = ZRSCSpoolAlarm(rec);
        if (!spooled) {
            const int error = errno;
            std::free(rec);
            PostMessage(g_receiver.load(), WM_ZRSC_SPOOL_FAILED, static_cast<WPARAM>(error), 0);
            return false;
        }
        if (!PostMessage(g_receiver.load(), WM_ZRSC_ALARM, static_cast<WPARAM>(spooled), reinterpret_cast<LPARAM>(rec)))
            std::free(rec);  // on the disk: the receiver's next start takes it
        return true;
    }
    void OnTraceText(char* text) override { TraceUnit(g_connectText, text); }
    void OnTraceText2(char* text) override { TraceUnit(g_disconnectText, text); }
    using Answer = ulk::IAlarmCallback::PeerAnswer;
    bool IsKnownPeer(const char* address) override { return AnswerKnownPeer(address) == Answer::kYes; }
    bool IsPeerOfUnit(const uint8_t* mac, const char* address) override {
        return AnswerPeerOfUnit(mac, address) == Answer::kYes;
    }
    bool IsPeerOfDocument(const ulk::AlarmDetailResponse& record, const char* address) override {
        return AnswerPeerOfDocument(record, address) == Answer::kYes;
    }
    // A unit of the unit table at that address (its row names the address,
    // alone or with a port). While the table cannot be read, the addresses
    // found before still count; any other address cannot be checked.
    Answer AnswerKnownPeer(const char* address) override {
        in_addr a{};
        if (!address || inet_pton(AF_INET, address, &a) != 1) return Answer::kNo;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a, text, sizeof text);  // a dotted quad only
        // A connection of its own: the record interface's cursors belong to
        // the receiver's thread.
        std::lock_guard<std::mutex> g(knownLock_);
        Connect();
        const std::string q = std::string("SELECT COUNT(*) FROM VNETCNF WHERE vn_MsgType = 37 AND (ro_szNo = '") +
                              text + "' OR ro_szNo LIKE '" + text + ":%')";
        zrsql::Outcome out = sql_->query(q);
        if (out.rc == zrsql::kOk && out.result) {
            zrsql::Row row = out.result->next_row();
            if (row && row[0] && std::atoi(row[0]) > 0) known_.insert(a.s_addr);
            else known_.erase(a.s_addr);
        } else if (!known_.count(a.s_addr)) {
            return Answer::kUnchecked;
        }
        return known_.count(a.s_addr) ? Answer::kYes : Answer::kNo;
    }
    // A unit row's address (alone or with a port) counts as known; a
    // manager's own row with a MAC lists the MAC at that address, so that a
    // listed unit is still served while the table cannot be read.
    void Remember(const VNETCNF& row) {
        const std::string no(row.ro_szNo, strnlen(row.ro_szNo, sizeof row.ro_szNo));
        const std::string address = no.substr(0, no.find(':'));
        in_addr a{};
        if (row.vn_MsgType != 37 || inet_pton(AF_INET, address.c_str(), &a) != 1) return;
        std::lock_guard<std::mutex> g(knownLock_);
        known_.insert(a.s_addr);
        static const uint8_t kNoMac[6] = {};
        if (row.vn_u_Did_u_wDid == 11265 && std::memcmp(row.byMAC, kNoMac, 6) != 0)
            unitAddresses_[std::string(reinterpret_cast<const char*>(row.byMAC), 6)].insert(address);
    }
    // A unit's own row (a manager's, found by its MAC as the receiver finds
    // it) names the one address its documents come from. While the table
    // cannot be read, the addresses found before for the MAC still count;
    // a MAC not seen before cannot be checked.
    Answer AnswerPeerOfUnit(const uint8_t* mac, const char* address) {
        in_addr a{};
        if (!mac || !address || inet_pton(AF_INET, address, &a) != 1) return Answer::kNo;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a, text, sizeof text);
        char q[320];
        std::snprintf(q, sizeof q,
                      "SELECT ro_szNo FROM VNETCNF WHERE vn_u_Did_u_wDid = 11265 AND byMAC_0 = %d AND byMAC_1 = %d "
                      "AND byMAC_2 = %d AND byMAC_3 = %d AND byMAC_4 = %d AND byMAC_5 = %d",
                      mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
        std::lock_guard<std::mutex> g(knownLock_);
        Connect();
        const std::string key(reinterpret_cast<const char*>(mac), 6);
        zrsql::Outcome out = sql_->query(q);
        if (out.rc == zrsql::kOk && out.result) {
            std::set<std::string> addresses;
            while (zrsql::Row row = out.result->next_row()) {
                const std::string no = row[0] ? row[0] : "";
                addresses.insert(no.substr(0, no.find(':')));
            }
            if (addresses.empty()) {
                unitAddresses_.erase(key);
                return Answer::kYes;  // an unlisted MAC
            }
            unitAddresses_[key] = std::move(addresses);
        }
        auto it = unitAddresses_.find(key);
        if (it == unitAddresses_.end()) return Answer::kUnchecked;
        return it->second.count(text) ? Answer::kYes : Answer::kNo;
    }
    // Beyond its MAC, a document of a MAC not seen before names no other
    // listed unit than the sender's: neither another manager's site nor
    // another manager's address; and a sender whose own rows carry MACs of
    // their own adds no new unit under a site of none of its rows. While the
    // table cannot be read, a listed MAC's answer stands and a MAC not seen
    // before cannot be checked.
    Answer AnswerPeerOfDocument(const ulk::AlarmDetailResponse& record, const char* address) override {
        const Answer unit = AnswerPeerOfUnit(record.macAddr, address);
        if (unit != Answer::kYes) return unit;
        in_addr a{};
        if (inet_pton(AF_INET, address, &a) != 1) return Answer::kNo;
        char peer[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a, peer, sizeof peer);
        std::lock_guard<std::mutex> g(knownLock_);
        if (unitAddresses_.count(std::string(reinterpret_cast<const char*>(record.macAddr), 6))) return Answer::kYes;
        // The site as the receiver keeps it: the first 16 characters of the unit's name.
        const std::string site = record.unitName.substr(0, std::min<size_t>(16, record.unitName.find('\0')));
        const std::string q = "SELECT ro_szNo, szGrp3, byMAC_0, byMAC_1, byMAC_2, byMAC_3, byMAC_4, byMAC_5 FROM VNETCNF "
                              "WHERE vn_u_Did_u_wDid = 11265 AND vn_MsgType = 37 AND (szGrp3 = " +
                              zrsql::QuoteText(site) + " OR ro_szNo = " + zrsql::QuoteText(record.ipAddr) +
                              " OR ro_szNo LIKE " + zrsql::QuoteText(record.ipAddr + ":%") + " OR ro_szNo = '" + peer +
                              "' OR ro_szNo LIKE '" + peer + ":%')";
        zrsql::Outcome out = sql_->query(q);
        if (out.rc != zrsql::kOk || !out.result) return Answer::kUnchecked;
        bool ownSite = false, ownMac = false;
        while (zrsql::Row row = out.result->next_row()) {
            const std::string no = row[0] ? row[0] : "";
            const bool mine = no.substr(0, no.find(':')) == peer;
            const std::string rowSite = row[1] ? row[1] : "";
            if (!mine) {
                // Another manager's row, by its site or by its address.
                if (rowSite == site || no.substr(0, no.find(':')) == record.ipAddr) return Answer::kNo;
                continue;
            }
            if (rowSite == site) ownSite = true;
            for (int i = 2; i < 8; ++i)
                if (row[i] && std::atoi(row[i]) != 0) ownMac = true;
        }
        return ownSite || !ownMac ? Answer::kYes : Answer::kNo;
    }
    void OnRefusedPeer(const char* address, int why) override {
        in_addr a{};
        if (address && inet_pton(AF_INET, address, &a) == 1)
            PostMessage(g_receiver.load(), WM_ZRSC_PEER_REFUSED, static_cast<WPARAM>(why), static_cast<LPARAM>(a.s_addr));
    }

private:
    // Called with knownLock_ held.
    void Connect() {
        if (sql_) return;
        DbSettings settings;
        settings.Load();
        sql_ = std::make_unique<zrsql::Connection>(settings.ConnectParams());
    }
    std::mutex knownLock_;
    std::set<uint32_t> known_;
    std::map<std::string, std::set<std::string>> unitAddresses_;  // a listed unit's MAC -> its addresses
    std::unique_ptr<zrsql::Connection> sql_;
};

class ULKStatusChangeCallback : public IULKStateChangeCallback {
public:
    // The automation layer needs no set-up per thread.
    void OnThreadStart() override {}
    void OnStateChange() override {}
};

AlarmCallback g_alarmCallback;
ULKStatusChangeCallback g_stateCallback;

// A process that ends with reception still running (nobody called
// FreeUnitLink) shuts its listeners down here, before the callbacks above
// and the listener map are destroyed: their threads call the callbacks until
// then, and the links are freed with them.
struct EndReceptionAtExit {
    ~EndReceptionAtExit() { FreeUnitLink(); }
} g_endReceptionAtExit;

// The port a unit's row names: its leading decimal number; 0 for none.
uint16_t RowPort(const VNETCNF& row) {
    char text[sizeof row.Reserved + 1] = {};
    std::memcpy(text, row.Reserved, sizeof row.Reserved);
    if (text[0] < '0' || text[0] > '9') return 0;
    const unsigned long port = std::strtoul(text, nullptr, 10);
    return static_cast<uint16_t>(port);
}

}  // namespace

void FillAlarmRecord(const ulk::AlarmDetailResponse& a, ZRSCAlarmRecord& r) {
    std::memset(&r, 0, sizeof r);
    r.ref = a.ref;
    CopyText(r.storeName, a.storeName);
    r.unitNumber = a.unitNumber;
    CopyText(r.unitName, a.unitName);
    CopyText(r.deviceName, a.deviceName);
    CopyText(r.deviceModel, a.deviceModel);
    r.nodetype = a.nodetype;
    r.addr = a.addr;
    CopyText(r.name, a.name);
    r.standing = a.standing;
    CopyText(r.action, a.action);
    r.acked_clearable = a.acked_clearable;
    CopyUnitText(r.value, a.value);
    CopyUnitText(r.setting, a.setting);
    CopyText(r.reserved, a.reserved1);
    r.acknowledgement_no = a.acknowledgement_no;
    CopyText(r.acknowledgement, a.acknowledgement);
    CopyDate(r.alarmTime, a.standing ? a.epoch_text : a.epoch_inactive_text);
    CopyDate(r.endTime, EndTime(a));
    r.xmitNum = a.xmitNum;
    r.routingAction = a.routingAction;
    r.active_state = a.active_state;
    r.acked_state = a.acked_state;
    r.cleared_state = a.cleared_state;
    if (a.active_state != 1) CopyDate(r.epoch_text2, a.epoch_text2);
    CopyDate(r.epoch_acked_text, a.epoch_acked_text);
    r.epoch_acked = a.epoch_acked;
    r.epoch = a.epoch;
    r.epoch_cleared = a.epoch_cleared;
    CopyText(r.ipAddr, a.ipAddr);
    std::memcpy(r.macAddr, a.macAddr, sizeof r.macAddr);
    CopyDate(r.epoch_inactive_text, a.epoch_inactive_text);
    r.epoch_inactive = a.epoch_inactive;
    r.listed_as = a.listed_as;
    CopyText(r.ackUserAcct, a.ackUserAcct);
    CopyText(r.clearUserAcct, a.clearUserAcct);
    CopyText(r.addr_text, a.addr_text);
    r.name_id = a.name_id;
}

}  // namespace zr32::sclink

using namespace zr32::sclink;

extern "C" int16_t ZRSCAlarmUpLoadFromAlrecv(HWND receiver) {
    if (!g_started) {
        // Read before the first listener runs; never written again.
        g_connectText = LibraryText(2514);
        g_disconnectText = LibraryText(2515);
        g_receiver = receiver;
        // What earlier runs received and did not store comes first.
        ZRSCSpoolTakeAgain(receiver);
        auto* link = new (std::nothrow) ulk::UnitLink;
        if (!link) return -1;
        link->setULKStateChangeCallback(&g_stateCallback);
        // The callback before the listener: a port without one gives units
        // their receipts for alarms that nobody keeps.
        g_handles[ZRSC_ALARM_PORT] = link->RegisterAlarmCallback(&g_alarmCallback, ZRSC_ALARM_PORT);
        link->Initialize(ZRSC_ALARM_PORT);
        g_listeners[ZRSC_ALARM_PORT] = link;
        g_started = true;
    }
    g_receiver = receiver;
    ulk::UnitLink* link = g_listeners.count(ZRSC_ALARM_PORT) ? g_listeners[ZRSC_ALARM_PORT] : nullptr;

    const short open = DbOpenC("VNETCNF", 0);
    VNETCNF row{};
    short rc = DbRelGetC("VNETCNF", 0, &row, sizeof row, DbOpGetFirst, 0);
    for (; rc == 0; rc = DbRelGetC("VNETCNF", 0, &row, sizeof row, DbOpGetNext, 0)) {
        g_alarmCallback.Remember(row);
        const uint16_t port = RowPort(row);
        if (!port || g_handles.count(port) || !link) continue;
        g_handles[port] = link->RegisterAlarmCallback(&g_alarmCallback, port);
        link->StartNewListener(port);
    }
    if (open == 0) DbCloseC("VNETCNF");
    return rc;
}

extern "C" void DeleteOldPorts(int port) {
    const auto p = static_cast<uint16_t>(port);
    if (p == 0 || p == ZRSC_ALARM_PORT) return;
    const auto link = g_listeners.find(ZRSC_ALARM_PORT);
    const auto handle = g_handles.find(p);
    if (link == g_listeners.end() || handle == g_handles.end()) return;
    link->second->TerminatePortListener(p);
    link->second->UnregisterAlarmCallback(handle->second, p);
    // Forgotten, so that a unit that names the port again opens it again.
    g_handles.erase(handle);
}

extern "C" void FreeUnitLink(void) {
    for (auto& [port, link] : g_listeners) {
        link->ShutDown();
        delete link;
    }
    g_listeners.clear();
}

extern "C" void FreeZR32Memory(void* block) { std::free(block); }
