// The export dialog that names a description file and the import dialog that
// lists the folder and reads one or more files.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "CommonHelpers.h"
#include "DescriptionFile.h"
#include "ZR32.h"
#include "zrplatform/paths.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(zrm::fold_case(static_cast<unsigned char>(c)));
    return s;
}

std::string DlgText(HWND dialog, int id, size_t max = 256) {
    std::vector<char> buf(max + 1, 0);
    GetDlgItemText(dialog, id, buf.data(), static_cast<int>(buf.size()));
    return buf.data();
}

std::string FolderFromIni() {
    char dir[81] = {};
    GetPrivateProfileString("Install", "ZRCDir", "C:\\", dir, sizeof dir, TeskIniFile());
    std::string d = dir;
    if (d.empty() || (d.back() != '\\' && d.back() != '/')) d += '\\';
    return d;
}


// Folder part (with its separator) and name part of a typed text.
void SplitPath(const std::string& text, std::string& folder, std::string& name) {
    const size_t cut = text.find_last_of(":\\/");
    folder = cut == std::string::npos ? "" : text.substr(0, cut + 1);
    name = cut == std::string::npos ? text : text.substr(cut + 1);
}

bool Matches(const std::string& name, const std::string& pattern) {
    // "*" and "*.ext" are the patterns this dialog lists by.
    if (pattern == "*" || pattern == "*.*") return true;
    if (pattern.rfind("*.", 0) == 0) {
        const std::string ext = pattern.substr(1);
        return name.size() >= ext.size() && zrm::equal_nocase(name.substr(name.size() - ext.size()), ext);
    }
    return zrm::equal_nocase(name, pattern);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(zrm::map_path(path), ec);
}

std::vector<int> SelectedEntries(HWND list) {
    const int n = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
    std::vector<int> items(static_cast<size_t>(std::clamp(n, 0, 1024)));
    if (!items.empty())
        SendMessage(list, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
    return items;
}

std::string ListText(HWND list, int index) {
    char text[300] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// A sub-folder entry "[name]" names a folder; "" for a file.
std::string FolderOfEntry(const std::string& entry) {
    if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']') return entry.substr(1, entry.size() - 2);
    return "";
}

void ChangeFolder(const std::string& sub) {
    g_DesFile.folder = sub == ".." ? ParentFolder(g_DesFile.folder) : g_DesFile.folder + sub + "\\";
}

void ImportOne(HWND dialog) {
    ShowWindow(GetDlgItem(dialog, IDC_FILEINFO), SW_SHOW);
    ReadDescriptionFile(dialog);
}

void RunImport(HWND dialog) {
    ShowWindow(GetDlgItem(dialog, IDC_FILEINFO), SW_HIDE);
    g_DesFile.stop = false;
    g_DesFile.replaceAnswer = kReplaceNone;
    HWND list = GetDlgItem(dialog, IDC_DESLIST);
    const std::vector<int> picked = SelectedEntries(list);
    if (picked.size() < 2) {
        std::string text = DlgText(dialog, IDC_NAME);
        if (text.find_first_of("*?") != std::string::npos) {
            std::string folder, pattern;
            SplitPath(text, folder, pattern);
            if (!folder.empty()) g_DesFile.folder = folder;
            g_DesFile.pattern = pattern;
            const size_t dot = pattern.rfind('.');
            if (dot != std::string::npos) g_DesFile.defaultExt = pattern.substr(dot);
            ListDescriptionFiles(dialog);
            return;
        }
        if (text.empty()) {
            CfgMessageBox(dialog, CfgText(253), MB_OK | MB_ICONINFORMATION, CfgText(575));
            return;
        }
        if (const std::string sub = FolderOfEntry(text); !sub.empty()) {
            ChangeFolder(sub);
            ListDescriptionFiles(dialog);
            return;
        }
        if (text.find_first_of(":\\") == std::string::npos) text = g_DesFile.folder + text;
        if (!FileExists(text)) {
            CfgMessageBox(dialog, CfgText(252), MB_OK | MB_ICONINFORMATION, CfgText(575));
            return;
        }
        g_DesFile.path = text;
        ImportOne(dialog);
    } else {
        ShowWindow(GetDlgItem(dialog, IDC_FILEINFO), SW_SHOW);
        for (int index : picked) {
            if (g_DesFile.stop || g_DesFile.replaceAnswer == kReplaceCancel) break;
            std::string name = ListText(list, index);
            if (!FolderOfEntry(name).empty() || !CheckDesFileName(nullptr, name)) continue;
            g_DesFile.path = g_DesFile.folder + name;
            std::string info;
            DescribeDescriptionFile(dialog, g_DesFile.path, info);
            SetDlgItemText(dialog, IDC_FILEINFO, info.c_str());
            ReadDescriptionFile(dialog);
        }
        ShowWindow(GetDlgItem(dialog, IDC_FILEINFO), SW_HIDE);
    }
    g_DesFile.pattern = "*.des";
    g_DesFile.replaceAnswer = kReplaceNone;
    EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
}

void OnListSelection(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_DESLIST);
    const std::vector<int> picked = SelectedEntries(list);
    if (picked.size() != 1) {
        SetDlgItemText(dialog, IDC_NAME, g_DesFile.pattern.c_str());
        ShowWindow(GetDlgItem(dialog, IDC_FILEINFO), SW_HIDE);
        return;
    }
    const std::string entry = ListText(list, picked[0]);
    if (!FolderOfEntry(entry).empty()) {
        SetDlgItemText(dialog, IDC_NAME, entry.c_str());
        ShowWindow(GetDlgItem(dialog, IDC_FILEINFO), SW_HIDE);
        return;
    }
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    std::string info;
    const bool known = DescribeDescriptionFile(dialog, g_DesFile.folder + entry, info) == 1;
    SetDlgItemText(dialog, IDC_FILEINFO, info.c_str());
    ShowWindow(GetDlgItem(dialog, IDC_FILEINFO), known ? SW_SHOW : SW_HIDE);
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    SetDlgItemText(dialog, IDC_NAME, entry.c_str());
}

}  // namespace

std::string ShownFolder(const std::string& folder) {
    std::string s = Lower(folder);
    if (s.size() > 1 && s.back() == '\\' && !(s.size() == 3 && s[1] == ':')) s.pop_back();
    return s;
}

std::string ParentFolder(const std::string& folder) {
    std::string f = folder;
    if (!f.empty()) f.pop_back();
    const size_t cut = f.find_last_of(":\\/");
    return cut == std::string::npos ? folder : f.substr(0, cut + 1);
}

FolderListing ListFolderEntries(const std::string& folder, const std::string& pattern, bool lowerCase) {
    FolderListing out;
    out.folders.push_back("[..]");
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(zrm::map_path(folder), ec)) {
        std::string name = e.path().filename().string();
        if (lowerCase) name = Lower(name);
        if (e.is_directory(ec)) out.folders.push_back("[" + name + "]");
        else if (Matches(name, pattern)) out.files.push_back(name);
    }
    std::sort(out.folders.begin() + 1, out.folders.end());
    std::sort(out.files.begin(), out.files.end());
    return out;
}

void ListDescriptionFiles(HWND dialog) {
    if (g_DesFile.folder.find("..") != std::string::npos) g_DesFile.folder = FolderFromIni();
    HWND list = GetDlgItem(dialog, IDC_DESLIST);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    const FolderListing listing = ListFolderEntries(g_DesFile.folder, g_DesFile.pattern, true);
    for (const auto* group : {&listing.files, &listing.folders})
        for (const std::string& s : *group) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    SetDlgItemText(dialog, IDC_FOLDER, ShownFolder(g_DesFile.folder).c_str());
    HWND drives = GetDlgItem(dialog, IDC_DRIVES);
    SendMessage(drives, CB_RESETCONTENT, 0, 0);
    SendMessage(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[-c-]"));
    SendMessage(drives, CB_SETCURSEL, 0, 0);
    SetDlgItemText(dialog, IDC_NAME, Lower(g_DesFile.pattern).c_str());
}

INT_PTR CALLBACK Cfgload018ExportToProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        InitDialogWindow(g_Instance, dialog, IDD_EXPORTDES, 0);
        SendDlgItemMessage(dialog, IDC_NAME, EM_LIMITTEXT, 255, 0);
        if (g_DesFile.folder.empty()) g_DesFile.folder = FolderFromIni();
        SetDlgItemText(dialog, IDC_FOLDER, ShownFolder(g_DesFile.folder).c_str());
        SetDlgItemText(dialog, IDC_NAME, "*.des");
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            std::string text = DlgText(dialog, IDC_NAME);
            if (!CheckDesFileName(dialog, text)) {
                SetDlgItemText(dialog, IDC_NAME, text.c_str());
                return TRUE;
            }
            std::string folder, name;
            SplitPath(text, folder, name);
            const std::string path = (folder.empty() ? g_DesFile.folder : folder) + name;
            if (!FileExists(path)) {
                FILE* f = std::fopen(zrm::map_path(path).c_str(), "wb");
                if (!f) {
                    CfgMessageBox(dialog, CfgText(252), MB_OK | MB_ICONINFORMATION, CfgText(575));
                    return TRUE;
                }
                std::fclose(f);
                std::remove(zrm::map_path(path).c_str());
            } else if (CfgMessageBox(dialog, CfgText(251), MB_YESNO | MB_ICONQUESTION) != IDYES) {
                return TRUE;
            }
            if (!folder.empty()) g_DesFile.folder = folder;
            g_DesFile.path = path;
            EndDialog(dialog, 1);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
        }
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK Cfgload018OpenFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        AttachInlineProgress(dialog, IDC_BAR, 100);
        ShowInlineProgress(dialog, IDC_BAR, IDC_BARFRAME1, IDC_BARFRAME2, false);
        InitDialogWindow(g_Instance, dialog, IDD_IMPORTDES, 0);
        g_DesFile.pattern = "*.des";
        g_DesFile.folder = FolderFromIni();
        g_DesFile.replaceAnswer = kReplaceNone;
        ShowWindow(GetDlgItem(dialog, IDC_FILEINFO), SW_HIDE);
        ListDescriptionFiles(dialog);
        const std::string type = CfgText(268) + " (*.des)";
        SendDlgItemMessage(dialog, IDC_FILETYPES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type.c_str()));
        SendDlgItemMessage(dialog, IDC_FILETYPES, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_DESLIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) OnListSelection(dialog);
            else if (HIWORD(wParam) == LBN_DBLCLK) RunImport(dialog);
            return TRUE;
        case IDC_DRIVES:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                SendDlgItemMessage(dialog, IDC_DESLIST, LB_SETSEL, FALSE, -1);
                SetDlgItemText(dialog, IDC_NAME, g_DesFile.pattern.c_str());
                RunImport(dialog);
            }
            return TRUE;
        case IDOK:
            RunImport(dialog);
            return TRUE;
        case IDCANCEL:
            if (g_DesFile.replaceAnswer == kReplaceNone) {
                DetachInlineProgress(dialog, IDC_BAR);
                EndDialog(dialog, 0);
            } else {
                g_DesFile.stop = true;
                EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
            }
            return TRUE;
        }
        break;
    }
    return FALSE;
}
