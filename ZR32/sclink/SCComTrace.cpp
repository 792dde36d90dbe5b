// The traffic of the system-manager line in the communication trace window,
// and what the line's connect and disconnect events tell the other programs.
#include <ctime>
#include <cstdio>
#include <cstring>

#include "SCLink.h"
#include "SCLinkState.h"
#include "ZR32.h"
#include "ZR32Internal.h"
#include "ZRWindowServices.h"

namespace zr32::sclink {
namespace {

TrayState g_tray;

void PostToMainMenu(UINT msg) {
    // The window is looked up on each call, so a main menu that is not running is passed over.
    if (HWND menu = GetHandle(kMainMenuTask)) PostMessage(menu, msg, 0, 0);
}

// The host line and the channel state that follow each other into the window.
void SendStateAndHostLine(HWND wParam) {
    LinkState& s = State();
    // Both records go out through the one trace_record, so the state text must be sent before
    // SendLine overwrites it with the host line.
    commtrace::SetText(s.trace_record, commtrace::kSystemManagerState);
    SendRecord(CD_COMMSPY_STATE, wParam);
    SendLine(HostLine(), wParam);
}

}  // namespace

// Sends whatever text and times the shared record holds at the moment, so callers set them first.
// Without a trace window the record stays filled but nothing is sent.
void SendRecord(ULONG_PTR code, HWND wParam) {
    LinkState& s = State();
    if (!s.trace_window) return;
    s.trace_record.byChannel = commtrace::kSystemManagerChannel;
    commtrace::Send(s.trace_window, wParam, code, s.trace_record);
}

void SendLine(const std::string& text, HWND wParam) {
    commtrace::SetText(State().trace_record, text.c_str());
    SendRecord(CD_COMMSPY_LINE, wParam);
}

std::string HostLine() {
    std::string name, address;
    zr32::HostNameAndAddress(name, address, false);
    // The name gives up to 80 characters and the whole text at most 150: a 100-character name is
    // cut to 80, which with the comma leaves 69 for the address.
    return (name.substr(0, 80) + "," + address).substr(0, 150);
}

void LineTrayIcon(TrayAction action, HWND owner) {
    // The notification icon of the line: icon 8 on the line driver's window.
    g_tray.owner = owner;
    switch (action) {
    case TrayAction::Add:
        ZR32AddTrayIcon(owner, kTrayIconId);
        break;
    case TrayAction::Modify:
        // The number goes in before the call that shows it, so callers set tray_icon before they
        // come here. Add keeps the number already in force.
        zr32::SetTrayIconNumber(State().tray_icon);
        ZR32ModifyTrayIcon(owner, kTrayIconId);
        break;
    case TrayAction::Delete:
        zr32::SetTrayIconNumber(State().tray_icon);
        ZR32DeleteTrayIcon(owner, kTrayIconId);
        break;
    }
    g_tray.icon = zr32::TrayIconNumber();
    g_tray.shown = action != TrayAction::Delete;
}

TrayState LastTrayState() { return g_tray; }

}  // namespace zr32::sclink

using namespace zr32::sclink;

// The high word of event picks the case and the low word refines it: MAKELONG(1, SC_EVENT_CONNECT)
// reports a made connection. The result is the connected flag, which is changed here just by sub 1
// of connect and disconnect; an unknown kind changes nothing.
extern "C" int SCComTrace(HWND sender, HWND traceWindow, uint32_t event) {
    LinkState& s = State();
    const unsigned kind = HIWORD(event), sub = LOWORD(event);
    CommTraceRecord& r = s.trace_record;
    switch (kind) {
    case SC_EVENT_CONNECT: {
        s.trace_window = traceWindow;
        const std::string line = LibraryText(2516) + s.host_text;
        if (sub == 1) {
            s.connected_count = static_cast<int16_t>(ReadLineValue(kWinsockSection, "CONNECTED"));
            s.connected = 1;
            // The first user on this network is news for the main menu. Otherwise the status
            // window is told, if there is one, and SendMessage waits until it has handled the
            // message.
            if (s.connected_count == 1 && s.same_network) {
                PostToMainMenu(WM_SC_FIRST_USER);
            } else if (HWND status = ReadHandleFromMemory()) {
                SendMessage(status, WM_SC_LINE_CONNECTED, 0, 0);
            }
            if (!s.line_window) s.line_window = GetHandle(kLineDriverTask);
            if (s.connected_count <= 1) {
                if (s.trace_window) {
                    r.tConnect = time(nullptr);
                    SendLine(line, sender);
                }
                s.tray_icon = kTrayBusy;
                LineTrayIcon(TrayAction::Modify, s.line_window);
            }
        } else if (s.trace_window) {
            r.tConnect = 0;
            SendLine(line, sender);
        }
        break;
    }
    case SC_EVENT_DISCONNECT:
        if (sub == 1) {
            r.tCallStart = time(nullptr);
            if (s.trace_window) SendStateAndHostLine(sender);
            // The call time is meant for the two records just sent; both times go back to 0 so
            // that later records do not carry them.
            r.tCallStart = r.tConnect = 0;
            s.upload_running = s.connected = 0;
            s.connected_count = 0;
            // The shared state is cleared, not counted down: a CONNECTED of 3 becomes 0 as well.
            WriteLineValue(kWinsockSection, "BUSY", "0");
            WriteLineValue(kWinsockSection, "CONNECTED", "0");
            WriteLineValue(kLogFlagSection, "VNetworkSC", "");
            s.tray_icon = kTrayIdle;
            LineTrayIcon(TrayAction::Delete, s.line_window);
            // Posted last, when TESK.INI already shows the line as free.
            PostToMainMenu(WM_SC_DISCONNECTED);
        } else {
            r.tCallStart = 0;
            if (s.trace_window) SendStateAndHostLine(sender);
        }
        break;
    case SC_EVENT_CHANNEL_OPEN:
        s.line_window = GetHandle(kLineDriverTask);
        LineTrayIcon(TrayAction::Add, s.line_window);
        s.trace_window = traceWindow;
        if (s.trace_window) {
            r.tCallStart = r.tConnect = 0;
            commtrace::SetText(r, "");
            SendRecord(CD_COMMSPY_NEWCHANNEL, sender);
            SendStateAndHostLine(sender);
        }
        break;
    default:
        break;
    }
    return s.connected;
}

// ---- the trace pair round each exchange with a unit ----

void SCTraceStart(const char* host) {
    LinkState& s = State();
    s.trace_window = GetHandle(kTraceTask);
    if (!s.trace_window) return;
    SendLine("======================================= ", nullptr);
    const time_t now = time(nullptr);
    // Kept apart from tConnect, which the connect and disconnect events reset, so that SCTraceEnd
    // can still work out the duration.
    s.trace_start_time = now;
    s.trace_record.tConnect = now;
    SendLine(commtrace::TimeStamp(now) + " ", nullptr);
    char local[160] = {};
    ZRpas11HostnameIPAddressGet(local);
    SendLine(local, nullptr);
    SendLine(LibraryText(2516) + (host ? host : ""), nullptr);
}

int SCTraceEnd(void) {
    LinkState& s = State();
    s.trace_window = GetHandle(kTraceTask);
    if (!s.trace_window) return 0;
    const time_t now = time(nullptr);
    // The duration from the seconds elapsed since the start.
    const std::string duration = commtrace::Duration(static_cast<int64_t>(now) - s.trace_start_time);
    SendLine(commtrace::TimeStamp(now) + ", <-> " + duration, nullptr);
    return 1;
}
