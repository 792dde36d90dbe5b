// The model's menus on the screen.
#include "menus.h"

#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>

#include "common.h"

namespace zrm::qtdesktop {

namespace {

QColor colour_of(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A bitmap of the GDI as an image (empty when it is none).
QImage image_of(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    QImage img(bm.bmWidth, bm.bmHeight, QImage::Format_RGB32);
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), img.bits(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return rows > 0 ? img : QImage();
}

// An owner-drawn item as its owner draws it (WM_DRAWITEM into a memory DC).
QImage owner_drawing(HWND owner, HMENU menu, UINT id, ULONG_PTR data, UINT state, QSize size) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size.width(), size.height());
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, size.width(), size.height()};
    HBRUSH back = CreateSolidBrush(GetSysColor((state & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_MENU));
    FillRect(dc, &r, back);
    DeleteObject(back);
    DRAWITEMSTRUCT dis{ODT_MENU, 0, id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(menu), dc, r, data};
    SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    QImage img = image_of(bitmap);
    DeleteObject(bitmap);
    return img;
}

// A menu item that shows a picture: a bitmap item's bitmap, or an owner-drawn
// item's drawing, as normal or as highlighted.
class PictureItem : public QWidget {
public:
    PictureItem(QMenu* menu, QImage normal, QImage selected)
        : QWidget(menu), menu_(menu), normal_(std::move(normal)), selected_(std::move(selected)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);  // the menu takes the mouse, as for its other items
        QObject::connect(menu, &QMenu::hovered, this, [this] { update(); });
    }
    void set_action(QAction* a) { action_ = a; }
    QSize sizeHint() const override { return normal_.size().expandedTo(QSize(1, 1)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        bool on = action_ && menu_->activeAction() == action_;
        p.fillRect(rect(), colour_of(GetSysColor(on ? COLOR_HIGHLIGHT : COLOR_MENU)));
        p.drawImage(0, 0, on ? selected_ : normal_);
    }

private:
    QMenu* menu_;
    QAction* action_ = nullptr;
    QImage normal_, selected_;
};

// The item at `pos` of a bitmap or owner-drawn kind, as a menu entry showing its picture.
QAction* picture_action(QMenu* q, HMENU model, int pos, HWND owner, UINT state) {
    MENUITEMINFO mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_BITMAP;
    GetMenuItemInfo(model, static_cast<UINT>(pos), TRUE, &mi);
    QImage normal, selected;
    if (mi.fType & MFT_BITMAP) {
        normal = image_of(mi.hbmpItem);
        selected = normal;
        selected.invertPixels();  // a chosen picture shows inverted
    } else if (IsWindow(owner)) {
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, mi.wID, 0, static_cast<UINT>(q->fontMetrics().height() + 6), mi.dwItemData};
        SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        QSize size(std::max<UINT>(mis.itemWidth, 1), std::max<UINT>(mis.itemHeight, 1));
        UINT st = ((state & MF_GRAYED) ? ODS_GRAYED : 0) | ((state & MF_DISABLED) ? ODS_DISABLED : 0) |
                  ((state & MF_CHECKED) ? ODS_CHECKED : 0);
        normal = owner_drawing(owner, model, mi.wID, mi.dwItemData, st, size);
        selected = item_enabled(state) ? owner_drawing(owner, model, mi.wID, mi.dwItemData, st | ODS_SELECTED, size)
                                       : normal;  // an item that cannot be chosen is never highlighted
    }
    auto* a = new QWidgetAction(q);
    auto* w = new PictureItem(q, normal, selected);
    w->set_action(a);
    a->setDefaultWidget(w);
    return a;
}

}  // namespace

bool item_enabled(UINT state) { return !(state & (MF_GRAYED | MF_DISABLED)); }

QString menu_item_text(HMENU m, int pos) {
    char buf[256] = {};
    GetMenuString(m, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
    return to_screen(buf);  // '&' marks the mnemonic on both sides; '\t' the shortcut's text
}

QMenu* popup_of(QWidget* parent, HMENU model, const QString& title, HWND owner, bool notify, int pos,
                std::function<void()> before) {
    auto* q = new QMenu(title, parent);
    QObject::connect(q, &QMenu::aboutToShow, q, [=] {
        if (before) before();
        if (!IsMenu(model)) {
            q->clear();
            return;
        }
        if (notify && IsWindow(owner))
            SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(model), MAKELPARAM(pos, FALSE));
        fill_menu(q, model, owner, notify);
    });
    return q;
}

void fill_menu(QMenu* q, HMENU model, HWND owner, bool notify) {
    q->clear();
    for (QMenu* old : q->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    int n = GetMenuItemCount(model);
    for (int i = 0; i < n; ++i) {
        UINT state = GetMenuState(model, static_cast<UINT>(i), MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(model, i)) {
            QMenu* s = popup_of(q, sub, menu_item_text(model, i), owner, notify, i);
            s->setEnabled(item_enabled(state));
            q->addMenu(s);
        } else if (state & MF_SEPARATOR) {
            q->addSeparator();
        } else {
            QAction* a;
            if (state & (MF_BITMAP | MF_OWNERDRAW)) {
                a = picture_action(q, model, i, owner, state);
                q->addAction(a);
            } else {
                a = q->addAction(menu_item_text(model, i));
                a->setCheckable((state & MF_CHECKED) != 0);
                a->setChecked((state & MF_CHECKED) != 0);
            }
            a->setEnabled(item_enabled(state));
            a->setData(static_cast<uint>(GetMenuItemID(model, i)));
        }
    }
}

std::vector<BarItem> bar_items(HMENU m) {
    std::vector<BarItem> v;
    int n = m ? GetMenuItemCount(m) : 0;
    for (int i = 0; i < n; ++i)
        v.push_back({menu_item_text(m, i), GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION), GetSubMenu(m, i),
                     GetMenuItemID(m, i)});
    return v;
}

int mnemonic_position(const std::vector<BarItem>& items, int ch) {
    for (size_t i = 0; i < items.size(); ++i)
        if (zrm::has_mnemonic(to_model(items[i].text), ch)) return static_cast<int>(i);
    return -1;
}

QMenu* system_menu_of(QWidget* parent, HWND owner) {
    auto* q = new QMenu(parent);
    QObject::connect(q, &QMenu::aboutToShow, q, [q, owner] {
        q->clear();
        HMENU sys = IsWindow(owner) ? GetSystemMenu(owner, FALSE) : nullptr;
        if (!sys) return;
        SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(sys), 0);
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sys), MAKELPARAM(0, TRUE));
        if (IsWindow(owner)) fill_menu(q, GetSystemMenu(owner, FALSE), owner, true);
    });
    QObject::connect(q, &QMenu::triggered, q, [owner](QAction* a) {
        if (!a->data().isValid() || !IsWindow(owner) || !enabled_chain(owner)) return;
        UINT id = a->data().toUInt();
        // Still there and enabled in the model (an item gone reads as all bits set).
        if (!item_enabled(GetMenuState(GetSystemMenu(owner, FALSE), id, MF_BYCOMMAND))) return;
        post_input(owner, WM_SYSCOMMAND, id, 0);
    });
    return q;
}

QWidget* system_menu_button(QWidget* parent, QMenu* menu) {
    auto* b = new QToolButton(parent);
    b->setIcon(b->style()->standardIcon(QStyle::SP_TitleBarMenuButton));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setMenu(menu);
    return b;
}

}  // namespace zrm::qtdesktop
