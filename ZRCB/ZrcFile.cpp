// Controller parameter files: decoding their values for display, the naming
// rules and the open and save dialogs.
#include "ZrcFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "CommonHelpers.h"
#include "SqlText.h"
#include "ZR32.h"
#include "Zrcb.h"
#include "zrplatform/paths.h"

FileDialogState g_FileDlg;

namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool HasWildcard(const std::string& t) { return t.find_first_of("*?") != std::string::npos; }

std::string Trim(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    size_t a = 0;
    while (a < t.size() && t[a] == ' ') ++a;
    return t.substr(a);
}

// Key 0 of ZRCDES: the description id and the group.
#pragma pack(push, 1)
struct DesKey0 {
    char desId[14];
    int16_t group;
};
#pragma pack(pop)
static_assert(sizeof(DesKey0) == 16);

bool EqualNoCase(const std::string& a, const std::string& b) { return zrm::equal_nocase(a, b); }

}  // namespace

// The format itself (checksum, entries, reading and writing) is in ZrcFormat.

// ---- values ----

std::string DecodeFixedPoint(uint16_t w, int fDec) {
    std::string sign;
    if (w & 0x8000) {
        w = static_cast<uint16_t>(65535 - w);
        sign = "-";
    }
    int whole = (w & 32767) >> 7;
    const int f = w & 127;
    char text[24];
    if (fDec == 1) {
        const int t = f * 100 / 128;
        int tenths = t / 10 + (t % 10 > 5 ? 1 : 0);
        if (tenths >= 10) ++whole, tenths = 0;
        std::snprintf(text, sizeof text, "%d.%01d", whole, tenths);
    } else {
        const int t = f * 1000 / 128;
        int hundredths = t / 10 + (t % 10 > 5 ? 1 : 0);
        if (hundredths >= 100) ++whole, hundredths = 0;
        std::snprintf(text, sizeof text, "%d.%02d", whole, hundredths);
    }
    return sign + text;
}

std::string DecodeEntryValue(const uint8_t* e, const ZRCDES& row) {
    const uint8_t type = e[3];
    const uint8_t* v = e + 4;
    uint32_t raw = 0;
    switch (type) {
    case 246: case 247: case 250: std::memcpy(&raw, v, 4); break;
    case 248: raw = v[0]; break;
    case 249: case 251: case 252: raw = Be16(v); break;
    case 253: return DecodeFixedPoint(Be16(v), row.fDec);
    default: return "";
    }
    char text[32] = {};
    FormatParamValue(0, text, row.byParType, row.fDec, raw);
    return text;
}

std::string FindFileParamValue(const FieldbusRequest* records, size_t count, const ZRCDES& row) {
    const uint8_t* e = FindFileEntry(records, count, row);
    return e ? DecodeEntryValue(e, row) : std::string();
}

// ---- names and folders ----

int CheckParamFileName(std::string& text, const std::string& ext) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (IsSeparator(text[i])) start = i + 1;
    const std::string name = text.substr(start);
    if (text.find("\\\\") != std::string::npos || text.find("//") != std::string::npos ||
        text.find("..") != std::string::npos)
        return 254;
    if (name.empty() || name[0] == '.') return 253;
    int before = 0;
    bool dot = false;
    for (char c : name) {
        if (c == '*' || c == '?') return 255;
        if (static_cast<unsigned char>(c) < 32) return 254;
        if (c == '.') dot = true;
        else if (!dot && ++before > 8) return 256;
    }
    const size_t firstDot = name.find('.');
    if (firstDot != std::string::npos) {
        if (EqualNoCase(name.substr(firstDot), ext)) return 0;
        text = ReplaceExtension(text, ext);
        return 236;
    }
    text += ext;
    return 0;
}

int ValidateParamFileName(HWND dialog, std::string& text) {
    const int refusal = CheckParamFileName(text, g_FileDlg.defaultExt);
    if (refusal) ShowTextMessage(dialog, refusal, MB_OK | MB_ICONINFORMATION);
    return refusal ? 0 : 1;
}

std::string ReplaceExtension(const std::string& text, const std::string& ext) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (IsSeparator(text[i])) start = i + 1;
    const size_t dot = text.find('.', start);
    return (dot == std::string::npos ? text : text.substr(0, dot)) + ext;
}

std::string DescIdToListText(const char* id, bool* custom) {
    const std::string s(id, strnlen(id, 14));
    const bool isCustom = s.size() > 8 && s[8] == '.';
    if (custom) *custom = isCustom;
    if (isCustom) {
        std::string t = Trim(s);
        if (t.size() == 9 && t.back() == '.') t.pop_back();
        return t;
    }
    return s.substr(0, std::min<size_t>(8, s.size())) + " " + (s.size() > 8 ? s.substr(8) : "");
}

void SplitFolderAndName(const std::string& text, std::string* folder, std::string* name) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (IsSeparator(text[i])) start = i + 1;
    *folder = text.substr(0, start);
    *name = text.substr(start);
}

std::string ParamFileFolder() {
    char dir[256] = {};
    GetPrivateProfileString("Install", "ZRCDIR", "C:\\", dir, sizeof dir, TeskIniFile());
    std::string d = dir;
    if (d.empty() || !IsSeparator(d.back())) d += '\\';
    return d;
}

std::string TempParamFilePath() { return ParamFileFolder() + "{{TEMP}}.ZRC"; }

void DeleteTempParamFile() { std::remove(NativePath(TempParamFilePath()).c_str()); }

std::string NativePath(const std::string& path) { return zrm::map_path(path); }

short ForEachDescriptionRow(const char* desId, int16_t fromGroup, int16_t onlyGroup,
                            const std::function<bool(const ZRCDES&)>& fn) {
    // Key order, and within a group the order of the parameters.
    static const char kOrder[] = "ORDER BY szDesId ASC, iGrp ASC, iBlockType ASC, iBlockNo ASC, iParNo ASC";
    DbExRequest req{};
    req.iSqlMode = 1;
    const std::string id = zrsql::EscapeText(std::string(desId, strnlen(desId, 14)));
    if (onlyGroup >= 0)
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where szDesId = '%s' AND iGrp = %d %s", id.c_str(),
                      onlyGroup, kOrder);
    else
        std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "where szDesId = '%s' AND iGrp >= %d %s", id.c_str(),
                      fromGroup, kOrder);
    DesKey0 key{};
    std::memcpy(key.desId, desId, strnlen(desId, 14));
    key.group = onlyGroup >= 0 ? onlyGroup : fromGroup;
    ZRCDES d{};
    short st = DbGetEx("ZRCDES", 0, &key, sizeof key, &d, sizeof d, DbOpGetGreaterOrEqual, 0, 0, &req);
    for (; st == 0; st = DbGetC("ZRCDES", 0, &key, sizeof key, &d, sizeof d, DbOpGetNext, 0)) {
        if (std::strncmp(d.szDesId, desId, 14) != 0) break;
        if (onlyGroup >= 0 && d.iGrp != onlyGroup) break;
        if (!fn(d)) break;
    }
    return st;
}

bool IsCtlColorMessage(UINT msg) { return msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSTATIC; }

INT_PTR LightGrayBrush(WPARAM dc) {
    return reinterpret_cast<INT_PTR>(CtlColorLightGray(reinterpret_cast<HDC>(dc), 0));
}

// ---- the open dialog ----

namespace {

constexpr int kEdit = 201, kFolderText = 202, kFileList = 101, kPrint = 4;
constexpr int kRadioFiles = 701, kRadioDefault = 702, kRadioCustom = 703;

bool IsOfflineTemplate(HWND dialog) { return GetDlgItem(dialog, kRadioFiles) != nullptr; }

std::string EditText(HWND dialog) {
    char b[256] = {};
    GetDlgItemText(dialog, kEdit, b, sizeof b);
    return b;
}

bool WildMatch(const char* p, const char* s) {
    for (; *p; ++p, ++s) {
        if (*p == '*') {
            for (const char* t = s;; ++t) {
                if (WildMatch(p + 1, t)) return true;
                if (!*t) return false;
            }
        }
        if (!*s) return false;
        if (*p != '?' && zrm::fold_case(static_cast<unsigned char>(*p)) != zrm::fold_case(static_cast<unsigned char>(*s)))
            return false;
    }
    return *s == 0;
}

// The folder without its last name: "C:\a\b\" gives "C:\a\".
std::string ParentFolder(const std::string& folder) {
    std::string f = folder;
    if (!f.empty() && IsSeparator(f.back())) f.pop_back();
    size_t cut = 0;
    for (size_t i = 0; i < f.size(); ++i)
        if (IsSeparator(f[i])) cut = i + 1;
    return cut ? f.substr(0, cut) : folder;
}

std::string Absolute(const std::string& folder) {
    if (folder.empty()) return g_FileDlg.folder;
    if (IsSeparator(folder[0]) || folder.find(':') != std::string::npos) return folder;
    return g_FileDlg.folder + folder;
}

void ListParamFiles(HWND dialog) {
    HWND list = GetDlgItem(dialog, kFileList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> files, folders;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(NativePath(g_FileDlg.folder), ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory(ec)) folders.push_back("[" + name + "]");
        else if (WildMatch(g_FileDlg.pattern.c_str(), name.c_str())) files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    if (ParentFolder(g_FileDlg.folder) != g_FileDlg.folder) folders.insert(folders.begin(), "[..]");
    for (const auto* v : {&files, &folders})
        for (const std::string& s : *v) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    SetDlgItemText(dialog, kFolderText, g_FileDlg.folder.c_str());
    SetDlgItemText(dialog, kEdit, g_FileDlg.pattern.c_str());
}

void ListDescriptionIds(HWND dialog, bool custom) {
    HWND list = GetDlgItem(dialog, kFileList);
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    DesKey0 key{};
    ZRCDES d{};
    for (short st = DbGetC("ZRCDES", 0, &key, sizeof key, &d, sizeof d, DbOpGetGreaterOrEqual, 0); st == 0;) {
        bool isCustom = false;
        const std::string text = DescIdToListText(d.szDesId, &isCustom);
        if (isCustom == custom) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        std::memcpy(key.desId, d.szDesId, sizeof key.desId);
        key.group = 32767;
        st = DbGetC("ZRCDES", 0, &key, sizeof key, &d, sizeof d, DbOpGetGreater, 0);
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    SetCursor(old);
}

void TakeDefaultExtension(const std::string& pattern) {
    const size_t dot = pattern.rfind('.');
    if (dot == std::string::npos) return;
    const std::string ext = pattern.substr(dot);
    if (!HasWildcard(ext)) g_FileDlg.defaultExt = ext;
}

bool FileMode(HWND dialog) {
    return !IsOfflineTemplate(dialog) || IsDlgButtonChecked(dialog, kRadioFiles) == BST_CHECKED;
}

// A description id from its list text.
std::string DescIdOfText(const std::string& text, bool custom) {
    std::string id;
    if (!custom) {
        std::string code = text.substr(0, std::min<size_t>(8, text.size()));
        code.resize(8, ' ');
        id = code + (text.size() > 9 ? text.substr(9, 5) : "");
    } else if (text.size() > 8 && text[8] == '.') {
        id = text;
        if (id.size() < 12) id.resize(12, ' ');
    } else {
        id = text.substr(0, std::min<size_t>(8, text.size()));
        id.resize(8, ' ');
        id += ".   ";
    }
    return Trim(id).substr(0, 13);
}

void OpenOk(HWND dialog) {
    g_FileDlg.lastIndex = static_cast<int>(SendDlgItemMessage(dialog, kFileList, LB_GETCURSEL, 0, 0));
    std::string text = EditText(dialog);
    const bool fileMode = FileMode(dialog);
    if (fileMode && HasWildcard(text)) {
        g_FileDlg.printRequest = false;
        if (GetDlgItem(dialog, kPrint)) EnableWindow(GetDlgItem(dialog, kPrint), FALSE);
        std::string folder, pattern;
        SplitFolderAndName(text, &folder, &pattern);
        if (!folder.empty()) g_FileDlg.folder = Absolute(folder);
        g_FileDlg.pattern = pattern;
        TakeDefaultExtension(pattern);
        ListParamFiles(dialog);
        return;
    }
    if (Trim(text).empty()) {
        g_FileDlg.printRequest = false;
        ShowTextMessage(dialog, 253, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!fileMode) {
        if (HasWildcard(text)) {
            ShowTextMessage(dialog, 255, MB_OK | MB_ICONINFORMATION);
            return;
        }
        const std::string id = DescIdOfText(text, IsDlgButtonChecked(dialog, kRadioCustom) == BST_CHECKED);
        DesKey0 key{};
        std::memcpy(key.desId, id.data(), id.size());
        ZRCDES d{};
        if (DbGetC("ZRCDES", 0, &key, sizeof key, &d, sizeof d, DbOpGetGreaterOrEqual, 0) == 0 &&
            std::string(d.szDesId, strnlen(d.szDesId, 14)) == id) {
            g_FileDlg.selected = id;
            EndDialog(dialog, 1);
            return;
        }
        ShowTextMessage(dialog, 252, MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::string folder, name;
    SplitFolderAndName(text, &folder, &name);
    if (folder.empty()) text = g_FileDlg.folder + text;
    struct stat st{};
    if (::stat(NativePath(text).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        g_FileDlg.printRequest = false;
        ShowTextMessage(dialog, 252, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int refusal = CheckZrcFile(text);
    if (refusal) {
        g_FileDlg.printRequest = false;
        ShowTextMessage(dialog, refusal, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    g_FileDlg.selected = text;
    EndDialog(dialog, 1);
}

void FileSelectionChanged(HWND dialog) {
    HWND list = GetDlgItem(dialog, kFileList);
    const int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (sel < 0) return;
    char b[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(b));
    std::string text = b;
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        const std::string sub = text.substr(1, text.size() - 2);
        text = (sub == ".." ? ParentFolder(g_FileDlg.folder) : g_FileDlg.folder + sub + "\\") + g_FileDlg.pattern;
    }
    if (GetDlgItem(dialog, kPrint)) EnableWindow(GetDlgItem(dialog, kPrint), text.find('*') == std::string::npos);
    SetDlgItemText(dialog, kEdit, text.c_str());
    SendDlgItemMessage(dialog, kEdit, EM_SETSEL, 0, -1);
}

void SelectLast(HWND dialog) {
    if (g_FileDlg.lastIndex >= 0)
        SendDlgItemMessage(dialog, kFileList, LB_SETCURSEL, static_cast<WPARAM>(g_FileDlg.lastIndex), 0);
}

}  // namespace

INT_PTR CALLBACK ZRCB012OpenFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG: {
        const bool offline = IsOfflineTemplate(dialog);
        InitDialogWindow(g_Instance, dialog, offline ? IDD_OFFLINEOPEN : IDD_OPENFILE, 0);
        g_FileDlg.pattern = "*.zrc";
        if (g_FileDlg.folder.empty()) g_FileDlg.folder = ParamFileFolder();
        if (offline) {
            EnableWindow(GetDlgItem(dialog, kPrint), FALSE);
            CheckRadioButton(dialog, kRadioFiles, kRadioCustom, kRadioFiles + g_FileDlg.listMode);
            PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(kRadioFiles + g_FileDlg.listMode), 0);
        } else {
            ListParamFiles(dialog);
        }
        SetFocus(GetDlgItem(dialog, kEdit));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kRadioFiles:
            ListParamFiles(dialog);
            SelectLast(dialog);
            PostMessage(dialog, WM_COMMAND, MAKEWPARAM(kFileList, LBN_SELCHANGE), 0);
            g_FileDlg.listMode = 0;
            g_FileDlg.lastIndex = -1;
            return TRUE;
        case kRadioDefault:
        case kRadioCustom: {
            EnableWindow(GetDlgItem(dialog, kPrint), FALSE);
            const bool custom = LOWORD(wParam) == kRadioCustom;
            ListDescriptionIds(dialog, custom);
            SelectLast(dialog);
            char b[64] = "*";
            const int sel = static_cast<int>(SendDlgItemMessage(dialog, kFileList, LB_GETCURSEL, 0, 0));
            if (sel >= 0) SendDlgItemMessage(dialog, kFileList, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(b));
            SetDlgItemText(dialog, kEdit, b);
            g_FileDlg.listMode = custom ? 2 : 1;
            g_FileDlg.lastIndex = -1;
            return TRUE;
        }
        case kFileList:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                if (FileMode(dialog)) {
                    FileSelectionChanged(dialog);
                } else {
                    const int sel = static_cast<int>(SendDlgItemMessage(dialog, kFileList, LB_GETCURSEL, 0, 0));
                    char b[64] = {};
                    if (sel >= 0)
                        SendDlgItemMessage(dialog, kFileList, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(b));
                    SetDlgItemText(dialog, kEdit, b);
                }
            } else if (HIWORD(wParam) == LBN_DBLCLK) {
                OpenOk(dialog);
            }
            return TRUE;
        case kPrint:
            g_FileDlg.printRequest = true;
            OpenOk(dialog);
            return TRUE;
        case IDOK:
            OpenOk(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// ---- the save dialog ----

INT_PTR CALLBACK ZRCB012SaveFileProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (IsCtlColorMessage(msg)) return LightGrayBrush(wParam);
    switch (msg) {
    case WM_INITDIALOG: {
        InitDialogWindow(g_Instance, dialog, IDD_SAVEFILE, 0);
        if (g_FileDlg.folder.empty()) g_FileDlg.folder = ParamFileFolder();
        std::string shown = g_FileDlg.folder;
        if (shown.size() > 1 && IsSeparator(shown.back()) && !(shown.size() >= 2 && shown[shown.size() - 2] == ':'))
            shown.pop_back();
        SetDlgItemText(dialog, kFolderText, shown.c_str());
        SetDlgItemText(dialog, kEdit, g_FileDlg.pattern.c_str());
        if (g_Start.mode == kModeOffline) SetWindowText(dialog, ZrcbText(50).c_str());
        SetFocus(GetDlgItem(dialog, kEdit));
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (LOWORD(wParam) != IDOK) break;
        {
            std::string text = EditText(dialog);
            if (!ValidateParamFileName(dialog, text)) {
                SetDlgItemText(dialog, kEdit, text.c_str());
                SetFocus(GetDlgItem(dialog, kEdit));
                return TRUE;
            }
            std::string folder, name;
            SplitFolderAndName(text, &folder, &name);
            const std::string path = (folder.empty() ? g_FileDlg.folder : Absolute(folder)) + name;
            const std::string native = NativePath(path);
            struct stat st{};
            if (::stat(native.c_str(), &st) == 0) {
                if (ShowTextMessage(dialog, 251, MB_YESNO | MB_ICONINFORMATION) != IDYES) return TRUE;
            } else {
                FILE* f = std::fopen(native.c_str(), "wb");
                if (!f) {
                    ShowTextMessage(dialog, 252, MB_OK | MB_ICONINFORMATION);
                    return TRUE;
                }
                std::fclose(f);
                std::remove(native.c_str());
            }
            g_FileDlg.pattern = name;
            if (!folder.empty()) g_FileDlg.folder = Absolute(folder);
            g_FileDlg.selected = path;
            EndDialog(dialog, 1);
        }
        return TRUE;
    }
    return FALSE;
}
