// The exporter object: settings, text lookups, byte count, free space, the
// output file with its checksum header, and the selection read from the
// caller's tree.
#include "LogExporter.h"

#include <commctrl.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "ExportText.h"
#include "LogExportFile.h"
#include "SqlText.h"
#include "ZR32.h"
#include "zrplatform/paths.h"

using zrexport::Fmt;

namespace zrexport {

// ---- the output file ----

void ExportOutputFile::SetPath(const char* text, size_t maximum) {
    if (!text || !*text) return;
    path.assign(text, std::min(std::strlen(text), maximum));
    // Another file: the failure of an earlier one is not this one's.
    if (handle <= 0) error_ = 0;
}

// An open file is used as it is, whatever the mode. kWrite neither creates nor truncates: the file
// must exist, and writing starts at offset 0 over the old content. WriteHeader depends on this.
bool ExportOutputFile::Open(Mode mode) {
    if (handle > 0) return true;
    const std::string file = zrm::map_path(path);
    if (file.empty()) return false;
    const int flags = O_WRONLY | O_CLOEXEC | (mode == kCreate ? (O_CREAT | O_TRUNC) : 0);
    int fd = ::open(file.c_str(), flags, 0644);
    // The first failure may just mean a missing folder, so the folders are made and the open is
    // tried once more. Only the second failure is kept in error_.
    if (fd < 0) {
        CreateDirectories(path.c_str());
        fd = ::open(zrm::map_path(path).c_str(), flags, 0644);
    }
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    handle = fd;
    return true;
}

// write may take fewer bytes than it was given, so the loop advances by what was taken. A call
// interrupted by a signal is repeated and doesn't count as an error.
bool ExportOutputFile::WriteAll(const char* data, size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(handle, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Text waiting from Append goes out first, otherwise it would land behind this newer text. Returns
// the number of bytes of this text alone, or -1.
int64_t ExportOutputFile::Write(const std::string& text, Mode mode) {
    if (!Open(mode)) return -1;
    if (!Flush()) return -1;
    return WriteAll(text.data(), text.size()) ? static_cast<int64_t>(text.size()) : -1;
}

bool ExportOutputFile::Append(const char* data, size_t len) {
    if (error_ != 0) return false;
    buffer_.append(data, len);
    return true;
}

// With the file closed, the flush opens it with kWrite, so it has to exist by then. After a failed
// write the buffer is dropped as well; error_ makes the later calls fail, so no gap is followed by
// more text.
bool ExportOutputFile::Flush() {
    if (buffer_.empty()) return error_ == 0;
    if (error_ != 0 || (handle <= 0 && !Open(kWrite))) return false;
    const bool ok = WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

// Makes each folder that ends before a separator, skipping the first separator as the one behind
// the drive. For "C:\A\B\f.txt" it makes "C:\A" and "C:\A\B"; the file name has no separator after
// it and is not touched. The result is 1 if at least one folder was new.
int ExportOutputFile::CreateDirectories(const char* p) {
    if (!p) return 0;
    const std::string s = p;
    int made = 0;
    bool first = true;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' && s[i] != '/') continue;
        if (first) {
            first = false;
            continue;
        }
        const std::string dir = s.substr(0, i);
        if (dir.empty() || dir.back() == ':') continue;
        if (CreateDirectory(dir.c_str(), nullptr)) made = 1;
    }
    return made;
}

void ExportOutputFile::Close() {
    if (handle > 0) {
        Flush();
        // close can report a write error that came late. It is kept unless an earlier error is
        // already there, and it outlives Close so that the caller can still ask for it; SetPath
        // clears it.
        if (::close(handle) != 0 && error_ == 0) error_ = errno;
    }
    handle = 0;
    buffer_.clear();
}

bool ExportOutputFile::Exists() const {
    const int fd = ::open(zrm::map_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The temporary file is made with the first text that isn't empty, so an unused spool costs
// nothing. One failure sticks until Reset, since a spool with a hole in it must not be copied.
bool SpoolFile::Add(const std::string& text) {
    if (failed_) return false;
    if (text.empty()) return true;
    if (!file_) {
        file_ = std::tmpfile();
        if (!file_) {
            failed_ = true;
            return false;
        }
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
        return false;
    }
    size_ += text.size();
    return true;
}

bool SpoolFile::CopyTo(ExportOutputFile& out) {
    if (failed_) return false;
    if (!file_) return true;
    // A C stream that was written needs a flush or a seek before it may be read; the seek also
    // goes back to the start of the spooled text.
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
    std::string chunk(1 << 16, '\0');
    for (;;) {
        const size_t n = std::fread(chunk.data(), 1, chunk.size(), file_);
        if (n > 0) {
            chunk.resize(n);
            if (out.Write(chunk, ExportOutputFile::kWrite) < 0) return false;
            // The chunk was cut to the bytes read and needs its full size again, as the next fread
            // takes its length from it.
            chunk.resize(1 << 16);
        }
        // A short read is either the end of the spool or a read error; ferror tells them apart.
        if (n < 1 << 16) return std::ferror(file_) == 0;
    }
}

void SpoolFile::Reset() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
    failed_ = false;
}

}  // namespace zrexport

// ---- construction and settings ----

namespace {

std::string TeskIni() { return std::string(TeskIniFile()); }

// Returns the first line of the language file, cut to 49 characters. An empty result makes
// LookupText go straight to the string resources.
std::string ReadLanguage() {
    char dir[260] = {};
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir, TeskIni().c_str());
    std::ifstream in(zrm::map_path(std::string(dir) + "\\CurrentLanguage.dat"), std::ios::binary);
    if (!in) return std::string();
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() > 49) line.resize(49);
    return line;
}

}  // namespace

CLogExporter::CLogExporter() {
    // Room for one character and its terminator: a longer setting is cut to its first character.
    char buf[2];
    GetProfileString("intl", "sList", ",", buf, sizeof buf);
    listSeparator[0] = buf[0];
    listSeparator[1] = 0;
    GetProfileString("intl", "sDecimal", ".", buf, sizeof buf);
    decimalSeparator[0] = buf[0];
    decimalSeparator[1] = 0;
    const int dec = static_cast<int>(GetPrivateProfileInt("HISTVIEW", "ExpDecimal", 1, TeskIni().c_str()));
    // Settings outside 1 to 3 are pulled to the nearer end, so 0 becomes 1 and 7 becomes 3.
    expDecimals = static_cast<int16_t>(std::clamp(dec, 1, 3));
    byteCount = 0;
    language = ReadLanguage();
}

CLogExporter::~CLogExporter() {
    ClearGroups();
    groupKeys.clear();
    selectedLogIds.clear();
    groupNumbers.clear();
    textDb.FreeResult();
}

// ---- byte count ----

void CLogExporter::CountBytes(int32_t count, int mode) {
    if ((mode != 0 && mode != 1) || count <= 0) return;
    byteCount += count;
    if (!progressWindow) return;
    // The count is shown when its kilobyte figure changed, every 50 ms and
    // at each 64 KiB: a line-by-line repaint of another thread's window
    // would cost more than the export itself.
    const uint32_t kb = static_cast<uint32_t>(byteCount) / 1024u;
    const uint32_t now = GetTickCount();
    if (kb == lastShownKb) return;
    // 0xFFFFFFFF means that nothing was shown yet. The unsigned difference stays right when the
    // tick count wraps. Going from 127 to 128 KB is shown at once even within 50 ms, because 127 /
    // 64 is 1 and 128 / 64 is 2.
    if (lastShownKb != 0xFFFFFFFFu && now - lastShownTick < 50 && kb / 64 == lastShownKb / 64) return;
    lastShownKb = kb;
    lastShownTick = now;
    SetDlgItemText(progressWindow, 504, Fmt("%ld", long(kb)).c_str());
    if (mode == 0) {
        ShowWindow(progressWindow, SW_SHOWNORMAL);
        UpdateWindow(progressWindow);
    }
}

// Shows the figure without the 50 ms limit, so that bytes held back by CountBytes still appear at
// the end.
void CLogExporter::ShowCount() {
    if (!progressWindow) return;
    const uint32_t kb = static_cast<uint32_t>(byteCount) / 1024u;
    if (kb == lastShownKb) return;
    lastShownKb = kb;
    SetDlgItemText(progressWindow, 504, Fmt("%ld", long(kb)).c_str());
}

// ---- texts ----

void CLogExporter::LookupText(int id, char* destination, int maximum) {
    if (!destination || maximum <= 0) return;
    destination[0] = 0;
    char cls[64] = {};
    if (mainWindow) GetClassName(mainWindow, cls, sizeof cls);
    std::string task(cls);
    // The statement looks for the main window's class name in upper case, with at most eight
    // characters, as szTaskName.
    if (task.size() > 8) task.resize(8);
    for (char& c : task) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The table's name comes from a file: only a plain name may stand in the statement.
    const std::string table = "TESKTEXT_" + language;
    bool found = false;
    if (!language.empty() && !CMySQLDirect::TableIdentifier(table).empty()) {
        const std::string sql = Fmt(
            "SELECT %s FROM \t\t\t\t\t\t  %s WHERE szTaskName = '%s' AND iTextType = %d AND iIndex = %d AND iSubIndex = %d ",
            "szText", table.c_str(), zrsql::EscapeText(task).c_str(), 3, id, 0);
        if (textDb.Execute(sql, 0) == 0) {
            if (zrsql::Row row = textDb.FetchRow()) {
                const char* text = row[0] ? row[0] : "";
                // strncpy writes no terminator when it cuts the text, hence the line after it. A
                // row whose text is NULL still counts as found and gives an empty string instead
                // of the resource.
                std::strncpy(destination, text, static_cast<size_t>(maximum - 1));
                destination[maximum - 1] = 0;
                found = true;
            }
        }
        textDb.FreeResult();
    }
    if (!found) {
        if (LoadString(callerInstance, static_cast<UINT>(id), destination, maximum) <= 0) destination[0] = 0;
    }
}

std::string CLogExporter::LookupText(int id, int maximum) {
    // At least one byte is reserved, so data() is a real buffer even for a maximum of 0. The copy
    // on return drops the unused rest behind the terminator.
    std::string buf(static_cast<size_t>(std::max(maximum, 1)), '\0');
    LookupText(id, buf.data(), maximum);
    return std::string(buf.c_str());
}

// ---- free space, checksum and header ----

uint64_t CLogExporter::FreeSpace(const char* path) {
    // Returns the free bytes on the volume of the path. UINT64_MAX stands for unknown, so that a
    // comparison with the needed size doesn't stop an export for lack of an answer.
    if (!path || !*path) return UINT64_MAX;
    std::string target;
    if (path[0] && path[1] == ':') {
        target = zrm::map_path(std::string(path, 2) + "\\");
    } else {
        target = zrm::map_path(path);
    }
    // The nearest folder that exists (the file itself may not yet).
    struct statvfs st {};
    // Goes up one folder at a time: "/data/a/b.txt", then "/data/a", "/data" and "/". A name
    // without a slash is looked up in the current folder. The factors are widened before they are
    // multiplied, so large volumes don't overflow.
    while (!target.empty()) {
        if (::statvfs(target.c_str(), &st) == 0) return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
        const size_t slash = target.find_last_of('/');
        if (slash == std::string::npos) {
            target = ".";
            if (::statvfs(target.c_str(), &st) == 0) return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
            break;
        }
        target = slash == 0 ? "/" : target.substr(0, slash);
        if (target == "/") {
            if (::statvfs("/", &st) == 0) return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
            break;
        }
    }
    return UINT64_MAX;  // not known: the writes themselves tell
}

// Reads the file through a handle of its own, so text still buffered in outputFile isn't in the
// sum; flush or close first. A file that can't be opened gives 0.
int32_t CLogExporter::ComputeChecksum() {
    zrlogfile::Reader file;
    if (file.Open(outputFile.GetPath()) != zrlogfile::Reader::kOpened) return 0;
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const uint32_t sum = file.Sum();
    SetCursor(old);
    return static_cast<int32_t>(sum);
}

bool CLogExporter::WriteHeader(unsigned kind, int32_t checksum) {
    // Closing flushes the buffered text and makes the next Write reopen the file at offset 0,
    // where the header replaces the old one and the data behind it stays. Without it the header
    // would land at the current end of writing.
    outputFile.Close();
    const bool ok = outputFile.Write(zrlogfile::FormatHeader(kind, checksum), zrexport::ExportOutputFile::kWrite) ==
                    static_cast<int64_t>(zrlogfile::kHeaderChars);
    outputFile.Close();
    return ok;
}

int CLogExporter::LogFamily(int index) { return index == 2 ? 2 : (index == 0 ? 0 : 1); }

unsigned CLogExporter::HeaderKind() {
    const int db = static_cast<int>(GetPrivateProfileInt("HISTVIEW", "DbSelect", 0, TeskIni().c_str()));
    // This has to be tested first: LogFamily(2) isn't 0 either and would give kSecondGeneration.
    if (db == 2) return zrlogfile::kSystemManager;
    return LogFamily(db) != 0 ? zrlogfile::kSecondGeneration : zrlogfile::kFirstGeneration;
}

// ---- the selection ----

int32_t CLogExporter::LogIdOf(std::string& text) {
    // Splits an entry such as "Boiler{12}": the text is cut to "Boiler" and 12 is returned.
    // Without a brace the text stays whole and the result is -1.
    const size_t brace = text.find('{');
    if (brace == std::string::npos) return -1;
    const int32_t id = static_cast<int32_t>(std::strtol(text.c_str() + brace + 1, nullptr, 10));
    text.resize(brace);
    return id;
}

uint32_t CLogExporter::UnitAddressOf(const char* text) {
    const size_t len = text ? std::strlen(text) : 0;
    auto at = [&](size_t pos) -> uint32_t { return pos < len ? uint32_t(std::strtoul(text + pos, nullptr, 10)) : 0; };
    // Only a number that stands at its position counts.
    auto num = [&](size_t pos) -> uint32_t {
        return pos < len && std::isdigit(static_cast<unsigned char>(text[pos])) ? at(pos) : 0;
    };
    return (num(0) << 26) | (num(3) << 18) | (num(7) << 10) | num(11);
}

// Takes ownership of the group. A number already in use gets the new group and the old one is
// destroyed, so pointers from Group to it become invalid.
void CLogExporter::AddGroup(int32_t number, CLogQueryGroup* group) {
    if (!group) return;
    std::unique_ptr<CLogQueryGroup> owned(group);
    groups[number] = std::move(owned);
    groupCount = static_cast<int32_t>(groups.size());
}

// Returns 1 even when there was no group of this number.
int32_t CLogExporter::RemoveGroup(int32_t number) {
    groups.erase(number);
    groupCount = static_cast<int32_t>(groups.size());
    return 1;
}

void CLogExporter::ClearGroups() {
    groups.clear();
    groupCount = 0;
}

// A snapshot of the numbers; groups added or removed later don't change it.
void CLogExporter::CollectGroupKeys() {
    groupKeys.clear();
    for (const auto& [key, group] : groups) groupKeys.push_back(key);
}

CLogQueryGroup* CLogExporter::Group(int32_t number) const {
    auto it = groups.find(number);
    return it == groups.end() ? nullptr : it->second.get();
}

namespace {

struct TreeEntry {
    std::string text;
    uint32_t data = 0;
    int stateImage = 0;
};

HTREEITEM TreeNext(HWND tree, HTREEITEM item, UINT code) {
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

bool TreeRead(HWND tree, HTREEITEM item, TreeEntry& out) {
    char buf[81] = {};
    TVITEM it{};
    it.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_HANDLE;
    it.hItem = item;
    it.stateMask = TVIS_STATEIMAGEMASK;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    if (!SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it))) return false;
    buf[80] = 0;
    // The control may point pszText at its own text instead of filling buf, so the text is read
    // through the pointer.
    out.text = it.pszText ? it.pszText : "";
    if (out.text.size() > 80) out.text.resize(80);
    out.data = static_cast<uint32_t>(it.lParam);
    // The state image index sits in bits 12 to 15 of the state: 0x2000 gives 2.
    out.stateImage = static_cast<int>((it.state & TVIS_STATEIMAGEMASK) >> 12);
    return true;
}

}  // namespace

// Walks the tree in three levels, unit, log and column, and builds one group per unit, one query
// per log and one CLogColumn per chosen entry. Objects stay in unique_ptrs until their new owner
// takes them, so what ends up empty is freed by itself.
void CLogExporter::ReadSelection(HWND tree, int) {
    const int family = LogFamily(static_cast<int>(GetPrivateProfileInt("HISTVIEW", "DbSelect", 0, TeskIni().c_str())));
    if (!tree) return;
    int32_t groupCounter = 0;
    for (HTREEITEM unit = TreeNext(tree, nullptr, TVGN_ROOT); unit; unit = TreeNext(tree, unit, TVGN_NEXT)) {
        TreeEntry u;
        if (!TreeRead(tree, unit, u)) continue;
        int32_t logCounter = 0;
        HTREEITEM log = TreeNext(tree, unit, TVGN_CHILD);
        if (!log) continue;
        auto group = std::make_unique<CLogQueryGroup>();
        // The number is used up even if the group stays empty and is dropped below, so group
        // numbers can have gaps.
        ++groupCounter;
        for (; log; log = TreeNext(tree, log, TVGN_NEXT)) {
            TreeEntry l;
            if (!TreeRead(tree, log, l)) continue;
            const int logType = static_cast<int>((l.data >> 8) & 0xFF);
            const bool tildeLog = !l.text.empty() && l.text[0] == '~';
            std::string logText = l.text;
            const int32_t logId = LogIdOf(logText);
            std::unique_ptr<CLogQuery> query;
            int32_t columnCounter = 0;
            uint32_t lastAddress = 0;
            for (HTREEITEM col = TreeNext(tree, log, TVGN_CHILD); col; col = TreeNext(tree, col, TVGN_NEXT)) {
                TreeEntry c;
                // State image 1 is the empty check box. Skipping before the counter moves keeps
                // the column numbers at 1, 2, 3 without gaps, as the loops in CLogQuery need.
                if (!TreeRead(tree, col, c) || c.stateImage == 1) continue;
                ++columnCounter;
                auto column = std::make_unique<CLogColumn>();
                const uint32_t address = family == 0 ? 0 : UnitAddressOf(u.text.c_str());
                column->SetVirtualAddress(address);
                column->SetLogType(tildeLog ? 0 : 1);
                column->SetLogId(static_cast<uint32_t>(logId));
                // Here the number follows the tilde, and the log type set above from the log's own
                // text is overruled.
                if (family == 2 && !c.text.empty() && c.text[0] == '~') {
                    column->SetParNo(static_cast<int32_t>(std::strtol(c.text.c_str() + 1, nullptr, 10)));
                    column->SetLogType(0);
                } else if (family != 0) {
                    column->SetParNo(static_cast<int32_t>(std::strtol(c.text.c_str(), nullptr, 10)));
                } else {
                    // Family 0 packs its numbers into the item data: 0x03020500 gives block type
                    // 3, block number 2 and parameter number 5.
                    column->SetParNo(static_cast<int32_t>((c.data >> 8) & 0xFF));
                }
                if (family == 0) {
                    column->SetZRASysAdr(logType < 2 ? "255:255" : u.text.substr(0, 7).c_str());
                    // substr throws when its start lies behind the end of the text, hence the
                    // length test.
                    column->SetZRCSysAdr(c.text.size() > 4 ? c.text.substr(4, 7).c_str() : "");
                    column->SetBlockType(static_cast<int32_t>((c.data >> 24) & 0xFF));
                    column->SetBlockNo(static_cast<int32_t>((c.data >> 16) & 0xFF));
                }
                // The query is made with the first chosen column, so a log without one takes no
                // number and adds nothing to the group.
                if (!query) {
                    query = std::make_unique<CLogQuery>();
                    ++logCounter;
                    if (family == 0) query->SetLogType(static_cast<int16_t>(logType));
                }
                lastAddress = address;
                query->AddColumn(columnCounter, column.release());
            }
            if (query && columnCounter > 0) {
                query->SetLogId(logId);
                query->SetVirtualAddress(lastAddress);
                selectedLogIds.insert(logId);
                group->Add(logCounter, query.release());
            }
        }
        if (group->GetCount() > 0) {
            AddGroup(groupCounter, group.release());
            groupNumbers.insert(groupCounter);
        }
    }
}
