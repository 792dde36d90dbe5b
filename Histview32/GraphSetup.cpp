// The graph setup dialog: grids, minimum resolution, manual scale, point
// style, background, curve colours and the legend's texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "Frame.h"
#include "GraphPaint.h"
#include "GraphView.h"
#include "Settings.h"
#include "ZR32.h"

void LinkHistviewResources();

namespace {

constexpr COLORREF kBackgrounds[3] = {0xFFFFFF, 0xC0C0C0, 0x000000};
constexpr COLORREF kForegrounds[3] = {0x000000, 0x000000, 0xFFFFFF};
// The mask covers both grids, colour, manual scale, the two text modes, extended and address. The
// print bits 0x4 and 0x8 and the offset column 0x40 lie outside it, so StoreSetup leaves them as
// they are.
constexpr uint32_t kSetupMask = 0x7B3;

// One static state serves the dialog, so two setups cannot be open side by side. The graph pointer
// is borrowed from the block table and is valid between InitSetup and the closing of the dialog.
struct SetupState {
    uint32_t handle = 0;
    uint16_t mode = 0;
    GraphData* graph = nullptr;
} g_setup;

// Picks the row of CurveColors: 1 for the black background, 0 for white and grey. It reads the
// stored setting, so a new choice in list 102 has no effect here until StoreSetup has written it.
int ActiveSet() { return HistviewInt("iBackgroundColor", 0) == 2 ? 1 : 0; }

void Check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }

// Below 1 the text has one decimal, from 1 on none: 0.3 gives "0.3" and 12 gives " 12". Three
// characters are also what StoreSetup reads back.
void ShowMinRes(HWND d, float v) {
    char text[16];
    std::snprintf(text, sizeof text, v < 1.0f ? "%3.1f" : "%3.0f", static_cast<double>(v));
    SetDlgItemText(d, 205, text);
}

// Left-aligned output is padded at its end, so the trailing blanks are cut: -5 with width 8 and
// one decimal ends as "-5.0". Right-aligned output keeps its leading blanks.
void SetFloat(HWND d, int id, double v, int width, int decimals, bool right) {
    char text[64];
    std::snprintf(text, sizeof text, right ? "%*.*f" : "%-*.*f", width, decimals, v);
    for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' ';) text[--n] = 0;
    SetDlgItemText(d, id, text);
}

void FrameOf(HDC dc, RECT r, HBRUSH b) { FrameRect(dc, &r, b); }

void Shrink(RECT* r, int by) {
    r->left += by;
    r->top += by;
    r->right -= by;
    r->bottom -= by;
}

// An unselected item gets the frame in the window colour, which wipes out an earlier black one. A
// change of selection therefore needs no full redraw. Stock and system brushes must not be
// deleted.
void DrawItemSelectFrame(const DRAWITEMSTRUCT* it) {
    FrameOf(it->hDC, it->rcItem,
            (it->itemState & ODS_SELECTED) ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : GetSysColorBrush(COLOR_WINDOW));
}

void DrawItemFocusFrame(const DRAWITEMSTRUCT* it, int shrink) {
    RECT r = it->rcItem;
    Shrink(&r, shrink);
    FrameOf(it->hDC, r,
            (it->itemState & ODS_FOCUS) ? static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)) : GetSysColorBrush(COLOR_WINDOW));
}

// The item number is itself the pen style, 0 (PS_SOLID) to 4 (PS_DASHDOTDOT), matching the five
// entries InitSetup adds. The width stays 1 because wider pens of this kind lose their dashes.
void DrawGridStyleItem(const DRAWITEMSTRUCT* it, RECT r) {
    HPEN pen = CreatePen(static_cast<int>(it->itemID), 1, (it->itemState & ODS_FOCUS) ? RGB(255, 255, 255) : RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(it->hDC, pen);
    const int y = (r.top + r.bottom) / 2;
    MoveToEx(it->hDC, r.left, y, nullptr);
    LineTo(it->hDC, r.right, y);
    // Selecting the old pen back returns the created one, which can be deleted once it is out of
    // the DC.
    DeleteObject(SelectObject(it->hDC, old));
    DrawItemSelectFrame(it);
    DrawItemFocusFrame(it, 2);
}

void DrawCurveColorItem(const DRAWITEMSTRUCT* it, RECT r) {
    // Items count from 0 and curves from 1: item 0 shows "01" and uses entry 1 of the colour row.
    const COLORREF colour = CurveColors[ActiveSet()][it->itemID + 1];
    char text[16];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(it->itemID) + 1);
    SetTextAlign(it->hDC, TA_LEFT | TA_TOP);
    TextOut(it->hDC, r.left, r.top, text, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(it->hDC, pen);
    const int y = (r.top + r.bottom) / 2;
    MoveToEx(it->hDC, r.left + 20, y, nullptr);
    LineTo(it->hDC, r.right, y);
    DeleteObject(SelectObject(it->hDC, old));
    DrawItemSelectFrame(it);
    DrawItemFocusFrame(it, 2);
}

// The custom colours of the colour dialog, kept while the program runs.
COLORREF g_customColours[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

// Changes the colour table in memory straight away; WriteCurveColors is left to StoreSetup.
// Without a selection the first curve is taken, and a cancelled colour dialog leaves the table
// untouched.
bool ChooseCurveColor(HWND d) {
    int item = static_cast<int>(SendDlgItemMessage(d, 103, CB_GETCURSEL, 0, 0));
    if (item < 0) item = 0;
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = d;
    cc.rgbResult = CurveColors[ActiveSet()][item + 1];
    cc.lpCustColors = g_customColours;
    cc.Flags = CC_RGBINIT;
    if (!ChooseColor(&cc)) return false;
    CurveColors[ActiveSet()][item + 1] = cc.rgbResult;
    SetFocus(GetDlgItem(d, 103));
    InvalidateRect(GetDlgItem(d, 103), nullptr, TRUE);
    return true;
}

void InitSetup(HWND d, const GraphSetupParam* p) {
    g_setup.handle = p->hGraph;
    g_setup.mode = p->wMode;
    ReadCurveColors(0);
    if (g_setup.mode & 2) {
        EnableWindow(GetDlgItem(d, 9), FALSE);
        EnableWindow(GetDlgItem(d, 102), FALSE);
    }
    InitDialogWindow(nullptr, d, IDD_GRAPHSETUP, 0);
    g_setup.graph = LockGraphBlock(g_setup.handle);
    // An unknown handle gives null. The dialog then ends with 2, the same result as Cancel, before
    // a control is filled from the graph.
    if (!g_setup.graph) {
        EndDialog(d, 2);
        return;
    }
    GraphData* g = g_setup.graph;
    Check(d, 701, g->dwOption & OPT_VGRID);
    Check(d, 702, g->dwOption & OPT_HGRID);
    // The order counts: position 0 stands for the default texts and position 1 for the custom
    // ones, and StoreSetup reads the position back that way.
    for (int id : {1105, 1106}) {
        char text[24] = {};
        LoadTextString(d, nullptr, id, text, 22);
        SendDlgItemMessage(d, 13, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendDlgItemMessage(d, 13, CB_SETCURSEL, (g->dwOption & OPT_TEXT_DEFAULT) ? 0 : 1, 0);
    Check(d, 17, g->dwOption & OPT_EXTENDED);
    Check(d, 6, g->dwOption & OPT_ADDRESS);
    Check(d, 708, g->dwOption & OPT_COLOUR);
    // Styles 0, 1 and 2 map to the buttons 703, 704 and 705. A larger value leaves the three
    // unchecked.
    if (g->wPointStyle <= 2) Check(d, 703 + g->wPointStyle, true);
    Check(d, 709, g->dwOption & OPT_MANUAL_SCALE);
    EnableWindow(GetDlgItem(d, 202), (g->dwOption & OPT_MANUAL_SCALE) != 0);
    EnableWindow(GetDlgItem(d, 201), (g->dwOption & OPT_MANUAL_SCALE) != 0);
    SetFloat(d, 201, g->flManScaleMax, 8, 1, false);
    SetFloat(d, 202, g->flManScaleMin, 8, 1, false);
    SetFloat(d, 205, g->flMinRes, 3, g->flMinRes < 1.0f ? 1 : 0, true);
    // A plain number goes where a string pointer would stand, so list 103, like list 101 below,
    // must be owner-drawn without CBS_HASSTRINGS.
    for (int i = 0; i < MAX_CURVES; ++i) SendDlgItemMessage(d, 103, CB_ADDSTRING, 0, i);
    SendDlgItemMessage(d, 103, CB_SETCURSEL, 0, 0);
    for (int i = 0; i < 5; ++i) SendDlgItemMessage(d, 101, CB_ADDSTRING, 0, i);
    SendDlgItemMessage(d, 101, CB_SETCURSEL, g->wGridStyle, 0);
    // A background outside the table leaves -1, which clears the selection in list 102.
    int selected = -1;
    for (int i = 0; i < 3; ++i) {
        char text[12] = {};
        LoadTextString(d, nullptr, 150 + i, text, 12);
        SendDlgItemMessage(d, 102, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (kBackgrounds[i] == g->crBackground) selected = i;
    }
    SendDlgItemMessage(d, 102, CB_SETCURSEL, selected, 0);
}

// Checks the scale limits before anything is changed, then copies the controls to the graph and to
// the stored settings. False means that the limits were refused and the dialog has to stay open.
bool StoreSetup(HWND d) {
    GraphData* g = g_setup.graph;
    char maxText[10] = {}, minText[10] = {}, res[4] = {};
    GetDlgItemText(d, 201, maxText, sizeof maxText);
    GetDlgItemText(d, 202, minText, sizeof minText);
    const double maximum = std::atof(maxText), minimum = std::atof(minText);
    // Equal limits pass. An empty field counts as 0, since atof finds no number in it.
    if (minimum > maximum) {
        char text[96] = {};
        LoadTextString(d, nullptr, 431, text, sizeof text);
        MessageBox(d, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(d, 201));
        return false;
    }
    WriteHistviewText("ManScaleMax", maxText);
    WriteHistviewText("ManScaleMin", minText);
    g->flManScaleMax = static_cast<float>(maximum);
    g->flManScaleMin = static_cast<float>(minimum);
    GetDlgItemText(d, 205, res, sizeof res);
    WriteHistviewText("flMinRes", res);
    g->flMinRes = static_cast<float>(std::atof(res));
    const int grid = static_cast<int>(SendDlgItemMessage(d, 101, CB_GETCURSEL, 0, 0));
    if (grid >= 0) g->wGridStyle = static_cast<uint16_t>(grid);
    WriteHistviewText("GridStyle", std::to_string(g->wGridStyle).c_str());
    WriteCurveColors();
    const int bg = static_cast<int>(SendDlgItemMessage(d, 102, CB_GETCURSEL, 0, 0));
    // Without a choice the current colours stay.
    if (bg >= 0 && bg < 3) {
        g->crBackground = kBackgrounds[bg];
        g->crForeground = kForegrounds[bg];
        WriteHistviewText("iBackgroundColor", std::to_string(bg).c_str());
    }
    // Mode bit 1 also puts the colour on the windows. The graph's own colours have to be set
    // before this point.
    if (g_setup.mode & 1) SetGraphBackground(g->crBackground);
    // The bits of this dialog are cleared first, so an unchecked box needs no code of its own.
    // From 0x17, for example, 0x4 is left and the checked options are added to it.
    g->dwOption &= ~kSetupMask;
    if (Checked(d, 701)) g->dwOption |= OPT_VGRID;
    if (Checked(d, 702)) g->dwOption |= OPT_HGRID;
    if (Checked(d, 709)) g->dwOption |= OPT_MANUAL_SCALE;
    if (Checked(d, 708)) g->dwOption |= OPT_COLOUR;
    if (Checked(d, 17)) g->dwOption |= OPT_EXTENDED;
    if (Checked(d, 6)) g->dwOption |= OPT_ADDRESS;
    // The text mode bits are still clear here and so do not enter the stored Option; that choice
    // goes to TxtMode below.
    WriteHistviewText("Option", std::to_string(static_cast<unsigned long>(g->dwOption)).c_str());
    // Both position 0 and no selection (-1) count as the default texts, so exactly one of the two
    // text bits gets set.
    const bool custom = SendDlgItemMessage(d, 13, CB_GETCURSEL, 0, 0) > 0;
    WritePrivateProfileString("ZRCCtrl", "TxtMode", custom ? "1" : "0", TeskIniFile());
    g->dwOption |= custom ? OPT_TEXT_CUSTOM : OPT_TEXT_DEFAULT;
    // Button 703 needs no query: with 704 and 705 both off the sum is 0.
    g->wPointStyle = static_cast<uint16_t>((Checked(d, 704) ? 1 : 0) + (Checked(d, 705) ? 2 : 0));
    WriteHistviewText("PointStyle", std::to_string(g->wPointStyle).c_str());
    g_GraphOption = g->dwOption;
    if (g_GraphWindow) InvalidateRect(g_GraphWindow, nullptr, FALSE);
    return true;
}

// Steps by 0.1 below 1 and by 1 above it. At exactly 1 the direction decides: up gives 2, down
// gives 0.9. Scroll codes other than the two line steps are ignored.
void Spin(HWND d, int code) {
    GraphData* g = g_setup.graph;
    float v = g->flMinRes;
    if (code == SB_LINEUP) v += v < 1.0f ? 0.1f : 1.0f;
    else if (code == SB_LINEDOWN) v -= v <= 1.0f ? 0.1f : 1.0f;
    else return;
    // Steps of 0.1 collect rounding: the value is kept on its tenth.
    v = static_cast<float>(static_cast<int>(v * 10.0f + (v >= 0 ? 0.5f : -0.5f))) / 10.0f;
    // The limits keep the value above zero and its text within three characters.
    if (v < 0.1f) v = 0.1f;
    if (v > 99.0f) v = 99.0f;
    g->flMinRes = v;
    ShowMinRes(d, v);
}

}  // namespace

// 23 is 0x17: both grids, the printed graph and colour.
uint32_t g_GraphOption = 23;

INT_PTR CALLBACK GraphSetupDlgProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        InitSetup(d, reinterpret_cast<const GraphSetupParam*>(lParam));
        return TRUE;
    // Windows sends this for a fixed-height owner-drawn list before WM_INITDIALOG, so nothing here
    // may rely on g_setup.
    case WM_MEASUREITEM: {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        m->itemWidth = 42;
        m->itemHeight = 20;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* it = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Item -1 means a list without a current item; it gets just the focus frame, further
        // inside than on a real item.
        if (it->itemID == static_cast<UINT>(-1)) {
            DrawItemFocusFrame(it, 5);
            return TRUE;
        }
        RECT r = it->rcItem;
        Shrink(&r, 4);
        // A full draw includes both frames. The other two actions redraw one frame, and the inset
        // of 2 must match the full draw so that the same pixels are overwritten.
        if (it->itemAction & ODA_DRAWENTIRE) {
            if (it->CtlID == 103) DrawCurveColorItem(it, r);
            else DrawGridStyleItem(it, r);
        } else if (it->itemAction & ODA_SELECT) {
            DrawItemSelectFrame(it);
        } else if (it->itemAction & ODA_FOCUS) {
            DrawItemFocusFrame(it, 2);
        }
        return TRUE;
    }
    case WM_VSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(d, 206)) Spin(d, LOWORD(wParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 709: {
            const bool on = Checked(d, 709);
            if (on) g_setup.graph->dwOption |= OPT_MANUAL_SCALE;
            else g_setup.graph->dwOption &= ~OPT_MANUAL_SCALE;
            EnableWindow(GetDlgItem(d, 201), on);
            EnableWindow(GetDlgItem(d, 202), on);
            return TRUE;
        }
        case 201:
        case 202:
            // EN_UPDATE arrives before the changed text is displayed. The longest value in the
            // range, "-999999.9", has nine characters and just fits the 10-byte buffers in
            // StoreSetup.
            if (HIWORD(wParam) == EN_UPDATE) {
                char buf[16] = {};
                CheckDlgItemInput(d, LOWORD(wParam), "", "", buf, 10, -999999.9, 999999.9, 1, "0--9-.");
            }
            return TRUE;
        case 14: ChooseCurveColor(d); return TRUE;
        case 50:
            ReadCurveColors(1);
            InvalidateRect(GetDlgItem(d, 103), nullptr, TRUE);
            return TRUE;
        case IDCANCEL:
            ReadCurveColors(0);
            g_setup.graph = nullptr;
            EndDialog(d, 2);
            return TRUE;
        case IDOK:
            // After refused limits the dialog stays open and keeps its graph pointer for the next
            // try.
            if (!StoreSetup(d)) return TRUE;
            g_setup.graph = nullptr;
            EndDialog(d, 1);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}
