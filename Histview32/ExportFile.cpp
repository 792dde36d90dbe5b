#include "ExportFile.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "LogExporter.h"
#include "Printing.h"
#include "Settings.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/paths.h"

void LinkHistviewResources();

char g_ExportDirectory[257] = {};
char g_FileMask[257] = "*.csv";
char g_DefaultExtension[8] = ".csv";
char g_ExportPath[257] = {};
char g_ListSelection[129] = {};
char g_SavedEditText[257] = {};
bool g_SavedEditFlag = false;
HWND g_ExportDialog = nullptr;
char g_CurrentDirectory[257] = {};

namespace {

template <size_t N>
void Copy(char (&to)[N], const std::string& from) {
    const size_t n = std::min(from.size(), N - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The position after the last colon or backslash, 0 when there is none.
size_t FilePartStart(const std::string& path) {
    const size_t at = path.find_last_of(":\\/");
    return at == std::string::npos ? 0 : at + 1;
}

}  // namespace

int ShowTextBox(HWND owner, int textId, UINT style) {
    char text[256] = {};
    if (textId == 236) {
        // The core library's own text 236 shares the process's resources with
        // ours, so this one comes from the text table or stands here.
        ZRGetStringTxtTaskName("HISTVIEW", 236, text, sizeof text);
        if (!text[0]) std::snprintf(text, sizeof text, "%s", "Illegal file extension");
    } else {
        LoadTextString(owner, nullptr, textId, text, sizeof text);
    }
    return MessageBox(owner, text, "", style);
}

void SplitPath(char* directory, char* file, const char* path) {
    const std::string p = path ? path : "";
    const size_t at = FilePartStart(p);
    std::string dir = p.substr(0, at);
    if (!dir.empty() && dir.back() == ':') dir += '\\';
    const std::string name = p.substr(at);
    if (directory) std::strcpy(directory, dir.substr(0, 256).c_str());
    if (file) std::strcpy(file, name.substr(0, 256).c_str());
}

void ReplaceExtension(char* path, const char* extension) {
    std::string p = path;
    const size_t start = FilePartStart(p);
    const size_t dot = p.find('.', start);
    // The extension of the file part: from its last '.', so that a folder
    // with a '.' in its name or a name with several dots keeps its text.
    const size_t last = dot == std::string::npos ? std::string::npos : p.rfind('.');
    if (last != std::string::npos) p.erase(last);
    p += extension;
    std::strcpy(path, p.substr(0, 256).c_str());
}

bool CheckExportFileName(HWND dialog, char* path) {
    const std::string p = path;
    if (p.find("\\\\") != std::string::npos || p.find("..") != std::string::npos) {
        ShowTextBox(dialog, 254, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::string file = p.substr(FilePartStart(p));
    if (file.empty() || file[0] == '.') {
        ShowTextBox(dialog, 253, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (file.find_first_of("*?") != std::string::npos) {
        ShowTextBox(dialog, 255, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        ReplaceExtension(path, g_DefaultExtension);
        return true;
    }
    if (!zrm::equal_nocase(file.substr(dot), g_DefaultExtension)) {
        ReplaceExtension(path, g_DefaultExtension);
        ShowTextBox(dialog, 236, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

std::string ResolveDirectory(const std::string& directory) {
    std::string base = g_CurrentDirectory;
    std::string d = directory;
    if (d.size() >= 2 && d[1] == ':') {
        base.clear();
    } else if (!d.empty() && IsSeparator(d[0])) {
        base = base.size() >= 2 && base[1] == ':' ? base.substr(0, 2) : std::string();
    }
    std::string whole = base;
    if (!whole.empty() && !IsSeparator(whole.back()) && !d.empty() && !IsSeparator(d[0])) whole += '\\';
    whole += d;
    // The names between separators, "." dropped and ".." taking the one before.
    std::string drive;
    size_t at = 0;
    if (whole.size() >= 2 && whole[1] == ':') {
        drive = whole.substr(0, 2);
        at = 2;
    }
    std::vector<std::string> names;
    std::string name;
    for (size_t i = at; i <= whole.size(); ++i) {
        if (i == whole.size() || IsSeparator(whole[i])) {
            if (name == "..") {
                if (!names.empty()) names.pop_back();
            } else if (!name.empty() && name != ".") {
                names.push_back(name);
            }
            name.clear();
        } else {
            name += whole[i];
        }
    }
    std::string out = drive + "\\";
    for (const auto& n : names) out += n + "\\";
    return out;
}

void ShowExportDirectory(HWND dialog) {
    if (!g_ExportDirectory[0]) {
        GetPrivateProfileString("Install", "EXPDIR", "C:\\", g_ExportDirectory, 257, TeskIniFile());
        if (!g_CurrentDirectory[0]) Copy(g_CurrentDirectory, ResolveDirectory(g_ExportDirectory));
    }
    std::string shown = g_ExportDirectory;
    // A drive root ("C:\") is shown whole, any other folder without its backslash.
    const bool root = shown.size() >= 2 && shown[shown.size() - 2] == ':' && shown.back() == '\\';
    if (!shown.empty() && !root) shown.pop_back();
    SetDlgItemText(dialog, 202, shown.c_str());
}

void FillFileList(HWND dialog, int listId, const char* nameText) {
    HWND list = GetDlgItem(dialog, listId);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // A folder holding no drive is taken from the current folder.
    const std::string dir = ResolveDirectory(g_ExportDirectory);
    Copy(g_CurrentDirectory, dir);
    std::vector<std::string> files, folders;
    if (DIR* d = opendir(zrm::map_path(dir).c_str())) {
        const std::string linux = zrm::map_path(dir);
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == ".") continue;
            struct stat st {};
            if (stat((linux + "/" + n).c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                if (n != ".." || dir.size() > 3) folders.push_back("[" + n + "]");
            } else if (fnmatch(g_FileMask, n.c_str(), FNM_CASEFOLD) == 0) {
                files.push_back(n);
            }
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    std::vector<std::string> drives;
    if (DIR* d = opendir(zrm::drive_root().c_str())) {
        while (dirent* e = readdir(d))
            if (std::strlen(e->d_name) == 1 && std::isalpha(static_cast<unsigned char>(e->d_name[0])))
                drives.push_back(std::string("[-") + static_cast<char>(std::tolower(e->d_name[0])) + "-]");
        closedir(d);
    }
    std::sort(drives.begin(), drives.end());
    for (const auto* group : {&files, &folders, &drives})
        for (const auto& entry : *group) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    std::string shown = dir;
    if (shown.size() > 3) shown.pop_back();
    SetDlgItemText(dialog, 202, shown.c_str());
    if (std::strstr(g_ExportDirectory, "..")) g_ExportDirectory[0] = 0;
    SetDlgItemText(dialog, 201, nameText ? nameText : "");
}

bool SelectFileListEntry(HWND dialog, int listId, char* entry, int size) {
    HWND list = GetDlgItem(dialog, listId);
    entry[0] = 0;
    const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (at < 0) return false;
    char text[260] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    std::string t = text, out;
    bool folder = false;
    if (t.size() == 5 && t.compare(0, 2, "[-") == 0 && t.compare(3, 2, "-]") == 0) {
        out = std::string(1, t[2]) + ":";
        folder = true;
    } else if (t.size() > 2 && t.front() == '[' && t.back() == ']') {
        out = t.substr(1, t.size() - 2) + "\\";
        folder = true;
    } else {
        out = t;
    }
    std::strncpy(entry, out.c_str(), static_cast<size_t>(size - 1));
    entry[size - 1] = 0;
    return folder;
}

// ---- the progress bar ----

namespace {

struct Bar {
    HWND control = nullptr;
    WNDPROC oldProc = nullptr;
    int32_t range = 100;
    int32_t pos = 0;
} g_bar;

LRESULT CALLBACK BarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        g_bar.range = 100;
        g_bar.pos = 0;
        return 0;
    case WM_DESTROY:
        if (g_bar.control == h) g_bar.control = nullptr;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const int64_t range = g_bar.range <= 0 ? 1 : g_bar.range;
        const int64_t pos = std::clamp<int64_t>(g_bar.pos, 0, range);
        RECT done{r.left + 1, r.top + 1, r.left + 1 + static_cast<int>((r.right - r.left - 2) * pos / range), r.bottom - 1};
        FillRect(dc, &done, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        char text[16];
        std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(pos * 100 / range));
        SetBkMode(dc, TRANSPARENT);
        DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(h, &ps);
        return 0;
    }
    default: break;
    }
    return g_bar.oldProc ? CallWindowProc(g_bar.oldProc, h, msg, wParam, lParam) : DefWindowProc(h, msg, wParam, lParam);
}

void Repaint() {
    if (g_bar.control) {
        InvalidateRect(g_bar.control, nullptr, TRUE);
        UpdateWindow(g_bar.control);
    }
}

}  // namespace

void AttachProgressBar(HWND dialog, int controlId, int32_t range) {
    HWND c = GetDlgItem(dialog, controlId);
    if (!c) return;
    g_bar.control = c;
    g_bar.oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BarProc)));
    SendMessage(c, WM_CREATE, 0, 0);
    g_bar.range = range;
    g_bar.pos = 0;
    Repaint();
}

void DetachProgressBar(HWND dialog, int controlId) {
    HWND c = GetDlgItem(dialog, controlId);
    if (!c || c != g_bar.control) return;
    SendMessage(c, WM_DESTROY, 0, 0);
    if (g_bar.oldProc) SetWindowLongPtr(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_bar.oldProc));
    g_bar = Bar{};
    InvalidateRect(c, nullptr, TRUE);
}

void SetProgressBarPos(int32_t position) {
    g_bar.pos = position;
    Repaint();
}
void StepProgressBar(int32_t step) { SetProgressBarPos(g_bar.pos + step); }
int32_t ProgressBarPos() { return g_bar.pos; }

// ---- "Save Export file" ----

namespace {

// Steps 3.1 to 3.7 of a confirmation: 1 when the dialog may end with a file.
bool ConfirmExportFile(HWND d) {
    g_SavedEditFlag = false;
    char path[257] = {};
    GetDlgItemText(d, 201, path, sizeof path);
    bool done = false;
    if (std::strpbrk(path, "*?")) {
        char dir[257], file[257];
        SplitPath(dir, file, path);
        if (dir[0]) Copy(g_ExportDirectory, dir);
        Copy(g_FileMask, file);
        FillFileList(d, 200, path + (std::strlen(path) - std::strlen(file)));
        Copy(g_FileMask, "*.csv");
        return false;
    }
    if (!std::strpbrk(path, "\\:")) {
        std::string p = g_CurrentDirectory;
        Copy(g_ExportDirectory, p);
        if (!p.empty() && p.back() != '\\') p += '\\';
        p += path;
        Copy(path, p);
    }
    if (!CheckExportFileName(d, path)) {
        SetDlgItemText(d, 201, path);
        SetFocus(GetDlgItem(d, 201));
    } else {
        char dir[257], file[257];
        SplitPath(dir, file, path);
        std::string whole = std::string(dir[0] ? dir : g_ExportDirectory) + file;
        Copy(path, whole);
        if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
            const std::string linux = zrm::map_path(path);
            if (FILE* f = std::fopen(linux.c_str(), "wb")) {
                std::fclose(f);
                std::remove(linux.c_str());
                if (dir[0]) Copy(g_ExportDirectory, dir);
                done = true;
            } else {
                ShowTextBox(d, 252, MB_OK | MB_ICONEXCLAMATION);
            }
        } else if (ShowTextBox(d, 251, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            if (dir[0]) Copy(g_ExportDirectory, dir);
            done = true;
        }
        if (done) Copy(g_ExportPath, path);
    }
    Copy(g_FileMask, "*.csv");
    return done;
}

}  // namespace

INT_PTR CALLBACK ExportFileDialogProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        LinkHistviewResources();
        g_SavedEditFlag = false;
        Copy(g_SavedEditText, lParam ? reinterpret_cast<const char*>(lParam) : "");
        InitDialogWindow(nullptr, d, IDD_EXPORT, 0);
        ShowExportDirectory(d);
        SetDlgItemText(d, 201, g_SavedEditText);
        SetFocus(GetDlgItem(d, 201));
        FillFileList(d, 200, g_SavedEditText);
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 200:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                char entry[129] = {};
                const bool folder = SelectFileListEntry(d, 200, entry, sizeof entry);
                std::string text = entry;
                if (folder) text += g_FileMask;
                if (!g_SavedEditFlag) {
                    GetDlgItemText(d, 201, g_SavedEditText, 14);
                    g_SavedEditFlag = true;
                }
                Copy(g_ListSelection, text);
                SetDlgItemText(d, 201, text.c_str());
                SendDlgItemMessage(d, 201, EM_SETSEL, 0, -1);
            } else if (HIWORD(wParam) == LBN_DBLCLK && ConfirmExportFile(d)) {
                EndDialog(d, 1);
            }
            return TRUE;
        case IDOK:
            if (ConfirmExportFile(d)) EndDialog(d, 1);
            return TRUE;
        case IDCANCEL: EndDialog(d, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// ---- "Export logs" ----

INT_PTR CALLBACK ExportProgressDialogProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        LinkHistviewResources();
        g_ExportDialog = d;
        SetDlgItemText(d, 502, g_ExportPath);
        InitDialogWindow(nullptr, d, IDD_EXPORTPROGRESS, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && IsWindowEnabled(GetDlgItem(d, IDCANCEL))) {
            g_PrintCancelled = true;
            ZRMTerminateExportLOG();
            EnableWindow(GetDlgItem(d, IDCANCEL), FALSE);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        DestroyWindow(d);
        return TRUE;
    case WM_DESTROY:
        if (g_ExportDialog == d) g_ExportDialog = nullptr;
        return FALSE;
    default: return FALSE;
    }
}
