// Named mutexes, events, semaphores and file mappings across real processes.
#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <barrier>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "zrtest/child.h"
#include "zrtest/session_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kHelper = std::string(ZRM_TEST_BIN_DIR) + "/zrproc_helper";

// Tests start helper processes through run or hold and end with finish, which closes the two
// handles in the PROCESS_INFORMATION. Each result of run or hold therefore goes to finish once,
// even when the helper has been killed.
class Sync : public zrtest::SessionTest {
protected:
    PROCESS_INFORMATION run(const std::string& args) {
        // The quotes keep a helper path with spaces in one piece. The args are appended as they
        // are, so a caller quotes any argument that contains spaces, as hold does with the mutex
        // name.
        std::string line = "\"" + kHelper + "\" " + args;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessA takes a writable command line, hence a local string and not a literal.
        // With no application name given, the program is the first quoted token of the line.
        EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        return pi;
    }
    // Waits up to 20 seconds for the helper and returns its exit code. The handles are closed even
    // if that wait fails, so pi must not be used for another wait afterwards.
    DWORD finish(PROCESS_INFORMATION& pi) {
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
        // This value stays if the exit code cannot be read, and it matches none of the codes the
        // tests expect (0, 2 and 3).
        DWORD code = 12345;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return code;
    }
    // Starts a helper that owns the mutex and waits until it does.
    PROCESS_INFORMATION hold(const std::string& name) {
        std::string ready = session().root() + "/ready";
        // A file left by an earlier hold in the same test would end the polling below before the
        // new helper owns its mutex.
        fs::remove(ready);
        PROCESS_INFORMATION pi = run("hold-mutex \"" + name + "\" " + ready);
        // Polls at most 400 times with 25 ms between, so about 10 seconds, and stops as soon as
        // the helper has made the file.
        for (int i = 0; i < 400 && !fs::exists(ready); ++i) Sleep(25);
        EXPECT_TRUE(fs::exists(ready));
        return pi;
    }
};

TEST_F(Sync, MutexOfAKilledOwnerIsAbandoned) {
    PROCESS_INFORMATION owner = hold("Global\\VERERIZO.exe");
    // This handle is opened while the owner is alive and keeps the object in existence after the
    // kill. Without it the mutex would vanish with its owner and there would be nothing to report
    // as abandoned.
    HANDLE m = CreateMutexA(nullptr, FALSE, "Global\\VERERIZO.exe");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(m, 50), WAIT_TIMEOUT);
    // The wait that timed out gave this thread no ownership, and only the owner may release.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));

    // A waiter already asleep is woken by the owner's death.
    DWORD got = 0;
    // The waiter releases the mutex itself because ownership belongs to the thread whose wait
    // succeeded. If it ended while still owning, the later wait in this test would report
    // abandonment a second time.
    std::thread waiter([&] { got = WaitForSingleObject(m, 20000); ReleaseMutex(m); });
    // Gives the waiter time to fall asleep. If it were late, the result would still be
    // WAIT_ABANDONED, but the wake-up of a sleeping thread would not have been exercised.
    Sleep(100);
    // The process id is used directly as a pid. SIGKILL cannot be caught, so the helper gets no
    // chance to release the mutex or close its handle.
    kill(pid_t(owner.dwProcessId), SIGKILL);
    waiter.join();
    finish(owner);
    EXPECT_EQ(got, WAIT_ABANDONED);
    // Abandonment is reported once; the mutex then works normally.
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST_F(Sync, MutexOfAKilledOwnerIsAbandonedForTheNextWaiter) {
    PROCESS_INFORMATION owner = hold("Global\\Frontdesk.exe");
    kill(pid_t(owner.dwProcessId), SIGKILL);
    // Waiting for the helper's end first makes sure its handle no longer counts when the name is
    // looked up.
    finish(owner);
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\Frontdesk.exe");
    EXPECT_EQ(m, nullptr) << "no handle is open any more: the object is gone";
    // The handle alone does not tell creating from opening, since both return one. ERROR_SUCCESS
    // instead of ERROR_ALREADY_EXISTS shows that the object is new.
    m = CreateMutexA(nullptr, TRUE, "Global\\Frontdesk.exe");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "a new single instance may start";
    ASSERT_NE(m, nullptr);

    // With a second handle kept open, the death of the owner is seen by the next wait.
    owner = hold("Local\\Held");
    HANDLE h = OpenMutexA(SYNCHRONIZE, FALSE, "Held");  // the same object without a prefix
    ASSERT_NE(h, nullptr);
    kill(pid_t(owner.dwProcessId), SIGKILL);
    finish(owner);
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The event is never set, so only the mutex at index 1 can end the wait. The index is added to
    // WAIT_ABANDONED_0 just as it is to WAIT_OBJECT_0.
    HANDLE both[] = {ev, h};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(h));
    CloseHandle(ev);
    CloseHandle(h);
    CloseHandle(m);
}

TEST_F(Sync, MutexIsRecursiveForItsOwnerOnly) {
    // Creating the mutex as owner counts as one acquisition and the two waits below add two more,
    // so three releases are needed. After two of them another thread still times out; after the
    // third it gets the mutex, and a fourth release fails.
    HANDLE m = CreateMutexA(nullptr, TRUE, "Global\\Rec");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    DWORD other = 0;
    // Starts as TRUE so that the later check for FALSE proves the release was really attempted and
    // refused.
    BOOL other_release = TRUE;
    // Ownership is per thread, so the attempt has to run on a thread of its own. The join makes it
    // possible to read other and other_release afterwards without further locking.
    auto try_other = [&](DWORD ms) {
        std::thread t([&] {
            HANDLE h = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\Rec");
            other_release = ReleaseMutex(h);
            other = WaitForSingleObject(h, ms);
            // Gives the mutex back before the thread ends, because a thread that ends as owner
            // leaves it abandoned.
            if (other == WAIT_OBJECT_0) ReleaseMutex(h);
            CloseHandle(h);
        });
        t.join();
    };
    try_other(50);
    EXPECT_FALSE(other_release);
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    try_other(50);
    EXPECT_EQ(other, WAIT_TIMEOUT) << "still owned once";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    try_other(1000);
    EXPECT_EQ(other, WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST_F(Sync, NoWakeUpIsLostUnderContention) {
    // Two processes and two threads count under one mutex.
    HANDLE m = CreateMutexA(nullptr, FALSE, "Global\\Count");
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Counter");
    // A size of 0 maps the whole section, whose memory starts as zeros, so the counter needs no
    // initial value. The volatile only makes each access reach memory; the increment is a separate
    // read and write, and the mutex alone keeps it whole.
    auto* counter = static_cast<volatile long*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    const int n = 20000;
    PROCESS_INFORMATION p1 = run("count Global\\Count Counter " + std::to_string(n));
    PROCESS_INFORMATION p2 = run("count Global\\Count Counter " + std::to_string(n));
    auto count = [&] {
        for (int i = 0; i < n; ++i) {
            // A failed ASSERT returns only from this lambda, so that thread stops counting and the
            // total below comes out short.
            ASSERT_EQ(WaitForSingleObject(m, 20000), WAIT_OBJECT_0);
            *counter = *counter + 1;
            ReleaseMutex(m);
        }
    };
    std::thread t1(count), t2(count);
    t1.join();
    t2.join();
    EXPECT_EQ(finish(p1), 0u);
    EXPECT_EQ(finish(p2), 0u);
    // Read only after both threads and both helpers have ended. Four counters of 20000 each must
    // give 80000; two owners at the same time could overwrite each other's increment and leave
    // less.
    EXPECT_EQ(*counter, 4 * n);

    // Auto-reset events answered by another process, round after round.
    HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, "Ping");
    HANDLE pong = CreateEventA(nullptr, FALSE, FALSE, "Pong");
    const int r = 3000;
    PROCESS_INFORMATION peer = run("pong Ping Pong " + std::to_string(r));
    int rounds = 0;
    // Ping is set again only after pong has been received, so no set can merge with one still
    // pending. A lost wake-up ends the loop early, leaving rounds at the number of completed
    // rounds, which is then below 3000.
    for (; rounds < r; ++rounds) {
        SetEvent(ping);
        if (WaitForSingleObject(pong, 20000) != WAIT_OBJECT_0) break;
    }
    EXPECT_EQ(rounds, r);
    EXPECT_EQ(finish(peer), 0u);
    // UnmapViewOfFile takes a pointer to const void, to which a volatile pointer does not convert,
    // so the qualifier is cast away.
    UnmapViewOfFile(const_cast<long*>(counter));
    for (HANDLE h : {m, map, ping, pong}) CloseHandle(h);
}

TEST_F(Sync, MutexFreedDuringAFailedTakeWakesTheWaiter) {
    // Rounds in which three threads take the mutex once each: a thread that
    // lost the race for it is still woken by the round's last release.
    // The rounds end after two seconds on a busy machine.
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    const int threads = 3, rounds = 20000;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool stop = false;  // set between rounds, so every thread sees the same value
    // The completion function runs once per round while all participating threads are held at the
    // barrier. That is why stop can be a plain bool: no thread reads it during the write.
    // std::barrier requires this function not to throw.
    std::barrier start(threads, [&]() noexcept {
        if (std::chrono::steady_clock::now() > end) stop = true;
    });
    std::atomic<bool> failed{false};
    auto take_once_per_round = [&] {
        for (int r = 0; r < rounds && !failed && !stop; ++r) {
            start.arrive_and_wait();
            // Each owner releases at once, so a wait that lasts 5 seconds means a wake-up went
            // missing. Setting failed also ends the loops of the other threads.
            if (WaitForSingleObject(m, 5000) != WAIT_OBJECT_0) failed = true;
            else ReleaseMutex(m);
        }
        // A thread may leave before the others when it sees failed first. Dropping out lowers the
        // number the barrier expects, from 3 to 2 for example, so the remaining threads do not
        // block for ever on a missing arrival.
        start.arrive_and_drop();
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(take_once_per_round);
    for (auto& t : pool) t.join();
    EXPECT_FALSE(failed);
    CloseHandle(m);
}

TEST_F(Sync, MutexOwnedByAThreadThatEndedIsAbandoned) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    // The thread takes the mutex and ends without releasing it. The join guarantees that it has
    // ended before the next wait, while the process and the handle live on.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST_F(Sync, EventsAcrossProcesses) {
    // Manual reset: one SetEvent releases every waiter, and stays set.
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, "Global\\Manual");
    PROCESS_INFORMATION w1 = run("wait-event Global\\Manual 20000");
    // The name without a prefix must reach the same event as the one with Global, so the single
    // set has to release both helpers.
    PROCESS_INFORMATION w2 = run("wait-event Manual 20000");
    // Lets the helpers begin waiting before the set. One that starts late still succeeds, as the
    // manual-reset event stays set.
    Sleep(100);
    PROCESS_INFORMATION setter = run("set-event Global\\Manual");
    EXPECT_EQ(finish(setter), 0u);
    EXPECT_EQ(finish(w1), 0u);
    EXPECT_EQ(finish(w2), 0u);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // Auto reset: a set is taken by exactly one waiter.
    HANDLE autoev = CreateEventA(nullptr, FALSE, FALSE, "Global\\Auto");
    EXPECT_TRUE(SetEvent(autoev));
    // The event was set before this helper started, so a timeout of 0 is enough. It must finish
    // before the second helper starts; otherwise either of them could take the one signal.
    PROCESS_INFORMATION a1 = run("wait-event Global\\Auto 0");
    EXPECT_EQ(finish(a1), 0u);
    PROCESS_INFORMATION a2 = run("wait-event Global\\Auto 100");
    // The helper is expected to exit with 2 when its wait times out: the first one consumed the
    // signal.
    EXPECT_EQ(finish(a2), 2u);
    EXPECT_EQ(WaitForSingleObject(autoev, 0), WAIT_TIMEOUT);

    // A pulse with nobody waiting leaves the event unsignalled.
    EXPECT_TRUE(PulseEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
    CloseHandle(autoev);
}

// Whether the thread sleeps in the wait's system call (futex_waitv), which
// it enters only once it counts as a waiter of the objects.
bool AsleepInAWait(pid_t tid) {
    // For a blocked thread this file begins with the number of its system call. For a running
    // thread it holds a word instead, so reading a number fails and the result is false, as it is
    // when the file cannot be opened.
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long nr = -1;
    return in >> nr && nr == SYS_futex_waitv;
}

// Polls until done, for at most ms.
bool Within(int ms, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the deadline, so it is tried at least once, and once more
    // after the last sleep. Something that becomes true during that sleep still counts as success.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        Sleep(1);
    }
    return true;
}

TEST_F(Sync, PulseReleasesTheWaitersOfTheMoment) {
    for (BOOL manual : {TRUE, FALSE}) {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        HANDLE e = CreateEventA(nullptr, manual, FALSE, nullptr);
        // released counts only successful waits, while returned counts every wait that ended. The
        // cleanup relies on returned, so it also finishes when a wait fails or times out.
        std::atomic<int> released{0}, returned{0};
        // The elements start at 0, which stands for a thread that has not yet stored its id. The
        // vector gets its full size at once because atomics can be neither copied nor moved.
        std::vector<std::atomic<pid_t>> tids(3);
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&, i] {
                tids[i] = gettid();
                if (WaitForSingleObject(e, 60000) == WAIT_OBJECT_0) ++released;
                ++returned;
            });
        // However the case ends, the waiters are let go before the event is closed.
        struct LetGo {
            HANDLE e;
            std::atomic<int>& returned;
            std::vector<std::thread>& waiters;
            // Runs also when an ASSERT leaves the test early, where destroying a thread that is
            // not joined would terminate the program. letGo is declared after everything the
            // waiters use, so it is destroyed first and the waiters are gone before those
            // variables are.
            ~LetGo() {
                // One set is not enough: an auto-reset event lets a single waiter through, and a
                // second set before that waiter has taken the first adds nothing. Setting is
                // repeated until all three have returned.
                while (returned < 3) {
                    SetEvent(e);
                    Sleep(1);
                }
                for (auto& t : waiters) t.join();
                CloseHandle(e);
            }
        } letGo{e, returned, waiters};

        // A pulse reaches only threads already waiting and leaves nothing for late ones, so all
        // three must be asleep first. A fixed sleep could not guarantee that on a busy machine.
        ASSERT_TRUE(Within(20000, [&] {
            for (auto& t : tids)
                if (!t || !AsleepInAWait(t)) return false;
            return true;
        })) << "the three threads waiting for the event";
        EXPECT_TRUE(PulseEvent(e));
        const int expected = manual ? 3 : 1;
        ASSERT_TRUE(Within(20000, [&] { return released >= expected; })) << "released " << released;
        // Nobody else is released, and the event is left unsignalled.
        Sleep(200);
        EXPECT_EQ(released.load(), expected);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    }
}

TEST_F(Sync, WaitForMultipleObjects) {
    HANDLE a = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE b = CreateEventA(nullptr, FALSE, FALSE, "Global\\B");
    HANDLE ab[] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, ab, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(2, ab, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(a);
    SetEvent(b);
    // Both events are set, but this call consumes only a. The next call therefore still finds b
    // and returns index 1.
    EXPECT_EQ(WaitForMultipleObjects(2, ab, FALSE, 0), WAIT_OBJECT_0) << "the lowest index wins";
    EXPECT_EQ(WaitForMultipleObjects(2, ab, FALSE, 0), WAIT_OBJECT_0 + 1);

    // Wait for all: nothing is consumed until every object is signalled, and
    // the waiter sleeps meanwhile (giving a back must not wake it at once).
    SetEvent(a);
    // Time spent asleep does not count as thread CPU time, so a wait of 300 ms that really sleeps
    // stays far below the limit of 30 ms.
    auto cpu_ms = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
    };
    long cpu = cpu_ms();
    EXPECT_EQ(WaitForMultipleObjects(2, ab, TRUE, 300), WAIT_TIMEOUT);
    EXPECT_LT(cpu_ms() - cpu, 30) << "the wait spun instead of sleeping";
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "a stayed set";
    // The check above consumed a, so it is set again before the wait for both. Event b follows
    // about 100 ms later from another process.
    SetEvent(a);
    std::thread late([&] {
        Sleep(100);
        PROCESS_INFORMATION pi = run("set-event Global\\B");
        finish(pi);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, ab, TRUE, 20000), WAIT_OBJECT_0);
    late.join();
    EXPECT_EQ(WaitForMultipleObjects(2, ab, FALSE, 0), WAIT_TIMEOUT) << "both consumed";

    // Semaphores count.
    HANDLE s = CreateSemaphoreA(nullptr, 2, 3, "Global\\Sem");
    HANDLE as[] = {a, s};
    EXPECT_EQ(WaitForMultipleObjects(2, as, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG prev = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 3, &prev));
    EXPECT_EQ(prev, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));

    // Errors.
    HANDLE bad[] = {a, reinterpret_cast<HANDLE>(uintptr_t(4000))};
    EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // The same object twice in one list is refused when waiting for all.
    HANDLE twice[] = {a, a};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, ab, FALSE, 0), WAIT_FAILED);
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, nullptr);
    EXPECT_EQ(WaitForSingleObject(map, 0), WAIT_FAILED) << "a mapping is not waitable";
    // A duplicate is the same object under a handle of its own.
    HANDLE dup = nullptr;
    EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), s, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_NE(dup, s);
    // The count is 3 at this point. Taking one through the duplicate leaves 2, and the release
    // through s reports exactly that, which shows both handles share one count.
    EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &prev));
    EXPECT_EQ(prev, 2);
    for (HANDLE h : {a, b, s, map, dup}) EXPECT_TRUE(CloseHandle(h));
    // The loop has already closed this handle, and no handle was opened since that could have
    // received the same value.
    EXPECT_FALSE(CloseHandle(a));
}

TEST_F(Sync, NamesAreOneNameSpace) {
    HANDLE m = CreateMutexA(nullptr, FALSE, "Global\\Shared name");
    // Without its prefix this is the name of the mutex above. An existing object of another kind
    // makes the call fail; it is neither opened nor replaced.
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "Shared name"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "Shared name"), nullptr);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "shared name"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // Any text is a name, and names stay inside the session folder.
    HANDLE odd = CreateEventA(nullptr, TRUE, FALSE, "Global\\..\\../x/../../y");
    ASSERT_NE(odd, nullptr);
    // Only the leading prefix is set aside, so Local finds what Global created. The slashes,
    // backslashes and dots in the rest are plain characters of the name and must not be followed
    // as a path.
    HANDLE same = OpenEventA(SYNCHRONIZE, FALSE, "Local\\..\\../x/../../y");
    EXPECT_NE(same, nullptr);
    CloseHandle(same);
    int entries = 0;
    // Adds 1 for each entry of the session root other than the three names listed. A total of 0
    // shows that the odd name created nothing beside them.
    for (const auto& e : fs::directory_iterator(session().root())) entries += e.path().filename() != "session" && e.path().filename() != "program" && e.path().filename() != "windows";
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, std::string(300, 'n').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    CloseHandle(odd);
    CloseHandle(m);
    // The last close removes the object.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Global\\Shared name"), nullptr);
    // Holds only because same, odd and m have all been closed by now; a handle still open would
    // keep its object in existence.
    EXPECT_TRUE(fs::is_empty(session().session_dir()));
}

TEST_F(Sync, ObjectLeftByACrashedProcessStartsAfresh) {
    // A helper owns the mutex and is killed: no handle is left, so the next
    // CreateMutex makes a new object (a single-instance program may start).
    PROCESS_INFORMATION owner = hold("Global\\ZRLH32.exe");
    kill(pid_t(owner.dwProcessId), SIGKILL);
    finish(owner);
    HANDLE m = CreateMutexA(nullptr, TRUE, "Global\\ZRLH32.exe");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    // Creation already gave this thread ownership, so this is a second acquisition and two
    // releases follow. A state carried over from the killed owner would show as WAIT_ABANDONED.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "owned, and not abandoned";
    ReleaseMutex(m);
    ReleaseMutex(m);
    CloseHandle(m);
    // With the last handle closed the name is free for an object of another kind.
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, "Global\\ZRLH32.exe");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    CloseHandle(e);
}

TEST_F(Sync, MappingLeftByAnEndedProcessStartsZeroed) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {  // ends without closing its handle
        HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "Left");
        char* v = m ? static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
        if (v) std::strcpy(v, "stale");
        // _exit skips the exit handlers and static destructors copied from the test process, so
        // nothing there can close the handle or view. The exit code is how the child reports
        // whether it got its view.
        _exit(v ? 0 : 1);
    }
    const int st = zrtest::WaitChild(pid, "the process leaving its mapping");
    ASSERT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0);
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "Left");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    const char* v = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(v, nullptr);
    // Compares all 64 bytes by explicit length. A comparison as C strings would stop at the first
    // zero byte and miss old data behind it.
    EXPECT_EQ(std::string(v, 64), std::string(64, '\0'));
    UnmapViewOfFile(v);
    CloseHandle(m);
}

TEST_F(Sync, FileMappingSharedByTwoProcesses) {
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "SC_TASKBAR");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    char* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    std::strcpy(view, "hello from the test");
    PROCESS_INFORMATION pi = run("map-check SC_TASKBAR \"hello from the test\" \"answer of the child\"");
    EXPECT_EQ(finish(pi), 0u);
    // The answer is expected 512 bytes into the view, clear of the greeting at its start, so both
    // texts can be checked in the same mapping.
    EXPECT_STREQ(view + 512, "answer of the child");

    // The 4 bytes asked for here do not matter, because the name already exists and the object
    // keeps its 4096 bytes. The view of 4096 bytes below proves it.
    HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, "SC_TASKBAR");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    char* second = static_cast<char*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 4096));
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second, "hello from the test");
    EXPECT_EQ(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 4097), nullptr) << "beyond the mapping";
    // Size 0 means everything from the offset to the end, and from offset 4096 there is nothing
    // left to map.
    EXPECT_EQ(MapViewOfFile(again, FILE_MAP_READ, 0, 4096, 0), nullptr);
    EXPECT_TRUE(UnmapViewOfFile(second));
    EXPECT_FALSE(UnmapViewOfFile(second));
    CloseHandle(again);

    // A view keeps the mapping alive after its handle is closed.
    CloseHandle(map);
    HANDLE open = OpenFileMappingA(FILE_MAP_READ, FALSE, "SC_TASKBAR");
    EXPECT_NE(open, nullptr);
    CloseHandle(open);
    // This view is the last thing keeping the object in existence, as the other view and all
    // handles are already gone. The name must disappear with it.
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "SC_TASKBAR"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    PROCESS_INFORMATION none = run("map-check SC_TASKBAR x y");
    // The helper is expected to exit with 3 when there is no mapping of that name.
    EXPECT_EQ(finish(none), 3u);

    // With no file behind the mapping there is nothing to take a size from, so 0 is refused.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "Zero"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Sync, TwoSessionsNeverShareAnObject) {
    HANDLE m = CreateMutexA(nullptr, TRUE, "Global\\Frontdesk.exe");
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, "Global\\Ready");
    {
        // While this object lives, this process and the helpers it starts work in another session.
        // m and e stay open in the first one, so a name found here by mistake would show up as an
        // existing object.
        zrtest::ScopedSession other;
        HANDLE m2 = CreateMutexA(nullptr, TRUE, "Global\\Frontdesk.exe");
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "Global\\Ready"), nullptr);
        // A program of the other session does not see this session's event either.
        HANDLE e2 = CreateEventA(nullptr, TRUE, FALSE, "Global\\Ready");
        // The event of this session is unset while the one with the same name in the first session
        // is set. Exit code 2, a timeout, therefore shows which of the two the helper opened.
        PROCESS_INFORMATION pi = run("wait-event Global\\Ready 100");
        EXPECT_EQ(finish(pi), 2u);
        CloseHandle(e2);
        CloseHandle(m2);
    }
    // The same command back in the first session finds e, which is manual reset and still set, and
    // so ends with 0.
    PROCESS_INFORMATION pi = run("wait-event Global\\Ready 100");
    EXPECT_EQ(finish(pi), 0u);
    CloseHandle(e);
    CloseHandle(m);
}

}  // namespace
