// The model's menus on the screen.
#include "menus.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QWidgetAction>

#include "common.h"

namespace zrm::qtdesktop {

namespace {

// Turns the model's menus into Qt menus and carries choices in the system menu back as messages.
// popup_of makes an empty QMenu that fills itself through fill_menu whenever it is about to show,
// and fill_menu calls popup_of for submenus, so each level is read from the model only when
// opened. Bitmap and owner-drawn items go through pictures_of, which yields a normal and a
// highlighted image; pop-ups show these in a PictureItem, menu bars as an icon that BarStyle
// draws. Item ids travel in the actions' data, where whoever handles the choice reads them. Owners
// are sent messages during filling, so handles are checked again around those calls.
QColor colour_of(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A bitmap of the GDI as an image (empty when it is none).
QImage image_of(HBITMAP bitmap) {
    BITMAP bm{};
    // No bitmap, a handle that is not a bitmap, or an empty one gives a null image, which callers
    // test with isNull or draw as nothing.
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for rows from the top down, the order QImage stores them in; a bitmap
    // 16 high passes -16. A positive height would turn the picture upside down.
    bi.bmiHeader.biHeight = -bm.bmHeight;  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel both sides use rows of width * 4 bytes, so GetDIBits can write straight
    // into the image. RGB32 also ignores the fourth byte, which GDI does not fill with a
    // meaningful alpha.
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
    // Made compatible with the screen, not with `dc`: a new memory DC holds a monochrome bitmap,
    // and one made to match it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size.width(), size.height());
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, size.width(), size.height()};
    // The background is laid down first, so an owner that draws only its text still gets the
    // menu's colour, or the highlight's, behind it.
    HBRUSH back = CreateSolidBrush(GetSysColor((state & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_MENU));
    FillRect(dc, &r, back);
    DeleteObject(back);
    DRAWITEMSTRUCT dis{ODT_MENU, 0, id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(menu), dc, r, data};
    // Sent, not posted: `dis` and the DC live only until this function returns. The wParam of 0
    // tells the owner that a menu sent it.
    SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    // The bitmap must be out of the DC before image_of reads it, as GetDIBits requires, and before
    // it is deleted.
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
    // Each picture repaints whenever the menu's highlight moves, both the item gaining it and the
    // one losing it, since paintEvent asks the menu afresh which action is active.
    PictureItem(QMenu* menu, QImage normal, QImage selected)
        : QWidget(menu), menu_(menu), normal_(std::move(normal)), selected_(std::move(selected)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);  // the menu takes the mouse, as for its other items
        QObject::connect(menu, &QMenu::hovered, this, [this] { update(); });
    }
    void set_action(QAction* a) { action_ = a; }
    // At least 1x1, so an item whose picture could not be made still has a size in the menu.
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
    // Null until set_action, because the widget is built before it is tied to its action; until
    // then it paints as normal.
    QAction* action_ = nullptr;
    QImage normal_, selected_;
};

// A bitmap or owner-drawn item's picture, as normal and as highlighted: the
// bitmap (inverted when highlighted), or what its owner draws at the size it
// measures (from `height`, the height of a text item).
struct Pictures {
    QImage normal, selected;
};
// If the item is no bitmap and the owner is gone, both images stay null; callers have to cope with
// that.
Pictures pictures_of(HMENU model, int pos, HWND owner, UINT state, int height) {
    MENUITEMINFO mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_BITMAP;
    GetMenuItemInfo(model, static_cast<UINT>(pos), TRUE, &mi);
    Pictures p;
    if (mi.fType & MFT_BITMAP) {
        p.normal = image_of(mi.hbmpItem);
        p.selected = p.normal;
        // QImage shares its pixels on copy, but inverting detaches first, so `normal` keeps its
        // colours.
        p.selected.invertPixels();  // a chosen picture shows inverted
    } else if (IsWindow(owner)) {
        // `height` is only the starting value the owner sees; it may overwrite it and is expected
        // to set the width.
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, mi.wID, 0, static_cast<UINT>(height), mi.dwItemData};
        SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        // Raised to at least 1 each way: an owner that leaves the width at 0 would otherwise get a
        // bitmap without pixels.
        QSize size(std::max<UINT>(mis.itemWidth, 1), std::max<UINT>(mis.itemHeight, 1));
        // The MF_ and ODS_ bits differ, so they are translated one by one: grayed and checked is 1
        // | 8 = 9 as menu state but 2 | 8 = 10 as draw state.
        UINT st = ((state & MF_GRAYED) ? ODS_GRAYED : 0) | ((state & MF_DISABLED) ? ODS_DISABLED : 0) |
                  ((state & MF_CHECKED) ? ODS_CHECKED : 0);
        p.normal = owner_drawing(owner, model, mi.wID, mi.dwItemData, st, size);
        p.selected = item_enabled(state) ? owner_drawing(owner, model, mi.wID, mi.dwItemData, st | ODS_SELECTED, size)
                                         : p.normal;  // an item that cannot be chosen is never highlighted
    }
    return p;
}

// The item at `pos` of a bitmap or owner-drawn kind, as a menu entry showing its picture.
QAction* picture_action(QMenu* q, HMENU model, int pos, HWND owner, UINT state) {
    // The owner is offered the height of a text line plus 6: a font 15 high gives 21.
    Pictures p = pictures_of(model, pos, owner, state, q->fontMetrics().height() + 6);
    auto* a = new QWidgetAction(q);
    auto* w = new PictureItem(q, p.normal, p.selected);
    w->set_action(a);
    // The action owns the widget from here, so clearing the menu, which deletes its actions, also
    // deletes the picture.
    a->setDefaultWidget(w);
    return a;
}

// The style of a menu bar with picture items: the application's style, but
// for those items, which it sizes to their picture and draws as it. A picture
// item is one with an icon and no text (see `show_picture`).
class BarStyle : public QStyle {
public:
    // The cast gives null for an option of another type, so any style option may be passed in.
    static bool picture(const QStyleOption* o) {
        auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(o);
        return mi && mi->text.isEmpty() && !mi->icon.isNull();
    }
    // The size Qt worked out from the contents is dropped for a picture: one of 40x18 makes an
    // item of exactly 40x18, without the style's padding.
    QSize sizeFromContents(ContentsType t, const QStyleOption* o, const QSize& s, const QWidget* w) const override {
        if (t == CT_MenuBarItem && picture(o))
            return qstyleoption_cast<const QStyleOptionMenuItem*>(o)->icon.availableSizes().value(0, QSize(1, 1));
        return app()->sizeFromContents(t, o, s, w);
    }
    void drawControl(ControlElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
        if (e != CE_MenuBarItem || !picture(o)) return app()->drawControl(e, o, p, w);
        auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(o);
        // Both bits are needed: a disabled item can be selected in the bar but must not look
        // highlighted.
        const bool on = (mi->state & State_Selected) && (mi->state & State_Enabled);
        p->fillRect(mi->rect, colour_of(GetSysColor(on ? COLOR_HIGHLIGHT : COLOR_MENU)));
        const QSize size = mi->icon.availableSizes().value(0, QSize(1, 1));
        p->drawPixmap(mi->rect.topLeft(), mi->icon.pixmap(size, on ? QIcon::Selected : QIcon::Normal));
    }

    // The rest as the application's style has it.
    void polish(QWidget* w) override { app()->polish(w); }
    void unpolish(QWidget* w) override { app()->unpolish(w); }
    void polish(QApplication* a) override { app()->polish(a); }
    void unpolish(QApplication* a) override { app()->unpolish(a); }
    void polish(QPalette& p) override { app()->polish(p); }
    QRect itemTextRect(const QFontMetrics& fm, const QRect& r, int flags, bool enabled, const QString& text) const override {
        return app()->itemTextRect(fm, r, flags, enabled, text);
    }
    QRect itemPixmapRect(const QRect& r, int flags, const QPixmap& pixmap) const override {
        return app()->itemPixmapRect(r, flags, pixmap);
    }
    void drawItemText(QPainter* p, const QRect& r, int flags, const QPalette& pal, bool enabled, const QString& text,
                      QPalette::ColorRole role) const override {
        app()->drawItemText(p, r, flags, pal, enabled, text, role);
    }
    void drawItemPixmap(QPainter* p, const QRect& r, int alignment, const QPixmap& pixmap) const override {
        app()->drawItemPixmap(p, r, alignment, pixmap);
    }
    QPalette standardPalette() const override { return app()->standardPalette(); }
    void drawPrimitive(PrimitiveElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
        app()->drawPrimitive(e, o, p, w);
    }
    QRect subElementRect(SubElement e, const QStyleOption* o, const QWidget* w) const override {
        return app()->subElementRect(e, o, w);
    }
    void drawComplexControl(ComplexControl c, const QStyleOptionComplex* o, QPainter* p, const QWidget* w) const override {
        app()->drawComplexControl(c, o, p, w);
    }
    SubControl hitTestComplexControl(ComplexControl c, const QStyleOptionComplex* o, const QPoint& at,
                                     const QWidget* w) const override {
        return app()->hitTestComplexControl(c, o, at, w);
    }
    QRect subControlRect(ComplexControl c, const QStyleOptionComplex* o, SubControl sc, const QWidget* w) const override {
        return app()->subControlRect(c, o, sc, w);
    }
    int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
        return app()->pixelMetric(m, o, w);
    }
    int styleHint(StyleHint h, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override {
        return app()->styleHint(h, o, w, r);
    }
    QPixmap standardPixmap(StandardPixmap sp, const QStyleOption* o, const QWidget* w) const override {
        return app()->standardPixmap(sp, o, w);
    }
    QIcon standardIcon(StandardPixmap sp, const QStyleOption* o, const QWidget* w) const override {
        return app()->standardIcon(sp, o, w);
    }
    QPixmap generatedIconPixmap(QIcon::Mode m, const QPixmap& pixmap, const QStyleOption* o) const override {
        return app()->generatedIconPixmap(m, pixmap, o);
    }
    int layoutSpacing(QSizePolicy::ControlType a, QSizePolicy::ControlType b, Qt::Orientation o, const QStyleOption* opt,
                      const QWidget* w) const override {
        return app()->layoutSpacing(a, b, o, opt, w);
    }

private:
    // Looked up at each call, as QApplication may replace and delete its style; a stored pointer
    // could be left dangling.
    static QStyle* app() { return QApplication::style(); }
};

// Letters typed into an open menu: one that several items share moves the
// highlight to the next of them (round to the first) and chooses and opens
// nothing; a letter of one item only is Qt's own (the item chosen, or its
// submenu opened).
class SharedLetters : public QObject {
protected:
    // Returning true keeps the key from the menu; returning false leaves it to Qt. The object
    // holds no state, so one instance serves all menus.
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* m = qobject_cast<QMenu*>(o);
        if (!m || e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
        const std::string ch = to_model(k->text());
        // Keys without text, such as the arrows, and control characters, Enter, Escape and Space
        // pass through. The cast matters for letters above 127, which would be negative as a
        // signed char.
        if (ch.size() != 1 || static_cast<unsigned char>(ch[0]) <= ' ') return false;
        const QList<QAction*> all = m->actions();
        std::vector<QAction*> same;
        for (QAction* a : all)
            if (!a->isSeparator() && a->isVisible() && zrm::has_mnemonic(to_model(a->text()), static_cast<unsigned char>(ch[0])))
                same.push_back(a);
        if (same.size() < 2) return false;
        // -1 when nothing is highlighted, so the first match is taken. With matches at 1 and 4, a
        // highlight at 1 moves to 4; from 4 no later match exists and `next` stays the front one,
        // 1.
        const qsizetype now = all.indexOf(m->activeAction());
        QAction* next = same.front();
        for (QAction* a : same)
            if (all.indexOf(a) > now) {
                next = a;
                break;
            }
        highlight(m, next);
        return true;
    }
};

}  // namespace

// Takes at most one step more than there are actions, 6 for a menu of 5, so an item that never
// takes the highlight cannot keep the loop running. The arrow key carries no text, so
// SharedLetters lets it through.
void highlight(QMenu* menu, QAction* item) {
    // Stepped there as the arrow keys step (which skip what cannot be highlighted).
    for (qsizetype i = 0, n = menu->actions().size(); i <= n && menu->activeAction() != item; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &down);
    }
}

bool item_enabled(UINT state) { return !(state & (MF_GRAYED | MF_DISABLED)); }

QString menu_item_text(HMENU m, int pos) {
    // Holds 255 bytes and the terminator; longer text is cut. Zeroed, so it reads as empty if the
    // call stores nothing.
    char buf[256] = {};
    GetMenuString(m, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
    return to_screen(buf);  // '&' marks the mnemonic on both sides; '\t' the shortcut's text
}

QMenu* popup_of(QWidget* parent, HMENU model, const QString& title, HWND owner, bool notify, int pos,
                std::function<void()> before) {
    auto* q = new QMenu(title, parent);
    QObject::connect(q, &QMenu::aboutToShow, q, [=] {
        // Runs before the menu handle is tested, so a handle destroyed by it is noticed and the
        // pop-up is emptied.
        if (before) before();
        if (!IsMenu(model)) {
            q->clear();
            return;
        }
        // The owner may add, remove or gray items while handling this, so it must come before
        // fill_menu reads them. The low word is the pop-up's position in its parent, the high word
        // says it is no system menu.
        if (notify && IsWindow(owner))
            SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(model), MAKELPARAM(pos, FALSE));
        fill_menu(q, model, owner, notify);
    });
    return q;
}

void fill_menu(QMenu* q, HMENU model, HWND owner, bool notify) {
    static SharedLetters shared_letters;
    q->installEventFilter(&shared_letters);  // once: installed again, it only moves to the front
    q->clear();
    // clear() leaves submenus alive, as they belong to `q` as children and not to its actions;
    // without this each opening would add another set. It runs before new ones are made, so only
    // old ones are found, and deletion is deferred in case one is still in use.
    for (QMenu* old : q->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    int n = GetMenuItemCount(model);
    for (int i = 0; i < n; ++i) {
        UINT state = GetMenuState(model, static_cast<UINT>(i), MF_BYPOSITION);
        // Tested before the state bits: for an item with a submenu, Win32 puts the submenu's item
        // count in the state's high byte, so 8 entries give 0x800, the same bit as MF_SEPARATOR.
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
                // Must precede setChecked, which has no effect on an action that is not checkable.
                // Unchecked items stay plain, as the model and not Qt keeps the check.
                a->setCheckable((state & MF_CHECKED) != 0);
                a->setChecked((state & MF_CHECKED) != 0);
            }
            a->setEnabled(item_enabled(state));
            // Submenus and separators get no data, so a reader tells them from a real choice by
            // isValid().
            a->setData(static_cast<uint>(GetMenuItemID(model, i)));
        }
    }
}

bool picture_item(HMENU m, int pos) {
    MENUITEMINFO mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE;
    // An item that cannot be read counts as not a picture.
    return GetMenuItemInfo(m, static_cast<UINT>(pos), TRUE, &mi) && (mi.fType & (MFT_BITMAP | MFT_OWNERDRAW));
}

void show_picture(QAction* a, QMenuBar* bar, HMENU model, int pos, HWND owner, UINT state) {
    static BarStyle style;
    Pictures p = pictures_of(model, pos, owner, state, bar->fontMetrics().height() + 6);
    QIcon icon;
    // The icon must not be null: BarStyle knows a picture item by its empty text and present icon,
    // so a failed picture is replaced by a single pixel.
    icon.addPixmap(QPixmap::fromImage(p.normal.isNull() ? QImage(1, 1, QImage::Format_RGB32) : p.normal), QIcon::Normal);
    if (!p.selected.isNull()) icon.addPixmap(QPixmap::fromImage(p.selected), QIcon::Selected);
    a->setText(QString());
    a->setIcon(icon);
    // setStyle does not take ownership, so the static style can serve several bars; it is set only
    // once on each, as setting a style polishes the widget again.
    if (bar->style() != &style) bar->setStyle(&style);
}

std::vector<BarItem> bar_items(HMENU m) {
    std::vector<BarItem> v;
    // A null menu gives no items, and neither does a count of -1, which GetMenuItemCount returns
    // on failure.
    int n = m ? GetMenuItemCount(m) : 0;
    for (int i = 0; i < n; ++i)
        v.push_back({menu_item_text(m, i), GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION), GetSubMenu(m, i),
                     GetMenuItemID(m, i)});
    return v;
}

// When several items share the letter the first one wins.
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
        // The handle is fetched again, not reused from `sys`, because the owner may have replaced
        // its system menu or destroyed itself while handling the two messages.
        if (IsWindow(owner)) fill_menu(q, GetSystemMenu(owner, FALSE), owner, true);
    });
    QObject::connect(q, &QMenu::triggered, q, [owner](QAction* a) {
        // The owner may have gone or been disabled while the menu was open, so it is checked again
        // when the choice arrives.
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
    // A click on the button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setPopupMode(QToolButton::InstantPopup);
    // The button does not take ownership; the menu lives as long as its own parent.
    b->setMenu(menu);
    return b;
}

}  // namespace zrm::qtdesktop
