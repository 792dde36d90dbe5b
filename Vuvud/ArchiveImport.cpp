#include "ArchiveImport.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "ArchiveDump.h"
#include "Crush32.h"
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

// ---- the SQL scripts of archives ----
//
// A script is never handed to a command-line client (which would also carry
// out its own commands: shell escapes, files written and read). Only the rows
// it adds to the two work tables are taken from it, as literal values, and
// stored through the dump road; a script that holds anything else is refused
// whole.

struct ScriptRows {
    std::vector<zrtab::DumpRow> zrc, mimic;
    std::string refused;  // the statement that is not taken; empty when the script is taken
};

class ScriptReader {
public:
    explicit ScriptReader(const std::string& text) : s_(text) {}

    ScriptRows Read() {
        ScriptRows out;
        for (;;) {
            if (!SkipSpace()) {
                at_ = i_;
                return Refused(out);
            }
            if (i_ >= s_.size()) return out;
            at_ = i_;
            if (!Statement(out)) return Refused(out);
        }
    }

private:
    const std::string& s_;
    size_t i_ = 0, at_ = 0;

    ScriptRows& Refused(ScriptRows& out) {
        out.zrc.clear();
        out.mimic.clear();
        std::string text = s_.substr(at_, 60);
        if (const size_t nl = text.find_first_of("\r\n"); nl != std::string::npos) text.resize(nl);
        out.refused = text.empty() ? std::string(" ") : text;
        return out;
    }

    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    static bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

    // Blanks and line comments ("-- " and "#"); a block comment is not taken.
    bool SkipSpace() {
        for (;;) {
            while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
            const bool dashes = s_.compare(i_, 2, "--") == 0 && (i_ + 2 >= s_.size() || IsSpace(s_[i_ + 2]));
            if (dashes || (i_ < s_.size() && s_[i_] == '#')) {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
                continue;
            }
            return s_.compare(i_, 2, "/*") != 0;
        }
    }
    bool Char(char c) {
        if (!SkipSpace() || i_ >= s_.size() || s_[i_] != c) return false;
        ++i_;
        return true;
    }
    // A plain or quoted name.
    bool Name(std::string& name) {
        if (!SkipSpace() || i_ >= s_.size()) return false;
        if (s_[i_] == '`') {
            const size_t close = s_.find('`', i_ + 1);
            if (close == std::string::npos || close == i_ + 1) return false;
            name = s_.substr(i_ + 1, close - i_ - 1);
            i_ = close + 1;
            return name.find('.') == std::string::npos;
        }
        const size_t b = i_;
        while (i_ < s_.size() && IsWordChar(s_[i_])) ++i_;
        name = s_.substr(b, i_ - b);
        return !name.empty() && (i_ >= s_.size() || s_[i_] != '.');
    }
    // A key word, not quoted.
    bool Word(const char* word) {
        const size_t keep = i_;
        if (SkipSpace()) {
            const size_t b = i_;
            while (i_ < s_.size() && IsWordChar(s_[i_])) ++i_;
            if (i_ - b == std::strlen(word) && strncasecmp(s_.c_str() + b, word, i_ - b) == 0) return true;
        }
        i_ = keep;
        return false;
    }
    bool End() {
        if (Char(';')) return true;
        return SkipSpace() && i_ >= s_.size();
    }

    bool Statement(ScriptRows& out) {
        std::string name;
        if (Word("use")) return Name(name) && End();  // the rows go to the suite's own work tables
        if (!Word("insert")) return false;
        Word("into");
        if (!Name(name)) return false;
        std::vector<zrtab::DumpRow>* rows = strcasecmp(name.c_str(), kZrcWork) == 0     ? &out.zrc
                                            : strcasecmp(name.c_str(), kMimicWork) == 0 ? &out.mimic
                                                                                        : nullptr;
        if (!rows || !(Word("values") || Word("value"))) return false;
        do {
            zrtab::DumpRow row;
            if (!Char('(')) return false;
            do {
                std::optional<std::string> v;
                if (!Literal(v)) return false;
                row.push_back(std::move(v));
            } while (Char(','));
            if (!Char(')')) return false;
            rows->push_back(std::move(row));
        } while (Char(','));
        return End();
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    }
    bool HexBytes(size_t from, size_t to, std::string& out) {
        if ((to - from) % 2) return false;
        for (size_t k = from; k < to; k += 2) {
            const int hi = HexDigit(s_[k]), lo = HexDigit(s_[k + 1]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi << 4 | lo);
        }
        return true;
    }

    // A text in apostrophes or double quotes, a number, a hexadecimal value or NULL.
    bool Literal(std::optional<std::string>& v) {
        if (!SkipSpace() || i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '\'' || c == '"') return Quoted(c, v);
        if ((c == 'x' || c == 'X') && i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
            const size_t close = s_.find('\'', i_ + 2);
            std::string bytes;
            if (close == std::string::npos || !HexBytes(i_ + 2, close, bytes)) return false;
            i_ = close + 1;
            v = std::move(bytes);
            return true;
        }
        if (c == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
            size_t e = i_ + 2;
            while (e < s_.size() && HexDigit(s_[e]) >= 0) ++e;
            std::string bytes;
            if (e == i_ + 2 || (e < s_.size() && IsWordChar(s_[e]))) return false;
            if ((e - i_ - 2) % 2) bytes += static_cast<char>(HexDigit(s_[i_ + 2]));
            if (!HexBytes(i_ + 2 + (e - i_ - 2) % 2, e, bytes)) return false;
            i_ = e;
            v = std::move(bytes);
            return true;
        }
        if (Word("null")) {
            v.reset();
            return true;
        }
        return Number(v);
    }
    bool Number(std::optional<std::string>& v) {
        const size_t b = i_;
        if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) ++i_;
        size_t digits = 0;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_, ++digits;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_, ++digits;
        }
        if (digits && i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            size_t e = i_ + 1;
            if (e < s_.size() && (s_[e] == '-' || s_[e] == '+')) ++e;
            const size_t first = e;
            while (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) ++e;
            if (e == first) return false;
            i_ = e;
        }
        if (!digits || (i_ < s_.size() && IsWordChar(s_[i_]))) return false;
        v = s_.substr(b, i_ - b);
        return true;
    }
    bool Quoted(char quote, std::optional<std::string>& v) {
        std::string text;
        for (size_t k = i_ + 1; k < s_.size(); ++k) {
            const char c = s_[k];
            if (c == quote) {
                if (k + 1 < s_.size() && s_[k + 1] == quote) {  // a doubled quote stands for itself
                    text += quote;
                    ++k;
                    continue;
                }
                i_ = k + 1;
                v = std::move(text);
                return true;
            }
            if (c != '\\') {
                text += c;
                continue;
            }
            if (++k >= s_.size()) return false;
            switch (s_[k]) {
            case '0': text += '\0'; break;
            case 'b': text += '\b'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'Z': text += '\x1a'; break;
            case '%':
            case '_': text += '\\', text += s_[k]; break;
            default: text += s_[k];
            }
        }
        return false;
    }
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(zrm::map_path(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rows of an archive's SQL script into the work tables, each table's
// rows in one load (all or none). 0 when every load is done.
short LoadScriptRows(const ScriptRows& rows, const std::string& script) {
    short result = 0;
    for (const auto& [table, list, suffix] : {std::tuple{kZrcWork, &rows.zrc, "_ZRC.txt"},
                                              std::tuple{kMimicWork, &rows.mimic, "_MIC.txt"}}) {
        if (list->empty()) continue;
        const std::string dump = script.substr(0, script.size() - 4) + suffix;
        {
            std::ofstream out(zrm::map_path(dump), std::ios::binary | std::ios::trunc);
            for (const zrtab::DumpRow& r : *list) out << zrtab::DumpLine(r);
            if (!out.flush()) return 1;
        }
        result = LoadDump(table, dump);
        if (result != 0) return result;
    }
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
    } else if (unpacked == kCrushTooLarge) {
        result = kTooLarge;
        Refuse(323, path);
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
            const ScriptRows rows = ScriptReader(ReadWhole(renamed)).Read();
            if (!rows.refused.empty()) {
                const std::string text = VuvudText(322) + "\n\n" + name + ": " + rows.refused + "\n" + archive;
                MessageBox(nullptr, text.c_str(), VuvudText(5050).c_str(), MB_OK | MB_ICONWARNING);
                return false;
            }
            // The operator sees which script the rows come from.
            const std::string text = VuvudText(321) + "\n\n" + name + "\n" + archive;
            last = MessageBox(nullptr, text.c_str(), VuvudText(5009).c_str(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK
                       ? LoadScriptRows(rows, renamed)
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
            auto it = m_pictureIds.find(+r.moad.u.wVuvudObjectId);  // packed: by value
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
