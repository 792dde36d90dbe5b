// The link to the plant archive program: its state, its commands, the
// status texts of its connection and its disconnection at log-off.
#include <cstring>
#include <string>

#include "Frontdesk.h"
#include "ZR32.h"
#include "ZRTAPPL.h"
#include "zrplatform/process.h"

const char* FrontdeskArchiveProgram() { return "ZRMenu"; }

namespace {

constexpr char kArchiveTask[] = "PlantArc";

std::string Setting(const char* key, int chars) {
    std::string text(static_cast<size_t>(chars) + 1, '\0');
    GetPrivateProfileString("Connection", key, "", text.data(), static_cast<DWORD>(chars + 1), Fd().iniPath.c_str());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Whether a process of the archive program runs in this session.
bool ArchiveProcessRuns() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (!snap || snap == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    bool found = false;
    for (BOOL more = Process32First(snap, &pe); more && !found; more = Process32Next(snap, &pe))
        found = zrm::same_executable(pe.szExeFile, "ZRMENU.EXE");
    CloseHandle(snap);
    return found;
}

// Starts the archive program; a program that does not start is reported as
// any the menu cannot start, and the link stays as it was (the next press
// tries again).
void StartArchive() {
    char dir[240] = {};
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir, Fd().iniPath.c_str());
    std::string line = dir;
    if (!line.empty()) line += "\\";
    line += FrontdeskArchiveProgram();
    const int16_t before = Fd().archiveState;
    Fd().archiveState = 0;
    const UINT rc = WinExec(line.c_str(), SW_SHOWNORMAL);
    if (rc < 32) {
        Fd().archiveState = before;
        FrontdeskReportStartFailure(rc);
    }
}

void ShowButton(int index, bool show) {
    if (HWND b = Fd().buttons[index]) ShowWindow(b, show ? SW_SHOW : SW_HIDE);
}

}  // namespace

void FrontdeskArchiveCommand(HWND hwnd, int code) {
    if (Fd().archiveState == 0) return;  // the archive program is being started
    char key[sizeof ZRTAPPL{}.szApplNavn] = {};
    std::memcpy(key, kArchiveTask, sizeof kArchiveTask - 1);
    ZRTAPPL row{};
    const bool found = DbGetC("ZRTAPPL", 0, key, sizeof key, &row, sizeof row, DbOpGetEqual, 0) == 0;
    HWND archive = found ? FrontdeskRowWindow(row.hWnd) : nullptr;
    switch (code) {
    case 125:
        ShowButton(1, false);
        ShowButton(2, true);
        Fd().networkText = Setting("VNetwork", 10);
        Fd().idCodeText = Setting("LastIdCode", 16);
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case 126:
        ShowButton(2, false);
        ShowButton(1, true);
        Fd().networkText = Setting("VNetwork", 10);
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case IDM_ARCHIVE:
        if (!found || !IsWindow(archive) || !ArchiveProcessRuns()) {
            StartArchive();
        } else {
            Fd().archiveState = 0;
            ShowWindow(archive, SW_SHOWNORMAL);
            UpdateWindow(archive);
            Fd().archiveState = 1;
        }
        break;
    case IDM_DISCONNECT:
        if (found && IsWindow(archive))
            PostMessage(archive, FD_ARCHIVE_DISCONNECT, reinterpret_cast<WPARAM>(hwnd), MAKELONG(0, IDM_DISCONNECT));
        break;
    default: break;  // 127 to 134
    }
}
