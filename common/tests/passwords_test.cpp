// The helper module's password prompts over the core library's dialogs,
// against the field-bus dispatcher stand-in.
#include <string>

#include <gtest/gtest.h>

#include "CommonHelpers.h"
#include "FieldbusPeerTest.h"

namespace {

constexpr int kPrompt = 1110, kProgress = 1120;
constexpr unsigned kArea = 5;

// Types one password into each prompt the dialog shows, then gives up.
struct Typist {
    explicit Typist(std::string p) : password(std::move(p)) {}
    std::string password;
    int prompts = 0;
    void operator()(const zrm::driver::OpenedDialog& d) {
        using zrtest::FieldbusPeerTest;
        for (int round = 0; round < 2; ++round) {
            if (!FieldbusPeerTest::wait_until(
                    [&] { return FieldbusPeerTest::visible(d.dialog, 100) || FieldbusPeerTest::ended(d.dialog); }) ||
                FieldbusPeerTest::ended(d.dialog)) {
                return;
            }
            ++prompts;
            if (round == 0) {
                zrm::driver::set_field(d.dialog, 100, password);
                zrm::driver::click(d.dialog, IDOK);
            } else {
                zrm::driver::click(d.dialog, IDCANCEL);  // refused once: the user gives up
            }
        }
    }
};

using Passwords = zrtest::FieldbusPeerTest;

TEST_F(Passwords, APromptAcceptedAndOneRefused) {
    start_peer({"password=GATE01"});
    EXPECT_EQ(CheckUserPassword(nullptr, kArea, 0), 1);  // not asked at all

    Typist right("GATE01");
    {
        zrm::driver::OnDialog prompt(kPrompt, std::ref(right));
        EXPECT_EQ(CheckUserPassword(nullptr, kArea, 1), 1);
    }
    EXPECT_EQ(right.prompts, 1);

    ZRPasResetALLPass();
    Typist wrong("WRONG1");
    {
        zrm::driver::OnDialog prompt(kPrompt, std::ref(wrong));
        EXPECT_EQ(CheckUserPassword(nullptr, kArea, 1), 0);
    }
    EXPECT_EQ(wrong.prompts, 2);  // asked again after the refusal, then cancelled
}

TEST_F(Passwords, ConnectPassesTheLevelOn) {
    start_peer({"level=6.10"});
    int level = 0;
    zrm::driver::OnDialog progress(kProgress, [](const zrm::driver::OpenedDialog&) {});
    EXPECT_EQ(ConnectUserPassword(nullptr, "012:034", &level), 1);
    EXPECT_EQ(level, 6);
    const auto reqs = events("REQ2");
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(zr32::fb::Get16(reqs.back().bytes.data(), 5), 12 * 128 + 34);
}

TEST_F(Passwords, SwitchingProtection) {
    EXPECT_EQ(SetUserPasswordState(nullptr, kArea, 1, 0), 1);  // nothing to do
    start_peer({"level=2.00"});
    // A gateway that grants level 2 needs no protection switched: done at once.
    Typist t("X");
    zrm::driver::OnDialog prompt(kPrompt, std::ref(t));
    EXPECT_EQ(SetUserPasswordState(nullptr, kArea, 0, 1), 1);
}

}  // namespace
