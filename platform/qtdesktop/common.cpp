// Shared pieces of the desktop presentation.
#include "common.h"

#include <QEventLoop>
#include <QKeyEvent>

#include "zrplatform/gdi.h"
#include "zrplatform/presentation.h"

namespace zrm::qtdesktop {

// Small helpers between the model's windows and Qt: text conversion, hit testing, key translation
// and posting input. Input goes to a window's queue through post_input, which also ends the GUI
// thread's Qt loop when it is waiting; work that must be finished on return goes through
// run_on_owner. Key events become virtual keys by range for letters, digits and F1 to F12, and by
// a table for the rest.
QString to_screen(const std::string& narrow) {
    return QString::fromStdString(zrm::gdi::cp1252_to_utf8(narrow.data(), narrow.size()));
}

std::string to_model(const QString& text) {
    std::string out;
    for (char32_t c : text.toUcs4()) out += zrm::gdi::unicode_to_cp1252(c);
    return out;
}

// The buffer is fixed, so a text of more than 511 bytes is cut.
std::string window_text(HWND h) {
    char buf[512] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

HWND window_at(HWND top, POINT& pt) {
    HWND at = top;
    // Each round goes one level deeper into the child under the point; the limit ends the search
    // in a very deep tree.
    for (int depth = 0; depth < 32; ++depth) {
        HWND found = nullptr;
        // GW_CHILD is the top of the order: the first hit is the one in front.
        for (HWND c = GetWindow(at, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (!(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE)) continue;
            RECT r;
            if (!GetWindowRect(c, &r)) continue;
            POINT s = pt;
            ClientToScreen(at, &s);
            if (s.x >= r.left && s.x < r.right && s.y >= r.top && s.y < r.bottom) {
                found = c;
                break;
            }
        }
        if (!found) break;
        // The point goes from the old window's client area to the screen and from there into the
        // found one, so at has to change last.
        ClientToScreen(at, &pt);
        ScreenToClient(found, &pt);
        at = found;
    }
    return at;
}

bool enabled_chain(HWND h) {
    // Only a child window has a parent to climb to. For a top-level window GetParent could give
    // its owner, which must not count here.
    for (; h; h = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
        if (!IsWindowEnabled(h)) return false;
    return true;
}

UINT vk_of(const QKeyEvent* e) {
    int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<UINT>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<UINT>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<UINT>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_End: return VK_END;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        default: return 0;
    }
}

bool key_is_command(UINT vk) {
    return vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK;
}

QEventLoop* g_waiting = nullptr;
void post_input(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    PostMessage(h, msg, wp, lp);
    // The message is posted first, so the wait that ends here finds it.
    if (g_waiting) g_waiting->quit();
}

void run_on_owner(HWND h, const std::function<void()>& fn) {
    if (IsWindow(h)) zrm::run_on_window_thread(h, fn);
}

}  // namespace zrm::qtdesktop
