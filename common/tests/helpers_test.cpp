// The helper module through the headless driver: input checks with their
// messages, the progress dialog, dates, fonts and the version reader.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommonHelpers.h"
#include "zrplatform/tz.h"
#include "ZR32.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrplatform/msgbox.h"
#include "zrtest/session_fixture.h"

namespace {

// Exercises the helper functions in a headless session, where scoped handlers answer the message
// boxes and settings go through the file named by TeskIniFile. The Helpers fixture creates one
// modeless dialog with an edit field, a combo box and a list for each test, and the input, font
// and window position checks work on it. Texts, dates and version strings are tested without a
// window. The Progress tests follow which bar the Pgrs000 calls drive while progress dialogs and
// bars inside other dialogs come and go.
constexpr int kDialog = 100, kEdit = 1001, kCombo = 1002, kList = 1003;

const zrm::ResourceRegistration kResources(nullptr, [] {
    zrm::Resources r;
    r.dialogs.push_back({kDialog, "Input", DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 160, 80,
                         {
                             {kEdit, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 10, 80, 12},
                             {kCombo, "COMBOBOX", "", CBS_DROPDOWN | WS_TABSTOP, 0, 10, 30, 80, 60},
                             {kList, "LISTBOX", "", LBS_NOTIFY | WS_BORDER, 0, 100, 10, 50, 40},
                             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 100, 60, 50, 14},
                         }});
    // The strings hold commas and blanks that the numeric version lacks, so the version test can
    // see how the reader rewrites them.
    r.version.file = {5, 2, 0, 31};
    r.version.strings = {{"FileVersion", "5, 2, 0, 31"}, {"ProductVersion", "5, 2 beta"}, {"CompanyName", "Frio, Inc"}};
    r.file_name = "HELPERS.EXE";
    return r;
}());

// Returns TRUE for WM_INITDIALOG and leaves every other message to the default dialog handling.
INT_PTR CALLBACK Plain(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class Helpers : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        dialog = CreateDialog(nullptr, MAKEINTRESOURCE(kDialog), nullptr, Plain);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override {
        // The dialog is modeless, so it is ended by DestroyWindow and not by EndDialog.
        DestroyWindow(dialog);
        SessionTest::TearDown();
    }
    HWND dialog = nullptr;
};

TEST_F(Helpers, MasksRangesAndTheirMessages) {
    struct Case {
        // Two characters joined by "--" form a range and the others stand for themselves: "0--9.-"
        // takes digits, point and minus. The range a--z takes capitals too, as "Hello" shows.
        const char* mask;
        double min, max;
        // Decides how the limits are printed: 1 with one decimal, 2 with two, and 0, 254 and 255
        // as whole numbers.
        uint8_t kind;
        // Unfinished numbers pass untouched, even where the value so far is too small: "0." is
        // accepted with a minimum of 0.5, since "0.7" may still follow.
        const char* typed;
        int changed;
        // Characters outside the mask are taken out wherever they stand, so "Ab1c" gives "Abc". A
        // number above the maximum is shortened from its end until it fits: "25" with a maximum of
        // 10 leaves "2", while "3.7" with 2.5 leaves nothing, as 3 is still too large.
        const char* kept;
        // A range message is the range text given to the check followed by the limits; a character
        // message is shown exactly as given.
        const char* message;  // "" when no box
    } cases[] = {
        {"0--9.-", 0, 59, 0, "7a", 1, "7", "Wrong character"},
        {"0--9", 1, 10, 0, "25", 1, "2", "Value 1 - 10"},
        {"0--9", 1, 10, 0, "7", 0, "7", ""},
        {"0--9.-", -5, 5, 0, "-", 0, "-", ""},
        {"0--9.-", -0.5, 5, 1, "-0.", 0, "-0.", ""},
        {"0--9.-", 0.5, 5, 1, "0.", 0, "0.", ""},
        {"0--9.", 0, 2.5, 1, "3.7", 1, "", "Value 0.0 - 2.5"},
        {"0--9.", 0, 99.5, 2, "123", 1, "12", "Value 0.00 - 99.50"},
        {"0--9", 0, 70000, 254, "99999", 1, "9999", "Value 0 - 70000"},
        {"0--9", 0, 65535, 255, "70000", 1, "7000", "Value 0 - 65535"},
        {"a--z", 0, 10, 0, "Ab1c", 1, "Abc", "Wrong character"},
        {"a--z", 0, 10, 0, "Hello", 0, "Hello", ""},  // letters are not a number: no range
        {"-lang-_", 0, 0, 0, "\xC4_\xFC!x", 1, "\xC4_\xFC", "Wrong character"},
        {"ABC", 0, 0, 0, "CAB D", 1, "CAB", "Wrong character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<std::string> boxes;
        zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            EXPECT_EQ(r.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
            return IDOK;
        });
        // The beep count runs on from row to row unless it is reset.
        zrm::reset_message_beeps();
        SetDlgItemText(dialog, kEdit, c.typed);
        // Filled beforehand so that a check which leaves the buffer unwritten is noticed, also in
        // the rows where nothing is corrected.
        char buf[64] = "garbage";
        EXPECT_EQ(CheckDlgItemInput(dialog, kEdit, "Wrong character", "Value", buf, sizeof buf, c.min, c.max, c.kind,
                                    c.mask),
                  c.changed);
        EXPECT_EQ(InputChanged(), c.changed == 1);
        EXPECT_STREQ(buf, c.kept);
        char shown[64];
        GetDlgItemText(dialog, kEdit, shown, sizeof shown);
        EXPECT_STREQ(shown, c.changed ? c.kept : c.typed);
        if (*c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], c.message);
            EXPECT_EQ(zrm::message_beeps().count, 1u);
            // Both start with values the checks below would refuse in at least one place, so a
            // selection that is never written cannot pass.
            DWORD from = 1, to = 0;
            SendDlgItemMessage(dialog, kEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            EXPECT_EQ(from, 0u);
            // The whole corrected text is selected, so the next key typed replaces it.
            EXPECT_EQ(to, std::strlen(c.kept));
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(Helpers, TheLanguageGate) {
    int boxes = 0;
    zrm::ScopedMessageBoxHandler h([&](const zrm::MessageBoxRequest&) { return ++boxes, IDOK; });
    char buf[32];
    // "ALL" lifts the check for every language, but only for some masks: the same "7a" passes with
    // "0--9.-" and is corrected with "0--9".
    WritePrivateProfileString("language", "SpecialHandling", "ALL", TeskIniFile());
    SetDlgItemText(dialog, kEdit, "7a");
    EXPECT_EQ(CheckDlgItemInputLang(dialog, kEdit, "m", "r", buf, sizeof buf, 0, 59, 0, "0--9.-"), 0);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(CheckDlgItemInputLang(dialog, kEdit, "m", "r", buf, sizeof buf, 0, 59, 0, "0--9"), 1);
    EXPECT_EQ(boxes, 1);
    // The current language named in the list: the same.
    WritePrivateProfileString("language", "SpecialHandling", "Russian,Greek", TeskIniFile());
    WritePrivateProfileString("language", "CurrentLanguage", "Greek", TeskIniFile());
    // Typed again because the last check cut the field down to "7".
    SetDlgItemText(dialog, kEdit, "7a");
    EXPECT_EQ(CheckDlgItemInputLang(dialog, kEdit, "m", "r", buf, sizeof buf, 0, 59, 0, "0--9.-"), 0);
    WritePrivateProfileString("language", "CurrentLanguage", "English", TeskIniFile());
    // English is not in the list, so the check applies again. The field still holds "7a", as the
    // call under Greek changed nothing.
    EXPECT_EQ(CheckDlgItemInputLang(dialog, kEdit, "m", "r", buf, sizeof buf, 0, 59, 0, "0--9.-"), 1);
}

TEST_F(Helpers, ComboBoxTextIsSelectedAfterACorrection) {
    zrm::ScopedMessageBoxHandler h([](const zrm::MessageBoxRequest&) { return IDOK; });
    SetDlgItemText(dialog, kCombo, "12x");
    char buf[16];
    // Both limits are 0 and 12 is still kept, so no range is applied here.
    EXPECT_EQ(CheckDlgItemInput(dialog, kCombo, "m", "r", buf, sizeof buf, 0, 0, 0, "0--9"), 1);
    EXPECT_STREQ(buf, "12");
    // CB_GETEDITSEL packs the start into the low word and the end into the high word; 0 and 2
    // cover "12".
    const LRESULT sel = SendDlgItemMessage(dialog, kCombo, CB_GETEDITSEL, 0, 0);
    EXPECT_EQ(LOWORD(sel), 0);
    EXPECT_EQ(HIWORD(sel), 2);
}

TEST(HelperTexts, BlanksAndWildcardFields) {
    char t[32] = "  ab c  ";
    // Works in place and returns the new length; the blank between the letters stays.
    EXPECT_EQ(TrimBlanks(t), 4);
    EXPECT_STREQ(t, "ab c");
    struct {
        const char* in;
        int width, result;
        const char* out;
    } cases[] = {{"12", 5, 1, "00012"}, {"1*", 4, 1, "1???"}, {"ab", 4, 0, "ab"},     {"*", 3, 1, "???"},
                 {"123456", 4, 0, "123456"}, {" 7 ", 3, 1, "007"},  {"", 3, 0, ""}, {"9?", 3, 1, "09?"}};
    for (const auto& c : cases) {
        char b[32] = {};
        std::strcpy(b, c.in);
        EXPECT_EQ(ZeroPadWildcardField(b, c.width), c.result) << c.in;
        EXPECT_STREQ(b, c.out) << c.in;
    }
}

TEST(HelperDates, CalendarRules) {
    // A struct tm counts years from 1900 and months from 0, so the calendar values are shifted
    // here.
    auto tm_of = [](int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
        struct tm t {};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d;
        t.tm_hour = hh;
        t.tm_min = mm;
        t.tm_sec = ss;
        return t;
    };
    for (int y : {2000, 2400, 2024, 1996}) {
        struct tm t = tm_of(y, 1, 1);
        EXPECT_EQ(IsLeapYear(&t), 1) << y;
        EXPECT_EQ(DaysInYear(&t), 366);
    }
    // Century years are leap years only when 400 divides them, which separates 1900 and 2100 from
    // 2000 and 2400.
    for (int y : {1900, 2100, 2023}) {
        struct tm t = tm_of(y, 1, 1);
        EXPECT_EQ(IsLeapYear(&t), 0) << y;
    }
    struct tm feb = tm_of(2024, 2, 1), feb23 = tm_of(2023, 2, 1), apr = tm_of(2023, 4, 1), bad{};
    // Month 12 is one past December, and the answer for it is 0 days.
    bad.tm_mon = 12;
    EXPECT_EQ(DaysInMonth(&feb), 29);
    EXPECT_EQ(DaysInMonth(&feb23), 28);
    EXPECT_EQ(DaysInMonth(&apr), 30);
    EXPECT_EQ(DaysInMonth(&bad), 0);
    struct tm e0 = tm_of(1970, 1, 1), e1 = tm_of(1970, 1, 2), x = tm_of(2014, 3, 5, 7, 8, 9);
    EXPECT_EQ(SecondsSince1970(&e0), 0);
    EXPECT_EQ(SecondsSince1970(&e1), 86400);
    // 16134 days lie before 5 March 2014, which makes 1393977600 seconds; 07:08:09 adds 25689.
    EXPECT_EQ(SecondsSince1970(&x), 1394003289);  // counted by the calendar, no zone
    // Every month start and end over leap and century years, as the C library counts them.
    for (int y = 1970; y <= 2037; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d : {1, 28}) {
                // The copy is for timegm, which may normalise the structure it is given.
                struct tm t = tm_of(y, m, d, 23, 59, 58), u = t;
                EXPECT_EQ(SecondsSince1970(&t), static_cast<int32_t>(timegm(&u))) << y << "-" << m << "-" << d;
            }
        }
    }
    struct tm before = tm_of(1969, 3, 2);  // a year before 1970 counts no whole years
    // 2 March follows 31 days of January, 28 of February and one of March.
    EXPECT_EQ(SecondsSince1970(&before), (31 + 28 + 1) * 86400);

    auto text = [](const char* y, const char* m, const char* d, const char* hh = "10", const char* mm = "20",
                   const char* ss = "30") {
        // Cleared first, because the results are compared byte by byte, including what follows
        // each terminating null.
        DateTimeText t{};
        std::strcpy(t.szYear, y);
        std::strcpy(t.szMonth, m);
        std::strcpy(t.szDay, d);
        std::strcpy(t.szHour, hh);
        std::strcpy(t.szMinute, mm);
        std::strcpy(t.szSecond, ss);
        return t;
    };
    struct {
        DateTimeText in, out;
    } back[] = {
        {text("2024", "03", "01"), text("2024", "02", "29")}, {text("2023", "03", "01"), text("2023", "02", "28")},
        {text("2025", "01", "01"), text("2024", "12", "31")}, {text("2023", "05", "01"), text("2023", "04", "30")},
        {text("2023", "08", "01"), text("2023", "07", "31")}, {text("2023", "12", "01"), text("2023", "11", "30")},
        {text("2000", "03", "01"), text("2000", "02", "29")}, {text("1900", "03", "01"), text("1900", "02", "28")},
        {text("2023", "02", "10"), text("2023", "02", "09")}, {text("2023", "10", "01"), text("2023", "09", "30")},
    };
    for (auto& c : back) {
        DateTimeText t = c.in;
        // The function takes the date as a plain block of characters: year, month, day, hour,
        // minute and second, each with its own terminating null.
        StepDayBack(reinterpret_cast<char*>(&t));
        // The comparison covers the time fields as well, so stepping back a day must leave them
        // alone.
        EXPECT_EQ(std::memcmp(&t, &c.out, sizeof t), 0) << c.in.szYear << "-" << c.in.szMonth << "-" << c.in.szDay
                                                        << " gave " << t.szYear << "-" << t.szMonth << "-" << t.szDay;
    }
    DateTimeText a = text("2024", "03", "01", "00", "00", "10"), b = text("2024", "02", "28", "23", "59", "50");
    // From 23:59:50 on the 28th to 00:00:10 on the 29th is 20 seconds, and the leap day adds
    // 86400. The first time minus the second gives the sign.
    EXPECT_DOUBLE_EQ(DiffTimeText(reinterpret_cast<char*>(&a), reinterpret_cast<char*>(&b)), 86400.0 + 20);
    EXPECT_DOUBLE_EQ(DiffTimeText(reinterpret_cast<char*>(&b), reinterpret_cast<char*>(&a)), -86420.0);

    char now[20], yesterday[20];
    GetNowText(now);
    GetYesterdayText(yesterday);
    DateTimeText check;
    std::memcpy(&check, now, sizeof check);
    StepDayBack(reinterpret_cast<char*>(&check));
    // The year takes 5 bytes and month and day 3 each, so the time begins at offset 11. The dates
    // are compared only if both calls fell on the same time of day.
    if (std::memcmp(now + 11, yesterday + 11, 9) == 0) {  // the same second
        EXPECT_EQ(std::memcmp(&check, yesterday, 11), 0);
    }
}

// The time of GetNowText is the system zone's, whatever zone the program set.
TEST(HelperDates, NowClearsTheTimeZoneSetting) {
    // The first 14 bytes reach to the end of the hour. The length is given explicitly because null
    // characters stand between the fields.
    auto upToHour = [](const char* t) { return std::string(t, 14); };
    char before[20], now[20], after[20];
    _putenv("TZ=");
    _tzset();
    GetTimeStamp(before);
    // In this notation a minus sign means east, so a time taken in this zone would differ in its
    // hour.
    _putenv("TZ=AAA-14");  // fourteen hours east of Greenwich
    _tzset();
    GetNowText(now);
    EXPECT_EQ(getenv("TZ"), nullptr);
    GetTimeStamp(after);
    // The hour may turn while the test runs, so a match with the stamp taken before or the one
    // taken after is enough.
    EXPECT_TRUE(upToHour(now) == upToHour(before) || upToHour(now) == upToHour(after)) << now + 11;
}

TEST(HelperVersion, StringsOfTheProgramFile) {
    char b[32];
    EXPECT_EQ(GetVersionInfoString("HELPERS.EXE", 3, 1, b, sizeof b), 1);
    EXPECT_STREQ(b, "5.2.0.31");
    EXPECT_EQ(GetVersionInfoString("HELPERS.EXE", 3, 0, b, sizeof b), 1);
    EXPECT_STREQ(b, "5,2,0,31");  // blanks left out of the version texts
    EXPECT_EQ(GetVersionInfoString("HELPERS.EXE", 10, 0, b, sizeof b), 1);
    EXPECT_STREQ(b, "5,2beta");
    // String 1 has its comma replaced too but keeps its blank, unlike the version texts.
    EXPECT_EQ(GetVersionInfoString("HELPERS.EXE", 1, 1, b, sizeof b), 1);
    EXPECT_STREQ(b, "Frio. Inc");
    char small[4];
    // The result is still 1 when the buffer is too small, so a caller has to look at the text to
    // notice it. A size of 0 gives 0.
    EXPECT_EQ(GetVersionInfoString("HELPERS.EXE", 1, 0, small, sizeof small), 1);
    EXPECT_STREQ(small, "");  // too long: nothing copied
    EXPECT_EQ(GetVersionInfoString("HELPERS.EXE", 12, 0, b, sizeof b), 0);
    EXPECT_EQ(GetVersionInfoString("HELPERS.EXE", 0, 0, b, sizeof b), 0);  // no such string
    EXPECT_EQ(GetVersionInfoString("HELPERS.EXE", 3, 0, b, 0), 0);
    EXPECT_EQ(GetVersionInfoString("NOFILE.EXE", 3, 0, b, sizeof b), 0);
}

TEST_F(Helpers, FontStylesAndColours) {
    HWND edit = GetDlgItem(dialog, kEdit), list = GetDlgItem(dialog, kList);
    auto font = [](HWND h) { return reinterpret_cast<HGDIOBJ>(SendMessage(h, WM_GETFONT, 0, 0)); };
    WritePrivateProfileString("Fonts", "FontStyle", "0", TeskIniFile());
    // The style is read into the module here; writing the setting alone does not change what
    // SetChildFonts does.
    ReadFontStyle();
    SetChildFonts(dialog, 1);
    EXPECT_EQ(font(list), GetStockObject(ANSI_FIXED_FONT));
    EXPECT_EQ(font(edit), GetStockObject(ANSI_VAR_FONT));
    SetFixedFontAll(dialog);
    EXPECT_EQ(font(edit), GetStockObject(SYSTEM_FIXED_FONT));
    WritePrivateProfileString("Fonts", "FontStyle", "2", TeskIniFile());
    ReadFontStyle();
    // Takes away the font set earlier, so that the check below can show style 2 leaving the edit
    // field alone.
    SendMessage(edit, WM_SETFONT, 0, FALSE);
    SetChildFonts(dialog, 1);
    EXPECT_EQ(font(list), GetStockObject(SYSTEM_FIXED_FONT));
    EXPECT_EQ(font(edit), nullptr);  // left as it was
    // The style read last stays in force, so it is put back for the tests that follow.
    WritePrivateProfileString("Fonts", "FontStyle", "0", TeskIniFile());
    ReadFontStyle();

    HDC dc = GetDC(dialog);
    // The high word of lParam is the CTLCOLOR type: message box, button, dialog and static text
    // get the grey brush.
    for (int type : {0, 3, 4, 6}) {
        EXPECT_EQ(CtlColorLightGray(dc, MAKELPARAM(0, type)), GetStockObject(LTGRAY_BRUSH)) << type;
        EXPECT_EQ(GetBkColor(dc), RGB(192, 192, 192));
    }
    // Edit fields, list boxes, scroll bars and types beyond the known ones get no brush.
    for (int type : {1, 2, 5, 7, 9}) EXPECT_EQ(CtlColorLightGray(dc, MAKELPARAM(0, type)), nullptr) << type;
    ReleaseDC(dialog, dc);
}

TEST_F(Helpers, WindowsKeptOnTheScreen) {
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    SetWindowPos(dialog, nullptr, -500, -40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT w;
    GetWindowRect(dialog, &w);
    const int width = w.right - w.left;
    KeepWindowOnScreen(nullptr, dialog);
    GetWindowRect(dialog, &w);
    // A window off the left side is brought back until 20 pixels show, and one above the screen
    // comes down to the top edge.
    EXPECT_EQ(w.right, 20);
    EXPECT_EQ(w.top, 0);
    SetWindowPos(dialog, nullptr, screen.right + 10, screen.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    KeepWindowOnScreen(nullptr, dialog);
    GetWindowRect(dialog, &w);
    EXPECT_EQ(w.left, screen.right - 20);
    // At the bottom only 10 pixels are kept in view, against 20 at the sides.
    EXPECT_EQ(w.top, screen.bottom - 10);
    (void)width;
    CenterWindow(dialog);
    GetWindowRect(dialog, &w);
    // One pixel of tolerance covers the rounding when widths are odd.
    EXPECT_NEAR((w.left + w.right) / 2, (screen.left + screen.right) / 2, 1);
    EXPECT_TRUE(IsWindowVisible(dialog));
}

// ---- the progress dialog ----

std::vector<WPARAM> g_commands;
LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) g_commands.push_back(wParam);
    return DefWindowProc(h, msg, wParam, lParam);
}

// Opens are counted across calls, so each test has to close as often as it opens, or the next one
// finds a dialog still in use.
class Progress : public zrtest::SessionTest {};

TEST_F(Progress, SharedCountedCancelledAndPainted) {
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "ProgressOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "ProgressOwner", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(Pgrs000RegisterClasses(0, nullptr));
    EXPECT_EQ(Pgrs000SetPos(5), 0);  // nothing while no dialog exists
    HWND d = Pgrs000Open(owner, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Pgrs000Open(owner, nullptr), d);  // shared by a nested job
    // Text 102 is the title of the dialog window, 101 a line inside it and 2 the button; an
    // unknown id such as 55 gives 0.
    EXPECT_TRUE(Pgrs000SetText(102, "Exporting"));
    EXPECT_TRUE(Pgrs000PrintText(101, "Unit %03d of %d", 7, 12));
    EXPECT_TRUE(Pgrs000SetText(2, "Cancel"));
    EXPECT_EQ(Pgrs000SetText(55, "x"), 0);
    char b[64];
    GetWindowText(d, b, sizeof b);
    EXPECT_STREQ(b, "Exporting");
    GetDlgItemText(d, 101, b, sizeof b);
    EXPECT_STREQ(b, "Unit 007 of 12");

    Pgrs000SetRangeLong(100);
    Pgrs000SetPosLong(150);  // past the end: a full bar and 100 %
    const std::string full = session().root() + "/progress_full.png";
    ASSERT_TRUE(zrm::gdi::render_window_png(d, full));
    Pgrs000SetRange(200);
    Pgrs000SetPos(40);
    // Position 40 plus a step of 10 is 50 out of 200.
    Pgrs000StepPos(10);  // 25 %
    Pgrs000SetColor(0);
    const std::string pictures = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
    ::mkdir(pictures.c_str(), 0755);
    const std::string quarter = pictures + "/progress_quarter.png";
    ASSERT_TRUE(zrm::gdi::render_window_png(d, quarter));

    // The bar at 25 %: its left part in the bar colour, its right part white.
    HWND bar = GetDlgItem(d, 200);
    HDC dc = GetDC(bar);
    RECT r;
    GetClientRect(bar, &r);
    // The bar has to be painted before its pixels can be read.
    zrm::driver::paint(d);
    // Colour 0 is red. Both samples lie 3 pixels in from an end, clear of the frame.
    EXPECT_EQ(GetPixel(dc, 3, r.bottom / 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, r.right - 3, r.bottom / 2), RGB(255, 255, 255));
    ReleaseDC(bar, dc);

    g_commands.clear();
    ASSERT_TRUE(zrm::driver::click(d, 2));
    zrm::driver::pump();
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0], kProgressCancelCommand);
    EXPECT_TRUE(Pgrs000DisableCancel());
    // A disabled button takes no click.
    EXPECT_FALSE(zrm::driver::click(d, 2));

    EXPECT_TRUE(Pgrs000Close());
    EXPECT_TRUE(IsWindow(d));  // one job still runs
    EXPECT_TRUE(Pgrs000Close());
    EXPECT_FALSE(IsWindow(d));
    EXPECT_EQ(Pgrs000Window(), nullptr);
    DestroyWindow(owner);
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST_F(Progress, BarInsideAProgramsOwnDialog) {
    WNDCLASS known{};
    // The class may already be known from the test before, and it is registered only when it is
    // not.
    if (!GetClassInfo(nullptr, "ProClass", &known)) {
        ASSERT_TRUE(Pgrs000RegisterClasses(0, nullptr));
    }
    const zrm::DialogTemplate t(0, "Own", WS_POPUP | WS_CAPTION, 0, 10, 10, 160, 60,
                                {{903, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 10, 10, 120, 12}});
    HWND d = CreateDialogIndirect(nullptr, &t, nullptr, PlainDialogProc);
    ASSERT_NE(d, nullptr);
    // A failed install binds nothing, so the next call still has no bar to drive.
    EXPECT_FALSE(Pgrs000InstallBar(d, 904));  // no such control
    EXPECT_EQ(Pgrs000SetPos(1), 0);
    ASSERT_TRUE(Pgrs000InstallBar(d, 903));
    HWND bar = GetDlgItem(d, 903);
    EXPECT_EQ(Pgrs000BarWindow(), bar);
    EXPECT_EQ(Pgrs000GetRange(), 100);
    EXPECT_EQ(Pgrs000GetPos(), 0);
    EXPECT_TRUE(Pgrs000SetRange(8));
    EXPECT_TRUE(Pgrs000SetPos(2));
    // 2 plus 4 is 6 out of 8.
    EXPECT_TRUE(Pgrs000StepPos(4));  // 75 %
    EXPECT_EQ(Pgrs000GetPos(), 6);

    HDC dc = GetDC(bar);
    RECT r;
    GetClientRect(bar, &r);
    zrm::driver::paint(d);
    EXPECT_EQ(GetPixel(dc, 3, r.bottom / 2), RGB(0, 0, 255));
    // Five eighths of the width is 62.5 %, still inside the filled 75 %; the next sample lies
    // beyond it.
    EXPECT_EQ(GetPixel(dc, r.right * 5 / 8, r.bottom / 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, r.right - 3, r.bottom / 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));  // its frame
    ReleaseDC(bar, dc);

    // The progress dialog opened meanwhile takes the calls; once it is gone
    // and the dialog's bar too, nothing is driven.
    HWND p = Pgrs000Open(nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Pgrs000BarWindow(), GetDlgItem(p, 200));
    Pgrs000Close();
    // Dialog d still exists, but closing the progress dialog does not hand the calls back to its
    // bar, so it has to be installed again.
    EXPECT_EQ(Pgrs000SetPos(1), 0);
    ASSERT_TRUE(Pgrs000InstallBar(d, 903));  // bound again
    DestroyWindow(d);
    EXPECT_EQ(Pgrs000BarWindow(), nullptr);
    EXPECT_EQ(Pgrs000SetRange(5), 0);

    // Windows made after it (their handles may be the old ones) bind as new
    // bars; the progress dialog takes the calls back when a bar inside
    // another dialog goes while it is open.
    p = Pgrs000Open(nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Pgrs000BarWindow(), GetDlgItem(p, 200));
    HWND again = CreateDialogIndirect(nullptr, &t, nullptr, PlainDialogProc);
    ASSERT_TRUE(Pgrs000InstallBar(again, 903));
    EXPECT_EQ(Pgrs000BarWindow(), GetDlgItem(again, 903));
    DestroyWindow(again);
    EXPECT_EQ(Pgrs000BarWindow(), GetDlgItem(p, 200));
    Pgrs000Close();
    EXPECT_EQ(Pgrs000BarWindow(), nullptr);
}

}  // namespace
