/*
 * Composes a plant picture off screen and shows it. BuildBackground makes the background bitmap
 * with grey margins, UpdateView copies it into the buffer and lets the library draw its objects on
 * top, and painting copies or stretches the buffer, so a change of the objects shows only after
 * UpdateView and an Invalidate. Stored object rows go through PlaceObject, which adds their views.
 * The ratio of m_pictureRect to m_extent, kept by SetLayout and ZoomAt, converts mouse points into
 * picture units. Collected values arrive through UpdateValue, which bundles the redrawing.
 */
#include "VuvudView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Helpers.h"
#include "MainFrm.h"
#include "PictureRecords.h"
#include "ZR32.h"
#include "ZRCommon.h"

namespace {

const COLORREF kGrey = RGB(130, 130, 130);
const char kAllUnits[] = "255:255";
constexpr uint16_t kFirstTempId = 0x8000;

CRect Normalized(CRect r) {
    r.NormalizeRect();
    return r;
}

void FillGrey(HDC dc, const CRect& r) {
    if (r.IsRectEmpty()) return;
    HBRUSH grey = CreateSolidBrush(kGrey);
    FillRect(dc, &r, grey);
    DeleteObject(grey);
}

// format must hold exactly two %s. The first snprintf only measures; the second writes with room
// for the terminator, which std::string keeps behind its characters.
std::string Joined(const char* format, const std::string& a, const std::string& b) {
    const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, a.c_str(), b.c_str());
    return text;
}

int Warning(const std::string& text, int captionId, UINT style = MB_OK | MB_ICONEXCLAMATION) {
    return MessageBox(nullptr, text.c_str(), VuvudText(captionId).c_str(), style);
}

template <size_t N>
void PutText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

}  // namespace

// The ratio is picture size over shown size. A picture of 640 shown at 1280 has 0.5, so the point
// 101 becomes 50.5 and is rounded to 51.
CPoint LogToReal(CPoint p, float ratioX, float ratioY) {
    return CPoint(static_cast<int>(std::lround(p.x * ratioX)), static_cast<int>(std::lround(p.y * ratioY)));
}

CRect CVuvudView::s_firstClient;
CSize CVuvudView::s_growth;
CRect CVuvudView::s_pending;
bool CVuvudView::s_bPending = false;
int64_t CVuvudView::s_lastCompose = 0;
int CVuvudView::s_updateCounter = 0;
bool CVuvudView::s_faultReported = false;
bool CVuvudView::s_clickBusy = false;
uint16_t CVuvudView::s_nextTempId = kFirstTempId;

// WM_SETCURSOR has no entry because WindowProc takes it before the map is searched.
BEGIN_MESSAGE_MAP(CVuvudView, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CONTEXTMENU()
    ON_WM_KEYDOWN()
    ON_COMMAND(23, OnAlarms)
END_MESSAGE_MAP()

CVuvudView::CVuvudView()
    : m_hWait(::LoadCursor(nullptr, IDC_WAIT)), m_hArrow(::LoadCursor(nullptr, IDC_ARROW)) {}

CVuvudView::~CVuvudView() {
    delete m_pBuffer;
    delete m_pBackBitmap;
    m_background.Clear();
}

int CVuvudView::EditState() const { return m_pFrame ? m_pFrame->m_nEditState : kEditView; }
bool CVuvudView::GuidesOn() const { return m_pFrame && m_pFrame->m_nGuides != 0; }
int CVuvudView::DeviceType() const {
    return static_cast<int>(GetPrivateProfileInt("Vuvud", "DeviceType", 0, TeskIniFile()));
}

// m_scrollSize must be up to date before the call. With 1280 to show in a client width of 800 the
// limit is 480; if everything fits, it is 0.
void CVuvudView::ScrollTo(CPoint p) {
    CRect client;
    GetClientRect(&client);
    p.x = std::clamp<LONG>(p.x, 0, std::max<LONG>(0, m_scrollSize.cx - client.Width()));
    p.y = std::clamp<LONG>(p.y, 0, std::max<LONG>(0, m_scrollSize.cy - client.Height()));
    m_scroll = p;
}

// ---- layout and zoom ----

void CVuvudView::SetLayout(int fit) {
    // With fit the picture is stretched to the client area; without it the ratio is 1 and the
    // extent grows with the window.
    CRect client;
    GetClientRect(&client);
    m_extent = client;
    if (s_firstClient.IsRectNull()) s_firstClient = m_extent;
    if (fit) {
        // A missing picture or a minimized window would give a ratio of 0 or a division by zero; 1
        // is used instead.
        if (m_pictureRect.Width() > 0 && m_extent.Width() > 0 && m_extent.Height() > 0) {
            m_ratioX = static_cast<float>(m_pictureRect.Width()) / static_cast<float>(m_extent.Width());
            m_ratioY = static_cast<float>(m_pictureRect.Height()) / static_cast<float>(m_extent.Height());
        } else {
            m_ratioX = m_ratioY = 1.0f;
        }
    } else {
        // Growth counts from the first client size: 800 at first, 1000 now and a picture of 640
        // give an extent of 840. A smaller window counts as no growth.
        s_growth.cx = std::max<LONG>(0, client.Width() - s_firstClient.Width());
        s_growth.cy = std::max<LONG>(0, client.Height() - s_firstClient.Height());
        m_extent = CRect(0, 0, m_pictureRect.Width() + s_growth.cx, m_pictureRect.Height() + s_growth.cy);
        m_ratioX = m_ratioY = 1.0f;
    }
    m_scrollSize = CSize(m_extent.Width(), m_extent.Height());
    ScrollTo(m_scroll);
    if (m_pZrcObj) {
        m_pZrcObj->SetLogicRatio(m_ratioX, m_ratioY);
        RefreshView(true);
    }
}

// Zooming in multiplies the present extent, so repeated calls accumulate; zooming out ignores the
// point and returns to the normal layout in one step.
bool CVuvudView::ZoomAt(bool zoomIn, int x, int y) {
    const double factor = (m_pFrame ? m_pFrame->m_settings.zoomGrade : 25) / 100.0 + 1.0;
    if (zoomIn) {
        m_extent.right = static_cast<LONG>(m_extent.right * factor);
        m_extent.bottom = static_cast<LONG>(m_extent.bottom * factor);
        if (m_extent.Width() > 0 && m_extent.Height() > 0) {
            m_ratioX = static_cast<float>(m_pictureRect.Width()) / static_cast<float>(m_extent.Width());
            m_ratioY = static_cast<float>(m_pictureRect.Height()) / static_cast<float>(m_extent.Height());
        }
        m_scrollSize = CSize(m_extent.Width(), m_extent.Height());
        if (m_pFrame && m_pFrame->m_bBarBuilt) ::SetDlgItemText(m_pFrame->m_bar.m_hWnd, 20, VuvudText(15).c_str());
        CRect client;
        GetClientRect(&client);
        // Brings the clicked point to the middle: a click at 400, unscrolled, moves to 500 with
        // factor 1.25; with a client width of 800 the view scrolls to 100. ScrollTo needs the new
        // m_scrollSize set above.
        const CPoint centre(static_cast<LONG>((x + m_scroll.x) * factor), static_cast<LONG>((y + m_scroll.y) * factor));
        ScrollTo(CPoint(centre.x - client.Width() / 2, centre.y - client.Height() / 2));
        if (!m_pZrcObj) return false;
        m_pZrcObj->SetLogicRatio(m_ratioX, m_ratioY);
        RefreshView(false);
        return true;
    }
    if (m_pFrame && m_pFrame->m_bBarBuilt) ::SetDlgItemText(m_pFrame->m_bar.m_hWnd, 20, VuvudText(14).c_str());
    CRect client;
    GetClientRect(&client);
    m_scrollSize = CSize(client.Width(), client.Height());
    SetLayout(m_pFrame ? m_pFrame->m_settings.viewMode : 0);
    return true;
}

void CVuvudView::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // While a zoom is active the layout stays, otherwise each resize would undo the zoom.
    if (m_pFrame && m_pFrame->m_settings.viewMode == 1 && !m_pFrame->m_bZoomActive) SetLayout(1);
}

// ---- composition ----

int CVuvudView::BuildBackground(const CRect& rect) {
    const int w = rect.Width(), h = rect.Height();
    const int bw = m_background.Width(), bh = m_background.Height();
    // Each direction takes the larger of background and rect: 640 x 480 with objects to 700 x 400
    // gives 700 x 480.
    const int width = bw < w || bh < h ? std::max(w, bw) : bw;
    const int height = bw < w || bh < h ? std::max(h, bh) : bh;
    HDC screen = ::GetDC(m_hWnd);
    HBITMAP bm = CreateCompatibleBitmap(screen, std::max(width, 1), std::max(height, 1));
    ::ReleaseDC(m_hWnd, screen);
    if (!bm) return -2;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    FillGrey(mem, CRect(bw, 0, width, height));
    FillGrey(mem, CRect(0, bh, width, height));
    CDC* dc = CDC::FromHandle(mem);
    m_background.Draw(dc, CRect(0, 0, bw, bh));
    SelectObject(mem, old);
    DeleteDC(mem);
    delete m_pBackBitmap;
    m_pBackBitmap = new CBitmap;
    m_pBackBitmap->Attach(bm);
    m_pictureRect = CRect(0, 0, width, height);
    return 1;
}

// Composes background, grey and objects, in that order, so that the objects lie on top. rect
// limits the work to a changed area; full remakes both bitmaps. Returns 1, or 0xFFFE when no
// buffer could be made, in which case the old one stays.
unsigned CVuvudView::UpdateView(const CRect& rect, bool full) {
    HDC screen = ::GetDC(m_hWnd);
    HDC buffer = CreateCompatibleDC(screen), back = CreateCompatibleDC(screen);
    if (!buffer || !back)
        WriteDebugLog("CVuvudView::UpdateView(...) failed - Could not create competible MemDC\n"
                      "    (bRet = %d, file %s, line %d)\n", -1, __FILE__, __LINE__);
    CRect objects;
    if (m_pZrcObj) m_pZrcObj->GetMinVuvudSize(&objects);
    objects = Normalized(objects);
    CRect bitmap = Normalized(CRect(0, 0, m_background.Width(), m_background.Height()));
    CRect all;
    all.UnionRect(&objects, &bitmap);
    if (!m_pBackBitmap) BuildBackground(bitmap);
    // Objects reaching beyond the picture enlarge it; when all fits again the larger bitmap stays
    // until a full call.
    if (full || m_pictureRect.Height() < all.Height() || m_pictureRect.Width() < all.Width()) BuildBackground(all);
    CRect client;
    GetClientRect(&client);
    const int w = std::max(client.Width(), m_pictureRect.Width());
    const int h = std::max(client.Height(), m_pictureRect.Height());
    if (full || !m_pBuffer || m_bufferRect.Width() < w || m_bufferRect.Height() < h) {
        HBITMAP bm = CreateCompatibleBitmap(screen, std::max(w, 1), std::max(h, 1));
        if (!bm) {
            if (buffer) DeleteDC(buffer);
            if (back) DeleteDC(back);
            ::ReleaseDC(m_hWnd, screen);
            return 0xFFFE;
        }
        delete m_pBuffer;
        m_pBuffer = new CBitmap;
        m_pBuffer->Attach(bm);
        m_bufferRect = CRect(0, 0, w, h);
    }
    HGDIOBJ oldBuffer = SelectObject(buffer, m_pBuffer->m_hObject);
    HGDIOBJ oldBack = m_pBackBitmap ? SelectObject(back, m_pBackBitmap->m_hObject) : nullptr;
    const CRect copy = full ? CRect(0, 0, w, h) : rect;
    if (m_pBackBitmap) BitBlt(buffer, copy.left, copy.top, copy.Width(), copy.Height(), back, copy.left, copy.top, SRCCOPY);
    if (all.Width() < w || all.Height() < h) {
        FillGrey(buffer, CRect(all.Width(), 0, w, h));
        FillGrey(buffer, CRect(0, all.Height(), w, h));
    }
    if (m_pZrcObj) {
        if (full) m_pZrcObj->RedrawObj(this);
        m_pZrcObj->DrawZrc(CDC::FromHandle(buffer), &rect);
    }
    // A bitmap can be selected into one device context at a time, and PaintPicture selects this
    // one into its own.
    SelectObject(buffer, oldBuffer);
    if (m_pBackBitmap) SelectObject(back, oldBack);
    DeleteDC(buffer);
    DeleteDC(back);
    ::ReleaseDC(m_hWnd, screen);
    return 1;
}

// OnPaint only copies the buffer, so it has to be composed anew before the window is invalidated.
void CVuvudView::RefreshView(bool erase) {
    if (m_pZrcObj) UpdateView(m_bufferRect, false);
    Invalidate(erase);
}

void CVuvudView::RealizeAndInvalidate() {
    HDC dc = ::GetDC(m_hWnd);
    RealizePalette(dc);
    ::ReleaseDC(m_hWnd, dc);
    Invalidate(FALSE);
}

// Null pointers and empty rectangles make the next UpdateView build both bitmaps again.
void CVuvudView::FreePictureBitmaps() {
    if (m_pBackBitmap) {
        delete m_pBackBitmap;
        m_pBackBitmap = nullptr;
        m_pictureRect.SetRectEmpty();
    }
    if (m_pBuffer) {
        delete m_pBuffer;
        m_pBuffer = nullptr;
        m_bufferRect.SetRectEmpty();
    }
}

// Takes one collected value, or marks the parameter unreadable, and gathers the changed area.
// Drawing happens when the interval has passed or when enough updates have been counted, which
// spares a composition per value.
bool CVuvudView::UpdateValue(const ZRCPARID& id, float value, uint8_t invalid) {
    if (!m_pZrcObj) return true;
    CRect r;
    if (invalid) {
        m_pZrcObj->SetParmFlags(&id, ZRCPAR_UNREADABLE);
        m_pZrcObj->GetInvalidRect(&r);
        s_bPending = true;
    } else {
        m_pZrcObj->UpdateZRCParameter(&id, value, &r);
        if (!r.IsRectEmpty() && r.bottom > 2 && r.right > 2) {
            s_bPending = true;
            ++s_updateCounter;
        }
    }
    if (!r.IsRectNull() && r.bottom > 2 && r.right > 2) {
        if (s_pending.IsRectEmpty()) s_pending = r;
        else s_pending.UnionRect(&s_pending, &r);
    }
    const int64_t now = time(nullptr);
    const int interval = m_pFrame ? m_pFrame->m_settings.updateInterval : 1;
    // Time is in whole seconds: composed at 100 with an interval of 2, a value at 101 only adds
    // its area and one at 102 draws.
    if (!s_pending.IsRectEmpty() && s_bPending && now >= s_lastCompose + interval) {
        s_pending.NormalizeRect();
        s_lastCompose = now;
        s_bPending = false;
        UpdateView(s_pending, false);
        Invalidate(FALSE);
        s_pending.SetRectEmpty();
    }
    // s_updateCounter counts the values that changed something on screen. Once it reaches the
    // number of collected parameters, the rest is drawn without waiting for the interval; without
    // a frame the limit is 0.
    if (s_updateCounter < (m_pFrame ? m_pFrame->m_nCollectedParams : 0)) return true;
    if (!s_pending.IsRectEmpty()) {
        s_pending.NormalizeRect();
        s_lastCompose = now;
        s_bPending = false;
        UpdateView(s_pending, false);
        s_pending.SetRectEmpty();
    }
    s_updateCounter = 26;
    Invalidate(FALSE);
    return true;
}

// ---- painting ----

int CVuvudView::PaintPicture(CDC* target, const CRect& extent) {
    if (!m_pBuffer || extent.IsRectEmpty()) return 1;
    const CRect source = m_pictureRect;
    HPALETTE oldPal = nullptr;
    if (m_background.Palette() && m_background.Palette()->Handle()) {
        oldPal = SelectPalette(target->m_hDC, m_background.Palette()->Handle(), TRUE);
        RealizePalette(target->m_hDC);
    }
    HDC mem = CreateCompatibleDC(target->m_hDC);
    HGDIOBJ old = SelectObject(mem, m_pBuffer->m_hObject);
    int result;
    if (extent.Width() == source.Width() && extent.Height() == source.Height()) {
        CRect client;
        GetClientRect(&client);
        if (source.Width() < client.Width() || source.Height() < client.Height())
            result = BitBlt(target->m_hDC, 0, 0, client.Width(), client.Height(), mem, 0, 0, SRCCOPY) ? 1 : -5;
        else
            result = BitBlt(target->m_hDC, extent.left, extent.top, extent.Width(), extent.Height(), mem, 0, 0, SRCCOPY)
                         ? 1 : -6;
    } else {
        SetStretchBltMode(target->m_hDC, COLORONCOLOR);
        result = StretchBlt(target->m_hDC, extent.left, extent.top, extent.Width(), extent.Height(), mem, 0, 0,
                            source.Width(), source.Height(), SRCCOPY) ? 1 : -7;
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    // Guides go onto the target after the copy and not into the buffer, so a moved guide leaves no
    // trace there.
    if (EditState() == kEditEdit && GuidesOn()) {
        m_hGuide.Draw(target);
        m_vGuide.Draw(target);
    }
    if (oldPal) SelectPalette(target->m_hDC, oldPal, TRUE);
    return result;
}

// Reports once per program run. The flag is set before the callback runs, so a repaint caused by
// the report cannot start another one. Codes -5 to -7 are the failed copies of PaintPicture.
void CVuvudView::ReportPaintFault(int code) {
    if (s_faultReported) return;
    s_faultReported = true;
    const std::string text = VuvudText(code <= -5 && code >= -7 ? 216 : 214) + " code = " + std::to_string(code);
    if (m_faultReport) m_faultReport(text);
}

void CVuvudView::OnDraw(CDC* dc) {
    const int r = PaintPicture(dc, m_extent);
    if (r < 0) ReportPaintFault(r);
}

void CVuvudView::OnPaint() {
    CPaintDC dc(this);
    // Shifts the whole picture by the scroll position: at scroll 100 the picture's 150 appears at
    // 50. PrintPicture calls OnDraw without this shift.
    dc.SetViewportOrg(-m_scroll.x, -m_scroll.y);
    OnDraw(&dc);
}

// TRUE without erasing avoids flicker, as painting copies the buffer over the window; m_nEraseOnce
// lets a single real erase through.
BOOL CVuvudView::OnEraseBkgnd(CDC* dc) {
    if (m_nEraseOnce) {
        m_nEraseOnce = 0;
        return CWnd::OnEraseBkgnd(dc);
    }
    return TRUE;
}

void CVuvudView::OnSetFocus(CWnd* old) {
    CWnd::OnSetFocus(old);
    RealizeAndInvalidate();
    Invalidate(FALSE);
}

BOOL CVuvudView::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_ACTIVATE) m_nEraseOnce = 1;
    if (m_pZrcObj) m_pZrcObj->RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CVuvudView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETCURSOR)
        return OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- loading and placing ----

bool CVuvudView::LoadBackground(const char* fileName) {
    // The parts are joined as they are, so pictureDir has to end with its separator.
    const std::string dir = m_pFrame ? m_pFrame->m_settings.pictureDir : "";
    const std::string path = dir + (fileName ? fileName : "");
    int r = m_background.LoadPicture(this, path.c_str(), false);
    bool ok = r >= 1;
    if (ok) RealizeAndInvalidate();
    if (r == kBmpTooManyColours || r == kBmpTooFewColours) {
        char text[600];
        std::snprintf(text, sizeof text, "%s\n\n%s\n%s", VuvudText(r == kBmpTooManyColours ? 210 : 211).c_str(),
                      VuvudText(212).c_str(), VuvudText(213).c_str());
        // The path is joined apart from the fixed text buffer, so a long one is not cut. OK loads
        // the file a second time with true as last argument; Cancel forgets the file name.
        if (Warning(Joined("%s\n\n'%s'", text, path), 5009, MB_ICONINFORMATION | MB_OKCANCEL) == IDOK) {
            r = m_background.LoadPicture(this, path.c_str(), true);
            m_nEraseOnce = 1;
            RealizeAndInvalidate();
            ok = r >= 1;
        } else {
            if (m_pFrame) m_pFrame->m_pictFileName.clear();
            r = 1;  // no further box
            ok = false;
        }
    }
    if (r <= 0) {
        if (m_pFrame) m_pFrame->m_pictFileName.clear();
        Warning(Joined("%s\n\n'%s'", VuvudText(58), path), 5050);
        ok = false;
    }
    delete m_pBackBitmap;
    m_pBackBitmap = nullptr;
    CRect client;
    GetClientRect(&client);
    UpdateView(client, true);
    RealizeAndInvalidate();
    return ok;
}

bool CVuvudView::LoadPictureObjects(uint16_t pictureId, int width, int height) {
    LoadGuides();
    m_selected = APPLKEY{};
    if (!m_pZrcObj) return false;
    // ShowApplicationPicture needs the present selection and deletes the views itself; other
    // pictures are cleared here.
    if (pictureId >= kFirstTempId) ShowApplicationPicture(pictureId);
    else if (!m_pZrcObj->IsEmpty()) m_pZrcObj->DeleteAllViews(0);
    std::vector<MIMICOBJ> rows;
    if (ReadObjectRows(pictureId, rows) != 0) {  // the database error is shown by the reader
        if (!m_pZrcObj->IsEmpty()) m_pZrcObj->DeleteAllViews(0);
        return false;
    }
    for (const MIMICOBJ& row : rows) {
        // Objects that begin outside are skipped: at width 640 an x of 639 is placed, 640 is not.
        if (row.moad.apk.wVuvudX >= width || row.moad.apk.wVuvudY >= height) continue;
        if (!PlaceObject(row.moad)) return false;
    }
    char failed[1024] = {};
    if (m_pZrcObj->GetLastError(1, failed) > 0)
        Warning(Joined("%s\n\n%s", VuvudText(90), failed), 5050);
    return true;
}

// Makes the object in the library, gives it title and link and loads its views. Refusals of the
// library are shown here; a database status other than 0 and 9 just returns false.
bool CVuvudView::PlaceObject(const MimicObject& part) {
    const APPLKEY& key = part.apk;
    int rc = m_pZrcObj ? m_pZrcObj->CreateZrcObj(&key) : -4;
    bool made = false;
    if (m_pZrcObj && (rc >= 0 || rc == -1)) {
        // This library makes the object on the first call: the second finds it (-3).
        made = rc >= 0;
        rc = m_pZrcObj->Create(&key);
        // The code -3 counts as success only for an object made just now; one that stood there
        // before stays refused.
        if (made && rc == -3) rc = 0;
    }
    if (rc >= 0) {
        if (part.szApplTitle[0]) m_pZrcObj->SetParmCoordTitle(&key, std::string(part.szApplTitle, strnlen(part.szApplTitle, sizeof part.szApplTitle)).c_str());
        std::string name;
        if (part.byObjectRefType == 1) name.assign(part.u.ZRCId.szZrcAppl, strnlen(part.u.ZRCId.szZrcAppl, sizeof part.u.ZRCId.szZrcAppl));
        uint16_t link = 0;
        // The first two bytes of the union tell whether there is a link, whichever form it holds.
        std::memcpy(&link, &part.u, sizeof link);
        if (link != 0) {
            // Link 12 without a name stays 12. A named or temporary one gets the next number,
            // 0x8000 first, then 0x8001.
            if (link >= kFirstTempId || !name.empty()) m_pZrcObj->SetVuvudRef(&key, s_nextTempId++, name.c_str());
            else m_pZrcObj->SetVuvudRef(&key, link, "");
        }
        int found = 0;
        const short st = LoadObjectViews(key, found);
        if (st != 0 && st != 9) return false;
        if (!found && std::strncmp(key.szSysAdr, kAllUnits, sizeof key.szSysAdr) != 0)
            m_pZrcObj->SetParmCoordFlags(&key, ZRCOBJ_NOVIEWS);
        return true;
    }
    MessageBeep(0);
    char text[400];
    if (rc == -5)
        std::snprintf(text, sizeof text, "%s.\n%s %.8s", VuvudText(74).c_str(), VuvudText(95).c_str(), key.szSysAdr);
    else if (rc == -4)
        std::snprintf(text, sizeof text, "%s.\n%s.", VuvudText(74).c_str(), VuvudText(96).c_str());
    else
        std::snprintf(text, sizeof text, "%s.\nRc = %d.", VuvudText(74).c_str(), rc);
    Warning(text, 5050);
    return false;
}

// The result is the reader's status alone: a view refused by the library is shown here, the object
// removed and 0 returned. found tells whether a view was added.
short CVuvudView::LoadObjectViews(const APPLKEY& key, int& found) {
    found = 0;
    if (!m_pZrcObj) return 0;
    const int rc = m_pZrcObj->Create(&key);
    if (rc <= 0 && rc != -3 && rc != 0) Warning(VuvudText(74), 5050, MB_OK);
    const std::string id(key.szZRCId, strnlen(key.szZRCId, 13));
    const std::string appl(key.szZrcAppl, strnlen(key.szZrcAppl, 16));
    std::vector<ZRCOBJ> views;
    const short st = ReadObjectViews(id.c_str(), appl.c_str(), views);  // texts escaped by the reader
    if (st != 0) return st;
    for (const ZRCOBJ& v : views) {
        m_pZrcObj->CreateZrcObj(&key);
        const int r = m_pZrcObj->AddNewView(&v, &key, 1, 1);
        if (r < 0) {
            MessageBeep(0);
            char text[200];
            std::snprintf(text, sizeof text, "%s.\nRc = %d.", VuvudText(74).c_str(), r);
            Warning(text, 5050);
            m_pZrcObj->DeleteParmCoord(&key, nullptr);
            return 0;
        }
        found = 1;
    }
    return 0;
}

// Shows the named application behind the selected object in place of the picture. Key, link and
// name must be read before DeleteAllViews removes the object. The application is placed twice:
// first to measure it, then centred.
bool CVuvudView::ShowApplicationPicture(uint16_t pictureId) {
    if (!m_pZrcObj || m_pZrcObj->IsEmpty()) return false;
    APPLKEY key{};
    m_pZrcObj->GetNextParmCoord(&key, 0);
    PutText(key.szSysAdr, kAllUnits);
    if (!m_pZrcObj->GetNextParmCoord(&key, ZRCNEXT_SELECTED)) return false;
    int ref = 0;
    char name[32] = {};
    m_pZrcObj->GetVuvudRef(&key, &ref, name);
    if (ref != pictureId || !name[0]) return false;
    m_pZrcObj->DeleteAllViews(0);
    MimicObject part{};
    part.apk = key;
    PutText(part.apk.szZrcAppl, name);
    PlaceObject(part);
    CRect objects;
    m_pZrcObj->GetMinVuvudSize(&objects);
    CRect client;
    GetClientRect(&client);
    const int w = objects.Width(), h = objects.Height(), cw = client.Width(), ch = client.Height();
    int x = 1, y = 1;
    if (w < cw || h < ch) {
        // With a client width of 800 and objects 300 wide x is 400 - 150 = 250; without room it
        // stays 1.
        if (w < cw) x = cw / 2 - w / 2;
        if (h < ch) y = ch / 2 - h / 2;
    }
    m_pZrcObj->DeleteAllViews(0);
    part.apk.wVuvudX = static_cast<uint16_t>(x);
    part.apk.wVuvudY = static_cast<uint16_t>(y);
    PlaceObject(part);
    return true;
}

// ---- guide lines ----

void CVuvudView::LoadGuides() {
    char grid[20] = {};
    GetPrivateProfileString("Vuvud", "SnapGrid", "", grid, sizeof grid, TeskIniFile());
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width(), ch = client.Height();
    int x = cw / 2, y = ch / 2;
    if (grid[0]) {
        // The entry reads state, y, x: "1,240,320" shows the guides at y 240 and x 320.
        if (m_pFrame) m_pFrame->m_nGuides = grid[0] - '0';
        const char* first = std::strchr(grid, ',');
        const char* last = std::strrchr(grid, ',');
        y = first ? std::atoi(first + 1) : 0;
        x = last ? std::atoi(last + 1) : 0;
        // A guide closer than 20 to the edge, perhaps saved with a larger window, goes back to the
        // middle.
        if (x >= cw - 20 || x < 20) x = cw / 2;
        if (y >= ch - 20 || y < 20) y = ch / 2;
    } else {
        char text[40];
        std::snprintf(text, sizeof text, "1,%d,%d", y, x);
        WritePrivateProfileString("Vuvud", "SnapGrid", text, TeskIniFile());
    }
    m_hGuide.SetPoints(CPoint(0, y), CPoint(cw, y));
    m_vGuide.SetPoints(CPoint(x, 0), CPoint(x, ch));
    for (CGuideLine* g : {&m_hGuide, &m_vGuide}) {
        g->m_nHandleWidth = g->m_nHandleHeight = 0;
        // 20 is the reach for snapping; TrackGuides narrows it to 5 while it looks for a guide to
        // drag.
        g->m_nTolerance = 20;
    }
}

void CVuvudView::SaveGuides() {
    char text[40];
    std::snprintf(text, sizeof text, "%d,%d,%d", m_pFrame ? m_pFrame->m_nGuides : 1, static_cast<int>(m_hGuide.First().y),
                  static_cast<int>(m_vGuide.First().x));
    WritePrivateProfileString("Vuvud", "SnapGrid", text, TeskIniFile());
}

// Tries the horizontal guide first, then the vertical one. The small reach of 5 lets presses near
// a guide still get to the objects, and the old reach must be restored on each way out, because
// SnapToGuides uses it.
bool CVuvudView::TrackGuides(CPoint p) {
    const CPoint s = m_scroll;
    const int tolerance = m_hGuide.m_nTolerance;
    m_hGuide.m_nTolerance = 5;
    if (m_hGuide.Track(this, p.x, p.y, m_hGuide.HitTest(p.x, p.y))) {
        // The scroll position is added to what Track leaves, and the line is stretched to the
        // buffer's width.
        m_hGuide.SetPoints(CPoint(s.x, m_hGuide.First().y + s.y), CPoint(m_bufferRect.Width() + s.x, m_hGuide.Second().y + s.y));
        m_hGuide.m_nTolerance = tolerance;
        Invalidate(FALSE);
        SaveGuides();
        return true;
    }
    m_hGuide.m_nTolerance = tolerance;
    const int vTolerance = m_vGuide.m_nTolerance;
    m_vGuide.m_nTolerance = 5;
    if (m_vGuide.Track(this, p.x, p.y, m_vGuide.HitTest(p.x, p.y))) {
        m_vGuide.SetPoints(CPoint(m_vGuide.First().x + s.x, s.y), CPoint(m_vGuide.Second().x + s.x, m_bufferRect.Height() + s.y));
        m_vGuide.m_nTolerance = vTolerance;
        Invalidate(FALSE);
        SaveGuides();
        return true;
    }
    m_vGuide.m_nTolerance = vTolerance;
    return false;
}

// Each guide is tested on its own, so an object near the crossing takes both coordinates; a
// coordinate with no guide near stays unchanged.
bool CVuvudView::SnapToGuides(int& x, int& y) {
    // Hidden guides hold nothing.
    if (!GuidesOn()) return false;
    bool hit = false;
    if (m_hGuide.HitTest(x, y) != CGuideLine::kNoHit && m_hGuide.IsHorizontal()) {
        y = m_hGuide.First().y;
        hit = true;
    }
    if (m_vGuide.HitTest(x, y) != CGuideLine::kNoHit && m_vGuide.IsVertical()) {
        x = m_vGuide.First().x;
        hit = true;
    }
    return hit;
}
