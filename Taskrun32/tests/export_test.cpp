// The export service: a requester window of the test finds it, hands it
// requests and reads every notification; the export runs in the core
// library's engine against the real tables and writes its CSV file.
#include <filesystem>

#include "ExportRequester.h"
#include "LogExporter.h"
#include "TaskrunFixture.h"

using namespace trtest;

namespace {

using exportrequester::Answer;
using exportrequester::Got;
using exportrequester::Note;
using exportrequester::Notes;
using exportrequester::RequesterProc;

// Requests go from the test's own window to the export window, and RequesterProc collects what
// comes back for Got, Answer and Notes to read. SetUp starts and activates the server but gives no
// tick, so the scan machine stays out of these tests.
class Export : public Server {
protected:
    void SetUp() override {
        Server::SetUp();
        // The collected messages are shared between tests, so those of an earlier one are dropped
        // before the new window exists.
        Got().clear();
        folder_ = session().root() + "/out";
        std::filesystem::create_directories(folder_);
        Intl(",", ".");
        for (const char* t : {"AUTOLOGD", "ZRLIST_ZRLOGLST"}) ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + t));
        me_ = zrtest::MakeHarnessWindow("ExportRequester", RequesterProc);
        Start();
        SendMessage(Tr().mainWindow, WM_SVC_FIND, 0, MAKELONG(0, SVC_LINEDRIVER));
        // With the timer gone no service tick comes; the export window is expected without one.
        KillTimer(Tr().mainWindow, kServiceTimer);
        ASSERT_NE(Tr().exportWindow, nullptr);
    }
    void TearDown() override {
        DestroyWindow(me_);
        Server::TearDown();
    }
    void Intl(const char* list, const char* decimal) {
        // Opening the stream replaces the whole WIN.INI, so a later call overrides the separators
        // of an earlier one.
        std::ofstream(session().root() + "/config/WIN.INI")
            << "[intl]\r\nsList=" << list << "\r\nsDecimal=" << decimal << "\r\n";
    }
    // A definition of one list name that finds no list: its file holds the
    // header alone. Without its basis row it cannot be named and fails.
    void Definition(const std::string& name, bool basis = true) {
        // One call inserts one row of the definition, and rows of the same definition share its
        // name. The row of type 1 stands for the list and the row of type 0 is the basis, which
        // carries the target folder.
        auto row = [&](int type, int logType, int period, const std::string& folder, int file, int recNo, int nCnt,
                       int dbIdx) {
            ASSERT_TRUE(db().exec("INSERT INTO AUTOLOGD VALUES (0, '" + name + "', " + std::to_string(type) +
                                  ", 0, " + std::to_string(logType) + ", " + std::to_string(period) + ", '" + folder +
                                  "', 0, " + std::to_string(file) + ", '', 0,0,0,0,0,0,0,0,0,0, " +
                                  std::to_string(recNo) + ", " + std::to_string(nCnt) + ", " +
                                  (nCnt ? "REPEAT(CHAR(0), 21)" : "''") + ", 0, 0, '', " + std::to_string(dbIdx) +
                                  ", 0, 0, 0, 0, 0)"))
                << db().error();
        };
        row(1, 0, 0, "", 0, 1, 1, 1);
        if (basis) row(0, 13, 1, folder_, 2, 0, 0, 0);
    }
    void Find() {
        // The find registers the test's window as requester. It is needed once: later requests are
        // served after the same find.
        TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, Me(), MAKELONG(0, SVC_AUTOLOG_EXPORT_INIT));
    }
    void Request(const char* name, const char* statusText = "", HWND from = nullptr) {
        // The record is zeroed and both texts are cut to their fields. Only the handle of the
        // stored structure travels in the message, in the low word beside the request code.
        AutoLogExportRequest r{};
        std::snprintf(r.szAutoLogName, sizeof r.szAutoLogName, "%s", name);
        std::snprintf(r.text, sizeof r.text, "%s", statusText);
        const GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
        // The sender defaults to the test's window; another handle lets a test pose as a foreign
        // requester.
        PostMessage(Tr().exportWindow, WM_SVC_REQUEST, reinterpret_cast<WPARAM>(from ? from : me_),
                    MAKELONG(h, kCodeExport));
    }
    unsigned Me() const { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(me_)); }
    std::vector<std::string> Files() {
        std::vector<std::string> out;
        // The directory is listed in no particular order, so comparing the result with a fixed
        // list works for at most one file.
        for (const auto& e : std::filesystem::directory_iterator(folder_)) out.push_back(e.path().filename());
        return out;
    }
    static std::string Today() {
        // The export names its file by the system's date, not by g_now, so the expected name is
        // taken from there too. On 4 March 2026 it is "2026-03-04.csv".
        SYSTEMTIME n{};
        GetLocalTime(&n);
        char b[32];
        std::snprintf(b, sizeof b, "%04d-%02d-%02d.csv", n.wYear, n.wMonth, n.wDay);
        return b;
    }
    HWND me_ = nullptr;
    std::string folder_;
};

TEST_F(Export, ARequestRunsTheExportAndReportsEachStatus) {
    Definition("DAILY");
    Definition("BROKEN", false);
    Find();
    ASSERT_TRUE(WaitFor([&] { return Answer(SVC_AUTOLOG_EXPORT_INIT) != nullptr; }, 5000));
    EXPECT_EQ(Answer(SVC_AUTOLOG_EXPORT_INIT)->low, FB_ACCEPTED);
    EXPECT_TRUE(IsWindowVisible(Tr().exportWindow));

    Request("DAILY", "carried along");
    // A run sends two notifications, one at the start and one at the end, so the second marks the
    // end of the export. The long limit leaves the engine time to work.
    ASSERT_TRUE(WaitFor([&] { return Notes().size() == 2; }, 30000));
    EXPECT_EQ(Answer(kCodeExport)->low, FB_ACCEPTED);
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, std::string>>{{1, "Running"}, {0, "Finished with success"}}));
    for (const Note& n : Got()) {
        // The answer to the request is collected in the same list, but it carries no export
        // record, so only notifications are compared.
        if (n.msg == WM_SVC_NOTIFY) {
            EXPECT_STREQ(n.record.szAutoLogName, "DAILY");
        }
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{Today()}));
    // Binary mode keeps the carriage return, so the line ending is checked as well.
    std::ifstream in(folder_ + "/" + Today(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "23 00000000000\r\n");

    // A second request after the same find: a failing export.
    Got().clear();
    Request("BROKEN");
    ASSERT_TRUE(WaitFor([&] { return Notes().size() == 2; }, 30000));
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, std::string>>{{1, "Running"}, {-1, "Finished with error"}}));
    // A failed run must release the busy flag too, or the next find would be answered with 0.
    EXPECT_FALSE(Tr().exportBusy);

    // The end hides the window and is echoed.
    PostMessage(Tr().exportWindow, WM_SVC_END, reinterpret_cast<WPARAM>(me_), MAKELONG(0, SVC_AUTOLOG_EXPORT_INIT));
    ASSERT_TRUE(WaitFor([&] {
        for (const Note& n : Got())
            if (n.msg == WM_SVC_END) return true;
        return false;
    }, 5000));
    EXPECT_FALSE(IsWindowVisible(Tr().exportWindow));
}

TEST_F(Export, EqualSeparatorsGiveStatus3ThenAnErrorAndNoFile) {
    // The separators change after the server has started, and the test still expects the new ones
    // to count, so they must be read when the export is requested.
    Intl(",", ",");
    Definition("DAILY");
    Find();
    Request("DAILY");
    ASSERT_TRUE(WaitFor([&] { return Notes().size() == 2; }, 10000));
    // Status 1 is absent: the check stops the export before it is reported as running.
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, std::string>>{
                           {3, "List and Decimal separators specified by the system are identical."},
                           {-1, "Finished with error"}}));
    EXPECT_TRUE(Files().empty());
}

TEST_F(Export, BusyAndForeignSendersAreNotServed) {
    Definition("DAILY");
    Find();
    ASSERT_TRUE(WaitFor([&] { return Answer(SVC_AUTOLOG_EXPORT_INIT) != nullptr; }, 5000));
    // While an export runs a find is answered 0 and keeps the requester.
    HWND other = zrtest::MakeHarnessWindow("OtherRequester", RequesterProc);
    // Both requester windows use the same procedure and list, so the first window's answer is
    // cleared before the second one asks.
    Got().clear();
    // The flag is set by hand in place of a real export, so the busy state lasts exactly as long
    // as the test needs it.
    Tr().exportBusy = true;
    TeskPostMessageC(HWND_BROADCAST, WM_SVC_FIND, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(other)),
                     MAKELONG(0, SVC_AUTOLOG_EXPORT_INIT));
    ASSERT_TRUE(WaitFor([&] { return Answer(SVC_AUTOLOG_EXPORT_INIT) != nullptr; }, 5000));
    EXPECT_EQ(Answer(SVC_AUTOLOG_EXPORT_INIT)->low, 0);
    EXPECT_EQ(Tr().exportRequester, me_);
    // With the flag cleared, the silence after the next request can only come from its sender, not
    // from a running export.
    Tr().exportBusy = false;
    DestroyWindow(other);

    // A request whose sender is no window of the session is dropped unanswered.
    Got().clear();
    Request("DAILY", "", reinterpret_cast<HWND>(static_cast<UINT_PTR>(0xFFF0)));
    // There is no message to wait for, so a fixed time is served before the lists are checked for
    // being empty.
    Serve(500);
    EXPECT_TRUE(Got().empty());
    EXPECT_TRUE(Files().empty());

    // Closing: the first WM_CLOSE only marks, the second ends the window.
    const HWND w = Tr().exportWindow;
    SendMessage(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(Tr().exportCloseMark);
    SendMessage(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
    // The handle in the state must be cleared along with the window, since Stop decides by it
    // whether there is still one to destroy.
    EXPECT_EQ(Tr().exportWindow, nullptr);
}

}  // namespace
