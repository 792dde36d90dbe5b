// The main dialog, the about box and the file-open dialog of Browse.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zrplatform/paths.h>

#include <memory>
#include <vector>

#include "LanguageTextImporter.h"
#include "ZRMDBIMPORT.h"

namespace {

constexpr int kPathMax = 259;
// Kept in lower case because OnBrowse searches for it after folding the path. It is also what
// FileOpenProc makes of its preset name "Folder Selection" once ".dat" is appended, so the two
// texts must change together.
const char kFolderSelection[] = "folder selection.dat";

// The buffer has room for kPathMax characters and the terminating zero; a longer text is cut to
// 259 characters.
std::string DlgText(HWND dlg, int id) {
    char buf[kPathMax + 1] = {};
    GetDlgItemText(dlg, id, buf, sizeof buf);
    return buf;
}

// Only a regular file counts: a folder of the same name gives false, and so does a path that stat
// cannot reach.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(zrm::map_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether anything at all stands in the folder.
bool FolderHasEntries(const std::string& folder) {
    std::vector<std::string> files;
    std::string dir = zrm::map_path(folder);
    if (dir.empty()) dir = ".";
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // The unique_ptr closes the directory on each way out, including the early return inside the
    // loop.
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return false;
    while (dirent* e = ::readdir(d.get())) {
        // Even an empty folder lists "." and "..", so these two do not count. Any other name does,
        // whatever its extension.
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") return true;
    }
    return false;
}

}  // namespace

// ---- the main dialog ----

INT_PTR CZRMDBIMPORTDlg::DoModal() {
    // The dialog is modal, so this object outlives the window that keeps a pointer to it. Proc
    // receives the pointer as lp of WM_INITDIALOG.
    return DialogBoxParam(m_instance, MAKEINTRESOURCE(IDD_ZRMDBIMPORT_DIALOG), nullptr, Proc,
                          reinterpret_cast<LPARAM>(this));
}

// The procedure is static and finds its object through DWLP_USER. That slot is null until
// WM_INITDIALOG has filled it, hence the tests of self in the paint and icon cases.
INT_PTR CALLBACK CZRMDBIMPORTDlg::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<CZRMDBIMPORTDlg*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        self = reinterpret_cast<CZRMDBIMPORTDlg*>(lp);
        SetWindowLongPtr(dlg, DWLP_USER, lp);
        self->m_hWnd = dlg;
        return self->OnInitDialog();
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
        // before the comparison. FALSE for the other commands leaves moving, closing and the like
        // to the default handling.
        if ((wp & 0xFFF0) == IDM_ABOUTBOX) {
            CAboutDlg(self->m_instance).DoModal(dlg);
            return TRUE;
        }
        return FALSE;
    case WM_PAINT:
        if (self && IsIconic(dlg)) {
            self->OnPaint();
            return TRUE;
        }
        return FALSE;
    case WM_QUERYDRAGICON:
        return self ? reinterpret_cast<INT_PTR>(self->m_hIcon) : 0;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_BROWSE: self->OnBrowse(); return TRUE;
        case IDC_IMPORTDATA:
        // In a dialog without a default button Enter arrives as IDOK, so it starts the import
        // instead of closing the window.
        case IDOK: self->OnImportData(); return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

BOOL CZRMDBIMPORTDlg::OnInitDialog() {
    if (HMENU sys = GetSystemMenu(m_hWnd, FALSE)) {
        char text[64] = {};
        LoadString(m_instance, IDS_ABOUTBOX, text, sizeof text);
        // The buffer starts zeroed, so a missing string resource leaves it empty and the menu gets
        // neither separator nor entry.
        if (text[0]) {
            AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
            AppendMenu(sys, MF_STRING, IDM_ABOUTBOX, text);
        }
    }
    m_hIcon = LoadIcon(m_instance, MAKEINTRESOURCE(IDR_MAINFRAME));
    SendMessage(m_hWnd, WM_SETICON, 1, reinterpret_cast<LPARAM>(m_hIcon));  // the large icon
    SendMessage(m_hWnd, WM_SETICON, 0, reinterpret_cast<LPARAM>(m_hIcon));  // the small icon
    // The limit equals what DlgText can read back, so a typed path is not cut.
    SendDlgItemMessage(m_hWnd, IDC_PATH, EM_LIMITTEXT, kPathMax, 0);
    return TRUE;
}

// Reached only while the window is minimized. BeginPaint and EndPaint must stay paired: they
// validate the window, and without them WM_PAINT would keep coming.
void CZRMDBIMPORTDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    const int cx = 32, cy = 32;  // the size of an icon
    // Centres the icon, rounding halves up: a client width of 37 gives (37 - 32 + 1) / 2 = 3.
    DrawIcon(dc, (rc.right - rc.left - cx + 1) / 2, (rc.bottom - rc.top - cy + 1) / 2, m_hIcon);
    EndPaint(m_hWnd, &ps);
}

void CZRMDBIMPORTDlg::OnBrowse() {
    m_folder = false;
    std::string path = ChooseDatFile(m_hWnd, m_instance);
    if (path.empty()) {
        MessageBox(m_hWnd, "Please select .dat file", "Warning", MB_OK);
        return;
    }
    // Folding comes before the search, so the folder marker is found however its letters were
    // typed.
    for (char& c : path) c = static_cast<char>(zrm::fold_case(static_cast<unsigned char>(c)));
    const size_t at = path.find(kFolderSelection);
    if (at != std::string::npos) {
        // sizeof counts the terminating zero, hence the minus one. "/data/texts/folder
        // selection.dat" loses 20 characters and becomes "/data/texts/", which Import then takes
        // for a folder because it does not end in .dat.
        path.erase(at, sizeof kFolderSelection - 1);
        m_folder = true;
        if (!FolderHasEntries(path)) {
            MessageBox(m_hWnd,
                       "Selected folder not present or not contents .dat file. \nPlease select correct folder path!",
                       "Warning", MB_OK);
            return;
        }
    } else if (!FileExists(path)) {
        MessageBox(m_hWnd, "Selected file not present. Please select correct file path!", "Warning", MB_OK);
    }
    SetDlgItemText(m_hWnd, IDC_PATH, path.c_str());
}

void CZRMDBIMPORTDlg::OnImportData() {
    const std::string path = DlgText(m_hWnd, IDC_PATH);
    if (path.empty()) {
        MessageBox(m_hWnd, "Please select .dat file", "Warning", MB_OK);
        return;
    }
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The importer connects in its constructor and disconnects in its destructor, so each import
    // has its own connection. The false lets it show its own messages, with this window as their
    // owner.
    LanguageTextImporter importer(false, m_hWnd);
    bool run = true;
    if (m_folder) {
        std::vector<std::string> files;
        // Import returns false for a folder without .dat files; looking first keeps such a folder
        // from bringing up the failure box.
        LanguageTextImporter::ListDatFiles(path, &files);
        run = !files.empty();
    }
    if (run) {
        // True also covers files whose header was refused or whose version is already in the
        // database. The importer has shown its own message for those.
        if (importer.Import(path)) {
            MessageBox(m_hWnd, "Importdata Process Finished", "ZRMDBImport", MB_OK);
        } else {
            MessageBox(m_hWnd, "Importdata Process Failed. Please see DBLog.txt!", "ZRMDBImport",
                       MB_OK | MB_ICONEXCLAMATION);
        }
    }
    SetCursor(old);
}

// ---- the about box ----

INT_PTR CAboutDlg::DoModal(HWND owner) {
    return DialogBoxParam(m_instance, MAKEINTRESOURCE(IDD_ABOUTBOX), owner, Proc, 0);
}

INT_PTR CALLBACK CAboutDlg::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, LOWORD(wp));
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---- the file-open dialog ----

namespace {

// Lives on the stack of ChooseDatFile while the modal dialog runs; the path is filled only when
// the dialog ends with IDOK.
struct FileOpenState {
    std::string path;
};

INT_PTR CALLBACK FileOpenProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* st = reinterpret_cast<FileOpenState*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtr(dlg, DWLP_USER, lp);
        // Accepting this preset unchanged means choosing the folder: with /data as the current
        // folder it turns into "/data/Folder Selection.dat", from which OnBrowse keeps "/data/".
        SetDlgItemText(dlg, IDC_FILENAME, "Folder Selection");
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            char buf[kPathMax + 1] = {};
            GetDlgItemText(dlg, IDC_FILENAME, buf, sizeof buf);
            std::string name = buf;
            // An empty name is ignored and the dialog stays open.
            if (name.empty()) return TRUE;
            // A name without a folder lies in the current folder.
            if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos) {
                char cwd[4096] = {};
                if (::getcwd(cwd, sizeof cwd)) name = std::string(cwd) + "/" + name;
            }
            const size_t slash = name.find_last_of("/\\");
            const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
            // Only the last path component is searched for a dot: "v1.2/german" becomes
            // "v1.2/german.dat", while "german.txt" stays as typed.
            if (base.find('.') == std::string::npos) name += ".dat";
            st->path = name;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

}  // namespace

// An empty result means that the dialog was cancelled or could not be opened.
std::string ChooseDatFile(HWND owner, HINSTANCE instance) {
    FileOpenState st;
    if (DialogBoxParam(instance, MAKEINTRESOURCE(IDD_FILEOPEN), owner, FileOpenProc, reinterpret_cast<LPARAM>(&st)) !=
        IDOK) {
        return {};
    }
    return st.path;
}
