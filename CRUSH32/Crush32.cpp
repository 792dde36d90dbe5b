// The archive packer on libzip.
#include "Crush32.h"

#include <fnmatch.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "zrplatform/paths.h"

namespace {

// The largest member unpacked, the most unpacked of one archive, and the
// most members.
constexpr zip_uint64_t kMaxMember = 256ull * 1024 * 1024;
// Four members of exactly 256 MB just fit; one more byte in a fifth is too much.
constexpr zip_uint64_t kMaxTotal = 1024ull * 1024 * 1024;
constexpr zip_int64_t kMaxMembers = 20000;

// One queued extraction: members whose name matches the pattern go to the folder.
struct Extraction {
    std::string pattern, folder;
};

// The whole session of the library, shared by all callers in the process. "started" lets an
// archive be opened, "open" lets work be queued and run; the archive path is kept as the caller
// gave it and mapped only when used.
struct State {
    bool started = false;
    bool open = false;
    std::string archive;
    CrushCallback callback = nullptr;
    std::vector<std::string> additions;
    std::vector<Extraction> extractions;
};

// Held through a whole run, callbacks included. Being recursive, it lets a callback call the
// library again on the same thread without locking itself out.
std::recursive_mutex g_lock;
State g_state;

bool Matches(const std::string& pattern, const char* name) {
    // FNM_PERIOD keeps a leading "*" or "?" from matching a name that begins with a dot; such a
    // file needs the dot in the pattern.
    return fnmatch(pattern.c_str(), name, FNM_CASEFOLD | FNM_PERIOD) == 0;
}

// Does nothing without a callback. Longer names are cut to the record's fields, and the callback's
// answer is not looked at, so it cannot stop a run. The record lives only for the call.
void Report(const std::string& name, const std::string& full, long size, int code) {
    if (!g_state.callback) return;
    CrushFileRecord r{};
    std::snprintf(r.szFileName, sizeof r.szFileName, "%s", name.c_str());
    std::snprintf(r.szFullPath, sizeof r.szFullPath, "%s", full.c_str());
    r.lSize = size;
    g_state.callback(&r, code, 0);
}

// Splits "<folder>\<pattern>" at its last separator.
void SplitPattern(const std::string& path, std::string& folder, std::string& pattern) {
    const size_t at = path.find_last_of("\\/");
    // "C:\pics\*.bmp" gives the folder "C:\pics\" and the pattern "*.bmp"; a bare "*.bmp" means
    // the current folder.
    folder = at == std::string::npos ? std::string(".") : path.substr(0, at + 1);
    pattern = at == std::string::npos ? path : path.substr(at + 1);
}

// Collects all files first and opens the archive afterwards, so a name refused on the way leaves
// an existing archive as it was.
int Pack() {
    struct File {
        std::string name, path;
        long size;
    };
    std::vector<File> files;
    for (const std::string& add : g_state.additions) {
        std::string folder, pattern;
        SplitPattern(add, folder, pattern);
        std::error_code ec;
        const std::filesystem::path dir = zrm::map_path(folder);
        std::vector<File> found;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            if (!e.is_regular_file(ec)) continue;
            const std::string name = e.path().filename().string();
            if (!CrushMemberNameIsFlat(name.c_str())) return kCrushBadMember;
            if (!Matches(pattern, name.c_str())) continue;
            bool twice = false;
            // Member names are unique without regard to case: if two queued folders hold "A.bmp"
            // and "a.BMP", the one queued first is packed.
            for (const File& f : files) twice = twice || zrm::equal_nocase(f.name, name);
            if (!twice) found.push_back({name, e.path().string(), static_cast<long>(e.file_size(ec))});
        }
        // Directory order is arbitrary, so each pattern's files are sorted by name; the patterns
        // themselves keep the order in which they were queued.
        std::sort(found.begin(), found.end(), [](const File& a, const File& b) { return a.name < b.name; });
        files.insert(files.end(), found.begin(), found.end());
    }
    const std::string target = zrm::map_path(g_state.archive);
    int error = 0;
    // Truncating drops the members of an existing archive: a run with additions replaces it and
    // does not extend it.
    zip_t* z = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return kCrushFailed;
    for (const File& f : files) {
        Report(f.name, f.path, f.size, kCrushPack);
        // Only names the file, from its start to its end (-1). The data is read in zip_close, so
        // the files must still be there then.
        zip_source_t* src = zip_source_file(z, f.path.c_str(), 0, -1);
        if (!src || zip_file_add(z, f.name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // A source belongs to the archive once it has been added; only after a failed add is
            // it still ours to free.
            if (src) zip_source_free(src);
            zip_discard(z);
            return kCrushFailed;
        }
    }
    Report("", target, 0, kCrushCopy);
    if (zip_close(z) != 0) {
        // A failed close leaves the handle allocated, so it has to be discarded here.
        zip_discard(z);
        return kCrushFailed;
    }
    return kCrushOk;
}

// Unpacks into a ".part" file and renames it when complete, so the final name never shows a
// half-written member. It succeeds only if exactly the stated size came out: 100000 bytes arrive
// as 65536, then 34464, then 0 for the end.
bool WriteMember(zip_t* z, zip_uint64_t index, zip_uint64_t size, const std::filesystem::path& to) {
    zip_file_t* in = zip_fopen_index(z, index, 0);
    if (!in) return false;
    const std::filesystem::path part = to.string() + ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    std::vector<char> buf(64 * 1024);
    zip_uint64_t done = 0;
    bool ok = static_cast<bool>(out);
    while (ok) {
        const zip_int64_t n = zip_fread(in, buf.data(), buf.size());
        if (n < 0) ok = false;
        if (n <= 0) break;
        done += static_cast<zip_uint64_t>(n);
        // Counted before writing, so a member that unpacks to more than its stated size is stopped
        // before the excess reaches the disk.
        ok = done <= size && static_cast<bool>(out.write(buf.data(), n));
    }
    zip_fclose(in);
    out.close();
    std::error_code ec;
    // The stream is tested again after closing, since the last buffered bytes may fail only then.
    if (!ok || done != size || !out) {
        std::filesystem::remove(part, ec);
        return false;
    }
    std::filesystem::rename(part, to, ec);
    return !ec;
}

int Unpack() {
    int error = 0;
    zip_t* z = zip_open(zrm::map_path(g_state.archive).c_str(), ZIP_RDONLY, &error);
    if (!z) return kCrushFailed;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    if (n > kMaxMembers) {
        zip_discard(z);
        return kCrushTooLarge;
    }
    // Every name and size is checked before anything is written. A member
    // writes no more than its size says (WriteMember), so the sizes bound
    // what the archive puts on the disk.
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        const bool flat = name && CrushMemberNameIsFlat(name);
        zip_stat_t st;
        const bool sized = flat && zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
                           (st.valid & ZIP_STAT_SIZE);
        // Each size is capped just above the member limit before it is added, so a huge stated
        // size cannot wrap the sum around.
        if (sized) total += std::min(st.size, kMaxMember + 1);
        if (!sized || st.size > kMaxMember || total > kMaxTotal) {
            // The name belongs to the archive: the answer is taken before it is let go.
            const int rc = name && !flat ? kCrushBadMember : sized ? kCrushTooLarge : kCrushFailed;
            zip_discard(z);
            return rc;
        }
    }
    int rc = kCrushOk;
    // Uses the handle the checks were made on. The first failure ends the loop; members already
    // written stay.
    for (zip_int64_t i = 0; i < n && rc == kCrushOk; ++i) {
        const std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        const Extraction* to = nullptr;
        for (const Extraction& x : g_state.extractions)
            if (!to && Matches(x.pattern, name.c_str())) to = &x;
        // A member that no queued pattern matches is skipped and is no error.
        if (!to) continue;
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        const std::filesystem::path dir = zrm::map_path(to->folder);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // Joining stays inside the folder because the name was found flat; an absolute name would
        // replace the folder altogether.
        const std::filesystem::path file = dir / name;
        Report(name, file.string(), static_cast<long>(st.size), kCrushUnpack);
        if (!WriteMember(z, static_cast<zip_uint64_t>(i), st.size, file)) rc = kCrushFailed;
    }
    zip_discard(z);
    return rc;
}

}  // namespace

extern "C" {

// Two dots are refused anywhere, so "a..b" fails as well as "..". Control characters are refused
// too.
int CrushMemberNameIsFlat(const char* name) {
    if (!name || !*name || std::strstr(name, "..")) return 0;
    for (const char* p = name; *p; ++p) {
        // As a signed char, the bytes of UTF-8 letters above 0x7F would be negative and pass for
        // control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '/' || c == '\\' || c == ':') return 0;
    }
    return 1;
}

// Resets everything, including a callback set earlier, so the callback has to be set after this.
int CrushStart(void) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    g_state = State{};
    g_state.started = true;
    return 0;
}

int CrushSetTempFolder(const char*) {
    // libzip writes beside the archive and renames it into place.
    return g_state.started ? 0 : 1;
}

// Only notes the path; the file is first touched by CrushRun. Queues left from before are dropped,
// the callback stays.
int CrushOpenArchive(const char* path, int) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    if (!g_state.started || !path || !*path) return 1;
    g_state.open = true;
    g_state.archive = path;
    g_state.additions.clear();
    g_state.extractions.clear();
    return 0;
}

int CrushSetCallback(int, CrushCallback callback) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    g_state.callback = callback;
    return 0;
}

int CrushAddFiles(const char* pattern) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    if (!g_state.open || !pattern) return 1;
    g_state.additions.emplace_back(pattern);
    return 0;
}

int CrushExtractFiles(const char* pattern, const char* folder) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    if (!g_state.open || !pattern || !folder) return 1;
    g_state.extractions.push_back({pattern, folder});
    return 0;
}

// Packs before it unpacks, and unpacks only if packing succeeded. The queues are emptied whatever
// the result, while the archive stays open for another round.
int CrushRun(void) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    if (!g_state.open) return kCrushFailed;
    int rc = kCrushOk;
    if (!g_state.additions.empty()) rc = Pack();
    if (rc == kCrushOk && !g_state.extractions.empty()) rc = Unpack();
    g_state.additions.clear();
    g_state.extractions.clear();
    return rc;
}

// Runs nothing: work still queued is not carried out. The session stays started, so another
// archive can be opened.
int CrushCloseArchive(void) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    g_state.open = false;
    g_state.archive.clear();
    return 0;
}

int CrushEnd(void) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    g_state = State{};
    return 0;
}

// The pointer has lost its type, so the caller must cast it back to the exact signature of that
// ordinal's function.
void* Crush32Ordinal(int ordinal) {
    switch (ordinal) {
    case 1: return reinterpret_cast<void*>(&CrushAddFiles);
    case 10: return reinterpret_cast<void*>(&CrushEnd);
    case 11: return reinterpret_cast<void*>(&CrushCloseArchive);
    case 18: return reinterpret_cast<void*>(&CrushExtractFiles);
    case 24: return reinterpret_cast<void*>(&CrushStart);
    case 30: return reinterpret_cast<void*>(&CrushOpenArchive);
    case 32: return reinterpret_cast<void*>(&CrushRun);
    case 37: return reinterpret_cast<void*>(&CrushSetCallback);
    case 41: return reinterpret_cast<void*>(&CrushSetTempFolder);
    default: return nullptr;
    }
}

}  // extern "C"
