#include "ini_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "../paths/fileio.h"
#include "zrplatform/paths.h"

namespace zrm::ini {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

bool has_line_end(std::string_view line) {
    return !line.empty() && (line.back() == '\n' || line.back() == '\r');
}

std::string_view without_line_end(std::string_view line) {
    std::string_view s = line;
    if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return s;
}

std::string_view line_end_of(std::string_view line) { return line.substr(without_line_end(line).size()); }

const char kCrlf[] = "\r\n";

}  // namespace

Doc::Doc(std::string owned) {
    std::string_view text = store_.emplace_back(std::move(owned));
    // Lines end in LF, CRLF or a lone CR.
    size_t i = 0;
    while (i < text.size()) {
        size_t lf = text.find('\n', i);
        size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        size_t cr = text.substr(0, end).find('\r', i);
        if (cr != std::string_view::npos && cr + 1 < end && !(cr + 2 == end && lf != std::string_view::npos)) end = cr + 1;
        lines_.push_back(text.substr(i, end - i));
        i = end;
    }
}

std::string_view Doc::keep(std::string line) { return store_.emplace_back(std::move(line)); }

std::string Doc::text() const {
    std::string out;
    size_t n = 0;
    for (auto l : lines_) n += l.size();
    out.reserve(n);
    for (const auto& l : lines_) out += l;
    return out;
}

Doc::Parsed Doc::parse(std::string_view line) {
    std::string_view s = trim(without_line_end(line));
    if (s.empty()) return {Kind::Blank, {}, {}, s};
    if (s.front() == ';') return {Kind::Comment, {}, {}, s};
    if (s.front() == '[') {
        std::string_view name = s.substr(1);
        if (auto close = name.find(']'); close != std::string_view::npos) name = name.substr(0, close);
        return {Kind::Section, trim(name), {}, s};
    }
    auto eq = s.find('=');
    if (eq == std::string_view::npos) return {Kind::Other, {}, {}, s};
    return {Kind::Entry, trim(s.substr(0, eq)), trim(s.substr(eq + 1)), s};
}

std::vector<std::pair<size_t, size_t>> Doc::ranges(std::string_view section) const {
    std::vector<std::pair<size_t, size_t>> out;
    bool open = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        Parsed p = parse(lines_[i]);
        if (p.kind != Kind::Section) continue;
        if (open) {
            out.back().second = i;
            open = false;
        }
        if (equal_nocase(p.name, section)) {
            out.emplace_back(i + 1, lines_.size());
            open = true;
        }
    }
    return out;
}

bool Doc::has_section(std::string_view section) const { return !ranges(section).empty(); }

std::optional<std::string> Doc::value(std::string_view section, std::string_view key) const {
    for (auto [b, e] : ranges(section)) {
        for (size_t i = b; i < e; ++i) {
            Parsed p = parse(lines_[i]);
            if (p.kind == Kind::Entry && equal_nocase(p.name, key)) return std::string(p.value);
        }
    }
    return std::nullopt;
}

std::vector<std::string> Doc::keys(std::string_view section) const {
    std::vector<std::string> out;
    for (auto [b, e] : ranges(section)) {
        for (size_t i = b; i < e; ++i) {
            Parsed p = parse(lines_[i]);
            if (p.kind != Kind::Entry) continue;
            bool seen = false;
            for (const auto& k : out) seen = seen || equal_nocase(k, p.name);
            if (!seen) out.emplace_back(p.name);
        }
    }
    return out;
}

std::vector<std::string> Doc::section_lines(std::string_view section) const {
    std::vector<std::string> out;
    for (auto [b, e] : ranges(section)) {
        for (size_t i = b; i < e; ++i) {
            Parsed p = parse(lines_[i]);
            if (p.kind == Kind::Entry) {
                out.push_back(std::string(p.name) + "=" + std::string(p.value));
            } else if (p.kind == Kind::Other) {
                out.emplace_back(p.body);
            }
        }
    }
    return out;
}

std::vector<std::string> Doc::section_names() const {
    std::vector<std::string> out;
    for (const auto& l : lines_) {
        Parsed p = parse(l);
        if (p.kind != Kind::Section) continue;
        bool seen = false;
        for (const auto& n : out) seen = seen || equal_nocase(n, p.name);
        if (!seen) out.emplace_back(p.name);
    }
    return out;
}

void Doc::end_last_line() {
    if (!lines_.empty() && !has_line_end(lines_.back())) lines_.back() = keep(std::string(lines_.back()) + kCrlf);
}

bool is_value(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

bool is_section(std::string_view section) { return section.find_first_of("\r\n]") == std::string_view::npos; }

bool is_key(std::string_view key) {
    std::string_view k = trim(key);
    return key.find_first_of("\r\n=") == std::string_view::npos && (k.empty() || (k.front() != '[' && k.front() != ';'));
}

bool is_section_line(std::string_view line) {
    std::string_view l = trim(line);
    return is_value(line) && (l.empty() || l.front() != '[');
}

bool Doc::set(std::string_view section, std::string_view key, std::string_view value) {
    if (!is_section(section) || !is_key(key) || !is_value(value)) return false;
    auto rs = ranges(section);
    if (rs.empty()) {
        end_last_line();
        lines_.push_back(keep("[" + std::string(section) + "]" + kCrlf));
        lines_.push_back(keep(std::string(key) + "=" + std::string(value) + kCrlf));
        return true;
    }
    for (auto [b, e] : rs) {
        for (size_t i = b; i < e; ++i) {
            Parsed p = parse(lines_[i]);
            if (p.kind == Kind::Entry && equal_nocase(p.name, key)) {
                if (p.value == value) return true;  // unchanged: the line stays as written
                std::string_view eol = line_end_of(lines_[i]);
                lines_[i] = keep(std::string(p.name) + "=" + std::string(value) + std::string(eol.empty() ? kCrlf : eol));
                return true;
            }
        }
    }
    // A new key goes after the last entry of the first section of that name.
    auto [b, e] = rs.front();
    size_t at = b;
    for (size_t i = b; i < e; ++i) {
        Kind k = parse(lines_[i]).kind;
        if (k == Kind::Entry || k == Kind::Other) at = i + 1;
    }
    if (at == lines_.size()) end_last_line();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), keep(std::string(key) + "=" + std::string(value) + kCrlf));
    return true;
}

void Doc::erase_key(std::string_view section, std::string_view key) {
    auto rs = ranges(section);
    for (auto it = rs.rbegin(); it != rs.rend(); ++it) {
        for (size_t i = it->second; i-- > it->first;) {
            Parsed p = parse(lines_[i]);
            if (p.kind == Kind::Entry && equal_nocase(p.name, key)) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

void Doc::erase_section(std::string_view section) {
    auto rs = ranges(section);
    for (auto it = rs.rbegin(); it != rs.rend(); ++it) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(it->first - 1),
                     lines_.begin() + static_cast<std::ptrdiff_t>(it->second));
    }
}

bool Doc::add_section(std::string_view section) {
    if (!is_section(section)) return false;
    if (has_section(section)) return true;
    end_last_line();
    lines_.push_back(keep("[" + std::string(section) + "]" + kCrlf));
    return true;
}

bool Doc::replace_section(std::string_view section, const std::vector<std::string>& new_lines) {
    if (!is_section(section)) return false;
    for (const auto& l : new_lines) {
        if (!is_section_line(l)) return false;
    }
    auto rs = ranges(section);
    if (rs.empty()) {
        end_last_line();
        lines_.push_back(keep("[" + std::string(section) + "]" + kCrlf));
        for (const auto& l : new_lines) lines_.push_back(keep(l + kCrlf));
        return true;
    }
    // Later sections of the same name go; the first keeps its header and the
    // blank lines that separate it from what follows.
    for (size_t r = rs.size(); r-- > 1;) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(rs[r].first - 1),
                     lines_.begin() + static_cast<std::ptrdiff_t>(rs[r].second));
    }
    auto [b, e] = rs.front();
    size_t last = b;
    for (size_t i = b; i < e; ++i) {
        if (parse(lines_[i]).kind != Kind::Blank) last = i + 1;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(b), lines_.begin() + static_cast<std::ptrdiff_t>(last));
    if (b == lines_.size()) end_last_line();
    std::vector<std::string_view> add;
    for (const auto& l : new_lines) add.push_back(keep(l + kCrlf));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(b), add.begin(), add.end());
    return true;
}

namespace {

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// The end of the line that starts at i (the first CR or LF, or the text's end).
size_t line_end(std::string_view text, size_t i) {
    while (i < text.size() && !is_line_end(text[i])) ++i;
    return i;
}

// The next section header at or after i: a '[' that is the first non-blank of its line.
size_t next_header(std::string_view text, size_t i) {
    for (;;) {
        i = text.find('[', i);
        if (i == std::string_view::npos) return i;
        size_t b = i;
        while (b > 0 && is_blank(text[b - 1])) --b;
        if (b == 0 || is_line_end(text[b - 1])) return i;
        ++i;
    }
}

}  // namespace

std::optional<std::string> find_value(std::string_view text, std::string_view section, std::string_view key) {
    // A key that is empty, carries blanks at its ends or holds '=' or a line end
    // is matched as the document matches it.
    if (key.empty() || is_blank(key.front()) || is_blank(key.back()) ||
        key.find_first_of("=\r\n") != std::string_view::npos || key.front() == ';' || key.front() == '[') {
        return Doc(std::string(text)).value(section, key);
    }
    size_t i = next_header(text, 0);
    while (i != std::string_view::npos) {
        // Lines end at every CR and LF: the empty lines between a CR and its LF are blank lines.
        size_t end = line_end(text, i);
        std::string_view name = text.substr(i + 1, end - i - 1);
        if (auto close = name.find(']'); close != std::string_view::npos) name = name.substr(0, close);
        i = end;
        if (!equal_nocase(trim(name), section)) {
            i = next_header(text, i);
            continue;
        }
        // The body of a section of that name, up to the next header.
        while (i < text.size()) {
            while (i < text.size() && (is_blank(text[i]) || is_line_end(text[i]))) ++i;
            if (i >= text.size() || text[i] == '[') break;
            end = line_end(text, i);
            std::string_view s = text.substr(i, end - i);
            i = end;
            if (s.size() <= key.size() || fold_case(static_cast<unsigned char>(s.front())) !=
                                              fold_case(static_cast<unsigned char>(key.front()))) {
                continue;
            }
            auto eq = s.find('=');
            if (eq == std::string_view::npos || !equal_nocase(trim(s.substr(0, eq)), key)) continue;
            return std::string(trim(s.substr(eq + 1)));
        }
        i = next_header(text, i);
    }
    return std::nullopt;
}

std::string resolve(const char* file_name) {
    std::string_view n = file_name ? file_name : "WIN.INI";
    bool bare = n.find('/') == std::string_view::npos && n.find('\\') == std::string_view::npos &&
                !(n.size() >= 2 && n[1] == ':');
    if (bare) return map_path(config_dir() + "/" + std::string(n));
    return map_path(n);
}

std::optional<std::string> read_text(const char* file_name) {
    std::string_view n = file_name ? file_name : "WIN.INI";
    bool plain = n.find('\\') == std::string_view::npos && !(n.size() >= 2 && n[1] == ':') &&
                 !(n.size() > 4 && equal_nocase(n.substr(n.size() - 4), ".exe"));
    std::string path;
    int fd = -1;
    if (plain) {
        path = n.find('/') == std::string_view::npos ? config_dir() + "/" + std::string(n) : std::string(n);
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    }
    if (fd < 0) {
        path = resolve(file_name);
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
    }
    std::string out;
    char buf[16384];
    for (;;) {
        ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            close(fd);
            if (got < 0) return std::nullopt;
            return out;
        }
        out.append(buf, static_cast<size_t>(got));
        // A file gives less than asked only at its end: no read to see it.
        if (static_cast<size_t>(got) < sizeof buf) {
            close(fd);
            return out;
        }
    }
}

Doc load(const std::string& path) {
    auto text = fileio::read_file(path);
    return text ? Doc(std::move(*text)) : Doc();
}

DWORD update(const std::string& name, const std::function<bool(Doc&)>& edit, const std::function<DWORD()>& after,
             bool durable) {
    std::string first = resolve(name.c_str());
    std::string lock_name = "." + fileio::base_of(first) + ".lock";
    for (auto& c : lock_name) c = static_cast<char>(fold_case(static_cast<unsigned char>(c)));
    fileio::FileLock lock(fileio::dir_of(first) + "/" + lock_name);
    if (lock.error()) {
        return lock.error() == ENOENT || lock.error() == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                                 : error_from_errno(lock.error());
    }
    // Resolved again under the lock: another writer may have created the file
    // meanwhile under a name in other letter case.
    std::string path = resolve(name.c_str());
    struct stat st;
    bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
            exists = stat(path.c_str(), &st) == 0;
        }
    }
    // A file that may not be written stays as it is, though its folder would
    // allow replacing it.
    if (exists && ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0)) return ERROR_ACCESS_DENIED;
    std::string old;
    if (exists) {
        int err = 0;
        auto text = fileio::read_file(path, &err);
        if (!text) return error_from_errno(err);
        old = std::move(*text);
    }
    Doc doc(old);  // a copy: old is compared with the result
    if (!edit(doc)) return ERROR_SUCCESS;
    std::string now = doc.text();
    if (now != old || (!exists && !now.empty())) {
        fileio::remove_stale_temps(path);
        if (int err = fileio::replace_file(path, now, exists ? &st : nullptr, false, durable)) return error_from_errno(err);
    }
    return after ? after() : ERROR_SUCCESS;
}

}  // namespace zrm::ini
