// What other programs ask of the main menu: the find request, sign-on and
// sign-off, a command line to run, the plant archive's notices, the focus,
// and the end echo.
#include <strings.h>

#include <cstring>
#include <filesystem>

#include <zrplatform/process.h>

#include "Frontdesk.h"
#include "GlobalStruct.h"
#include "ServiceMessage.h"
#include "Trace.h"

namespace {

void Answer(HWND main, HWND sender, WORD result, WORD code) {
    PostMsgLong(sender, WM_SVC_ANSWER, reinterpret_cast<UINT_PTR>(main), SvcHalves(result, code));
}

// The executable a program name or command-line program token stands for,
// as a canonical path (empty when there is none).
std::string Resolve(const std::string& program) {
    const std::string found = zrm::find_program(program);
    if (found.empty()) return {};
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(found, ec);
    return ec ? found : p.string();
}

// The program part of a launch-table or [TaskList] entry, with the
// installation folder as FrontdeskLaunch puts it in front.
std::string ResolveEntry(const std::string& program) {
    char dir[240] = {};
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir, Fd().iniPath.c_str());
    if (dir[0]) {
        const std::string withDir = Resolve(std::string(dir) + "\\" + program);
        if (!withDir.empty()) return withDir;
    }
    return Resolve(program);
}

// A run request (code 122): the text must end within the 256 bytes read,
// come from a window of this session, and start a listed program.
void RunCommandLine(HWND main, HWND sender, WORD handle) {
    // The store gives zeros past a shorter block, so only a block of 256
    // bytes or more can lack the end of its text.
    char text[257] = {};
    if (ZRGlobalGetStructC(handle, text, 256) != 0) return;  // dropped without an answer
    bool started = false;
    if (!std::memchr(text, 0, 256)) {
        ZRTrace("FRONTDESK: run request without an ended text refused");
    } else if (!FrontdeskSessionWindow(sender)) {
        ZRTrace("FRONTDESK: run request from a window outside the session refused");
    } else if (!FrontdeskListedCommandLine(text)) {
        ZRTrace("FRONTDESK: run request for an unlisted program refused: %s", text);
    } else {
        started = WinExec(text, SW_SHOW) >= 32;
    }
    Answer(main, sender, started ? FB_ACCEPTED : 0, 122);
    ZRGlobalDeleteStructC(handle);
}

}  // namespace

bool FrontdeskSessionWindow(HWND window) {
    // The desktop server keeps the windows of this session and admits only
    // processes of the session's user: a window it knows belongs to both.
    DWORD pid = 0;
    return IsWindow(window) && GetWindowThreadProcessId(window, &pid) != 0 && pid != 0;
}

bool FrontdeskListedCommandLine(const char* commandLine) {
    const std::vector<std::string> parts = zrm::split_command_line(commandLine ? commandLine : "");
    if (parts.empty() || parts[0].empty()) return false;
    const std::string wanted = Resolve(parts[0]);
    if (wanted.empty()) return false;
    for (const FrontdeskLaunchRow& row : FrontdeskLaunchTable()) {
        char program[100] = {};
        GetPrivateProfileString("TaskList", row.key, row.program, program, sizeof program, Fd().iniPath.c_str());
        if (ResolveEntry(program) == wanted || ResolveEntry(row.program) == wanted) return true;
    }
    // Every further program of [TaskList]: "key=program" lines.
    std::vector<char> section(32768, 0);
    const DWORD n = GetPrivateProfileSection("TaskList", section.data(), static_cast<DWORD>(section.size()),
                                             Fd().iniPath.c_str());
    for (const char* p = section.data(); p < section.data() + n && *p; p += std::strlen(p) + 1) {
        const char* eq = std::strchr(p, '=');
        if (eq && eq[1] && ResolveEntry(eq + 1) == wanted) return true;
    }
    return false;
}

void FrontdeskServeRequest(HWND main, UINT msg, HWND sender, LPARAM lParam) {
    const WORD code = HIWORD(lParam), low = LOWORD(lParam);
    if (msg == WM_SVC_FIND) {
        if (code == SVC_FRONTDESK || code == SVC_FRONTDESK2) Answer(main, sender, FB_ACCEPTED, code);
        else if (code == SVC_FRONTDESK_REFRESH) Fd().archiveState = 1;
        return;
    }
    if (msg == WM_SVC_END) {
        PostMsgLong(sender, WM_SVC_END, reinterpret_cast<UINT_PTR>(main), SvcHalves(0, code));
        return;
    }
    switch (code) {
    case 116: {
        if (Fd().state != 1) {
            Answer(main, sender, 0, 116);
            return;
        }
        Fd().state = 2;
        SetWindowPos(main, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(main, SW_HIDE);
        Fd().state = FrontdeskModalSignOn(sender) == 1 ? 3 : 1;
        SetWindowPos(main, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        EnableWindow(main, TRUE);
        BringWindowToTop(main);
        Answer(main, sender, Fd().state == 3 ? FB_ACCEPTED : 0, 116);
        return;
    }
    case 117:
        FrontdeskRequestLogOff(main);
        Fd().state = 1;
        EnableWindow(main, FALSE);
        Answer(main, sender, FB_ACCEPTED, 117);
        return;
    case 122: RunCommandLine(main, sender, low); return;
    case 125:
    case 126: FrontdeskArchiveCommand(main, code); return;
    case 127: SetFocus(main); return;
    default: return;  // 118 to 121, 123, 124
    }
}
