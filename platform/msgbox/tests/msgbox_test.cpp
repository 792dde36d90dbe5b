/*
 * Opens boxes and sounds beeps through the public calls, with a handler, a presenter or nobody
 * answering, and checks both the answer and the log. The fixture points ZRM_SESSION_DIR at a fresh
 * folder, and log_lines() reads back what was written there. Handler, presenter and beep counters
 * belong to the whole process, so each test must leave no handler or presenter of its own behind;
 * the unattended cases depend on it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"

namespace {

// Each test gets its own session folder, so the log it reads is its own.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/zrm-msgbox-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("ZRM_SESSION_DIR", dir_.c_str(), 1);
        // The counters outlive a test, so they start from zero here.
        zrm::reset_message_beeps();
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so the log has to go first.
        std::remove((dir_ + "/messagebox.log").c_str());
        rmdir(dir_.c_str());
    }
    // A log that was never created reads as no lines, which is how tests check that nothing was
    // logged.
    std::vector<std::string> log_lines() const {
        std::ifstream f(dir_ + "/messagebox.log");
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    std::string dir_;
};

// Makes a handle from a bare number, just to be recognised again in the request; no window is
// created for it.
HWND fake_window(uintptr_t v) { return reinterpret_cast<HWND>(v); }

TEST_F(MessageBoxTest, HandlerSeesTheBoxAndChoosesTheAnswer) {
    zrm::MessageBoxRequest seen;
    int calls = 0;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
        seen = r;
        ++calls;
        return IDNO;
    });
    // The style must contain a No button, or show_box would replace the handler's IDNO.
    const UINT style = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL | MB_TOPMOST;
    EXPECT_EQ(MessageBox(fake_window(0x1234), "Present log data?\n\nNow", "", style), IDNO);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.owner, fake_window(0x1234));
    EXPECT_EQ(seen.text, "Present log data?\n\nNow");
    EXPECT_EQ(seen.caption, "");
    EXPECT_EQ(seen.type, style);

    // Null texts; the wide form hands on the code page's bytes.
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_YESNO), IDNO);
    EXPECT_EQ(seen.text, "");
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(MessageBoxW(nullptr, u"TESK\u00AE \u20AC \u4E2D", u"Warn", MB_YESNO), IDNO);
    // U+00AE keeps its value as byte AE, U+20AC becomes 80, and U+4E2D, which the code page lacks,
    // becomes a question mark.
    EXPECT_EQ(seen.text, "TESK\xAE \x80 ?");
    EXPECT_EQ(seen.caption, "Warn");
    EXPECT_TRUE(log_lines().empty()) << "answered boxes are not logged";
}

TEST_F(MessageBoxTest, EveryButtonOfEverySetIsAnAnswer) {
    const std::vector<std::pair<UINT, std::vector<int>>> sets = {
        {MB_OK, {IDOK}},
        {MB_OKCANCEL, {IDOK, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
        {MB_YESNO, {IDYES, IDNO}},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
    };
    for (const auto& [set, buttons] : sets) {
        // The icon and modality bits are added to show that they do not affect which set is
        // chosen.
        EXPECT_EQ(zrm::message_box_buttons(set | MB_ICONERROR | MB_SYSTEMMODAL), buttons) << set;
        for (int b : buttons) {
            // Each answer belongs to its set, so no correction is logged and the log is still
            // empty at the end.
            zrm::ScopedMessageBoxHandler h([b](const zrm::MessageBoxRequest&) { return b; });
            EXPECT_EQ(MessageBox(nullptr, "t", "c", set | MB_ICONWARNING), b) << set;
        }
    }
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(MessageBoxTest, UnattendedRunTakesTheDefaultButtonAndLogsTheBox) {
    struct Case {
        UINT style;
        int expected;
    };
    // The default-button bits count from zero: MB_DEFBUTTON4 asks for index 3 of the three
    // Yes/No/Cancel buttons, so the answer falls back to IDYES.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},  // beyond the set: the first button
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON4, IDYES},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageBox(nullptr, "x", "y", c.style | MB_ICONINFORMATION), c.expected) << c.style;
    }
    // One line for each box; the later check for one more line builds on this count.
    ASSERT_EQ(log_lines().size(), std::size(cases));

    // The logged line: caption, text on one line (UTF-8, escaped), style, answer.
    ASSERT_EQ(MessageBox(fake_window(7), "Error detected!\n\nTry \"again\" \\ TESK-FRIO\xAE", "Error",
                         MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SYSTEMMODAL | MB_TOPMOST),
              IDCANCEL);
    std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    const std::string& l = lines.back();
    // The style is the sum 0x1 + 0x20 + 0x100 + 0x1000 + 0x40000 of the flags passed above. Byte
    // AE of the text appears in the log as the UTF-8 form of U+00AE.
    EXPECT_NE(l.find(" MessageBox caption=\"Error\" text=\"Error detected!\\n\\nTry \\\"again\\\" \\\\ TESK-FRIO\u00AE\" "
                     "style=0x00041121 answer=IDCANCEL (unattended: default button)"),
              std::string::npos)
        << l;
    EXPECT_EQ(l.substr(0, 2), "20") << "a time stamp first";
}

TEST_F(MessageBoxTest, AnswerOutsideTheSetIsReportedAndTheDefaultTaken) {
    // IDYES is 6 and not part of OK/Cancel. MB_DEFBUTTON2 makes the replacement IDCANCEL, which
    // tells the default button apart from merely the first one.
    zrm::ScopedMessageBoxHandler h([](const zrm::MessageBoxRequest&) { return IDYES; });
    EXPECT_EQ(MessageBox(nullptr, "Save?", "Q", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("answer=IDCANCEL (error: the answer 6 is not a button of this box"), std::string::npos)
        << lines[0];
}

TEST_F(MessageBoxTest, UnknownButtonSetFails) {
    int calls = 0;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest&) { return ++calls, IDOK; });
    // Cleared first, so the error read below can only come from this call.
    SetLastError(0);
    // Sets 0 to 6 exist, so 7 is the first unknown one. It is refused before the presenter is
    // asked, which is why the handler's count stays at 0, yet the refusal is logged.
    EXPECT_EQ(MessageBox(nullptr, "t", "c", 7), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log_lines().size(), 1u);
}

// A presenter holds plain function pointers, which cannot point to capturing lambdas, so these two
// functions report through globals.
int g_presented = 0;
UINT g_beeped = 0;
int count_and_retry(const zrm::MessageBoxRequest&) { return ++g_presented, IDRETRY; }
void keep_beep(UINT t) { g_beeped = t; }

TEST_F(MessageBoxTest, PresenterReplacesTheHeadlessOneAndBeepsAreRecorded) {
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_TRUE(MessageBeep(0));
    EXPECT_EQ(zrm::message_beeps().count, 2u);
    // The second beep's type replaced the first; the first is still found in the log.
    EXPECT_EQ(zrm::message_beeps().last_type, 0u);
    ASSERT_EQ(log_lines().size(), 2u);
    EXPECT_NE(log_lines()[0].find("MessageBeep 0x00000030"), std::string::npos);

    // A presenter sees the boxes before any handler; an answer outside the
    // set is corrected whoever gave it.
    zrm::ScopedMessageBoxHandler h([](const zrm::MessageBoxRequest&) { return IDCANCEL; });
    zrm::MessageBoxPresenter old = zrm::set_message_box_presenter({&count_and_retry, &keep_beep});
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_RETRYCANCEL), IDRETRY);
    // The presenter answers IDRETRY, which Yes/No does not have, so the first button is taken as
    // the default.
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDYES);
    MessageBeep(MB_ICONHAND);
    // Put back before the remaining checks, as the last box must reach the handler through the
    // headless presenter again.
    zrm::set_message_box_presenter(old);
    EXPECT_EQ(g_presented, 2);
    EXPECT_EQ(g_beeped, MB_ICONHAND);
    // Still 2, because the third beep went to keep_beep and not to the headless counter.
    EXPECT_EQ(zrm::message_beeps().count, 2u);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_RETRYCANCEL), IDCANCEL) << "the handler answers again";
}

TEST_F(MessageBoxTest, BoxesFromManyThreadsAtOnce) {
    constexpr int kThreads = 8, kBoxes = 50;
    std::vector<std::thread> threads;
    // One slot per thread, so the threads never write to the same element; the slots are read only
    // after all have been joined.
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kBoxes; ++i) {
                std::string text = "thread " + std::to_string(t) + " box " + std::to_string(i);
                if (MessageBox(nullptr, text.c_str(), "load", MB_YESNO | MB_DEFBUTTON2) != IDNO) ++wrong[t];
            }
        });
    }
    // A handler comes and goes meanwhile: every box gets a valid answer either way.
    for (int i = 0; i < 20; ++i) {
        // The handler gives the same IDNO as the default button, so the expected answer does not
        // depend on whether it is installed at that moment.
        zrm::ScopedMessageBoxHandler h([](const zrm::MessageBoxRequest&) { return IDNO; });
        std::this_thread::yield();
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0);
    // How many boxes went unattended varies with timing, so the number of lines is not checked,
    // only that each is whole and of the expected form.
    for (const std::string& l : log_lines()) {
        EXPECT_NE(l.find("caption=\"load\" text=\"thread "), std::string::npos) << l;
        EXPECT_NE(l.find("answer=IDNO (unattended: default button)"), std::string::npos) << l;
    }
}

}  // namespace
