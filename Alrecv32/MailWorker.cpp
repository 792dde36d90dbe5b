// The mail exchange of the routing executor on a thread of its own: the
// receiver's thread goes on taking alarms and serving the accept windows
// while a mail server answers slowly or not at all. The worker reports its
// result to the router window by message; each exchange has a number, so a
// result that comes after its exchange was given up is recognised.
#include <map>
#include <mutex>
#include <thread>

#include "Alrecv32.h"
#include "Mailtls.h"
#include "Routing.h"

namespace {

struct Workers {
    std::mutex lock;
    std::map<uint16_t, std::thread> threads;
    uint16_t last = 0;
};
Workers& W() {
    static Workers w;
    return w;
}

}  // namespace

uint16_t StartMailExchange(const MailRequest& request, MailSender send) {
    Workers& w = W();
    std::lock_guard<std::mutex> g(w.lock);
    if (++w.last == 0) ++w.last;
    const uint16_t number = w.last;
    const HWND router = Ar().routerWindow;
    try {
        w.threads.emplace(number, std::thread([request, send, router, number] {
            const int32_t sent = send(&request);
            PostMessage(router, AR_INTERNAL, static_cast<WPARAM>(sent ? 1 : 0), MAKELONG(number, AR_MAIL_DONE));
        }));
    } catch (const std::system_error&) {
        return 0;
    }
    return number;
}

void EndMailExchange(uint16_t number) {
    std::thread t;
    {
        std::lock_guard<std::mutex> g(W().lock);
        auto it = W().threads.find(number);
        if (it == W().threads.end()) return;
        t = std::move(it->second);
        W().threads.erase(it);
    }
    if (t.joinable()) t.join();
}

void StopMailExchanges() {
    std::map<uint16_t, std::thread> threads;
    {
        std::lock_guard<std::mutex> g(W().lock);
        threads.swap(W().threads);
    }
    for (auto& [n, t] : threads)
        if (t.joinable()) t.join();
}
