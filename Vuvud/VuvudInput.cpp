// The picture view's mouse, keyboard and cursor handling.
#include <algorithm>
#include <cstring>

#include "Helpers.h"
#include "MainFrm.h"
#include "VuvudView.h"
#include "ZRCommon.h"

namespace {

const char kAllUnits[] = "255:255";

// Clears the whole field first and copies at most N - 1 characters, so the text stays terminated
// and no old bytes remain: a 40 character text in a field of 32 keeps 31.
template <size_t N>
void CopyText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}
// Links from 32768 up are numbers that PlaceObject hands out while the program runs; below lie the
// picture numbers.
constexpr int kTempIds = 0x8000;

// The selected object of the picture into the key; false when there is none.
bool SelectedObject(CZrcObject& picture, APPLKEY& key) {
    key = APPLKEY{};
    picture.GetNextParmCoord(&key, 0);
    std::strcpy(key.szSysAdr, kAllUnits);
    const bool got = picture.GetNextParmCoord(&key, ZRCNEXT_SELECTED) != 0;
    APPLKEY rewind{};
    picture.GetNextParmCoord(&rewind, 0);
    return got;
}

// The lower limit comes last and so wins: 630 in a picture 640 wide becomes 600, while a picture
// 30 wide gives 30 - 40 = -10 and then 0.
void KeepInside(int& x, int& y, const CRect& picture) {
    x = std::min(x, static_cast<int>(picture.Width()) - 40);
    y = std::min(y, static_cast<int>(picture.Height()) - 40);
    x = std::max(x, 0);
    y = std::max(y, 0);
}

}  // namespace

// Turns a placed object back into the toolbox's description. A link below 0x8000 without a name
// goes as a picture number (type 0, also for link 0); any other goes as type 1 with the object's
// id and the application name.
void CVuvudView::ShowInToolbox(const APPLKEY& key) {
    if (!m_pToolbox || !m_pZrcObj) return;
    MimicObject part{};
    part.apk = key;
    int ref = 0;
    char name[32] = {};
    m_pZrcObj->GetVuvudRef(&key, &ref, name);
    if (ref < kTempIds && !name[0]) {
        part.byObjectRefType = 0;
        part.u.wVuvudObjectId = static_cast<uint16_t>(ref);
    } else {
        part.byObjectRefType = 1;
        std::memcpy(part.u.ZRCId.szZRCId, key.szZRCId, sizeof part.u.ZRCId.szZRCId);
        CopyText(part.u.ZRCId.szZrcAppl, name);
    }
    char title[64] = {};
    m_pZrcObj->GetParmCoordTitle(&key, title);
    CopyText(part.szApplTitle, title);
    m_pToolbox->ShowObject(part);
}

// A press goes to the first taker: zoom pick, guide drag in edit state, the library's move, and at
// last the plain click, which selects, replaces or places an object. The first three return early,
// so the base class sees just the plain click.
void CVuvudView::OnLButtonDown(UINT flags, CPoint point) {
    // Set around Moving below; a press that arrives before Moving has returned is dropped.
    if (s_clickBusy) return;
    const int state = EditState();
    if (state != kEditBrowse) flags &= ~static_cast<UINT>(MK_SHIFT | MK_CONTROL);
    if (m_pFrame && m_pFrame->m_bZoomPick) {
        m_pFrame->m_bZoomPick = false;
        m_pFrame->m_bZoomActive = true;
        ZoomAt(true, point.x, point.y);
        SetClassLongPtr(m_hWnd, GCL_HCURSOR, reinterpret_cast<LONG_PTR>(m_pFrame->m_hOldCursor));
        return;
    }
    if (state == kEditEdit && GuidesOn() && TrackGuides(CPoint(point.x + m_scroll.x, point.y + m_scroll.y))) {
        UpdateView(m_bufferRect, false);
        return;
    }
    if (!m_pZrcObj) return;
    s_clickBusy = true;
    CDC mem;
    CClientDC screen(this);
    mem.CreateCompatibleDC(&screen);
    // The library works in unzoomed picture units; scroll position and point are both converted,
    // and the scroll position is handed over before any hit test.
    const CPoint s = LogToReal(m_scroll, m_ratioX, m_ratioY);
    m_pZrcObj->NewScrollPos(s);
    CPoint q = LogToReal(point, m_ratioX, m_ratioY);
    if (state == kEditEdit && m_pZrcObj->Moving(this, flags, q, &mem, m_background.Size()) != 0) {
        if (m_pFrame) m_pFrame->m_bPictureChanged = true;
        s_clickBusy = false;
        Invalidate(FALSE);
        m_selected = APPLKEY{};
        if (m_pZrcObj->GetSelParmCoordCount(kAllUnits) == 1 && SelectedObject(*m_pZrcObj, m_selected)) {
            int x = m_selected.wVuvudX, y = m_selected.wVuvudY;
            if (GuidesOn() && SnapToGuides(x, y)) {
                x = std::min(x, static_cast<int>(m_pictureRect.Width()) - 40);
                y = std::min(y, static_cast<int>(m_pictureRect.Height()) - 40);
            }
            if (x != m_selected.wVuvudX || y != m_selected.wVuvudY) {
                // The snapped object is placed anew at its place on the guide.
                int ref = 0;
                char name[32] = {}, title[64] = {};
                // Link and title are read before the delete and given to the new object
                // afterwards. Unlike PlaceObject this keeps the link number as it is, so no new
                // temporary number is used up.
                m_pZrcObj->GetVuvudRef(&m_selected, &ref, name);
                m_pZrcObj->GetParmCoordTitle(&m_selected, title);
                m_pZrcObj->DeleteParmCoord(&m_selected, nullptr);
                APPLKEY moved = m_selected;
                moved.wVuvudX = static_cast<uint16_t>(std::max(x, 0));
                moved.wVuvudY = static_cast<uint16_t>(std::max(y, 0));
                moved.byUnused[0] = moved.byUnused[1] = 0;
                int found = 0;
                m_pZrcObj->CreateZrcObj(&moved);
                const short st = LoadObjectViews(moved, found);
                if (st != 0 && st != 9) {
                    SHOW_DB_ERROR("ZRCOBJ", st);
                    return;
                }
                m_selected = moved;
                m_pZrcObj->SetParmCoordTitle(&moved, title);
                if (ref != 0) m_pZrcObj->SetVuvudRef(&moved, ref, name);
                m_pZrcObj->GetMouseHit(0, CPoint(moved.wVuvudX + 1, moved.wVuvudY + 1), &moved);
                UpdateView(m_bufferRect, false);
                Invalidate(FALSE);
            }
            ShowInToolbox(m_selected);
        }
        RefreshView(false);
        return;
    }
    s_clickBusy = false;
    q = LogToReal(point, m_ratioX, m_ratioY);
    APPLKEY hit{};
    // Nothing can be edited in these states: the hit test runs for its effect in the library, and
    // the key it finds is not kept.
    if (state == kEditView || state == kEditBrowse) {
        m_pZrcObj->GetMouseHit(flags, q, &hit);
        m_selected = APPLKEY{};
        RealizeAndInvalidate();
        RefreshView(false);
    } else if (m_pZrcObj->GetMouseHit(flags, q, &hit)) {
        RealizeAndInvalidate();
        MimicObject part{};
        // Only the bytes before byUnused are compared, so differences from there on do not make it
        // another object.
        if (std::memcmp(&hit, &m_selected, offsetof(APPLKEY, byUnused)) == 0) {
            // Clicking the selected object again replaces it by the toolbox's description.
            if (m_pToolbox && m_pToolbox->GetPlacement(part)) {
                // Reached only once the toolbox has given a description, so without one the old
                // object stays. It has to go before the new one takes the same coordinates.
                m_pZrcObj->DeleteParmCoord(&hit, nullptr);
                part.apk.wVuvudX = hit.wVuvudX;
                part.apk.wVuvudY = hit.wVuvudY;
                if (PlaceObject(part)) {
                    m_pZrcObj->GetMouseHit(0, CPoint(part.apk.wVuvudX + 1, part.apk.wVuvudY + 1), &part.apk);
                    if (m_pFrame) m_pFrame->m_bPictureChanged = true;
                    m_selected = part.apk;
                }
            }
        } else {
            ShowInToolbox(hit);
            m_selected = hit;
        }
        RefreshView(false);
    } else {
        HCURSOR old = ::SetCursor(m_hWait);
        const CPoint sr = LogToReal(m_scroll, m_ratioX, m_ratioY);
        MimicObject part{};
        if (m_pToolbox && m_pToolbox->GetPlacement(part)) {
            // Client point and scroll position are converted apart and then added: ratio 0.5,
            // scroll 200 and a click at 100 give 100 + 50 = 150.
            int x = static_cast<uint16_t>(q.x + sr.x), y = static_cast<uint16_t>(q.y + sr.y);
            if (GuidesOn()) SnapToGuides(x, y);
            // Runs after the snap, because a guide may stand closer than 40 to the edge: one at
            // 620 in a picture 640 wide puts the object at 600.
            KeepInside(x, y, m_pictureRect);
            part.apk.wVuvudX = static_cast<uint16_t>(x);
            part.apk.wVuvudY = static_cast<uint16_t>(y);
            if (PlaceObject(part)) {
                m_selected = part.apk;
                if (m_pFrame) m_pFrame->m_bPictureChanged = true;
                m_pZrcObj->GetMouseHit(0, CPoint(x + 1, y + 1), &part.apk);
            }
        }
        ::SetCursor(old);
        RefreshView(false);
    }
    CWnd::OnLButtonDown(flags, point);
}

// Windows sends a normal press before the double click, so OnLButtonDown has already dealt with
// the first click. In edit state command 57347 goes to the frame; otherwise the link of the object
// hit is followed.
void CVuvudView::OnLButtonDblClk(UINT flags, CPoint point) {
    if (EditState() == kEditEdit) {
        if (m_pFrame) m_pFrame->PostMessage(WM_COMMAND, 57347);
        return;
    }
    const int d = DeviceType();
    if ((d == 0 || d == 1) && m_pFrame && (m_pFrame->m_nPendingAction != 0 || !m_pFrame->m_bLiveValues)) return;
    if (m_pZrcObj) {
        m_pZrcObj->NewScrollPos(LogToReal(m_scroll, m_ratioX, m_ratioY));
        APPLKEY key{};
        if (m_pZrcObj->GetMouseHit(flags, LogToReal(point, m_ratioX, m_ratioY), &key)) {
            int ref = 0;
            char name[32] = {};
            m_pZrcObj->GetVuvudRef(&key, &ref, name);
            if (ref != 0 && m_pFrame) m_pFrame->PostMessage(WM_VUVUD_FOLLOW_LINK, static_cast<WPARAM>(ref), 0);
        }
    }
    CWnd::OnLButtonDblClk(flags, point);
}

// Menu 139 serves the edit state and opens on empty ground too; menu 140 needs an object under the
// mouse. The screen point is kept for the menu, its client copy is used for the hit test.
void CVuvudView::OnContextMenu(CWnd*, CPoint point) {
    if (!m_pFrame || m_pFrame->m_nPendingAction != 0 || EditState() == kEditBrowse || !m_pZrcObj) return;
    CPoint p = point;
    ScreenToClient(&p);
    m_pZrcObj->NewScrollPos(LogToReal(m_scroll, m_ratioX, m_ratioY));
    APPLKEY key{};
    const bool hit = m_pZrcObj->GetMouseHit(0, LogToReal(p, m_ratioX, m_ratioY), &key) != 0;
    RefreshView(false);
    const bool edit = EditState() == kEditEdit;
    if (!hit && !edit) return;
    HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(edit ? 139 : 140));
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu, 0);
    ::RemoveMenu(popup, 83, MF_BYCOMMAND);
    ::RemoveMenu(popup, 87, MF_BYCOMMAND);
    for (int i = ::GetMenuItemCount(popup) - 1; i >= 0; --i) {
        const UINT id = ::GetMenuItemID(popup, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        const std::string text = VuvudText(static_cast<int>(id));
        if (!text.empty()) ::ModifyMenu(popup, id, MF_BYCOMMAND | MF_STRING, id, text.c_str());
    }
    if (edit && !hit) ::EnableMenuItem(popup, 57347, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, point.x, point.y, 0, m_pFrame->m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

// Setting the pending action first locks out a second call, and with device types 0 and 1 the
// links of OnLButtonDblClk as well. The collector gets the frame's window handle along with the
// stop request.
void CVuvudView::OnAlarms() {
    if (!m_pFrame || m_pFrame->m_nPendingAction != 0) return;
    m_pFrame->m_nPendingAction = 6;
    if (m_pFrame->m_bBarBuilt) m_pFrame->m_bar.EnableWindow(FALSE);
    if (m_pFrame->m_collector.m_hWnd)
        m_pFrame->m_collector.PostMessage(WM_COLLECT_STOP, reinterpret_cast<WPARAM>(m_pFrame->m_hWnd));
}

void CVuvudView::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    CWnd* parent = GetParent();
    if (ch == VK_DELETE) {
        if (parent) parent->PostMessage(WM_COMMAND, 13);
    } else if (ch == VK_ESCAPE) {
        // During a zoom pick Escape only ends the pick; pressed again it goes to the parent as
        // command 2.
        if (m_pFrame && m_pFrame->m_bZoomPick) {
            m_pFrame->m_bZoomPick = false;
            SetClassLongPtr(m_hWnd, GCL_HCURSOR, reinterpret_cast<LONG_PTR>(m_pFrame->m_hOldCursor));
        } else if (parent) {
            parent->PostMessage(WM_COMMAND, 2);
        }
    } else if (ch == VK_TAB) {
        if (m_pFrame && m_pFrame->m_bBarBuilt) ::SetFocus(m_pFrame->m_bar.m_hWnd);
    }
    CWnd::OnKeyDown(ch, repeat, flags);
}

// Reached from WindowProc. TRUE on each path tells Windows that the cursor is settled, so the
// class cursor is not put in its place.
BOOL CVuvudView::OnSetCursor(CWnd*, UINT, UINT) {
    if (!m_pFrame) return TRUE;
    const bool pick = m_pFrame->m_bZoomPick;
    HCURSOR zoom = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(143));
    if (DeviceType() == 0) {
        ::SetCursor(pick ? zoom : m_hArrow);
        return TRUE;
    }
    const int busy = m_pFrame->m_nCollectBusy;  // -1: the collection thread has not made its flag yet
    // The order decides: zoom cursor, then no change while busy is below 0, then the wait cursor
    // if the collector or the frame is busy, else the arrow.
    auto live = [&](bool zoomRule) {
        if (zoomRule && pick) ::SetCursor(zoom);
        else if (busy < 0) return;
        else if (busy == 1 || m_pFrame->m_nBusy == 1) ::SetCursor(m_hWait);
        else ::SetCursor(m_hArrow);
    };
    switch (EditState()) {
        case kEditView:
            live(true);
            break;
        case kEditBrowse:
            if (m_pFrame->m_nPlantCommMode == 1) live(false);
            else if (m_pFrame->m_nPlantCommMode == 2) ::SetCursor(m_hArrow);
            break;
        case kEditEdit:
            if (m_pFrame->m_bLiveValues) {
                if (busy == 1) ::SetCursor(m_hWait);
            } else {
                ::SetCursor(m_hArrow);
            }
            break;
        default:
            break;
    }
    return TRUE;
}
