// The profile functions over ini::Doc.
#include "zrplatform/profile.h"

#include <strings.h>

#include <cstring>

#include "ini_doc.h"

namespace {

// Null until zrm_set_devices_refresh is called; GetProfileString tests it first, so the profile
// functions work without it.
void (*g_devices_refresh)() = nullptr;

using zrm::ini::Doc;

// Takes off one matching outer pair only: "42" in quotes gives 42, while "half' keeps both marks.
// The size test keeps a value that is one lone quote, which would otherwise match itself.
std::string unquote(std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// Returns the length without the NUL. "one" fits a size of 4 and returns 3; a size of 3 gives "on"
// and returns 2, so a result of size - 1 can mean a cut or an exact fit.
DWORD copy_value(LPSTR buf, DWORD size, const std::string& s) {
    if (!buf || size == 0) return 0;
    if (s.size() < size) {
        std::memcpy(buf, s.data(), s.size());
        buf[s.size()] = '\0';
        return static_cast<DWORD>(s.size());
    }
    std::memcpy(buf, s.data(), size - 1);
    buf[size - 1] = '\0';
    return size - 1;
}

// Names each ended by a NUL, the list by one more.
DWORD copy_list(LPSTR buf, DWORD size, const std::vector<std::string>& items) {
    if (!buf || size == 0) return 0;
    std::string all;
    for (const auto& s : items) {
        all += s;
        all += '\0';
    }
    // all already holds a NUL after each name, so only the closing one is added: Alpha and beta
    // make 6 + 5 = 11 bytes and need a size of 12.
    if (all.size() + 1 <= size) {
        std::memcpy(buf, all.data(), all.size());
        buf[all.size()] = '\0';
        // An empty list still ends in two NULs when there is room, for callers that step over the
        // first name before looking for the end.
        if (all.empty() && size >= 2) buf[1] = '\0';
        return static_cast<DWORD>(all.size());
    }
    // Both closing NULs do not fit here, and size - 2 would wrap round, as DWORD is unsigned.
    if (size < 2) {
        buf[0] = '\0';
        return 0;
    }
    // The cut goes by bytes and may fall inside a name; the last two bytes are kept for the NULs.
    std::memcpy(buf, all.data(), size - 2);
    buf[size - 2] = '\0';
    buf[size - 1] = '\0';
    return size - 2;
}

// For defaults: NULL counts as empty, and leading blanks stay.
std::string trim_trailing_blanks(const char* s) {
    std::string out = s ? s : "";
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    return out;
}

// Sets the last error on success too, so no older code is left standing.
BOOL result(DWORD err) {
    SetLastError(err);
    return err == ERROR_SUCCESS;
}

// A value as the read functions give it: unquoted, or the default.
std::string value_or_default(const Doc& doc, LPCSTR app, LPCSTR key, LPCSTR def) {
    auto v = doc.value(app, key);
    // A key with an empty value is present and gives "", not the default. The default is trimmed
    // but keeps its quotes.
    return v ? unquote(*v) : trim_trailing_blanks(def);
}

// One value of a file as it is now; nothing when the file or the key is missing.
std::optional<std::string> read_value(LPCSTR file, LPCSTR app, LPCSTR key) {
    auto text = zrm::ini::read_text(file);
    if (!text) return std::nullopt;
    return zrm::ini::find_value(*text, app, key);
}

}  // namespace

namespace zrm {

DWORD UpdatePrivateProfileString(const char* section, const char* key, const char* def, const char* file,
                                 const std::function<std::optional<std::string>(const std::string&)>& edit) {
    // Names are checked before update is entered, so a bad one never reaches the file or calls
    // edit.
    if (!section || !key || !zrm::ini::is_section(section) || !zrm::ini::is_key(key)) return ERROR_INVALID_PARAMETER;
    // The callback can only tell update to leave the file alone; this flag carries out whether
    // that was because set refused the value or because edit returned nothing, which is no error.
    bool refused = false;
    DWORD rc = zrm::ini::update(file ? file : "WIN.INI", [&](Doc& doc) {
        std::optional<std::string> now = edit(value_or_default(doc, section, key, def));
        if (!now) return false;
        refused = !doc.set(section, key, *now);
        return !refused;
    });
    return refused ? ERROR_INVALID_PARAMETER : rc;
}

DWORD WritePrivateProfileValues(const char* section, const std::vector<std::pair<std::string, std::string>>& values,
                                const char* file, bool durable) {
    if (!section || !zrm::ini::is_section(section)) return ERROR_INVALID_PARAMETER;
    // Every pair is checked before the first is set, so one bad pair keeps the good ones out too,
    // and the results of set below need no test.
    for (const auto& [key, value] : values) {
        if (!zrm::ini::is_key(key) || !zrm::ini::is_value(value)) return ERROR_INVALID_PARAMETER;
    }
    return zrm::ini::update(
        file ? file : "WIN.INI",
        [&](Doc& doc) {
            for (const auto& [key, value] : values) doc.set(section, key, value);
            return true;
        },
        {}, durable);
}

}  // namespace zrm

extern "C" {

DWORD GetPrivateProfileString(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size, LPCSTR file) {
    if (!app || !key) {
        // Lists need the whole document; a single value takes the shorter way through read_value.
        Doc doc = zrm::ini::load(zrm::ini::resolve(file));
        SetLastError(ERROR_SUCCESS);
        return copy_list(buf, size, app ? doc.keys(app) : doc.section_names());
    }
    auto v = read_value(file, app, key);
    SetLastError(ERROR_SUCCESS);
    if (!v) {
        // A missing file, section or key all end here with the same code, though the default is
        // still copied.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return copy_value(buf, size, trim_trailing_blanks(def));
    }
    return copy_value(buf, size, unquote(*v));
}

UINT GetPrivateProfileInt(LPCSTR app, LPCSTR key, INT def, LPCSTR file) {
    if (!app || !key) return static_cast<UINT>(def);
    auto v = read_value(file, app, key);
    if (!v) return static_cast<UINT>(def);
    std::string s = unquote(*v);
    // Only an empty value gives the default; text without digits, such as "one", gives 0.
    if (s.empty()) return static_cast<UINT>(def);
    size_t i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    UINT n = 0;
    // Stops at the first character that is no digit, so 12abc gives 12 and 0x10 gives 0. Too large
    // a number wraps modulo 2^32.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) n = n * 10u + static_cast<UINT>(s[i] - '0');
    return negative ? 0u - n : n;
}

DWORD GetPrivateProfileSection(LPCSTR app, LPSTR buf, DWORD size, LPCSTR file) {
    if (!app) return copy_list(buf, size, {});
    return copy_list(buf, size, zrm::ini::load(zrm::ini::resolve(file)).section_lines(app));
}

DWORD GetPrivateProfileSectionNames(LPSTR buf, DWORD size, LPCSTR file) {
    return copy_list(buf, size, zrm::ini::load(zrm::ini::resolve(file)).section_names());
}

BOOL WritePrivateProfileString(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!app) {
        // All three NULL only flushes a cache (there is none), and that
        // answers FALSE.
        if (!key && !value) {
            SetLastError(ERROR_SUCCESS);
            return FALSE;
        }
        return result(ERROR_INVALID_PARAMETER);
    }
    // Nothing a caller passes makes a line of its own.
    if (!zrm::ini::is_section(app) || (key && !zrm::ini::is_key(key)) || (key && value && !zrm::ini::is_value(value))) {
        return result(ERROR_INVALID_PARAMETER);
    }
    return result(zrm::ini::update(file ? file : "WIN.INI", [&](Doc& doc) {
        if (!key) {
            doc.erase_section(app);
        } else if (!value) {
            doc.erase_key(app, key);
        } else {
            doc.set(app, key, value);
        }
        return true;
    }));
}

BOOL WritePrivateProfileSection(LPCSTR app, LPCSTR lines, LPCSTR file) {
    if (!app || !zrm::ini::is_section(app)) return result(ERROR_INVALID_PARAMETER);
    std::vector<std::string> list;
    // Steps from string to string until an empty one, so lines must end in two NULs. All lines are
    // checked and copied before the file is touched.
    for (const char* p = lines; p && *p; p += std::strlen(p) + 1) {
        if (!zrm::ini::is_section_line(p)) return result(ERROR_INVALID_PARAMETER);
        list.emplace_back(p);
    }
    return result(zrm::ini::update(file ? file : "WIN.INI", [&](Doc& doc) {
        // NULL deletes the section, whereas a pointer to an empty string replaces its lines with
        // none.
        if (!lines) {
            doc.erase_section(app);
            return true;
        }
        return doc.replace_section(app, list);
    }));
}

// Only listing the keys of Devices, in any letter case, triggers the refresh; reading one key
// there does not.
DWORD GetProfileString(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size) {
    // The printer list is read as it is now (the printing layer rewrites it from CUPS).
    if (app && !key && strcasecmp(app, "Devices") == 0 && g_devices_refresh) g_devices_refresh();
    return GetPrivateProfileString(app, key, def, buf, size, "WIN.INI");
}
UINT GetProfileInt(LPCSTR app, LPCSTR key, INT def) { return GetPrivateProfileInt(app, key, def, "WIN.INI"); }
DWORD GetProfileSection(LPCSTR app, LPSTR buf, DWORD size) {
    return GetPrivateProfileSection(app, buf, size, "WIN.INI");
}
BOOL WriteProfileString(LPCSTR app, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileString(app, key, value, "WIN.INI");
}
BOOL WriteProfileSection(LPCSTR app, LPCSTR lines) { return WritePrivateProfileSection(app, lines, "WIN.INI"); }

}  // extern "C"

// Called before WIN.INI's [Devices] key list is read (the printing layer sets it).
void zrm_set_devices_refresh(void (*refresh)()) { g_devices_refresh = refresh; }
