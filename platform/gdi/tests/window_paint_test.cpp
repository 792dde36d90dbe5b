// Painting windows: invalid regions, WM_PAINT from the queue, BeginPaint's
// clip and erase, and a picture of a window with its child controls.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "windows.h"
#include "zrtest/session_fixture.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Holds what red_proc saw since the log was last reset: paints counts up, while last and erase
// keep just the latest WM_PAINT. Tests reset it by assigning a fresh PaintLog once the messages
// from setting up are drained.
struct PaintLog {
    int paints = 0;
    RECT last{};
    BOOL erase = FALSE;
    // Set to false, the procedure draws nothing, so whatever BeginPaint erased stays visible for a
    // pixel check.
    bool paint_red = true;
};
// Points at a log on the running test's stack, so TearDown must clear it before it destroys
// windows. While it is null, red_proc passes WM_PAINT on to DefWindowProc.
thread_local PaintLog* t_log = nullptr;

LRESULT CALLBACK red_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT && t_log) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        ++t_log->paints;
        t_log->last = ps.rcPaint;
        t_log->erase = ps.fErase;
        if (t_log->paint_red) {
            HBRUSH b = CreateSolidBrush(kRed);
            // Larger than the red windows made here, whose greatest size is 300 by 200, so if the
            // clip did not hold, red would show outside the invalid part.
            RECT all{0, 0, 1000, 1000};
            FillRect(dc, &all, b);  // the clip keeps it to the invalid part
            DeleteObject(b);
        }
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

// Needs no log and its class has no background brush, so blue pixels in a picture can come only
// from this WM_PAINT handler.
LRESULT CALLBACK blue_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(kBlue);
        FillRect(dc, &ps.rcPaint, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

// A window that paints nothing: its WM_PAINT only validates.
LRESULT CALLBACK validating_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        ValidateRect(h, nullptr);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

// Registers the window classes for each test and undoes everything in TearDown. The order there
// matters: windows go first, then queued messages, then the classes, which cannot be unregistered
// while windows of them exist.
class Painting : public zrtest::SessionTest {
protected:
    // Keeps the pointers, not copies, so reg() must be given names that outlive the test, such as
    // string literals.
    std::vector<const char*> classes_;
    // Top-level windows only: a child is destroyed along with its parent.
    std::vector<HWND> windows_;
    void reg(const char* name, WNDPROC proc, HBRUSH background) {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.hbrBackground = background;
        wc.lpszClassName = name;
        // A class that failed to register is not noted, so TearDown does not unregister one that
        // this fixture did not add.
        if (RegisterClassEx(&wc)) classes_.push_back(name);
    }
    void SetUp() override {
        SessionTest::SetUp();
        // A class brush may be a system colour index plus one, cast to a handle. The added one
        // keeps index 0 apart from a null brush, which means no background.
        reg("ZrmRed", red_proc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        reg("ZrmBlue", blue_proc, nullptr);
        reg("ZrmValidating", validating_proc, reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1));
        // The tests also create BUTTON, STATIC, EDIT, LISTBOX and COMBOBOX windows, which the
        // reg() calls above do not cover.
        zrm::register_standard_controls();
    }
    void TearDown() override {
        t_log = nullptr;
        // The IsWindow check passes over windows a test has already destroyed itself, as the first
        // one does, and null handles noted after a failed creation.
        for (HWND h : windows_)
            if (IsWindow(h)) DestroyWindow(h);
        MSG m;
        // Messages are taken out without being dispatched, so none is left over for the next test.
        // With the windows gone there is no invalid region to keep producing WM_PAINT.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        for (const char* c : classes_) UnregisterClass(c, nullptr);
        SessionTest::TearDown();
    }
    // A failed creation is reported but does not stop the test, so callers that go on to depend on
    // the handle assert it themselves. Only windows without a parent are noted for TearDown.
    HWND make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, HWND parent = nullptr) {
        HWND hw = CreateWindowEx(0, cls, text, style, x, y, w, h, parent, nullptr, nullptr, nullptr);
        EXPECT_NE(hw, nullptr) << cls;
        if (!parent) windows_.push_back(hw);
        return hw;
    }
    // Takes client coordinates and reads what is on the window now; it triggers no painting, so
    // pending messages must be dispatched first.
    static COLORREF pixel(HWND hw, int x, int y) {
        HDC dc = GetDC(hw);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(hw, dc);
        return c;
    }
};

TEST_F(Painting, InvalidRectComesAsOneWmPaintClippedToIt) {
    PaintLog log;
    t_log = &log;
    HWND hw = make("ZrmRed", "w", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    // Creating the window may already have led to paints. Starting again from zero here makes the
    // counts below belong to the one InvalidateRect.
    log = PaintLog{};
    RECT part{10, 20, 50, 60};
    ASSERT_TRUE(InvalidateRect(hw, &part, FALSE));
    RECT upd;
    EXPECT_TRUE(GetUpdateRect(hw, &upd, FALSE));
    // Counted apart from log.paints: this one counts messages taken from the queue, the other
    // counts calls that reached red_proc. Both must be 1, so the loop also shows that the region
    // does not produce a second message.
    int paints = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_PAINT) ++paints;
        DispatchMessage(&m);
    }
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(log.paints, 1);
    EXPECT_EQ(log.last.left, 10);
    EXPECT_EQ(log.last.bottom, 60);
    EXPECT_FALSE(GetUpdateRect(hw, &upd, FALSE));  // BeginPaint validated it
    EXPECT_EQ(pixel(hw, 30, 40), kRed);
    // x = 60 lies right of the invalid part, which ends at 50, so it keeps the white it had
    // although red_proc filled up to 1000.
    EXPECT_EQ(pixel(hw, 60, 40), kWhite);
    // A window filter that is not this window sees no WM_PAINT.
    InvalidateRect(hw, nullptr, FALSE);
    // In PeekMessage a window handle of -1 asks only for messages that belong to no window.
    EXPECT_FALSE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE));
    ValidateRect(hw, nullptr);
    EXPECT_FALSE(PeekMessage(&m, hw, WM_PAINT, WM_PAINT, PM_REMOVE));
    // A window that goes takes its pending paint along.
    InvalidateRect(hw, nullptr, FALSE);
    DestroyWindow(hw);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
    EXPECT_FALSE(GetUpdateRect(hw, &upd, FALSE));
}

TEST_F(Painting, AWindowComingIntoViewOrResizedPaintsItself) {
    PaintLog log;
    t_log = &log;
    HWND hw = make("ZrmRed", "w", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    log = PaintLog{};
    ShowWindow(hw, SW_SHOW);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(log.paints, 1);
    // Shown again while visible, or moved: nothing to paint.
    ShowWindow(hw, SW_SHOW);
    // Only the position changes; the size stays 120 by 80.
    MoveWindow(hw, 10, 10, 120, 80, TRUE);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(log.paints, 1);
    // A new size: painted again.
    MoveWindow(hw, 10, 10, 160, 90, TRUE);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    // The count has run on since the reset before the first ShowWindow, so 2 means exactly one
    // more paint for the new size.
    EXPECT_EQ(log.paints, 2);
}

TEST_F(Painting, UpdateWindowPaintsAtOnceAndEraseUsesTheClassBrush) {
    PaintLog log;
    log.paint_red = false;
    t_log = &log;
    HWND hw = make("ZrmRed", "w", WS_OVERLAPPEDWINDOW, 0, 0, 120, 100);
    // Drops the region left invalid by creation. Otherwise the first UpdateWindow below would
    // paint and the check for 0 would fail.
    ValidateRect(hw, nullptr);
    log = PaintLog{};
    // Assigning a fresh PaintLog turned paint_red back on, so it has to be switched off again.
    log.paint_red = false;
    UpdateWindow(hw);
    EXPECT_EQ(log.paints, 0);  // nothing invalid
    // TRUE asks for the background to be erased, which BeginPaint does with the class brush. As
    // red_proc draws nothing here, the pixel shows that brush.
    InvalidateRect(hw, nullptr, TRUE);
    UpdateWindow(hw);
    EXPECT_EQ(log.paints, 1);
    EXPECT_EQ(pixel(hw, 5, 5), GetSysColor(COLOR_BTNFACE));
    MSG m;
    // UpdateWindow sends WM_PAINT directly rather than through the queue, and BeginPaint validated
    // the region, so nothing is left to fetch.
    EXPECT_FALSE(PeekMessage(&m, hw, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(Painting, AWindowWhosePaintOnlyValidatesShowsItsClassBackground) {
    HWND hw = make("ZrmValidating", "w", WS_OVERLAPPEDWINDOW, 0, 0, 160, 120);
    ShowWindow(hw, SW_SHOW);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(zrm::gdi::render_window_pixels(hw, w, h, px));
    const COLORREF c = GetSysColor(COLOR_APPWORKSPACE);
    // A picture's pixel is 0xAARRGGBB while a COLORREF is 0x00BBGGRR, so red and blue change
    // places. RGB(255, 0, 0) is 0x000000FF as a COLORREF and 0xFFFF0000 here.
    const uint32_t workspace = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    ASSERT_EQ(px.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
    EXPECT_EQ(std::count(px.begin(), px.end(), workspace), static_cast<long>(px.size()));
    EXPECT_EQ(pixel(hw, w / 2, h / 2), c);
}

TEST_F(Painting, WindowPictureShowsChildControls) {
    PaintLog log;
    t_log = &log;
    HWND top = make("ZrmRed", "Settings", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    RECT client;
    GetClientRect(top, &client);
    HWND ok = make("BUTTON", "OK", WS_CHILD | WS_VISIBLE | 0x01 /* BS_DEFPUSHBUTTON */, 20, 20, 80, 26, top);
    HWND check = make("BUTTON", "Defrost", WS_CHILD | WS_VISIBLE | 0x03 /* BS_AUTOCHECKBOX */, 20, 60, 120, 20, top);
    HWND label = make("STATIC", "Temperature", WS_CHILD | WS_VISIBLE, 20, 90, 120, 20, top);
    HWND blue = make("ZrmBlue", "", WS_CHILD | WS_VISIBLE, 200, 20, 60, 60, top);
    // Made without WS_VISIBLE. It covers x 200 to 260 and y 100 to 160, so the point (230, 130)
    // checked below shows the parent's red if the picture leaves it out.
    HWND hidden = make("ZrmBlue", "", WS_CHILD, 200, 100, 60, 60, top);
    ASSERT_TRUE(ok && check && label && blue && hidden);

    char tmpl[] = "/tmp/zrm_window_XXXXXX";
    int fd = mkstemp(tmpl);
    close(fd);
    std::string path = std::string(tmpl) + ".png";
    // mkstemp reserves a unique name but creates the file without an extension, so the file is
    // renamed to end in .png before it is overwritten.
    std::rename(tmpl, path.c_str());
    ASSERT_TRUE(zrm::gdi::render_window_png(top, path));
    FILE* p = popen(("file -b '" + path + "'").c_str(), "r");
    char buf[256] = {};
    std::string out(buf, fread(buf, 1, sizeof buf - 1, p));
    pclose(p);
    char size[64];
    // The picture must have the size of the client area, without the caption and frame that the
    // window's 300 by 200 include.
    std::snprintf(size, sizeof size, "PNG image data, %d x %d", static_cast<int>(client.right), static_cast<int>(client.bottom));
    EXPECT_NE(out.find(size), std::string::npos) << out;

    cairo_surface_t* img = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    auto at = [&](int x, int y) {
        // The stride is in bytes, so it is added before the cast to 32-bit pixels. Cairo keeps red
        // in bits 16 to 23, which the return below turns into a COLORREF.
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img) + y * cairo_image_surface_get_stride(img));
        uint32_t v = row[x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };
    // Counts pixels that differ from bg, with r and b exclusive. Text is checked this way because
    // the exact glyph shapes depend on the installed fonts.
    auto inked = [&](int l, int t, int r, int b, COLORREF bg) {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) n += at(x, y) != bg;
        return n;
    };
    EXPECT_EQ(at(150, 150), kRed);                           // the window's own painting
    EXPECT_EQ(at(230, 50), kBlue);                            // a child painting itself
    EXPECT_EQ(at(230, 130), kRed);                            // a hidden child is left out
    EXPECT_EQ(at(25, 25), GetSysColor(COLOR_BTNFACE));        // the button's face
    EXPECT_GT(inked(40, 24, 80, 42, GetSysColor(COLOR_BTNFACE)), 10);  // its caption
    EXPECT_EQ(at(24, 70), kWhite);                            // an empty check box
    EXPECT_GT(inked(40, 90, 140, 110, kRed), 10);             // the static text
    cairo_surface_destroy(img);
    std::remove(path.c_str());
}

}  // namespace

namespace {
// Returns TRUE for WM_INITDIALOG, which leaves the initial focus to the dialog manager, and FALSE
// for the rest so that default handling applies.
INT_PTR CALLBACK plain_dialog(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

TEST_F(Painting, PictureOfADialogFromItsTemplate) {
    zrm::DialogTemplate t(100, "Alarm routing", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0,
                          0, 200, 110,
                          {{101, "STATIC", "Destination:", WS_VISIBLE, 0, 8, 10, 60, 10},
                           {102, "EDIT", "alarm@plant", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 70, 8, 120, 14},
                           {103, "BUTTON", "Send mail", WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 8, 30, 80, 12},
                           {104, "LISTBOX", "", WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 0, 8, 46, 120, 40},
                           {IDOK, "BUTTON", "OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 140, 88, 50, 14}});
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, plain_dialog, 0);
    ASSERT_NE(dlg, nullptr);
    windows_.push_back(dlg);
    for (const char* s : {"Cold room 1", "Display case 4"})
        SendDlgItemMessage(dlg, 104, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    CheckDlgButton(dlg, 103, BST_CHECKED);

    std::string path = session().root() + "/dialog.png";
    ASSERT_TRUE(zrm::gdi::render_window_png(dlg, path));
    FILE* p = popen(("file -b '" + path + "'").c_str(), "r");
    char buf[256] = {};
    std::string out(buf, fread(buf, 1, sizeof buf - 1, p));
    pclose(p);
    // rfind with position 0 matches only at the start, so this checks that the output begins with
    // the words.
    EXPECT_EQ(out.rfind("PNG image data", 0), 0u) << out;
}

// The picture of a list with tab stops (dialog units of its font) shows its
// columns where the stops are, the same in every row; statics keep their alignment.
TEST_F(Painting, PicturesShowTabStopsAndStaticAlignment) {
    zrm::DialogTemplate t(100, "Receiver", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 220, 110,
                          {{101, "LISTBOX", "", WS_VISIBLE | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 0, 8, 8, 200, 40},
                           {102, "STATIC", "Right", WS_VISIBLE | SS_RIGHT, 0, 8, 60, 200, 10},
                           {103, "STATIC", "Centre", WS_VISIBLE | SS_CENTER, 0, 8, 80, 200, 10}});
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, plain_dialog, 0);
    ASSERT_NE(dlg, nullptr);
    windows_.push_back(dlg);
    HWND list = GetDlgItem(dlg, 101);
    int stops[] = {60, 100};
    ASSERT_TRUE(SendMessage(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)));
    // The first texts differ in length, so the K columns line up only if the stops, and not the
    // text widths, place them. K begins with an upright stem, which gives a clear left edge.
    for (const char* s : {"A\tK\tK", "Cold room\tK\tK"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // MapDialogRect converts left and right with the horizontal base unit, so the two stops travel
    // as the edges of one rectangle and come back in pixels.
    RECT units{60, 0, 100, 0};
    MapDialogRect(dlg, &units);
    int px[2];
    ASSERT_EQ(SendMessage(list, ZRM_LB_GETTABSTOPS, 2, reinterpret_cast<LPARAM>(px)), 2);
    EXPECT_EQ(px[0], units.left);
    EXPECT_EQ(px[1], units.right);

    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(zrm::gdi::render_window_pixels(list, w, h, pixels));
    int row_h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    auto inked = [&](int x, int row) {
        // Rows begin 2 pixels down. With a row height of 13, row 0 covers y 2 to 14 and row 1
        // covers y 15 to 27.
        for (int y = 2 + row * row_h; y < 2 + (row + 1) * row_h && y < h; ++y)
            if ((pixels[static_cast<size_t>(y * w + x)] & 0xFFFFFF) != (GetSysColor(COLOR_WINDOW) & 0xFFFFFF)) return true;
        return false;
    };
    auto first_ink_from = [&](int x0, int row) {
        for (int x = x0; x < w; ++x)
            if (inked(x, row)) return x;
        return -1;
    };
    for (int stop : {units.left, units.right}) {
        int origin = 4;  // the list's frame and margin
        // The search starts one pixel left of the stop, so ink that comes too early is found and
        // fails the lower bound below. If no ink is found, -1 fails it as well.
        int a = first_ink_from(origin + stop - 1, 0), b = first_ink_from(origin + stop - 1, 1);
        EXPECT_EQ(a, b) << "column at " << stop;
        EXPECT_GE(a, origin + stop) << "column at " << stop;
        EXPECT_LE(a, origin + stop + 2) << "column at " << stop;
        EXPECT_FALSE(inked(origin + stop - 3, 0)) << "column at " << stop;
    }

    // The statics' texts: right-aligned ink in the right part only, centred in the middle.
    auto static_ink = [&](int id) {
        int sw = 0, sh = 0;
        std::vector<uint32_t> sp;
        EXPECT_TRUE(zrm::gdi::render_window_pixels(GetDlgItem(dlg, id), sw, sh, sp));
        // Without any ink lo stays at sw and hi at -1, so a blank picture fails the checks on the
        // right edge and on the middle.
        int lo = sw, hi = -1;
        // The top left pixel is taken as background, which needs the text to stay clear of that
        // corner.
        uint32_t bg = sp.empty() ? 0 : sp[0] & 0xFFFFFF;
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                if ((sp[static_cast<size_t>(y * sw + x)] & 0xFFFFFF) != bg) lo = std::min(lo, x), hi = std::max(hi, x);
        return std::tuple<int, int, int>{lo, hi, sw};
    };
    auto [rl, rh, rw] = static_ink(102);
    EXPECT_GT(rl, rw / 2);
    EXPECT_GE(rh, rw - 3);
    auto [cl, ch, cw] = static_ink(103);
    EXPECT_GT(cl, cw / 4);
    EXPECT_LT(ch, cw * 3 / 4);
    // For a width of 300 the ink must lie between 75 and 225, with its middle within 3 pixels of
    // 150.
    EXPECT_NEAR((cl + ch) / 2, cw / 2, 3);
}

// A closed drop-down combo box is its field in the picture of its dialog:
// what lies below the field, inside the height the box was made with for
// its list, shows in the picture.
TEST_F(Painting, AClosedComboBoxIsItsFieldInThePictureOfItsDialog) {
    // In dialog units the combo box reaches from y = 8 to 98 and the check box from 30 to 42, so
    // the check box lies wholly inside the height given for the list.
    zrm::DialogTemplate t(101, "Picture editor", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 160, 120,
                          {{201, "COMBOBOX", "", WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 8, 8, 100, 90},
                           {202, "BUTTON", "Simulate", WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 8, 30, 80, 12}});
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, plain_dialog, 0);
    ASSERT_NE(dlg, nullptr);
    windows_.push_back(dlg);
    HWND check = GetDlgItem(dlg, 202);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(check, &r));
    // GetWindowRect gives screen coordinates, but the picture counts from the dialog's client
    // corner, hence the two conversions.
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ScreenToClient(dlg, &tl);
    ScreenToClient(dlg, &br);

    int width = 0, height = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(zrm::gdi::render_window_pixels(dlg, width, height, px));
    // The check box's label is drawn: dark ink right of its box.
    int ink = 0;
    // Starts 18 pixels in to skip the check box's square and leaves out the outer rows and
    // columns, so that only the label is counted. The tests against height and width keep the
    // index inside the picture.
    for (int y = tl.y + 1; y < br.y - 1 && y < height; ++y)
        for (int x = tl.x + 18; x < br.x - 2 && x < width; ++x) {
            const uint32_t v = px[static_cast<size_t>(y) * width + x];
            // A pixel counts as dark when its three channels average below 128, that is, when
            // their sum is below 384.
            ink += ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 3 * 128;
        }
    EXPECT_GT(ink, 10) << "the label under the closed combo box is not in the picture";
}
