// The criteria of the alarm lists: periods and their steps, the settings in
// ALVIEW.INI, and the "Report Views" dialog driven as a user does.
#include <cstring>
#include <ctime>
#include <string>

#include "AlviewFixture.h"
#include "commctrl.h"
#include "zrplatform/dialog_driver.h"

namespace {

namespace drv = zrm::driver;
using avtest::Alview;

// Builds the expected times from local calendar fields, with the month counted from 1; an hour or
// minute left out means midnight.
int64_t LocalTime(int y, int mo, int d, int h = 0, int mi = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi;
    // A negative flag leaves it to the conversion whether daylight saving holds on that date, so
    // summer and winter dates can be written alike.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(zrm_mktime(&tm));
}

// The end of a period is exclusive: the month of December 2026 ends at 2027-01-01 00:00, the
// instant at which the next one begins.
TEST(Periods, ComputedAndStepped) {
    // Sunday 2026-12-27 belongs to the week that began on Monday the 21st.
    const int64_t sunday = LocalTime(2026, 12, 27, 15, 30);
    EXPECT_EQ(ComputePeriod(2, sunday).from, LocalTime(2026, 12, 21));
    // A Monday at 08:00 belongs to the week starting that same day, the edge opposite to the
    // Sunday above.
    EXPECT_EQ(ComputePeriod(2, LocalTime(2026, 12, 21, 8)).from, LocalTime(2026, 12, 21));
    // Type 0 cuts to the full hour: 15:30 gives 15:00.
    EXPECT_EQ(ComputePeriod(0, sunday).from, LocalTime(2026, 12, 27, 15));
    EXPECT_EQ(ComputePeriod(3, sunday).to, LocalTime(2027, 1, 1));
    EXPECT_EQ(ComputePeriod(4, sunday).from, LocalTime(2026, 1, 1));
    EXPECT_EQ(ComputePeriod(5, sunday).to, LocalTime(2038, 1, 1));
    struct Case {
        int type;
        int64_t from;
        int direction;
        int64_t wantFrom, wantTo;
    };
    // The first two rows stand at the limits, 2038-01-01 above and 1990-01-01 below: a step beyond
    // them leaves the period where it is. The others cross a year's end, go back a year or a week,
    // or move a free span by its own length, 10-12 becoming 12-14.
    for (const Case& c : {
             Case{1, LocalTime(2037, 12, 31), 1, LocalTime(2037, 12, 31), LocalTime(2038, 1, 1)},
             Case{3, LocalTime(1990, 1, 1), -1, LocalTime(1990, 1, 1), LocalTime(1990, 2, 1)},
             Case{3, LocalTime(2026, 12, 1), 1, LocalTime(2027, 1, 1), LocalTime(2027, 2, 1)},
             Case{4, LocalTime(2026, 1, 1), -1, LocalTime(2025, 1, 1), LocalTime(2026, 1, 1)},
             Case{2, LocalTime(2026, 12, 21), -1, LocalTime(2026, 12, 14), LocalTime(2026, 12, 21)},
             Case{6, LocalTime(2026, 12, 1, 10), 1, LocalTime(2026, 12, 1, 12), LocalTime(2026, 12, 1, 14)},
         }) {
        // Only type 6 brings its own end, two hours after the start. The other types pass 0 and
        // still expect a full period back, so their end must follow from the type and the start.
        AlarmPeriod p{c.from, c.type == 6 ? c.from + 7200 : 0};
        const AlarmPeriod q = StepPeriod(c.type, p, c.direction);
        EXPECT_EQ(q.from, c.wantFrom) << c.type;
        EXPECT_EQ(q.to, c.wantTo) << c.type;
    }
}

class ViewOptions : public Alview {};

TEST_F(ViewOptions, SettingsReadByTheirRules) {
    const std::string ini = AlviewIni();
    auto put = [&](const char* key, const char* value) { WritePrivateProfileString("Krit", key, value, ini.c_str()); };
    put("Navn", "Night shift view!");  // 17 characters: cut to 16
    put("From", "2026,1,05,10,30");     // one-digit month: ignored
    put("To", "2026,12,24,18,45");
    put("Use", "0,1,1");                // the first three
    put("SysAdr", "012:034");
    put("Alarms", "0,1,1");
    put("SuppressedAlarms", "7");       // out of range: 0
    put("PeriodType", "6");
    put("AlarmText", "Door*");
    CAlarmViewOptions v;
    v.ReadViewOptions("Krit");
    EXPECT_STREQ(v.krit.Navn, "Night shift view");
    // The refused From text leaves the earliest start in force, while the well-formed To beside it
    // is taken.
    EXPECT_EQ(DateTimeSql(v.krit.dtFraTid), "1990-01-01 00:00:00");
    EXPECT_EQ(DateTimeSql(v.krit.dtTilTid), "2026-12-24 18:45:00");
    EXPECT_EQ(v.krit.bUseSysAdr, 0);
    EXPECT_EQ(v.krit.bUseIDKodeNet, 1);
    EXPECT_EQ(v.krit.bUseIDKodeBus, 1);
    // The one text "012:034" fills both network and bus; the parts nobody set stay at the pattern
    // "*".
    EXPECT_STREQ(v.krit.szNetAdr, "012");
    EXPECT_STREQ(v.krit.szBusAdr, "034");
    EXPECT_STREQ(v.krit.szDomAdr, "*");
    EXPECT_STREQ(v.krit.IdKodeNet, "*");
    EXPECT_EQ(v.krit.bKvtAlarmer, 0);
    EXPECT_EQ(v.krit.bActiveAlarms, 1);
    EXPECT_EQ(v.krit.nSuppressedAlarms, 0);
    EXPECT_STREQ(v.krit.szAlarmText, "Door*");
    std::string name, from, to;
    v.GetPeriodTexts(&name, &from, &to);
    EXPECT_EQ(name, "User defined");
    EXPECT_EQ(to, "2026.12.24 18:45");
    // The start asserted below is the old end, 18:45 on the 24th, so neighbouring periods meet
    // without a gap.
    const LISTKRIT k = v.GetCriteria(1);  // the next period of the same span
    EXPECT_EQ(DateTimeSql(k.dtFraTid), "2026-12-24 18:45:00");

    // Written and read back unchanged.
    v.WriteViewOptions();
    CAlarmViewOptions back;
    back.ReadViewOptions("Krit");
    // Compares the whole record byte for byte, so what stands behind the terminator of each text
    // counts too, not just the visible part.
    EXPECT_EQ(std::memcmp(&back.krit, &v.krit, sizeof(LISTKRIT)), 0);

    // The unit of the command line.
    struct Case {
        const char* bus;
        const char* address;
        const char* net;
        const char* wantBus;
    };
    for (const Case& c : {Case{"*", "015:003", "015", "003"}, Case{"1001", "015:003", "044", "1001"},
                          Case{"*", "15:3", "???", "???"}}) {
        CAlarmViewOptions u;
        u.ReadViewOptions("KritAlarmService");
        std::strcpy(u.krit.szNetAdr, "044");
        std::strcpy(u.krit.szBusAdr, c.bus);
        // The network is opened only together with the bus, so that the second case has a network
        // of its own that could be overwritten by mistake.
        if (std::strcmp(c.bus, "*") == 0) std::strcpy(u.krit.szNetAdr, "*");
        u.SetUnitAddress(c.address);
        EXPECT_STREQ(u.krit.szNetAdr, c.net) << c.address;
        EXPECT_STREQ(u.krit.szBusAdr, c.wantBus) << c.address;
    }
}

// The dialog is worked inside the callback while the WM_COMMAND below is still being handled. What
// it shows is kept in locals and checked after that call has returned, when the controls are gone.
TEST_F(ViewOptions, TheDialogChecksKeepsRecentTextsAndSetsTheCriteria) {
    AddAlarms(4);
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    CAlarmHistoryDlg* h = History();
    bool firstRefused = false, disabledByActive = false, hidePopUpBroadcast = false;
    std::string shownFrom;
    drv::OnDialog options(IDD_VIEW_OPTIONS, [&](const drv::OpenedDialog& d) {
        // Neither accepted nor unaccepted: refused with text 134, the dialog stays.
        drv::click(d.dialog, 20);
        drv::click(d.dialog, 21);
        drv::click(d.dialog, IDOK);
        drv::pump();
        firstRefused = IsWindowVisible(d.dialog) && !boxes.empty() &&
                       boxes.back() == "Please select one or more of the options.";
        drv::click(d.dialog, 40);  // active alarms: both checked and disabled
        disabledByActive = IsDlgButtonChecked(d.dialog, 20) && IsDlgButtonChecked(d.dialog, 21) &&
                           !IsWindowEnabled(GetDlgItem(d.dialog, 20));
        // The period "Daily", one step back.
        drv::choose(GetDlgItem(d.dialog, 32), "Daily");
        // A line down on the scroll bar means one period back, so field 227 must now show
        // yesterday's date.
        drv::scroll(GetDlgItem(d.dialog, 226), SB_CTL, SB_LINEDOWN);
        char t[32] = {};
        GetDlgItemText(d.dialog, 227, t, sizeof t);
        shownFrom = t;
        // A recent text, and the same in other letters is not added twice.
        for (const char* text : {"Door open", "DOOR OPEN"}) {
            drv::set_field(d.dialog, 215, text);
            // The combo box is told by hand that it lost the focus, as that notification is what
            // the recent list is tested on.
            SendMessage(d.dialog, WM_COMMAND, MAKEWPARAM(215, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d.dialog, 215)));
        }
        drv::click(d.dialog, 24);
        drv::pump();
        // Read before OK is clicked: the pop-up setting has to reach the application on the click
        // itself, once the messages are pumped.
        hidePopUpBroadcast = Av().hidePopUp == 1;
        drv::click(d.dialog, IDOK);
    });
    SendMessage(h->hwnd, WM_COMMAND, IDC_VIEWS, 0);
    EXPECT_TRUE(firstRefused);
    EXPECT_TRUE(disabledByActive);
    const int64_t yesterday = ComputePeriod(1, time(nullptr)).from - 86400;
    std::tm tm{};
    const time_t y = static_cast<time_t>(yesterday);
    zrm_localtime(&y, &tm);
    char want[48];
    std::snprintf(want, sizeof want, "%04d.%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    EXPECT_EQ(shownFrom, want);
    EXPECT_EQ(h->views.krit.nPeriodType, 1);
    EXPECT_EQ(h->views.krit.bActiveAlarms, 1);
    EXPECT_EQ(h->views.period.from, yesterday);  // the shown period is put in force
    const std::string ini = AlviewIni();
    char v[64] = {};
    GetPrivateProfileString("AlarmTxtList", "Txt0", "", v, sizeof v, ini.c_str());
    EXPECT_STREQ(v, "Door open");
    GetPrivateProfileString("AlarmTxtList", "Txt1", "", v, sizeof v, ini.c_str());
    EXPECT_STREQ(v, "");
    // The field last held "DOOR OPEN", yet the stored criterion has the spelling already in the
    // recent list.
    GetPrivateProfileString("KritAlarmService", "AlarmText", "", v, sizeof v, ini.c_str());
    EXPECT_STREQ(v, "Door open");
    // This setting is looked up through TeskIniFile, unlike the criteria and recent texts above,
    // which are read through AlviewIni.
    EXPECT_EQ(GetPrivateProfileInt("Alarm", "HideAlarmPopUpWindow", 0, TeskIniFile()), 1u);
    EXPECT_TRUE(hidePopUpBroadcast);
}

// The address edits check their range when the user moves on within the
// dialog (not on Cancel, and never a pattern); the id code edits refuse
// characters outside their mask.
TEST_F(ViewOptions, EditsCheckTheirTextWhenLeft) {
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    std::vector<std::string> seen;
    // The window handles outlive the dialog only to be compared with each other; nothing is sent
    // to them afterwards.
    HWND focusAfterRefusal = nullptr, network = nullptr, bus = nullptr;
    std::string site;
    drv::OnDialog options(IDD_VIEW_OPTIONS, [&](const drv::OpenedDialog& d) {
        network = GetDlgItem(d.dialog, 33);
        bus = GetDlgItem(d.dialog, 34);
        // Marks where this dialog's messages begin, so that earlier boxes are not counted.
        const size_t before = boxes.size();
        drv::set_field(d.dialog, 33, "300");
        // The focus has to be in the network edit first, or moving to the bus would not be a
        // leaving of it.
        SetFocus(network);
        SetFocus(bus);
        drv::pump();
        focusAfterRefusal = GetFocus();
        // The refusal put the focus back on the network, so this second move leaves it again, now
        // with a pattern that must pass without a message.
        drv::set_field(d.dialog, 33, "3?");
        SetFocus(bus);
        drv::set_field(d.dialog, 34, "2000");
        // The bus holds 2000 when the focus goes to Cancel, and no box may appear for it.
        SetFocus(GetDlgItem(d.dialog, IDCANCEL));
        drv::pump();
        seen.assign(boxes.begin() + static_cast<long>(before), boxes.end());
        HWND siteEdit = GetDlgItem(d.dialog, 35);
        drv::set_field(d.dialog, 35, "");
        // Sent as single typed characters so that each meets the mask: the blank and both quotes
        // drop out, the letters, the 7 and the star remain.
        for (char c : std::string("Shop \"7\"*")) SendMessage(siteEdit, WM_CHAR, static_cast<unsigned char>(c), 0);
        char t[32] = {};
        GetWindowText(siteEdit, t, sizeof t);
        site = t;
        drv::click(d.dialog, IDCANCEL);
    });
    SendMessage(Av().historyDlg->hwnd, WM_COMMAND, IDC_VIEWS, 0);
    // Stops the test here on any other count, because the next line reads the first element.
    ASSERT_EQ(seen.size(), 1u) << ::testing::PrintToString(seen);  // only the first leaving
    EXPECT_NE(seen[0].find("0 - 255"), std::string::npos) << seen[0];
    EXPECT_EQ(focusAfterRefusal, network);
    EXPECT_EQ(site, "Shop7*");  // no blank, no quotes
}

}  // namespace
