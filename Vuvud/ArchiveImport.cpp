#include "ArchiveImport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <set>
#include <vector>

#include "Crush32.h"
#include "DbSettings.h"
#include "Helpers.h"
#include "ObjectMigration.h"
#include "PictureRecords.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/paths.h"

namespace {

const char kZrcWork[] = "_ZRCOBJ_";
const char kMimicWork[] = "_MIMICOBJ_";

std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

DbExRequest Request(const char* table, short mode) {
    DbExRequest r{};
    std::snprintf(r.szPhysTable, sizeof r.szPhysTable, "%s", table);
    std::snprintf(r.szTable, sizeof r.szTable, "%s", table);
    r.iSqlMode = mode;
    return r;
}

// A dump into its work table, read and stored by the client.
short LoadDump(const char* table, const std::string& path) {
    DbExRequest r = Request(table, 0);
    const std::string statement = " LOAD DATA INFILE '" + vuarc::StoredName(path) + "' INTO TABLE " + table;
    std::snprintf(r.szSqlTail + 1024, sizeof r.szSqlTail - 1024, "%s", statement.c_str());
    unsigned char key[48] = {};
    return DbGetEx(table, 0, key, sizeof key, nullptr, 0, 0, 0, 0, &r);
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A value of the client's option file, quoted.
std::string OptionValue(const std::string& v) {
    std::string out = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// An archive's SQL script run by the command-line client against the suite's
// database under the suite's account: the client is started without a shell,
// keeps to that database, and reads the account from an option file that only
// this user can read and that is removed afterwards. 0 when the script ran
// without an error.
short RunSqlScript(const std::string& script) {
    DbSettings settings;
    settings.Load();
    const char* tmp = std::getenv("TMPDIR");
    std::string options = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrm-sql-XXXXXX";
    const int fd = mkstemp(options.data());
    if (fd < 0) return 1;
    fchmod(fd, 0600);
    const std::string text = "[client]\nuser=" + OptionValue(settings.strUserName) + "\npassword=" +
                             OptionValue(settings.strPassword) + "\nhost=" + OptionValue(settings.strHost) +
                             "\nport=" + std::to_string(settings.nPortNo) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    short result = 1;
    if (written) {
        // The database is named as the argument: the one statements are kept to.
        const std::string defaults = "--defaults-extra-file=" + options, database = settings.strDataBaseName;
        std::vector<char*> argv = {const_cast<char*>("mysql"), const_cast<char*>(defaults.c_str()),
                                   const_cast<char*>("--one-database"), const_cast<char*>("--batch"),
                                   const_cast<char*>(database.c_str()), nullptr};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, zrm::map_path(script).c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "mysql", &files, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) result = 0;
        }
        posix_spawn_file_actions_destroy(&files);
    }
    ::unlink(options.c_str());
    return result;
}

void Refuse(int textId, const std::string& archive) {
    const std::string text = VuvudText(textId) + "\n" + archive;
    MessageBox(nullptr, text.c_str(), VuvudText(5050).c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace

CArchiveImporter::CArchiveImporter(int options) : m_options(options) {
    m_ask = [this](const std::string& item) {
        g_ConflictName = item.c_str();
        CMsgBox box(m_pParent);
        return static_cast<int>(box.DoModal());
    };
}

int CArchiveImporter::Conflict(Loop& loop, int kindBit, const std::string& item) {
    if (!(m_options & (kImportAlways | kImportAskAlways | kImportAskOnly))) return kAnswerSkip;
    const bool ask = (m_options & kImportAskAlways) || ((m_options & kImportAskOnly) && (m_options & kindBit));
    if (!ask || loop.yesToAll) return kAnswerYes;
    const int answer = m_ask(item);
    if (answer == kAnswerYesToAll) {
        loop.yesToAll = true;
        return kAnswerYes;
    }
    return answer == kAnswerYes || answer == kAnswerSkip ? answer : kAnswerCancel;
}

ImportResult CArchiveImporter::Import(const std::string& archiveName, const std::string& path) {
    m_work.Prepare(true);
    vuarc::ShowStatus(306);
    vuarc::ShowItem(path);
    vuarc::ProgressRange(0);
    const int unpacked = vuarc::UnpackArchive(path, m_work);
    ImportResult result = kImported;
    if (unpacked == kCrushBadMember) {
        result = kBadMember;
        Refuse(320, path);
    } else if (unpacked != kCrushOk) {
        result = kNotReadable;
    } else if (!LoadWorkTables(archiveName, path)) {
        result = kNothingToLoad;
    }
    if (result == kImported) {
        ImportControllers();
        ImportIcons();
        ImportPictures();
        ImportBitmaps(vuarc::kLayout, vuarc::Setting("Install", "ZRPICTUREDir"));
        ImportBitmaps(vuarc::kAppl, vuarc::Setting("Install", "ZRApplPicDir"));
    }
    m_work.CleanUp(true);
    vuarc::ShowStatus(0);
    vuarc::ShowItem("");
    vuarc::ProgressRange(0);
    return result;
}

bool CArchiveImporter::LoadWorkTables(const std::string& archiveName, const std::string& archive) {
    vuarc::EmptyWorkTables();
    const std::string mysql = m_work.Sub(vuarc::kMysql);
    std::vector<std::string> files = vuarc::ListFiles(mysql, "*.sql");
    for (const std::string& dump : vuarc::ListFiles(mysql, "*.txt")) files.push_back(dump);
    short last = 1;
    if (!files.empty()) {
        int i = 0;
        for (const std::string& name : files) {
            const bool script = !Contains(name, ".txt");
            const char* table = Contains(name, "_ZRC") ? kZrcWork : kMimicWork;
            const std::string renamed = mysql + "\\VUVUD" + std::to_string(i++) + (script ? ".sql" : ".txt");
            if (!MoveFile((mysql + "\\" + name).c_str(), renamed.c_str())) continue;
            if (!script) {
                last = LoadDump(table, renamed);
                continue;
            }
            // The operator sees which script is about to run on the suite's database.
            const std::string text = VuvudText(321) + "\n\n" + name + "\n" + archive;
            last = MessageBox(nullptr, text.c_str(), VuvudText(5009).c_str(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK
                       ? RunSqlScript(renamed)
                       : 1;
        }
        return last == 0;
    }
    // Old archives carry the record files instead.
    const std::string datab = m_work.Sub(vuarc::kDatab);
    if (vuarc::ListFiles(datab, "*.dat").empty()) return false;
    // The dumps keep a name of their own: the listed file name may hold folder parts.
    const std::string mic = mysql + "\\VUVUD_MIC.txt", zrc = mysql + "\\VUVUD_ZRC.txt";
    ExportVuvudBtriveDataToMySQL(archiveName.c_str(), (datab + "\\_MICOBJ_.DAT").c_str(),
                                 (datab + "\\_ZRCOBJ_.DAT").c_str(), mic.c_str(), zrc.c_str());
    if (!vuarc::FileExists(mic) && !vuarc::FileExists(zrc)) return false;
    if (vuarc::FileExists(mic)) last = LoadDump(kMimicWork, mic);
    if (vuarc::FileExists(zrc)) last = LoadDump(kZrcWork, zrc);
    return last == 0;
}

void CArchiveImporter::ImportControllers() {
    vuarc::ShowStatus(300);
    // The archive's rows, ordered by type and application, in groups.
    std::vector<std::vector<ZRCOBJ>> groups;
    DbExRequest all = Request(kZrcWork, 1);
    unsigned char key[35] = {};
    ZRCOBJ row{};
    short st = DbGetEx(kZrcWork, 0, key, sizeof key, &row, sizeof row, 15, 0, 0, &all);
    while (st == 0) {
        if (groups.empty() || std::strncmp(groups.back().front().szZRCId, row.szZRCId, sizeof row.szZRCId) != 0 ||
            std::strncmp(groups.back().front().szZrcAppl, row.szZrcAppl, sizeof row.szZrcAppl) != 0)
            groups.emplace_back();
        groups.back().push_back(row);
        st = DbRelGet(kZrcWork, 0, &row, sizeof row, DbOpGetNext, 0, 0);
    }
    vuarc::ProgressRange(static_cast<int>(groups.size()));
    Loop loop;
    for (std::vector<ZRCOBJ>& group : groups) {
        PumpMessages();
        vuarc::ProgressStep();
        const std::string type = Field(group.front().szZRCId, sizeof row.szZRCId);
        const std::string appl = Field(group.front().szZrcAppl, sizeof row.szZrcAppl);
        vuarc::ShowItem(type + " - " + appl);
        std::vector<ZRCOBJ> existing;
        ReadObjectViews(type.c_str(), appl.c_str(), existing);
        if (!existing.empty()) {
            const int answer = Conflict(loop, kAskController, type + " - " + appl);
            if (answer == kAnswerCancel) break;
            if (answer == kAnswerSkip) continue;
            // The archive's version replaces the rows of the type and application.
            unsigned char k[31] = {};
            std::memcpy(k, group.front().szZRCId, 14);
            std::memcpy(k + 14, group.front().szZrcAppl, 17);
            ZRCOBJ found{};
            if (DbGet("ZRCOBJ", 0, k, sizeof k, &found, sizeof found, DbOpGetEqual, 0, 0) == 0) DbDelete("ZRCOBJ", 0, 0);
        }
        for (ZRCOBJ& r : group)
            if (DbInsert("ZRCOBJ", 1, &r, sizeof r, 0) != 0) break;
    }
}

bool CArchiveImporter::CopyIn(Loop& loop, int kindBit, const std::string& from, const std::string& folder,
                              const std::string& name) {
    PumpMessages();
    vuarc::ShowItem(name);
    const std::string to = folder + name;
    if (vuarc::CopyArchiveFile(from, to, false) || !vuarc::FileExists(to)) return true;
    const int answer = Conflict(loop, kindBit, name);
    if (answer == kAnswerYes) vuarc::CopyArchiveFile(from, to, true);
    return answer != kAnswerCancel;
}

void CArchiveImporter::ImportIcons() {
    vuarc::ShowStatus(301);
    const std::string target = vuarc::Setting("Install", "ZRSYMBOLDIR");
    const std::string from = m_work.Sub(vuarc::kSymbol);
    Loop loop;
    for (const std::string& name : vuarc::ListFiles(from, "*.ico")) {
        if (!CopyIn(loop, kAskSymbol, from + "\\" + name, target, name)) break;
    }
}

void CArchiveImporter::ImportBitmaps(const char* sub, const std::string& target) {
    vuarc::ShowStatus(301);
    const std::string from = m_work.Sub(sub);
    Loop loop;
    for (const std::string& name : vuarc::ListFiles(from, "*.bmp*")) {
        std::string to = name;
        if (!to.empty() && to.back() == '+') to.pop_back();
        if (to.size() < 4 || !zrm::equal_nocase(to.substr(to.size() - 4), ".bmp")) continue;
        if (!CopyIn(loop, kAskLayout, from + "\\" + name, target, to)) break;
    }
}

void CArchiveImporter::ImportPictures() {
    m_pictureIds.clear();
    vuarc::ShowStatus(302);
    std::vector<MIMICOBJ> rows;
    DbExRequest all = Request(kMimicWork, 1);
    std::snprintf(all.szSqlTail, sizeof all.szSqlTail, " ");
    unsigned char key[48] = {};
    MIMICOBJ row{};
    short st = DbGetEx(kMimicWork, 0, key, sizeof key, &row, sizeof row, DbOpGetGreaterOrEqual, 0, 0, &all);
    while (st == 0) {
        rows.push_back(row);
        st = DbRelGet(kMimicWork, 0, &row, sizeof row, DbOpGetNext, 0, 0);
    }
    vuarc::ProgressRange(static_cast<int>(rows.size()));

    // The ids in use: the pictures of this installation and those given to the archive's pictures.
    std::vector<MIMICOBJ> heads;
    ListPictures(heads);
    std::vector<uint16_t> used;
    for (const MIMICOBJ& h : heads) used.push_back(h.wVuvudObjectId);

    // Pictures with their kept rows, under their new ids.
    struct Picture {
        uint16_t id = 0;
        bool replaces = false;
        std::vector<MIMICOBJ> rows;
    };
    std::vector<Picture> kept;
    Loop loop;
    bool leaveOut = true;
    for (MIMICOBJ& r : rows) {
        vuarc::ProgressStep();
        if (r.byRecType == 0) {
            leaveOut = false;
            if (!loop.yesToAll) loop = Loop{};
            const std::string name = Field(r.mobd.szVuvudName, sizeof r.mobd.szVuvudName);
            char item[64];
            std::snprintf(item, sizeof item, "%s -%d", name.c_str(), r.wVuvudObjectId);
            vuarc::ShowItem(item);
            // The same picture has the same name, title, version and picture file.
            MIMICOBJ found{};
            Picture p;
            if (FindSamePicture(r, found) == 0) {
                const int answer = Conflict(loop, kAskPicture, item);
                if (answer == kAnswerCancel) break;
                if (answer == kAnswerSkip) {
                    // The picture stays as it is; links of the archive to it still find it.
                    m_pictureIds.emplace(r.wVuvudObjectId, found.wVuvudObjectId);
                    leaveOut = true;
                    continue;
                }
                p.id = found.wVuvudObjectId;
                p.replaces = true;
            } else {
                p.id = NewPictureId(used);
                if (p.id == 0) {  // every id of 1 to 1999 is taken
                    leaveOut = true;
                    continue;
                }
                used.push_back(p.id);
            }
            m_pictureIds.emplace(r.wVuvudObjectId, p.id);
            kept.push_back(std::move(p));
        } else if (leaveOut || kept.empty()) {
            continue;
        }
        r.wVuvudObjectId = kept.back().id;
        kept.back().rows.push_back(r);
    }

    // Links to pictures of the archive follow them to their new ids; others keep their value.
    for (Picture& p : kept) {
        PumpMessages();
        for (MIMICOBJ& r : p.rows) {
            if (r.byRecType != 1 || r.moad.byObjectRefType != 0 || r.moad.u.wVuvudObjectId == 0) continue;
            auto it = m_pictureIds.find(r.moad.u.wVuvudObjectId);
            if (it != m_pictureIds.end()) r.moad.u.wVuvudObjectId = it->second;
        }
        if (p.replaces) {
            DbExRequest del = Request("MIMICOBJ", 1);
            std::snprintf(del.szSqlTail, sizeof del.szSqlTail, " WHERE wVuvudObjectId = %d ", p.id);
            DbDeleteEx("MIMICOBJ", 0, 0, &del);
        }
        for (MIMICOBJ& r : p.rows) {
            MIMICOBJ copy = r;
            DbInsert("MIMICOBJ", 0, &copy, sizeof copy, 0);
        }
    }
}

// ---- the dialog ----

namespace {

const std::pair<int, int> kImportControls[] = {{kImportAlways, 1003}, {kImportAskAlways, 1004}, {kImportAskOnly, 1005},
                                               {kAskLayout, 1006},    {kAskSymbol, 1007},       {kAskController, 1008},
                                               {kAskPicture, 1009}};

}  // namespace

CImportObjectsDlg::~CImportObjectsDlg() { vuarc::SetArchiveDialog(nullptr); }

BOOL CImportObjectsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    ZRShowDlgTxtTaskName("VUVUD", IDD, m_hWnd);
    vuarc::SetArchiveDialog(m_hWnd);
    const int options = GetPrivateProfileInt("Vuvud", "ImportOption", 122, TeskIniFile());
    vuarc::ControlsFromOptions(m_hWnd, kImportControls, std::size(kImportControls), options);
    EnableKinds();
    std::string folder = vuarc::Setting("Install", "EXPDir");
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    ListFolder(folder);
    return TRUE;
}

int CImportObjectsDlg::ReadOptions() const {
    return vuarc::OptionsFromControls(m_hWnd, kImportControls, std::size(kImportControls));
}

void CImportObjectsDlg::EnableKinds() {
    const bool only = IsDlgButtonChecked(1005) == BST_CHECKED;
    for (int id : {1006, 1007, 1008, 1009}) GetDlgItem(id)->EnableWindow(only);
}

void CImportObjectsDlg::ListFolder(const std::string& folder) {
    m_folder = folder;
    HWND list = ::GetDlgItem(m_hWnd, 1000);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> entries{"[..]"};
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(zrm::map_path(folder), ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory(ec)) entries.push_back("[" + name + "]");
    }
    for (const std::string& name : vuarc::ListFiles(folder, "*.arq")) entries.push_back(name);
    for (const std::string& e : entries) ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
    SetDlgItemText(67, folder.c_str());
}

void CImportObjectsDlg::OpenEntry(const std::string& entry) {
    if (entry.size() < 2 || entry.front() != '[' || entry.back() != ']') return;  // an archive lists nothing new
    const std::string name = entry.substr(1, entry.size() - 2);
    if (name == "..") {
        const size_t cut = m_folder.find_last_of("\\/");
        ListFolder(cut == std::string::npos || cut == 0 ? m_folder.substr(0, 1) : m_folder.substr(0, cut));
    } else {
        ListFolder(m_folder + "\\" + name);
    }
}

BOOL CImportObjectsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id >= 1003 && id <= 1005 && HIWORD(wParam) == BN_CLICKED) {
        for (int r = 1003; r <= 1005; ++r) CheckDlgButton(r, static_cast<UINT>(r) == id ? BST_CHECKED : BST_UNCHECKED);
        EnableKinds();
        return TRUE;
    }
    if (id == 1000 && HIWORD(wParam) == LBN_DBLCLK) {
        HWND list = ::GetDlgItem(m_hWnd, 1000);
        const int sel = static_cast<int>(::SendMessage(list, LB_GETCARETINDEX, 0, 0));
        char text[300] = {};
        if (sel >= 0) ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
        OpenEntry(text);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CImportObjectsDlg::ImportSelected() {
    const int options = ReadOptions();
    for (int id : {1, 2}) GetDlgItem(id)->EnableWindow(FALSE);
    EnableWindow(FALSE);
    HWND list = ::GetDlgItem(m_hWnd, 1000);
    const int count = static_cast<int>(::SendMessage(list, LB_GETSELCOUNT, 0, 0));
    std::vector<int> selected(static_cast<size_t>(std::max(0, std::min(count, 65535))));
    if (!selected.empty())
        ::SendMessage(list, LB_GETSELITEMS, selected.size(), reinterpret_cast<LPARAM>(selected.data()));
    std::vector<std::string> entries;
    for (int i : selected) {
        char text[300] = {};
        ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    for (const std::string& entry : entries) {
        const size_t open = entry.find('[');
        if (open != std::string::npos && entry.find(']', open) != std::string::npos) {
            OpenEntry(entry);
            break;
        }
        if (entry.size() <= 4) continue;
        CArchiveImporter importer(options);
        importer.m_pParent = this;
        if (m_ask) importer.m_ask = m_ask;
        importer.Import(entry.substr(0, entry.size() - 4), m_folder + "\\" + entry);
    }
    for (int id : {1, 2}) GetDlgItem(id)->EnableWindow(TRUE);
    EnableWindow(TRUE);
}

void CImportObjectsDlg::OnCancel() {
    WritePrivateProfileString("Vuvud", "ImportOption", std::to_string(ReadOptions()).c_str(), TeskIniFile());
    vuarc::SetArchiveDialog(nullptr);
    CDialog::OnCancel();
}
