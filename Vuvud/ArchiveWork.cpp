/*
 * Builds and clears the work folder and drives the packer library that moves files between it and
 * an archive. Packing and unpacking both go through RunPacker, which puts the packer's start,
 * open, run and close calls around a queue of file patterns supplied by the caller. The packer's
 * callback reports through ShowStatus and ShowItem to the one dialog held in g_dialog, so
 * SetArchiveDialog has to come before work whose progress should be seen. Prepare clears what an
 * earlier run left, files and work table rows alike, before it makes the sub-folders.
 */
#include "ArchiveWork.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>

#include <commctrl.h>

#include "Crush32.h"
#include "Helpers.h"
#include "ZR32.h"
#include "zrplatform/paths.h"

namespace vuarc {

namespace {

HWND g_dialog = nullptr;

// kLayout has to stand before kAppl, which lies inside it: CreateDirectory makes one level only
// and would fail for kAppl in a fresh work folder.
const char* const kSubFolders[] = {kMysql, kLayout, kAppl, kSymbol};

// The packer's calls, reached by ordinal as the library is meant to be.
template <typename F>
F* Ordinal(int n) {
    // The cast checks nothing, so the signature given at each call must match the function behind
    // the ordinal.
    return reinterpret_cast<F*>(Crush32Ordinal(n));
}

int Progress(const CrushFileRecord* file, int code, int flag) {
    // Messages are handled in the middle of a pack or unpack, so a handler of the calling thread
    // can run before RunPacker has returned.
    PumpMessages();
    if (code == kCrushPack && flag == 0) {
        ShowStatus(304);
        ShowItem(file ? file->szFileName : "");
    } else if (code == kCrushCopy) {
        ShowStatus(305);
    } else if (code == kCrushUnpack) {
        ShowStatus(308);
        ShowItem(file ? file->szFileName : "");
    }
    return 0;
}

std::string TempFolder() {
    std::error_code ec;
    std::string t = std::filesystem::temp_directory_path(ec).string();
    return t.empty() ? std::string("/tmp/") : t + "/";
}

void DeleteMatching(const std::string& folder, const char* pattern) {
    for (const std::string& name : ListFiles(folder, pattern)) {
        const std::string path = folder + "\\" + name;
        if (!DeleteFile(path.c_str())) {
            // Read-only files lose the attribute and are tried once more.
            std::error_code ec;
            std::filesystem::permissions(zrm::map_path(path), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ec);
            DeleteFile(path.c_str());
        }
    }
}

}  // namespace

std::string Setting(const char* section, const char* key, const char* fallback) {
    char buf[512] = {};
    GetPrivateProfileString(section, key, fallback, buf, sizeof buf, TeskIniFile());
    return buf;
}

// No separator is put in between, so EXPDir has to end with its backslash: "C:\Exp\" gives
// "C:\Exp\__TEMP__".
WorkFolder::WorkFolder() : m_root(Setting("Install", "EXPDir") + "__TEMP__") {}

std::string WorkFolder::Sub(const char* name, bool slash) const {
    return m_root + "\\" + name + (slash ? "\\" : "");
}

bool WorkFolder::Prepare(bool withDatab) {
    // A failed creation is taken as "the folder is there already" and leads to the clean-up. If it
    // failed for another reason, the existence checks below turn the result false.
    if (!CreateDirectory(m_root.c_str(), nullptr)) {
        CleanUp(withDatab);
        CreateDirectory(m_root.c_str(), nullptr);
    }
    bool ok = FileExists(m_root);
    for (const char* sub : kSubFolders) {
        CreateDirectory(Sub(sub).c_str(), nullptr);
        ok = ok && FileExists(Sub(sub));
    }
    return ok;
}

void WorkFolder::CleanUp(bool withDatab) const {
    if (withDatab) DeleteMatching(Sub(kDatab), "*.da?");
    DeleteMatching(Sub(kSymbol), "*.ico");
    DeleteMatching(Sub(kAppl), "*.bm?+");
    DeleteMatching(Sub(kLayout), "*.bm?");
    DeleteMatching(Sub(kMysql), "*.txt");
    DeleteMatching(Sub(kMysql), "*.sql");
    // The unpacking puts every member that no other pattern takes into
    // "MYSQL": none of them stays behind an import.
    if (withDatab) DeleteMatching(Sub(kMysql), "*");
    EmptyWorkTables();
}

std::vector<std::string> ListFiles(const std::string& folder, const char* pattern) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed in, a folder that does not exist gives an empty list instead of
    // an exception, so CleanUp can run on a work folder that is only partly there.
    for (const auto& e : std::filesystem::directory_iterator(zrm::map_path(folder), ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        // FNM_PERIOD keeps a leading wildcard from matching a leading dot, so even "*" passes over
        // a name such as ".keep".
        if (fnmatch(pattern, name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool CopyArchiveFile(const std::string& from, const std::string& to, bool overwrite) {
    return CopyFile(from.c_str(), to.c_str(), overwrite ? FALSE : TRUE) != 0;
}

// True for folders as well as files, which Prepare relies on.
bool FileExists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void EmptyWorkTables() {
    for (const char* t : {"_ZRCOBJ_", "_MIMICOBJ_"}) {
        DbOpen(t, 0, 0);
        DbDeleteCEx(t, 0, nullptr);
    }
}

std::string StoredName(const std::string& name) {
    std::string s = name;
    std::replace(s.begin(), s.end(), '\'', '`');
    return s;
}

int OptionsFromControls(HWND dialog, const std::pair<int, int>* controls, size_t count) {
    int options = 0;
    // Checked boxes with the bits 8 and 64 give 72; an unchecked one adds nothing.
    for (size_t i = 0; i < count; ++i)
        if (IsDlgButtonChecked(dialog, controls[i].second) == BST_CHECKED) options |= controls[i].first;
    return options;
}

void ControlsFromOptions(HWND dialog, const std::pair<int, int>* controls, size_t count, int options) {
    for (size_t i = 0; i < count; ++i)
        CheckDlgButton(dialog, controls[i].second, (options & controls[i].first) ? BST_CHECKED : BST_UNCHECKED);
}

void SetArchiveDialog(HWND dialog) { g_dialog = dialog; }
HWND ArchiveDialog() { return g_dialog; }

void ShowStatus(int textId) {
    if (g_dialog) SetDlgItemText(g_dialog, 49, textId ? VuvudText(textId).c_str() : "");
}

void ShowItem(const std::string& text) {
    if (g_dialog) SetDlgItemText(g_dialog, 50, text.c_str());
}

void ProgressRange(int count) {
    if (!g_dialog) return;
    HWND bar = GetDlgItem(g_dialog, 72);
    SendMessage(bar, PBM_SETRANGE32, 0, count);
    SendMessage(bar, PBM_SETSTEP, 1, 0);
    SendMessage(bar, PBM_SETPOS, 0, 0);
}

void ProgressStep() {
    if (g_dialog) SendMessage(GetDlgItem(g_dialog, 72), PBM_STEPIT, 0, 0);
}

namespace {

// The packer started, the archive opened with the progress callback, the
// work queued by `queue` carried out, and everything closed again.
template <typename Queue>
int RunPacker(const std::string& archive, Queue queue) {
    const std::string temp = TempFolder();
    Ordinal<int()>(24)();
    Ordinal<int(const char*)>(41)(temp.c_str());
    Ordinal<int(const char*, int)>(30)(archive.c_str(), 0);
    Ordinal<int(int, CrushCallback)>(37)(100, &Progress);
    queue(VuvudText(57350));
    const int rc = Ordinal<int()>(32)();
    Ordinal<int()>(11)();
    // The callback is taken out again before the last call, so Progress is registered only while
    // this run lasts.
    Ordinal<int(int, CrushCallback)>(37)(100, nullptr);
    Ordinal<int()>(10)();
    return rc;
}

}  // namespace

int PackWorkFolder(const WorkFolder& work, const std::string& archive) {
    return RunPacker(archive, [&](const std::string& all) {
        for (const std::string& p : {work.Sub(kSymbol) + "\\*.ico", work.Sub(kLayout) + "\\*.bmp",
                                     work.Sub(kAppl) + "\\*.bmp+", work.Sub(kMysql) + "\\" + all})
            Ordinal<int(const char*)>(1)(p.c_str());
    });
}

int UnpackArchive(const std::string& archive, const WorkFolder& work) {
    return RunPacker(archive, [&](const std::string& all) {
        // The catch-all pattern stands last, after the four kinds that have a folder of their own.
        const std::pair<std::string, std::string> steps[] = {
            {"*.dat", work.Sub(kDatab, true)},  {"*.ico", work.Sub(kSymbol, true)}, {"*.bmp", work.Sub(kLayout, true)},
            {"*.bmp+", work.Sub(kAppl, true)}, {all, work.Sub(kMysql, true)}};
        for (const auto& [pattern, folder] : steps)
            Ordinal<int(const char*, const char*)>(18)(pattern.c_str(), folder.c_str());
    });
}

}  // namespace vuarc
