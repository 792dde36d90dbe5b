// The common controls driven as a user drives them, headless.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commctrl.h"
#include "windows.h"
#include "zrplatform/dialog_driver.h"
#include "zrtest/session_fixture.h"

namespace drv = zrm::driver;

namespace {

// Holds what parent_proc has received since the last taken(), oldest first. Tests compare exact
// lists, so a step that logs entries of its own needs a taken() before the step under test.
std::vector<std::string> g_log;
// An empty function counts as the answer 0. The result goes back to the control from WM_NOTIFY, so
// an answer that a test leaves set keeps influencing its later steps until it is reset to nullptr.
std::function<LRESULT(NMHDR*)> g_answer;  // the parent's answer to a notification
// The row height written into WM_MEASUREITEM; 0 leaves the height the control proposed. It must be
// set before the owner-drawn list is created, because the question comes during creation.
int g_measure = 0;

// Notification codes are negative numbers kept in a UINT, so a code without an entry is cast to
// int and logged as, for example, "-16" rather than as a value above four billion.
std::string code_name(UINT code) {
    static const std::map<UINT, const char*> names = {
        {NM_CLICK, "NM_CLICK"}, {NM_DBLCLK, "NM_DBLCLK"}, {NM_RCLICK, "NM_RCLICK"}, {NM_RETURN, "NM_RETURN"},
        {NM_SETFOCUS, "NM_SETFOCUS"}, {NM_KILLFOCUS, "NM_KILLFOCUS"}, {NM_CUSTOMDRAW, "NM_CUSTOMDRAW"},
        {LVN_ITEMCHANGING, "LVN_ITEMCHANGING"}, {LVN_ITEMCHANGED, "LVN_ITEMCHANGED"}, {LVN_INSERTITEM, "LVN_INSERTITEM"},
        {LVN_DELETEITEM, "LVN_DELETEITEM"}, {LVN_DELETEALLITEMS, "LVN_DELETEALLITEMS"}, {LVN_COLUMNCLICK, "LVN_COLUMNCLICK"},
        {LVN_BEGINDRAG, "LVN_BEGINDRAG"}, {LVN_ITEMACTIVATE, "LVN_ITEMACTIVATE"}, {LVN_GETDISPINFOA, "LVN_GETDISPINFO"},
        {LVN_KEYDOWN, "LVN_KEYDOWN"}, {LVN_BEGINLABELEDITA, "LVN_BEGINLABELEDIT"}, {LVN_ENDLABELEDITA, "LVN_ENDLABELEDIT"},
        {HDN_BEGINTRACKA, "HDN_BEGINTRACK"}, {HDN_TRACKA, "HDN_TRACK"}, {HDN_ENDTRACKA, "HDN_ENDTRACK"},
        {HDN_ITEMCHANGINGA, "HDN_ITEMCHANGING"}, {HDN_ITEMCHANGEDA, "HDN_ITEMCHANGED"}, {HDN_DIVIDERDBLCLICKA, "HDN_DIVIDERDBLCLICK"},
        {TVN_SELCHANGINGA, "TVN_SELCHANGING"}, {TVN_SELCHANGEDA, "TVN_SELCHANGED"}, {TVN_ITEMEXPANDINGA, "TVN_ITEMEXPANDING"},
        {TVN_ITEMEXPANDEDA, "TVN_ITEMEXPANDED"}, {TVN_DELETEITEMA, "TVN_DELETEITEM"}, {TVN_BEGINDRAGA, "TVN_BEGINDRAG"},
        {TVN_BEGINLABELEDITA, "TVN_BEGINLABELEDIT"}, {TVN_ENDLABELEDITA, "TVN_ENDLABELEDIT"}, {TVN_KEYDOWN, "TVN_KEYDOWN"},
        {TVN_GETDISPINFOA, "TVN_GETDISPINFO"}, {DTN_DATETIMECHANGE, "DTN_DATETIMECHANGE"}, {DTN_DROPDOWN, "DTN_DROPDOWN"},
        {DTN_CLOSEUP, "DTN_CLOSEUP"}, {LVN_INCREMENTALSEARCHA, "LVN_INCREMENTALSEARCH"}};
    auto it = names.find(code);
    return it == names.end() ? std::to_string(static_cast<int>(code)) : it->second;
}

// What a notification says, as the log keeps it.
std::string describe(NMHDR* h) {
    // Each notification structure used here begins with an NMHDR, which is what makes the casts
    // below valid. The code alone decides the cast, so a new case must name the structure that
    // belongs to that code.
    std::string s = code_name(h->code);
    switch (h->code) {
        case LVN_ITEMCHANGING:
        case LVN_ITEMCHANGED: {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
            // The states are printed as decimal bit sets: LVIS_FOCUSED is 1 and LVIS_SELECTED is
            // 2. "1 0>3" therefore means that row 1 gained both, and "1 3>1" that it lost the
            // selection but kept the focus.
            return s + " " + std::to_string(nm->iItem) + " " + std::to_string(nm->uOldState) + ">" + std::to_string(nm->uNewState);
        }
        case LVN_COLUMNCLICK:
            // The column clicked arrives in iSubItem; iItem names no row for this code.
            return s + " " + std::to_string(reinterpret_cast<NMLISTVIEW*>(h)->iSubItem);
        case LVN_INCREMENTALSEARCHA: {
            auto* fi = reinterpret_cast<NMLVFINDITEMA*>(h);
            // A null search text is logged as empty, since building a std::string from a null
            // pointer is undefined. iStart shows where the search begins, which the typing test
            // checks.
            return s + " " + (fi->lvfi.psz ? fi->lvfi.psz : "") + " from " + std::to_string(fi->iStart);
        }
        case LVN_DELETEITEM:
        case LVN_INSERTITEM:
        case LVN_BEGINDRAG:
            return s + " " + std::to_string(reinterpret_cast<NMLISTVIEW*>(h)->iItem);
        case NM_CLICK:
        case NM_DBLCLK:
        case NM_RCLICK:
        case LVN_ITEMACTIVATE: {
            char cls[32] = {};
            // These codes come from several kinds of control, but only a list view sends the
            // larger NMITEMACTIVATE. A tree sends a bare NMHDR, so reading iItem without this
            // class check would read past its structure.
            GetClassName(h->hwndFrom, cls, sizeof cls);
            if (std::string(cls) == WC_LISTVIEWA) return s + " " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(h)->iItem);
            return s;
        }
        case HDN_ENDTRACKA:
        case HDN_TRACKA:
        case HDN_ITEMCHANGEDA: {
            auto* nm = reinterpret_cast<NMHEADERA*>(h);
            // The width is added only when the header passes an item, as in "HDN_TRACK 0 w140".
            // HDN_ITEMCHANGING has no case here and is logged by name alone, which the expected
            // lists rely on.
            return s + " " + std::to_string(nm->iItem) + (nm->pitem ? " w" + std::to_string(nm->pitem->cxy) : "");
        }
        case LVN_ENDLABELEDITA: {
            auto* di = reinterpret_cast<NMLVDISPINFOA*>(h);
            // A null text is how the control reports a cancelled edit, as opposed to an edit that
            // ended with an empty label.
            return s + " " + (di->item.pszText ? di->item.pszText : "(cancel)");
        }
        case TVN_SELCHANGINGA:
        case TVN_SELCHANGEDA:
        case TVN_ITEMEXPANDINGA:
        case TVN_ITEMEXPANDEDA:
        case TVN_DELETEITEMA:
        case TVN_BEGINDRAGA: {
            auto* nm = reinterpret_cast<NMTREEVIEWA*>(h);
            // The meaning of the action depends on the code. For selection changes 0 is unknown, 1
            // the mouse and 2 the keyboard; for expansion 1 is collapse and 2 is expand.
            std::string r = s + " a" + std::to_string(nm->action);
            // Items are named by their lParam, because handles differ from run to run. A null
            // handle leaves its part out, so "a1 new=12" says that nothing was selected before.
            if (nm->itemOld.hItem) r += " old=" + std::to_string(nm->itemOld.lParam);
            if (nm->itemNew.hItem) r += " new=" + std::to_string(nm->itemNew.lParam);
            return r;
        }
        case TVN_ENDLABELEDITA: {
            auto* di = reinterpret_cast<NMTVDISPINFOA*>(h);
            return s + " " + (di->item.pszText ? di->item.pszText : "(cancel)");
        }
        case TVN_KEYDOWN:
            // The virtual key is printed in decimal, so VK_UP appears as 38.
            return s + " " + std::to_string(reinterpret_cast<NMTVKEYDOWN*>(h)->wVKey);
        case DTN_DATETIMECHANGE: {
            auto* dt = reinterpret_cast<NMDATETIMECHANGE*>(h);
            char b[32];
            // The leading blank is part of the format, since this text is appended directly to the
            // code's name. A normal date such as " 2012-12-31 05:06" takes 17 characters and fits
            // the buffer.
            std::snprintf(b, sizeof b, " %04d-%02d-%02d %02d:%02d", dt->st.wYear, dt->st.wMonth, dt->st.wDay, dt->st.wHour, dt->st.wMinute);
            return s + b;
        }
        default:
            return s;
    }
}

bool g_log_custom_draw = false;

// Window procedure of the parent that owns the controls under test. It turns notifications,
// measuring and drawing requests into lines of g_log and lets g_answer decide what the control is
// told.
LRESULT CALLBACK parent_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            // Requests for display text and custom drawing come as often as the control fetches or
            // paints, so they stay out of the log, where they would upset exact comparisons. They
            // still reach g_answer, which callback texts depend on.
            if (hdr->code == LVN_GETDISPINFOA || (hdr->code == NM_CUSTOMDRAW && !g_log_custom_draw) || hdr->code == TVN_GETDISPINFOA) {
                return g_answer ? g_answer(hdr) : 0;
            }
            // Logging comes before answering, so a change that the parent refuses is still in the
            // log, and the entry shows the structure before an answer could alter it.
            g_log.push_back(describe(hdr));
            return g_answer ? g_answer(hdr) : 0;
        }
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            // CtlType is logged as a number; a list view reports ODT_LISTVIEW, which gives
            // "measure 102".
            g_log.push_back("measure " + std::to_string(mi->CtlType));
            if (g_measure) mi->itemHeight = static_cast<UINT>(g_measure);
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            // The state is a decimal bit set: ODS_SELECTED is 1 and ODS_FOCUS is 16, so a row with
            // both logs "s17". The height comes from the rectangle, which shows whether the
            // measured height was really used.
            g_log.push_back("draw " + std::to_string(d->itemID) + " s" + std::to_string(d->itemState) + " d" +
                            std::to_string(d->itemData) + " h" + std::to_string(d->rcItem.bottom - d->rcItem.top));
            // Stock brushes belong to the system, so nothing has to be deleted after the fill.
            FillRect(d->hDC, &d->rcItem, static_cast<HBRUSH>(GetStockObject((d->itemState & ODS_SELECTED) ? BLACK_BRUSH : GRAY_BRUSH)));
            return TRUE;
        }
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

// Gives each test a fresh parent window, with helpers to build controls and fill them. The log and
// the answer are globals because a window procedure has no access to the fixture, so SetUp resets
// them for each test.
class CommonControls : public zrtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The control classes have to be registered before make() can create windows of them.
        InitCommonControls();
        WNDCLASS wc{};
        wc.lpfnWndProc = parent_proc;
        wc.lpszClassName = "CcTestParent";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClass(&wc);
        parent = CreateWindowEx(0, "CcTestParent", "Common controls", WS_OVERLAPPEDWINDOW, 0, 0, 520, 360, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent);
        // The reset follows the creation of the parent, so neither leftovers of an earlier test
        // nor anything logged while the window was made can reach the test body.
        g_log.clear();
        g_answer = nullptr;
        g_measure = 0;
        g_log_custom_draw = false;
    }
    void TearDown() override {
        // Destroying the parent destroys its children, and those can still notify on the way out.
        // Clearing the answer first keeps a test's lambda from taking part in that.
        g_answer = nullptr;
        // The window may already be gone, or may never have been created if SetUp failed its
        // assertion.
        if (IsWindow(parent)) DestroyWindow(parent);
        // The image lists go after the windows that were using them.
        for (HIMAGELIST il : lists) ImageList_Destroy(il);
        SessionTest::TearDown();
    }
    // Creates a visible child at a fixed position, so several controls in one test overlap; the
    // tests address them by handle. A failed creation is recorded without stopping the test, and
    // the null handle is returned.
    HWND make(const char* cls, DWORD style, int id, int w = 400, int h = 200) {
        // For a child window the menu parameter carries the control's id, hence the cast from an
        // integer.
        HWND c = CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EXPECT_TRUE(c);
        return c;
    }
    // Three 16x16 images: red, green and blue squares on a magenta key, the key transparent.
    HIMAGELIST three_images() {
        HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1);
        HDC dc = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);  // a memory context's own bitmap is monochrome
        HBITMAP bm = CreateCompatibleBitmap(screen, 48, 16);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT all{0, 0, 48, 16};
        HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &all, key);
        COLORREF c[3] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};
        for (int i = 0; i < 3; ++i) {
            HBRUSH b = CreateSolidBrush(c[i]);
            // The 2-pixel margin leaves a 12x12 square, 144 pixels, in each image. Pixel (8, 8) of
            // an image is therefore coloured and (0, 0) is the key, and the picture test counts on
            // the 144.
            RECT r{i * 16 + 2, 2, i * 16 + 14, 14};
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
        // The bitmap must leave the context before it is handed to the image list and deleted,
        // since a bitmap can be selected into only one context at a time.
        SelectObject(dc, old);
        // The 48-pixel strip is cut into three images by the list's width of 16. The result is the
        // index of the first one added, 0 in an empty list.
        EXPECT_EQ(ImageList_AddMasked(il, bm, RGB(255, 0, 255)), 0);
        DeleteObject(key);
        DeleteObject(bm);
        DeleteDC(dc);
        // The fixture owns the list from here and destroys it in TearDown, so callers must not.
        lists.push_back(il);
        return il;
    }
    // Inserts the columns from left to right. A failed assertion leaves only this helper, not the
    // test that called it.
    void columns(HWND lv, std::vector<std::pair<const char*, int>> cols) {
        for (size_t i = 0; i < cols.size(); ++i) {
            LVCOLUMN c{};
            c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            c.pszText = const_cast<char*>(cols[i].first);
            c.cx = cols[i].second;
            // Each column keeps the number of the sub-item it shows. This is why the column for
            // sub-item 2 still reports 2 after the column before it has been deleted.
            c.iSubItem = static_cast<int>(i);
            ASSERT_EQ(ListView_InsertColumn(lv, static_cast<int>(i), &c), static_cast<int>(i));
        }
    }
    int row(HWND lv, const std::string& text, LPARAM data, int image = 0, std::vector<std::string> subs = {}) {
        LVITEM it{};
        it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        // The row is asked for at the end, but a list with a sort style may place it elsewhere.
        // The index that comes back is therefore the one used for the sub-items and returned.
        it.iItem = ListView_GetItemCount(lv);
        it.pszText = const_cast<char*>(text.c_str());
        it.lParam = data;
        it.iImage = image;
        int i = ListView_InsertItem(lv, &it);
        // The label is sub-item 0, so subs[0] goes to column 1 and so on.
        for (size_t s = 0; s < subs.size(); ++s) ListView_SetItemText(lv, i, static_cast<int>(s + 1), subs[s].data());
        return i;
    }
    std::string text_of(HWND lv, int i, int sub = 0) {
        // The buffer starts zeroed, so if the call writes nothing the result is an empty string.
        char buf[128] = {};
        ListView_GetItemText(lv, i, sub, buf, sizeof buf);
        return buf;
    }
    HTREEITEM tree_add(HWND tv, HTREEITEM parent_item, const char* text, LPARAM data, HTREEITEM after = TVI_LAST, int image = 0) {
        TVINSERTSTRUCT is{};
        is.hParent = parent_item;
        is.hInsertAfter = after;
        is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        is.item.pszText = const_cast<char*>(text);
        is.item.lParam = data;
        is.item.iImage = image;
        // The same image is used for the selected state, so selecting an item does not change its
        // picture.
        is.item.iSelectedImage = image;
        return TreeView_InsertItem(tv, &is);
    }
    std::string tree_text(HWND tv, HTREEITEM item) {
        char buf[64] = {};
        TVITEM it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        // A refused handle yields "(none)", which lets tests check that a deleted or invented item
        // is rejected.
        if (!TreeView_GetItem(tv, &it)) return "(none)";
        return buf;
    }
    std::string pictures_dir() {
        std::string d = std::string(ZRM_TEST_TESTS_DIR) + "/pictures";
        // A directory that already exists is no error here; a real failure to create it throws.
        std::filesystem::create_directories(d);
        return d;
    }
    HWND parent = nullptr;
    std::vector<HIMAGELIST> lists;
};

// Returns the log and empties it in one step, so each call yields just what happened since the
// call before. Calling it and ignoring the result discards the entries of a preparation step.
std::vector<std::string> taken() { return std::exchange(g_log, {}); }

// ======================= image lists =======================

uint32_t pixel_of(HDC dc, int x, int y) { return GetPixel(dc, x, y); }

TEST_F(CommonControls, ImageListsDrawMaskedBlendedAndOverlaid) {
    HIMAGELIST il = three_images();
    EXPECT_EQ(ImageList_GetImageCount(il), 3);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(il, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, 64, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 64, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(ImageList_Draw(il, 0, dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(pixel_of(dc, 8, 8), RGB(200, 0, 0));
    EXPECT_EQ(pixel_of(dc, 0, 0), RGB(255, 255, 255)) << "the key colour is transparent";
    // Blended half with a colour; the background kept where transparent.
    ASSERT_TRUE(ImageList_DrawEx(il, 2, dc, 16, 0, 0, 0, CLR_NONE, RGB(255, 255, 255), ILD_TRANSPARENT | ILD_BLEND50));
    // Image 2 is blue (0, 0, 200) and is mixed half with white: (0 + 255) / 2 = 127 and (200 +
    // 255) / 2 = 227, both rounded down. x = 24 is the middle of the image drawn at 16.
    EXPECT_EQ(pixel_of(dc, 24, 8), RGB(127, 127, 227));
    // Not transparent with a background colour: the mask shows it.
    ImageList_SetBkColor(il, RGB(0, 0, 0));
    ASSERT_TRUE(ImageList_Draw(il, 1, dc, 32, 0, ILD_NORMAL));
    // This corner lies in the margin around the green square. Without ILD_TRANSPARENT the list's
    // background colour fills it instead of leaving the white underneath.
    EXPECT_EQ(pixel_of(dc, 32, 0), RGB(0, 0, 0));
    EXPECT_EQ(pixel_of(dc, 40, 8), RGB(0, 160, 0));
    // Overlay 1 = image 2, drawn over image 0 where it is opaque.
    ASSERT_TRUE(ImageList_SetOverlayImage(il, 2, 1));
    // The list holds images 0 to 2, so image 9 cannot become an overlay.
    EXPECT_FALSE(ImageList_SetOverlayImage(il, 9, 2));
    ASSERT_TRUE(ImageList_Draw(il, 0, dc, 48, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1)));
    // x = 56 is 8 pixels into the image drawn at 48, where both squares are opaque. Blue rather
    // than red shows that the overlay was drawn on top.
    EXPECT_EQ(pixel_of(dc, 56, 8), RGB(0, 0, 200));
    // Bad handles and indexes are refused.
    EXPECT_FALSE(ImageList_Draw(il, 3, dc, 0, 0, 0));
    // The address of a RECT is passed as the handle, so the library has to recognise its own lists
    // before using one.
    EXPECT_FALSE(ImageList_Draw(reinterpret_cast<HIMAGELIST>(&all), 0, dc, 0, 0, 0));
    EXPECT_TRUE(ImageList_Remove(il, 1));
    EXPECT_EQ(ImageList_GetImageCount(il), 2);
    // The old bitmap goes back first, because a bitmap still selected into a context cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

// ======================= list view =======================

TEST_F(CommonControls, ReportListClickSelectsWithNotificationsInTheUsersOrder) {
    HWND lv = make(WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS, 300);
    columns(lv, {{"Name", 120}, {"Value", 80}});
    for (int i = 0; i < 5; ++i) row(lv, "row " + std::to_string(i), 100 + i, i % 3, {std::to_string(i * 10)});
    EXPECT_EQ(ListView_GetItemCount(lv), 5);
    EXPECT_EQ(text_of(lv, 3, 1), "30");
    // Discards the five LVN_INSERTITEM entries that filling the list produced.
    taken();

    ASSERT_TRUE(drv::click_item(lv, 1));
    // The first click also brings the keyboard focus, so NM_SETFOCUS leads. The row takes focus
    // and selection in one change, 0>3, and NM_CLICK follows only after the selection is complete.
    EXPECT_EQ(taken(), (std::vector<std::string>{"NM_SETFOCUS", "LVN_ITEMCHANGING 1 0>3", "LVN_ITEMCHANGED 1 0>3", "NM_CLICK 1"}));
    ASSERT_TRUE(drv::click_item(lv, 3));
    // Row 1 gives up its state in two changes, first the selection (3>1), then the focus (1>0),
    // before row 3 gains both at once. Each change is announced before it is reported as done.
    EXPECT_EQ(taken(), (std::vector<std::string>{"LVN_ITEMCHANGING 1 3>1", "LVN_ITEMCHANGED 1 3>1", "LVN_ITEMCHANGING 1 1>0",
                                                 "LVN_ITEMCHANGED 1 1>0", "LVN_ITEMCHANGING 3 0>3", "LVN_ITEMCHANGED 3 0>3",
                                                 "NM_CLICK 3"}));
    // Ctrl adds one, Shift takes the range from the mark.
    drv::click_item(lv, 0, MK_CONTROL);
    // Row 3 from the click before and row 0 are now selected. The Ctrl click also moved the mark
    // to row 0, so the Shift click on row 4 covers rows 0 to 4, five in all.
    EXPECT_EQ(ListView_GetSelectedCount(lv), 2u);
    drv::click_item(lv, 4, MK_SHIFT);
    EXPECT_EQ(ListView_GetSelectedCount(lv), 5u);
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 4);
    std::vector<int> sel;
    // The search begins after the given index, so -1 includes row 0, and a result of -1 ends the
    // loop.
    for (int i = ListView_GetNextItem(lv, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(lv, i, LVNI_SELECTED)) sel.push_back(i);
    EXPECT_EQ(sel, (std::vector<int>{0, 1, 2, 3, 4}));
    taken();
    // A double click activates.
    ASSERT_TRUE(drv::double_click_item(lv, 2));
    auto log = taken();
    ASSERT_GE(log.size(), 2u);
    // Only the last two entries are fixed here, since the clicks before them also log changes of
    // selection.
    EXPECT_EQ(log[log.size() - 2], "NM_DBLCLK 2");
    EXPECT_EQ(log.back(), "LVN_ITEMACTIVATE 2");
    EXPECT_EQ(ListView_GetSelectedCount(lv), 1u);
}

TEST_F(CommonControls, ListStatesDataRectsAndHitTests) {
    HWND lv = make(WC_LISTVIEW, LVS_REPORT | LVS_SINGLESEL, 301);
    HIMAGELIST il = three_images();
    ListView_SetImageList(lv, il, LVSIL_SMALL);
    EXPECT_EQ(ListView_GetImageList(lv, LVSIL_SMALL), il);
    columns(lv, {{"A", 100}, {"B", 60}, {"C", 60}});
    // Each row's data is seven times its index, so the checks below can tell data from position.
    // Thirty rows are also more than the window can show, which the scrolling part needs.
    for (int i = 0; i < 30; ++i) row(lv, "item" + std::to_string(i), i * 7, 0, {"b", "c"});
    // Single selection: selecting one unselects the other.
    ListView_SetItemState(lv, 2, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(lv, 5, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(ListView_GetSelectedCount(lv), 1u);
    EXPECT_EQ(ListView_GetItemState(lv, 2, LVIS_SELECTED), 0u);
    // The parent may refuse a change.
    g_answer = [](NMHDR* h) -> LRESULT { return h->code == LVN_ITEMCHANGING && reinterpret_cast<NMLISTVIEW*>(h)->iItem == 7; };
    // The refusal applies to row 7 alone, and the state must stay as it was although the program
    // itself asked for the change.
    ListView_SetItemState(lv, 7, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(ListView_GetItemState(lv, 7, LVIS_SELECTED), 0u);
    g_answer = nullptr;
    // Item data and state bits beside selection.
    LVITEM it{};
    it.mask = LVIF_PARAM | LVIF_STATE;
    it.iItem = 4;
    // The control fills in only the state bits named by the mask; with a zero mask no state would
    // come back.
    it.stateMask = 0xFFFF;
    ASSERT_TRUE(ListView_GetItem(lv, &it));
    EXPECT_EQ(it.lParam, 28);
    // The third argument limits the change to the cut bit and the overlay field. The overlay index
    // sits in bits 8 to 11, so cut (4) and overlay 1 (0x100) read back as 0x104.
    ListView_SetItemState(lv, 4, LVIS_CUT | INDEXTOOVERLAYMASK(1), LVIS_CUT | LVIS_OVERLAYMASK);
    EXPECT_EQ(ListView_GetItemState(lv, 4, LVIS_CUT | LVIS_OVERLAYMASK), static_cast<UINT>(LVIS_CUT | INDEXTOOVERLAYMASK(1)));
    LVFINDINFO fi{};
    fi.flags = LVFI_PARAM;
    fi.lParam = 70;
    // 70 / 7 = 10. The search starts after the index given, so -1 takes in the whole list.
    EXPECT_EQ(ListView_FindItem(lv, -1, &fi), 10);
    fi.flags = LVFI_STRING | LVFI_PARTIAL;
    fi.psz = "ITEM2";
    // A partial match compares the beginning and ignores case, so "ITEM2" fits item2 first and,
    // searching on after row 2, item20.
    EXPECT_EQ(ListView_FindItem(lv, -1, &fi), 2);
    EXPECT_EQ(ListView_FindItem(lv, 2, &fi), 20);
    // Rectangles: bounds hold icon and label; sub-item rects follow the columns; hit tests agree.
    RECT b, icon, label, sub;
    ASSERT_TRUE(ListView_GetItemRect(lv, 3, &b, LVIR_BOUNDS));
    ASSERT_TRUE(ListView_GetItemRect(lv, 3, &icon, LVIR_ICON));
    ASSERT_TRUE(ListView_GetItemRect(lv, 3, &label, LVIR_LABEL));
    ASSERT_TRUE(ListView_GetSubItemRect(lv, 3, 2, LVIR_BOUNDS, &sub));
    EXPECT_EQ(icon.right - icon.left, 16);
    EXPECT_EQ(label.left, icon.right);
    EXPECT_EQ(label.right, 100);
    // Column C starts where A and B end, 100 + 60 = 160, and its own width of 60 takes it to 220,
    // which is also the right end of the row.
    EXPECT_EQ(sub.left, 160);
    EXPECT_EQ(sub.right, 220);
    EXPECT_EQ(b.right, 220);
    EXPECT_GT(b.top, 0) << "rows start under the header";
    LVHITTESTINFO ht{};
    ht.pt = POINT{label.left + 3, (label.top + label.bottom) / 2};
    EXPECT_EQ(ListView_HitTest(lv, &ht), 3);
    EXPECT_EQ(ht.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
    ht.pt = POINT{icon.left + 3, ht.pt.y};
    EXPECT_EQ(ListView_HitTest(lv, &ht), 3);
    EXPECT_EQ(ht.flags, static_cast<UINT>(LVHT_ONITEMICON));
    // x = 170 falls in column C, which spans 160 to 220. Further down x = 300 lies to the right of
    // the last column and so hits no row.
    ht.pt = POINT{170, ht.pt.y};
    EXPECT_EQ(ListView_SubItemHitTest(lv, &ht), 3);
    EXPECT_EQ(ht.iSubItem, 2);
    ht.pt = POINT{300, ht.pt.y};
    EXPECT_EQ(ListView_HitTest(lv, &ht), -1);
    // Scrolled: the first row shown moves, the rects with it.
    int page = ListView_GetCountPerPage(lv);
    EXPECT_GT(page, 3);
    ListView_EnsureVisible(lv, 29, FALSE);
    // Scrolling goes only as far as needed to show row 29 whole at the bottom. With a page of 8
    // rows the first one shown would be 30 - 8 = 22.
    EXPECT_EQ(ListView_GetTopIndex(lv), 30 - page);
    RECT last;
    ListView_GetItemRect(lv, 29, &last, LVIR_BOUNDS);
    RECT client;
    GetClientRect(lv, &client);
    EXPECT_LE(last.bottom, client.bottom);
    // Column widths and deletion.
    EXPECT_EQ(ListView_GetColumnWidth(lv, 1), 60);
    ListView_SetColumnWidth(lv, 1, 90);
    EXPECT_EQ(ListView_GetColumnWidth(lv, 1), 90);
    EXPECT_TRUE(ListView_DeleteColumn(lv, 1));
    LVCOLUMN c{};
    c.mask = LVCF_SUBITEM;
    // Position 1 now holds what was column C, still bound to sub-item 2: deleting a column does
    // not renumber the others.
    ASSERT_TRUE(SendMessage(lv, LVM_GETCOLUMN, 1, reinterpret_cast<LPARAM>(&c)));
    EXPECT_EQ(c.iSubItem, 2);
    // Rows run from 0 to 29, so index 30 has no rectangle.
    EXPECT_FALSE(ListView_GetItemRect(lv, 30, &b, LVIR_BOUNDS));
}

// Compares the rows' lParam values and puts the larger first. Equal data gives 0.
int CALLBACK by_data_down(LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }

TEST_F(CommonControls, SortingInsertingAndDeletingKeepSelectionAndNotify) {
    HWND lv = make(WC_LISTVIEW, LVS_REPORT, 302);
    columns(lv, {{"Name", 100}});
    for (int i = 0; i < 4; ++i) row(lv, "r" + std::to_string(i), i);
    EXPECT_EQ(taken(), (std::vector<std::string>{"LVN_INSERTITEM 0", "LVN_INSERTITEM 1", "LVN_INSERTITEM 2", "LVN_INSERTITEM 3"}));
    ListView_SetItemState(lv, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(ListView_SortItems(lv, by_data_down, 0));
    EXPECT_EQ(text_of(lv, 0), "r3");
    // The data 0 to 3 sorted downwards gives r3, r2, r1, r0. Row r1 had the focus and the
    // selection at index 1 and now stands at 2, so both follow the row and not the position.
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 2);
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 2);
    taken();
    // Column clicks become the list's LVN_COLUMNCLICK.
    ASSERT_TRUE(drv::click_column(lv, 0));
    EXPECT_EQ(taken(), (std::vector<std::string>{"LVN_COLUMNCLICK 0"}));
    // The divider dragged and double-clicked; the header's notifications reach the parent.
    ASSERT_TRUE(drv::drag_divider(lv, 0, 140));
    // The exact order matters: tracking ends before the width is changed, and HDN_ITEMCHANGED then
    // reports the new width. These come from the list's own header and are passed on to the
    // parent.
    EXPECT_EQ(taken(), (std::vector<std::string>{"HDN_BEGINTRACK", "HDN_TRACK 0 w140", "HDN_ENDTRACK 0 w140", "HDN_ITEMCHANGING",
                                                 "HDN_ITEMCHANGED 0 w140"}));
    EXPECT_EQ(ListView_GetColumnWidth(lv, 0), 140);
    ASSERT_TRUE(drv::double_click_divider(lv, 0));
    auto log = taken();
    // The new width may add entries of its own around this one, so it is searched for instead of
    // comparing the whole list.
    EXPECT_NE(std::find(log.begin(), log.end(), "HDN_DIVIDERDBLCLICK"), log.end());
    EXPECT_LT(ListView_GetColumnWidth(lv, 0), 140) << "sized to its contents";
    // A sorted list places rows by text.
    HWND sorted = make(WC_LISTVIEW, LVS_REPORT | LVS_SORTASCENDING, 303);
    columns(sorted, {{"Name", 100}});
    // The names are inserted out of order and with mixed case. The expected order Apple, banana,
    // fig, pear shows that case is ignored, as by character code all capitals would come first.
    for (const char* t : {"pear", "Apple", "fig", "banana"}) row(sorted, t, 0);
    EXPECT_EQ(text_of(sorted, 0), "Apple");
    EXPECT_EQ(text_of(sorted, 1), "banana");
    EXPECT_EQ(text_of(sorted, 3), "pear");
    taken();
    // Deletions: one row, then all (LVN_DELETEALLITEMS, then each unless the parent declines).
    ASSERT_TRUE(ListView_DeleteItem(lv, 0));
    // The focused row was at index 2 and moves up by one when row 0 is deleted.
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 1);
    EXPECT_FALSE(ListView_DeleteItem(lv, 9));
    ASSERT_TRUE(ListView_DeleteAllItems(lv));
    // The failed deletion of row 9 leaves no entry. The three remaining rows are then reported as
    // 0, 1 and 2 under one LVN_DELETEALLITEMS, so their indexes are not shifted while the list is
    // being emptied.
    EXPECT_EQ(taken(), (std::vector<std::string>{"LVN_DELETEITEM 0", "LVN_DELETEALLITEMS", "LVN_DELETEITEM 0", "LVN_DELETEITEM 1",
                                                 "LVN_DELETEITEM 2"}));
    EXPECT_EQ(ListView_GetSelectedCount(lv), 0u);
}

TEST_F(CommonControls, CallbackTextsKeysAndLabelEditing) {
    HWND lv = make(WC_LISTVIEW, LVS_REPORT | LVS_EDITLABELS | LVS_SINGLESEL, 304);
    columns(lv, {{"Name", 100}, {"Twice", 100}});
    // Answers for a list that stores no texts, and decides over edited labels. Codes it does not
    // handle get 0, which lets them go ahead.
    g_answer = [](NMHDR* h) -> LRESULT {
        if (h->code == LVN_GETDISPINFOA) {
            auto* di = reinterpret_cast<NMLVDISPINFOA*>(h);
            // Writes into the buffer the control supplies, within its stated size. The label is
            // "n" and the data, the second column "x" and twice the data, so data 3 gives "n3" and
            // "x6".
            std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s%d", di->item.iSubItem ? "x" : "n",
                          static_cast<int>(di->item.lParam) * (di->item.iSubItem ? 2 : 1));
        }
        if (h->code == LVN_ENDLABELEDITA) {
            auto* di = reinterpret_cast<NMLVDISPINFOA*>(h);
            // A non-zero answer accepts the new label. A cancelled edit has a null text, which has
            // to be tested before the comparison.
            return di->item.pszText && std::string(di->item.pszText) != "bad";
        }
        return 0;
    };
    for (int i = 0; i < 3; ++i) {
        LVITEM it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        // This special value tells the list to keep no text and to ask the parent each time one is
        // needed.
        it.pszText = LPSTR_TEXTCALLBACK;
        it.lParam = i + 1;
        ListView_InsertItem(lv, &it);
        ListView_SetItemText(lv, i, 1, LPSTR_TEXTCALLBACK);
    }
    EXPECT_EQ(text_of(lv, 2), "n3");
    EXPECT_EQ(text_of(lv, 2, 1), "x6");
    taken();
    // Keys move focus and selection; LVN_KEYDOWN comes first.
    drv::focus(lv);
    drv::key(VK_DOWN);
    drv::key(VK_DOWN);
    // Nothing was focused before, so the first Down leads to row 0 and the second to row 1.
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 1);
    auto log = taken();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "NM_SETFOCUS");
    // The key is announced right after the focus arrives, so no change of row comes before it.
    EXPECT_EQ(log[1], "LVN_KEYDOWN");
    // The label edited by the user: accepted, refused by the parent, cancelled.
    ASSERT_TRUE(drv::edit_item_label(lv, 0, "first"));
    // The accepted label replaces the callback, so the list now returns a stored text and no
    // longer "n1".
    EXPECT_EQ(text_of(lv, 0), "first");
    log = taken();
    EXPECT_NE(std::find(log.begin(), log.end(), "LVN_BEGINLABELEDIT"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "LVN_ENDLABELEDIT first"), log.end());
    // When an edit ends, the focus has to return to the list and the edit window has to be gone,
    // otherwise the next keys would go to the wrong window.
    EXPECT_EQ(GetFocus(), lv);
    EXPECT_FALSE(ListView_GetEditControl(lv));
    ASSERT_TRUE(drv::edit_item_label(lv, 0, "bad"));
    EXPECT_EQ(text_of(lv, 0), "first");
    taken();
    // The last argument makes the driver cancel the edit, so the parent is told with a null text
    // and the label stays.
    ASSERT_TRUE(drv::edit_item_label(lv, 0, "gone", true));
    log = taken();
    EXPECT_NE(std::find(log.begin(), log.end(), "LVN_ENDLABELEDIT (cancel)"), log.end());
    EXPECT_EQ(text_of(lv, 0), "first");
    // The parent can forbid editing.
    g_answer = [](NMHDR* h) -> LRESULT { return h->code == LVN_BEGINLABELEDITA; };
    // A non-zero answer to LVN_BEGINLABELEDIT stops the edit before an edit window exists, so no
    // handle is returned.
    EXPECT_FALSE(ListView_EditLabel(lv, 1));
}

TEST_F(CommonControls, OwnerDrawnFixedRowsAreMeasuredAndDrawnByTheOwner) {
    // Set before make(), because a list with a fixed owner-drawn height asks just once, while it
    // is being created.
    g_measure = 22;
    HWND lv = make(WC_LISTVIEW, LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, 305, 300, 150);
    EXPECT_EQ(taken(), (std::vector<std::string>{"measure 102"}));
    columns(lv, {{"Name", 100}, {"More", 100}});
    for (int i = 0; i < 20; ++i) row(lv, "o" + std::to_string(i), 50 + i);
    ListView_SetItemState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
    taken();
    drv::paint(lv);
    auto log = taken();
    int page = ListView_GetCountPerPage(lv);
    // With these numbers 129 / 22 gives 5 whole rows; a row that is only partly visible does not
    // count.
    EXPECT_EQ(page, (150 - 1 - 20) / 22 + ((150 - 20) % 22 ? 0 : 0));
    ASSERT_GE(static_cast<int>(log.size()), page);
    // Painting starts with the first row shown, so entry n of the log belongs to row n while the
    // list is not scrolled. The data is 50 plus the row.
    EXPECT_EQ(log[0], "draw 0 s0 d50 h22");
    EXPECT_EQ(log[1], "draw 1 s1 d51 h22");
    // With the focus, the focused row says so.
    drv::click_item(lv, 2);
    taken();
    drv::paint(lv);
    log = taken();
    // 17 is ODS_FOCUS (16) and ODS_SELECTED (1). Before the click, row 1 was selected without
    // focus and reported 1.
    EXPECT_EQ(log[2], "draw 2 s17 d52 h22");
}

TEST_F(CommonControls, CheckBoxesDragAndRightClicks) {
    HWND lv = make(WC_LISTVIEW, LVS_REPORT, 306);
    ListView_SetExtendedListViewStyle(lv, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    columns(lv, {{"Name", 100}});
    for (int i = 0; i < 3; ++i) row(lv, "c" + std::to_string(i), i);
    EXPECT_EQ(ListView_GetCheckState(lv, 1), 0u);
    ASSERT_TRUE(drv::click_item_check(lv, 1));
    EXPECT_EQ(ListView_GetCheckState(lv, 1), 1u);
    ListView_SetCheckState(lv, 1, FALSE);
    EXPECT_EQ(ListView_GetCheckState(lv, 1), 0u);
    taken();
    ASSERT_TRUE(drv::right_click_item(lv, 2));
    auto log = taken();
    ASSERT_FALSE(log.empty());
    // A right click selects the row first, so NM_RCLICK comes last and a context menu can work on
    // the selection.
    EXPECT_EQ(log.back(), "NM_RCLICK 2");
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 2);
    // Pressed and moved beyond the drag distance: LVN_BEGINDRAG, and no click.
    RECT r;
    ListView_GetItemRect(lv, 0, &r, LVIR_LABEL);
    // The pointer moves from 4 to 30 pixels into the label, 26 in all, at the same height, so the
    // drag starts on row 0.
    LPARAM at = MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
    SendMessage(lv, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(lv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.left + 30, (r.top + r.bottom) / 2));
    SendMessage(lv, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 30, (r.top + r.bottom) / 2));
    log = taken();
    // As the last entry this shows that releasing the button after a drag adds no NM_CLICK.
    EXPECT_EQ(log.back(), "LVN_BEGINDRAG 0");
}

// ======================= tree view =======================

// Typing into a list view or a tree: the first row or shown item that starts with
// the typed prefix (growing while the keys come quickly; a letter again steps on).
struct TypedStep {
    // True starts a new prefix; false continues the typing of the step before.
    bool pause;
    const char* keys;
    int chosen;  // row, or the tree item's data
};

// Sends one step of typing under a controlled clock. How long keys count as one prefix follows
// from the double-click time, so changing that time decides whether a key continues the old prefix
// without long waits. A step with a pause needs at least one key.
void type_step(HWND control, const TypedStep& st) {
    std::string keys = st.keys;
    if (st.pause) {
        // With a limit of 1 ms, a sleep of 5 ms makes the earlier typing expire, so the first key
        // begins a new prefix. The remaining keys follow under the long limit and join it.
        SetDoubleClickTime(1);
        Sleep(5);
        drv::type(control, keys.substr(0, 1));
        keys.erase(0, 1);
    }
    // Five seconds is ample for the keys of this step and the next, so a slow machine cannot split
    // a prefix.
    SetDoubleClickTime(5000);
    drv::type(control, keys);
}

TEST_F(CommonControls, TypingIntoAListViewChoosesTheRowItStartsWith) {
    HWND lv = make(WC_LISTVIEW, LVS_REPORT | LVS_SINGLESEL, 305);
    columns(lv, {{"Name", 100}});
    for (const char* t : {"Apple", "apricot", "Banana", "blueberry", "Cherry"}) row(lv, t, 0);
    // In turn: "b" finds Banana, again steps to blueberry, and a third wraps back to Banana; "ap"
    // finds Apple, and a further "r" makes "apr", apricot; "x" fits nothing and leaves row 1; "C"
    // finds Cherry.
    const TypedStep steps[] = {
        {true, "b", 2}, {false, "b", 3}, {false, "b", 2}, {true, "ap", 0}, {false, "r", 1}, {true, "x", 1}, {true, "C", 4},
    };
    for (const TypedStep& st : steps) {
        taken();
        type_step(lv, st);
        EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), st.chosen) << st.keys;
        EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), st.chosen) << st.keys;
    }
    // Zero restores the system's default time, so the long limit does not carry over into what
    // follows.
    SetDoubleClickTime(0);
    taken();
    type_step(lv, {true, "ba", 2});
    auto log = taken();
    // A new prefix is searched from the row after the focus. That was Cherry, the last row, so the
    // search wraps to 0. A growing prefix starts at the current row instead, so "ba" can stay on
    // Banana at 2.
    EXPECT_NE(std::find(log.begin(), log.end(), "LVN_INCREMENTALSEARCH b from 0"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "LVN_INCREMENTALSEARCH ba from 2"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "LVN_ITEMCHANGED 2 0>3"), log.end());

    // A sorted list orders its rows as lstrcmpi does.
    HWND sorted = make(WC_LISTVIEW, LVS_REPORT | LVS_SORTASCENDING, 306);
    columns(sorted, {{"Name", 100}});
    // \xC9 is a capital E with an acute accent in code page 1252. It sorts among the e words, so
    // "estate" comes before it by its second letter. The escape ends at the "v" because that is
    // not a hexadecimal digit.
    for (const char* t : {"Zone", "\xC9vian", "_spare", "estate", "2 bar"}) row(sorted, t, 0);
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) order.push_back(text_of(sorted, i));
    EXPECT_EQ(order, (std::vector<std::string>{"_spare", "2 bar", "estate", "\xC9vian", "Zone"}));
}

// Adds a tree of five items whose data serve as their names in the log: Plants 1 holds North 11
// and South 12, North holds Unit 7 with 111, and Spare 2 is a second root. It starts fully
// collapsed.
class Trees : public CommonControls {
protected:
    void SetUp() override {
        CommonControls::SetUp();
        tv = make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS, 400, 300, 300);
        plants = tree_add(tv, TVI_ROOT, "Plants", 1);
        north = tree_add(tv, plants, "North", 11);
        south = tree_add(tv, plants, "South", 12);
        unit = tree_add(tv, north, "Unit 7", 111);
        spare = tree_add(tv, TVI_ROOT, "Spare", 2);
        taken();
    }
    // The selected bit alone, as a multi-selection tree sets it.
    BOOL set_selected_bit(HTREEITEM item) {
        TVITEM it{};
        it.mask = TVIF_STATE;
        it.hItem = item;
        // The mask confines the change to the selected bit, so the expanded state and the other
        // bits of the item are untouched.
        it.stateMask = TVIS_SELECTED;
        it.state = TVIS_SELECTED;
        return TreeView_SetItem(tv, &it);
    }
    HWND tv = nullptr;
    HTREEITEM plants, north, south, unit, spare;
};

TEST_F(Trees, TypingChoosesTheShownItemItStartsWith) {
    TreeView_Expand(tv, plants, TVE_EXPAND);  // shown: Plants, North, South, Spare (Unit 7 lies collapsed)
    // From "s" the choice goes South, Spare, South, as a repeated letter steps on and wraps. "sp"
    // narrows to Spare, and "u" changes nothing because Unit 7 is not shown, so Spare stays at 2.
    const TypedStep steps[] = {
        {true, "s", 12}, {false, "s", 2}, {false, "s", 12}, {true, "sp", 2}, {true, "u", 2}, {true, "N", 11}, {true, "p", 1},
    };
    for (const TypedStep& st : steps) {
        taken();
        type_step(tv, st);
        HTREEITEM sel = TreeView_GetSelection(tv);
        TVITEM it{};
        it.mask = TVIF_PARAM;
        it.hItem = sel;
        // The selection is tested first, so the item is never asked for with a null handle.
        ASSERT_TRUE(sel && TreeView_GetItem(tv, &it)) << st.keys;
        EXPECT_EQ(it.lParam, st.chosen) << st.keys;
    }
    SetDoubleClickTime(0);
    taken();
    type_step(tv, {true, "s", 12});
    auto log = taken();
    // The last step of the table chose Plants, hence old=1. The action is TVC_BYKEYBOARD although
    // the item was found by its text.
    EXPECT_NE(std::find(log.begin(), log.end(), "TVN_SELCHANGING a" + std::to_string(TVC_BYKEYBOARD) + " old=1 new=12"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "TVN_SELCHANGED a" + std::to_string(TVC_BYKEYBOARD) + " old=1 new=12"), log.end());

    // Sorting children orders them as lstrcmpi does.
    HTREEITEM a = tree_add(tv, spare, "Zone", 21), b = tree_add(tv, spare, "\xC9vian", 22), c = tree_add(tv, spare, "_x", 23);
    HTREEITEM d = tree_add(tv, spare, "estate", 24);
    ASSERT_TRUE(TreeView_SortChildren(tv, spare, FALSE));
    // The expected order is "_x", "estate", the accented name and "Zone": punctuation first, then
    // letters with case and accent deciding only between words that are otherwise equal.
    EXPECT_EQ(TreeView_GetChild(tv, spare), c);
    EXPECT_EQ(TreeView_GetNextSibling(tv, c), d);
    EXPECT_EQ(TreeView_GetNextSibling(tv, d), b);
    EXPECT_EQ(TreeView_GetNextSibling(tv, b), a);
}

TEST_F(Trees, WalksOverChildrenSiblingsAndVisibleItems) {
    EXPECT_EQ(TreeView_GetCount(tv), 5u);
    EXPECT_EQ(TreeView_GetRoot(tv), plants);
    EXPECT_EQ(TreeView_GetChild(tv, plants), north);
    EXPECT_EQ(TreeView_GetNextSibling(tv, north), south);
    EXPECT_EQ(TreeView_GetPrevSibling(tv, south), north);
    EXPECT_EQ(TreeView_GetNextSibling(tv, south), nullptr);
    EXPECT_EQ(TreeView_GetParent(tv, unit), north);
    EXPECT_EQ(TreeView_GetParent(tv, plants), nullptr);
    // Collapsed: the visible walk skips the children.
    EXPECT_EQ(TreeView_GetNextVisible(tv, plants), spare);
    TreeView_Expand(tv, plants, TVE_EXPAND);
    EXPECT_EQ(TreeView_GetNextVisible(tv, plants), north);
    // North has a child but is itself collapsed, so the walk goes on to South and not into Unit 7.
    EXPECT_EQ(TreeView_GetNextVisible(tv, north), south);
    EXPECT_EQ(TreeView_GetLastVisible(tv), spare);
    EXPECT_EQ(TreeView_GetPrevVisible(tv, spare), south);
    // Inserted first, after an item, sorted.
    HTREEITEM east = tree_add(tv, plants, "East", 13, TVI_SORT);
    // TVI_SORT places the new item by its text among its siblings, and "East" comes before
    // "North".
    EXPECT_EQ(TreeView_GetChild(tv, plants), east);
    HTREEITEM west = tree_add(tv, plants, "West", 14, north);
    EXPECT_EQ(TreeView_GetNextSibling(tv, north), west);
    TreeView_SortChildren(tv, plants, FALSE);
    std::vector<std::string> names;
    for (HTREEITEM c = TreeView_GetChild(tv, plants); c; c = TreeView_GetNextSibling(tv, c)) names.push_back(tree_text(tv, c));
    EXPECT_EQ(names, (std::vector<std::string>{"East", "North", "South", "West"}));
    // A handle that names no item is refused, not followed.
    auto bogus = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(1028));
    // The number is no handle the tree gave out. Reading, walking, deleting and setting a state
    // must each fail on it without touching memory behind it.
    EXPECT_EQ(tree_text(tv, bogus), "(none)");
    EXPECT_EQ(TreeView_GetChild(tv, bogus), nullptr);
    EXPECT_FALSE(TreeView_DeleteItem(tv, bogus));
    EXPECT_FALSE(set_selected_bit(bogus));
}

TEST_F(Trees, ExpandNotifiesOnceForAProgramAndAlwaysForTheUser) {
    EXPECT_TRUE(TreeView_Expand(tv, plants, TVE_EXPAND));
    // Action 2 is TVE_EXPAND. The first expansion by the program notifies, which is the moment a
    // parent can use to fill in children.
    EXPECT_EQ(taken(), (std::vector<std::string>{"TVN_ITEMEXPANDING a2 new=1", "TVN_ITEMEXPANDED a2 new=1"}));
    TreeView_Expand(tv, plants, TVE_COLLAPSE);
    TreeView_Expand(tv, plants, TVE_EXPAND);
    EXPECT_TRUE(taken().empty()) << "expanded once: the program's calls are silent";
    // The mark for having been expanded once survives the collapse; it is what keeps the later
    // calls silent.
    EXPECT_EQ(TreeView_GetItemState(tv, plants, TVIS_EXPANDED | TVIS_EXPANDEDONCE), static_cast<UINT>(TVIS_EXPANDED | TVIS_EXPANDEDONCE));
    ASSERT_TRUE(drv::click_tree_button(tv, plants));
    auto log = taken();
    // A click on the button notifies despite that mark. The item was open, so the action is 1, a
    // collapse.
    EXPECT_NE(std::find(log.begin(), log.end(), "TVN_ITEMEXPANDING a1 new=1"), log.end());
    EXPECT_EQ(log.back(), "NM_CLICK");
    EXPECT_EQ(TreeView_GetItemState(tv, plants, TVIS_EXPANDED), 0u);
    // The parent refuses an expansion.
    g_answer = [](NMHDR* h) -> LRESULT { return h->code == TVN_ITEMEXPANDINGA; };
    // The item is closed again, so this click asks to expand it; the non-zero answer keeps it
    // closed.
    drv::click_tree_button(tv, plants);
    EXPECT_EQ(TreeView_GetItemState(tv, plants, TVIS_EXPANDED), 0u);
    g_answer = nullptr;
    // An item without children has no button and does not expand.
    EXPECT_FALSE(TreeView_Expand(tv, spare, TVE_EXPAND));
    // Selecting a hidden item opens its parents.
    TreeView_SelectItem(tv, unit);
    EXPECT_EQ(TreeView_GetSelection(tv), unit);
    EXPECT_TRUE(TreeView_GetItemState(tv, north, TVIS_EXPANDED));
    EXPECT_TRUE(TreeView_GetItemState(tv, plants, TVIS_EXPANDED));
    // Collapsing over the caret moves it to the item that closed.
    taken();
    TreeView_Expand(tv, plants, TVE_COLLAPSE);
    EXPECT_EQ(TreeView_GetSelection(tv), plants);
    // Action 0 marks a change made neither by mouse nor by keyboard. The caret was on Unit 7, two
    // levels below the item that closed, and goes to Plants itself.
    EXPECT_EQ(taken(), (std::vector<std::string>{"TVN_SELCHANGING a0 old=111 new=1", "TVN_SELCHANGED a0 old=111 new=1"}));
}

TEST_F(Trees, ClicksSelectAfterNmClickAndHitTestsFindTheParts) {
    TreeView_Expand(tv, plants, TVE_EXPAND);
    taken();
    ASSERT_TRUE(drv::click_tree_item(tv, south));
    // Unlike the list view, the tree sends NM_CLICK before the selection changes, so a handler of
    // that message still sees the old caret. There was none here, so no old= part appears.
    EXPECT_EQ(taken(), (std::vector<std::string>{"NM_SETFOCUS", "NM_CLICK", "TVN_SELCHANGING a1 new=12", "TVN_SELCHANGED a1 new=12"}));
    EXPECT_EQ(TreeView_GetSelection(tv), south);
    EXPECT_TRUE(TreeView_GetItemState(tv, south, TVIS_SELECTED));
    // A refused change keeps the caret.
    g_answer = [](NMHDR* h) -> LRESULT { return h->code == TVN_SELCHANGINGA; };
    drv::click_tree_item(tv, north);
    // The answer is non-zero only for TVN_SELCHANGING, which is enough to stop the change before
    // it is made.
    EXPECT_EQ(TreeView_GetSelection(tv), south);
    g_answer = nullptr;
    // Keys: TVN_KEYDOWN first, then the move.
    taken();
    drv::key(VK_UP);
    EXPECT_EQ(taken(), (std::vector<std::string>{"TVN_KEYDOWN 38", "TVN_SELCHANGING a2 old=12 new=11", "TVN_SELCHANGED a2 old=12 new=11"}));
    // Opens North, which the hit tests below need because Unit 7 would otherwise have no row on
    // the screen.
    drv::key(VK_RIGHT);
    EXPECT_TRUE(TreeView_GetItemState(tv, north, TVIS_EXPANDED));
    // Hit tests over the parts of a row.
    RECT label;
    // TRUE asks for the rectangle of the text alone; the whole row would leave no room to test the
    // part to its right.
    ASSERT_TRUE(TreeView_GetItemRect(tv, unit, &label, TRUE));
    TVHITTESTINFO ht{};
    ht.pt = POINT{label.left + 2, (label.top + label.bottom) / 2};
    EXPECT_EQ(TreeView_HitTest(tv, &ht), unit);
    EXPECT_EQ(ht.flags, static_cast<UINT>(TVHT_ONITEMLABEL));
    ht.pt.x = label.right + 20;
    EXPECT_EQ(TreeView_HitTest(tv, &ht), unit);
    EXPECT_EQ(ht.flags, static_cast<UINT>(TVHT_ONITEMRIGHT));
    // The five rows end well above y = 290, so this point lies below the last item.
    ht.pt = POINT{5, 290};
    EXPECT_EQ(TreeView_HitTest(tv, &ht), nullptr);
    EXPECT_EQ(ht.flags, static_cast<UINT>(TVHT_NOWHERE));
    // A drag: TVN_BEGINDRAG with the item, and no selection.
    taken();
    ASSERT_TRUE(drv::drag_tree_item(tv, spare, 0, 40));
    // The entry stands alone: pressing the button on Spare to drag it must neither select it nor
    // count as a click.
    EXPECT_EQ(taken(), (std::vector<std::string>{"TVN_BEGINDRAG a0 new=2"}));
    EXPECT_EQ(TreeView_GetSelection(tv), north);
    // The selected bit alone, as a multi-selection tree sets it, leaves the caret.
    ASSERT_TRUE(set_selected_bit(spare));
    EXPECT_TRUE(TreeView_GetItemState(tv, spare, TVIS_SELECTED));
    EXPECT_EQ(TreeView_GetSelection(tv), north);
}

// A double click on a check box: each press toggles it (the second is WM_LBUTTONDBLCLK).
TEST_F(CommonControls, EachPressOfADoubleClickOnATreesCheckBoxTogglesIt) {
    HWND boxes = make(WC_TREEVIEW, TVS_CHECKBOXES | TVS_HASLINES | TVS_LINESATROOT, 401, 300, 200);
    HTREEITEM item = tree_add(boxes, TVI_ROOT, "Probe", 1);
    // The state image index is kept from bit 12 of the state upwards, so the shift gives 1 for an
    // unchecked box and 2 for a checked one.
    auto state = [&] { return TreeView_GetItemState(boxes, item, TVIS_STATEIMAGEMASK) >> 12; };
    ASSERT_EQ(state(), 1u);
    RECT label;
    ASSERT_TRUE(TreeView_GetItemRect(boxes, item, &label, TRUE));
    POINT p{};
    // Walks left from the label until the hit test reports the check box, so the test does not
    // depend on the box's exact place. p.x stays 0 while nothing is found, which also ends the
    // search condition and feeds the assertion below.
    for (int x = label.left - 1; x >= 0 && !p.x; --x) {
        TVHITTESTINFO ht{};
        ht.pt = POINT{x, (label.top + label.bottom) / 2};
        if (TreeView_HitTest(boxes, &ht) == item && ht.flags == TVHT_ONITEMSTATEICON) p = ht.pt;
    }
    ASSERT_GT(p.x, 0) << "no state icon";
    const LPARAM at = MAKELPARAM(p.x, p.y);
    zrm::driver::mouse_input(boxes, WM_LBUTTONDOWN, MK_LBUTTON, at);
    zrm::driver::mouse_input(boxes, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(state(), 2u);
    // The second press of a double click arrives as this message and not as WM_LBUTTONDOWN. If it
    // were ignored, the box would remain at 2 instead of returning to 1.
    zrm::driver::mouse_input(boxes, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    zrm::driver::mouse_input(boxes, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(state(), 1u);
    DestroyWindow(boxes);
}

TEST_F(Trees, LabelEditingAndDeletion) {
    // Accepts each edit that ends with a text and answers 0 to everything else, a cancelled edit
    // included.
    g_answer = [](NMHDR* h) -> LRESULT { return h->code == TVN_ENDLABELEDITA && reinterpret_cast<NMTVDISPINFOA*>(h)->item.pszText; };
    ASSERT_TRUE(drv::edit_tree_label(tv, spare, "Reserve"));
    EXPECT_EQ(tree_text(tv, spare), "Reserve");
    auto log = taken();
    EXPECT_NE(std::find(log.begin(), log.end(), "TVN_ENDLABELEDIT Reserve"), log.end());
    ASSERT_TRUE(drv::edit_tree_label(tv, spare, "Nothing", true));
    EXPECT_EQ(tree_text(tv, spare), "Reserve");
    // Deleting notifies for each item, children first; the caret moves on.
    TreeView_SelectItem(tv, north);
    taken();
    ASSERT_TRUE(TreeView_DeleteItem(tv, north));
    // Unit 7 goes before its parent North. Only then does the caret move to South, and since the
    // former caret item no longer exists, no old= part is given.
    EXPECT_EQ(taken(), (std::vector<std::string>{"TVN_DELETEITEM a0 old=111", "TVN_DELETEITEM a0 old=11",
                                                 "TVN_SELCHANGING a0 new=12", "TVN_SELCHANGED a0 new=12"}));
    EXPECT_EQ(TreeView_GetSelection(tv), south);
    // The child went with its parent, so the handle the fixture still holds is refused.
    EXPECT_EQ(tree_text(tv, unit), "(none)");
    EXPECT_TRUE(TreeView_DeleteAllItems(tv));
    EXPECT_EQ(TreeView_GetCount(tv), 0u);
    EXPECT_EQ(TreeView_GetSelection(tv), nullptr);
}

// ======================= date-time picker =======================

TEST_F(CommonControls, DateTimePickersHoldAValueInTheirRange) {
    HWND dt = make(DATETIMEPICK_CLASS, DTS_SHORTDATEFORMAT | DTS_SHOWNONE, 500, 140, 24);
    SYSTEMTIME st{};
    st.wYear = 2012;
    st.wMonth = 3;
    st.wDay = 4;
    st.wHour = 5;
    st.wMinute = 6;
    ASSERT_TRUE(DateTime_SetSystemtime(dt, GDT_VALID, &st));
    // The format changes only what is shown; the hour and minute set above remain in the value, as
    // the later notification shows.
    DateTime_SetFormat(dt, "yyyy-MM-dd");
    char text[64] = {};
    GetWindowText(dt, text, sizeof text);
    EXPECT_STREQ(text, "2012-03-04");
    SYSTEMTIME got{};
    EXPECT_EQ(DateTime_GetSystemtime(dt, &got), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(got.wDayOfWeek, 0) << "a Sunday";
    // A range refuses values outside it; a user's choice is kept inside it.
    SYSTEMTIME range[2] = {st, st};
    // The range runs from the current value, 4 March 2012, to 31 December 2012.
    range[1].wYear = 2012;
    range[1].wMonth = 12;
    range[1].wDay = 31;
    ASSERT_TRUE(DateTime_SetRange(dt, GDTR_MIN | GDTR_MAX, range));
    SYSTEMTIME late = st;
    late.wYear = 2013;
    // A date set by the program beyond the range is refused outright and not moved to the nearest
    // limit.
    EXPECT_FALSE(DateTime_SetSystemtime(dt, GDT_VALID, &late));
    SYSTEMTIME bad = st;
    bad.wMonth = 2;
    bad.wDay = 30;
    EXPECT_FALSE(DateTime_SetSystemtime(dt, GDT_VALID, &bad));
    taken();
    ASSERT_TRUE(drv::choose_date(dt, late));
    auto log = taken();
    // The date chosen, 4 March 2013, is past the maximum, so the picker takes 31 December 2012 and
    // keeps the time 05:06. The change is reported between opening and closing.
    EXPECT_EQ(log, (std::vector<std::string>{"NM_SETFOCUS", "DTN_DROPDOWN", "DTN_DATETIMECHANGE 2012-12-31 05:06", "DTN_CLOSEUP"}));
    // Keys step the field under the caret: the month, after Right from the year.
    drv::key(VK_RIGHT);
    drv::key(VK_UP);
    GetWindowText(dt, text, sizeof text);
    EXPECT_STREQ(text, "2012-12-31") << "the range holds";
    drv::key(VK_DOWN);
    GetWindowText(dt, text, sizeof text);
    // One month back from 31 December would be 31 November, so the day is reduced to the last one
    // that month has.
    EXPECT_STREQ(text, "2012-11-30");
    // No value.
    ASSERT_TRUE(DateTime_SetSystemtime(dt, GDT_NONE, nullptr));
    // Having no value is possible here because the picker was created with DTS_SHOWNONE.
    EXPECT_EQ(DateTime_GetSystemtime(dt, &got), static_cast<DWORD>(GDT_NONE));
    // A time picker in its own format.
    HWND tm = make(DATETIMEPICK_CLASS, DTS_TIMEFORMAT, 501, 80, 24);
    DateTime_SetFormat(tm, "HH:mm");
    ASSERT_TRUE(DateTime_SetSystemtime(tm, GDT_VALID, &st));
    GetWindowText(tm, text, sizeof text);
    EXPECT_STREQ(text, "05:06");
    drv::focus(tm);
    // The digits are sent without a separator: after "21" the hour is complete and "30" goes into
    // the minute.
    for (char c : std::string("2130")) {
        SendMessage(tm, WM_CHAR, static_cast<WPARAM>(c), 1);
    }
    GetWindowText(tm, text, sizeof text);
    EXPECT_STREQ(text, "21:30");
}

// A date picker drops down a month calendar from F4 or its button: the arrows and
// Page Down move the calendar's day, Enter takes it and Escape does not; a picker
// with up-down arrows or of a time of day has none.
TEST_F(CommonControls, DatePickerDropsAMonthCalendar) {
    HWND dt = make(DATETIMEPICK_CLASS, DTS_SHORTDATEFORMAT, 510, 140, 24);
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 3;
    st.wDay = 10;
    st.wHour = 7;
    ASSERT_TRUE(DateTime_SetSystemtime(dt, GDT_VALID, &st));
    // The calendar exists only while it is dropped down, so its handle is asked for at each use
    // and is null otherwise.
    auto calendar = [&] { return reinterpret_cast<HWND>(SendMessage(dt, DTM_GETMONTHCAL, 0, 0)); };
    // Reads the day from the calendar and not from the picker, because the two differ until Enter
    // is pressed.
    auto day = [&] {
        SYSTEMTIME d{};
        EXPECT_TRUE(SendMessage(calendar(), MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&d)));
        char b[16];
        std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.wYear, d.wMonth, d.wDay);
        return std::string(b);
    };
    drv::focus(dt);
    EXPECT_EQ(calendar(), nullptr);
    taken();
    drv::key(VK_F4);
    EXPECT_EQ(taken(), (std::vector<std::string>{"DTN_DROPDOWN"}));
    ASSERT_NE(calendar(), nullptr);
    EXPECT_EQ(day(), "2026-03-10");
    drv::key(VK_RIGHT);
    drv::key(VK_DOWN);
    // Right adds a day and Down a week: 10 + 1 + 7 = 18.
    EXPECT_EQ(day(), "2026-03-18");
    drv::key(VK_NEXT);
    EXPECT_EQ(day(), "2026-04-18");
    drv::key(VK_RETURN);
    // Moving through the calendar reported nothing; Enter sends the single change and then the
    // closing. The hour 07:00 comes from the picker's earlier value, since the calendar chooses
    // only a day.
    EXPECT_EQ(taken(), (std::vector<std::string>{"DTN_DATETIMECHANGE 2026-04-18 07:00", "DTN_CLOSEUP"}));
    EXPECT_EQ(calendar(), nullptr);
    char text[64] = {};
    GetWindowText(dt, text, sizeof text);
    EXPECT_STREQ(text, "2026-04-18");

    // Escape closes it without a choice; so does the focus leaving.
    drv::key(VK_F4);
    drv::key(VK_LEFT);
    drv::key(VK_ESCAPE);
    // The Left key moved the calendar's day, but without a DTN_DATETIMECHANGE the picker's value
    // is unaffected.
    EXPECT_EQ(taken(), (std::vector<std::string>{"DTN_DROPDOWN", "DTN_CLOSEUP"}));
    RECT c{};
    GetClientRect(dt, &c);
    // Five pixels in from the right edge, at half height, falls on the drop-down button.
    SendMessage(dt, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.right - 5, c.bottom / 2));
    SendMessage(dt, WM_LBUTTONUP, 0, MAKELPARAM(c.right - 5, c.bottom / 2));
    EXPECT_NE(calendar(), nullptr) << "its button opens it";
    HWND other = make(DATETIMEPICK_CLASS, DTS_UPDOWN, 511, 140, 24);
    drv::focus(other);
    // Both pickers report to the same parent, so the log joins them: the first closes its calendar
    // before it reports losing the focus, and the last entry comes from the other picker.
    EXPECT_EQ(taken(), (std::vector<std::string>{"DTN_DROPDOWN", "DTN_CLOSEUP", "NM_KILLFOCUS", "NM_SETFOCUS"}));
    GetWindowText(dt, text, sizeof text);
    EXPECT_STREQ(text, "2026-04-18");

    // No calendar for up-down arrows or a time of day.
    HWND time = make(DATETIMEPICK_CLASS, DTS_TIMEFORMAT, 512, 140, 24);
    for (HWND none : {other, time}) {
        drv::focus(none);
        // Discards the focus notifications, so the empty list below shows that F4 alone caused
        // nothing.
        taken();
        drv::key(VK_F4);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(none, DTM_GETMONTHCAL, 0, 0)), nullptr);
        EXPECT_EQ(taken(), std::vector<std::string>{});
    }
}

// ======================= pictures =======================

TEST_F(CommonControls, PicturesOfAReportListWithImagesAndOfATree) {
    HWND lv = make(WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS, 600, 300, 150);
    ListView_SetExtendedListViewStyle(lv, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    ListView_SetImageList(lv, three_images(), LVSIL_SMALL);
    columns(lv, {{"Unit", 120}, {"State", 80}, {"Value", 80}});
    const char* states[] = {"Alarm", "Normal", "Off"};
    // The images repeat as red, green, blue, so each appears in two rows.
    for (int i = 0; i < 6; ++i) row(lv, "Cold room " + std::to_string(i + 1), i, i % 3, {states[i % 3], std::to_string(-18 + i) + " C"});
    // Row 1 has the green image, so the highlight cannot disturb the red and blue pixels counted
    // below.
    ListView_SetItemState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
    std::string list_png = pictures_dir() + "/report_list.png";
    ASSERT_TRUE(zrm::gdi::render_window_png(lv, list_png));

    HWND tv = make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 601, 220, 160);
    // Uses the list that three_images() has just added for the list view; both controls share it
    // and the fixture still owns it.
    TreeView_SetImageList(tv, lists.back(), TVSIL_NORMAL);
    HTREEITEM root = tree_add(tv, TVI_ROOT, "Network 1", 1, TVI_LAST, 0);
    HTREEITEM a = tree_add(tv, root, "Unit 12", 2, TVI_LAST, 1);
    tree_add(tv, a, "Compressor", 3, TVI_LAST, 2);
    tree_add(tv, root, "Unit 13", 4, TVI_LAST, 1);
    tree_add(tv, TVI_ROOT, "Network 2", 5, TVI_LAST, 0);
    TreeView_Expand(tv, root, TVE_EXPAND);
    TreeView_Expand(tv, a, TVE_EXPAND);
    // Unit 12 carries the green image, so here too the selected item is not one whose colour is
    // counted.
    TreeView_SelectItem(tv, a);
    std::string tree_png = pictures_dir() + "/tree.png";
    ASSERT_TRUE(zrm::gdi::render_window_png(tv, tree_png));

    // The pictures show the images where the rows have them.
    for (const std::string& path : {list_png, tree_png}) {
        cairo_surface_t* img = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
        int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
        const unsigned char* d = cairo_image_surface_get_data(img);
        int stride = cairo_image_surface_get_stride(img);
        int red = 0, blue = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows are reached through the stride, which may be larger than the width. Each
                // pixel is a native 32-bit value with alpha on top, which the mask removes.
                uint32_t p = reinterpret_cast<const uint32_t*>(d + y * stride)[x] & 0xFFFFFF;
                // 0xC80000 is the red (200, 0, 0) of the first image, as 200 is 0xC8; the blue
                // below is that of the third.
                if (p == 0xC80000) ++red;
                if (p == 0x0000C8) ++blue;
            }
        // 144 is one complete 12x12 square, so at least one image of each colour must be drawn
        // unscaled and with its exact colour.
        EXPECT_GE(red, 144) << path;
        EXPECT_GE(blue, 144) << path;
        if (path == tree_png) {
            // A dotted line joins the two networks in the roots' column, through the rows between them.
            int x = static_cast<int>(TreeView_GetIndent(tv)) / 2 + 2, rh = static_cast<int>(TreeView_GetItemHeight(tv));
            uint32_t shadow = GetSysColor(COLOR_BTNSHADOW);
            // A COLORREF has red in its lowest byte while the picture has blue there, so the outer
            // two are exchanged: 0x112233 becomes 0x332211.
            uint32_t want = (shadow & 0xFF) << 16 | (shadow & 0xFF00) | (shadow >> 16 & 0xFF);
            int dots = 0;
            // Network 1 is row 0 and Network 2 row 4, so the scan covers the three rows between
            // them. A line with every second pixel set gives about 1.5 times the row height, which
            // leaves a margin over the bound tested.
            for (int y = rh; y < 4 * rh && y < h; ++y) dots += (reinterpret_cast<const uint32_t*>(d + y * stride)[x] & 0xFFFFFF) == want;
            EXPECT_GE(dots, rh) << "no line between the roots";
        }
        // The pixel data belongs to the surface, so it is released only after the last read.
        cairo_surface_destroy(img);
    }
}

}  // namespace
