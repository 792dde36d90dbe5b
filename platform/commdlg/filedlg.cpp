// The file open and save dialogs: a file name field, the filter's
// descriptions, the folder, OK and Cancel; a program's template and hook as
// a child dialog below them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zrplatform/commdlg.h"
#include "zrplatform/dialog.h"
#include "zrplatform/msgbox.h"
#include "zrplatform/paths.h"

namespace zrm::commdlg {
thread_local DWORD g_error = 0;
void set_error(DWORD e) { g_error = e; }
}  // namespace zrm::commdlg

namespace {

using zrm::commdlg::set_error;

struct FileDialog {
    LPOPENFILENAMEA ofn;
    bool save;
    HWND child = nullptr;  // the program's part, run by its hook
    std::string folder;    // where relative names count from
};

bool is_dir(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool exists(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0;
}

std::string working_dir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? buf : ".";
}

// The typed name as a full Linux path, with the default extension when it has none.
std::string full_path(const OPENFILENAMEA& ofn, std::string name) {
    std::string base = name;
    auto slash = base.find_last_of("/\\");
    std::string last = slash == std::string::npos ? base : base.substr(slash + 1);
    if (ofn.lpstrDefExt && *ofn.lpstrDefExt && last.find('.') == std::string::npos) name += "." + std::string(ofn.lpstrDefExt);
    bool absolute = name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':');
    if (absolute) return zrm::map_path(name);
    std::string dir = ofn.lpstrInitialDir && *ofn.lpstrInitialDir ? zrm::map_path(ofn.lpstrInitialDir) : working_dir();
    return zrm::map_path(dir + "/" + name);
}

// A notification to the program's part; its DWLP_MSGRESULT (nonzero refuses).
LRESULT notify(HWND dlg, FileDialog& fd, UINT code) {
    if (!fd.child || !IsWindow(fd.child)) return 0;
    OFNOTIFYA n{};
    n.hdr.hwndFrom = dlg;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = fd.ofn;
    n.pszFile = fd.ofn->lpstrFile;
    SetWindowLongPtr(fd.child, DWLP_MSGRESULT, 0);
    SendMessage(fd.child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    return IsWindow(fd.child) ? GetWindowLongPtr(fd.child, DWLP_MSGRESULT) : 0;
}

// The program's part runs its hook (found through the file dialog, its parent).
INT_PTR CALLBACK part_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* fd = reinterpret_cast<FileDialog*>(GetWindowLongPtr(GetParent(h), DWLP_USER));
    LPOFNHOOKPROC hook = fd && (fd->ofn->Flags & OFN_ENABLEHOOK) ? fd->ofn->lpfnHook : nullptr;
    if (!hook) return msg == WM_INITDIALOG ? TRUE : FALSE;
    return static_cast<INT_PTR>(hook(h, msg, wp, lp));
}

// The program's template (or an empty one for a hook alone) as a child
// dialog under the standard controls; the file dialog grows to hold it.
bool make_child(HWND dlg, FileDialog& fd) {
    OPENFILENAMEA& ofn = *fd.ofn;
    if (!(ofn.Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE))) return true;
    zrm::DialogTemplate storage;
    const zrm::DialogTemplate* t = nullptr;
    if (ofn.Flags & OFN_ENABLETEMPLATEHANDLE) {
        t = reinterpret_cast<const zrm::DialogTemplate*>(ofn.hInstance);
    } else if (ofn.Flags & OFN_ENABLETEMPLATE) {
        if (zrm::find_dialog_template(ofn.hInstance, ofn.lpTemplateName, storage)) t = &storage;
    } else {
        storage = zrm::DialogTemplate(0, "", DS_CONTROL | WS_CHILD, 0, 0, 0, 0, 0, {});
        t = &storage;
    }
    if (!t) return false;
    zrm::DialogTemplate child = *t;
    child.style = (child.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME)) |
                  WS_CHILD | DS_CONTROL | WS_VISIBLE;
    child.x = child.y = 0;
    RECT client{};
    GetClientRect(dlg, &client);
    fd.child = CreateDialogIndirectParam(ofn.hInstance && !(ofn.Flags & OFN_ENABLETEMPLATEHANDLE) ? ofn.hInstance : nullptr,
                                         &child, dlg, part_proc, reinterpret_cast<LPARAM>(&ofn));
    if (!fd.child) return false;
    RECT part{}, outer{};
    GetWindowRect(fd.child, &part);
    SetWindowPos(fd.child, nullptr, 0, client.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(dlg, &outer);
    const int grow_x = std::max<int>(0, (part.right - part.left) - client.right);
    SetWindowPos(dlg, nullptr, 0, 0, (outer.right - outer.left) + grow_x, (outer.bottom - outer.top) + (part.bottom - part.top),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// Copies a text into a caller's buffer of `size`; the length with its end.
LRESULT give_text(const std::string& text, WPARAM size, LPARAM buf) {
    if (buf && size) {
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(reinterpret_cast<char*>(buf), text.data(), n);
        reinterpret_cast<char*>(buf)[n] = '\0';
    }
    return static_cast<LRESULT>(text.size() + 1);
}

std::string field_text(HWND dlg) {
    char text[4096] = {};
    GetDlgItemText(dlg, zrm::kFileNameEdit, text, sizeof text);
    std::string name = text;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// Takes the name in the field; false keeps the dialog open.
bool accept(HWND dlg, FileDialog& fd) {
    std::string name = field_text(dlg);
    if (name.empty()) return false;
    OPENFILENAMEA& ofn = *fd.ofn;
    std::string path = full_path(ofn, name);
    std::string folder = path.substr(0, path.find_last_of('/'));
    if (folder.empty()) folder = "/";
    if ((ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !is_dir(folder)) {
        MessageBox(dlg, (path + "\nPath does not exist.\nCheck the path and try again.").c_str(),
                   GetWindowTextLength(dlg) ? nullptr : "", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if ((ofn.Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
        MessageBox(dlg, (path + "\nFile not found.\nCheck the file name and try again.").c_str(), "",
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (fd.save && (ofn.Flags & OFN_OVERWRITEPROMPT) && exists(path) &&
        MessageBox(dlg, (path + " already exists.\nDo you want to replace it?").c_str(), "",
                   MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return false;
    if (!ofn.lpstrFile || path.size() + 1 > ofn.nMaxFile) {
        set_error(FNERR_BUFFERTOOSMALL);
        EndDialog(dlg, IDABORT);
        return true;
    }
    std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of('/');
    ofn.nFileOffset = static_cast<WORD>(slash + 1);
    size_t dot = path.find_last_of('.');
    ofn.nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > slash ? dot + 1 : path.size());
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle) {
        std::string title = path.substr(slash + 1);
        std::strncpy(ofn.lpstrFileTitle, title.c_str(), ofn.nMaxFileTitle - 1);
        ofn.lpstrFileTitle[ofn.nMaxFileTitle - 1] = '\0';
    }
    // The program's part may refuse the name: the dialog stays open.
    if (notify(dlg, fd, CDN_FILEOK)) return false;
    EndDialog(dlg, IDOK);
    return true;
}

INT_PTR CALLBACK file_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* fd = reinterpret_cast<FileDialog*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            SetWindowLongPtr(dlg, DWLP_USER, lp);
            fd = reinterpret_cast<FileDialog*>(lp);
            const OPENFILENAMEA& ofn = *fd->ofn;
            if (ofn.lpstrFile && *ofn.lpstrFile) SetDlgItemText(dlg, zrm::kFileNameEdit, ofn.lpstrFile);
            // The filter's descriptions: every first string of a pair.
            int count = 0;
            for (const char* p = ofn.lpstrFilter; p && *p; ++count) {
                SendDlgItemMessage(dlg, zrm::kFileTypeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
                p += std::strlen(p) + 1;
                if (*p) p += std::strlen(p) + 1;
            }
            int index = ofn.nFilterIndex ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
            if (count) SendDlgItemMessage(dlg, zrm::kFileTypeCombo, CB_SETCURSEL, index < count ? index : 0, 0);
            fd->folder = ofn.lpstrInitialDir && *ofn.lpstrInitialDir ? zrm::map_path(ofn.lpstrInitialDir) : working_dir();
            SendDlgItemMessage(dlg, zrm::kFolderCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fd->folder.c_str()));
            SendDlgItemMessage(dlg, zrm::kFolderCombo, CB_SETCURSEL, 0, 0);
            SetFocus(GetDlgItem(dlg, zrm::kFileNameEdit));
            if (!make_child(dlg, *fd)) {
                set_error(CDERR_INITIALIZATION);
                EndDialog(dlg, IDABORT);
                return FALSE;
            }
            notify(dlg, *fd, CDN_INITDONE);
            return FALSE;
        }
        case CDM_GETSPEC:
            SetWindowLongPtr(dlg, DWLP_MSGRESULT, give_text(field_text(dlg), wp, lp));
            return TRUE;
        case CDM_GETFILEPATH: {
            std::string name = field_text(dlg);
            SetWindowLongPtr(dlg, DWLP_MSGRESULT, name.empty() ? -1 : give_text(full_path(*fd->ofn, name), wp, lp));
            return TRUE;
        }
        case CDM_GETFOLDERPATH:
            SetWindowLongPtr(dlg, DWLP_MSGRESULT, give_text(fd->folder, wp, lp));
            return TRUE;
        case CDM_SETCONTROLTEXT:
            SetDlgItemText(dlg, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp));
            return TRUE;
        case CDM_HIDECONTROL:
            ShowWindow(GetDlgItem(dlg, static_cast<int>(wp)), SW_HIDE);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wp) == IDOK) {
                int sel = static_cast<int>(SendDlgItemMessage(dlg, zrm::kFileTypeCombo, CB_GETCURSEL, 0, 0));
                if (sel >= 0) fd->ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
                accept(dlg, *fd);
                return TRUE;
            }
            if (LOWORD(wp) == zrm::kFileTypeCombo && HIWORD(wp) == CBN_SELCHANGE) {
                int sel = static_cast<int>(SendDlgItemMessage(dlg, zrm::kFileTypeCombo, CB_GETCURSEL, 0, 0));
                if (sel >= 0) fd->ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
                notify(dlg, *fd, CDN_TYPECHANGE);
                return TRUE;
            }
            if (LOWORD(wp) == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

BOOL run(LPOPENFILENAMEA ofn, bool save) {
    set_error(0);
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEA)) {
        set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    zrm::DialogTemplate t(zrm::kFileDialogTemplate,
                          ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open"),
                          DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 260, 88,
                          {
                              {zrm::kFolderLabel, "STATIC", "Look &in:", 0, 0, 7, 9, 60, 8},
                              {zrm::kFolderCombo, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 70, 7, 183, 60},
                              {-1, "STATIC", "File &name:", 0, 0, 7, 27, 60, 8},
                              {zrm::kFileNameEdit, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 70, 25, 183, 12},
                              {-1, "STATIC", "Files of &type:", 0, 0, 7, 45, 60, 8},
                              {zrm::kFileTypeCombo, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 70, 43, 183, 60},
                              {IDOK, "BUTTON", save ? "&Save" : "&Open", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 146, 66, 50, 14},
                              {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 203, 66, 50, 14},
                          });
    FileDialog fd{ofn, save, nullptr, {}};
    INT_PTR r = DialogBoxIndirectParam(nullptr, &t, ofn->hwndOwner, file_proc, reinterpret_cast<LPARAM>(&fd));
    if (r == -1) set_error(CDERR_DIALOGFAILURE);
    return r == IDOK ? TRUE : FALSE;
}

}  // namespace

extern "C" {
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return run(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return run(ofn, true); }
DWORD CommDlgExtendedError(void) { return zrm::commdlg::g_error; }
}
