// The main window of the menu in the test's process, headless, against the
// real server, with the stand-in programs in the program folder and every
// message box noted (a question is answered with `answer`).
#pragma once

#include <memory>
#include <vector>

#include <zrplatform/dialog_driver.h>
#include <zrplatform/msgbox.h>

#include "BRUGER.h"
#include "CommonHelpers.h"
#include "DialogManager.h"
#include "Frontdesk.h"
#include "FrontdeskTest.h"
#include "ZRWindowServices.h"

namespace fdtest {

const char* const kPrograms[] = {"ALROUTE", "HISTVIEW", "ALVIEW",   "ZRCB",      "VUVUD",    "ZRAB",
                                 "SERVICEKIT", "EVBOOK", "CFGLOAD", "ZRMSETUP", "HISTDEF",  "AUTO",
                                 "PLANTFUNC", "SHAPEKIT", "PULLSET", "ZRMS",    "Bellboard"};

// A user of the menu (a `BRUGER` row) with the given rights allowed.
inline void AddUser(const char* initials, const char* name, const char* password, std::initializer_list<int> rights,
                    int startModule = 0) {
    BRUGER u{};
    std::strncpy(u.szBrugNavn, name, sizeof u.szBrugNavn - 1);
    std::strncpy(u.szBrugInit, initials, sizeof u.szBrugInit - 1);
    ScrambleUserPassword(password, u.szNglOrd);
    for (int r : rights) u.iFktAutTb[r] = 1;
    u.iOpstart = static_cast<int16_t>(startModule);
    const short opened = DbOpenC("BRUGER", 0);
    ASSERT_TRUE(opened == 0 || opened == -1) << opened;
    ASSERT_EQ(DbInsertC("BRUGER", 0, &u, sizeof u), 0);
}

struct Box {
    std::string text, caption;
    UINT type;
};

class MainMenu : public zrtest::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        fdtest::RegisterStructServer();
        fdtest::WriteTeskIni(session().program_dir());
        for (const char* p : kPrograms) fdtest::InstallStandIn(session().program_dir(), p);
        fdtest::InstallStandIn(session().program_dir(), "UNLISTED");
        ASSERT_EQ(ZRServerInitC(), 0);
        ASSERT_TRUE(db().exec("DELETE FROM ZRTAPPL"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG"));
        ASSERT_TRUE(db().exec("DELETE FROM tesktext_English"));
        boxes_ = std::make_unique<zrm::ScopedMessageBoxHandler>([this](const zrm::MessageBoxRequest& r) {
            boxes.push_back({r.text, r.caption, r.type});
            return (r.type & MB_YESNO) ? answer : IDOK;
        });
    }
    void TearDown() override {
        CloseStandIns();
        for (short t : {IDD_SIGNON, IDD_PASSWORD, IDD_STARTMODULE}) DlgClose(t);
        if (Fd().pollWindow && IsWindow(Fd().pollWindow)) DestroyWindow(Fd().pollWindow);
        FrontdeskResetSaver();
        if (main_ && IsWindow(main_)) DestroyWindow(main_);
        FrontdeskCloseWorkingTables();
        Fd() = FrontdeskState{};
        FrontdeskResetUsers();
        TeskUninstallKeyMouseHooks();  // start-up installs them again
        DbCloseAllC();
        ZRServerUnInitC();
        boxes_.reset();
        SchemaTest::TearDown();
    }

    // The main window of a mode, as start-up leaves it, then shown; with
    // `poll` the poll window's first tick shows it.
    void Open(int mode, bool poll = false) {
        Fd() = FrontdeskState{};
        Fd().mode = static_cast<int16_t>(mode);
        Fd().modeWord = mode == 0 ? " ZRM" : " ZRMM";
        Fd().iniPath = TeskIniFile();
        ASSERT_TRUE(FrontdeskPrepareEnvironment());
        FrontdeskRegisterClasses(nullptr);
        main_ = FrontdeskCreateMainWindow(nullptr);
        ASSERT_NE(main_, nullptr);
        ASSERT_EQ(FrontdeskPrepareDatabase(main_), 0);
        DlgSetModuleProc(FrontdeskModuleDialogProc);
        if (poll) {
            ASSERT_TRUE(FrontdeskRegisterPollClass(nullptr) || GetClassInfo(nullptr, "POLL", &pollClass_));
            ASSERT_NE(FrontdeskCreatePollWindow(nullptr), nullptr);
        } else {
            // As the poll window's first tick leaves it.
            EnableWindow(main_, TRUE);
            ShowWindow(main_, SW_SHOWMAXIMIZED);
            SendMessage(main_, FD_WINDOW_READY, 0, 0);
        }
        ASSERT_TRUE(WaitFor([] { return Fd().state == 2; }));  // the sign-on command came
    }
    // No users in BRUGER and no rights of a signed-on one.
    void ClearUsers() {
        ASSERT_TRUE(db().exec("DELETE FROM BRUGER"));
        ASSERT_TRUE(db().exec("DELETE FROM BRUGER_iFktAuttb"));
        ASSERT_TRUE(db().exec("DELETE FROM ZRTBRUG_iFktAutTb"));
    }
    // A user of BRUGER with a password and rights.
    void AddUser(const char* initials, const char* name, const char* password, std::initializer_list<int> rights,
                 int startModule = 0) {
        fdtest::AddUser(initials, name, password, rights, startModule);
    }
    // A user signed on with these rights: the state and the menu as after a sign-on.
    void SignedOn(std::initializer_list<int> rights) {
        ASSERT_EQ(fdtest::SignOn(rights), 0);
        Fd().state = 3;
        FrontdeskEnableMenu(main_);
    }
    std::vector<int> AllRights() {
        std::vector<int> r;
        for (int i = 0; i < 90; ++i) r.push_back(i);
        return r;
    }
    void SignedOnWithAll() {
        ZRTBRUG u{};
        std::strncpy(u.szBrugInit, "ALL", sizeof u.szBrugInit - 1);
        for (int i = 0; i < 90; ++i) u.iFktAutTb[i] = 1;
        ASSERT_EQ(DbInsertC("ZRTBRUG", 0, &u, sizeof u), 0);
        Fd().state = 3;
        FrontdeskEnableMenu(main_);
        ASSERT_EQ(CheckFunctionRight(3), 0);
        ASSERT_EQ(CheckFunctionRight(89), 0);
    }
    bool Greyed(UINT command) {
        return (GetMenuState(GetMenu(main_), command, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }
    bool BarGreyed(UINT pos) {
        return (GetMenuState(GetMenu(main_), pos, MF_BYPOSITION) & MF_GRAYED) != 0;
    }
    size_t Lines(const std::string& what) {
        const std::string log = StandInLog();
        size_t n = 0;
        for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
        return n;
    }
    // Every stand-in still registered gets WM_CLOSE; waits until the table is empty.
    void CloseStandIns() {
        for (const auto& row : db().rows("SELECT hWnd FROM ZRTAPPL WHERE iApplType = 0"))
            PostMessage(reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoul(row[0]))), WM_CLOSE, 0, 0);
        WaitFor([this] { return db().rows("SELECT 1 FROM ZRTAPPL WHERE iApplType = 0").empty(); });
    }

    HWND main_ = nullptr;
    WNDCLASS pollClass_{};
    int answer = IDYES;
    std::vector<Box> boxes;
    std::unique_ptr<zrm::ScopedMessageBoxHandler> boxes_;
};

}  // namespace fdtest
