// The model's menus on the screen.
#include "menus.h"

#include <QMenu>

#include "common.h"

namespace zrm::qtdesktop {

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
            QAction* a = q->addAction(menu_item_text(model, i));
            a->setEnabled(item_enabled(state));
            a->setCheckable((state & MF_CHECKED) != 0);
            a->setChecked((state & MF_CHECKED) != 0);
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

}  // namespace zrm::qtdesktop
