// Internals shared by the common controls.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "zrplatform/commctrl.h"

namespace zrm::cc {

// Registers "SysListView32", "SysHeader32", "SysTreeView32", "SysDateTimePick32" and "msctls_updown32".
void register_classes();

// The per-window state of a common control, kept behind the first extra
// pointer of the window; a window of another class may hold anything there.
struct State {
    virtual ~State() = default;
    HFONT font = nullptr;
    bool redraw = true;
    // Notifications go to the parent the control was created under, with its id.
    HWND notify_to = nullptr;
    UINT_PTR id = 0;
};
// At WM_NCCREATE: the state behind the window, the parent and id from the creation record.
void adopt(HWND h, State* s, LPARAM create_struct);
// Whether a state still lives (its window may have been destroyed by a handler
// of a notification it sent). The owner thread's controls only.
bool alive(const State* s);
void release(HWND h);           // at WM_NCDESTROY
State* state_of(HWND h);
template <class T>
T* state(HWND h) {
    return dynamic_cast<T*>(state_of(h));
}

// WM_NOTIFY to the control's parent with hdr filled in; the parent's answer.
LRESULT notify(HWND h, NMHDR& hdr, UINT code);
LRESULT notify_code(HWND h, UINT code);  // a bare NMHDR
// Whether the message being served came from another process: its pointers mean nothing here.
bool remote_send();

DWORD style_of(HWND h);
// The height of a text line in the control's font (and its average character width).
int line_height(HWND h, HFONT font, int* avg_width = nullptr);
int text_width(HWND h, HFONT font, const std::string& text);
// The font a control draws with: its own or the default GUI font.
HFONT font_or_default(HFONT f);

// Copies text into a caller's buffer of `size` bytes, cut and NUL-terminated.
void copy_out(const std::string& text, char* buf, int size);

// Label editing shared by the list and the tree: an EDIT child over the label;
// Enter ends it, Escape cancels it, losing the focus ends it.
using EditEnd = void (*)(HWND control, bool cancel);
HWND begin_label_edit(HWND control, const RECT& where, const std::string& text, EditEnd end);
// The edit's text and the window itself are taken by the caller when it ends.
std::string label_edit_text(HWND edit);

// The key state of the modifiers as GetKeyState reports them.
bool key_down(int vk);

// Image lists: the pixels of one image, for the screen.
bool image_pixels(HIMAGELIST himl, int index, int& cx, int& cy, std::vector<uint32_t>& argb);

// Drag distance of the mouse before a drag begins (pixels).
constexpr int kDragDistance = 4;

}  // namespace zrm::cc
