// Shared pieces of the desktop presentation: texts between the model's
// Windows-1252 and the screen's UTF-8, finding windows, posting input.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "windows.h"

class QEventLoop;
class QKeyEvent;

namespace zrm::qtdesktop {

QString to_screen(const std::string& narrow);
std::string to_model(const QString& text);
std::string window_text(HWND h);

// The deepest visible child at a client point of `top` (or `top` itself);
// `pt` comes back in that window's client coordinates.
HWND window_at(HWND top, POINT& pt);
// Whether the window and every parent up to its top-level window are enabled.
bool enabled_chain(HWND h);

// The virtual key of a key event (0: none the model knows).
UINT vk_of(const QKeyEvent* e);
// Characters a key gives that the dialog's keyboard handling takes as keys.
bool key_is_command(UINT vk);

// The GUI thread's wait in GetMessage while it runs Qt's loop (null outside it).
extern QEventLoop* g_waiting;
// Posts input to a window; input posted to the GUI thread's own queue does not
// ring it, so the wait is ended here.
void post_input(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// Runs `fn` on the thread that owns the window (at once when that is the
// calling thread), as a message sent to it would run; returns when it has run.
// Nothing runs for a window that is gone.
void run_on_owner(HWND h, const std::function<void()>& fn);

}  // namespace zrm::qtdesktop
