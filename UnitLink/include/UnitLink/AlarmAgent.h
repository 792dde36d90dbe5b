// The alarm agent: the client's callbacks for pushed alarms, the listeners
// of the alarm ports, and the handling of one pushed document from parse to
// receipt.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "UnitLink/Commands.h"
#include "UnitLink/TCPListener.h"
#include "UnitLink/Tracer.h"

// State changes of the library's threads, for the client.
class IULKStateChangeCallback {
public:
    virtual void OnThreadStart() = 0;
    virtual void OnStateChange() = 0;
    virtual ~IULKStateChangeCallback() = default;
};

namespace ulk {

// The client's receiver of pushed alarms. OnAlarm gets a record that belongs
// to the library and is destroyed when OnAlarm returns; it runs on a
// conversation thread, possibly on several connections at once.
class IAlarmCallback {
public:
    virtual void OnAlarm(AlarmDetailResponse* record) = 0;
    // OnAlarm for a client that can tell whether it kept the alarm: an alarm
    // not kept gets no receipt (the unit sends it again).
    virtual bool OnAlarmKept(AlarmDetailResponse* record) {
        OnAlarm(record);
        return true;
    }
    virtual void OnTraceText(char* text) = 0;
    virtual void OnTraceText2(char* text) = 0;
    // Whether the address of the connection's peer is one of the client's
    // known units. A push from a peer that is neither known nor allowed by
    // the settings gets no receipt (the unit sends it again), and the
    // client is told of it by OnRefusedPeer.
    virtual bool IsKnownPeer(const char* /*address*/) { return false; }
    // Whether a document naming the unit of this MAC may come from the
    // address: when the MAC is one of a listed unit, only from that unit's
    // address. Asked for peers that the settings do not allow.
    virtual bool IsPeerOfUnit(const uint8_t* /*mac*/, const char* /*address*/) { return true; }
    // The same for the whole document, for a client that also checks what
    // else the document names (its unit's site and address).
    virtual bool IsPeerOfDocument(const AlarmDetailResponse& record, const char* address) {
        return IsPeerOfUnit(record.macAddr, address);
    }
    // The same three checks for a client that can tell a check that could
    // not be made (its tables cannot be read) from a no: such a document
    // gets no receipt (the unit sends it again), and no peer is reported as
    // refused for it.
    enum class PeerAnswer { kNo, kYes, kUnchecked };
    virtual PeerAnswer AnswerKnownPeer(const char* address) {
        return IsKnownPeer(address) ? PeerAnswer::kYes : PeerAnswer::kNo;
    }
    virtual PeerAnswer AnswerPeerOfDocument(const AlarmDetailResponse& record, const char* address) {
        return IsPeerOfDocument(record, address) ? PeerAnswer::kYes : PeerAnswer::kNo;
    }
    // why: 0 the address is no known unit, 1 it is not the address of the
    // unit that the document names, 2 the unit address that the document
    // carries is not a dotted quad (whatever the peer), 3 the address holds
    // as many conversations as it may, 4 all conversations are taken (and
    // none is idle to make room).
    virtual void OnRefusedPeer(const char* /*address*/, int /*why*/) {}
    virtual ~IAlarmCallback() = default;
};

// The port that TerminatePortListener leaves running.
constexpr int32_t kFixedAlarmPort = 3001;
constexpr int kAlarmCallbackSlots = 256;

// The three-byte organisation prefix of the units' hardware addresses.
constexpr uint8_t kUnitMacPrefix[3] = {0x00, 0xD0, 0xEA};
// The hardware address of the one unit model the suite does not serve: 8 or
// 9 in the fourth byte.
bool IsRefusedModelMac(const uint8_t mac[6]);

// IPv4 addresses and networks ("10.1.2.3", "192.168.7.0/24").
class AddressList {
public:
    explicit AddressList(const std::string& text = "");
    bool Contains(const std::string& address) const;
    bool empty() const { return nets_.empty(); }

private:
    std::vector<std::pair<uint32_t, uint32_t>> nets_;  // address, mask (host order)
};

class AlarmAgent : public Transport::TCPListenerCallback {
public:
    AlarmAgent();
    ~AlarmAgent() override;
    AlarmAgent(const AlarmAgent&) = delete;
    AlarmAgent& operator=(const AlarmAgent&) = delete;

    // Lowest free slot, or -1 when all are in use.
    int32_t RegisterAlarmCallback(IAlarmCallback* callback, int32_t port);
    // Returns when no call into that slot's callback runs any more.
    void UnregisterAlarmCallback(int32_t index, int32_t port);
    void StartNewListener(int32_t port);
    void TerminatePortListener(int32_t port);
    void ShutDown();
    void setULKStateChangeCallback(IULKStateChangeCallback* callback);
    void SetTracer(ITracer* tracer) { tracer_ = tracer; }
    // For the listeners started after the call.
    void SetConversationLimits(const Transport::ConversationLimits& limits) { limits_ = limits; }
    ITracer* Tracer() const { return tracer_; }
    // Ports of the listener registry.
    std::set<int32_t> ListenerPorts();

    void NotifyThreadStart() override;
    void OnDocument(int32_t port, char* document, char* reply, char* peer, const char* remote) override;
    void OnPeerKnown(int32_t port, char* peer) override;
    void OnPeerGone(int32_t port, char* peer) override;
    void OnListenerEnd() override;
    void OnConversationRefused(int32_t port, const char* remote, bool perAddress) override;

private:
    // Empty when the peer may push for the unit of mac, else why not.
    std::string PeerRefusal(int32_t port, const std::string& peer, const AlarmDetailResponse& record);
    // The callback that the port map names for port, held against
    // unregistration while in use; null when there is none.
    IAlarmCallback* Acquire(int32_t port, int32_t& slot);
    void Release(int32_t slot);
    // Calls call(callback) for the callback of port, when there is one.
    template <typename F>
    void WithCallback(int32_t port, F call);
    void Trace(const std::string& text);
    void Finish(Transport::TCPListener* listener);

    IAlarmCallback* callbacks_[kAlarmCallbackSlots] = {};
    int32_t inUse_[kAlarmCallbackSlots] = {};
    ITracer* tracer_ = nullptr;
    std::mutex lock_;
    // Held while the client is asked or told of one document, its OnAlarm
    // included: the documents of all listeners reach the client one at a
    // time (their parse and receipt are done beside it).
    std::mutex documentLock_;
    std::condition_variable released_;
    std::map<int32_t, Transport::TCPListener*> listeners_;
    std::mutex registryLock_;
    IULKStateChangeCallback* stateCallback_ = nullptr;
    // Peers that may push whether or not they are known units, from the
    // settings at the last listener start.
    AddressList allowedPeers_;
    Transport::ConversationLimits limits_;
};

// Alarm settings of TESK.INI, section [UnitLink]: AlarmListenAddress (one
// IPv4 address, "*" for all; empty: the host's first address that is not a
// loopback address) and AlarmAllowedPeers (addresses and networks separated
// by commas or blanks; the older key AlarmTranslatedPeers counts too).
std::string AlarmListenAddress();
AddressList AlarmAllowedPeers();

}  // namespace ulk
