// The registry store over the INI document, and its autostart entries.
#include "zrplatform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "../ini/ini_doc.h"
#include "../paths/fileio.h"
#include "zrplatform/paths.h"

namespace zrm {

std::string registry_file() { return config_dir() + "/registry.ini"; }

std::string autostart_dir() {
    if (const char* d = std::getenv("ZRM_AUTOSTART_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/autostart";
    const char* h = std::getenv("HOME");
    return std::string(h && *h ? h : "/tmp") + "/.config/autostart";
}

}  // namespace zrm

namespace {

using zrm::ini::Doc;

std::mutex g_keys_mutex;
std::unordered_set<HKEY> g_keys;  // open keys; each is a std::string holding the key's path

const char* root_name(HKEY k) {
    if (k == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (k == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (k == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

std::optional<std::string> path_of(HKEY k) {
    if (const char* r = root_name(k)) return std::string(r);
    std::lock_guard<std::mutex> lock(g_keys_mutex);
    if (!g_keys.count(k)) return std::nullopt;
    return *reinterpret_cast<const std::string*>(k);
}

// Full path of a sub key; nullopt for a name the store cannot hold.
std::optional<std::string> child_path(const std::string& parent, const char* sub) {
    std::string out = parent;
    std::string_view s = sub ? sub : "";
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find('\\', i);
        if (j == std::string_view::npos) j = s.size();
        if (j > i) {
            std::string_view part = s.substr(i, j - i);
            for (unsigned char c : part) {
                if (c < 0x20 || c == ']') return std::nullopt;
            }
            out += '\\';
            out += part;
        }
        i = j + 1;
    }
    return out;
}

bool key_exists(const Doc& doc, const std::string& path) {
    if (path.find('\\') == std::string::npos) return true;  // a root
    for (const auto& name : doc.section_names()) {
        if (zrm::equal_nocase(name, path)) return true;
        if (name.size() > path.size() && name[path.size()] == '\\' &&
            zrm::equal_nocase(std::string_view(name).substr(0, path.size()), path)) {
            return true;
        }
    }
    return false;
}

HKEY new_handle(const std::string& path) {
    auto* h = reinterpret_cast<HKEY>(new std::string(path));
    std::lock_guard<std::mutex> lock(g_keys_mutex);
    g_keys.insert(h);
    return h;
}

// Names and texts are kept as bytes; what the INI form would trim, split or
// take for a comment or header is written as \xHH.
std::string escape(std::string_view s, bool name) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        bool edge_blank = (c == ' ' || c == '\t') && (i + 1 == s.size() || (name && i == 0));
        bool special = c == '\\' || c < 0x20 || c == 0x7F || edge_blank ||
                       (name && (c == '=' || (i == 0 && (c == ';' || c == '[' || c == '@' || c == '"' || c == '\''))));
        if (special) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(std::string(s.substr(i + 2, 2)).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string value_key(const char* name) { return name && *name ? escape(name, true) : "@"; }

struct Value {
    DWORD type;
    std::string bytes;
};

std::optional<Value> decode(const std::string& stored) {
    if (stored.rfind("sz:", 0) == 0) {
        std::string text = unescape(std::string_view(stored).substr(3));
        return Value{REG_SZ, text + '\0'};
    }
    if (stored.rfind("dword:", 0) == 0) {
        DWORD v = static_cast<DWORD>(std::strtoul(stored.c_str() + 6, nullptr, 16));
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return Value{REG_DWORD, b};
    }
    return std::nullopt;
}

// ---- autostart entries ----

bool is_run_key(const std::string& path) {
    static const char* const run[] = {
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    };
    for (const char* r : run) {
        if (zrm::equal_nocase(path, r)) return true;
    }
    return false;
}

// The value name as a file name: nothing of it can leave the folder. Value
// names match in any case, so the file name is in small letters.
std::string safe_name(const char* name) {
    std::string n = name && *name ? name : "default";
    for (auto& c : n) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.';
        if (!ok) c = '_';
    }
    return n;
}

std::string desktop_file(const char* name) {
    std::string n = safe_name(name);
    for (auto& c : n) c = static_cast<char>(zrm::fold_case(static_cast<unsigned char>(c)));
    return zrm::autostart_dir() + "/zrm-" + n + ".desktop";
}

// Splits a Windows command line: the program (quoted or up to the first
// blank), then arguments separated by blanks, double quotes grouping.
std::vector<std::string> split_command(std::string_view cmd) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < cmd.size()) {
        while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
        if (i >= cmd.size()) break;
        std::string arg;
        bool quoted = false;
        for (; i < cmd.size(); ++i) {
            char c = cmd[i];
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && (c == ' ' || c == '\t')) {
                break;
            } else {
                arg += c;
            }
        }
        out.push_back(arg);
    }
    return out;
}

// Quoting of the Exec key: an argument with reserved characters goes in double
// quotes with " ` $ \ escaped, % is doubled, and then the value's own escapes
// apply (a backslash is written twice).
std::string exec_line(std::string_view command) {
    auto args = split_command(command);
    if (args.empty()) return {};
    args[0] = zrm::map_path(args[0]);
    std::string line;
    for (const auto& a : args) {
        bool needs_quotes = a.empty() || a.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
        std::string q;
        for (char c : a) {
            if (c == '%') {
                q += "%%";
            } else if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) {
                q += '\\';
                q += c;
            } else {
                q += c;
            }
        }
        if (needs_quotes) q = "\"" + q + "\"";
        if (!line.empty()) line += ' ';
        line += q;
    }
    std::string escaped;
    for (char c : line) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            case '\r': escaped += "\\r"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

DWORD sync_autostart(const char* name, const std::optional<std::string>& command) {
    std::string file = desktop_file(name);
    if (!command) {
        if (unlink(file.c_str()) != 0 && errno != ENOENT) return zrm::error_from_errno(errno);
        return ERROR_SUCCESS;
    }
    std::string dir = zrm::autostart_dir();
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/') mkdir(dir.substr(0, pos).c_str(), 0755);
    }
    std::string text = "[Desktop Entry]\nType=Application\nName=" + safe_name(name) + "\nExec=" + exec_line(*command) +
                       "\nX-GNOME-Autostart-enabled=true\n";
    int err = zrm::fileio::replace_file(file, text);
    return err ? zrm::error_from_errno(err) : ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LSTATUS RegOpenKeyEx(HKEY key, LPCSTR sub, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    auto parent = path_of(key);
    if (!parent) return ERROR_INVALID_HANDLE;
    auto path = child_path(*parent, sub);
    if (!path) return ERROR_INVALID_NAME;
    if (!key_exists(zrm::ini::load(zrm::registry_file()), *path)) return ERROR_FILE_NOT_FOUND;
    *result = new_handle(*path);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyEx(HKEY key, LPCSTR sub, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                       LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    auto parent = path_of(key);
    if (!parent) return ERROR_INVALID_HANDLE;
    auto path = child_path(*parent, sub);
    if (!path) return ERROR_INVALID_NAME;
    bool created = false;
    DWORD rc = zrm::ini::update(zrm::registry_file(), [&](Doc& doc) {
        if (key_exists(doc, *path)) return false;
        doc.add_section(*path);
        created = true;
        return true;
    });
    if (rc != ERROR_SUCCESS) return static_cast<LSTATUS>(rc);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = new_handle(*path);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    auto path = path_of(key);
    if (!path) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    auto stored = zrm::ini::load(zrm::registry_file()).value(*path, value_key(name));
    if (!stored) return ERROR_FILE_NOT_FOUND;
    auto v = decode(*stored);
    if (!v) return ERROR_INVALID_DATA;
    if (type) *type = v->type;
    DWORD need = static_cast<DWORD>(v->bytes.size());
    if (!data) {
        if (size) *size = need;
        return ERROR_SUCCESS;
    }
    if (*size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, v->bytes.data(), need);
    *size = need;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    auto path = path_of(key);
    if (!path) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::string stored;
    std::optional<std::string> command;
    if (type == REG_SZ) {
        const char* p = reinterpret_cast<const char*>(data);
        std::string text(p ? p : "", p ? strnlen(p, size) : 0);
        stored = "sz:" + escape(text, false);
        command = text;
    } else if (type == REG_DWORD) {
        if (size != 4) return ERROR_INVALID_PARAMETER;
        DWORD v = static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 | static_cast<DWORD>(data[2]) << 16 |
                  static_cast<DWORD>(data[3]) << 24;
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08X", v);
        stored = hex;
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    bool run = is_run_key(*path);
    bool refused = false;
    DWORD rc = zrm::ini::update(
        zrm::registry_file(),
        [&](Doc& doc) {
            refused = !doc.set(*path, value_key(name), stored);
            return !refused;
        },
        [&] { return run ? sync_autostart(name, command) : ERROR_SUCCESS; });
    return static_cast<LSTATUS>(refused ? ERROR_INVALID_PARAMETER : rc);
}

LSTATUS RegDeleteValue(HKEY key, LPCSTR name) {
    auto path = path_of(key);
    if (!path) return ERROR_INVALID_HANDLE;
    bool found = false;
    DWORD rc = zrm::ini::update(
        zrm::registry_file(),
        [&](Doc& doc) {
            found = doc.value(*path, value_key(name)).has_value();
            if (found) doc.erase_key(*path, value_key(name));
            return found;
        },
        [&] { return found && is_run_key(*path) ? sync_autostart(name, std::nullopt) : ERROR_SUCCESS; });
    if (rc != ERROR_SUCCESS) return static_cast<LSTATUS>(rc);
    return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS RegCloseKey(HKEY key) {
    if (root_name(key)) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_keys_mutex);
    auto it = g_keys.find(key);
    if (it == g_keys.end()) return ERROR_INVALID_HANDLE;
    g_keys.erase(it);
    delete reinterpret_cast<std::string*>(key);
    return ERROR_SUCCESS;
}

}  // extern "C"
