// Offline programming: a parameter file converted into its description and
// saved again, files that do not fit refused without a change, a file that
// cannot be created, the setpoint-file printout read through pdftotext, and
// the start-mode-3 dialogs from a file to a changed and saved value.
#include <filesystem>

#include "ZrcFile.h"
#include "ZrcbDbTest.h"
#include "ZrcbFilesTest.h"
#include "zrplatform/print.h"

namespace {

namespace fs = std::filesystem;
using zrm::driver::OpenedDialog;
using namespace zrcbtest;

const char kId[14] = "08412345V1.02";

// The tests share one description in the database, one folder for the files, and the global
// g_Unit, whose szDesId names the description a save works on. Conversion sets that id from the
// file's header.
class ZrcbOffline : public ZrcbDbTest {
protected:
    void SetUp() override {
        ZrcbDbTest::SetUp();
        dir_ = ParamFolder(program_file("zrc"));
        Tesk("[Install]\r\nZRCDIR=" + dir_ + "/\r\n");
        // g_Unit is global and outlives a test; clearing it keeps a description chosen by one test
        // from being used by the next.
        std::memset(&g_Unit, 0, sizeof g_Unit);
        User(2, {});
    }
    // 27 settings of every kind in groups 1 to 3 and 15, a measurement and a group-0 setting.
    void Description27() {
        static const uint8_t kinds[] = {246, 247, 248, 249, 250, 251, 252, 253};
        for (int i = 0; i < 27; ++i) {
            // Settings 0 to 2 go to group 15 and the others take turns: 3 to group 1, 4 to group
            // 2, 5 to group 3. That leaves eight settings in each of the groups 1 to 3.
            const int16_t group = i < 3 ? 15 : static_cast<int16_t>(1 + i % 3);
            char name[24];
            std::snprintf(name, sizeof name, "Setting %02d", i);
            // The number i is split into block number i / 10 and parameter number i % 10, so block
            // * 10 + parameter gives it back. Value() relies on that to find the value of a row.
            // The kinds repeat every eight settings.
            ZRCDES d = Row(kId, group, 1, static_cast<int16_t>(i / 10), static_cast<int16_t>(i % 10), kinds[i % 8], 1,
                           name, group == 15 ? "Common" : group == 1 ? "Thermostat" : group == 2 ? "Defrost" : "Fans");
            Put(d.szZRCId, kId);
            d.Data.dwVal = 0;
            // The settings of kind 250 are 4, 12 and 20, with the file values -1, 11 and 23, all
            // within these limits.
            if (d.byParType == 250) d.Min.flVal = -50, d.Max.flVal = 50;
            Description(d);
        }
        // The two rows added here must stay out of the files for different reasons: the first has
        // fAtt 0, the second can be set but belongs to group 0.
        ZRCDES m = Row(kId, 1, 2, 0, 1, 250, 0, "Temperature", "Thermostat");
        Put(m.szZRCId, kId);
        Description(m);
        ZRCDES a = Row(kId, 0, 9, 0, 1, 249, 1, "High alarm", "Alarms");
        Put(a.szZRCId, kId);
        Description(a);
    }
    static std::vector<ZRCDES> Rows() {
        std::vector<ZRCDES> out;
        // The callback keeps a copy of each row and returns true to get the next one, so the rows
        // stand in the order of the description.
        ForEachDescriptionRow(kId, 0, -1, [&](const ZRCDES& d) {
            out.push_back(d);
            return true;
        });
        return out;
    }
    // The value a setting gets from the converted file.
    static uint32_t Value(int i, uint8_t type) {
        // Values are chosen to show mistakes in the coding. The fixed-point reals are multiples of
        // 1/4 and fit 1/128 exactly, for example 7 / 4 - 2 = -0.25 for setting 7. The four-byte
        // integers are negative numbers taken as 32 bits, so -1000 becomes 0xFFFFFC18.
        switch (type) {
        case 250: { float f = 1.5f * static_cast<float>(i) - 7; uint32_t u; std::memcpy(&u, &f, 4); return u; }
        case 253: { float f = static_cast<float>(i) / 4 - 2; uint32_t u; std::memcpy(&u, &f, 4); return u; }
        case 248: return static_cast<uint32_t>(i & 1);
        case 246: case 247: return static_cast<uint32_t>(-1000 * i);
        default: return static_cast<uint32_t>(100 + i);
        }
    }
    // A file of the settings' values, five entries a record, in reverse order.
    std::string SourceFile(bool extra = false) {
        std::vector<ZRCDES> settings;
        for (const ZRCDES& d : Rows())
            if (d.fAtt == 1 && d.iGrp >= 1) settings.push_back(d);
        std::vector<FieldbusRequest> records;
        FieldbusRequest r{};
        int n = 0;
        // The reverse order makes sure that a value reaches its row by its block and parameter
        // numbers and not by its position in the file.
        for (auto it = settings.rbegin(); it != settings.rend(); ++it) {
            ZRCDES d = *it;
            const uint32_t v = Value(d.iBlockNo * 10 + d.iParNo, d.byParType);
            std::memcpy(&d.Data, &v, 4);
            AppendValueEntry(&r, d);
            // After five entries the record is stored and a cleared one begun. If it were not
            // cleared, the next entries would be added behind the old ones.
            if (++n % 5 == 0) records.push_back(r), r = FieldbusRequest{};
        }
        if (extra) {
            // Block type 7, block 7, parameter 7 matches no row of the description, so a file with
            // this entry does not fit it.
            ZRCDES x = Row(kId, 1, 7, 7, 7, 249, 1, "", "");
            AppendValueEntry(&r, x);
        }
        // data[1] counts the entries, so a record without one is not written. Of 27 settings two
        // are left for the sixth record, or three entries with the extra one.
        if (r.data[1]) records.push_back(r);
        const std::string path = dir_ + "/source.zrc";
        EXPECT_EQ(WriteZrcFile(path, kId, records), 0);
        return path;
    }
    std::string dir_;
};

TEST_F(ZrcbOffline, AConvertedFileSavedAgainHoldsTheSameValues) {
    Description27();
    const std::string source = SourceFile();
    // Another id is put in first, so that the check after the conversion cannot pass on a value
    // that was there already.
    std::memcpy(g_Unit.szDesId, "other", 5);
    // A conversion returns 1 when the values were taken over and 0 when the file was refused.
    ASSERT_EQ(ConvertFileToDescription(nullptr, source), 1);
    EXPECT_EQ(std::string(g_Unit.szDesId), kId);  // the file's header names the description
    for (const ZRCDES& d : Rows()) {
        // Rows outside the file keep the 0 they were stored with: the group-0 setting and the
        // measurement.
        if (d.iGrp == 0 || d.fAtt != 1) {
            EXPECT_EQ(+d.Data.dwVal, 0u) << d.szParText;
            continue;
        }
        const uint32_t v = Value(d.iBlockNo * 10 + d.iParNo, d.byParType);
        DesValue want{};
        std::memcpy(&want, &v, 4);
        // The fixed-point kind is compared as a real, because its value went through a two-byte
        // word. Other kinds must match bit for bit, the two-byte ones in their low half.
        if (d.byParType == 253) EXPECT_FLOAT_EQ(d.Data.flVal, want.flVal) << d.szParText;
        else if (d.byParType == 246 || d.byParType == 247 || d.byParType == 250) EXPECT_EQ(+d.Data.dwVal, v);
        else EXPECT_EQ(+d.Data.wVal, v & 0xFFFF) << d.szParText;
    }

    const std::string saved = dir_ + "/saved.zrc";
    // No id is passed: the description saved is the one the conversion left in g_Unit.szDesId.
    ASSERT_EQ(SaveDescriptionAsFile(nullptr, saved), 0);
    ZrcParamFile a, b;
    ASSERT_EQ(ReadZrcFile(source, &a), 0);
    ASSERT_EQ(ReadZrcFile(saved, &b), 0);
    EXPECT_EQ(std::string(b.header.id), kId);
    // 27 settings from group 1 on (group 15 among them): 13, 13 and 1 entries, in the description's order.
    ASSERT_EQ(b.records.size(), 3u);
    EXPECT_EQ(b.records[0].data[1], 13);
    EXPECT_EQ(b.records[1].data[1], 13);
    EXPECT_EQ(b.records[2].data[1], 1);
    for (const ZRCDES& d : Rows()) {
        if (d.fAtt != 1) continue;
        // Both files are searched by the row, since the same entry stands at different places:
        // five to a record in reverse order in one, up to 13 in the description's order in the
        // other.
        const uint8_t* ea = FindFileEntry(a.records.data(), a.records.size(), d);
        const uint8_t* eb = FindFileEntry(b.records.data(), b.records.size(), d);
        if (d.iGrp == 0) {
            EXPECT_EQ(eb, nullptr);
            continue;
        }
        ASSERT_NE(ea, nullptr);
        ASSERT_NE(eb, nullptr) << d.szParText;
        // The fixed-point kind keeps its two value bytes both ways.
        const int width = ZrcEntryWidth(ea[3]);
        EXPECT_EQ(std::vector<uint8_t>(ea, ea + width), std::vector<uint8_t>(eb, eb + width)) << d.szParText;
    }
    // The bytes after the last entry of a saved record are 0.
    const auto* last = reinterpret_cast<const uint8_t*>(&b.records[2]);
    // Data starts at offset 19 of a record, so 19 plus the data length is the first unused byte.
    for (size_t i = 19 + b.records[2].h.length; i < 134; ++i) EXPECT_EQ(last[i], 0) << i;
}

TEST_F(ZrcbOffline, AFileThatDoesNotFitChangesNothing) {
    Description27();
    // The rows are read before the attempt and compared one by one afterwards, because a
    // conversion that updated rows until it met the unknown entry would leave a mix of old and new
    // values.
    const auto before = Rows();
    // One parameter more than the description has: refused, no row half updated.
    ASSERT_EQ(ConvertFileToDescription(nullptr, SourceFile(true)), 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Missing ZRC description file! UPLOAD file"});
    const auto after = Rows();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(+after[i].Data.dwVal, +before[i].Data.dwVal);

    // A file whose id names no description, with an apostrophe in it.
    FieldbusRequest r{};
    AppendValueEntry(&r, Row(kId, 1, 1, 0, 0, 249, 1, "", ""));
    // Thirteen characters and the ending zero fill the id field. The apostrophes are part of the
    // id, so the lookup must treat them as text: one message appears and the rows keep their 0.
    char id[14] = "0841' OR '1'=";
    ASSERT_EQ(WriteZrcFile(dir_ + "/odd.zrc", id, {r}), 0);
    boxes_.clear();
    EXPECT_EQ(ConvertFileToDescription(nullptr, dir_ + "/odd.zrc"), 0);
    EXPECT_EQ(boxes_.size(), 1u);
    for (const ZRCDES& d : Rows()) EXPECT_EQ(+d.Data.dwVal, 0u);

    // A file that cannot be created: a message, nothing written.
    std::memcpy(g_Unit.szDesId, kId, 14);
    boxes_.clear();
    // The folder "missing" does not exist, so the file cannot be created. The code 252 is also the
    // one CheckZrcFile gives for a file that is not there.
    EXPECT_EQ(SaveDescriptionAsFile(nullptr, dir_ + "/missing/x.zrc"), 252);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Cannot open file!"});
}

TEST_F(ZrcbOffline, ASetpointFileIsPrintedGroupByGroup) {
    // The printer is held by pointer so that it can be ended by reset() before the jobs are read,
    // while the rest of the test goes on.
    auto printer = std::make_unique<SessionPrinter>(session().root(), session().program_dir());
    Description27();
    const std::string source = SourceFile();
    // Jobs are counted first, so the test asks for exactly one new job whatever was printed
    // before.
    const size_t jobs = zrm::print::jobs().size();
    PrintParamFile(nullptr, source);
    printer.reset();
    // boxes_[0] is evaluated only when the check fails, and then the list has at least one text.
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    const auto all = zrm::print::jobs();
    ASSERT_EQ(all.size(), jobs + 1);
    EXPECT_EQ(all.back().document, "Print ZRC setpoint");
    const auto got = PdfLines(all.back().pdf);

    ZrcParamFile file;
    ASSERT_EQ(ReadZrcFile(source, &file), 0);
    // The expected line is made from the entry in the file, with the row giving only the name and
    // the format.
    auto line = [&](const ZRCDES& d) {
        const uint8_t* e = FindFileEntry(file.records.data(), file.records.size(), d);
        return Collapse(std::string(d.szParText) + " " + DecodeEntryValue(e, d));
    };
    // The empty second text holds the place of the line with the user and the time, which is
    // checked by its start and end further down.
    std::vector<std::string> want = {"ZRC documentation report", "", "Code No 08412345 Prog. Ver. V1.02",
                                     "File name " + source, "Par. name User defined text Value", std::string(52, '=')};
    const auto rows = Rows();
    // Each group has a rule, a heading, the three settings of group 15 and its own eight. With six
    // lines at the top and one closing rule the printout has 6 + 3 * 13 + 1 = 46 lines.
    for (int group : {1, 2, 3}) {
        want.push_back(std::string(52, '-'));
        want.push_back(group == 1 ? "Thermostat" : group == 2 ? "Defrost" : "Fans");
        // The settings of group 15 belong to every group and come first.
        for (const ZRCDES& d : rows)
            if (d.iGrp == 15 && d.fAtt == 1) want.push_back(line(d));
        for (const ZRCDES& d : rows)
            if (d.iGrp == group && d.fAtt == 1) want.push_back(line(d));
    }
    want.push_back(std::string(52, '-'));
    // The sizes must agree before the loop and the checks of got[1] index both lists.
    ASSERT_EQ(got.size(), want.size()) << testing::PrintToString(got);
    EXPECT_EQ(got[1].substr(0, 12), "Service SRV ");
    EXPECT_EQ(got[1].substr(got[1].size() - 6), "Page 1");
    for (size_t i = 0; i < got.size(); ++i) {
        if (i == 1) continue;  // the user and the time
        EXPECT_EQ(got[i], want[i]) << i;
    }
}

TEST_F(ZrcbOffline, DescriptionsAreChosenByTheirListTexts) {
    Description27();
    Description(Row("CUSTOM  .AB", 1, 1, 1, 1, 249, 1, "x", "Thermostat"));
    Description(Row("LONGNAME.", 1, 1, 1, 1, 249, 1, "x", "Thermostat"));
    std::vector<std::string> defaults, customs;
    std::vector<std::string> chosen;
    // The handler runs once for each time the dialog opens; round tells the first opening from the
    // second.
    int round = 0;
    zrm::driver::OnDialog open(IDD_OFFLINEOPEN, [&](const OpenedDialog& d) {
        zrm::driver::pump();
        if (round++ == 0) {
            // Button 702 lists the default descriptions and 703 the custom ones. Only the id made
            // of eight digits and a version counts as default.
            zrm::driver::click(d.dialog, 702);
            defaults = Lines(GetDlgItem(d.dialog, 101));
            zrm::driver::choose(GetDlgItem(d.dialog, 101), 0);
        } else {
            EXPECT_EQ(IsDlgButtonChecked(d.dialog, 702), BST_CHECKED);  // the mode chosen last
            zrm::driver::click(d.dialog, 703);
            customs = Lines(GetDlgItem(d.dialog, 101));
            // Two refused entries leave the dialog open, each with its own message, so the third
            // one can be typed into the same dialog.
            zrm::driver::set_field(d.dialog, 201, "CUST*");
            zrm::driver::click(d.dialog, IDOK);  // wildcards are no id
            zrm::driver::set_field(d.dialog, 201, "NOSUCH.X");
            zrm::driver::click(d.dialog, IDOK);
            // The name is typed as the list shows it, without the dot at its end. The chosen id
            // must be the stored one, "LONGNAME.".
            zrm::driver::set_field(d.dialog, 201, "LONGNAME");
        }
        zrm::driver::click(d.dialog, IDOK);
        // Read right after OK, before the next opening can replace the selection. For the default
        // description it is the id itself, without the blank of the list text.
        chosen.push_back(g_FileDlg.selected);
    });
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_OFFLINEOPEN), nullptr, ZRCB012OpenFileProc, 0), 1);
    EXPECT_EQ(defaults, std::vector<std::string>{"08412345 V1.02"});
    EXPECT_EQ(customs, (std::vector<std::string>{"CUSTOM  .AB", "LONGNAME"}));
    EXPECT_EQ(chosen, (std::vector<std::string>{kId, "LONGNAME."}));
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Wildcards not allowed.", "Cannot open file!"}));
}

// The other texts shown in the offline list keep the chosen setting and the
// scrolled position.
TEST_F(ZrcbOffline, TheTextModeSwitchKeepsTheChosenSettingAndTheTopLine) {
    Description27();
    SourceFile();
    // The start mode is global, so it is set back to 0 as soon as the dialogs have ended.
    g_Start.mode = kModeOffline;
    int opened = 0;
    zrm::driver::OnDialog open(IDD_OFFLINEOPEN, [&](const OpenedDialog& d) {
        // After the functions dialog closes, the open dialog comes up again. It has to be
        // cancelled the second time, or the file would be opened over and over.
        if (opened++ > 0) {
            zrm::driver::click(d.dialog, IDCANCEL);
            return;
        }
        zrm::driver::pump();
        zrm::driver::set_field(d.dialog, 201, "source.zrc");
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog functions(IDD_OFFLINEFUNCTIONS, [&](const OpenedDialog& d) {
        zrm::driver::choose(GetDlgItem(d.dialog, IDC_LIST), 0);
        // The parameter dialog runs inside this click, so its handler is done before the functions
        // dialog is cancelled.
        zrm::driver::click(d.dialog, IDOK);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    // Each before and after value starts with a different number, so the comparison fails if the
    // parameter dialog never opened.
    LRESULT selBefore = -2, topBefore = -2, selAfter = -3, topAfter = -3;
    zrm::driver::OnDialog params(IDD_OFFLINEPARAMS, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST2);
        // The last line is chosen so that a list longer than its window has to scroll; with the
        // first line, a lost position would look the same as a kept one.
        const int last = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)) - 1;
        zrm::driver::choose(list, last);
        selBefore = SendMessage(list, LB_GETCURSEL, 0, 0);
        topBefore = SendMessage(list, LB_GETTOPINDEX, 0, 0);
        zrm::driver::click(d.dialog, IDC_DEFAULT_TEXTS);
        selAfter = SendMessage(list, LB_GETCURSEL, 0, 0);
        topAfter = SendMessage(list, LB_GETTOPINDEX, 0, 0);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    RunOfflineProgramming(nullptr);
    g_Start.mode = 0;
    // Puts TxtMode back to 0 in the ini file, whatever the click on the text button left there, so
    // later tests start from a known mode.
    WritePrivateProfileString("ZRCCtrl", "TxtMode", "0", TeskIniFile());
    EXPECT_GT(selBefore, 0);
    EXPECT_EQ(selAfter, selBefore);
    EXPECT_EQ(topAfter, topBefore);
}

// The dialogs are nested: opening the file leads to the functions, these to the parameters, and
// these to the value dialog. Back in the functions, button 3 opens the save dialog; after the
// cancel the open dialog appears once more.
TEST_F(ZrcbOffline, FromAFileThroughTheDialogsToAChangedAndSavedValue) {
    Description27();
    SourceFile();
    g_Start.mode = kModeOffline;
    std::string caption;
    int opened = 0;
    zrm::driver::OnDialog open(IDD_OFFLINEOPEN, [&](const OpenedDialog& d) {
        if (opened++ > 0) {
            // Opened again after the edit, in the list mode chosen last.
            EXPECT_EQ(IsDlgButtonChecked(d.dialog, 701), BST_CHECKED);
            zrm::driver::click(d.dialog, IDCANCEL);
            return;
        }
        zrm::driver::pump();
        zrm::driver::set_field(d.dialog, 201, "source.zrc");
        zrm::driver::click(d.dialog, IDOK);
    });
    std::vector<std::string> groups, settings;
    zrm::driver::OnDialog functions(IDD_OFFLINEFUNCTIONS, [&](const OpenedDialog& d) {
        groups = Lines(GetDlgItem(d.dialog, IDC_LIST));
        zrm::driver::choose(GetDlgItem(d.dialog, IDC_LIST), 1);
        zrm::driver::click(d.dialog, IDOK);
        zrm::driver::click(d.dialog, 3);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog params(IDD_OFFLINEPARAMS, [&](const OpenedDialog& d) {
        settings = Lines(GetDlgItem(d.dialog, IDC_LIST2));
        // The first setting of the group itself after the three of group 15: a 250 of "Thermostat".
        zrm::driver::choose(GetDlgItem(d.dialog, IDC_LIST2), 3);
        zrm::driver::click(d.dialog, IDOK);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    std::string before, after;
    zrm::driver::OnDialog analog(IDD_SETANALOG, [&](const OpenedDialog& d) {
        before = [&] { char b[32] = {}; GetDlgItemText(d.dialog, IDC_NEWVALUE, b, sizeof b); return std::string(b); }();
        // One step up on the scroll bar must change the shown value. The text is read before and
        // after, ahead of the OK that closes the dialog.
        zrm::driver::scroll(GetDlgItem(d.dialog, IDC_SCROLL), SB_CTL, SB_LINEUP);
        after = [&] { char b[32] = {}; GetDlgItemText(d.dialog, IDC_NEWVALUE, b, sizeof b); return std::string(b); }();
        zrm::driver::click(d.dialog, IDOK);
    });
    zrm::driver::OnDialog save(IDD_SAVEFILE, [&](const OpenedDialog& d) {
        char b[80] = {};
        GetWindowText(d.dialog, b, sizeof b);
        caption = b;
        // The name is typed without an extension, yet the file is looked for below as offline.zrc,
        // because the dialog adds it.
        zrm::driver::set_field(d.dialog, 201, "offline");
        zrm::driver::click(d.dialog, IDOK);
    });
    RunOfflineProgramming(nullptr);
    g_Start.mode = 0;
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(caption, "ZRC programming - Save Settings file");
    EXPECT_EQ(groups, (std::vector<std::string>{"Thermostat", "Defrost", "Fans"}));
    ASSERT_GE(settings.size(), 4u);
    // Without this check, a value dialog that never opened would leave both texts empty.
    ASSERT_FALSE(after.empty());
    EXPECT_NE(before, after);
    // The new value is in the description and in the saved file.
    ZRCDES changed{};
    // Finds the edited row again: the first setting of kind 250 in group 2. If there were none,
    // changed would stay zero.
    for (const ZRCDES& d : Rows())
        if (d.iGrp == 2 && d.fAtt == 1 && d.byParType == 250) {
            changed = d;
            break;
        }
    // The dialog shows a rounded text, so the stored real is compared with a tolerance.
    EXPECT_NEAR(changed.Data.flVal, std::strtof(after.c_str(), nullptr), 0.001);
    ZrcParamFile saved;
    ASSERT_EQ(ReadZrcFile(dir_ + "/offline.zrc", &saved), 0);
    const uint8_t* e = FindFileEntry(saved.records.data(), saved.records.size(), changed);
    ASSERT_NE(e, nullptr);
    float f;
    // The value follows the four leading bytes of the entry. Kind 250 is stored lowest byte first
    // and can be copied straight into a float on a little-endian machine.
    std::memcpy(&f, e + 4, 4);
    EXPECT_FLOAT_EQ(f, changed.Data.flVal);
}

}  // namespace

namespace {

// Every kind of setting opened from the offline list and confirmed without a
// change keeps the value the description holds.
TEST_F(ZrcbOffline, ASettingConfirmedUnchangedKeepsItsStoredValue) {
    struct Kind {
        uint8_t type, dec;
        const char* name;
        DesValue value, min, max;
    };
    // The type of the argument selects the member of the union that is filled, so the literals
    // below need their exact types; uint16_t takes the last branch. The union is cleared first,
    // which leaves the high half of a two-byte value 0.
    auto v = [](auto x) {
        DesValue d{};
        if constexpr (std::is_same_v<decltype(x), float>) d.flVal = x;
        else if constexpr (std::is_same_v<decltype(x), int32_t>) d.lVal = x;
        else if constexpr (std::is_same_v<decltype(x), uint32_t>) d.dwVal = x;
        else if constexpr (std::is_same_v<decltype(x), int16_t>) d.iVal = x;
        else d.wVal = x;
        return d;
    };
    // Several values lie where a wrong type would show: 3000000000 is above the largest signed
    // 32-bit number and 54321 above the largest signed 16-bit one. 12.345 with 0 decimals must
    // keep its exact bits whatever the dialog displays. The time 425 is 07:05.
    const std::vector<Kind> kinds = {
        {248, 0, "Switch on", v(uint16_t{1}), v(uint16_t{0}), v(uint16_t{1})},
        {248, 0, "Switch off", v(uint16_t{0}), v(uint16_t{0}), v(uint16_t{1})},
        {246, 0, "Signed long", v(int32_t{-123456}), v(int32_t{-200000}), v(int32_t{200000})},
        {247, 0, "Unsigned long", v(uint32_t{3000000000u}), v(uint32_t{0}), v(uint32_t{4000000000u})},
        {249, 0, "Mode choice", v(int16_t{-1234}), v(int16_t{-2000}), v(int16_t{2000})},
        {252, 0, "Step choice", v(uint16_t{54321}), v(uint16_t{0}), v(uint16_t{60000})},
        {250, 1, "Real one", v(12.5f), v(-50.0f), v(50.0f)},
        {250, 2, "Real two", v(3.25f), v(-50.0f), v(50.0f)},
        {250, 0, "Real plain", v(12.345f), v(-50.0f), v(50.0f)},
        {253, 2, "Second real", v(-7.75f), v(-50.0f), v(50.0f)},
        {251, 0, "Time of day", v(uint16_t{425}), v(uint16_t{0}), v(uint16_t{1439})},
    };
    for (size_t i = 0; i < kinds.size(); ++i) {
        // The parameter number is the index in kinds, which the check at the end uses to find the
        // expected value.
        ZRCDES d = Row(kId, 1, 1, 0, static_cast<int16_t>(i), kinds[i].type, 1, kinds[i].name, "Thermostat");
        Put(d.szZRCId, kId);
        d.fDec = kinds[i].dec;
        d.Data = kinds[i].value;
        d.Min = kinds[i].min;
        d.Max = kinds[i].max;
        Description(d);
    }
    std::memcpy(g_Unit.szDesId, kId, 14);
    std::vector<std::string> opened;
    // One handler serves the three value dialogs. It changes nothing, notes the title so that the
    // openings can be counted, and presses OK.
    auto confirm = [&](const OpenedDialog& d) {
        char title[64] = {};
        GetWindowText(d.dialog, title, sizeof title);
        opened.push_back(title);
        zrm::driver::click(d.dialog, IDOK);
    };
    zrm::driver::OnDialog analog(IDD_SETANALOG, confirm), boolean(IDD_SETBOOL, confirm), time(IDD_SETTIME, confirm);
    std::vector<std::string> before, after;
    zrm::driver::OnDialog params(IDD_OFFLINEPARAMS, [&](const OpenedDialog& d) {
        HWND list = GetDlgItem(d.dialog, IDC_LIST2);
        // The lines are kept as texts to compare the display before and after. Each OK in the loop
        // opens the value dialog of one setting and returns when that dialog has closed.
        before = Lines(list);
        for (size_t i = 0; i < before.size(); ++i) {
            zrm::driver::choose(list, static_cast<int>(i));
            zrm::driver::click(d.dialog, IDOK);
        }
        after = Lines(list);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    zrm::driver::OnDialog functions(IDD_OFFLINEFUNCTIONS, [&](const OpenedDialog& d) {
        zrm::driver::choose(GetDlgItem(d.dialog, IDC_LIST), 0);
        zrm::driver::click(d.dialog, IDOK);
        zrm::driver::click(d.dialog, IDCANCEL);
    });
    // The functions dialog is opened directly with the id in g_Unit, so no parameter file takes
    // part in this test.
    DialogBoxParam(g_Instance, MAKEINTRESOURCE(IDD_OFFLINEFUNCTIONS), nullptr, ZRCB051ZRCFctProgProc, 0);
    // Exactly one dialog must have opened for each setting. A refused value would show up in the
    // message boxes, so these are printed on failure.
    ASSERT_EQ(opened.size(), kinds.size()) << testing::PrintToString(boxes_);
    EXPECT_EQ(after, before);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), kinds.size());
    for (const ZRCDES& d : rows) {
        const Kind& k = kinds[static_cast<size_t>(d.iParNo)];
        // The width is that of the value in memory. Kind 253 counts as wide, since it is a
        // four-byte real here although a file stores it in two bytes.
        const bool wide = k.type == 246 || k.type == 247 || k.type == 250 || k.type == 253;
        if (wide) EXPECT_EQ(+d.Data.dwVal, +k.value.dwVal) << k.name;
        else EXPECT_EQ(+d.Data.wVal, +k.value.wVal) << k.name;  // two-byte values fill the low half only
    }
}

}  // namespace
