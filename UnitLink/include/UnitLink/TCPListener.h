// TCP side of the alarm push: one listener thread per port and one
// conversation thread per accepted connection. A conversation collects the
// bytes a unit sends into one document from "<alarm>" to "</alarm>", hands
// it to the listener's callback and sends the callback's reply back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "UnitLink/Tracer.h"

namespace Transport {

// Text of a socket error number (the Winsock numbers of the table; the
// system's error numbers are mapped onto them by WinsockErrorOf).
const char* SocketErrorText(int32_t winsockError);
int32_t WinsockErrorOf(int systemErrno);

// A thread that runs Run once per Start. A stop request is a flag that Run
// looks at, together with a wake-up descriptor that turns readable, so that
// Run's waits end; threads are always joined, never killed.
class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when the thread was started before and not yet collected by
    // HasEnded, or could not be created.
    bool Start();
    // Asks Run to end; does not wait.
    void Stop();
    // True once Run has returned; the thread is then joined and may be
    // started again.
    bool HasEnded();
    // Waits at most ms milliseconds for Run to return.
    bool WaitEnded(int ms);
    // Stop, then join.
    void StopAndJoin();
    // True when no thread of this object runs (one that ended is joined).
    bool Idle();

    bool Running() const { return running_.load(); }
    bool StopRequested() const { return stopRequested_.load() != 0; }
    int WakeFd() const { return wakeFd_; }

protected:
    virtual void Run() = 0;

private:
    void Entry();

    std::thread thread_;
    std::atomic<int32_t> running_{0};
    std::atomic<uint8_t> stopRequested_{0};
    int wakeFd_ = -1;
    std::mutex endLock_;
    std::condition_variable endSignal_;
    bool ended_ = false;
};

// What a listener reports to (the alarm agent).
class TCPListenerCallback {
public:
    virtual ~TCPListenerCallback() = default;
    virtual void NotifyThreadStart() = 0;
    // A complete document from a unit; remote is the connection's peer
    // address. reply (512 bytes) and peer (kPeerSize bytes) are filled by the
    // callback. May throw: the conversation then ends without a reply.
    virtual void OnDocument(int32_t port, char* document, char* reply, char* peer, const char* remote) = 0;
    virtual void OnPeerKnown(int32_t port, char* peer) = 0;
    virtual void OnPeerGone(int32_t port, char* peer) = 0;
    virtual void OnListenerEnd() = 0;
    // A connection closed at once because a cap of conversations was
    // reached and no idle conversation could make room: perAddress when it
    // was the cap of the remote address, else the cap of all.
    virtual void OnConversationRefused(int32_t /*port*/, const char* /*remote*/, bool /*perAddress*/) {}
};

class TCPListener;

// What one listener lets its peers hold: conversations in all and from one
// address; how long a connection may stay open before its first document
// has begun, how long a begun document may take to be whole, and how long
// a connection may stay idle after a receipt; documents begun and not yet
// whole at once from one address (a unit sends its document in one go, so
// a few are plenty).
struct ConversationLimits {
    size_t total = 256;
    size_t perPeer = 16;
    int firstDocumentMs = 30000;
    int documentMs = 30000;
    int idleMs = 300000;
    size_t perPeerBegun = 4;
};

class TCPConversator : public Thread {
public:
    static constexpr size_t kDocumentSize = 4096;  // 4095 characters and the end mark
    static constexpr size_t kReplySize = 512;
    static constexpr size_t kPeerSize = 64;

    TCPConversator(TCPListener* listener, int socket, const std::string& remote);
    ~TCPConversator() override;
    void SetSocket(int socket, const std::string& remote);
    const std::string& Remote() const { return remote_; }
    // Since when (steady-clock nanoseconds) the conversation waits for a
    // document with none begun; 0 while a document is open or being handled.
    int64_t IdleSince() const { return idleSince_.load(); }
    // Since when a document begun on the connection waits to be whole; 0
    // while none is.
    int64_t BegunSince() const { return begunSince_.load(); }
    // Whether bytes wait on the connection that the conversation has not
    // read yet (a document may be arriving: not idle).
    bool HasUnreadInput() const;

protected:
    void Run() override;

private:
    // False when the conversation must end; handed tells whether a whole
    // document was handed over in this pass.
    bool Pass(std::string& document, char* peer, bool& first, bool& handed, int waitMs);

    // A begun document counts for its address until it is whole or the
    // conversation ends.
    void EndBegun();

    std::atomic<int64_t> idleSince_{0};
    std::atomic<int64_t> begunSince_{0};

    TCPListener* listener_;
    int socket_;
    std::string remote_;
};

class TCPListener : public Thread {
public:
    // bindAddress: dotted IPv4 text, "*" for every address of the computer,
    // empty for the first address of the host name that is not 127.0.0.1.
    TCPListener(TCPListenerCallback* callback, ITracer* tracer, uint16_t port, std::string bindAddress);
    ~TCPListener() override;

    uint16_t Port() const { return port_; }
    // Before Start.
    void SetLimits(const ConversationLimits& limits) { limits_ = limits; }
    const ConversationLimits& Limits() const { return limits_; }
    void NewConversation(int socket, const std::string& remote);
    // Stops every conversation, waits for each and destroys them.
    void StopConversations();
    void HandOver(char* document, char* reply, char* peer, const char* remote);
    // Text traced as it stands (never used as a format).
    void Trace(const std::string& text);
    // Whether a trace goes anywhere (a text built for each pass is built
    // only then).
    bool Tracing() const { return tracer_ != nullptr; }
    TCPListenerCallback* Callback() const { return callback_; }
    size_t ConversationCount();
    // A document of remote has begun (since: its stamp): false, with
    // nothing counted, when the address holds as many begun documents as
    // it may; else it counts until DocumentEnded.
    bool DocumentBegun(const std::string& remote);
    void DocumentEnded(const std::string& remote);

protected:
    void Run() override;

private:
    bool LocalAddress(uint32_t& address);
    // Takes connections until a stop request; throws when the socket fails.
    void Accept();
    // Of the conversations live (each with since when it is idle, 0: not),
    // one of the address that holds most of them that is idle or has a
    // begun document: the one idle longest, else the one begun longest
    // (idle tells which); null when there is none such.
    TCPConversator* LongestOfFullest(const std::vector<std::pair<TCPConversator*, int64_t>>& live, bool& idle);

    ConversationLimits limits_;
    uint64_t refusedConnections_ = 0;
    bool refusing_ = false;
    // When each address was last reported to the callback for a cap.
    std::map<std::string, std::chrono::steady_clock::time_point> capReported_;

    // Documents begun and not yet whole, by address.
    std::map<std::string, size_t> begun_;
    std::mutex begunLock_;

    std::list<TCPConversator*> conversations_;
    ITracer* tracer_;
    uint16_t port_;
    std::string bindAddress_;
    int listenSocket_ = -1;
    TCPListenerCallback* callback_;
    std::mutex lock_;
};

}  // namespace Transport
