// The model's menus on the screen: pop-ups filled from the model each time
// they open, and what a menu bar shows of a menu.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "windows.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace zrm::qtdesktop {

bool item_enabled(UINT state);
QString menu_item_text(HMENU m, int pos);

// Fills a Qt menu with the model menu's items (pop-ups open through popup_of).
void fill_menu(QMenu* q, HMENU model, HWND owner, bool notify);

// Moves an open menu's highlight to `item` without opening its submenu.
void highlight(QMenu* menu, QAction* item);

// A pop-up of the model: filled afresh each time it opens, after its owner
// had WM_INITMENUPOPUP to bring the items up to date.
QMenu* popup_of(QWidget* parent, HMENU model, const QString& title, HWND owner, bool notify, int pos,
                std::function<void()> before = {});

// What the menu bar shows of a menu: rebuilt only when this changes.
struct BarItem {
    QString text;
    UINT state;
    HMENU sub;
    UINT id;
    bool operator==(const BarItem&) const = default;
};
std::vector<BarItem> bar_items(HMENU m);
// Whether the item at `pos` is a bitmap or owner-drawn one.
bool picture_item(HMENU m, int pos);
// Shows a bar item of that kind as its picture (the bitmap, or what the owner
// draws after WM_MEASUREITEM), highlighted as pop-up items are.
void show_picture(QAction* a, QMenuBar* bar, HMENU model, int pos, HWND owner, UINT state);
// The position of the bar item whose mnemonic is `ch` (Windows-1252); -1 for none.
int mnemonic_position(const std::vector<BarItem>& items, int ch);

// A window's system menu on the screen, filled from the model each time it
// opens (after WM_INITMENU and WM_INITMENUPOPUP with TRUE in the high word);
// a choice is posted as WM_SYSCOMMAND while the item is there and enabled.
QMenu* system_menu_of(QWidget* parent, HWND owner);
// The small button at a menu bar's left corner that opens that menu.
QWidget* system_menu_button(QWidget* parent, QMenu* menu);

}  // namespace zrm::qtdesktop
