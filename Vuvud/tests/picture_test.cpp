// A picture of known objects loaded from the tables and drawn headless:
// compared pixel for pixel with the picture its objects must give (icon
// symbols at their places, value fields in their formats, titles).
#include <cmath>

#include "TestPictures.h"
#include "PictureRecords.h"
#include "VuvudDbTest.h"
#include "ZRCObj.h"
#include "zrplatform/gdi.h"

namespace {

const int kWidth = 400, kHeight = 240;

// Builds one ZRCOBJ row from a zeroed record, so whatever is not set here stays 0. A viewType of 0
// fills the two symbol slots, and other values fill the text field settings. x and y are offsets
// from the placed object's own position.
ZRCOBJ View(const char* type, uint8_t viewType, uint16_t par, uint8_t parType, uint16_t x, uint16_t y) {
    ZRCOBJ v{};
    Put(v.szZRCId, type);
    Put(v.szZrcAppl, "appl1");
    // The index keeps only the low 8 bits of par; 5, 7 and 8 stay distinct, but 261 would collide
    // with 5.
    v.byViewIdx = static_cast<uint8_t>(par);
    v.byBlockType = 3;
    v.byBlockNo = 1;
    v.byParNo = par;
    v.byParType = parType;
    v.wViewX = x;
    v.wViewY = y;
    v.byViewType = viewType;
    if (viewType == 0) {
        Put(v.u.aSymbols[0].szName, "FANOFF");
        Put(v.u.aSymbols[1].szName, "FANON");
        int32_t one = 1;
        // The value is copied as raw bytes of an int32_t. Slot 0 keeps its zeroed value, so 0 goes
        // with FANOFF and 1 with FANON.
        std::memcpy(v.u.aSymbols[1].byValue1, &one, 4);
    } else {
        Put(v.u.value.szPreText, "t ");
        Put(v.u.value.szPostText, " C");
        Put(v.u.value.szFontName, "Arial");
        v.u.value.iFontSize = 14;
        v.u.value.crColor = static_cast<int32_t>(RGB(0, 0, 160));
    }
    return v;
}

// Builds one placement row for picture 9. The type and appl strings must equal those given to
// View, and adr tells the two placements apart.
MIMICOBJ Placed(const char* adr, uint16_t x, uint16_t y, const char* title) {
    MIMICOBJ r{};
    r.wVuvudObjectId = 9;
    r.byRecType = 1;
    Put(r.moad.apk.szSysAdr, adr);
    Put(r.moad.apk.szZRCId, "EKC.202");
    Put(r.moad.apk.szZrcAppl, "appl1");
    r.moad.apk.wVuvudX = x;
    r.moad.apk.wVuvudY = y;
    Put(r.moad.szApplTitle, title);
    return r;
}

// Draws expected text with its top left corner at x, y. The background is transparent, so only
// glyph pixels change, and the old font is put back so the caller can delete its own.
void Text(HDC dc, int x, int y, const std::string& text, COLORREF colour, HFONT font) {
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    TextOut(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, old);
}

class Picture : public VuvudDbTest {};

TEST_F(Picture, KnownObjectsFromTheTablesRenderAsExpected) {
    // The process id in the folder name keeps concurrent runs from sharing icon files.
    const std::string symbols = "c:\\vuvudsym" + std::to_string(getpid());
    WriteIconFile(symbols + "\\FANON.ico", RGB(0, 180, 0));
    WriteIconFile(symbols + "\\FANOFF.ico", RGB(180, 0, 0));
    // Type EKC.202: a fan symbol (par 5), a float (par 7, 250) and a time (par 8, 251) beside it.
    for (ZRCOBJ v : {View("EKC.202", 0, 5, 248, 0, 0), View("EKC.202", 1, 7, 250, 40, 0),
                     View("EKC.202", 1, 8, 251, 40, 16)})
        ASSERT_EQ(DbInsert("ZRCOBJ", 0, &v, sizeof v, 0), 0);
    // The head row shares id 9 with the placements but leaves byRecType at 0, where they have 1.
    MIMICOBJ head{};
    head.wVuvudObjectId = 9;
    Put(head.mobd.szVuvudName, "Hall");
    ASSERT_EQ(InsertRow(head), 0);
    for (MIMICOBJ r : {Placed("001:002", 20, 30, "Room 1"), Placed("001:003", 200, 120, "")})
        ASSERT_EQ(InsertRow(r), 0);

    CZrcObject picture(nullptr);
    picture.SetSymbolPath(symbols.c_str());
    picture.SetBoolText("ON", "OFF");
    // Two placements are expected: the head row is not counted.
    ASSERT_EQ(PlacePictureObjects(9, picture), 2);
    char failed[64] = {};
    EXPECT_EQ(picture.GetLastError(1, failed), 0) << failed;
    CRect r;
    ZRCPARID fan1 = Par("001:002", 5), temp1 = Par("001:002", 7), time1 = Par("001:002", 8);
    ZRCPARID temp2 = Par("001:003", 7), time2 = Par("001:003", 8);
    // Parameter 5 takes 1 and so selects FANON for the first object; the second object's fan is
    // deliberately never updated.
    picture.UpdateZRCParameter(&fan1, 1, &r);
    picture.UpdateZRCParameter(&temp1, -3.25f, &r);
    picture.UpdateZRCParameter(&time1, 75, &r);
    picture.UpdateZRCParameter(&temp2, 12.0f, &r);
    picture.UpdateZRCParameter(&time2, 600, &r);  // the fan of 001:003 has no value: the first symbol

    HDC got = zrm::gdi::create_surface_dc(kWidth, kHeight);
    HDC want = zrm::gdi::create_surface_dc(kWidth, kHeight);
    RECT all{0, 0, kWidth, kHeight};
    // Both surfaces start white, so pixels that neither drawing touches compare equal.
    for (HDC dc : {got, want}) FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    picture.DrawZrc(CDC::FromHandle(got), nullptr);

    // What the picture must show, drawn by hand.
    auto on = IconFile(RGB(0, 180, 0)), off = IconFile(RGB(180, 0, 0));
    // The expected icons are built in memory from the same colours as the files written above,
    // bypassing the symbol folder.
    DrawIcon(want, 20, 30, zrm::gdi::create_icon(zrm::gdi::read_ico(on.data(), on.size()).at(0)));
    DrawIcon(want, 200, 120, zrm::gdi::create_icon(zrm::gdi::read_ico(off.data(), off.size()).at(0)));
    // The negative height asks for a character height of 14 rather than a cell height, matching
    // iFontSize in View.
    HFONT arial = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    // Positions are object plus view offset: x = 20 + 40 = 60, y = 30 + 0 = 30. The value -3.25 is
    // expected with one decimal, as -3.2.
    Text(want, 60, 30, "t -3.2 C", RGB(0, 0, 160), arial);
    // The time value counts minutes: 75 is 1 * 60 + 15, shown as 1:15, and 600 becomes 10:00. The
    // y is 30 + 16 = 46.
    Text(want, 60, 46, "t 1:15 C", RGB(0, 0, 160), arial);
    Text(want, 240, 120, "t 12.0 C", RGB(0, 0, 160), arial);
    Text(want, 240, 136, "t 10:00 C", RGB(0, 0, 160), arial);
    SIZE line{};
    HGDIOBJ old = SelectObject(want, arial);
    // The height is measured with the field's own font selected, since it depends on the font; 8
    // is the length of the string.
    GetTextExtentPoint32(want, "t 1:15 C", 8, &line);
    SelectObject(want, old);
    // The title under the object: below the lower of the symbol and the second field.
    const int bottom = std::max(30 + 32, 46 + static_cast<int>(line.cy));
    // With a line height of 18, bottom is max(62, 64) = 64 and the title starts at 65. The second
    // object has an empty title, so nothing is drawn for it.
    Text(want, 20, bottom + 1, "Room 1", RGB(0, 0, 0), static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    DeleteObject(arial);

    // Both images are saved before the comparison, so they exist for inspection when it fails.
    zrm::gdi::write_png(got, session().root() + "/picture.png");
    zrm::gdi::write_png(want, session().root() + "/expected.png");
    int differing = 0;
    // Counts every unequal pixel of the 96000, with no tolerance.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) differing += GetPixel(got, x, y) != GetPixel(want, x, y);
    EXPECT_EQ(differing, 0) << "see " << session().root() << "/picture.png and expected.png";
    // And the picture is not blank: the icon and the texts are there.
    EXPECT_EQ(GetPixel(got, 20, 30), RGB(0, 180, 0));
    // Two equally wrong surfaces would pass the comparison, so fixed colours are checked too; red
    // here shows that the fan without a value got FANOFF.
    EXPECT_EQ(GetPixel(got, 200, 120), RGB(180, 0, 0));
    DeleteDC(got);
    DeleteDC(want);
    std::filesystem::remove_all(zrm::map_path(symbols));
}

}  // namespace
