// The alarm agent: callback slots, the listener registry and the handling of
// one pushed document.
#include "UnitLink/AlarmAgent.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Library.h"
#include "UnitLink/Transform.h"
#include "UnitLink/UnitLink.h"
#include "zrplatform/profile.h"

namespace ulk {

namespace {

// Port -> callback slot index, one map for the whole process.
std::mutex gPortMapLock;
std::map<int32_t, int32_t> gPortMap;

bool SlotOfPort(int32_t port, int32_t& slot) {
    std::lock_guard<std::mutex> g(gPortMapLock);
    auto it = gPortMap.find(port);
    if (it == gPortMap.end()) return false;
    slot = it->second;
    return true;
}

std::string Setting(const char* key) {
    char value[1024] = {};
    GetPrivateProfileString("UnitLink", key, "", value, sizeof value, ulk_detail::IniPathOf("TESK.INI").c_str());
    return value;
}

// Thrown when the XML reader rejected a pushed document.
struct RejectedDocument : std::runtime_error {
    RejectedDocument() : std::runtime_error("pushed alarm document rejected") {}
};

}  // namespace

bool IsRefusedModelMac(const uint8_t mac[6]) { return mac[3] == 8 || mac[3] == 9; }

// Four decimal parts of at most three digits, each at most 255.
bool IsDottedQuadText(const std::string& text) {
    int parts = 0, digits = 0, value = 0;
    for (size_t i = 0;; ++i) {
        const char c = i < text.size() ? text[i] : 0;
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (++digits > 3 || value > 255) return false;
        } else if (c == '.' || c == 0) {
            if (!digits || ++parts > 4) return false;
            digits = value = 0;
            if (c == 0) return parts == 4 && i == text.size();
        } else {
            return false;
        }
    }
}

std::string AlarmListenAddress() { return Setting("AlarmListenAddress"); }

AddressList::AddressList(const std::string& text) {
    std::string item;
    for (char c : text + ",") {
        if (c != ',' && c != ' ' && c != '\t' && c != ';') {
            item += c;
            continue;
        }
        if (item.empty()) continue;
        int bits = 32;
        std::string host = item;
        if (size_t slash = item.find('/'); slash != std::string::npos) {
            host = item.substr(0, slash);
            char* end = nullptr;
            const long b = std::strtol(item.c_str() + slash + 1, &end, 10);
            bits = (*end || b < 0 || b > 32) ? -1 : static_cast<int>(b);
        }
        in_addr a{};
        if (bits >= 0 && inet_pton(AF_INET, host.c_str(), &a) == 1) {
            const uint32_t mask = bits == 0 ? 0 : ~0u << (32 - bits);
            nets_.push_back({ntohl(a.s_addr) & mask, mask});
        }
        item.clear();
    }
}

bool AddressList::Contains(const std::string& address) const {
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
    const uint32_t v = ntohl(a.s_addr);
    for (const auto& [net, mask] : nets_)
        if ((v & mask) == net) return true;
    return false;
}

AddressList AlarmAllowedPeers() {
    return AddressList(Setting("AlarmAllowedPeers") + "," + Setting("AlarmTranslatedPeers"));
}

AlarmAgent::AlarmAgent() = default;

AlarmAgent::~AlarmAgent() { ShutDown(); }

void AlarmAgent::Trace(const std::string& text) {
    if (tracer_) tracer_->Trace("%s", text.c_str());
}

int32_t AlarmAgent::RegisterAlarmCallback(IAlarmCallback* callback, int32_t port) {
    int32_t index = -1;
    {
        std::lock_guard<std::mutex> g(lock_);
        for (int32_t i = 0; i < kAlarmCallbackSlots && index < 0; ++i)
            if (!callbacks_[i]) index = i;
        if (index >= 0) callbacks_[index] = callback;
    }
    if (index < 0) {
        Trace("No free alarm callback slot for port " + std::to_string(port));
        return -1;
    }
    std::lock_guard<std::mutex> g(gPortMapLock);
    gPortMap.emplace(port, index);  // a port already mapped keeps its slot
    return index;
}

void AlarmAgent::UnregisterAlarmCallback(int32_t index, int32_t port) {
    {
        std::lock_guard<std::mutex> g(gPortMapLock);
        gPortMap.erase(port);
    }
    if (index < 0 || index >= kAlarmCallbackSlots) return;
    std::unique_lock<std::mutex> g(lock_);
    released_.wait(g, [&] { return inUse_[index] == 0; });
    callbacks_[index] = nullptr;
}

IAlarmCallback* AlarmAgent::Acquire(int32_t port, int32_t& slot) {
    if (!SlotOfPort(port, slot) || slot < 0 || slot >= kAlarmCallbackSlots) return nullptr;
    std::lock_guard<std::mutex> g(lock_);
    IAlarmCallback* cb = callbacks_[slot];
    if (cb) ++inUse_[slot];
    return cb;
}

void AlarmAgent::Release(int32_t slot) {
    std::lock_guard<std::mutex> g(lock_);
    if (--inUse_[slot] == 0) released_.notify_all();
}

template <typename F>
void AlarmAgent::WithCallback(int32_t port, F call) {
    int32_t slot = -1;
    IAlarmCallback* cb = Acquire(port, slot);
    if (!cb) return;
    struct Held {
        AlarmAgent* agent;
        int32_t slot;
        ~Held() { agent->Release(slot); }
    } held{this, slot};
    call(cb);
}

void AlarmAgent::StartNewListener(int32_t port) {
    if (port < 1 || port > 65535) {
        Trace("TCP Listener : no such port " + std::to_string(port));
        return;
    }
    std::string address = AlarmListenAddress();
    {
        std::lock_guard<std::mutex> g(lock_);
        allowedPeers_ = AlarmAllowedPeers();
    }
    std::lock_guard<std::mutex> g(registryLock_);
    auto it = listeners_.find(port);
    if (it != listeners_.end()) {
        if (it->second->Running() || !it->second->HasEnded()) {
            // The port is served already: a second listener could not bind.
            Trace(std::string("TCP Listener : ") + Transport::SocketErrorText(10048));
            return;
        }
        // The registered listener has ended (its socket failed): a new one
        // takes its place.
        Finish(it->second);
        listeners_.erase(it);
    }
    auto* listener = new Transport::TCPListener(this, tracer_, static_cast<uint16_t>(port), address);
    // The caps of conversations, in all and per address, from the settings
    // when they name them.
    Transport::ConversationLimits limits = limits_;
    if (const long total = std::atol(Setting("AlarmConversations").c_str()); total > 0)
        limits.total = static_cast<size_t>(total);
    if (const long perPeer = std::atol(Setting("AlarmPeerConversations").c_str()); perPeer > 0)
        limits.perPeer = static_cast<size_t>(perPeer);
    listener->SetLimits(limits);
    listeners_[port] = listener;
    listener->Start();
}

void AlarmAgent::Finish(Transport::TCPListener* listener) {
    listener->Stop();
    listener->StopConversations();
    if (!listener->WaitEnded(5000))
        Trace("TCP Listener of port " + std::to_string(listener->Port()) + " still ending");
    delete listener;  // joins the thread
}

void AlarmAgent::TerminatePortListener(int32_t port) {
    if (port == kFixedAlarmPort) return;
    std::lock_guard<std::mutex> g(registryLock_);
    auto it = listeners_.find(port);
    if (it == listeners_.end()) return;
    Finish(it->second);
    listeners_.erase(it);
}

void AlarmAgent::ShutDown() {
    std::lock_guard<std::mutex> g(registryLock_);
    // Every listener is asked first, so that their ends overlap.
    for (auto& [port, listener] : listeners_) listener->Stop();
    for (auto& [port, listener] : listeners_) Finish(listener);
    listeners_.clear();
}

std::set<int32_t> AlarmAgent::ListenerPorts() {
    std::lock_guard<std::mutex> g(registryLock_);
    std::set<int32_t> out;
    for (auto& [port, listener] : listeners_) out.insert(port);
    return out;
}

void AlarmAgent::setULKStateChangeCallback(IULKStateChangeCallback* callback) { stateCallback_ = callback; }

void AlarmAgent::NotifyThreadStart() {
    if (stateCallback_) stateCallback_->OnThreadStart();
}

void AlarmAgent::OnListenerEnd() {
    if (stateCallback_) stateCallback_->OnStateChange();
}

void AlarmAgent::OnConversationRefused(int32_t port, const char* remote, bool perAddress) {
    WithCallback(port, [&](IAlarmCallback* cb) { cb->OnRefusedPeer(remote, perAddress ? 3 : 4); });
}

void AlarmAgent::OnDocument(int32_t port, char* document, char* reply, char* peer, const char* remote) {
    // The parse and the checks of the record alone read only the document
    // (each thread has its own reader), so the documents of several units
    // are read side by side; whatever asks or tells the client, its
    // OnAlarm included, is done for one document at a time.
    auto record = std::make_unique<AlarmDetailResponse>();
    if (!Transform::XmlTransform::Instance()->ParsePushedAlarm(document, *record)) throw RejectedDocument();

    const std::string from = remote ? remote : "";
    std::string why;
    // Dropped: an empty reply, and the connection stays open.
    if (IsRefusedModelMac(record->macAddr)) why = "unit model not served";
    else if (record->name.empty()) why = "no alarm name";
    else if (record->ipAddr.empty()) why = "no unit address";
    if (!why.empty()) {
        Trace("Pushed alarm " + std::to_string(record->ref) + " of " + record->ipAddr + " from " + from +
              " on port " + std::to_string(port) + " dropped: " + why);
        return;
    }
    {
        std::lock_guard<std::mutex> one(documentLock_);
        if (!IsDottedQuadText(record->ipAddr)) {
            // The unit address names the unit in the client's tables: a
            // document that names none is refused, not receipted and dropped.
            why = "unit address not a dotted quad";
            WithCallback(port, [&](IAlarmCallback* cb) { cb->OnRefusedPeer(from.c_str(), 2); });
        } else {
            why = PeerRefusal(port, from, *record);
        }
        if (!why.empty()) {
            Trace("Pushed alarm " + std::to_string(record->ref) + " of " + record->ipAddr + " from " + from +
                  " on port " + std::to_string(port) + " dropped: " + why);
            // Refused as a malformed document is: no receipt, the connection closed.
            throw RejectedDocument();
        }

        bool kept = true;
        WithCallback(port, [&](IAlarmCallback* cb) { kept = cb->OnAlarmKept(record.get()); });
        if (!kept) {
            Trace("Pushed alarm " + std::to_string(record->ref) + " of " + record->ipAddr + " from " + from +
                  " on port " + std::to_string(port) + " not kept by the client");
            throw RejectedDocument();
        }
    }

    // The receipt is made from the record alone; it is sent once this call
    // has returned, after the client's OnAlarm.
    AcknowledgeAlarmsCommand receipt(AlarmReceipt);
    std::strncpy(receipt.action, "ack ref", sizeof receipt.action - 1);
    receipt.ref = record->ref;
    BuildAlarmReceipt(&receipt, reply);
    std::strncpy(peer, record->ipAddr.c_str(), Transport::TCPConversator::kPeerSize - 1);
    peer[Transport::TCPConversator::kPeerSize - 1] = 0;
}

// The connection's peer, not what the document says of itself, decides:
// an address of the settings' allowed list, or a unit the client knows that
// is the unit the document names.
std::string AlarmAgent::PeerRefusal(int32_t port, const std::string& peer, const AlarmDetailResponse& record) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (allowedPeers_.Contains(peer)) return {};
    }
    // A port without a client stores nothing: its receipts go as before.
    std::string why;
    using Answer = IAlarmCallback::PeerAnswer;
    WithCallback(port, [&](IAlarmCallback* cb) {
        Answer a = cb->AnswerKnownPeer(peer.c_str());
        if (a == Answer::kNo) {
            why = "sent by an address that is no known unit";
            cb->OnRefusedPeer(peer.c_str(), 0);
            return;
        }
        if (a == Answer::kYes) a = cb->AnswerPeerOfDocument(record, peer.c_str());
        if (a == Answer::kNo) {
            why = "sent by an address that is not the named unit's";
            cb->OnRefusedPeer(peer.c_str(), 1);
        } else if (a == Answer::kUnchecked) {
            why = "its sender could not be checked";
        }
    });
    return why;
}

void AlarmAgent::OnPeerKnown(int32_t port, char* peer) {
    std::string text = std::string(peer) + ": " + std::to_string(port);
    WithCallback(port, [&](IAlarmCallback* cb) { cb->OnTraceText(text.data()); });
}

void AlarmAgent::OnPeerGone(int32_t port, char* peer) {
    std::string text = std::string(peer) + ": " + std::to_string(port);
    WithCallback(port, [&](IAlarmCallback* cb) { cb->OnTraceText2(text.data()); });
}

}  // namespace ulk
