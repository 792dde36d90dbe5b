// The picture view in the editor's frame: pictures painted 1:1, stretched
// and zoomed; backgrounds and objects loaded from the tables and placed;
// guide lines dragged and snapped; objects placed and moved by mouse
// messages; double clicks, keys and the context menu; batched value
// repaints; the picture printed.
#include <cstdio>
#include <filesystem>

#include "MainFrm.h"
#include "PictureRecords.h"
#include "TestBitmaps.h"
#include "PictureRows.h"
#include "TestPictures.h"
#include "VuvudDbTest.h"
#include "VuvudView.h"
#include "TESKTEXT.h"
#include "zrplatform/commdlg.h"
#include "zrplatform/dialog_driver.h"
#include "zrplatform/gdi.h"
#include "zrplatform/printdlg.h"

namespace {

// The test background has green rows at the top, red on the left and blue on the right; grey fills
// the view beside it. A sampled colour thus tells which part of the picture lies under a pixel.
const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 192, 0), kGrey = RGB(130, 130, 130);

// The toolbox's placement: one controller type chosen, the objects shown to it written down.
struct Toolbox : IVuvudToolbox {
    // False means there is nothing to place. Otherwise the part is rebuilt from scratch with
    // position 0, 0; the tests expect the placed object at a point derived from the click.
    bool GetPlacement(MimicObject& part) override {
        if (!offer) return false;
        part = MimicObject{};
        part.apk = Key(address.c_str(), "EKC.202", "appl1", 0, 0);
        return true;
    }
    void ShowObject(const MimicObject& part) override { shown.push_back(part); }
    bool offer = true;
    std::string address = "001:009";
    std::vector<MimicObject> shown;
};

class View : public VuvudDbTest {
protected:
    // SnapGrid holds on/off, then the y of the horizontal guide, then the x of the vertical one:
    // "1,300,420" shows guides at y 300 and x 420.
    std::string TeskIni() const override {
        return "[Vuvud]\r\nDeviceType=1\r\nSnapGrid=1,300,420\r\n[Install]\r\nZRPictureDir=" + pics + "\r\n";
    }
    void SetUp() override {
        VuvudDbTest::SetUp();
        // These statics outlive a view. Resetting them keeps the tests independent of their order:
        // temporary ids start at 0x8000 again, and a last composition at 0 lets the first value be
        // drawn at once.
        CVuvudView::s_firstClient = CRect();
        CVuvudView::s_pending = CRect();
        CVuvudView::s_updateCounter = 0;
        CVuvudView::s_lastCompose = 0;
        CVuvudView::s_nextTempId = 0x8000;
        // 400 x 300 is half of the 800 x 600 view set below, so the fitted picture has the ratio
        // 0.5 in both directions.
        testbmp::Write(pics + "hall.bmp", testbmp::Halves(400, 300));
        for (ZRCOBJ v : {ValueView("EKC.202", "appl1", 7, 0, 0), ValueView("EKC.202", "app2", 7, 0, 0)})
            ASSERT_EQ(DbInsert("ZRCOBJ", 0, &v, sizeof v, 0), 0);
        frame = new CMainFrame;
        ASSERT_TRUE(frame->CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr, nullptr));
        frame->m_nMode = 1;
        frame->SendMessage(WM_VUVUD_BUILD);
        ASSERT_TRUE(frame->m_bBarBuilt);
        view().MoveWindow(0, 0, 800, 600);
        // The view gets a plain pointer to a member of the fixture. TearDown destroys the frame
        // while that member still exists.
        view().m_pToolbox = &toolbox;
        frame->m_pPicture->SetMoveParmView(1);
    }
    void TearDown() override {
        if (frame && IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        zrm::driver::pump();
        // The folder is known to the program by its drive path; map_path gives the path the file
        // system calls need.
        std::filesystem::remove_all(zrm::map_path(pics));
        VuvudDbTest::TearDown();
    }
    CVuvudView& view() { return frame->m_view; }
    // What the frame does for a picture: background, objects, composition, layout.
    void Show(uint16_t id, const char* background = "hall.bmp") {
        view().LoadBackground(background);
        // The background must be loaded first: its size is passed on as the limit for the objects.
        CSize size = view().m_background.Size();
        ASSERT_TRUE(view().LoadPictureObjects(id, size.cx, size.cy));
        CRect client;
        view().GetClientRect(&client);
        view().UpdateView(client, true);
        // The layout comes last and takes the mode from the frame's settings, so a test that
        // changes the mode sets both.
        view().SetLayout(frame->m_settings.viewMode);
    }
    // Renders the whole window anew on each call, so the colour is that of the present state and
    // needs no screen.
    COLORREF Pixel(int x, int y) {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        EXPECT_TRUE(zrm::gdi::render_window_pixels(view().m_hWnd, w, h, px));
        // Pixels lie row by row, so (20, 5) in a view 800 wide is element 4020. A point below the
        // last row makes at() throw.
        const uint32_t p = px.at(static_cast<size_t>(y * w + x));
        // The renderer puts red in the high byte and COLORREF puts it in the low one: 0xFF0000
        // becomes RGB(255, 0, 0), stored as 0x0000FF.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    void Png(const char* name) { zrm::gdi::render_window_png(view().m_hWnd, session().root() + "/" + name); }
    // A click: the button's release queued for the view's drag loops, then the press.
    void Click(CPoint p, std::initializer_list<CPoint> moves = {}) {
        CPoint last = p;
        for (CPoint m : moves) {
            view().PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(m.x, m.y));
            last = m;
        }
        // The release falls on the last move, or on the press point when there are no moves.
        view().PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(last.x, last.y));
        view().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        zrm::driver::pump();
    }
    // Empties the window's queue without dispatching anything, so each call also clears the way
    // for the next check. With several matches w gets the last one; with none it keeps its old
    // value.
    bool Posted(HWND to, UINT msg, WPARAM* w = nullptr) {
        MSG m;
        bool seen = false;
        while (PeekMessage(&m, to, 0, 0, PM_REMOVE)) {
            if (m.message == msg) {
                seen = true;
                if (w) *w = m.wParam;
            }
        }
        return seen;
    }
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const std::string pics = "c:\\vuvudpics" + std::to_string(getpid()) + "\\";
    CMainFrame* frame = nullptr;
    Toolbox toolbox;
    Boxes boxes;
};

TEST_F(View, APictureIsPaintedOneToOneStretchedAndZoomed) {
    // The object stands on the blue half, so its field can be told from the background.
    MIMICOBJ r = Row(5, "001:002", "EKC.202", "appl1", 250, 150);
    ASSERT_EQ(InsertRow(r), 0);
    Show(5);
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
    // 1:1: the background at its size, grey right of it and below it.
    Png("one-to-one.png");
    EXPECT_EQ(Pixel(20, 5), kGreen);
    EXPECT_EQ(Pixel(20, 100), kRed);
    EXPECT_EQ(Pixel(245, 100), kBlue);
    EXPECT_EQ(Pixel(600, 100), kGrey);
    EXPECT_EQ(Pixel(100, 450), kGrey);
    // The ratio is picture units per view pixel: 1 unscaled, 400 / 800 = 0.5 when fitted, 400 /
    // 500 = 0.8 when zoomed.
    EXPECT_EQ(view().m_ratioX, 1.0f);
    // The value field is drawn on the picture.
    int dark = 0;
    // Counts the pixels of one row that are no longer blue. That something is drawn matters here,
    // not the shape of the letters.
    for (int x = 250; x < 300; ++x) dark += Pixel(x, 158) != kBlue;
    EXPECT_GT(dark, 0);

    // Fit: 400 x 300 stretched onto 800 x 600.
    frame->m_settings.viewMode = 1;
    view().SetLayout(1);
    EXPECT_FLOAT_EQ(view().m_ratioX, 0.5f);
    EXPECT_FLOAT_EQ(view().m_ratioY, 0.5f);
    Png("fit.png");
    EXPECT_EQ(Pixel(20, 15), kGreen);
    // View x 390 is picture x 195, just left of the colour change at 200.
    EXPECT_EQ(Pixel(390, 100), kRed);
    EXPECT_EQ(Pixel(790, 590), kBlue);

    // Zoom by 25 from normal: 1.25 times, centred on the point.
    frame->m_settings.viewMode = 0;
    view().SetLayout(0);
    ASSERT_TRUE(view().ZoomAt(true, 0, 0));
    // 400 x 1.25 = 500 and 300 x 1.25 = 375.
    EXPECT_EQ(view().m_extent, CRect(0, 0, 500, 375));
    EXPECT_FLOAT_EQ(view().m_ratioX, 0.8f);
    Png("zoomed.png");
    EXPECT_EQ(Pixel(245, 100), kRed);  // 1:1 shows blue there
    // 245 x 0.8 = 196 is still red, 255 x 0.8 = 204 is blue: the two points enclose the change at
    // 200.
    EXPECT_EQ(Pixel(255, 100), kBlue);
    EXPECT_EQ(Pixel(20, 11), kGreen);  // 12 rows of green
    char text[32] = {};
    GetDlgItemText(frame->m_bar.m_hWnd, 20, text, sizeof text);
    // Zooming out once undoes the one step and ends at exactly 1.0, so an exact comparison is
    // possible.
    ASSERT_TRUE(view().ZoomAt(false, 0, 0));
    EXPECT_EQ(view().m_ratioX, 1.0f);
    EXPECT_EQ(Pixel(245, 100), kBlue);
}

TEST_F(View, NormalAndFitLayTheViewOutAtOnce) {
    MIMICOBJ r = Row(5, "001:002", "EKC.202", "appl1", 250, 150);
    ASSERT_EQ(InsertRow(r), 0);
    Show(5);
    // Command 11 switches between editing and browsing; it is sent again below to go back.
    frame->SendMessage(WM_COMMAND, 11);  // browse: Normal/Fit is offered
    ASSERT_EQ(frame->m_nEditState, kEditBrowse);
    ASSERT_EQ(view().m_ratioX, 1.0f);
    // Fit: the 400 x 300 picture on the 800 x 600 view.
    view().m_nEraseOnce = 0;
    // Command 16 switches between the two layouts, so the same message leads back to 1:1 further
    // down.
    frame->SendMessage(WM_COMMAND, 16);
    EXPECT_FLOAT_EQ(view().m_ratioX, 0.5f);
    EXPECT_FLOAT_EQ(view().m_ratioY, 0.5f);
    EXPECT_EQ(view().m_extent, CRect(0, 0, 800, 600));
    // The flag was cleared just before, so 1 shows that the new layout itself asked for the erase.
    // Grey beside a picture and a picture filling the view do not cover the same area.
    EXPECT_EQ(view().m_nEraseOnce, 1);
    EXPECT_EQ(Pixel(790, 590), kBlue);
    // Normal: back to 1:1.
    frame->SendMessage(WM_COMMAND, 16);
    EXPECT_EQ(view().m_ratioX, 1.0f);
    EXPECT_EQ(view().m_extent, CRect(0, 0, 400, 300));
    EXPECT_EQ(Pixel(600, 100), kGrey);
    // Edit from a fitted view edits unscaled.
    frame->SendMessage(WM_COMMAND, 16);
    ASSERT_FLOAT_EQ(view().m_ratioX, 0.5f);
    frame->SendMessage(WM_COMMAND, 11);
    ASSERT_EQ(frame->m_nEditState, kEditEdit);
    // Editing also resets the stored mode, not just the present layout; otherwise the next layout
    // would stretch the picture again.
    EXPECT_EQ(frame->m_settings.viewMode, 0);
    EXPECT_EQ(view().m_ratioX, 1.0f);
    EXPECT_EQ(view().m_extent, CRect(0, 0, 400, 300));
    // A background narrower than the screen is shown unscaled when the frame gets the focus.
    frame->SendMessage(WM_COMMAND, 11);
    frame->SendMessage(WM_COMMAND, 16);
    ASSERT_FLOAT_EQ(view().m_ratioX, 0.5f);
    view().m_nEraseOnce = 0;
    frame->SendMessage(WM_SETFOCUS);
    EXPECT_EQ(view().m_ratioX, 1.0f);
    EXPECT_EQ(frame->m_settings.viewMode, 0);
    EXPECT_EQ(view().m_nEraseOnce, 1);
    char text[32] = {};
    GetDlgItemText(frame->m_bar.m_hWnd, 16, text, sizeof text);
    // The button names the layout it leads to, so it reads "Fit" while the picture is unscaled.
    EXPECT_STREQ(text, "Fit");
}

TEST_F(View, ObjectsArePlacedWithTheirLinksAndApplicationPictures) {
    // A background of 400 x 300 ends at x 399 and y 299, so the second and third rows start just
    // past its edges.
    std::vector<MIMICOBJ> rows = {Row(5, "001:002", "EKC.202", "appl1", 10, 10),
                                  Row(5, "001:003", "EKC.202", "appl1", 400, 10),  // beyond the background
                                  Row(5, "001:004", "EKC.202", "appl1", 10, 300),  // below it
                                  Row(5, "001:005", "AKC.101", "x", 60, 10),       // no views
                                  Row(5, "001:006", "EKC.202", "appl1", 110, 10),
                                  Row(5, "001:007", "EKC.202", "appl1", 160, 10),
                                  Row(5, "001:008", "EKC.202", "appl1", 210, 10),
                                  Row(5, "001:009", "EKC.202", "appl1", 260, 10)};
    // With type 1 the link in u names a controller type and application; with 0 the same place
    // holds a picture id.
    rows[0].moad.byObjectRefType = 1;  // an application link
    Put(rows[0].moad.u.ZRCId.szZRCId, "EKC.202");
    Put(rows[0].moad.u.ZRCId.szZrcAppl, "app2");
    Put(rows[0].moad.szApplTitle, "Room 1");
    rows[4].moad.u.wVuvudObjectId = 12;     // a picture link
    rows[5].moad.u.wVuvudObjectId = 0;      // none
    // 40000 is above 0x8000 (32768), where temporary ids are dealt out. Kept as it is, it could
    // meet one of them, so 0x8001 is expected in its place.
    rows[6].moad.u.wVuvudObjectId = 40000;  // an id of the temporary range
    // The copy takes over the link to app2 and the title; the key is replaced after it, since
    // copying would overwrite it.
    rows[7] = rows[0];
    rows[7].moad.apk = Key("001:009", "EKC.202", "appl1", 260, 10);
    for (MIMICOBJ& r : rows) ASSERT_EQ(InsertRow(r), 0);
    Show(5);
    CZrcObject& picture = *frame->m_pPicture;
    // The address 255:255 counts the objects of all units. Of eight rows six are placed, so two
    // are left out.
    EXPECT_EQ(picture.GetParmCoordCount("255:255"), 6);
    struct Want {
        APPLKEY key;
        int id;
        const char* name;
    };
    // Temporary ids are dealt out in row order: 0x8000, 0x8001 and 0x8002. Two objects linked to
    // the same application get one each. The ids 12 and 0 pass unchanged and use none up.
    for (const Want& w : {Want{rows[0].moad.apk, 0x8000, "app2"}, Want{rows[4].moad.apk, 12, ""},
                          Want{rows[5].moad.apk, 0, ""}, Want{rows[6].moad.apk, 0x8001, ""},
                          Want{rows[7].moad.apk, 0x8002, "app2"}}) {
        // Starting at -1 makes a returned 0 distinguishable from an id that was not written.
        int id = -1;
        char name[32] = {};
        picture.GetVuvudRef(&w.key, &id, name);
        EXPECT_EQ(id, w.id) << w.key.szSysAdr;
        EXPECT_STREQ(name, w.name) << w.key.szSysAdr;
    }
    char title[32] = {};
    picture.GetParmCoordTitle(&rows[0].moad.apk, title);
    EXPECT_STREQ(title, "Room 1");
    EXPECT_TRUE(boxes.seen.empty());

    // The application picture of the selected object: it alone, centred.
    ASSERT_TRUE(picture.GetMouseHit(0, CPoint(12, 12), nullptr));
    ASSERT_TRUE(view().LoadPictureObjects(0x8000, 400, 300));
    ASSERT_EQ(picture.GetParmCoordCount("255:255"), 1);
    APPLKEY shown{};
    // This first call gets an empty key and its result is not used. The one that counts follows,
    // with the address 255:255 filled in.
    picture.GetNextParmCoord(&shown, 0);
    std::strcpy(shown.szSysAdr, "255:255");
    ASSERT_TRUE(picture.GetNextParmCoord(&shown, 0));
    EXPECT_STREQ(shown.szZrcAppl, "app2");
    CRect all;
    picture.GetMinVuvudSize(&all);
    // The centre of the 800 x 600 view is (400, 300), less half the object's size. The unary plus
    // hands over an int copy of the field instead of a reference to it.
    EXPECT_EQ(+shown.wVuvudX, 400 - all.Width() / 2);
    EXPECT_EQ(+shown.wVuvudY, 300 - all.Height() / 2);
    // The counter goes on across pictures.
    EXPECT_EQ(CVuvudView::s_nextTempId, 0x8003);
}

TEST_F(View, BackgroundsThatDoNotLoadAreReportedAndTheDepthIsAsked) {
    // Only the two letters of the signature and two zero bytes: it begins like a bitmap but has no
    // complete header.
    testbmp::Write(pics + "bad.bmp", {'B', 'M', 0, 0});
    frame->m_pictFileName = "bad.bmp";
    EXPECT_FALSE(view().LoadBackground("bad.bmp"));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0], "Error: Load of background picture failed. Is not found or is not a valid bitmap file.\n\n'" +
                                 pics + "bad.bmp'");
    // The frame forgets the name too, so the picture does not go on naming a background that was
    // not loaded.
    EXPECT_EQ(frame->m_pictFileName, "");

    // A 256-colour screen asks about a 24-bit picture; OK loads it as a bitmap.
    boxes.seen.clear();
    // The colour count is set by hand, so the question comes up whatever the machine's display is.
    view().m_background.m_nScreenColors = 256;
    EXPECT_TRUE(view().LoadBackground("hall.bmp"));
    ASSERT_EQ(boxes.seen.size(), 1u);
    // rfind with position 0 compares the beginning only; the rest of the long text may vary.
    EXPECT_EQ(boxes.seen[0].rfind("WARNING: The bitmap is using more colors than the screen.\n\n"
                                  "For the best results in displaying bitmaps\nthe bitmaps should", 0), 0u)
        << boxes.seen[0];
    EXPECT_TRUE(view().m_background.HasBitmap());
    EXPECT_EQ(view().m_background.Size(), CSize(400, 300));
}

TEST_F(View, ManyMissingSymbolsAreNamedInOneShortenedText) {
    // A type whose views name 160 icons that are not in the symbol folder.
    for (uint8_t row = 0; row < 20; ++row) {
        ZRCOBJ v = ValueView("EKC.999", "appl1", static_cast<uint16_t>(20 + row), 0, 0);
        v.byViewType = 0;
        // Symbols and value share the storage of u. What ValueView filled in must be cleared, or
        // its remains would be read as symbol names.
        std::memset(&v.u, 0, sizeof v.u);
        for (int i = 0; i < 8; ++i) {
            char name[10];
            // 20 rows of 8 names give NOSYM000 to NOSYM159. Each has 8 characters and its
            // terminator, which fits into 10.
            std::snprintf(name, sizeof name, "NOSYM%03d", row * 8 + i);
            Put(v.u.aSymbols[i].szName, name);
        }
        ASSERT_EQ(DbInsert("ZRCOBJ", 0, &v, sizeof v, 0), 0);
    }
    MIMICOBJ placed = Row(6, "001:002", "EKC.999", "appl1", 10, 10);
    ASSERT_EQ(InsertRow(placed), 0);
    Show(6);
    ASSERT_EQ(boxes.seen.size(), 1u);
    const std::string& text = boxes.seen[0];
    const std::string head = "The following symbols could not be loaded:\n\nNOSYM000, NOSYM001, ";
    ASSERT_NE(text.find(head), std::string::npos) << text;
    // The last 20 characters of head are "NOSYM000, NOSYM001, ", so the list is cut out from its
    // first name on.
    const std::string list = text.substr(text.find(head) + head.size() - 20);
    // 160 names with their separators would take about 1600 characters. The text must stay below
    // 1024, and the lower bound makes sure it was not cut much earlier than needed.
    EXPECT_LT(list.size(), 1024u);
    EXPECT_GT(list.size(), 900u);
    EXPECT_EQ(list.substr(list.size() - 3), "...") << list;
    EXPECT_EQ(list.find("NOSYM159"), std::string::npos);
}

TEST_F(View, GuidesComeFromTheSettingsAndAreDraggedAndSnapped) {
    struct Case {
        const char* grid;
        int y, x, guides;
        const char* written;
    };
    // With 590, close to the lower edge of the 600 high view, the guide comes out at y 300 while
    // the setting keeps its 590. Without a setting both guides pass through the centre, (400,
    // 300), and that is written to the file.
    for (const Case& c : {Case{"1,300,420", 300, 420, 1, "1,300,420"}, Case{"1,590,420", 300, 420, 1, "1,590,420"},
                          Case{"", 300, 400, 1, "1,300,400"}, Case{"0,300,420", 300, 420, 0, "0,300,420"}}) {
        // A null value deletes the key, so the third case really has no setting and not an empty
        // one.
        WritePrivateProfileString("Vuvud", "SnapGrid", c.grid[0] ? c.grid : nullptr, TeskIniFile());
        // Set to 1 each time, so the 0 of the last case must come from the setting.
        frame->m_nGuides = 1;
        view().LoadGuides();
        EXPECT_EQ(view().m_hGuide.First(), CPoint(0, c.y)) << c.grid;
        EXPECT_EQ(view().m_hGuide.Second(), CPoint(800, c.y)) << c.grid;
        EXPECT_EQ(view().m_vGuide.First(), CPoint(c.x, 0)) << c.grid;
        EXPECT_EQ(frame->m_nGuides, c.guides) << c.grid;
        char got[20] = {};
        GetPrivateProfileString("Vuvud", "SnapGrid", "", got, sizeof got, TeskIniFile());
        EXPECT_STREQ(got, c.written);
    }
    WritePrivateProfileString("Vuvud", "SnapGrid", "1,150,420", TeskIniFile());
    Show(5);
    ASSERT_EQ(frame->m_nEditState, kEditEdit);
    // Dragged by the mouse: picked within 5 pixels, moved, saved.
    Click(CPoint(100, 153), {CPoint(100, 180), CPoint(100, 202)});
    // The guide at y 150 was caught at 153 and released at 202. The 3 pixels between pointer and
    // line are kept: 202 - 3 = 199.
    EXPECT_EQ(view().m_hGuide.First(), CPoint(0, 199));
    EXPECT_EQ(view().m_hGuide.Second(), CPoint(800, 199));
    char got[20] = {};
    GetPrivateProfileString("Vuvud", "SnapGrid", "", got, sizeof got, TeskIniFile());
    EXPECT_STREQ(got, "1,199,420");
    Png("guides.png");
    EXPECT_EQ(Pixel(100, 199), RGB(0, 255, 255));  // red inverted
    // Escape puts it back (the click then goes on as a click on the picture: nothing to place).
    toolbox.offer = false;
    // Posted before the press, as in Click, but with Escape in place of the release, so it is the
    // key that ends the drag.
    view().PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 100));
    view().PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    view().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 199));
    zrm::driver::pump();
    EXPECT_EQ(view().m_hGuide.First().y, 199);
    toolbox.offer = true;
    // 6 pixels off the guide: not picked; the toolbox's object is placed there and snaps (tolerance 20).
    Click(CPoint(200, 205), {CPoint(200, 100)});
    // The move to y 100 did not take the guide along, so it was not caught. The object clicked in
    // at y 205 lies within 20 of the line and goes to 199; its x stays 200, far from the vertical
    // guide at 420.
    EXPECT_EQ(view().m_hGuide.First().y, 199);
    EXPECT_EQ(+view().m_selected.wVuvudX, 200);
    EXPECT_EQ(+view().m_selected.wVuvudY, 199);
    EXPECT_TRUE(frame->m_bPictureChanged);
    // Hidden guides neither drag nor snap.
    frame->m_nGuides = 0;
    // Another address, so that this click brings a new object and not the one already placed.
    toolbox.address = "001:010";
    Click(CPoint(300, 202));
    EXPECT_EQ(view().m_hGuide.First().y, 199);
    EXPECT_EQ(+view().m_selected.wVuvudX, 300);
    // Y 202 is only 3 from the line. With the guides shown it would have caught the guide; hidden,
    // the object stays where it was clicked.
    EXPECT_EQ(+view().m_selected.wVuvudY, 202);
}

TEST_F(View, ObjectsArePlacedSelectedReplacedAndMovedByTheMouse) {
    Show(5);
    // Without guides no snapping shifts the positions, and they can be compared exactly.
    frame->m_nGuides = 0;
    // Dropped near the bottom right corner: 40 units inside the picture.
    Click(CPoint(395, 298));
    // 395 is drawn back to 400 - 40 = 360 and 298 to 300 - 40 = 260, so an object does not end up
    // almost outside the picture.
    EXPECT_EQ(+view().m_selected.wVuvudX, 360);
    EXPECT_EQ(+view().m_selected.wVuvudY, 260);
    toolbox.address = "001:011";
    Click(CPoint(50, 60));
    const APPLKEY placed = view().m_selected;
    EXPECT_EQ(+placed.wVuvudX, 50);
    ASSERT_EQ(frame->m_pPicture->GetParmCoordCount("255:255"), 2);
    // Clicking another object selects it and shows it in the toolbox.
    toolbox.shown.clear();
    // The click lands on the object at (360, 260). It must select it and not place a third one.
    Click(CPoint(362, 262));
    EXPECT_STREQ(view().m_selected.szSysAdr, "001:009");
    ASSERT_EQ(toolbox.shown.size(), 1u);
    EXPECT_STREQ(toolbox.shown[0].apk.szSysAdr, "001:009");
    // Dragged by mouse messages: the selected object moves with the mouse.
    Click(CPoint(365, 265), {CPoint(300, 200), CPoint(305, 210)});
    APPLKEY moved{};
    frame->m_pPicture->GetNextParmCoord(&moved, 0);
    std::strcpy(moved.szSysAdr, "001:009");
    ASSERT_TRUE(frame->m_pPicture->GetNextParmCoord(&moved, 0));
    // The press at (365, 265) was 5 inside the object at (360, 260). Released at (305, 210), it
    // keeps that distance and lies at (300, 205).
    EXPECT_EQ(+moved.wVuvudX, 300);
    EXPECT_EQ(+moved.wVuvudY, 205);
    // The selected object clicked again is replaced by the toolbox's description at its place.
    toolbox.address = "001:012";
    Click(CPoint(302, 207));
    Click(CPoint(302, 207));
    EXPECT_STREQ(view().m_selected.szSysAdr, "001:012");
    // The new object takes the place of the old one, x 300, and not the x 302 of the click.
    EXPECT_EQ(+view().m_selected.wVuvudX, 300);
    // The old address is gone: the object was exchanged, not covered by a second one.
    EXPECT_EQ(frame->m_pPicture->GetParmCoordCount("001:009"), 0);
    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front();
}

TEST_F(View, DoubleClicksKeysAndTheContextMenu) {
    MIMICOBJ r = Row(5, "001:002", "EKC.202", "appl1", 10, 10);
    r.moad.byObjectRefType = 1;
    Put(r.moad.u.ZRCId.szZRCId, "EKC.202");
    Put(r.moad.u.ZRCId.szZrcAppl, "app2");
    ASSERT_EQ(InsertRow(r), 0);
    Show(5);
    // Asking for message 0 just empties the queue, so nothing left from Show is mistaken for the
    // answer to a double click.
    Posted(frame->m_hWnd, 0);
    // In the editor a double click edits the object; in the viewer it opens the link (with live values).
    view().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(12, 12));
    WPARAM w = 0;
    EXPECT_TRUE(Posted(frame->m_hWnd, WM_COMMAND, &w));
    EXPECT_EQ(w, 57347u);
    frame->m_nEditState = kEditView;
    view().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(12, 12));
    // The viewer follows a link only while live values are on; the same double click works two
    // lines on.
    EXPECT_FALSE(Posted(frame->m_hWnd, WM_VUVUD_FOLLOW_LINK));
    frame->m_bLiveValues = true;
    view().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(12, 12));
    EXPECT_TRUE(Posted(frame->m_hWnd, WM_VUVUD_FOLLOW_LINK, &w));
    // The message carries the link's id, here the first temporary one, since this object links to
    // an application.
    EXPECT_EQ(w, 0x8000u);

    // Escape disarms an armed zoom pick, else it closes; Delete deletes.
    frame->m_bZoomPick = true;
    view().SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(frame->m_bZoomPick);
    // The first Escape is used up by disarming the pick; the close command comes only with the
    // second.
    EXPECT_FALSE(Posted(frame->m_hWnd, WM_COMMAND));
    view().SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(Posted(frame->m_hWnd, WM_COMMAND, &w));
    EXPECT_EQ(w, 2u);
    view().SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_TRUE(Posted(frame->m_hWnd, WM_COMMAND, &w));
    EXPECT_EQ(w, 13u);

    // The context menu: the unit's commands over an object; none over empty space in the viewer;
    // in the editor over empty space "Edit Object" is grayed; none in the browse state.
    struct Seen {
        int menus = 0;
        std::vector<UINT> ids;
        bool editGrayed = false;
    } seen;
    // The handler takes the place of the menu on the screen: it notes the entries and returns 0,
    // as if nothing were chosen. The lambda captures nothing and gets seen through its last
    // argument.
    zrm::PopupMenuPolicy old = zrm::set_popup_menu_handler({[](HMENU menu, HWND, UINT, void* c) -> UINT {
        auto* s = static_cast<Seen*>(c);
        ++s->menus;
        s->ids.clear();
        for (int i = 0; i < GetMenuItemCount(menu); ++i) s->ids.push_back(GetMenuItemID(menu, i));
        // GetMenuState gives -1 for an entry the menu does not have, which also sets this bit. The
        // flag therefore means something only for a menu that contains 57347.
        s->editGrayed = (GetMenuState(menu, 57347, MF_BYCOMMAND) & MF_GRAYED) != 0;
        return 0;
    }, &seen});
    CPoint screen(12, 12);
    // WM_CONTEXTMENU carries screen coordinates, unlike the mouse messages sent above.
    view().ClientToScreen(&screen);
    view().SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(seen.ids, (std::vector<UINT>{8, 23, 19, 21}));
    CPoint empty(300, 200);
    view().ClientToScreen(&empty);
    view().SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(empty.x, empty.y));
    // Still 1: the click over empty space did not open a second menu.
    EXPECT_EQ(seen.menus, 1);
    frame->m_nEditState = kEditEdit;
    view().SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(empty.x, empty.y));
    EXPECT_EQ(seen.menus, 2);
    EXPECT_EQ(seen.ids, (std::vector<UINT>{57347, 57349, 57348}));
    EXPECT_TRUE(seen.editGrayed);
    frame->m_nEditState = kEditBrowse;
    view().SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(seen.menus, 2);
    // The handler holds the address of a local variable, so the old one must be back before the
    // test ends.
    zrm::set_popup_menu_handler(old);
}

TEST_F(View, ValueRepaintsAreBatchedUntilEveryParameterHasComeIn) {
    for (MIMICOBJ r : {Row(5, "001:002", "EKC.202", "appl1", 10, 10), Row(5, "001:003", "EKC.202", "appl1", 10, 60),
                       Row(5, "001:004", "EKC.202", "appl1", 10, 110)})
        ASSERT_EQ(InsertRow(r), 0);
    Show(5);
    // Three objects with one value each: the third one to arrive completes the picture.
    frame->m_nCollectedParams = 3;
    frame->m_settings.updateInterval = 1;
    // The first change is composed at once; the next ones wait for the interval.
    view().UpdateValue(Par("001:002", 7), 1.5f, 0);
    EXPECT_TRUE(CVuvudView::s_pending.IsRectEmpty());
    // A last composition set in the future makes the interval count as not yet passed, without the
    // test having to wait.
    CVuvudView::s_lastCompose = time(nullptr) + 100;  // the interval has not passed
    view().UpdateValue(Par("001:003", 7), 2.5f, 0);
    EXPECT_FALSE(CVuvudView::s_pending.IsRectEmpty());
    // The count goes up with the held change as well as with the one that was drawn.
    EXPECT_EQ(CVuvudView::s_updateCounter, 2);
    // The third visible change: everything is composed and shown at once from now on.
    view().UpdateValue(Par("001:004", 7), 3.5f, 0);
    EXPECT_TRUE(CVuvudView::s_pending.IsRectEmpty());
    // With all three in, the counter jumps beyond 3 to 26, and the next change is no longer held
    // back.
    EXPECT_EQ(CVuvudView::s_updateCounter, 26);
    view().UpdateValue(Par("001:002", 7), 4.5f, 0);
    EXPECT_TRUE(CVuvudView::s_pending.IsRectEmpty());
    // An invalid value marks the parameter unreadable.
    view().UpdateValue(Par("001:003", 7), 0, 1);
    const ZRCPARID id = Par("001:003", 7);
    // Only the one bit is compared; other flags of the parameter may be set.
    EXPECT_EQ(frame->m_pPicture->GetParmFlags(&id) & ZRCPAR_UNREADABLE, ZRCPAR_UNREADABLE);
}

TEST_F(View, APictureIsPrintedOnOnePage) {
    const std::string root = session().root();
    std::filesystem::create_directories(root + "/config");
    std::filesystem::create_directories(root + "/bin");
    // Configuration and spool folder are moved into the session's folder, so the machine's own
    // printer setup plays no part.
    setenv("ZRM_CONFIG_DIR", (root + "/config").c_str(), 1);
    setenv("ZRM_SPOOL_DIR", (root + "/spool").c_str(), 1);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (root + "/bin:" + path).c_str(), 1);
    // The script comes first in PATH and fails, so no printer of the machine is reported and the
    // one from WIN.INI below is used.
    std::ofstream(root + "/bin/lpstat") << "#!/bin/sh\nexit 1\n";
    std::filesystem::permissions(root + "/bin/lpstat", std::filesystem::perms::owner_all);
    std::ofstream(root + "/config/WIN.INI") << "[windows]\r\ndevice=Office Laser,winspool,LPT1:\r\n"
                                               "[Devices]\r\nOffice Laser=winspool,LPT1:\r\n";
    ASSERT_EQ(DbOpen("ZRTBRUG", -2, 0), 0);
    MIMICOBJ r = Row(5, "001:002", "EKC.202", "appl1", 10, 10);
    ASSERT_EQ(InsertRow(r), 0);
    Show(5);
    frame->m_pictureName = "Hall";
    frame->m_pictureTitle = "Cold store";
    // The print dialog, owned by the view, with the picture's flags; cancelled, nothing prints.
    DWORD flags = 0;
    HWND owner = nullptr;
    // Returning false stands for Cancel. The lambda writes to locals of this test, so it is
    // removed right after the call.
    zrm::print::set_print_dialog_policy([&](const PRINTDLGA& call, std::string&, DEVMODEA&) {
        flags = call.Flags;
        owner = call.hwndOwner;
        return false;
    });
    const size_t before = zrm::print::jobs().size();
    view().PrintPicture();
    zrm::print::set_print_dialog_policy(nullptr);
    EXPECT_EQ(flags, static_cast<DWORD>(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE |
                                        PD_HIDEPRINTTOFILE));
    EXPECT_EQ(owner, view().m_hWnd);
    EXPECT_EQ(zrm::print::jobs().size(), before);
    // With no policy set the same call goes through, so the two runs differ only in the answer to
    // the dialog.
    view().PrintPicture();
    setenv("PATH", path.c_str(), 1);
    const auto jobs = zrm::print::jobs();
    ASSERT_FALSE(jobs.empty());
    const auto& job = jobs.back();
    EXPECT_EQ(job.document, "Vuvud - Graphic plant overview");
    ASSERT_EQ(job.pages.size(), 1u);
    ASSERT_GE(job.pages[0].size(), 2u);
    EXPECT_EQ(job.pages[0][0], "Graphic plant overview: Hall Cold store");
    // The time of printing changes, so the text is checked up to the first digits of the year and
    // then by its length. The date in the next line only supplies the width.
    EXPECT_EQ(job.pages[0][1].rfind("Printed by: *** Unknown *** 20", 0), 0u) << job.pages[0][1];
    EXPECT_EQ(job.pages[0][1].size(), std::string("Printed by: *** Unknown *** 2026-01-01 10:00").size());
    ASSERT_TRUE(std::filesystem::exists(job.pdf));
    std::filesystem::copy_file(job.pdf, root + "/picture.pdf");
    // The text is read back from the finished file. popen also succeeds when the shell cannot find
    // pdftotext; the text then stays empty and the last check fails.
    FILE* p = popen(("pdftotext '" + job.pdf + "' -").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    pclose(p);
    EXPECT_NE(text.find("Graphic plant overview: Hall Cold store"), std::string::npos) << text;
}

TEST_F(View, BackgroundsAreChosenInThePictureFolderByCheckedNames) {
    // With ".bmp" these are 30 and 31 characters, the longest name allowed and the first one too
    // long.
    const std::string ok(26, 'a'), tooLong(27, 'b');
    testbmp::Write(pics + ok + ".bmp", testbmp::Halves(400, 300));
    // The file with the long name exists, so only its length can be the reason for refusing it.
    testbmp::Write(pics + tooLong + ".bmp", testbmp::Halves(400, 300));
    Show(5);
    // Load Pic: the folder cannot be changed (its list and label hidden); a name
    // too long is refused and the dialog stays open; the next one is taken.
    {
        zrm::driver::OnDialog files(zrm::kFileDialogTemplate, [&](const zrm::driver::OpenedDialog& d) {
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(d.dialog, 1137)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(d.dialog, 1091)));
            // The Clear button belongs to a dialog of its own, template 144, and is not found
            // through the file dialog.
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(zrm::driver::find_dialog(144), 61)));
            zrm::driver::set_field(d.dialog, zrm::kFileNameEdit, tooLong + ".bmp");
            zrm::driver::click(d.dialog, IDOK);
            ASSERT_TRUE(IsWindow(d.dialog));
            // Typed without an extension; the name kept by the frame below ends in ".bmp".
            zrm::driver::set_field(d.dialog, zrm::kFileNameEdit, ok);
            zrm::driver::click(d.dialog, IDOK);
        });
        frame->SendMessage(WM_COMMAND, 10);
        zrm::driver::pump();
        // One dialog served both tries: the refusal did not close it and open another.
        EXPECT_EQ(files.count(), 1);
    }
    EXPECT_EQ(boxes.seen, std::vector<std::string>{"WARNING: Filename too long. Max characters allowed: 30"});
    EXPECT_EQ(frame->m_pictFileName, ok + ".bmp");
    EXPECT_TRUE(frame->m_bPictureChanged);
    EXPECT_EQ(view().m_background.Size(), CSize(400, 300));
    const COLORREF picture = Pixel(10, 10);
    EXPECT_NE(picture, RGB(130, 130, 130));

    // Clear (its text from the language texts of dialog 144): the dialog closes and
    // the picture gets a blank background of the view's size.
    WritePrivateProfileString("Install", "DefaultDir", session().program_dir().c_str(), TeskIniFile());
    ASSERT_TRUE(CMySQLTESKTEXT::WriteLanguageFile("English"));
    // Stores a text for control 61 of dialog 144. It differs from the English word, so the button
    // shows whether the table was read.
    ASSERT_TRUE(db().exec("INSERT INTO tesktext_English VALUES ('VUVUD',1,144,61,'&Leeren',7)"));
    {
        zrm::driver::OnDialog files(zrm::kFileDialogTemplate, [&](const zrm::driver::OpenedDialog&) {
            char text[32] = {};
            GetDlgItemText(zrm::driver::find_dialog(144), 61, text, sizeof text);
            EXPECT_STREQ(text, "&Leeren");
            EXPECT_TRUE(zrm::driver::click(zrm::driver::find_dialog(144), 61));
        });
        // Cleared first, so the flag checked below must have been set by Clear and not by the
        // picture chosen before.
        frame->m_bPictureChanged = false;
        frame->SendMessage(WM_COMMAND, 10);
        zrm::driver::pump();
        EXPECT_EQ(files.count(), 1);
    }
    EXPECT_EQ(frame->m_pictFileName, "");
    EXPECT_TRUE(frame->m_bPictureChanged);
    CRect client;
    view().GetClientRect(&client);
    // The blank background is 1 narrower and 20 lower than the client area.
    EXPECT_EQ(view().m_background.Size(), CSize(client.Width() - 1, client.Height() - 20));
    EXPECT_EQ(Pixel(10, 10), RGB(130, 130, 130));

    // The checks one by one.
    boxes.seen.clear();
    // The dialog is not opened: the object is there just to call CheckName directly. 0 accepts a
    // name, any other number is the refusal.
    CLoadPictFileDlg dlg(true, "*.bmp", nullptr, OFN_FILEMUSTEXIST, "", nullptr);
    const std::string folder = zrm::map_path(pics) + "/";
    struct Case {
        std::string path;
        int refused;
    };
    // Each refused path has one thing wrong: length, folder, a character, or a file that does not
    // exist. A name without an extension is accepted when the .bmp is there.
    for (const Case& c : {Case{folder + ok + ".bmp", 0}, Case{folder + ok, 0}, Case{folder + tooLong + ".bmp", 64},
                          Case{"/tmp/" + ok + ".bmp", 65}, Case{folder + "a|b.bmp", 87},
                          Case{folder + "missing.bmp", 94}})
        EXPECT_EQ(dlg.CheckName(c.path), c.refused) << c.path;
    // Two of the six cases are accepted in silence. The first box, about the length, was compared
    // earlier in this test.
    ASSERT_EQ(boxes.seen.size(), 4u);
    EXPECT_EQ(boxes.seen[1], "WARNING: Changing folder not allowed. Must be the folder\n\n'" + pics + "'");
    EXPECT_EQ(boxes.seen[2], "WARNING: A filename cannot contain one of the following characters:\n\\/:*?\"<>|");
    EXPECT_EQ(boxes.seen[3], "WARNING: missing.bmp\n This file cannot be found.");
}

TEST_F(View, TheZoomPickAndTheCursorFollowTheState) {
    Show(5);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), wait = LoadCursor(nullptr, IDC_WAIT);
    HCURSOR zoom = LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(143));
    frame->m_nEditState = kEditView;
    // The armed pick zooms in at the click and gives the class its cursor back.
    const LONG_PTR classCursor = GetClassLongPtr(view().m_hWnd, GCL_HCURSOR);
    frame->SendMessage(WM_COMMAND, 20);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtr(view().m_hWnd, GCL_HCURSOR)), zoom);
    ASSERT_TRUE(frame->m_bZoomPick);
    Click(CPoint(100, 100));
    EXPECT_FALSE(frame->m_bZoomPick);
    EXPECT_TRUE(frame->m_bZoomActive);
    // One step of 25 again, 500 x 375, the same extent as zooming from normal in the first test.
    EXPECT_EQ(view().m_extent, CRect(0, 0, 500, 375));
    EXPECT_EQ(GetClassLongPtr(view().m_hWnd, GCL_HCURSOR), classCursor);
    // With a zoom active the same command does not arm a pick but goes back to the unscaled
    // picture.
    frame->SendMessage(WM_COMMAND, 20);  // zoom out
    EXPECT_EQ(view().m_extent, CRect(0, 0, 400, 300));

    struct Case {
        int state, busy, live, pick;
        HCURSOR want;  // null: left as it was
    };
    // In the viewer a busy count of 1 shows the wait cursor, 0 the arrow and -1 leaves the cursor
    // alone. In the editor the arrow appears without live values; with them an idle cursor is
    // left. In the browse state the wait cursor shows although a pick is armed.
    for (const Case& c : {Case{kEditView, 0, 1, 1, zoom}, Case{kEditView, 1, 1, 0, wait}, Case{kEditView, 0, 1, 0, arrow},
                          Case{kEditView, -1, 1, 0, nullptr}, Case{kEditEdit, 1, 1, 0, wait},
                          Case{kEditEdit, 0, 1, 0, nullptr}, Case{kEditEdit, 0, 0, 0, arrow},
                          Case{kEditBrowse, 1, 1, 1, wait}}) {
        frame->m_nEditState = c.state;
        frame->m_nCollectBusy = c.busy;
        frame->m_bLiveValues = c.live != 0;
        frame->m_bZoomPick = c.pick != 0;
        // The I-beam is none of the cursors expected here, so "left as it was" can be told from a
        // cursor that was set.
        HCURSOR before = LoadCursor(nullptr, IDC_IBEAM);
        SetCursor(before);
        // The last argument gives the hit test code 1, the client area. The answer is TRUE even
        // where the cursor is left alone, so default handling must not set another.
        EXPECT_TRUE(view().SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(view().m_hWnd), 1));
        EXPECT_EQ(GetCursor(), c.want ? c.want : before) << c.state << " " << c.busy << " " << c.live << c.pick;
    }
    // The table ends with an armed pick, which is taken back before the frame is closed.
    frame->m_bZoomPick = false;
}

}  // namespace
