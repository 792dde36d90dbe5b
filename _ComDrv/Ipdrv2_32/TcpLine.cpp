// Line 7: link frames over TCP to the gateway that the router names.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "Ipdrv2_32.h"

namespace ipdrv2 {

TcpLine::TcpLine(FrameQueues& q, Router& r) : queues_(q), router_(r), link_(*this, true, 19200) {}

TcpLine::~TcpLine() { Disconnect(); }

void TcpLine::Configure(uint8_t port, uint16_t defaultPeerPort, uint32_t lifetime) {
    port_ = port;
    defaultPeerPort_ = defaultPeerPort;
    lifetime_ = lifetime ? lifetime : 10;
}

void TcpLine::Open(HWND window) {
    window_ = window;
    link_.Reset();
}

void TcpLine::Close() {
    Disconnect();
    queues_.EmptyLine(kTcpLine);
}

bool TcpLine::ConnectFor(Element e) {
    uint8_t* d = queues_.Data(e);
    if (!d) return false;
    int entry = router_.FindEntry(GetU32(d + el::kUnitKey));
    if (entry < 0) return false;
    std::string host = router_.Entries()[entry].number;
    uint16_t port = defaultPeerPort_;
    auto colon = host.find(':');
    if (colon != std::string::npos) {
        port = static_cast<uint16_t>(std::atoi(host.c_str() + colon + 1));
        host.resize(colon);
    }
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) return false;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = s >= 0 && connect(s, res->ai_addr, res->ai_addrlen) == 0;
    freeaddrinfo(res);
    if (!ok) {
        if (s >= 0) close(s);
        return false;
    }
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    peer_ = router_.Entries()[entry].number;
    link_.Reset();
    sock_ = s;
    if (reader_.joinable()) reader_.join();
    reader_ = std::thread(&TcpLine::ReaderLoop, this, s, ++generation_);
    SetTimer(window_, kTimerIdle, lifetime_ * 1000, nullptr);
    return true;
}

void TcpLine::Disconnect() {
    int s = sock_.exchange(-1);
    if (s >= 0) shutdown(s, SHUT_RDWR);
    if (reader_.joinable()) reader_.join();
    if (s >= 0) close(s);
    if (window_) {
        KillTimer(window_, kTimerAck);
        KillTimer(window_, kTimerIdle);
    }
    if (uintptr_t cur = link_.currentElement()) queues_.Free(static_cast<Element>(cur));
    link_.Reset();
}

void TcpLine::ReaderLoop(int s, unsigned generation) {
    uint8_t buf[1024];
    for (;;) {
        ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        bool began = link_.Receive(buf, static_cast<size_t>(n));
        PostMessage(window_, WM_LINE_QUEUE, began ? 1 : 0, MAKELONG(0, LQ_DATA_RECEIVED));
    }
    PostMessage(window_, WM_LINE_SOCKET, generation, 0);
}

void TcpLine::OnReaderEnded(unsigned generation) {
    // The peer closed or reset the connection (a report of an earlier
    // connection is old news).
    if (generation != generation_) return;
    if (sock_ >= 0) Disconnect();
    if (queues_.Count(kTcpLine)) PostMessage(window_, WM_LINE_QUEUE, 0, MAKELONG(0, LQ_NEW_ELEMENT));
}

void TcpLine::OnQueue() {
    if (sock_ < 0) {
        Element next = queues_.Peek(kTcpLine);
        if (!next) return;
        if (!ConnectFor(next)) {
            // No gateway to reach: the queued telegrams for that unit are
            // answered as failed calls.
            uint8_t* d = queues_.Data(next);
            if (d) router_.AnswerAll(kTcpLine, GetU32(d + el::kUnitKey), 103);
            return;
        }
    }
    link_.SenderStep();
}

void TcpLine::OnTimer(UINT_PTR id) {
    if (id == kTimerAck) {
        KillTimer(window_, kTimerAck);
        if (sock_ >= 0) link_.AckTimeout();
    } else if (id == kTimerIdle) {
        KillTimer(window_, kTimerIdle);
        if (link_.senderState() == SenderState::Ready && !queues_.Count(kTcpLine)) Disconnect();
        else SetTimer(window_, kTimerIdle, lifetime_ * 1000, nullptr);
    }
}

void TcpLine::WriteFrame(const uint8_t* bytes, size_t count) {
    int s = sock_;
    if (s < 0) return;
    while (count) {
        ssize_t n = send(s, bytes, count, MSG_NOSIGNAL);
        if (n <= 0) return;  // the reader sees the connection end
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    SetTimer(window_, kTimerIdle, lifetime_ * 1000, nullptr);
}

uintptr_t TcpLine::TakeNext(uint8_t* area) {
    Element e = queues_.Dequeue(kTcpLine);
    uint8_t* d = queues_.Data(e);
    if (!d) return 0;
    currentUnit_ = GetU32(d + el::kUnitKey);
    std::memcpy(area, d + el::kFrame, kFrameArea);
    return e;
}

bool TcpLine::AfterSend(uintptr_t element) {
    uint8_t* d = queues_.Data(static_cast<Element>(element));
    if (d && d[el::kFunction] == 3) {
        // A telegram that closes the connection.
        queues_.Free(static_cast<Element>(element));
        PostMessage(window_, WM_LINE_EVENT, 0, MAKELONG(4, 0));
        return false;
    }
    return true;
}

void TcpLine::DropUnit() {
    for (int p = 0; p < kPriorities; ++p)
        while (Element e = queues_.RemoveByUnitKey(currentUnit_, kTcpLine, p)) queues_.Free(e);
}

void TcpLine::StartAckTimer(uint8_t seconds) { SetTimer(window_, kTimerAck, seconds * 1000u, nullptr); }

void TcpLine::CancelAckTimer() { KillTimer(window_, kTimerAck); }

bool TcpLine::Deliver(const uint8_t* area, size_t count) {
    if (queues_.Total() >= kQueueLimit) return false;
    Element e = queues_.Allocate();
    uint8_t* d = queues_.Data(e);
    if (!d) return false;
    std::memcpy(d + el::kFrame, area, count);
    d[el::kFlags] |= el::kRouteFlag;
    d[el::kLine] = kTcpLine;
    PutU16(d + el::kSource, router_.pcAddress());
    bool kept = false;
    router_.Route(e, 2, &kept);
    if (kept) {
        queues_.Free(e);
        return false;
    }
    return true;
}

LRESULT CALLBACK TcpLineProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TcpLine* line = D().tcp.get();
    if (!line) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_LINE_QUEUE:
            line->OnQueue();
            return 0;
        case WM_TIMER:
            line->OnTimer(wParam);
            return 0;
        case WM_LINE_SOCKET:
            line->OnReaderEnded(static_cast<unsigned>(wParam));
            return 0;
        case WM_LINE_EVENT:
            if (LOWORD(lParam) == 4) line->OnReaderEnded(line->generation());
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace ipdrv2
