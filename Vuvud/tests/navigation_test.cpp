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
#include "TestBitmaps.h"
#include "ServiceMessage.h"
#include "Toolbox.h"
#include "VuvudDbTest.h"
#include "zrtest/db_fault.h"
#include "zrtest/program_harness.h"
#include "zrplatform/commdlg.h"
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
    // The [Vuvud] defaults of the tests; a key that `extraIni` names is left to it.
    std::string TeskIni() const override {
        std::string vuvud = "[Vuvud]\r\n";
        for (const char* line : {"DeviceType=0", "PlantCommMode=2", "OfflineProg=0", "ListView=0", "SnapGrid=0,700,560"}) {
            const std::string key = std::string(line).substr(0, std::string(line).find('=') + 1);
            if (extraIni.find(key) == std::string::npos) vuvud += std::string(line) + "\r\n";
        }
        return vuvud + extraIni + "[Install]\r\nZRPictureDir=" + pics + "\r\nDefaultDir=" + session().root() + "/zrm\r\n";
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
        // The frame deletes itself when its window goes: only a window still
        // there says the object is.
        if (frameWnd && IsWindow(frameWnd)) frame->DestroyWindow();
        if (dummy) DestroyWindow(dummy);
        drv::pump();
        std::filesystem::remove_all(zrm::map_path(pics));
        VuvudDbTest::TearDown();
    }
    static NETCNF UnitOf(const char* adr, const char* name, const char* type, int16_t kind) {
        NETCNF u{};
        Put(u.szSysAdr, adr);
        Put(u.szIdCode, name);
        Put(u.szZRCId, type);
        u.iUSType = kind;
        return u;
    }
    void Unit(const char* adr, const char* name, const char* type, int16_t kind) {
        NETCNF u = UnitOf(adr, name, type, kind);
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
    // TESK.INI written again with further keys.
    void Settings(const std::string& extra) {
        extraIni = extra;
        std::ofstream(program_file("TESK.INI")) << "[Systeminfo]\r\nZRServerMode=0\r\n" << TeskIni();
    }
    // A picture's head and object rows.
    void Store(uint16_t id, const char* name, const char* title, std::initializer_list<MIMICOBJ> rows) {
        Head(id, name, title);
        for (MIMICOBJ r : rows) ASSERT_EQ(InsertRow(r), 0);
    }
    // The editor's frame with its overview and toolbox; the collector sees a dispatcher.
    void Build(int mode = 1) {
        frame = new CMainFrame;
        ASSERT_TRUE(frame->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr, nullptr));
        frameWnd = frame->m_hWnd;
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
        Store(3, "Stored", "Two objects", {Row(3, "001:002", "EKC.202", "appl1", 10, 20), Row(3, "001:003", "EKC.300", "appl2", 100, 120)});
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
    // The object at 10,20 taken away and placed again at 60,20 under a new
    // title: a delete and an insert for the next save.
    void MoveFirstObject(const char* title) {
        APPLKEY first = KeyAt(10, 20);
        frame->m_pPicture->DeleteParmCoord(&first, nullptr);
        MimicObject part{};
        part.apk = first;
        part.apk.wVuvudX = 60;
        Put(part.szApplTitle, title);
        ASSERT_TRUE(frame->m_view.PlaceObject(part));
        frame->m_bPictureChanged = true;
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
    HWND frameWnd = nullptr;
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
    EXPECT_EQ(+head.mobd.wObjVerNo, 1);
    const std::vector<MIMICOBJ> rows = StoredObjects(1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].moad.byObjectRefType, 0);
    EXPECT_EQ(+rows[1].moad.u.wVuvudObjectId, 7);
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
    // Save As with the picture's own name saves in place, unasked.
    APPLKEY second = KeyAt(100, 120);
    frame->m_pPicture->SetParmCoordTitle(&second, "Cold room");
    EXPECT_EQ(SaveSteps("Stored", 51), 1);
    EXPECT_EQ(frame->m_nPicture, 3);
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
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
    MoveFirstObject("refused");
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

// The connection of the save goes between two of its statements (after the
// head's update, at the progress step that follows it): the statements after
// it would connect again and run on their own. The save fails and says so,
// and the picture stays as it was stored.
namespace {
std::function<void()> g_onStep;
WNDPROC g_progressProc = nullptr;
LRESULT CALLBACK StepWatch(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == PBM_STEPIT && g_onStep) {
        auto once = std::move(g_onStep);
        g_onStep = nullptr;
        once();
    }
    return CallWindowProc(g_progressProc, h, msg, w, l);
}
}  // namespace

TEST_F(Pictures, SaveSplitByANewConnectionFailsAndKeepsThePicture) {
    OpenStored();
    MoveFirstObject("moved");
    // The connection the picture table runs on.
    CMySQLMIMICOBJ* table = CMySQLMIMICOBJ::Existing();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->ExecuteSelect("MIMICOBJ", "SELECT CONNECTION_ID()", 11), 0);
    DbRow idRow = table->FetchNextRow(11);
    ASSERT_NE(idRow, nullptr);
    const std::string id = idRow[0];
    // Every progress bar made from here on watches its steps.
    HWND probe = CreateWindowEx(0, PROGRESS_CLASS, "", WS_CHILD, 0, 0, 10, 10, frameWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(probe, nullptr);
    g_progressProc = reinterpret_cast<WNDPROC>(SetClassLongPtr(probe, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(StepWatch)));
    zrtest::DbFault fault(server());
    bool killed = false;
    g_onStep = [&] { killed = fault.kill_connection(id); };
    const int steps = SaveSteps("Renamed", 1);
    SetClassLongPtr(probe, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_progressProc));
    DestroyWindow(probe);
    g_onStep = nullptr;
    ASSERT_TRUE(killed) << fault.error();
    EXPECT_EQ(steps, -1);
    ASSERT_FALSE(boxes.seen.empty()) << "the failure is said";
    EXPECT_NE(boxes.seen[0].find("MIMICOBJ"), std::string::npos) << boxes.seen[0];
    // Nothing of the save stayed: the head's name and both objects as stored.
    MIMICOBJ head{};
    ASSERT_EQ(ReadHead(3, head), 0);
    EXPECT_STREQ(head.mobd.szVuvudName, "Stored");
    const std::vector<MIMICOBJ> rows = StoredObjects(3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].moad.apk.wVuvudX, 10);
    EXPECT_EQ(rows[1].moad.apk.wVuvudX, 100);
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

// ---- the overview ----

TEST_F(Pictures, OverviewEntriesIdsAndNames) {
    Build();
    CVuvudObjOverviewDlg& dlg = *frame->m_pOverview;
    for (CVuvudObjOverviewIF* o : {static_cast<CVuvudObjOverviewIF*>(&dlg.m_list), static_cast<CVuvudObjOverviewIF*>(&dlg.m_tree)}) {
        o->RemoveAll();
        char head[81] = "First";
        EXPECT_EQ(o->AddPicture(2000, head), 0);  // an id above 1999 never blocks a new one
        EXPECT_EQ(o->AddPicture(1, head), 0);
        char other[81] = "Second";
        EXPECT_EQ(o->AddPicture(1, other), -2);
        std::string name;
        ASSERT_TRUE(o->GetPictureInfo(1, &name, nullptr, nullptr, nullptr));
        EXPECT_EQ(name, "First");
        EXPECT_EQ(o->NewPictureId(), 2);
        EXPECT_EQ(o->FindByName("First"), 1);
        EXPECT_EQ(o->FindByName("first"), 0);
        EXPECT_TRUE(o->RemovePicture(1));
        EXPECT_FALSE(o->RemovePicture(1));
        EXPECT_FALSE(o->UpdatePicture(1, "x", nullptr, nullptr, false));
    }
    // Every id from 1 to 1999 in use: none is left.
    dlg.m_list.RemoveAll();
    char head[81] = "P";
    for (uint16_t id = 1; id < 2000; ++id) ASSERT_EQ(dlg.m_list.AddPicture(id, head), 0);
    EXPECT_EQ(dlg.m_list.NewPictureId(), 0);
}

TEST_F(Pictures, OverviewTreeGroupsPicturesByNetworkAndMarksTheStartPicture) {
    Store(2, "Both", "Two halls", {Row(2, "001:002", "EKC.202", "appl1", 10, 10), Row(2, "003:001", "EKC.202", "appl1", 60, 10)});
    Store(4, "Texts", "Only texts", {Row(4, "255:255", "Text object", "Text object", 10, 10)});
    Store(5, "Empty", "No objects", {});
    Settings("StartPicture=2\r\n");
    Build();
    CVuvudObjOverviewTree& tree = frame->m_pOverview->m_tree;
    // Sorted as the window system sorts: the marks' symbols before the digits.
    EXPECT_EQ(TreeLines(tree), (std::vector<std::string>{"***   Reference only: [Texts - Only texts]",
                                                          "???   Unknown network: [Empty - No objects]",
                                                          "001   Hall A: [Both - Two halls] [Target - Compressors]",
                                                          "003   Hall C: [Both - Two halls]"}));
    // The start picture: its two entries checked, their networks marked.
    EXPECT_EQ(tree.GetStartPicture(), 2);
    for (HTREEITEM c : tree.ChildrenOf(2)) EXPECT_EQ(tree.StateImage(c), 2);
    for (HTREEITEM n = TreeView_GetRoot(tree.m_hWnd); n; n = TreeView_GetNextSibling(tree.m_hWnd, n))
        EXPECT_EQ(tree.StateImage(n), tree.ItemText(n).rfind("00", 0) == 0 ? 4 : 3) << tree.ItemText(n);
    // Unchecked by the space bar: no start picture.
    TreeView_SelectItem(tree.m_hWnd, tree.ChildrenOf(2)[0]);
    NMTVKEYDOWN key{};
    key.hdr.hwndFrom = tree.m_hWnd;
    key.hdr.idFrom = 89;
    key.hdr.code = TVN_KEYDOWN;
    key.wVKey = VK_SPACE;
    frame->m_pOverview->SendMessage(WM_NOTIFY, 89, reinterpret_cast<LPARAM>(&key));
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "StartPicture", 9, TeskIniFile()), 0u);
    for (HTREEITEM c : tree.ChildrenOf(2)) EXPECT_EQ(tree.StateImage(c), 1);
    // Removed: both entries go.
    EXPECT_TRUE(tree.RemovePicture(2));
    EXPECT_TRUE(tree.ChildrenOf(2).empty());
    EXPECT_EQ(TreeLines(tree)[2], "001   Hall A: [Target - Compressors]");
}

// A click on an entry's check box makes it the start picture, a click on the
// checked one takes the mark away; a click on the label only selects.
TEST_F(Pictures, OverviewTreeCheckBoxesToggleTheStartPictureByMouse) {
    Store(2, "Both", "Two halls", {Row(2, "001:002", "EKC.202", "appl1", 10, 10), Row(2, "003:001", "EKC.202", "appl1", 60, 10)});
    Settings("StartPicture=2\r\n");
    Build();
    CVuvudObjOverviewTree& tree = Tree();
    ASSERT_EQ(tree.ChildrenOf(7).size(), 1u);
    const HTREEITEM target = tree.ChildrenOf(7)[0];
    ASSERT_TRUE(drv::click_tree_item(tree.m_hWnd, target));
    drv::pump();
    EXPECT_EQ(tree.GetStartPicture(), 2);

    ASSERT_TRUE(drv::click_tree_check(tree.m_hWnd, target));
    drv::pump();
    EXPECT_EQ(tree.GetStartPicture(), 7);
    EXPECT_EQ(tree.StateImage(target), 2);
    for (HTREEITEM c : tree.ChildrenOf(2)) EXPECT_EQ(tree.StateImage(c), 1);
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "StartPicture", 9, TeskIniFile()), 7u);

    ASSERT_TRUE(drv::click_tree_check(tree.m_hWnd, target));
    drv::pump();
    EXPECT_EQ(tree.StateImage(target), 1);
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "StartPicture", 9, TeskIniFile()), 0u);
}

TEST_F(Pictures, OverviewDialogListsDeletesAndCloses) {
    Head(3, "Linking", "Links to target");
    MIMICOBJ link = Row(3, "001:002", "EKC.202", "appl1", 10, 10);
    link.moad.u.wVuvudObjectId = 7;
    ASSERT_EQ(InsertRow(link), 0);
    Settings("ListView=1\r\n");
    Build();
    CVuvudObjOverviewDlg& dlg = *frame->m_pOverview;
    HWND list = dlg.m_list.m_hWnd;
    ASSERT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Overview(), 13)));
    // Sorted by the name, then by the title, then the other way round.
    auto order = [&] {
        std::vector<uint16_t> ids;
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            LVITEM item{};
            item.mask = LVIF_PARAM;
            item.iItem = i;
            ListView_GetItem(list, &item);
            ids.push_back(static_cast<uint16_t>(item.lParam));
        }
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<uint16_t>{3, 7}));  // "Linking", "Target"
    ASSERT_TRUE(drv::click_column(list, 1));
    EXPECT_EQ(order(), (std::vector<uint16_t>{7, 3}));  // "Compressors", "Links to target"
    ASSERT_TRUE(drv::click_column(list, 1));
    EXPECT_EQ(order(), (std::vector<uint16_t>{3, 7}));
    ASSERT_TRUE(drv::click_column(list, 0));
    // A checked box makes the start picture; the next one moves it; unchecked, there is none.
    ASSERT_TRUE(drv::click_item_check(list, 0));
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "StartPicture", 9, TeskIniFile()), 3u);
    ASSERT_TRUE(drv::click_item_check(list, 1));
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "StartPicture", 9, TeskIniFile()), 7u);
    EXPECT_FALSE(ListView_GetCheckState(list, 0));
    EXPECT_EQ(dlg.m_list.GetStartPicture(), 7);
    ASSERT_TRUE(drv::click_item_check(list, 1));
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "StartPicture", 9, TeskIniFile()), 0u);
    EXPECT_EQ(dlg.m_list.GetStartPicture(), 0);
    // Picture 7 is linked from picture 3: dialog 18 names it, nothing is deleted.
    ASSERT_TRUE(drv::click_item(list, 1));
    EXPECT_EQ(dlg.m_list.GetSelectedPicture(), 7);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Overview(), 13)));
    std::vector<std::string> named;
    drv::OnDialog referenced(18, [&](const drv::OpenedDialog& d) {
        char name[32] = {}, entry[32] = {};
        GetDlgItemText(d.dialog, 4, name, sizeof name);
        SendDlgItemMessage(d.dialog, 48, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(entry));
        named = {name, entry};
        drv::click(d.dialog, 1);
    });
    ASSERT_TRUE(drv::click(Overview(), 13));
    EXPECT_EQ(named, (std::vector<std::string>{"Target", "Linking"}));
    EXPECT_EQ(StoredObjects(7).size(), 1u);
    // Picture 3 is linked by none: asked, then every row goes.
    ASSERT_TRUE(drv::click_item(list, 0));
    ASSERT_TRUE(drv::click(Overview(), 13));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Delete: Do You want to delete\n\nLinking\nLinks to target");
    MIMICOBJ head{};
    EXPECT_EQ(ReadHead(3, head), 4);
    EXPECT_TRUE(StoredObjects(3).empty());
    EXPECT_FALSE(dlg.m_list.ContainsPicture(3));
    // List view off: the tree with the same pictures, "0" written.
    ASSERT_TRUE(drv::click(Overview(), 90));
    EXPECT_TRUE(IsWindowVisible(dlg.m_tree.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "ListView", 9, TeskIniFile()), 0u);
    EXPECT_TRUE(dlg.m_tree.ContainsPicture(7));
    // Closing the editor with "120" chosen stores 4 and ends the program through the collector.
    ASSERT_TRUE(drv::choose(GetDlgItem(Overview(), 86), "120"));
    HWND frameWnd = frame->m_hWnd;
    ASSERT_TRUE(drv::click(Overview(), 2));
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "DisConnectMode", 9, TeskIniFile()), 4u);
    EXPECT_TRUE(Until([&] { return !IsWindow(frameWnd); }));
}

TEST_F(Pictures, TheViewerListsThePicturesOfItsNetwork) {
    Store(2, "On 003", "", {Row(2, "003:001", "EKC.202", "appl1", 10, 10)});
    Store(4, "All units", "", {Row(4, "255:255", "Text object", "Text object", 10, 10)});
    Store(5, "On 001", "", {Row(5, "001:002", "EKC.202", "appl1", 10, 10)});
    Settings("ListView=1\r\n[Connection]\r\nNetwork=003\r\n[Vuvud]\r\n");
    Build(2);
    std::vector<uint16_t> ids;
    frame->Overview()->GetPictureIds(ids);
    EXPECT_EQ(ids, (std::vector<uint16_t>{2, 4}));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Overview(), 24)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(Overview(), 25)));
}

// ---- the toolbox ----

TEST_F(Pictures, ToolboxListsAndPlacements) {
    Unit("001:124", "Beyond", "EKC.202", 32);
    Unit("001:004", "New type", "XYZ.1", 32);
    Head(9, "Other family", "", 1, kFamilySystemManager);
    Settings("OfflineProg=1\r\n");
    Build();
    ASSERT_TRUE(drv::click(Overview(), 24));
    ASSERT_TRUE(Until([&] { return IsWindowVisible(frame->m_view.m_hWnd) != FALSE; }));
    // Networks with placeholders from 000 to 254.
    const std::vector<std::string> nets = Entries(53);
    ASSERT_EQ(nets.size(), 256u);
    EXPECT_EQ(std::vector<std::string>(nets.begin(), nets.begin() + 5),
              (std::vector<std::string>{"*** None ***", " 000 Unknown network", " 001 Hall A", " 002 Unknown network", " 003 Hall C"}));
    EXPECT_EQ(nets.back(), " 254 Unknown network");
    // Units 001 to 123, the node 124 not among them.
    ASSERT_TRUE(drv::choose(ToolItem(53), " 001 Hall A"));
    const std::vector<std::string> units = Entries(54);
    ASSERT_EQ(units.size(), 124u);
    EXPECT_EQ(units[1], " 001 Unknown controller");
    EXPECT_EQ(units[2], " 002 Cooler 1");
    EXPECT_EQ(units[4], " 004 New type");
    EXPECT_EQ(units.back(), " 123 Unknown controller");
    // A type of a unit that the type list lacks is added; its application is unknown.
    ASSERT_TRUE(drv::choose(ToolItem(54), " 004 New type"));
    const std::vector<std::string> types = Entries(55);
    EXPECT_NE(std::find(types.begin(), types.end(), "XYZ.1"), types.end());
    char text[32] = {};
    GetDlgItemText(frame->m_pToolbox->m_hWnd, 56, text, sizeof text);
    EXPECT_STREQ(text, "*** Unknown ***");
    MimicObject part{};
    EXPECT_FALSE(Toolbox().GetPlacement(part));
    EXPECT_EQ(boxes.seen.back(), "Information: Please select a Network, Controller,  Controller type, and Object name.");
    // A unit of another type than the one chosen.
    ASSERT_TRUE(drv::choose(ToolItem(54), " 002 Cooler 1"));
    ASSERT_TRUE(drv::choose(ToolItem(55), "EKC.300"));
    ASSERT_TRUE(drv::choose(ToolItem(56), "appl2"));
    EXPECT_FALSE(Toolbox().GetPlacement(part));
    EXPECT_EQ(boxes.seen.back(), "Information: Please select Correct Controller Address, Code No. & Object Name.");
    // Pictures of the other family are not offered as links.
    const std::vector<std::string> links = Entries(57);
    EXPECT_NE(std::find(links.begin(), links.end(), "Target"), links.end());
    EXPECT_EQ(std::find(links.begin(), links.end(), "Other family"), links.end());
    // Nothing chosen: a title alone makes a text object for all units, nothing at all is refused.
    ASSERT_TRUE(drv::choose(ToolItem(53), "*** None ***"));
    EXPECT_FALSE(Toolbox().GetPlacement(part));
    EXPECT_EQ(boxes.seen.back(),
              "Information: Please fill in an Application object, Application Text or  Vuvud object reference in the Tool Box.");
    drv::set_field(frame->m_pToolbox->m_hWnd, 49, "Machine room");
    ASSERT_TRUE(Toolbox().GetPlacement(part));
    EXPECT_STREQ(part.apk.szSysAdr, "255:255");
    EXPECT_STREQ(part.apk.szZRCId, "Text object");
    EXPECT_STREQ(part.szApplTitle, "Machine room");
    // A placed object shown in the toolbox.
    MimicObject shown{};
    shown.apk = Key("001:003", "EKC.300", "appl2", 5, 6);
    shown.u.wVuvudObjectId = 7;
    Put(shown.szApplTitle, "Shown");
    EXPECT_TRUE(Toolbox().ShowObjectPart(shown));
    auto selected = [&](int id) {
        char buf[64] = {};
        GetDlgItemText(frame->m_pToolbox->m_hWnd, id, buf, sizeof buf);
        return std::string(buf);
    };
    EXPECT_EQ(selected(53), " 001 Hall A");
    EXPECT_EQ(selected(54), " 003 Cooler 2");
    EXPECT_EQ(selected(55), "EKC.300");
    EXPECT_EQ(selected(56), "appl2");
    EXPECT_EQ(selected(57), "Target");
    EXPECT_EQ(selected(49), "Shown");
    EXPECT_EQ(selected(92), "5,6");
}

// ---- navigation ----

TEST_F(Pictures, LinksBackAndPicturesThatCannotBeShown) {
    for (uint16_t id = 20; id <= 31; ++id) Head(id, ("P" + std::to_string(id)).c_str(), "");
    Head(12, "Old", "", 0);
    MIMICOBJ r = Row(20, "001:002", "EKC.202", "appl1", 40, 40);
    ASSERT_EQ(InsertRow(r), 0);
    Build();
    frame->PostMessage(WM_VUVUD_SHOW_PICTURE, 20);
    ASSERT_TRUE(Until([&] { return frame->m_nPicture == 20; }));
    ASSERT_TRUE(Bar(11));
    ASSERT_TRUE(Bar(14));
    ASSERT_TRUE(Until([&] { return frame->m_bLiveValues; }));
    // Eleven links: the back list keeps the last ten.
    for (int16_t id = 21; id <= 31; ++id) {
        frame->SendMessage(WM_VUVUD_FOLLOW_LINK, static_cast<WPARAM>(id));
        ASSERT_TRUE(Until([&] { return frame->m_nPicture == id && frame->m_bLiveValues; })) << id;
    }
    EXPECT_EQ(frame->m_BackList, (std::vector<int16_t>{21, 22, 23, 24, 25, 26, 27, 28, 29, 30}));
    for (int16_t id = 30; id >= 21; --id) {
        ASSERT_TRUE(Bar(12));
        ASSERT_TRUE(Until([&] { return frame->m_nPicture == id && frame->m_bLiveValues; })) << id;
    }
    EXPECT_FALSE(Bar(12));
    EXPECT_EQ(frame->m_nPicture, 21);
    // An id the list does not hold changes nothing.
    frame->SendMessage(WM_VUVUD_FOLLOW_LINK, 999);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "WARNING: Unknown mimic picture id no: 999.");
    EXPECT_EQ(frame->m_nPendingAction, 0);
    // Close while live values run: stopped first, then closed; a second Close meanwhile does nothing.
    frame->PostMessage(WM_COMMAND, 2);
    frame->PostMessage(WM_COMMAND, 2);
    ASSERT_TRUE(Until([&] { return IsWindowVisible(Overview()) != FALSE; }));
    EXPECT_FALSE(frame->m_bLiveValues);
    EXPECT_EQ(frame->m_nEditState, kEditEdit);
    // A stored version other than 1 is refused and the overview comes back.
    frame->PostMessage(WM_VUVUD_SHOW_PICTURE, 12);
    ASSERT_TRUE(Until([&] { return boxes.seen.size() == 2 && IsWindowVisible(Overview()); }));
    EXPECT_EQ(boxes.seen[1], "WARNING: Wrong object version. Can not show mimic object 'Old'.\nNeeds the following version conversion: 0 -> 1.");
    // New pictures are counted per run.
    for (const char* name : {"Untitled 1", "Untitled 2"}) {
        ASSERT_TRUE(drv::click(Overview(), 24));
        ASSERT_TRUE(Until([&] { return frame->m_pictureName == name; })) << frame->m_pictureName;
        frame->PostMessage(WM_COMMAND, 2);
        ASSERT_TRUE(Until([&] { return IsWindowVisible(Overview()) != FALSE; }));
    }
}

TEST_F(Pictures, EditLeavesAnApplicationPictureAndMovesTheToolbox) {
    ZRCOBJ app = ValueView("EKC.202", "app2", 7, 0, 0);
    ASSERT_EQ(DbInsert("ZRCOBJ", 0, &app, sizeof app, 0), 0);
    MIMICOBJ linked = Row(20, "001:002", "EKC.202", "appl1", 40, 40);
    linked.moad.byObjectRefType = 1;
    Put(linked.moad.u.ZRCId.szZRCId, "EKC.202");
    Put(linked.moad.u.ZRCId.szZrcAppl, "app2");
    Store(20, "Hall", "", {linked});
    Build();
    frame->PostMessage(WM_VUVUD_SHOW_PICTURE, 20);
    ASSERT_TRUE(Until([&] { return frame->m_nPicture == 20; }));
    HWND toolbox = frame->m_pToolbox->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(toolbox));
    // Browse hides the toolbox; Edit shows it again without taking the activation.
    ASSERT_TRUE(Bar(11));
    EXPECT_EQ(frame->m_nEditState, kEditBrowse);
    EXPECT_FALSE(IsWindowVisible(toolbox));
    SetActiveWindow(frame->m_hWnd);
    ASSERT_TRUE(Bar(11));
    EXPECT_TRUE(IsWindowVisible(toolbox));
    EXPECT_NE(GetActiveWindow(), toolbox);
    // The object's application picture, followed while browsing.
    ASSERT_TRUE(Bar(11));
    ASSERT_TRUE(Bar(14));
    ASSERT_TRUE(Until([&] { return frame->m_bLiveValues; }));
    const APPLKEY key = KeyAt(40, 40);
    int ref = 0;
    char name[20] = {};
    frame->m_pPicture->GetVuvudRef(&key, &ref, name);
    ASSERT_GE(ref, 0x8000);
    ASSERT_TRUE(frame->m_pPicture->GetMouseHit(0, CPoint(41, 41), nullptr));
    frame->SendMessage(WM_VUVUD_FOLLOW_LINK, static_cast<WPARAM>(ref));
    ASSERT_TRUE(Until([&] { return frame->m_nPicture < 0 && frame->m_bLiveValues; }));
    ASSERT_TRUE(Bar(14));
    ASSERT_TRUE(Until([&] { return !frame->m_bLiveValues && frame->m_nPendingAction == 0; }));
    // Edit goes back to the stored picture: an application picture is not edited.
    ASSERT_TRUE(Bar(11));
    ASSERT_TRUE(Until([&] { return frame->m_nPicture == 20 && frame->m_nPendingAction == 0; }));
    EXPECT_EQ(frame->m_nEditState, kEditEdit);
    EXPECT_TRUE(IsWindowVisible(toolbox));
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

TEST_F(Pictures, LoadPicNamesTheFileInTheToolboxAndWarnsOfObjectsBeyondIt) {
    testbmp::Write(pics + "small.bmp", testbmp::Halves(60, 50));
    OpenStored();  // objects at 10,20 and 100,120
    drv::OnDialog files(zrm::kFileDialogTemplate, [&](const drv::OpenedDialog& d) {
        drv::set_field(d.dialog, zrm::kFileNameEdit, "small.bmp");
        drv::click(d.dialog, IDOK);
    });
    ASSERT_TRUE(Bar(10));
    drv::pump();
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(frame->m_pictFileName, "small.bmp");
    char shown[64] = {};
    GetDlgItemText(frame->m_pToolbox->m_hWnd, 60, shown, sizeof shown);
    EXPECT_STREQ(shown, "small.bmp");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].rfind("WARNING: Warning. Background picture is not large enough to show all Controller objects !"
                                  "\n\nsmall.bmp\n\nRequired size in pixels :", 0), 0u) << boxes.seen[0];
}

TEST_F(Pictures, SaveOnlyUnderTheIdsOfStoredPictures) {
    OpenStored();
    for (int16_t id : {static_cast<int16_t>(-32768), static_cast<int16_t>(2000), static_cast<int16_t>(0)}) {
        boxes.seen.clear();
        frame->m_nPicture = id;
        EXPECT_EQ(SaveSteps("Elsewhere"), -1) << id;
        ASSERT_EQ(boxes.seen.size(), 1u) << id;
        EXPECT_NE(boxes.seen[0].find("1 to 1999"), std::string::npos) << boxes.seen[0];
    }
    for (uint16_t id : {static_cast<uint16_t>(0x8000), static_cast<uint16_t>(2000)}) {
        std::vector<MIMICOBJ> rows;
        EXPECT_EQ(ReadObjectRows(id, rows), 0);
        EXPECT_TRUE(rows.empty()) << id;
        MIMICOBJ head{};
        EXPECT_NE(ReadHead(id, head), 0) << id;
    }
}

// ---- program starts and peers ----

struct MainMenu {
    std::vector<std::string> seen;
    std::string block;
    WORD logResult = FB_ACCEPTED;
};
MainMenu* g_menu = nullptr;

LRESULT CALLBACK MainMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND from = reinterpret_cast<HWND>(wParam);
    const unsigned me = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hwnd));
    const WORD code = HIWORD(lParam), low = LOWORD(lParam);
    if (!g_menu) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SVC_FIND:
        if (code == SVC_FRONTDESK || code == SVC_FRONTDESK2) {
            g_menu->seen.push_back("find " + std::to_string(code));
            PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(FB_ACCEPTED, code));
        }
        return 0;
    case WM_SVC_REQUEST: {
        g_menu->seen.push_back("request " + std::to_string(code));
        if (code == 122) {
            char text[257] = {};
            ZRGlobalGetStructC(low, text, 256);
            ZRGlobalDeleteStructC(low);
            g_menu->block = text;
        } else {
            PostMsgLong(from, WM_SVC_ANSWER, me, SvcHalves(g_menu->logResult, code));
        }
        return 0;
    }
    case WM_SVC_END: g_menu->seen.push_back("end " + std::to_string(code)); return 0;
    case WM_SVC_ANSWER: g_menu->seen.push_back("answer " + std::to_string(code) + " " + std::to_string(low)); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

TEST_F(Pictures, ProgramsStartWithTheirArgumentsOrGoToTheMainMenu) {
    const std::string dir = session().root() + "/zrm";
    std::filesystem::create_directories(dir);
    const std::string out = session().root() + "/args.txt";
    std::ofstream(dir + "/HISTVIEW32") << "#!/bin/sh\nprintf '%s|' \"$@\" > " << out << "\n";
    std::filesystem::permissions(dir + "/HISTVIEW32", std::filesystem::perms::owner_all);
    Settings("[TaskList]\r\nHISTVIEW=HISTVIEW32.EXE\r\nALVIEW=PLANTALARMS.EXE\r\n[Vuvud]\r\n");
    MainMenu menu;
    g_menu = &menu;
    HWND main = zrtest::MakeHarnessWindow("VuvudMainMenu", MainMenuProc);
    Build();
    frame->PostMessage(WM_VUVUD_SHOW_PICTURE, 7);
    ASSERT_TRUE(Until([&] { return frame->m_nPicture == 7; }));
    // Nothing selected: no start.
    EXPECT_FALSE(frame->StartProgram("HISTVIEW.EXE", 5));
    ASSERT_TRUE(frame->m_pPicture->GetMouseHit(0, CPoint(41, 41), nullptr));
    // A program of the suite is run by the frame, each field one argument.
    ASSERT_TRUE(frame->StartProgram("HISTVIEW.EXE", 5));
    ASSERT_TRUE(Until([&] { return std::filesystem::exists(out) && std::filesystem::file_size(out) > 0; }));
    std::string args;
    std::getline(std::ifstream(out), args);
    EXPECT_EQ(args, "5,001:002,00,000|");
    // Another program goes to the main menu, whose checked request gets the command line.
    ASSERT_TRUE(frame->StartProgram("ALVIEW.EXE", 1));
    ASSERT_TRUE(Until([&] { return !menu.block.empty(); }));
    EXPECT_EQ(menu.block, frame->m_lastCommandLine);
    EXPECT_NE(menu.block.find("PLANTALARMS.EXE 1,001:002,00,000"), std::string::npos) << menu.block;
    EXPECT_EQ(menu.seen, (std::vector<std::string>{"find 121", "request 122"}));
    // New Object with nothing selected.
    frame->m_pPicture->GetMouseHit(0, CPoint(600, 500), nullptr);
    frame->m_nEditState = kEditEdit;
    frame->SendMessage(WM_COMMAND, 57349);
    EXPECT_EQ(frame->m_lastCommandLine, "SHAPEKIT.EXE _,!CreateNewObject!");
    // Log off: request 117, the button then reads "Log On".
    menu.seen.clear();
    menu.logResult = 0;
    frame->SendMessage(WM_COMMAND, 22);
    ASSERT_TRUE(Until([&] { return frame->m_bLoggedOff; }));
    EXPECT_TRUE(Until([&] { return menu.seen.size() == 3; }));
    EXPECT_EQ(menu.seen, (std::vector<std::string>{"find 115", "request 117", "end 115"}));
    // A peer holds the frame: a second find gets no answer; its end releases the frame.
    menu.seen.clear();
    const unsigned peer = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(main));
    frame->SendMessage(WM_SVC_FIND, peer, MAKELPARAM(0, 113));
    frame->SendMessage(WM_SVC_FIND, peer, MAKELPARAM(0, 113));
    drv::pump();
    EXPECT_EQ(menu.seen, (std::vector<std::string>{"answer 113 32768"}));
    EXPECT_TRUE(frame->m_bPeerActive);
    frame->EnableWindow(FALSE);
    frame->SendMessage(WM_SVC_END, peer, MAKELPARAM(0, 113));
    drv::pump();
    EXPECT_FALSE(frame->m_bPeerActive);
    EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd));
    EXPECT_EQ(menu.seen.back(), "end 113");
    g_menu = nullptr;
    DestroyWindow(main);
}

TEST_F(Pictures, AlarmsOfASystemManagerUnitGetTheAlarmListLine) {
    Settings("DeviceType=1\r\n[TaskList]\r\nALVIEW=PLANTALARMS.EXE\r\n[Vuvud]\r\n");
    NETCNF u = UnitOf("010:000", "SM ten", "AK-SM", 37);
    u.uVirAddr = 5;
    Put(u.DomainAdr, "01");
    Put(u.SubNetAdr, "002");
    Put(u.IpAdress, "10.0.0.5");
    ASSERT_EQ(DbInsert("NETCNF", 0, &u, sizeof u, 0), 0);
    ASSERT_TRUE(db().exec("DELETE FROM VNETCNF"));
    ASSERT_EQ(DbOpen("VNETCNF", 0, 0), 0);
    MainMenu menu;
    g_menu = &menu;
    HWND main = zrtest::MakeHarnessWindow("VuvudMainMenu", MainMenuProc);
    Build();
    auto select = [&](const char* adr, uint16_t x) {
        MimicObject part{};
        part.apk = Key(adr, "AK-SM", "appl1", x, 10);
        part.apk.byUnused[0] = 1;
        part.apk.byUnused[1] = 2;
        ASSERT_TRUE(frame->m_view.PlaceObject(part));
        frame->m_pPicture->GetMouseHit(0, CPoint(x + 1, 11), nullptr);
    };
    select("010:000", 10);
    ASSERT_TRUE(frame->StartProgram("ALVIEW.EXE", 1));
    ASSERT_TRUE(Until([&] { return !menu.block.empty(); }));
    EXPECT_NE(menu.block.find("PLANTALARMS.EXE 1,010:000,AK-SM,37,10.0.0.5"), std::string::npos) << menu.block;
    char text[200] = {};
    GetPrivateProfileString("ALARM_LIST_CONFIG", "CMDLINE", "", text, sizeof text, TeskIniFile());
    EXPECT_STREQ(text, "PLANTALARMS.EXE 1`010:000`SM ten`37`0`ZRCB`");
    const std::string alview = GetINIFullPath("ALVIEW.INI");
    auto kritAlarm = [&](const char* key) {
        char v[64] = {};
        GetPrivateProfileString("KritAlarmService", key, "", v, sizeof v, alview.c_str());
        return std::string(v);
    };
    EXPECT_EQ(kritAlarm("SysAdr"), "010:1001");
    EXPECT_EQ(kritAlarm("IdCodeDomain"), "01");
    EXPECT_EQ(kritAlarm("IdCodeSubnet"), "002");
    // A unit that is not configured: text 5004, no alarm list, the program still handed on.
    menu.block.clear();
    select("011:003", 200);
    ASSERT_TRUE(frame->StartProgram("ALVIEW.EXE", 1));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Error: Can not show Alarms! Error in VuvudObject!");
    GetPrivateProfileString("ALARM_LIST_CONFIG", "CMDLINE", "", text, sizeof text, TeskIniFile());
    EXPECT_STREQ(text, "0");
    ASSERT_TRUE(Until([&] { return !menu.block.empty(); }));
    g_menu = nullptr;
    DestroyWindow(main);
}

TEST_F(Pictures, AnOutsideProgramThatChangedTheDescriptionsRebuildsThePicture) {
    Store(3, "Stored", "", {Row(3, "001:004", "XYZ.1", "appl9", 10, 20)});
    Build();
    frame->PostMessage(WM_VUVUD_SHOW_PICTURE, 3);
    ASSERT_TRUE(Until([&] { return frame->m_nPicture == 3; }));
    auto parameters = [&] {
        CZrcParIdList ids;
        frame->m_pPicture->GetZRCParamList(&ids, 0, "255:255");
        return ids.GetSize();
    };
    APPLKEY key = Key("001:004", "XYZ.1", "appl9", 10, 20);
    frame->m_pPicture->SetParmCoordTitle(&key, "Kept title");
    EXPECT_EQ(parameters(), 0);
    // The program holds the frame (service 123), adds a view of the type, and ends.
    const unsigned peer = static_cast<unsigned>(reinterpret_cast<UINT_PTR>(dummy));
    frame->SendMessage(WM_SVC_FIND, peer, MAKELPARAM(0, 123));
    EXPECT_FALSE(IsWindowEnabled(frame->m_hWnd));
    ZRCOBJ v = ValueView("XYZ.1", "appl9", 7, 0, 0);
    ASSERT_EQ(DbInsert("ZRCOBJ", 0, &v, sizeof v, 0), 0);
    CZrcObject* before = frame->m_pPicture.get();
    frame->SendMessage(WM_SVC_END, peer, MAKELPARAM(0, 123));
    EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd));
    EXPECT_NE(frame->m_pPicture.get(), before);
    EXPECT_EQ(frame->m_view.m_pZrcObj, frame->m_pPicture.get());
    EXPECT_EQ(parameters(), 1);
    EXPECT_EQ(PlacedObjects(*frame->m_pPicture),
              (std::vector<Placed>{{"001:004", "XYZ.1", "appl9", "Kept title", 10, 20, 0}}));
}

TEST_F(Pictures, ToolboxOfTheSystemManagerFamily) {
    Settings("DeviceType=1\r\n");
    NETCNF sm = UnitOf("010:000", "SM ten", "AK-SM", 37), unit = UnitOf("010:001", "Case 1", "AK-CC", 36);
    sm.uVirAddr = unit.uVirAddr = 5;
    Put(sm.DomainAdr, "01");
    Put(sm.SubNetAdr, "002");
    for (NETCNF* u : {&sm, &unit}) ASSERT_EQ(DbInsert("NETCNF", 0, u, sizeof *u, 0), 0);
    ZRCOBJ v = ValueView("AK-CC", "case", 7, 0, 0);
    ASSERT_EQ(DbInsert("ZRCOBJ", 0, &v, sizeof v, 0), 0);
    Build();
    ASSERT_TRUE(drv::click(Overview(), 24));
    ASSERT_TRUE(Until([&] { return IsWindowVisible(frame->m_view.m_hWnd) != FALSE; }));
    EXPECT_EQ(Entries(53), (std::vector<std::string>{"*** None ***", " 010 SM ten"}));
    EXPECT_EQ(Entries(55), (std::vector<std::string>{"*** Unknown ***", "*** None ***", "AK-CC"}));
    ASSERT_TRUE(drv::choose(ToolItem(53), " 010 SM ten"));
    EXPECT_EQ(Entries(54), (std::vector<std::string>{"*** None ***", " 000 SM ten", " 001 Case 1"}));
    ASSERT_TRUE(drv::choose(ToolItem(54), " 001 Case 1"));
    ASSERT_TRUE(drv::choose(ToolItem(56), "case"));
    MimicObject part{};
    ASSERT_TRUE(Toolbox().GetPlacement(part));
    EXPECT_STREQ(part.apk.szSysAdr, "010:001");
    EXPECT_STREQ(part.apk.szZRCId, "AK-CC");
    EXPECT_EQ(part.apk.byUnused[0], 1);  // the network unit's domain and subnet
    EXPECT_EQ(part.apk.byUnused[1], 2);
    // Back to the gateway family: its networks and types, the setting written.
    ASSERT_TRUE(drv::click(frame->m_pToolbox->m_hWnd, 95));
    EXPECT_EQ(Entries(53), (std::vector<std::string>{"*** None ***", " 001 Hall A", " 003 Hall C"}));
    EXPECT_EQ(Entries(55), (std::vector<std::string>{"*** Unknown ***", "*** None ***", "EKC.202", "EKC.300"}));
    EXPECT_EQ(GetPrivateProfileInt("Vuvud", "DeviceType", 9, TeskIniFile()), 0u);
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

}  // namespace
