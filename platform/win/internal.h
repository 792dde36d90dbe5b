// Internals shared by the window model, the message queues and the
// desktop-server connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../desktop/desktop_proto.h"
#include "zrplatform/window.h"

namespace zrm::win {

// ---- desktop server connection (desktop_client.cpp) ----

// One request to the desktop server; connects (starting the server) as
// needed. `body` receives the reply after its status. False when the server
// cannot be reached. Without `connect`, only an existing connection is used.
bool desk_call(const desk::Writer& req, int32_t& status, std::string& body, bool connect = true);
// A request that has no reply.
bool desk_send(const desk::Writer& req, bool connect = true);
// The owner (pid << 32 | tid) of a live window of the session, 0 for none.
uint64_t owner_of(uint16_t h);
std::string session();
// A number that changes whenever the session folder does.
uint64_t session_number();
unsigned server_pid();
bool desk_list(std::vector<desk::WindowInfo>& out);
bool desk_info(uint16_t h, desk::WindowInfo& out);
// The session-wide number of a name (registered messages, class atoms); 0 when unknown.
uint16_t desk_atom(const std::string& name, bool create);

// ---- painting (the drawing layer, platform/gdi) ----

// Names a window of the calling thread that waits for WM_PAINT within the
// filter window (null: any; -1: none), or null. `remove` marks it handed out.
using PaintSource = HWND (*)(HWND filter, bool remove);
void set_paint_source(PaintSource source);
// Told when a window of this process is gone (its picture is dropped).
using WindowGone = void (*)(HWND hwnd);
void set_window_gone(WindowGone listener);
void window_gone(HWND hwnd);

// ---- window model (window.cpp) ----

// The live windows of this process, as the server must know them again after a restart.
std::vector<desk::WindowInfo> local_windows_snapshot();
// The thread that owns a window of this process (0 when the window is not ours).
DWORD local_window_thread(HWND h);
// Calls the window's procedure (or performs an internal request); false when it is gone.
bool deliver(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
// Runs the keyboard or mouse hooks of this process over an input message
// about to reach a window; true when a hook keeps it (hooks.cpp).
bool input_hooked(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Removes the windows of an ending thread without sending them messages.
void drop_thread_windows(DWORD tid);
// Kills the timers of a window that is being destroyed.
void kill_window_timers(HWND h);

inline uint16_t hnum(HWND h) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(h)); }
inline HWND hwnd_of(uint32_t n) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(n)); }
inline bool is_window_number(HWND h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    return v >= desk::kFirstHandle && v <= desk::kLastHandle;
}

// Requests carried out by the owning thread of a window (ShowWindow and
// friends on a window of another thread or process). Their numbers lie above
// the 16-bit message range, which the suite never uses.
constexpr UINT kMsgShowWindow = 0x10001;   // wParam: show command
constexpr UINT kMsgEnableWindow = 0x10002; // wParam: enable
constexpr UINT kMsgSetWindowPos = 0x10003; // lParam: WINDOWPOS*
constexpr UINT kMsgGetRect = 0x10004;      // wParam 0: window rectangle, 1: client rectangle; packed
                                           // as four 16-bit signed values (left, top, right, bottom)
constexpr UINT kMsgGetFont = 0x10005;      // wParam: buffer size, lParam: buffer; the window's font as
                                           // "face<TAB>height<TAB>weight<TAB>italic" (carried as WM_GETTEXT is)

// ---- message queues (queue.cpp) ----
LRESULT send_internal(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Gives the calling thread its queue and its socket, as a thread that owns windows needs.
void attach_thread_queue();
// Whether the message being served was sent by another process (its pointers mean nothing here).
bool serving_remote_send();

// ---- the mouse pointer (pointer.cpp) ----
// Where the pointer was last seen (screen input, SetCursorPos, GetCursorPos,
// the driver's clicks): what a posted message takes as its position.
POINT known_pointer();
void pointer_at(POINT at);

// ---- the screen (screen.cpp) ----
// A rectangle moved (not resized) into `work`; one larger than it keeps its
// left and top edges at the work area's.
RECT fit_rect(const RECT& r, const RECT& work);

}  // namespace zrm::win
