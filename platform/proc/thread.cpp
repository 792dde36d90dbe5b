// Threads with handles that can be waited for; stopped by asking them.
#include "../sync/kobject.h"
#include "zrplatform/process.h"

#include <pthread.h>

#include <cerrno>
#include <functional>

namespace zrm {

using kobj::Kind;

namespace {

// Runs thread functions on detached pthreads and gives out handles that can be waited on.
// CreateThread and _beginthreadex both go through spawn, which passes a shared ThreadObj to
// thread_main and returns once the new thread has published its id. thread_main runs the body,
// stores the exit code and only then sets ended, which waits and GetExitCodeThread look at.
// Stopping is cooperative: the request sets a flag that the body has to poll.
class ThreadObj : public kobj::Object {
public:
    ThreadObj() : Object(Kind::Thread) {}
    bool waitable() const override { return true; }
    void watch(std::vector<std::pair<uint32_t*, uint32_t>>& words) override { ended.watch(words); }
    kobj::Take try_take(uint32_t) override { return ended.done ? kobj::Take::Yes : kobj::Take::No; }

    std::function<DWORD()> body;
    kobj::DoneFlag ended;
    std::atomic<DWORD> exit_code{STILL_ACTIVE};
    std::atomic<bool> stop{false};
    std::atomic<DWORD> tid{0};
    kobj::DoneFlag started;
};

// Set only on threads started here. Elsewhere it stays null and thread_stop_requested answers
// false.
thread_local ThreadObj* current = nullptr;

struct Launch {
    std::shared_ptr<ThreadObj> obj;
};

void* thread_main(void* arg) {
    // The new thread takes over the reference and frees the carrier; spawn frees it only when no
    // thread was created. The object thus outlives a handle closed early.
    std::shared_ptr<ThreadObj> t = std::move(static_cast<Launch*>(arg)->obj);
    delete static_cast<Launch*>(arg);
    current = t.get();
    t->tid = GetCurrentThreadId();
    t->started.set();
    DWORD code = t->body();
    t->body = nullptr;
    // The code must be stored before ended is set, since GetExitCodeThread reads it as soon as
    // ended is done.
    t->exit_code = code;
    t->ended.set();
    current = nullptr;
    return nullptr;
}

HANDLE spawn(SIZE_T stack, DWORD flags, std::function<DWORD()> body, DWORD* tid_out) {
    if (flags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto t = std::make_shared<ThreadObj>();
    t->body = std::move(body);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Smaller requests, 0 among them, keep the default stack size.
    if (stack >= 65536) pthread_attr_setstacksize(&attr, stack);
    auto* launch = new Launch{t};
    pthread_t th;
    int r = pthread_create(&th, &attr, thread_main, launch);
    pthread_attr_destroy(&attr);
    if (r != 0) {
        delete launch;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    while (!t->started.done) kobj::sleep_on({{reinterpret_cast<uint32_t*>(&t->started.seq), 0}}, -1);
    // thread_main writes the id before it sets started, so after the wait above this is the real
    // id and not 0.
    if (tid_out) *tid_out = t->tid;
    return kobj::add(t);
}

}  // namespace

void request_thread_stop(HANDLE thread) {
    if (auto t = kobj::get_as<ThreadObj>(thread, Kind::Thread)) t->stop = true;
}

bool thread_stop_requested() { return current && current->stop; }

// False means the thread was still running after ms; the request stays set and the body may yet
// follow it.
bool stop_thread(HANDLE thread, DWORD ms) {
    request_thread_stop(thread);
    return WaitForSingleObject(thread, ms) == WAIT_OBJECT_0;
}

}  // namespace zrm

using namespace zrm;

extern "C" {

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return spawn(dwStackSize, dwCreationFlags, [=] { return lpStartAddress(lpParameter); }, lpThreadId);
}

uintptr_t _beginthreadex(void*, unsigned stack_size, unsigned(WINAPI* start_address)(void*), void* arglist,
                         unsigned initflag, unsigned* thrdaddr) {
    if (!start_address) {
        errno = EINVAL;
        return 0;
    }
    DWORD tid = 0;
    HANDLE h = spawn(stack_size, initflag, [=] { return DWORD(start_address(arglist)); }, &tid);
    if (thrdaddr) *thrdaddr = tid;
    return reinterpret_cast<uintptr_t>(h);
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    kobj::Ptr p = kobj::get(hThread);
    if (!p || !lpExitCode || (p->kind != Kind::Thread && p->kind != Kind::Process)) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Process handles are accepted too and answered by the process call.
    if (p->kind == Kind::Process) return GetExitCodeProcess(hThread, lpExitCode);
    auto t = std::static_pointer_cast<ThreadObj>(p);
    *lpExitCode = t->ended.done ? t->exit_code.load() : STILL_ACTIVE;
    return TRUE;
}

}  // extern "C"
