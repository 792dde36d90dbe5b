// Pictures made, saved, opened and followed in the editor's frame: the
// toolbox's lists and placement, the save's difference and its one
// transaction, the overview's list and tree, the links with the back list,
// and the starts of other programs with the main menu's hand-off.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "FixedText.h"
#include "GlobalStruct.h"
#include "MainFrm.h"
#include "NETCNF.h"
#include "Overview.h"
#include "PictureHelpers.h"
#include "PictureRecords.h"
#include "PictureRows.h"
#include "SaveDlg.h"
#include "ServiceMessage.h"
#include "Toolbox.h"
#include "VuvudDbTest.h"
#include "zrplatform/dialog_driver.h"

namespace {

namespace drv = zrm::driver;

// What a placed object is, as compared before a save and after the reload.
struct Placed {
    std::string adr, type, appl, title;
    int x, y, ref;
    bool operator==(const Placed&) const = default;
};

std::vector<Placed> PlacedObjects(CZrcObject& p) {
    std::vector<Placed> out;
    APPLKEY k{};
    p.GetNextParmCoord(&k, 0);
    std::strcpy(k.szSysAdr, "255:255");
    while (p.GetNextParmCoord(&k, 0)) {
        char title[64] = {}, name[64] = {};
        int ref = 0;
        p.GetParmCoordTitle(&k, title);
        p.GetVuvudRef(&k, &ref, name);
        out.push_back({zrfixed::Text(k.szSysAdr), zrfixed::Text(k.szZRCId), zrfixed::Text(k.szZrcAppl), title, k.wVuvudX,
                       k.wVuvudY, ref});
        std::strcpy(k.szSysAdr, "255:255");
    }
    APPLKEY rewind{};
    p.GetNextParmCoord(&rewind, 0);
    std::sort(out.begin(), out.end(), [](const Placed& a, const Placed& b) { return a.adr < b.adr; });
    return out;
}

// The tree as "network: child, child" lines.
std::vector<std::string> TreeLines(CVuvudObjOverviewTree& t) {
    HWND tree = t.m_hWnd;
    auto TreeText = [&](HWND, HTREEITEM item) { return t.ItemText(item); };
    std::vector<std::string> out;
    for (HTREEITEM n = TreeView_GetRoot(tree); n; n = TreeView_GetNextSibling(tree, n)) {
        std::string line = TreeText(tree, n) + ":";
        for (HTREEITEM c = TreeView_GetChild(tree, n); c; c = TreeView_GetNextSibling(tree, c))
            line += " [" + TreeText(tree, c) + "]";
        out.push_back(line);
    }
    return out;
}

HTREEITEM TreeChild(CVuvudObjOverviewTree& t, const std::string& text) {
    HWND tree = t.m_hWnd;
    auto TreeText = [&](HWND, HTREEITEM item) { return t.ItemText(item); };
    for (HTREEITEM n = TreeView_GetRoot(tree); n; n = TreeView_GetNextSibling(tree, n))
        for (HTREEITEM c = TreeView_GetChild(tree, n); c; c = TreeView_GetNextSibling(tree, c))
            if (TreeText(tree, c) == text) return c;
    return nullptr;
}

class Pictures : public VuvudDbTest {
protected:
    std::string TeskIni() const override {
        return "[Vuvud]\r\nDeviceType=0\r\nPlantCommMode=2\r\nOfflineProg=0\r\nListView=0\r\nSnapGrid=0,700,560\r\n" +
               extraIni + "[Install]\r\nZRPictureDir=" + pics + "\r\nDefaultDir=" + session().root() + "/zrm\r\n";
    }
    void SetUp() override {
        VuvudDbTest::SetUp();
        std::filesystem::create_directories(zrm::map_path(pics));
        ASSERT_TRUE(db().exec("DELETE FROM NETCNF"));
        ASSERT_EQ(DbOpen("NETCNF", 0, 0), 0);
        Unit("001:125", "Hall A", "", 33);
        Unit("001:002", "Cooler 1", "EKC.202", 32);
        Unit("001:003", "Cooler 2", "EKC.300", 32);
        Unit("003:125", "Hall C", "", 33);
        Unit("003:001", "Freezer", "EKC.202", 32);
        for (ZRCOBJ v : {ValueView("EKC.202", "appl1", 7, 0, 0), ValueView("EKC.300", "appl2", 7, 0, 0)})
            ASSERT_EQ(DbInsert("ZRCOBJ", 0, &v, sizeof v, 0), 0);
        Head(7, "Target", "Compressors");
        MIMICOBJ r = Row(7, "001:002", "EKC.202", "appl1", 40, 40);
        ASSERT_EQ(InsertRow(r), 0);
        dummy = CreateWindowEx(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        if (frame && IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        if (dummy) DestroyWindow(dummy);
        drv::pump();
        std::filesystem::remove_all(zrm::map_path(pics));
        VuvudDbTest::TearDown();
    }
    void Unit(const char* adr, const char* name, const char* type, int16_t kind) {
        NETCNF u{};
        Put(u.szSysAdr, adr);
        Put(u.szIdCode, name);
        Put(u.szZRCId, type);
        u.iUSType = kind;
        ASSERT_EQ(DbInsert("NETCNF", 0, &u, sizeof u, 0), 0);
    }
    void Head(uint16_t id, const char* name, const char* title, uint16_t version = 1, uint8_t family = 0) {
        MIMICOBJ h{};
        h.wVuvudObjectId = id;
        Put(h.mobd.szVuvudName, name);
        Put(h.mobd.szVuvudTitle, title);
        h.mobd.wObjVerNo = version;
        h.byReserved1 = family;
        ASSERT_EQ(InsertRow(h), 0);
    }
    // The editor's frame with its overview and toolbox; the collector sees a dispatcher.
    void Build(int mode = 1) {
        frame = new CMainFrame;
        ASSERT_TRUE(frame->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr, nullptr));
        frame->ShowWindow(SW_SHOW);
        frame->m_nMode = mode;
        frame->m_bPictureDialogs = true;
        frame->SendMessage(WM_VUVUD_BUILD);
        ASSERT_TRUE(frame->m_bBarBuilt);
        ASSERT_NE(frame->m_pOverview, nullptr);
        frame->m_collector.m_hDispatcher = dummy;
        drv::pump();
    }
    bool Until(const std::function<bool()>& done, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) {
            drv::pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    CEditVuvudObjToolbox& Toolbox() { return *frame->m_pToolbox; }
    HWND ToolItem(int id) { return GetDlgItem(frame->m_pToolbox->m_hWnd, id); }
    HWND Overview() { return frame->m_pOverview->m_hWnd; }
    CVuvudObjOverviewTree& Tree() { return frame->m_pOverview->m_tree; }
    std::vector<std::string> Entries(int id) {
        std::vector<std::string> out;
        HWND c = ToolItem(id);
        const int n = static_cast<int>(SendMessage(c, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char buf[128] = {};
            SendMessage(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            out.push_back(buf);
        }
        return out;
    }
    void ClickView(CPoint p) {
        frame->m_view.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        frame->m_view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        drv::pump();
    }
    bool Bar(int id) { return drv::click(frame->m_bar.m_hWnd, id); }
    // Saves through the dialog with the name and title given, pressing `button`.
    void Save(const std::string& name, const std::string& title, int button = 1) {
        drv::OnDialog save(133, [&](const drv::OpenedDialog& d) {
            drv::set_field(d.dialog, 49, name);
            drv::set_field(d.dialog, 50, title);
            drv::click(d.dialog, button);
        });
        ASSERT_TRUE(Bar(15));
        ASSERT_EQ(save.count(), 1);
        drv::pump();
    }
    std::vector<MIMICOBJ> StoredObjects(uint16_t id) {
        std::vector<MIMICOBJ> rows;
        EXPECT_EQ(ReadObjectRows(id, rows), 0);
        return rows;
    }
    // Picture 3 stored with two objects and opened in the editor.
    void OpenStored() {
        Head(3, "Stored", "Two objects");
        for (MIMICOBJ r : {Row(3, "001:002", "EKC.202", "appl1", 10, 20), Row(3, "001:003", "EKC.300", "appl2", 100, 120)})
            ASSERT_EQ(InsertRow(r), 0);
        Build();
        frame->PostMessage(WM_VUVUD_SHOW_PICTURE, 3);
        ASSERT_TRUE(Until([&] { return frame->m_nPicture == 3; }));
    }
    // The dialog's steps of a save pressed with `button`; -1 when it did not save.
    int SaveSteps(const std::string& name, int button = 1, std::function<void()> whileOpen = {}) {
        CSaveVuvudObjectDlg dlg(frame, frame->Overview());
        drv::OnDialog on(133, [&](const drv::OpenedDialog& d) {
            drv::set_field(d.dialog, 49, name);
            drv::click(d.dialog, button);
            if (whileOpen) whileOpen();
            if (IsWindowVisible(d.dialog)) drv::click(d.dialog, 2);
        });
        return dlg.DoModal() == IDOK ? dlg.m_nLastSteps : -1;
    }
    APPLKEY KeyAt(int x, int y) {
        for (const APPLKEY& k : PlacedKeys(*frame->m_pPicture))
            if (k.wVuvudX == x && k.wVuvudY == y) return k;
        ADD_FAILURE() << "no object at " << x << "," << y;
        return {};
    }
    std::string extraIni;
    const std::string pics = "c:\\vuvudnav" + std::to_string(getpid()) + "\\";
    CMainFrame* frame = nullptr;
    HWND dummy = nullptr;
    Boxes boxes;
};

// A new picture built with the toolbox, saved, reopened equal, followed by
// its link and back, and shown in the overview's tree under its network.
TEST_F(Pictures, ANewPictureIsBuiltSavedReopenedAndFollowed) {
    Build();
    ASSERT_TRUE(IsWindowVisible(Overview()));
    // New: the smallest free id, named "Untitled 1".
    ASSERT_TRUE(drv::click(Overview(), 24));
    ASSERT_TRUE(Until([&] { return IsWindowVisible(frame->m_view.m_hWnd) != FALSE; }));
    EXPECT_EQ(frame->m_nPicture, 1);
    EXPECT_EQ(frame->m_pictureName, "Untitled 1");
    EXPECT_FALSE(IsWindowVisible(Overview()));
    EXPECT_TRUE(IsWindowVisible(frame->m_pToolbox->m_hWnd));
    EXPECT_EQ(Entries(53), (std::vector<std::string>{"*** None ***", " 001 Hall A", " 003 Hall C"}));

    // The first object: network 001, unit 002 (its type comes with it), application appl1.
    ASSERT_TRUE(drv::choose(ToolItem(53), " 001 Hall A"));
    EXPECT_EQ(Entries(54), (std::vector<std::string>{"*** None ***", " 002 Cooler 1", " 003 Cooler 2"}));
    ASSERT_TRUE(drv::choose(ToolItem(54), " 002 Cooler 1"));
    char type[32] = {};
    GetDlgItemText(frame->m_pToolbox->m_hWnd, 55, type, sizeof type);
    EXPECT_STREQ(type, "EKC.202");
    ASSERT_TRUE(drv::choose(ToolItem(56), "appl1"));
    ClickView(CPoint(50, 60));
    // The second: unit 003 with appl2, a link to "Target" and a title.
    ASSERT_TRUE(drv::choose(ToolItem(54), " 003 Cooler 2"));
    ASSERT_TRUE(drv::choose(ToolItem(56), "appl2"));
    ASSERT_TRUE(drv::choose(ToolItem(57), "Target"));
    drv::set_field(frame->m_pToolbox->m_hWnd, 49, "To compressors");
    ClickView(CPoint(220, 140));
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
    const std::vector<Placed> built = PlacedObjects(*frame->m_pPicture);
    ASSERT_EQ(built, (std::vector<Placed>{{"001:002", "EKC.202", "appl1", "", 50, 60, 0},
                                          {"001:003", "EKC.300", "appl2", "To compressors", 220, 140, 7}}));
    EXPECT_TRUE(frame->m_bPictureChanged);

    // Saved: the head and both rows.
    Save("Plant", "Hall overview");
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
    MIMICOBJ head{};
    ASSERT_EQ(ReadHead(1, head), 0);
    EXPECT_STREQ(head.mobd.szVuvudName, "Plant");
    EXPECT_STREQ(head.mobd.szVuvudTitle, "Hall overview");
    EXPECT_EQ(head.mobd.wObjVerNo, 1);
    const std::vector<MIMICOBJ> rows = StoredObjects(1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].moad.byObjectRefType, 0);
    EXPECT_EQ(rows[1].moad.u.wVuvudObjectId, 7);
    EXPECT_STREQ(rows[1].moad.szApplTitle, "To compressors");
    EXPECT_FALSE(frame->m_bPictureChanged);
    EXPECT_NE(frame->m_pToolbox->m_hWnd, nullptr);
    EXPECT_NE(std::find(Entries(57).begin(), Entries(57).end(), "Plant"), Entries(57).end());

    // Closed and opened again from the tree: the same objects.
    ASSERT_TRUE(Bar(2));
    ASSERT_TRUE(Until([&] { return IsWindowVisible(Overview()) != FALSE; }));
    EXPECT_TRUE(frame->m_pPicture->IsEmpty());
    ASSERT_EQ(TreeLines(Tree()),
              (std::vector<std::string>{"001   Hall A: [Plant - Hall overview] [Target - Compressors]"}));
    HTREEITEM plant = TreeChild(Tree(), "Plant - Hall overview");
    ASSERT_TRUE(drv::click_tree_item(Tree().m_hWnd, plant));
    ASSERT_TRUE(drv::click(Overview(), 1));
    ASSERT_TRUE(Until([&] { return IsWindowVisible(frame->m_view.m_hWnd) != FALSE; }));
    EXPECT_EQ(frame->m_nPicture, 1);
    EXPECT_EQ(frame->m_pictureName, "Plant");
    EXPECT_EQ(PlacedObjects(*frame->m_pPicture), built);

    // Browse, live values (simulated), the link followed and back again.
    ASSERT_TRUE(Bar(11));
    ASSERT_TRUE(Bar(14));
    ASSERT_TRUE(Until([&] { return frame->m_bLiveValues; }));
    frame->m_view.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(222, 142));
    ASSERT_TRUE(Until([&] { return frame->m_nPicture == 7 && frame->m_bLiveValues; }));
    EXPECT_EQ(frame->m_pictureName, "Target");
    EXPECT_EQ(frame->m_BackList, (std::vector<int16_t>{1}));
    EXPECT_EQ(PlacedObjects(*frame->m_pPicture).size(), 1u);
    ASSERT_TRUE(Bar(12));
    ASSERT_TRUE(Until([&] { return frame->m_nPicture == 1 && frame->m_bLiveValues; }));
    EXPECT_TRUE(frame->m_BackList.empty());
    EXPECT_EQ(PlacedObjects(*frame->m_pPicture), built);
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

// ---- saving ----

TEST_F(Pictures, SaveOnlyTheDifferenceIsWritten) {
    OpenStored();
    // Unchanged: nothing to write.
    EXPECT_EQ(SaveSteps("Stored"), 0);
    // A title: one update of that row.
    APPLKEY second = KeyAt(100, 120);
    frame->m_pPicture->SetParmCoordTitle(&second, "Cold room");
    EXPECT_EQ(SaveSteps("Stored"), 1);
    std::vector<MIMICOBJ> rows = StoredObjects(3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[1].moad.szApplTitle, "Cold room");
    // Moved: the old key deleted, the new one inserted.
    APPLKEY first = KeyAt(10, 20);
    frame->m_pPicture->DeleteParmCoord(&first, nullptr);
    MimicObject moved{};
    moved.apk = first;
    moved.apk.wVuvudX = 30;
    ASSERT_TRUE(frame->m_view.PlaceObject(moved));
    EXPECT_EQ(SaveSteps("Stored"), 2);
    rows = StoredObjects(3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].moad.apk.wVuvudX, 30);
    // A new name: the head only; the overview and the caption follow.
    EXPECT_EQ(SaveSteps("Renamed"), 1);
    std::string name;
    ASSERT_TRUE(frame->Overview()->GetPictureInfo(3, &name, nullptr, nullptr, nullptr));
    EXPECT_EQ(name, "Renamed");
    char caption[128] = {};
    GetWindowText(frame->m_hWnd, caption, sizeof caption);
    EXPECT_NE(std::string(caption).find("Renamed"), std::string::npos) << caption;
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

TEST_F(Pictures, SaveNamesOfOtherPicturesAreRefusedOrReplacedBySaveAs) {
    OpenStored();
    // Save with the name of picture 7: refused, nothing written.
    EXPECT_EQ(SaveSteps("Target"), -1);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Information: Name already used by another Vuvud object.");
    EXPECT_EQ(StoredObjects(7).size(), 1u);
    // Save As with that name and Yes: picture 7 now holds this picture's objects.
    boxes.seen.clear();
    // The head, the object picture 7 had (deleted) and this picture's two.
    EXPECT_EQ(SaveSteps("Target", 51), 4);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Information: Do you want to replace the existing mimic object\n'Target'.");
    EXPECT_EQ(frame->m_nPicture, 7);
    const std::vector<MIMICOBJ> rows = StoredObjects(7);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].moad.apk.wVuvudX, 10);
    EXPECT_EQ(rows[1].moad.apk.wVuvudX, 100);
    EXPECT_EQ(StoredObjects(3).size(), 2u);  // the picture it came from stays
}

TEST_F(Pictures, SaveAFailedStepLeavesThePictureAsItWas) {
    OpenStored();
    ASSERT_TRUE(db().exec("ALTER TABLE MIMICOBJ ADD CONSTRAINT refuse_title CHECK (moad_szApplTitle <> 'refused')"))
        << db().error();
    // A delete, then an insert that the server refuses.
    APPLKEY first = KeyAt(10, 20);
    frame->m_pPicture->DeleteParmCoord(&first, nullptr);
    MimicObject part{};
    part.apk = first;
    part.apk.wVuvudX = 60;
    Put(part.szApplTitle, "refused");
    ASSERT_TRUE(frame->m_view.PlaceObject(part));
    frame->m_bPictureChanged = true;
    bool openAfterFailure = false;
    EXPECT_EQ(SaveSteps("Stored", 1, [&] { openAfterFailure = drv::find_dialog(133) != nullptr; }), -1);
    EXPECT_TRUE(openAfterFailure);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].rfind("Error: Error on database 'MIMICOBJ'", 0), 0u) << boxes.seen[0];
    // The deleted row is back: nothing of the save stayed.
    const std::vector<MIMICOBJ> rows = StoredObjects(3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].moad.apk.wVuvudX, 10);
    EXPECT_TRUE(frame->m_bPictureChanged);
}

TEST_F(Pictures, SaveRowsStoredTwiceAreSavedAsOne) {
    OpenStored();
    // An archive may hold a row twice: the save keeps one row of the object.
    MIMICOBJ twice = Row(3, "001:002", "EKC.202", "appl1", 10, 20);
    ASSERT_EQ(InsertRow(twice), 0);
    twice = Row(3, "001:003", "EKC.300", "appl2", 100, 120);
    ASSERT_EQ(InsertRow(twice), 0);
    APPLKEY second = KeyAt(100, 120);
    frame->m_pPicture->DeleteParmCoord(&second, nullptr);
    EXPECT_EQ(SaveSteps("Stored"), 3);  // one delete per key gone, the kept object rewritten once
    const std::vector<MIMICOBJ> rows = StoredObjects(3);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].moad.apk.wVuvudX, 10);
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

}  // namespace
