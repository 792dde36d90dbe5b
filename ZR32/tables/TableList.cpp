#include "TableList.h"

#include <strings.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "ZR32.h"
#include "zrplatform/profile.h"

namespace zrtab {

namespace {

constexpr const char kSection[] = "TableInfo";
constexpr const char kDefault[] = "0";

// The whole value, however long the list has grown.
std::string ReadValue(const std::string& path, const std::string& key) {
    std::string buf(4096, '\0');
    for (;;) {
        DWORD n = GetPrivateProfileString(kSection, key.c_str(), kDefault, buf.data(),
                                          static_cast<DWORD>(buf.size()), path.c_str());
        if (n + 1 < buf.size()) return buf.substr(0, n);
        buf.assign(buf.size() * 2, '\0');
    }
}

// What identifies one version of a file: it is replaced by rename on every
// write, so a new version has a new inode.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size,
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The list last read per file and key, so that a class that checks its
// table on every insert reads the file only when it changed.
struct CachedList {
    FileStamp stamp;
    std::string text;
};
std::mutex g_cacheMutex;
std::map<std::pair<std::string, std::string>, CachedList> g_cache;

// Calls `use` with the list as stored now, under the cache's lock.
template <class Use>
auto WithCurrentText(const std::string& path, const std::string& key, Use use) {
    std::optional<FileStamp> stamp = StampOf(path);
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto id = std::make_pair(path, key);
    if (stamp) {
        if (auto it = g_cache.find(id); it != g_cache.end() && it->second.stamp == *stamp) {
            return use(std::string_view(it->second.text));
        }
    }
    std::string text = ReadValue(path, key);
    // Stamped before the read: a write in between only makes the next call read again.
    if (stamp) {
        CachedList& kept = g_cache[id];
        kept = CachedList{*stamp, std::move(text)};
        return use(std::string_view(kept.text));
    }
    g_cache.erase(id);
    return use(std::string_view(text));
}

std::string CurrentText(const std::string& path, const std::string& key) {
    return WithCurrentText(path, key, [](std::string_view text) { return std::string(text); });
}

}  // namespace

std::string TableList::IniPath() { return GetINIFullPath("DATABASE.INI"); }

// Calls `take` with each item of the list where it stands, until it answers
// true; answers whether one did.
template <class Take>
static bool EachItem(std::string_view text, Take take) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = text.substr(start, end - start);
        // The default the list was first read with sticks to the first name.
        if (start == 0 && !item.empty() && item.front() == '0') item.remove_prefix(1);
        if (take(item)) return true;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> TableList::Parse(std::string_view text) {
    std::vector<std::string> names;
    EachItem(text, [&](std::string_view item) {
        if (!item.empty()) names.emplace_back(item);
        return false;
    });
    return names;
}

bool TableList::Lists(std::string_view text, std::string_view table) {
    if (table.empty()) return false;
    return EachItem(text, [&](std::string_view item) {
        return item.size() == table.size() && strncasecmp(item.data(), table.data(), item.size()) == 0;
    });
}

std::string TableList::Text() const { return CurrentText(IniPath(), m_key); }

std::vector<std::string> TableList::Names() const { return Parse(Text()); }

bool TableList::Contains(std::string_view table) const {
    return WithCurrentText(IniPath(), m_key, [&](std::string_view text) { return Lists(text, table); });
}

short TableList::Ensure(std::string_view table, const std::function<short()>& create) const {
    const std::string path = IniPath();
    if (WithCurrentText(path, m_key, [&](std::string_view text) { return Lists(text, table); })) return 0;
    std::optional<short> status;
    DWORD rc = zrm::UpdatePrivateProfileString(
        kSection, m_key.c_str(), kDefault, path.c_str(),
        [&](const std::string& current) -> std::optional<std::string> {
            // Another program may have made and listed it meanwhile.
            if (Lists(current, table)) {
                status = 0;
                return std::nullopt;
            }
            status = create();
            if (*status != 0) return std::nullopt;
            return current + std::string(table) + ",";
        });
    if (!status) {
        // No lock on the list: the table is made all the same, and listed later.
        ZRTrace("\n Table list %s of %s could not be locked (%u)\n", m_key.c_str(), path.c_str(),
                static_cast<unsigned>(rc));
        return create();
    }
    if (rc != ERROR_SUCCESS) {
        ZRTrace("\n Table list %s of %s could not be written (%u)\n", m_key.c_str(), path.c_str(),
                static_cast<unsigned>(rc));
    }
    return *status;
}

bool IsPlainTableName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace zrtab
