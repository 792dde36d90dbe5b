// Saved views: stored under a name from the lists dialog, chosen again, and
// used by the alarm list.
#include "AlviewFixture.h"

#include "commctrl.h"
#include "zrplatform/dialog_driver.h"

namespace {

using avtest::WaitFor;
namespace drv = zrm::driver;

class Views : public avtest::Alview {
protected:
    static int Rows(HWND d) { return static_cast<int>(SendDlgItemMessage(d, 14, LVM_GETITEMCOUNT, 0, 0)); }
    static std::string Cell(HWND d, int row, int col) {
        char buf[64] = {};
        LVITEM lv{};
        lv.iSubItem = col;
        lv.pszText = buf;
        lv.cchTextMax = sizeof buf;
        SendDlgItemMessage(d, 14, LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&lv));
        return buf;
    }
    static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != 0; }
};

// From an empty table: the current settings saved under a name with a
// leading blank and a quote, the overwrite question answered No (the save
// dialog stays, nothing overwritten), the view chosen again, and the alarm list read with it.
TEST_F(Views, SavedChosenAndUsedAgain) {
    AddAlarms(4, 2);  // occurrences 0 and 2 cancelled
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    CAlarmHistoryDlg* h = History();
    ASSERT_EQ(h->list.GetItemCount(), 4);

    LISTKRIT settings = h->views.GetCriteria(0);
    settings.bActiveAlarms = 1;
    bool okWithBlanks = true, okWithName = false, secondSaveStayed = false;
    int emptyRows = -1;
    bool choiceDisabled = false;
    std::vector<std::string> row;
    drv::OnDialog save(IDD_VIEW_SAVE, [&](const drv::OpenedDialog& d) {
        if (save.count() == 1) {
            drv::set_field(d.dialog, 225, "   ");
            okWithBlanks = Enabled(d.dialog, IDOK);
            drv::set_field(d.dialog, 225, " O'Neil\\1");
            okWithName = Enabled(d.dialog, IDOK);
            drv::set_field(d.dialog, 226, "Active alarms only");
            drv::click(d.dialog, IDOK);
        } else {
            // The same name again: the overwrite question, answered No.
            zrm::ScopedMessageBoxHandler no([this](const zrm::MessageBoxRequest& r) {
                boxes.push_back(r.text);
                return IDNO;
            });
            drv::set_field(d.dialog, 225, " O'Neil\\1");
            drv::click(d.dialog, IDOK);
            drv::pump();
            secondSaveStayed = IsWindowVisible(d.dialog) != 0;
            drv::click(d.dialog, IDCANCEL);
        }
    });
    drv::OnDialog lists(IDD_VIEW_LISTS, [&](const drv::OpenedDialog& d) {
        emptyRows = Rows(d.dialog);
        choiceDisabled = !Enabled(d.dialog, IDOK) && !Enabled(d.dialog, 218);
        drv::click(d.dialog, 217);
        drv::click(d.dialog, 217);
        row = {Cell(d.dialog, 0, 0), Cell(d.dialog, 0, 1)};
        drv::click_item(GetDlgItem(d.dialog, 14), 0);
        drv::click(d.dialog, IDOK);
    });
    LISTKRIT chosen = settings;
    std::memset(chosen.Navn, 0, sizeof chosen.Navn);
    EXPECT_EQ(RunViewListsDlg(h->hwnd, &chosen), IDOK);
    EXPECT_EQ(emptyRows, 0);
    EXPECT_TRUE(choiceDisabled);
    EXPECT_FALSE(okWithBlanks);
    EXPECT_TRUE(okWithName);
    EXPECT_TRUE(secondSaveStayed);
    EXPECT_EQ(boxes, std::vector<std::string>{"Another list already has this name. Do you want to overwrite."});
    EXPECT_EQ(row, (std::vector<std::string>{" O'Neil\\1", "Active alarms only"}));
    EXPECT_EQ(db().rows("SELECT Navn, Titel, bActiveAlarms FROM LISTKRIT"),
              (std::vector<std::vector<std::string>>{{" O'Neil\\1", "Active alarms only", "1"}}));
    EXPECT_STREQ(chosen.Navn, " O'Neil\\1");
    EXPECT_EQ(chosen.bActiveAlarms, 1);

    // Used again: the list shows the alarms still active.
    h->views.UseView(chosen);
    ConfirmViews(h);
    avtest::Serve(50);
    ASSERT_TRUE(Read(&Av().historyDlg));
    EXPECT_EQ(h->list.GetItemCount(), 2);
    for (int i = 0; i < h->list.GetItemCount(); ++i)
        EXPECT_EQ(h->list.GetItemFlags(i) & (ITEM_ACTIVE | ITEM_CANCELLED), ITEM_ACTIVE) << i;
}

// A view deleted after its question is gone from the list and the table.
TEST_F(Views, DeletedAfterTheQuestion) {
    LISTKRIT v{};
    std::strcpy(v.Navn, "Night");
    std::strcpy(v.Titel, "Night shift");
    ASSERT_EQ(DbOpenC("LISTKRIT", 0), 0);
    ASSERT_EQ(DbInsertC("LISTKRIT", 0, &v, sizeof v), 0);
    Start("ALARMLIST");
    ASSERT_TRUE(Read(&Av().historyDlg));
    zrm::ScopedMessageBoxHandler yes([this](const zrm::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDYES;
    });
    int before = 0, after = 0;
    drv::OnDialog lists(IDD_VIEW_LISTS, [&](const drv::OpenedDialog& d) {
        before = Rows(d.dialog);
        drv::click_item(GetDlgItem(d.dialog, 14), 0);
        drv::click(d.dialog, 218);
        after = Rows(d.dialog);
        drv::click(d.dialog, IDCANCEL);
    });
    LISTKRIT k{};
    EXPECT_EQ(RunViewListsDlg(History()->hwnd, &k), IDCANCEL);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to delete this Report View"});
    EXPECT_EQ(db().rows("SELECT COUNT(*) FROM LISTKRIT")[0][0], "0");
}

}  // namespace
