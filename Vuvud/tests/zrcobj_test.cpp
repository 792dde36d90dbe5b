// The controller object library: objects placed, drawn headless with
// their icon symbols and value fields, hit-tested, fed with values and
// walked for their parameters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "ZRCObj.h"
#include "zrplatform/gdi.h"
#include "zrplatform/paths.h"
#include "zrtest/session_fixture.h"

namespace {

// The field length N comes from the array itself, so this takes only true char arrays, not
// pointers. Clearing the field first and copying at most N - 1 characters leaves a terminating
// zero even when the text is too long and gets cut.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The position is part of the key: two objects may share an address when they stand at different
// places, as KeysAreUniqueAndOneAddressHasOneType checks. The type defaults to the one that
// SymbolView and ValueView also write into their views.
APPLKEY Key(const char* adr, uint16_t x, uint16_t y, const char* type = "EKC.202") {
    APPLKEY k{};
    Put(k.szSysAdr, adr);
    Put(k.szZRCId, type);
    Put(k.szZrcAppl, "appl1");
    k.wVuvudX = x;
    k.wVuvudY = y;
    return k;
}

// Builds a view that picks an icon by value. Symbol 0 keeps its zeroed value and so stands for 0,
// while symbol 1 gets the number 1.
ZRCOBJ SymbolView(uint16_t par, const char* on, const char* off) {
    ZRCOBJ v{};
    Put(v.szZRCId, "EKC.202");
    Put(v.szZrcAppl, "appl1");
    v.byBlockType = 3;
    v.byBlockNo = 1;
    v.byParNo = par;
    v.byParType = 248;
    v.byViewType = 0;
    Put(v.u.aSymbols[0].szName, off);
    Put(v.u.aSymbols[1].szName, on);
    int32_t one = 1;
    // The value field holds raw bytes, so the number goes in as a four-byte integer image rather
    // than by assignment.
    std::memcpy(v.u.aSymbols[1].byValue1, &one, 4);
    return v;
}

// Builds a text field with its offset counted from the object's place: offset 40,8 on the object
// at 20,30 puts the field at 60,38, the corner of the rectangles the tests look in.
ZRCOBJ ValueView(uint16_t par, uint8_t type, uint16_t x, uint16_t y) {
    ZRCOBJ v{};
    Put(v.szZRCId, "EKC.202");
    Put(v.szZrcAppl, "appl1");
    v.byBlockType = 3;
    v.byBlockNo = 1;
    v.byParNo = par;
    v.byParType = type;
    v.wViewX = x;
    v.wViewY = y;
    v.byViewType = 1;
    Put(v.u.value.szPreText, "T=");
    Put(v.u.value.szPostText, " C");
    Put(v.u.value.szFontName, "Arial");
    v.u.value.iFontSize = 14;
    // Pure blue occurs in neither icon, so counting blue pixels finds live value text and nothing
    // else.
    v.u.value.crColor = static_cast<int32_t>(RGB(0, 0, 255));
    return v;
}

// Each test starts with the same two objects and three views. The pixel positions, counts and walk
// orders expected below all rest on this layout, so a change in SetUp shifts them throughout.
class ObjectLibrary : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The process number in the folder name keeps test processes running side by side from
        // deleting each other's icons.
        symbols = "c:\\symbols" + std::to_string(getpid());
        WriteIconFile(symbols + "\\PUMPON.ico", RGB(0, 200, 0));
        WriteIconFile(symbols + "\\PUMPOFF.ico", RGB(200, 0, 0));
        lib.SetSymbolPath(symbols.c_str());
        lib.SetBoolText("ON", "OFF");
        // A pump at 20,30 with its symbol and a temperature field; a second unit at 200,100.
        a = Key("001:002", 20, 30);
        b = Key("001:003", 200, 100);
        // Objects come before their views, because AddNewView finds the object to attach to by its
        // key.
        ASSERT_EQ(lib.CreateZrcObj(&a), 0);
        ASSERT_EQ(lib.CreateZrcObj(&b), 0);
        ZRCOBJ s = SymbolView(5, "PUMPON", "PUMPOFF");
        ZRCOBJ t = ValueView(7, 250, 40, 8);
        ASSERT_GE(lib.AddNewView(&s, &a, 1, 1), 0);
        ASSERT_GE(lib.AddNewView(&t, &a, 1, 1), 0);
        ZRCOBJ t2 = ValueView(7, 251, 0, 0);
        ASSERT_GE(lib.AddNewView(&t2, &b, 1, 1), 0);
    }
    void TearDown() override {
        // The path is written in Windows form, so it has to be mapped to the host's file system
        // before the folder can be removed.
        std::filesystem::remove_all(zrm::map_path(symbols));
        SessionTest::TearDown();
    }
    // Draws the whole library on a white 320 by 200 surface and leaves a PNG in the session folder
    // for looking at. The caller owns the returned context and must release it with DeleteDC.
    HDC Render(const std::string& name) {
        HDC dc = zrm::gdi::create_surface_dc(320, 200);
        RECT all{0, 0, 320, 200};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        CDC* cdc = CDC::FromHandle(dc);
        lib.DrawZrc(cdc, nullptr);
        zrm::gdi::write_png(dc, session().root() + "/" + name + ".png");
        return dc;
    }
    // Counts exact matches only, so pixels where a letter's edge blends with the background are
    // left out. Right and bottom are exclusive, as usual for a RECT.
    static int Coloured(HDC dc, const CRect& r, COLORREF colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == colour;
        return n;
    }
    std::string symbols;
    CZrcObject lib{nullptr};
    APPLKEY a{}, b{};
};

TEST_F(ObjectLibrary, APictureOfKnownObjectsRendersHeadless) {
    ZRCPARID pump = Par("001:002", 5), temp = Par("001:002", 7), minutes = Par("001:003", 7);
    CRect changed;
    lib.UpdateZRCParameter(&pump, 1, &changed);
    EXPECT_FALSE(changed.IsRectEmpty());
    lib.UpdateZRCParameter(&temp, 4.25f, &changed);
    lib.UpdateZRCParameter(&minutes, 75, &changed);
    HDC dc = Render("picture");
    // The symbol of value 1 (green) at the object's place, its masked half showing the picture.
    EXPECT_EQ(GetPixel(dc, 20, 30), RGB(0, 200, 0));
    // The icon covers 32 by 32 pixels from 20,30, and its left 16 columns are opaque. So 35,61 is
    // the last opaque pixel of the bottom row, and 36,30 is the first one that lets the white
    // through.
    EXPECT_EQ(GetPixel(dc, 35, 61), RGB(0, 200, 0));
    EXPECT_EQ(GetPixel(dc, 36, 30), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 19, 30), RGB(255, 255, 255));
    // The value field in its colour at its offset, nothing of it elsewhere.
    EXPECT_GT(Coloured(dc, CRect(60, 38, 160, 60), RGB(0, 0, 255)), 10);
    EXPECT_EQ(Coloured(dc, CRect(0, 0, 60, 38), RGB(0, 0, 255)), 0);
    EXPECT_GT(Coloured(dc, CRect(200, 100, 300, 120), RGB(0, 0, 255)), 10);
    DeleteDC(dc);

    // Value 0 shows the other symbol; a stale value turns grey.
    lib.UpdateZRCParameter(&pump, 0, &changed);
    lib.SetParmFlags(&temp, ZRCPAR_STALE);
    lib.GetInvalidRect(&changed);
    EXPECT_FALSE(changed.IsRectEmpty());
    dc = Render("picture-off");
    EXPECT_EQ(GetPixel(dc, 20, 30), RGB(200, 0, 0));
    EXPECT_EQ(Coloured(dc, CRect(60, 38, 160, 60), RGB(0, 0, 255)), 0);
    EXPECT_GT(Coloured(dc, CRect(60, 38, 160, 60), RGB(128, 128, 128)), 10);
    DeleteDC(dc);
    // Going stale changes the look and the flag but keeps the last number: 4.25 can still be read
    // back.
    EXPECT_EQ(lib.GetParmFlags(&temp), ZRCPAR_STALE);
    ZRCVAL v{};
    ASSERT_TRUE(lib.GetParameterData(&temp, &v));
    EXPECT_FLOAT_EQ(v.fValue, 4.25f);
}

TEST_F(ObjectLibrary, AClippedDrawPaintsOnlyInsideItsClip) {
    // The view composes a changed area again on the picture it has: the
    // background is put back in that area only, so nothing may be drawn
    // outside it (a field drawn twice over itself comes out bolder).
    ZRCPARID pump = Par("001:002", 5), temp = Par("001:002", 7), minutes = Par("001:003", 7);
    CRect changed;
    lib.UpdateZRCParameter(&pump, 1, &changed);
    lib.UpdateZRCParameter(&temp, 4.25f, &changed);
    lib.UpdateZRCParameter(&minutes, 75, &changed);
    HDC dc = Render("once");
    // This field starts at x 60 and the clip below ends at x 52, so the two do not overlap. A
    // changed pixel here means something was drawn outside the clip.
    const CRect field(60, 38, 160, 60);
    auto pixels = [&] {
        std::vector<COLORREF> out;
        for (int y = field.top; y < field.bottom; ++y)
            for (int x = field.left; x < field.right; ++x) out.push_back(GetPixel(dc, x, y));
        return out;
    };
    const std::vector<COLORREF> once = pixels();
    ASSERT_GT(Coloured(dc, field, RGB(0, 0, 255)), 10);
    // The symbol's area put back and composed again.
    CRect clip(20, 30, 52, 62);
    FillRect(dc, &clip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    lib.DrawZrc(CDC::FromHandle(dc), &clip);
    EXPECT_EQ(GetPixel(dc, 20, 30), RGB(0, 200, 0));
    EXPECT_TRUE(pixels() == once);
    // Later draws on the same context are not clipped.
    const CRect second(200, 100, 300, 120);
    // The second unit's field lies outside the earlier clip. Once it is wiped, blue can return
    // only if that clip is no longer in force on the context.
    FillRect(dc, &second, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    lib.DrawZrc(CDC::FromHandle(dc), nullptr);
    EXPECT_GT(Coloured(dc, CRect(200, 100, 300, 120), RGB(0, 0, 255)), 10);
    DeleteDC(dc);
}

TEST_F(ObjectLibrary, AStaleFieldStaysVisibleOnGreyAndOnLightPictures) {
    // A picture without a background bitmap is grey; the stale field must
    // not vanish in it, nor on a white bitmap.
    ZRCPARID temp = Par("001:002", 7);
    CRect changed;
    lib.UpdateZRCParameter(&temp, 4.25f, &changed);
    lib.SetParmFlags(&temp, ZRCPAR_STALE);
    const CRect field(60, 38, 160, 60);
    for (COLORREF background : {RGB(130, 130, 130), RGB(255, 255, 255)}) {
        HDC dc = zrm::gdi::create_surface_dc(320, 200);
        RECT all{0, 0, 320, 200};
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        lib.DrawZrc(CDC::FromHandle(dc), nullptr);
        int distinct = 0;
        for (int y = field.top; y < field.bottom; ++y)
            for (int x = field.left; x < field.right; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                // Compares the red channel with the background instead of looking for one fixed
                // grey. On 130 a text grey of 128 would differ by only 2 and not count; on 255 it
                // would differ by 127 and count.
                distinct += std::abs(GetRValue(c) - GetRValue(background)) > 60;
            }
        EXPECT_GT(distinct, 20) << std::hex << background;
        EXPECT_EQ(Coloured(dc, field, RGB(0, 0, 255)), 0);  // not in the live colour
        // Live again: composing the area the value names anew leaves nothing of the stale field.
        lib.UpdateZRCParameter(&temp, 5.5f, &changed);
        // The first brush is already deleted, so the variable takes a new one, which also fills
        // the comparison surface and is deleted after that.
        FillRect(dc, &changed, brush = CreateSolidBrush(background));
        lib.DrawZrc(CDC::FromHandle(dc), &changed);
        HDC fresh = zrm::gdi::create_surface_dc(320, 200);
        FillRect(fresh, &all, brush);
        DeleteObject(brush);
        lib.DrawZrc(CDC::FromHandle(fresh), nullptr);
        int left = 0;
        // The repaired surface must equal a freshly drawn one pixel for pixel. If the reported
        // area were smaller than the stale text, remains of it would be counted here.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) left += GetPixel(dc, x, y) != GetPixel(fresh, x, y);
        EXPECT_EQ(left, 0) << std::hex << background;
        DeleteDC(fresh);
        DeleteDC(dc);
        // Makes the field stale again, so the next background starts from the same state.
        lib.SetParmFlags(&temp, ZRCPAR_STALE);
        lib.GetInvalidRect(&changed);
    }
}

TEST_F(ObjectLibrary, ValueTextsFollowTheParameterType) {
    // An unchanged value repaints nothing; a changed one its field.
    ZRCPARID temp = Par("001:002", 7);
    CRect r;
    lib.UpdateZRCParameter(&temp, 4.25f, &r);
    EXPECT_FALSE(r.IsRectEmpty());
    // The rectangle still holds the area from the call before, so finding it empty shows that the
    // library resets it even when nothing changed.
    lib.UpdateZRCParameter(&temp, 4.25f, &r);
    EXPECT_TRUE(r.IsRectEmpty());
    EXPECT_EQ(ftoa(2.0 / 3.0, 3), "0.667");
    EXPECT_EQ(ftoa(-1.5, 3), "-1.500");
}

TEST_F(ObjectLibrary, KeysAreUniqueAndOneAddressHasOneType) {
    EXPECT_EQ(lib.CreateZrcObj(&a), -3);
    // The place 90,90 is free, so the refusal comes from the second type at a known address. The
    // same place with the matching type is accepted just below.
    APPLKEY other = Key("001:002", 90, 90, "EKC.999");
    EXPECT_EQ(lib.CreateZrcObj(&other), -5);
    APPLKEY same = Key("001:002", 90, 90);
    EXPECT_EQ(lib.CreateZrcObj(&same), 0);
    ZRCOBJ bad = ValueView(1, 0, 0, 0);
    bad.byViewType = 7;
    EXPECT_LT(lib.AddNewView(&bad, &a, 1, 1), 0);
    APPLKEY missing = Key("009:009", 1, 1);
    EXPECT_LT(lib.AddNewView(&bad, &missing, 1, 1), 0);
    // The address 255:255 stands for all addresses. The two refused keys added nothing: two
    // objects from SetUp and one created here make 3, two of them at 001:002.
    EXPECT_EQ(lib.GetParmCoordCount("255:255"), 3);
    EXPECT_EQ(lib.GetParmCoordCount("001:002"), 2);
}

TEST_F(ObjectLibrary, HitSelectsWalksAndDeletes) {
    APPLKEY hit{};
    lib.SetLogicRatio(2.0f, 2.0f);  // the view shows the picture at half size
    lib.NewScrollPos(CPoint(0, 0));
    // At ratio 2 the click at 12,18 means 24,36 on the picture, inside the symbol that starts at
    // 20,30. Without the ratio it would miss.
    ASSERT_TRUE(lib.GetMouseHit(MK_LBUTTON, CPoint(12, 18), &hit));
    EXPECT_STREQ(hit.szSysAdr, "001:002");
    EXPECT_EQ(lib.GetSelParmCoordCount("255:255"), 1);
    CPoint p(5, 7);
    // LogToReal is called without the library object yet uses the ratio set through it. That ratio
    // is shared state, so it is put back to 1 before the next clicks.
    LogToReal(p);
    EXPECT_EQ(p, CPoint(10, 14));
    lib.SetLogicRatio(1.0f, 1.0f);
    // A click that hits nothing also clears the selection, which the count of 0 confirms.
    EXPECT_FALSE(lib.GetMouseHit(MK_LBUTTON, CPoint(5, 5), &hit));
    EXPECT_EQ(lib.GetSelParmCoordCount("255:255"), 0);
    ASSERT_TRUE(lib.GetMouseHit(0, CPoint(205, 105), &hit));

    APPLKEY walk{};
    EXPECT_EQ(lib.GetNextParmCoord(&walk, 0), 0);  // a zeroed key rewinds
    std::vector<std::string> seen;
    Put(walk.szSysAdr, "255:255");
    while (lib.GetNextParmCoord(&walk, 0)) {
        seen.push_back(walk.szSysAdr);
        // Each find overwrites the key with the object found, so the wildcard address must go back
        // in before the next call; otherwise the walk would ask for that one address.
        Put(walk.szSysAdr, "255:255");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"001:002", "001:003"}));
    APPLKEY sel{};
    Put(sel.szSysAdr, "255:255");
    ASSERT_TRUE(lib.GetNextParmCoord(&sel, ZRCNEXT_SELECTED));
    EXPECT_STREQ(sel.szSysAdr, "001:003");
    // The selected walk has filled in the complete key, place included, so it can be used directly
    // to name the object to delete.
    ASSERT_EQ(lib.DeleteParmCoord(&sel, nullptr), 0);
    EXPECT_EQ(lib.GetParmCoordCount("255:255"), 1);
    CRect all;
    lib.GetMinVuvudSize(&all);
    EXPECT_EQ(all.left, 20);
    EXPECT_EQ(all.top, 30);
    lib.DeleteAllViews(1);
    EXPECT_TRUE(lib.IsEmpty());
}

TEST_F(ObjectLibrary, ParameterListsTitlesLinksAndMissingSymbols) {
    CZrcParIdList list;
    EXPECT_EQ(lib.GetZRCParamList(&list, 0, "255:255"), 3);  // 001:002 par 5 and 7; 001:003 par 7
    // Emptied so that index 0 below belongs to this query and not to the one before.
    list.RemoveAll();
    EXPECT_EQ(lib.GetZRCParamList(&list, 0, "001:002"), 2);
    EXPECT_EQ(list.GetAt(0).wParNo, 5);
    EXPECT_EQ(list.GetAt(0).byParType, 248);
    list.RemoveAll();
    EXPECT_EQ(lib.GetZRCParamList(&list, 0, &b), 1);

    ASSERT_EQ(lib.SetParmCoordTitle(&a, "Pump 1"), 0);
    char title[20] = {};
    ASSERT_EQ(lib.GetParmCoordTitle(&a, title), 0);
    EXPECT_STREQ(title, "Pump 1");
    ASSERT_EQ(lib.SetVuvudRef(&a, 12, "Hall"), 0);
    int id = 0;
    char name[20] = {};
    EXPECT_EQ(lib.GetVuvudRef(&a, &id, name), 12);
    EXPECT_STREQ(name, "Hall");

    char text[64] = {};
    EXPECT_EQ(lib.GetLastError(1, text), 0);
    ZRCOBJ s = SymbolView(9, "NOSUCH", "PUMPOFF");
    // A symbol without an icon file does not make the view fail. The library counts it and keeps
    // its name for GetLastError, and reading with 0 does not clear the entry, as the later read
    // shows.
    ASSERT_GE(lib.AddNewView(&s, &b, 1, 1), 0);
    EXPECT_EQ(lib.GetLastError(0, text), 1);
    EXPECT_STREQ(text, "NOSUCH");
    // The texts out are cut to the caller's buffer.
    char cut[6];
    EXPECT_EQ(lib.GetLastError(1, cut), 1);
    EXPECT_STREQ(cut, "NO...");
    ASSERT_EQ(lib.GetParmCoordTitle(&a, cut), 0);
    EXPECT_STREQ(cut, "Pu...");
    char two[3];
    EXPECT_EQ(lib.GetVuvudRef(&a, &id, two), 12);
    EXPECT_STREQ(two, "Ha");
    ASSERT_NE(lib.GetImage("PUMPON", 0), nullptr);
    ASSERT_NE(zrm::gdi::icon_image(lib.GetImage("PUMPON", 0)), nullptr);
    EXPECT_EQ(zrm::gdi::icon_image(lib.GetImage("PUMPON", 0))->width, 32);
    EXPECT_EQ(lib.GetImage("PUMPON", 1), nullptr);
}

TEST_F(ObjectLibrary, SymbolSequencesTakeTurns) {
    // Two symbols for value 1, each for two seconds.
    APPLKEY c = Key("001:004", 100, 150);
    ASSERT_EQ(lib.CreateZrcObj(&c), 0);
    ZRCOBJ s = SymbolView(5, "PUMPON", "PUMPOFF");
    int32_t one = 1, two = 2;
    Put(s.u.aSymbols[2].szName, "PUMPOFF");
    // The second value is how long a symbol stays. Symbols 1 and 2 both answer to value 1, and
    // that makes them a sequence.
    std::memcpy(s.u.aSymbols[1].byValue2, &two, 4);
    std::memcpy(s.u.aSymbols[2].byValue1, &one, 4);
    std::memcpy(s.u.aSymbols[2].byValue2, &two, 4);
    ASSERT_GE(lib.AddNewView(&s, &c, 1, 1), 0);
    ZRCPARID pump = Par("001:004", 5);
    CRect r;
    lib.UpdateZRCParameter(&pump, 1, &r);
    HDC dc = Render("sequence-0");
    EXPECT_EQ(GetPixel(dc, 100, 150), RGB(0, 200, 0));
    DeleteDC(dc);
    // Each call counts as one step of time, so the test need not wait. After the first, the green
    // symbol still has a step left and nothing is repainted; the second ends its turn and reports
    // the 32 by 32 area at 100,150.
    lib.TestViewSequences(nullptr, 0, &r);
    EXPECT_TRUE(r.IsRectEmpty());
    lib.TestViewSequences(nullptr, 0, &r);
    EXPECT_EQ(r, CRect(100, 150, 132, 182));
    dc = Render("sequence-1");
    EXPECT_EQ(GetPixel(dc, 100, 150), RGB(200, 0, 0));
    DeleteDC(dc);
}

TEST_F(ObjectLibrary, DraggingMovesTheSelectedObjectsOnThePicture) {
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 320, 200, nullptr, nullptr));
    APPLKEY hit{};
    ASSERT_TRUE(lib.GetMouseHit(0, CPoint(25, 35), &hit));
    // Not in edit mode: nothing moves.
    EXPECT_EQ(lib.Moving(&view, MK_LBUTTON, CPoint(25, 35), nullptr, CSize(320, 200)), 0);
    lib.SetMoveParmView(1);
    // Moving takes the mouse messages from the window's queue, so the whole drag, with its ending,
    // is posted before the call. The move stops 5 pixels short of the release, so the expected
    // places show that the release point decides.
    auto moveTo = [&](int x, int y, UINT end) {
        PostMessage(view.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x - 5, y - 5));
        if (end == WM_KEYDOWN)
            PostMessage(view.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
        else
            PostMessage(view.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        return lib.Moving(&view, MK_LBUTTON, CPoint(25, 35), nullptr, CSize(320, 200));
    };
    // Reads the selected object's place through the walk. The walk position is kept in the
    // library, so it is rewound before and after, and each call starts at the front.
    auto place = [&] {
        APPLKEY k{};
        lib.GetNextParmCoord(&k, 0);
        Put(k.szSysAdr, "255:255");
        EXPECT_TRUE(lib.GetNextParmCoord(&k, ZRCNEXT_SELECTED));
        APPLKEY rewind{};
        lib.GetNextParmCoord(&rewind, 0);
        return CPoint(k.wVuvudX, k.wVuvudY);
    };
    // Only the distance from the grab point counts: from 25,35 to 40,50 is 15 each way, which
    // takes the object from 20,30 to 35,45.
    EXPECT_EQ(moveTo(40, 50, WM_LBUTTONUP), 1);
    EXPECT_EQ(place(), CPoint(35, 45));
    EXPECT_EQ(moveTo(90, 90, WM_KEYDOWN), 0);  // Escape puts it back
    EXPECT_EQ(place(), CPoint(35, 45));
    // Dragged far off, the object stays on the picture (the symbol is its height).
    EXPECT_EQ(moveTo(25, 2000, WM_LBUTTONUP), 1);
    EXPECT_EQ(place().y, 200 - 32);
    view.DestroyWindow();
}

TEST_F(ObjectLibrary, TooltipsNameTheObjectUnderTheMouse) {
    lib.ActivateToolTip(1);
    MSG move{nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(25, 35), 0, {}};
    lib.RelayEvent(&move);
    EXPECT_EQ(lib.GetToolTipText(), "001:002 EKC.202 appl1");
    lib.SetParmCoordTitle(&a, "Pump 1");
    // The title takes the place of the address in the text. The mouse move is relayed again
    // because the text is worked out from it.
    lib.RelayEvent(&move);
    EXPECT_EQ(lib.GetToolTipText(), "Pump 1 EKC.202 appl1");
    move.lParam = MAKELPARAM(5, 5);
    lib.RelayEvent(&move);
    EXPECT_EQ(lib.GetToolTipText(), "");
}

}  // namespace
