// The external alarm client in its default mode: the receiver runs as a
// process of its own and hands every alarm and system alarm to the client
// window of this process as DDE data in a shared block, which the client
// releases; a refused block is freed by the receiver.
#include <signal.h>
#include <sys/wait.h>

#include "ReceiverFixture.h"
#include "zrplatform/dde.h"
#include "zrtest/spawn.h"

namespace {

using artest::Alarm;
using artest::Disp;
using artest::WaitFor;

// State shared by the window procedure, which fills it while messages are served, and the test,
// which waits on it. Mismatches are gathered in problems and checked at the end, so one bad
// message does not cut the exchange short.
struct Client {
    HWND window = nullptr, server = nullptr;
    bool refuse = false;
    int ended = 0;
    std::vector<std::string> problems;
    std::vector<alrecv::ExternalAlarmRecord> got;
};
// A window procedure has no parameter for a test object, so the one instance is reached through
// this function. It outlives a test, hence the reset before the window is created.
Client& Cl() {
    static Client c;
    return c;
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Client& c = Cl();
    switch (msg) {
    // The answer to the initiate carries the server's window in wParam; the test later sends its
    // terminate there.
    case WM_DDE_ACK: c.server = reinterpret_cast<HWND>(wParam); return 0;
    case WM_DDE_DATA: {
        UINT_PTR mem = 0, item = 0;
        // Unpacking has to come before the release of the packed lParam. The item atom taken out
        // here is used again in the acknowledgement.
        UnpackDDElParam(WM_DDE_DATA, lParam, &mem, &item);
        FreeDDElParam(WM_DDE_DATA, lParam);
        char name[32] = {};
        GlobalGetAtomName(static_cast<ATOM>(item), name, sizeof name);
        if (std::string(name) != "ZRM_ALARM") c.problems.push_back(std::string("item ") + name);
        HGLOBAL block = reinterpret_cast<HGLOBAL>(mem);
        const auto* p = static_cast<const unsigned char*>(GlobalLock(block));
        if (!p) {
            c.problems.push_back("block not readable");
            return 0;
        }
        // The expected size is exact, so a change in the record's layout shows up here. The record
        // begins at byte 4, behind the 16-bit flags and the 16-bit format.
        if (GlobalSize(block) != 189) c.problems.push_back("size " + std::to_string(GlobalSize(block)));
        const auto* head = reinterpret_cast<const DDEDATA*>(p);
        // The sender must ask for an acknowledgement and leave the freeing to the client. A clear
        // fResponse marks data sent unasked, not the reply to a request.
        if (!head->fAckReq || !head->fRelease || head->fResponse || head->cfFormat != 0)
            c.problems.push_back("data header");
        alrecv::ExternalAlarmRecord r{};
        // Copied out while the block is locked, since the pointer is not valid after the unlock
        // and release.
        std::memcpy(&r, p + 4, sizeof r);
        GlobalUnlock(block);
        c.got.push_back(r);
        if (!c.refuse) GlobalFree(block);  // released, as fRelease asks
        // The bit 0x8000 is the positive acknowledgement; 0 refuses the data, and in that case the
        // block has not been freed above.
        PostMessage(reinterpret_cast<HWND>(wParam), WM_DDE_ACK, reinterpret_cast<WPARAM>(hwnd),
                    PackDDElParam(WM_DDE_ACK, c.refuse ? 0 : 0x8000, item));
        return 0;
    }
    case WM_SVC_END: ++c.ended; return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

class ExternalClient : public artest::Receiver {
protected:
    // The receiver process is killed and reaped before the client window and the base fixture go,
    // so it is no longer running while they are taken down.
    void TearDown() override {
        // The test is needed, as kill with process 0 would signal the whole process group, this
        // test included, and with -1 far more.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (Cl().window) DestroyWindow(Cl().window);
        Receiver::TearDown();
    }
    // Sends the alarm under the dispatcher's window to the given receiver window, which belongs to
    // another process.
    void PostToReceiver(HWND receiver, const alrecv::AlarmRecord& a) {
        const GlobalStructHandle h = ZRGlobalAddStructC(&a, sizeof a);
        PostMessage(receiver, WM_SVC_DATA, reinterpret_cast<WPARAM>(Disp().window), MAKELONG(h, ALARM_CODE_RECORD));
    }
    pid_t pid_ = 0;
};

TEST_F(ExternalClient, GetsEveryAlarmAsDdeDataFromTheReceiverProcess) {
    // Set before the spawn, because the child takes over the environment as it is at that moment.
    setenv("ZRM_PRESENTATION", "headless", 1);
    pid_ = zrtest::SpawnProgram(std::string(ZRM_TEST_BIN_DIR) + "/Alrecv32", {});
    ASSERT_GT(pid_, 0);
    // The registration shows that the receiver is up, so its window can be looked up right after.
    ASSERT_TRUE(WaitFor([] { return Disp().registrations == 1; }, 30000)) << "the receiver's registration";
    HWND receiver = FindWindow("Alrecv", nullptr);
    ASSERT_NE(receiver, nullptr);

    Cl() = Client{};
    WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "ExtAlarmClientStandIn";
    RegisterClass(&wc);
    Cl().window = CreateWindowEx(0, "ExtAlarmClientStandIn", "Alarm handler", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                 nullptr, nullptr, nullptr);
    // The client's window is entered under this name before the initiate is sent.
    ASSERT_EQ(ZRInsertApplHandle("EXTCLNT", Cl().window, 1, "client"), 0);
    // SendMessage returns after the receiver has handled the initiate, and its answer has reached
    // ClientProc by then. The server window is therefore checked without a wait.
    SendMessage(receiver, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(Cl().window),
                MAKELPARAM(GlobalAddAtom("EXT_ALARM_SERVER"), GlobalAddAtom("ZRM_ALARM")));
    ASSERT_NE(Cl().server, nullptr) << "the receiver's answer to the initiate";
    char cls[32] = {};
    GetClassName(Cl().server, cls, sizeof cls);
    EXPECT_STREQ(cls, "ExtAlarmRouting");
    ASSERT_TRUE(WaitRows("EVENTLOG", 1));
    EXPECT_EQ(Count("EVENTLOG", "szEventTxt LIKE 'An external Alarm handling programme has connected%'"), 1);

    // An alarm of priority 2 arrives with priority 3; the released block is gone.
    PostToReceiver(receiver, Alarm(12, 34, 5, 1, 2));
    ASSERT_TRUE(WaitFor([] { return Cl().got.size() == 1; })) << "the alarm's data message";
    // The priority goes out raised by one, here 2 to 3 and further down 1 to 2, which leaves 1 to
    // system alarms. The plus sign makes a small integer print as a number if the check fails.
    EXPECT_EQ(+Cl().got[0].APrio, 3);
    EXPECT_EQ(+Cl().got[0].system, 0);
    EXPECT_EQ(Cl().got[0].byNetAdr, 12);
    EXPECT_EQ(Cl().got[0].byBusAdr, 34);
    EXPECT_STREQ(Cl().got[0].us.szAlarmTxt, "High temperature");
    EXPECT_STREQ(Cl().got[0].us.szUserTxt, "Cold room 3");
    // Waits because the receiver is a separate process that finishes its part after the data
    // message.
    EXPECT_TRUE(WaitFor([&] { return zrm::dde::shared_blocks() == 0; })) << "the released block's removal";

    // A system event: priority 1, marker 1.
    SystemEventRecord e{};
    e.number[0] = '5';
    // Copies 19 bytes; the zeroed record supplies the terminating null.
    std::memcpy(&e.time, "2026-12-24 11:00:00", 19);
    std::strcpy(e.text, "Line 1 lost");
    const GlobalStructHandle h = ZRGlobalAddStructC(&e, sizeof e);
    PostMessage(receiver, WM_SVC_DATA, reinterpret_cast<WPARAM>(Disp().window), MAKELONG(h, SYSEVENT_CODE_RECORD));
    ASSERT_TRUE(WaitFor([] { return Cl().got.size() == 2; })) << "the system alarm's data message";
    EXPECT_EQ(+Cl().got[1].APrio, 1);
    EXPECT_EQ(+Cl().got[1].system, 1);
    EXPECT_STREQ(Cl().got[1].sys.text, "Line 1 lost");
    EXPECT_TRUE(WaitFor([&] { return zrm::dde::shared_blocks() == 0; }));
    // Both deliveries were acknowledged, so no failure may have been reported so far. The count of
    // 1 after the refusal relies on this.
    EXPECT_EQ(Count("SYSTALAR", "szEventTxt LIKE 'ZRM can not deliver%'"), 0);

    // Refused: reported, and the receiver frees the block it still owns.
    Cl().refuse = true;
    PostToReceiver(receiver, Alarm(12, 34, 6, 1, 1));
    ASSERT_TRUE(WaitFor([] { return Cl().got.size() == 3; }));
    EXPECT_EQ(+Cl().got[2].APrio, 2);
    ASSERT_TRUE(WaitFor([&] { return Count("SYSTALAR", "szEventTxt LIKE 'ZRM can not deliver%'") == 1; }))
        << "the delivery failure's system alarm";
    EXPECT_TRUE(WaitFor([&] { return zrm::dde::shared_blocks() == 0; })) << "the refused block's removal";
    // The message after the check is evaluated on failure alone, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Cl().problems.empty()) << Cl().problems.front();

    // The client leaves: answered with 1287 and written to the event log.
    PostMessage(Cl().server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(Cl().window), 0);
    ASSERT_TRUE(WaitFor([] { return Cl().ended == 1; })) << "the receiver's end of the conversation";
    EXPECT_TRUE(WaitFor(
        [&] { return Count("EVENTLOG", "szEventTxt LIKE 'The external Alarm handling programme has disconnected%'") == 1; }));
}

}  // namespace
