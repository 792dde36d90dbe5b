/*
 * Imports language text files into one database table per language and records which version each
 * language has. Import takes a file or a folder and hands each file to ImportFile, which reads the
 * two header lines, skips a language that is already up to date and otherwise loads the rows.
 * ReadHeader must run first for each file, because it fills the members with the language, version
 * and INI entry that the later steps use. The INI entry and the version row are written only after
 * the texts are in place. Progress and failures go to DBLog.txt.
 */
#include "LanguageTextImporter.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zrplatform/paths.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Measured after the line end is removed; a header line of exactly 259 characters still passes.
constexpr size_t kHeaderLineMax = 259;
// The text tables' readers take at most 49 characters of the language name.
constexpr size_t kLanguageMax = 49;

// Some of the queries below spell this name out again, so a change here has to be carried into
// them.
const char kLangVersionTable[] = "tesktext_LangVersion";

// The text table of a language, as the suite's table classes read it.
const char kCreateTextTable[] =
    "create table if not exists %s("
    "\t\t\t\t\t\t\t  `szTaskName` char(9) default NULL, "
    "\t\t\t\t\t\t\t  `iTextType` smallint(6) NOT NULL default '0',"
    "\t\t\t\t\t\t\t  `iIndex` int(11) default '0',"
    "\t\t\t\t\t\t\t  `iSubIndex` int(11) default '0',"
    "\t\t\t\t\t\t\t  `szText` char(255) default 'NULL',"
    "\t\t\t\t\t\t\t  `iLength` int(11) default '0',"
    "\t\t\t\t\t\t\t  KEY `teskttextdat_index` (`szTaskName`,`iTextType`,`iIndex`,`iSubIndex`)"
    "\t\t\t\t\t\t\t  ) ENGINE=InnoDB DEFAULT CHARSET=latin1";

// The primary key allows one row per language, which is why WriteVersionRow chooses between insert
// and update. There is no "if not exists", as the statement runs only after TableExists has said
// no.
const char kCreateVersionTable[] =
    "CREATE TABLE `tesktext_LangVersion`(`szLangName` char(255),`szLangVersion` char(255) default 'NULL',"
    "PRIMARY KEY (`szLangName`))";

// The format must hold exactly one %s and no other percent sign. The buffer is large enough
// because the two characters of %s are counted but replaced.
std::string Format(const char* fmt, const std::string& a) {
    std::vector<char> buf(std::strlen(fmt) + a.size() + 1);
    std::snprintf(buf.data(), buf.size(), fmt, a.c_str());
    return buf.data();
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(zrm::fold_case(static_cast<unsigned char>(c)));
    return s;
}

// The pattern of SHOW TABLES LIKE that matches exactly this name.
std::string LikeExactly(const std::string& name) {
    std::string p;
    for (char c : name) {
        // In LIKE an underscore matches any one character and a percent sign any run of them; the
        // backslash makes them literal. Without it "tesktext_german" would also match a table
        // named "tesktextXgerman". Quote comes last, as it adds the string literal around the
        // finished pattern.
        if (c == '_' || c == '%' || c == '\\') p += '\\';
        p += c;
    }
    return dbtool::Quote(p);
}

// The staging and old names contain a hyphen, which SQL accepts only inside backquotes. The name
// is not escaped, so it must not hold a backquote itself.
std::string Backquoted(const std::string& name) { return "`" + name + "`"; }

// Keys of the [language] section: "Lan" and two digits.
bool IsLanguageKey(const std::string& key) {
    // "Lan07" and "lan07" pass, "Lan7" and "Lan007" do not. The size test stands first so that
    // key[3] and key[4] exist.
    return key.size() == 5 && zrm::equal_nocase(key.substr(0, 3), "Lan") &&
           std::isdigit(static_cast<unsigned char>(key[3])) && std::isdigit(static_cast<unsigned char>(key[4]));
}

// A control character (a lone CR, a tab, ...) has no place in a header: the
// INI value is written into TESK.INI, whose reader ends a line at a CR.
bool HoldsControl(const std::string& s) {
    // The loop variable is unsigned so that Latin-1 letters such as 0xE4 do not turn negative and
    // count as control characters.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

std::string BaseName(const std::string& path) {
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Returns false only when not a single byte was left to read. An empty line therefore gives true
// with an empty string, and a last line without a newline is still delivered.
bool ReadLine(FILE* f, std::string* line) {
    line->clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line->push_back(static_cast<char>(c));
    }
    // Files written on Windows end their lines in CR LF.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}

}  // namespace

LanguageTextImporter::LanguageTextImporter(bool silent, HWND owner)
    : m_link(dbtool::Settings::Read(dbtool::ProgramFile("DATABASE.INI"))), m_silent(silent), m_owner(owner) {
    // The connection opened here stays until the destructor, so a single importer can work through
    // a whole folder.
    m_link.Connect();
}

LanguageTextImporter::~LanguageTextImporter() {
    // Log opens the file at its first message, so the pointer is still null if nothing was logged.
    if (m_log) std::fclose(m_log);
    m_link.Close();
}

bool LanguageTextImporter::IsDatFile(const std::string& path) {
    // The size test keeps size() - 4 from wrapping around on short names.
    return path.size() >= 4 && zrm::equal_nocase(path.substr(path.size() - 4), ".DAT");
}

// Appends to the list without clearing it, in whatever order readdir gives. False means that the
// folder could not be opened; a folder without .dat files returns true and adds nothing.
bool LanguageTextImporter::ListDatFiles(const std::string& folder, std::vector<std::string>* files) {
    std::string dir = zrm::map_path(folder);
    if (dir.empty()) dir = ".";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    if (dir.back() != '/') dir += '/';
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || !IsDatFile(name)) continue;
        struct stat st {};
        // A folder whose name ends in .dat is passed over. stat follows links, so a link to a
        // regular file is accepted.
        if (::stat((dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files->push_back(dir + name);
    }
    ::closedir(d);
    return true;
}

bool LanguageTextImporter::Import(const std::string& path) {
    // The extension alone decides: a path that does not end in .dat is treated as a folder.
    if (IsDatFile(path)) return ImportFile(path);
    std::vector<std::string> files;
    ListDatFiles(path, &files);
    if (files.empty()) return false;
    bool all = true;
    // ImportFile stands on the left of && so that it runs for each file; the other way round the
    // first failure would skip the rest.
    for (const std::string& f : files) all = ImportFile(f) && all;
    return all;
}

// False means that the file could not be opened or its texts could not be loaded. A refused
// header, counted in m_refused, and an up-to-date language both return true.
bool LanguageTextImporter::ImportFile(const std::string& path) {
    const std::string file = zrm::map_path(path);
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    bool ok = true;
    if (!ReadHeader(f)) {
        if (!m_headerFault.empty()) Log(BaseName(file), "Refused: " + m_headerFault + "; nothing is imported");
        ++m_refused;
        Message("Please select valid .dat file!!");
    } else if (IsUpToDate()) {
        Message("The current language version is already updated!! " + m_language);
    } else if (LoadTexts(file)) {
        // These two writes follow a successful load. IsUpToDate relies on the version row, so
        // after a failed load the same file can be imported again.
        WriteIniEntry();
        WriteVersionRow();
    } else {
        ok = false;
    }
    std::fclose(f);
    return ok;
}

bool LanguageTextImporter::ReadHeader(FILE* file) {
    // One importer serves many files, so the fields are emptied first; an old m_headerFault would
    // otherwise be logged against the next refused file.
    m_iniKey.clear();
    m_language.clear();
    m_version.clear();
    m_iniValue.clear();
    m_headerFault.clear();
    std::string key, line;
    // The first line is the INI key, the second holds the language, optional further fields and
    // the version, separated by commas.
    if (!ReadLine(file, &key) || !ReadLine(file, &line)) return false;
    if (key.size() > kHeaderLineMax || line.size() > kHeaderLineMax) return false;
    if (HoldsControl(key) || HoldsControl(line)) {
        m_headerFault = "its header holds a control character";
        return false;
    }
    const size_t first = line.find(',');
    if (first == std::string::npos) return false;
    const size_t last = line.rfind(',');
    // "German,x,12" has its commas at 6 and 8: the language is "German", the version "12" and the
    // INI value "German,x". With "German,12" both searches find the same comma and the INI value
    // is just "German".
    m_language = line.substr(0, first);
    m_version = line.substr(last + 1);
    m_iniValue = first == last ? m_language : line.substr(0, last);
    m_iniKey = key;
    // The name becomes part of table names; the key may only name a language slot.
    return dbtool::PlainName(m_language, kLanguageMax) && !m_iniValue.empty() && IsLanguageKey(m_iniKey);
}

bool LanguageTextImporter::IsUpToDate() {
    const dbtool::Answer a = m_link.Run("select szLangVersion from tesktext_LangVersion where szLangName = " +
                                        dbtool::Quote(m_language));
    // Without a recorded row the language counts as not yet imported and the load goes ahead.
    if (!a.ReturnsRow()) return false;
    // Compared by leading number because as text "10" would sort before "9". Only a larger number
    // loads: with 12 stored, a file with 12 is skipped and one with 13 goes in.
    if (dbtool::LeadingNumber(m_version) > dbtool::LeadingNumber(a.Text())) return false;
    Log("tesktext_" + m_language, "The current language version is already updated!!");
    return true;
}

bool LanguageTextImporter::TableExists(const std::string& table) {
    // The name is folded before the search, so "tesktext_German" is looked up as
    // "tesktext_german".
    return m_link.Run("SHOW TABLES LIKE " + LikeExactly(Lower(table))).ReturnsRow();
}

bool LanguageTextImporter::BackUp(const std::string& table, const std::string& log_name, const std::string& backup) {
    Log(log_name, "Creating Backup");
    const dbtool::Answer a = m_link.Dump("SELECT * FROM " + Backquoted(table), backup);
    if (!a.ok()) {
        Log(log_name, "Backup failed.");
        return false;
    }
    // Zero rows still return true: an empty table holds no texts to keep, so the import may go on.
    Log(log_name, a.affected > 0 ? "Data backed up." : "Database is empty that's why Backup failed!");
    return true;
}

// Only the first line is examined, and its ending stands for the whole file. A file without any
// newline gives false.
bool LanguageTextImporter::EndsInCrLf(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int c, prev = 0;
    bool crlf = false;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            crlf = prev == '\r';
            break;
        }
        prev = c;
    }
    std::fclose(f);
    return crlf;
}

bool LanguageTextImporter::LoadIntoStaging(const std::string& path, const std::string& staging,
                                           const std::string& log_name) {
    Log(log_name, "Inserting Data into Table");
    // By default the server ends a line at LF alone, and the CR would then become part of the last
    // column. The doubled backslashes send the escapes as text for the server to interpret.
    const char* lines = EndsInCrLf(path) ? " LINES TERMINATED BY '\\r\\n'" : "";
    const dbtool::Answer a = m_link.LoadLocal("LOAD DATA LOCAL INFILE " + dbtool::Quote(path) + " INTO TABLE " +
                                                  Backquoted(staging) + lines + "  ignore 2 lines",
                                              path);
    // All three conditions are needed. A file with nothing after its header loads without an error
    // but with no rows, and a warning means that some value did not fit its column.
    if (a.ok() && a.affected > 0 && a.warnings == 0) return true;
    Log(log_name, "Insertion Failed");
    if (!a.ok()) {
        Log(log_name, a.error);
    } else if (a.warnings > 0) {
        // The file does not hold rows of the text table's form.
        const dbtool::Answer w = m_link.Run("SHOW WARNINGS LIMIT 1");
        // SHOW WARNINGS answers with level, code and message, so column 2, counted from zero, is
        // the message. It must directly follow the load, as another statement could replace the
        // warning list.
        Log(log_name, "The file is not in the text table's form: " + w.Text(0, 2));
    }
    return false;
}

// For the language "German" the names are tesktext_German, tesktext_German-new,
// tesktext_German-old and German.bak. They are built from m_language, which ReadHeader has to have
// checked before.
bool LanguageTextImporter::LoadTexts(const std::string& path) {
    const std::string table = "tesktext_" + m_language;
    const std::string staging = table + "-new";
    const std::string old = table + "-old";
    const std::string backup = dbtool::ProgramFile(m_language + ".bak");
    const std::string& log_name = table;

    const bool existed = TableExists(table);
    if (existed) {
        // Without a backup the import stops: the texts in use stay as they are.
        if (!BackUp(table, log_name, backup)) {
            Log(log_name, "Import stopped, the table is left as it was");
            return false;
        }
    } else {
        Log(log_name, "Creating Table");
        // The table in use must exist even for a new language, because the staging table is
        // created as its copy and the swap renames it away.
        if (!m_link.Run(Format(kCreateTextTable, table)).ok()) {
            Log(log_name, "Table Creation Failed");
            return false;
        }
        Log(log_name, "Table Created");
    }

    // The rows go into a new table beside the one in use; it replaces the
    // one in use in a single rename once every row is in, so readers see the
    // old texts or the new ones, never an empty or half-filled table.
    m_link.Run("DROP TABLE IF EXISTS " + Backquoted(staging) + ", " + Backquoted(old));
    // LIKE copies the columns and the index but no rows. The drop before it matters because CREATE
    // TABLE fails on a name left over from an interrupted run. If the creation fails, && keeps the
    // load from starting.
    bool ok = m_link.Run("CREATE TABLE " + Backquoted(staging) + " LIKE " + Backquoted(table)).ok() &&
              LoadIntoStaging(path, staging, log_name);
    if (ok) {
        // The pairs are carried out from left to right, so the name in use is free by the time the
        // staging table takes it. If one of them fails the server undoes the whole statement, and
        // the old texts stay in use.
        const dbtool::Answer swap = m_link.Run("RENAME TABLE " + Backquoted(table) + " TO " + Backquoted(old) + ", " +
                                               Backquoted(staging) + " TO " + Backquoted(table));
        if (!swap.ok()) {
            Log(log_name, "Insertion Failed");
            Log(log_name, swap.error);
            ok = false;
        } else {
            m_link.Run("DROP TABLE IF EXISTS " + Backquoted(old));
            Log(log_name, "Inserted Data into Table");
        }
    }
    // Runs after success and failure alike. After a swap the staging name is gone already, which
    // IF EXISTS allows for.
    m_link.Run("DROP TABLE IF EXISTS " + Backquoted(staging));
    if (!ok && existed) Log(log_name, "The texts of the table are kept");
    // The table in use is the old one or the complete new one: the backup
    // is not needed any more.
    if (existed) ::unlink(backup.c_str());
    return ok;
}

void LanguageTextImporter::WriteIniEntry() {
    // Sets a single key in the [language] section, such as Lan07=German,x, and replaces an earlier
    // value of that key.
    WritePrivateProfileString("language", m_iniKey.c_str(), m_iniValue.c_str(),
                              dbtool::ProgramFile("TESK.INI").c_str());
    Log("TESK.INI", "Writing to INI File");
}

// Failures here are only logged and ImportFile still returns true. The recorded version then stays
// as it was, so a later import of the same file loads it again.
void LanguageTextImporter::WriteVersionRow() {
    const std::string name = kLangVersionTable;
    bool created = false;
    bool has_row = false;
    if (TableExists(name)) {
        has_row = m_link.Run("SELECT * FROM tesktext_LangVersion WHERE szLangName = " + dbtool::Quote(m_language))
                      .ReturnsRow();
    } else {
        Log(name, "Creating Table");
        created = m_link.Run(kCreateVersionTable).ok();
        Log(name, created ? "Table Created" : "Table Creation Failed");
    }
    if (created || !has_row) {
        Log(name, "Writing to Table");
        const dbtool::Answer a = m_link.Run("insert into tesktext_LangVersion values (" + dbtool::Quote(m_language) +
                                            "," + dbtool::Quote(m_version) + ")");
        Log(name, a.ok() && a.affected > 0 ? "Writing to Table Completed" : "Writing to Table Failed");
        return;
    }
    Log(name, "Updating Version");
    const dbtool::Answer a = m_link.Run("update tesktext_LangVersion set szLangVersion = " + dbtool::Quote(m_version) +
                                        " where szLangName = " + dbtool::Quote(m_language));
    // MySQL by default counts only rows whose value really changes. That fits here, since
    // IsUpToDate lets a recorded language through only with a larger version number.
    Log(name, "Version " + m_version + (a.ok() && a.affected > 0 ? " Updated" : " Updation Failed"));
}

void LanguageTextImporter::Log(const std::string& name, const std::string& text) {
    // The file is opened for appending at the first message, and the heading is written once per
    // importer. If opening fails the message is dropped and the next call tries again.
    if (!m_log) {
        m_log = std::fopen(dbtool::ProgramFile("DBLog.txt").c_str(), "ab");
        if (!m_log) return;
        const std::string line(75, '_');
        std::fprintf(m_log, "\n%s\n Time\t\t\tDatabase/File \t\t\tStatus\n%s\n", line.c_str(), line.c_str());
    }
    const dbtool::Stamp t = dbtool::UtcStamp();
    // The time is in UTC and its parts are not padded with zeros, as in 7:4:9. Names shorter than
    // 30 characters are right-aligned; longer ones push the status column to the right.
    std::fprintf(m_log, "\n%d-%d-%d  %d:%d:%d\t %30s\t\t%s", t.day, t.month, t.year, t.hour, t.minute, t.second,
                 name.c_str(), text.c_str());
    // Flushed after each entry, so the log holds the steps so far even if the program ends in the
    // middle of an import.
    std::fflush(m_log);
}

void LanguageTextImporter::Message(const std::string& text, const char* caption) {
    // A message box waits for an answer, so a silent importer shows none; the log is written in
    // either case.
    if (m_silent) return;
    MessageBox(m_owner, text.c_str(), caption ? caption : "ZRMDBImport", MB_OK);
}
