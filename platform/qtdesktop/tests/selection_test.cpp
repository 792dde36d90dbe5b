// Which presentation a program gets, and a desktop asked for where no display answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "windows.h"
#include "zrplatform/presentation.h"
#include "zrtest/session_fixture.h"

namespace {

// An empty optional removes the variable, while an optional holding "" sets it to an empty value;
// the cases below use both.
void put_env(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}

class Selection : public zrtest::SessionTest {};

TEST_F(Selection, SettingAndEnvironmentChooseAndNoDisplayMeansHeadless) {
    using K = zrm::PresentationKind;
    struct Case {
        std::optional<std::string> display, wayland, qpa, env;
        const char* setting;  // [Presentation] Mode= of TESK.INI, null for none
        K want;
    };
    // The first row asks for the desktop in both places and still wants Headless, since no display
    // variable is set. The offscreen row has no display either, yet wants Desktop. "Desktop" and
    // "DESKTOP" show that letter case does not matter.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "desktop", "desktop", K::Headless},  // no display at all
        {":5", std::nullopt, std::nullopt, std::nullopt, nullptr, K::Headless},         // headless is the default
        {":5", std::nullopt, std::nullopt, "Desktop", nullptr, K::Desktop},
        {":5", std::nullopt, std::nullopt, std::nullopt, "desktop", K::Desktop},
        {":5", std::nullopt, std::nullopt, "headless", "desktop", K::Headless},  // the environment wins
        {std::nullopt, std::nullopt, "offscreen", std::nullopt, "DESKTOP", K::Desktop},
        {std::nullopt, "wayland-0", std::nullopt, "desktop", nullptr, K::Desktop},
        {":5", std::nullopt, std::nullopt, "", "screen", K::Headless},  // an unknown mode
    };
    // Each round writes all four variables and the setting, so no row inherits from the one
    // before. The choice has to be worked out anew on every call: a remembered answer would fail
    // at the third row, where Headless turns to Desktop.
    for (const Case& c : cases) {
        put_env("DISPLAY", c.display);
        put_env("WAYLAND_DISPLAY", c.wayland);
        put_env("QT_QPA_PLATFORM", c.qpa);
        put_env("ZRM_PRESENTATION", c.env);
        WritePrivateProfileString("Presentation", "Mode", c.setting, "TESK.INI");
        EXPECT_EQ(zrm::chosen_presentation(), c.want)
            << "DISPLAY=" << c.display.value_or("-") << " QPA=" << c.qpa.value_or("-")
            << " env=" << c.env.value_or("-") << " setting=" << (c.setting ? c.setting : "-");
    }
}

TEST_F(Selection, DesktopWithoutAnAnsweringDisplayRunsHeadless) {
    put_env("DISPLAY", ":4711");
    put_env("WAYLAND_DISPLAY", std::nullopt);
    put_env("QT_QPA_PLATFORM", std::nullopt);
    put_env("ZRM_PRESENTATION", "desktop");
    // A display that is merely named is enough for the choice to be Desktop; it is presentation()
    // that finds nobody answering and returns null.
    ASSERT_EQ(zrm::chosen_presentation(), zrm::PresentationKind::Desktop);
    EXPECT_EQ(zrm::presentation(), nullptr);
    // The program goes on: boxes are answered the headless way.
    zrm::ScopedMessageBoxHandler answer([](const zrm::MessageBoxRequest&) { return IDNO; });
    // The answer comes from the scoped handler above, which must still be alive at this call.
    EXPECT_EQ(MessageBox(nullptr, "Go on?", "Check", MB_YESNO), IDNO);
    HWND w = CreateWindowEx(0, "STATIC", "shown", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOW);
    // Visibility is the window's own state and holds without a screen, whereas a screenshot needs
    // a presentation and reports false.
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_FALSE(zrm::screenshot_png(w, "/dev/null"));
    DestroyWindow(w);
}

}  // namespace
