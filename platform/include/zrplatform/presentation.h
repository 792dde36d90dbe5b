// What shows the window model: nothing (headless, the default) or a screen.
//
// The window model stays the truth. A presentation is told what changes in
// it (top-level windows shown, hidden, moved, retitled, destroyed, repainted)
// and may take over the wait of one GUI thread, so that thread's message loop
// serves both the model's queue and the screen's events. Message boxes reach
// it through the message-box presenter (msgbox.h).
//
// The desktop presentation lives in its own library (libzrqtdesktop.so, beside
// libzrplatform.so), loaded only when chosen, so headless programs never need
// a display. It is chosen by env ZRM_PRESENTATION=desktop|headless, else by
// the setting [Presentation] Mode= of TESK.INI; either way only when there is
// a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set).
#pragma once

#include <functional>
#include <string>

#include "zrplatform/base.h"

namespace zrm {

class Presentation {
public:
    virtual ~Presentation() = default;
    // A top-level window of the model changed. Called on the thread that
    // changed it; a presentation must not send messages from here.
    virtual void window_shown(HWND) {}
    virtual void window_hidden(HWND) {}
    virtual void window_moved(HWND) {}
    virtual void window_text_changed(HWND) {}
    virtual void window_destroyed(HWND) {}
    // A program brought a top-level window to the front (SetForegroundWindow,
    // BringWindowToTop, SetActiveWindow).
    virtual void window_raised(HWND) {}
    // The stacking of the session's top-level windows changed (SetWindowPos
    // with a place in the z-order, a window brought to the front).
    virtual void windows_restacked() {}
    // Some window (top-level or child) needs painting again.
    virtual void window_invalidated(HWND) {}
    // A menu asked for by a key (Alt+key that the program left to DefWindowProc):
    // the pop-up of `top`'s menu bar whose mnemonic is `ch` (Windows-1252), or
    // with ' ' its system menu; nothing when no item has it. Called on the
    // window's thread; the menu's choice arrives later as a posted message.
    virtual void menu_key(HWND /*top*/, int /*ch*/) {}
    // A PNG of a window as the screen shows it (a child window: its client
    // area); false without a screen.
    // A top-level window's client area, or with `menu_bar` its menu bar and client area.
    virtual bool screenshot(HWND, const std::string&, bool /*menu_bar*/ = false) { return false; }
    // A notification-area icon of this process was added or changed, or removed
    // (shell.h). Called on the thread that made the call.
    virtual void tray_icon_changed(HWND /*owner*/, UINT /*id*/) {}
    virtual void tray_icon_removed(HWND /*owner*/, UINT /*id*/) {}
    // Whether the screen shows the icon in its tray, and where (screen pixels).
    virtual bool tray_icon_on_screen(HWND /*owner*/, UINT /*id*/, RECT* /*where*/) { return false; }
    // The screen the windows are shown on and the part of it that panels
    // and task bars leave free (screen pixels); false without a screen.
    // Called from any thread.
    virtual bool screen_geometry(RECT* /*screen*/, RECT* /*work*/) { return false; }
    // Where the mouse is on the screen (for DS_CENTERMOUSE); false when unknown.
    virtual bool cursor_position(POINT* /*at*/) { return false; }
    // Moves the mouse pointer of the screen (screen pixels); false without a
    // screen. Called from any thread.
    virtual bool set_cursor_position(POINT /*at*/) { return false; }
    // A program flashed a window (FlashWindow): `inverted` says whether its
    // caption is shown inverted now, when the window asks for the user's
    // attention. Called from any thread.
    virtual void window_flashed(HWND /*hwnd*/, bool /*inverted*/) {}
};

// The pointer's position (screen pixels) as a mouse event of the screen gave
// it: the messages posted from then on carry it (MSG.pt, GetMessagePos).
// Called from any thread; cheap (the screen is not asked).
void pointer_seen(POINT at);

enum class PresentationKind { Headless, Desktop };

// The presentation configuration and the environment ask for (headless
// whenever there is no display).
PresentationKind chosen_presentation();

// The active presentation, loading the chosen one on first use from the
// calling thread (which becomes the desktop's GUI thread). Null when headless,
// or when the desktop library cannot be loaded (reported once on stderr).
Presentation* presentation();
// The active presentation if one is running (never loads one).
Presentation* active_presentation();
// Installs a presentation (null: headless) and returns the one it replaces.
Presentation* set_presentation(Presentation* p);

// A screenshot through the active presentation; false when headless.
bool screenshot_png(HWND window, const std::string& path, bool menu_bar = false);

// ---- for presentations: the GUI thread's message wait ----

// Replaces the calling thread's sleep in GetMessage/WaitMessage: called with
// the queue's descriptor (readable when something arrives) and the longest
// wait in milliseconds (-1: no limit). It returns when the descriptor is
// readable or the time is up; the queue then reads what came. Null: epoll only.
using QueueWait = void (*)(int queue_fd, int timeout_ms);
void set_thread_queue_wait(QueueWait wait);
// The calling thread's queue descriptor (created on first use).
int thread_queue_fd();
// Runs `fn` on the thread of this process that owns the window, as a message
// sent to it is served there (at once on that thread itself); the caller
// waits, serving what is sent to it meanwhile. False for a window of another
// process or one that is gone.
bool run_on_window_thread(HWND hwnd, const std::function<void()>& fn);
// Serves the messages sent to the calling thread that are waiting (a screen's
// own modal loop, a message box's, keeps other threads and processes answered).
void serve_sent_messages();

}  // namespace zrm

// A key message a presentation posts together with its characters (WM_CHAR
// already follows it): TranslateMessage leaves it alone.
#define ZRM_KEY_TRANSLATED ((LPARAM)1 << 25)
// A key message a presentation posts for a key of the screen: as on Windows,
// the thread's key state (GetKeyState) follows the keys as their messages are
// read, not as the screen delivers them, so a quick Ctrl+S still reads Ctrl
// down at its S. The message's own key goes down or up; for any other key than
// Shift, Ctrl and Alt, those three are held as the marks say (a key let go
// where the program never saw it, as Alt in an open menu of the screen, is
// up again at the next key). The queue takes the marks off before the program
// sees the message; Alt's is the context code of a system key message, and
// stays on WM_SYSKEYDOWN and WM_SYSKEYUP.
#define ZRM_KEY_STATE ((LPARAM)1 << 26)
#define ZRM_KEY_WITH_SHIFT ((LPARAM)1 << 27)
#define ZRM_KEY_WITH_CONTROL ((LPARAM)1 << 28)
#define ZRM_KEY_WITH_ALT ((LPARAM)1 << 29)
