// The autostart launcher: runs once, finds the start word on its command line
// or in startaut.zrm (waiting the autostart delay when it came from the
// file), starts the main menu with it and ends.
#include "ZRLH32.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "CommonHelpers.h"
#include "ServerModes.h"
#include "ZR32.h"
#include "ZRTexts.h"

namespace {

const char* const kWords[] = {"ZRM", "ZRMM"};
constexpr const char* kWindowTitle = "Launch ZRM [ver.3.12]";

// The launcher's state.
std::string g_commandLine;
int g_fileIndex = -1;  // the index found in startaut.zrm at the first reading; -1 before
bool g_closeBoxOpen = false;

bool DefaultDir(std::string& dir) {
    char value[MAX_PATH] = {};
    GetPrivateProfileString("Install", "DefaultDir", "", value, sizeof value, TeskIniFile());
    dir = value;
    return !dir.empty();
}

// The word at the start of the file's bytes: up to the first blank or line end.
std::string FileWord(const char* bytes) {
    std::string w;
    for (const char* p = bytes; *p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n'; ++p) w += *p;
    return w;
}

// Finding the word (WM_COMMAND 101); the message to show when it fails.
void FindWord(HWND hwnd) {
    std::string message;
    int index = StartWordIndex(g_commandLine);
    if (index >= 0) {
        PostMessage(hwnd, WM_COMMAND, kCmdStartMenu, index);
        return;
    }
    std::string dir;
    if (!g_commandLine.empty()) {
        char text[512];
        std::snprintf(text, sizeof text, LaunchText(IDS_UNKNOWN_COMMAND).c_str(), g_commandLine.c_str());
        message = text;
    } else if (!DefaultDir(dir)) {
        message = LaunchText(IDS_NO_INSTALL_PATH);
    } else {
        std::string path = dir + "\\startaut.zrm";
        FILE* f = std::fopen(zrm::map_path(path).c_str(), "rb");
        if (!f) {
            message = LaunchText(IDS_NO_STARTAUT) + "\n" + dir;
        } else {
            UINT delay = GetPrivateProfileInt("Systeminfo", "autostartDelay", 0, TeskIniFile());
            char bytes[256] = {};
            size_t n = std::fread(bytes, 1, 255, f);
            bytes[n] = '\0';
            std::fclose(f);
            int found = StartWordIndex(FileWord(bytes));
            if (g_fileIndex == -1) {
                // The first reading waits the delay; the file is read again then.
                g_fileIndex = found >= 0 ? found : static_cast<int>(kWordMissing);
                if (!SetTimer(hwnd, kDelayTimer, delay * 1000, nullptr)) PostMessage(hwnd, WM_CLOSE, 0, 0);
                return;
            }
            PostMessage(hwnd, WM_COMMAND, kCmdStartMenu, found >= 0 ? found : kWordMissing);
            return;
        }
    }
    ShowLaunchInfo(hwnd, message);
    PostMessage(hwnd, WM_CLOSE, 0, 0);
}

// Starting the main menu (WM_COMMAND 100).
void StartMenu(HWND hwnd, LPARAM index) {
    if (index == 0 || index == 1) {
        std::string dir, command;
        command = DefaultDir(dir) ? dir + "\\FRONTDESK.EXE " : "FRONTDESK.EXE ";
        command += kWords[index];
        UINT r = WinExec(command.c_str(), SW_SHOW);
        if (r < 32) {
            int text = 0;
            switch (r) {
                case 0: text = IDS_SYSTEM_ERROR; break;
                case 2: text = IDS_FILE_NOT_FOUND; break;
                case 3: text = IDS_PATH_NOT_FOUND; break;
                case 8: text = IDS_NO_MEMORY; break;
                case 10: text = IDS_WRONG_WINDOWS; break;
                case 11: text = IDS_INVALID_FILE; break;
                default: break;
            }
            if (text) {
                ShowLaunchInfo(hwnd, LaunchText(text));
            } else {
                char message[256];
                std::snprintf(message, sizeof message, LaunchText(IDS_NOT_STARTED_CODE).c_str(), r);
                ShowLaunchInfo(hwnd, message);
            }
        }
    } else if (index == kWordMissing) {
        ShowLaunchInfo(hwnd, LaunchText(IDS_MISSING_COMMAND));
    } else {
        ShowLaunchInfo(hwnd, LaunchText(IDS_NOT_UNDERSTOOD));
    }
    PostMessage(hwnd, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK LauncherProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            PostMessage(hwnd, WM_COMMAND, kCmdFindWord, 0);
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                // Only the main menu closes the launcher; one box at a time.
                if (!g_closeBoxOpen) {
                    g_closeBoxOpen = true;
                    char title[128] = {}, text[512];
                    GetWindowText(hwnd, title, sizeof title);
                    std::snprintf(text, sizeof text, LaunchText(IDS_CANNOT_CLOSE).c_str(), title);
                    MessageBox(hwnd, text, LaunchText(IDS_INFORMATION).c_str(), MB_OK);
                    g_closeBoxOpen = false;
                }
                return 0;
            }
            break;
        case WM_COMMAND:
            if (LOWORD(wParam) == kCmdFindWord) {
                FindWord(hwnd);
                return 0;
            }
            if (LOWORD(wParam) == kCmdStartMenu) {
                StartMenu(hwnd, lParam);
                return 0;
            }
            break;
        case WM_TIMER:
            if (wParam == kDelayTimer) {
                KillTimer(hwnd, kDelayTimer);
                SendMessage(hwnd, WM_COMMAND, kCmdFindWord, 0);
                return 0;
            }
            break;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int StartWordIndex(const std::string& text) {
    std::string word = text.substr(0, text.find(','));
    for (int i = 0; i < 2; ++i)
        if (zrm::equal_nocase(word, kWords[i])) return i;
    return -1;
}

std::string LaunchText(int id) {
    char text[256] = {};
    ZRGetStringTxtTaskName(kTaskName, id, text, sizeof text);
    return text;
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (i > 1) g_commandLine += ' ';
        g_commandLine += argv[i];
    }
    short init = ZRServerInitC();
    if (init == 1 || init == 2) return 0;

    HANDLE mutex = CreateMutex(nullptr, FALSE, "Global\\ZRLH32.exe");
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        MessageBox(nullptr, LaunchText(IDS_ALREADY_RUNNING).c_str(), LaunchText(IDS_WARNING).c_str(), MB_OK);
        if (mutex) CloseHandle(mutex);
        ZRServerUnInitC();
        return 0;
    }

    HINSTANCE inst = GetModuleHandle(nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = LauncherProc;
    wc.hInstance = inst;
    wc.hIcon = LoadIcon(inst, MAKEINTRESOURCE(IDI_ZRLH));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The class's background brush is the program's own: deleted once the class is gone.
    const HBRUSH background = CreateSolidBrush(RGB(127, 127, 127));
    wc.hbrBackground = background;
    wc.lpszClassName = kTaskName;
    if (!RegisterClass(&wc)) {
        DeleteObject(background);
        CloseHandle(mutex);
        ZRServerUnInitC();
        return -1;
    }
    HWND hwnd = CreateWindowEx(0, kTaskName, kWindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr, inst, nullptr);
    if (!hwnd) {
        UnregisterClass(kTaskName, inst);
        DeleteObject(background);
        CloseHandle(mutex);
        ZRServerUnInitC();
        return 2;
    }
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
    MSG m{};
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    UnregisterClass(kTaskName, inst);
    DeleteObject(background);
    ZRServerUnInitC();
    CloseHandle(mutex);
    return static_cast<int>(m.wParam);
}
