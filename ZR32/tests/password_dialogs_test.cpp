// The area password prompt and the connect dialog through the headless
// driver, against the dispatcher stand-in in its own process.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "AreaState.h"
#include "DialogSupport.h"
#include "FieldbusPeerTest.h"

using zr32::area::Password;
using zrtest::FieldbusPeerTest;
using zrtest::PeerEvent;

namespace {

constexpr int kPrompt = 1110, kProgress = 1120;
constexpr unsigned kArea = 3;
constexpr uint16_t kGateway = kArea * 128 + 125;

std::string SavedValue(unsigned area) {
    char v[64] = {};
    GetPrivateProfileString("pwid", std::to_string(area).c_str(), "", v, sizeof v, "ZrUtilityID.zrm");
    return v;
}

Password PasswordOf(const PeerEvent& e) {
    Password p{};
    std::copy(e.bytes.begin() + 24, e.bytes.begin() + 30, p.begin());
    return p;
}

// Answers the prompt when it asks: types the password and presses OK.
struct TypePassword {
    explicit TypePassword(std::vector<std::string> p) : passwords(std::move(p)) {}
    std::vector<std::string> passwords;
    size_t typed = 0;
    std::vector<std::string> titles;
    void operator()(const zrm::driver::OpenedDialog& d) {
        while (typed < passwords.size()) {
            if (!FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::visible(d.dialog, 100) || FieldbusPeerTest::ended(d.dialog); }))
                return;
            if (FieldbusPeerTest::ended(d.dialog)) return;
            titles.push_back(FieldbusPeerTest::text_of(d.dialog));
            EXPECT_EQ(FieldbusPeerTest::item_text(d.dialog, 100), "") << "the entry starts empty";
            zrm::driver::set_field(d.dialog, 100, passwords[typed++]);
            zrm::driver::click(d.dialog, IDOK);
        }
    }
};

// Cancels the prompt once it asks for the password; `asked` says whether it did.
struct CancelPrompt {
    bool asked = false;
    void operator()(const zrm::driver::OpenedDialog& d) {
        asked = FieldbusPeerTest::wait_until([&] { return FieldbusPeerTest::visible(d.dialog, 100); });
        zrm::driver::click(d.dialog, IDCANCEL);
    }
};

}  // namespace

TEST(AreaPasswordParts, ScramblingRoundTripAndChain) {
    for (std::string text : {"SECRET", "a", "", "\xff\x01zz9", "123456"}) {
        const Password plain = zr32::area::FromText(text);
        const Password s = zr32::area::Scramble(plain);
        EXPECT_EQ(zr32::area::Unscramble(s), plain) << text;
        if (!text.empty()) {
            EXPECT_NE(s, plain) << text;
        }
    }
    // Each byte depends on every one before it.
    Password a = zr32::area::Scramble(zr32::area::FromText("AAAAAA"));
    Password b = zr32::area::Scramble(zr32::area::FromText("BAAAAA"));
    for (int i = 0; i < 6; ++i) EXPECT_NE(a[i], b[i]) << i;
}

TEST(AreaPasswordParts, LightGreyColoursAndCalendarSeconds) {
    HDC dc = CreateCompatibleDC(nullptr);
    for (uint32_t type = 0; type < 9; ++type) {
        const bool grey = type == 0 || type == 3 || type == 4 || type == 6;
        HBRUSH b = zr32::CtlColorLightGray(dc, type << 16);
        EXPECT_EQ(b, grey ? static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)) : nullptr) << type;
        if (grey) {
            EXPECT_EQ(GetBkColor(dc), RGB(192, 192, 192));
        }
    }
    DeleteDC(dc);
    EXPECT_EQ(zr32::SecondsSince1970(1970, 1, 1, 0, 0, 0), 0u);
    EXPECT_EQ(zr32::SecondsSince1970(2000, 3, 1, 0, 0, 0), 951868800u);  // after a leap day
    EXPECT_EQ(zr32::SecondsSince1970(2024, 12, 31, 23, 59, 59), 1735689599u);
    EXPECT_EQ(zr32::SecondsSince1970(2025, 1, 1, 0, 15, 0) - zr32::SecondsSince1970(2024, 12, 31, 23, 45, 0), 1800u);
}

TEST_F(FieldbusPeerTest, AcceptedPasswordIsNotAskedAgainWithinTheTimeOutButAfterIt) {
    start_peer({"password=SECRET"});
    TypePassword typing({"SECRET"});
    zrm::driver::OnDialog prompt(kPrompt, std::ref(typing));
    EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 1);
    EXPECT_EQ(prompt.count(), 1);
    ASSERT_EQ(typing.titles.size(), 1u);
    EXPECT_EQ(typing.titles[0], "Enter ZRA Password");

    // Support query, the check with no password, the check with the one typed.
    auto reqs = events("REQ2");
    ASSERT_EQ(reqs.size(), 3u);
    for (auto& e : reqs) {
        EXPECT_EQ(e.code, 2002u);
        ASSERT_EQ(e.bytes.size(), 134u);
        EXPECT_EQ(e.bytes[1], 0x21);
        EXPECT_EQ(e.bytes[2], 255);
        EXPECT_EQ(zr32::fb::Get16(e.bytes.data(), 5), kGateway);
    }
    EXPECT_EQ(std::vector<uint8_t>(reqs[0].bytes.begin() + 8, reqs[0].bytes.begin() + 24),
              (std::vector<uint8_t>{33, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0, '~', 128, 255, 255, 255}));
    EXPECT_EQ(reqs[1].bytes[8], 253);
    EXPECT_EQ(reqs[1].bytes[19], 'z');
    EXPECT_EQ(reqs[1].bytes[11], 11);
    EXPECT_EQ(PasswordOf(reqs[1]), Password{});
    EXPECT_EQ(zr32::area::Unscramble(PasswordOf(reqs[2])), zr32::area::FromText("SECRET"));

    // The saved state: when and at which level, no password; owner-only.
    const std::string saved = SavedValue(kArea);
    const uint32_t entered = static_cast<uint32_t>(std::strtoul(saved.c_str(), nullptr, 10));
    EXPECT_LE(zr32::SecondsNow() - entered, 2u);
    EXPECT_EQ(saved, std::to_string(entered) + ",,4");
    struct stat st{};
    ASSERT_EQ(stat(zr32::area::SavedStatePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Within the time-out: no dialog, and the time moves to this use.
    const std::string earlier = std::to_string(zr32::SecondsNow() - 800) + ",,4";
    WritePrivateProfileString("pwid", "3", earlier.c_str(), "ZrUtilityID.zrm");
    EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 1);
    EXPECT_EQ(prompt.count(), 1);
    EXPECT_LE(zr32::SecondsNow() - std::strtoul(SavedValue(kArea).c_str(), nullptr, 10), 2u);

    // After it: asked again.
    const std::string old = std::to_string(zr32::SecondsNow() - 901) + ",,4";
    WritePrivateProfileString("pwid", "3", old.c_str(), "ZrUtilityID.zrm");
    TypePassword again({"SECRET"});
    zrm::driver::OnDialog prompt2(kPrompt, std::ref(again));
    EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 1);
    EXPECT_EQ(prompt2.count(), 1);

    // Reset of all areas: the next check asks, and a cancelled prompt forgets the area.
    ZRPasResetALLPass();
    EXPECT_EQ(SavedValue(kArea), "");
    zrm::driver::OnDialog cancel(kPrompt, [](const zrm::driver::OpenedDialog& d) {
        ASSERT_TRUE(wait_until([&] { return visible(d.dialog, 100); }));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 0);
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(SavedValue(kArea), "");
}

namespace {
// APL.ZRA in [Install] ZRADir: the 6-byte header, then 7-byte records; the
// records named get the scrambled passwords.
std::string WriteGatewayPasswords(const std::string& dir, std::vector<std::pair<unsigned, std::string>> records) {
    WritePrivateProfileString("Install", "ZRADir", (dir + "/").c_str(), TeskIniFile());
    std::string bytes(6 + 7 * 256, '\0');
    std::memcpy(bytes.data(), "ZRAPL1", 6);
    for (const auto& [area, text] : records) {
        const Password p = zr32::area::Scramble(zr32::area::FromText(text));
        std::memcpy(&bytes[6 + 7 * area], p.data(), p.size());
    }
    const std::string path = dir + "/APL.ZRA";
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), 0644);
    return path;
}
mode_t ModeOf(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}
}  // namespace

// The gateways' stored password of an area is checked before the user is
// asked; a wrong one leads to the prompt. The file is made owner-only.
TEST_F(FieldbusPeerTest, StoredGatewayPasswordIsCheckedBeforeThePrompt) {
    start_peer({"password=SECRET"});
    const std::string path = WriteGatewayPasswords(session().program_dir(), {{kArea, "SECRET"}, {7, "WRONG1"}});
    bool asked = false;
    zrm::driver::OnDialog prompt(kPrompt, [&](const zrm::driver::OpenedDialog& d) {
        asked = wait_until([&] { return ended(d.dialog) || visible(d.dialog, 100); }) && visible(d.dialog, 100);
        EXPECT_EQ(item_text(d.dialog, 100), "") << "the stored password never shows";
        if (asked) zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 1);
    EXPECT_FALSE(asked);
    auto reqs = events("REQ2");
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(zr32::area::Unscramble(PasswordOf(reqs[2])), zr32::area::FromText("SECRET"));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(SavedValue(kArea).find(",,4"), SavedValue(kArea).size() - 3) << "still no password in the saved state";

    // A process that has no password of its own for the area, inside its
    // time-out, switches the protection on with the stored one: no prompt.
    zr32::area::At(kArea).password = Password{};
    EXPECT_EQ(ZRPasEnablePassword(nullptr, kArea, nullptr), 1);
    EXPECT_FALSE(asked);
    EXPECT_EQ(zr32::area::Unscramble(PasswordOf(events("REQ2").back())), zr32::area::FromText("SECRET"));

    // A stored password the gateway refuses: the user is asked.
    const size_t before = events("REQ2").size();
    EXPECT_EQ(ZRPasCheckPassword(nullptr, 7, nullptr), 0);
    EXPECT_TRUE(asked);
    reqs = events("REQ2");
    ASSERT_EQ(reqs.size(), before + 3);
    EXPECT_EQ(zr32::area::Unscramble(PasswordOf(reqs.back())), zr32::area::FromText("WRONG1"));
}

TEST_F(FieldbusPeerTest, StoredGatewayPasswordsThatOthersCanReadOrThatAreShortAreNotUsed) {
    start_peer({"password=SECRET"});
    const std::string path = WriteGatewayPasswords(session().program_dir(), {{kArea, "SECRET"}});
    // A file that ends before the area's record: the prompt.
    truncate(path.c_str(), 6 + 7 * kArea + 3);
    CancelPrompt cancel;
    zrm::driver::OnDialog prompt(kPrompt, std::ref(cancel));
    EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 0);
    EXPECT_TRUE(cancel.asked);
    // A link in place of the file is not followed.
    const std::string real = WriteGatewayPasswords(session().root(), {{kArea, "SECRET"}});
    unlink(path.c_str());
    ASSERT_EQ(symlink(real.c_str(), path.c_str()), 0);
    WritePrivateProfileString("Install", "ZRADir", (session().program_dir() + "/").c_str(), TeskIniFile());
    cancel.asked = false;
    EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 0);
    EXPECT_TRUE(cancel.asked);
    EXPECT_EQ(ModeOf(real), 0644u);
}

TEST_F(FieldbusPeerTest, WrongPasswordIsAskedAgainWithABeepAndAnEmptyField) {
    start_peer({"password=SECRET"});
    zrm::reset_message_beeps();
    PasswordTexts texts{};
    strcpy(texts.szTitle, "Gateway password");
    TypePassword typing({"WRONG1", "SECRET"});
    zrm::driver::OnDialog prompt(kPrompt, std::ref(typing));
    EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, &texts), 1);
    EXPECT_EQ(typing.titles, (std::vector<std::string>{"Gateway password", "Gateway password"}));
    EXPECT_EQ(zrm::message_beeps().count, 1u);
    auto reqs = events("REQ2");
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(zr32::area::Unscramble(PasswordOf(reqs[2])), zr32::area::FromText("WRONG1"));
}

TEST_F(FieldbusPeerTest, LowLevelGrantsAccessWithoutPromptAndRefusalsFail) {
    start_peer({"level=2.05"});
    bool asked = false;
    zrm::driver::OnDialog prompt(kPrompt, [&](const zrm::driver::OpenedDialog& d) {
        wait_until([&] { return ended(d.dialog) || visible(d.dialog, 100); });
        asked = visible(d.dialog, 100);
    });
    EXPECT_EQ(ZRPasCheckPassword(nullptr, 7, nullptr), 1);
    EXPECT_FALSE(asked);
    EXPECT_EQ(events("REQ2").size(), 1u);
    EXPECT_EQ(SavedValue(7), "") << "an unprotected area is not saved";
    // Switching on an area whose level is 3 or less needs no dialog.
    EXPECT_EQ(ZRPasEnablePassword(nullptr, 7, nullptr), 1);
    EXPECT_EQ(prompt.count(), 1);
    stop_peer();

    // The dispatcher refuses the request: not granted.
    start_peer({"refuse=2002"});
    EXPECT_EQ(ZRPasCheckPassword(nullptr, 7, nullptr), 0);
}

TEST_F(FieldbusPeerTest, RepliesFromAForeignWindowOrAboutAnotherAreaAreIgnored) {
    // Both forged replies report level 1, which would grant access at once.
    start_peer({"password=SECRET", "foreign=1", "otherunit=1"});
    CancelPrompt cancel;
    zrm::driver::OnDialog prompt(kPrompt, std::ref(cancel));
    EXPECT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 0);
    EXPECT_TRUE(cancel.asked);
    EXPECT_EQ(zr32::area::At(kArea).level, 4);
}

TEST_F(FieldbusPeerTest, SwitchingTheProtectionOnAndOff) {
    start_peer({"password=SECRET"});
    {
        TypePassword typing({"SECRET"});
        zrm::driver::OnDialog prompt(kPrompt, std::ref(typing));
        ASSERT_EQ(ZRPasCheckPassword(nullptr, kArea, nullptr), 1);
    }
    ZRPasSetTimeOut(1800);
    {
        zrm::driver::OnDialog quiet(kPrompt, [](const zrm::driver::OpenedDialog& d) {
            EXPECT_EQ(FieldbusPeerTest::item_text(d.dialog, 101), "Switching the ZRA password on");
            EXPECT_TRUE(visible(d.dialog, 1121) && visible(d.dialog, 1123) && visible(d.dialog, 1125));
            EXPECT_FALSE(visible(d.dialog, 1122));
        });
        EXPECT_EQ(ZRPasEnablePassword(nullptr, kArea, nullptr), 1);
    }
    auto on = events("REQ2").back();
    EXPECT_EQ(on.bytes[19], 154);
    EXPECT_EQ(on.bytes[21], 1);
    EXPECT_EQ(on.bytes[11], 12);
    EXPECT_EQ(zr32::area::Unscramble(PasswordOf(on)), zr32::area::FromText("SECRET"));
    EXPECT_EQ(on.bytes[30], 30) << "minutes of the re-ask time-out";

    char off_text[] = "Off now";
    {
        zrm::driver::OnDialog quiet2(kPrompt, [](const zrm::driver::OpenedDialog& d) {
            EXPECT_EQ(FieldbusPeerTest::item_text(d.dialog, 101), "Off now");
        });
        EXPECT_EQ(ZRPasDisablePassword(nullptr, kArea, off_text), 1);
    }
    auto off = events("REQ2").back();
    EXPECT_EQ(off.bytes[21], 2);
    EXPECT_EQ(off.bytes[11], 5);
    stop_peer();

    // A gateway that refuses: failed, and the password is forgotten.
    start_peer({"switch=refuse"});
    EXPECT_EQ(ZRPasDisablePassword(nullptr, kArea, nullptr), 0);
    EXPECT_EQ(zr32::area::At(kArea).password, Password{});
    stop_peer();

    // Without a password given in this program the one to switch on with is asked for.
    start_peer();
    TypePassword typing({"NEWPW"});
    zrm::driver::OnDialog prompt(kPrompt, std::ref(typing));
    EXPECT_EQ(ZRPasEnablePassword(nullptr, kArea, nullptr), 1);
    EXPECT_EQ(typing.typed, 1u);
    EXPECT_EQ(zr32::area::Unscramble(PasswordOf(events("REQ2").back())), zr32::area::FromText("NEWPW"));
}

TEST_F(FieldbusPeerTest, ConnectReadsTheLevelOfAUnit) {
    start_peer({"level=5.23"});
    std::string address, title;
    zrm::driver::OnDialog progress(kProgress, [&](const zrm::driver::OpenedDialog& d) {
        address = item_text(d.dialog, 202);
        title = text_of(d.dialog);
    });
    int level = 0;
    EXPECT_EQ(ZRPasConnect(nullptr, 385, nullptr, &level), 1);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(address, "003.001");
    EXPECT_EQ(title, "Connecting....");
    int result = 0;
    EXPECT_EQ(ZRPasConnectEx(nullptr, 385, nullptr, &result), 1);
    EXPECT_EQ(result, 1303);
    auto reqs = events("REQ2");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].code, 103u);
    EXPECT_EQ(zr32::fb::Get16(reqs[0].bytes.data(), 5), 385);

    // Over an owner in the bottom right corner of the work area, and over one
    // partly off its top left: the dialog stays inside it.
    RECT work{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ConnectOwner";
    RegisterClass(&wc);
    for (POINT at : {POINT{work.right - 60, work.bottom - 40}, POINT{work.left - 50, work.top - 30}}) {
        HWND owner = CreateWindowEx(0, "ConnectOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at.x, at.y, 101, 61,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        RECT placed{};
        zrm::driver::OnDialog where(kProgress, [&](const zrm::driver::OpenedDialog& d) { GetWindowRect(d.dialog, &placed); });
        EXPECT_EQ(ZRPasConnect(owner, 385, nullptr, &level), 1);
        EXPECT_EQ(where.count(), 1);
        EXPECT_GT(placed.right - placed.left, 0);
        EXPECT_GE(placed.left, work.left);
        EXPECT_GE(placed.top, work.top);
        EXPECT_LE(placed.right, work.right);
        EXPECT_LE(placed.bottom, work.bottom);
        DestroyWindow(owner);
    }
}

TEST_F(FieldbusPeerTest, ConnectCancelledWithAndWithoutADispatcher) {
    // No dispatcher at all: nobody to tell, the dialog ends at once.
    zrm::driver::OnDialog alone(kProgress, [](const zrm::driver::OpenedDialog& d) { zrm::driver::click(d.dialog, IDCANCEL); });
    int level = 0;
    EXPECT_EQ(ZRPasConnect(nullptr, 385, nullptr, &level), 0);
    EXPECT_EQ(level, -2);

    start_peer({"silent=103"});
    zrm::driver::OnDialog cancel(kProgress, [](const zrm::driver::OpenedDialog& d) {
        ASSERT_TRUE(wait_until([&] { return IsWindowEnabled(GetDlgItem(d.dialog, IDCANCEL)) != FALSE; }));
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    EXPECT_EQ(ZRPasConnect(nullptr, 385, nullptr, &level), 0);
    EXPECT_EQ(level, -2);
    auto reqs = events("REQ");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].code, 104u);
    EXPECT_EQ(reqs[0].bytes, (std::vector<uint8_t>{33, 0, '0', '0', 0, '0', '0', '3', 0, '0', '0', '1', 0}));
}
