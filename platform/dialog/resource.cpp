// Resource tables per module: strings, templates, icons and cursors as ids,
// version information.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "internal.h"
#include "zrplatform/paths.h"

namespace zrm::dlg {

namespace {

// Guards g_tables and g_icons. It is not recursive: table_of and icon_handle take it themselves,
// so they must be called without it.
std::mutex g_mu;
// Tables are immutable and shared: a caller holding one keeps it alive when the module is
// registered again or unregistered. The null key is the program's own table, to which table_of
// falls back.
std::map<HINSTANCE, std::shared_ptr<const Resources>> g_tables;

// What a handle stands for. An icon named by a text has id 0, which no numeric name can give,
// since load_icon refuses a null name.
struct IconObj {
    HINSTANCE inst;
    int id;
    bool cursor;
    std::string name;  // an icon named by a text
};
std::deque<IconObj> g_icons;  // stable addresses: a handle is &g_icons[i]
thread_local HCURSOR t_cursor = nullptr;

bool is_stock_icon(int id) { return id >= 32512 && id <= 32517; }
bool is_stock_cursor(int id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651); }

// Finds or adds the entry, so loading the same icon twice gives the same handle. Icons and cursors
// may share an id and still get separate handles.
HICON icon_handle(HINSTANCE inst, int id, bool cursor) {
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto& o : g_icons)
        if (o.inst == inst && o.id == id && o.cursor == cursor) return reinterpret_cast<HICON>(&o);
    g_icons.push_back({inst, id, cursor, std::string()});
    return reinterpret_cast<HICON>(&g_icons.back());
}

// Compares addresses without following the handle, so a null or foreign one simply gives nullptr.
// The result may be used after the lock is released because entries are neither removed nor
// changed.
const IconObj* icon_obj(HICON h) {
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto& o : g_icons)
        if (reinterpret_cast<HICON>(&o) == h) return &o;
    return nullptr;
}

HICON named_icon(HINSTANCE inst, LPCSTR name) {
    auto t = table_of(inst);
    if (t)
        for (const std::string& n : t->icon_names)
            if (strcasecmp(n.c_str(), name) == 0) {
                // Taken only now, since table_of above needed the same mutex.
                std::lock_guard<std::mutex> lk(g_mu);
                for (auto& o : g_icons)
                    if (o.inst == inst && !o.cursor && o.id == 0 && strcasecmp(o.name.c_str(), name) == 0)
                        return reinterpret_cast<HICON>(&o);
                // Stores the table's spelling of the name, not the caller's; lookups ignore case
                // either way.
                g_icons.push_back({inst, 0, false, n});
                return reinterpret_cast<HICON>(&g_icons.back());
            }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// A text name works only for icons and is looked up in the table's icon names; a cursor named by a
// text fails. A numeric name must be a stock id with a null instance, or be listed in the module's
// table.
HICON load_icon(HINSTANCE inst, LPCSTR name, bool cursor) {
    if (name && !IS_INTRESOURCE(name) && !cursor) return named_icon(inst, name);
    if (!name || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    int id = LOWORD(reinterpret_cast<ULONG_PTR>(name));
    // Stock ids need no table. With a null instance, 32512 is valid both as an icon and as a
    // cursor; with a module's instance it must be in the table like any other id.
    if (!inst && (cursor ? is_stock_cursor(id) : is_stock_icon(id))) return icon_handle(nullptr, id, cursor);
    auto t = table_of(inst);
    // The conditional makes a temporary vector, empty when there is no table, and the const
    // reference keeps it alive to the end of the function.
    const auto& ids = t ? (cursor ? t->cursors : t->icons) : std::vector<int>{};
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return icon_handle(inst, id, cursor);
}

// ---- version blocks ----
// A block is laid out as: magic "ZRVI", total size, VS_FIXEDFILEINFO, the
// translation (language, code page), the language-code-page key, then
// name/value pairs as zero-terminated texts, ended by an empty name.
constexpr char kVersionMagic[4] = {'Z', 'R', 'V', 'I'};

// Packs two 16-bit parts starting at index `hi`, with missing parts as 0: {1, 2, 3} gives
// 0x00010002 for hi 0 and 0x00030000 for hi 2.
DWORD pack_version(const std::vector<WORD>& v, int hi) {
    auto part = [&](size_t i) -> DWORD { return i < v.size() ? v[i] : 0; };
    return (part(static_cast<size_t>(hi)) << 16) | part(static_cast<size_t>(hi) + 1);
}

// Both the size query and the copy build the block here, so they agree on its length while the
// table stays the same. VerQueryValueA reads it back by fixed offsets: a change of layout must be
// made in both places.
std::string build_version_block(const VersionTemplate& v) {
    VS_FIXEDFILEINFO fi{};
    fi.dwSignature = 0xFEEF04BDu;
    fi.dwStrucVersion = 0x00010000u;
    // Without a product version the file version stands in for it.
    const auto& prod = v.product.empty() ? v.file : v.product;
    fi.dwFileVersionMS = pack_version(v.file, 0);
    fi.dwFileVersionLS = pack_version(v.file, 2);
    fi.dwProductVersionMS = pack_version(prod, 0);
    fi.dwProductVersionLS = pack_version(prod, 2);
    fi.dwFileFlagsMask = 0x3F;
    fi.dwFileOS = VOS_NT_WINDOWS32;
    fi.dwFileType = v.file_type;
    // The key is hexadecimal, language first: "040904E4" gives the words 0x0409 and 0x04E4.
    unsigned long lcp = std::strtoul(v.lang_cp.c_str(), nullptr, 16);
    WORD trans[2] = {static_cast<WORD>(lcp >> 16), static_cast<WORD>(lcp & 0xFFFF)};
    std::string b(kVersionMagic, 4);
    // Room for the total size, which is known only at the end and is filled in there.
    b.append(4, '\0');
    b.append(reinterpret_cast<const char*>(&fi), sizeof fi);
    b.append(reinterpret_cast<const char*>(trans), sizeof trans);
    b.append(v.lang_cp).push_back('\0');
    for (auto& [k, val] : v.strings) {
        // An empty name marks the end of the list, so writing one here would hide every pair after
        // it.
        if (k.empty()) continue;
        b.append(k).push_back('\0');
        b.append(val).push_back('\0');
    }
    b.push_back('\0');
    DWORD size = static_cast<DWORD>(b.size());
    std::memcpy(&b[4], &size, 4);
    return b;
}

// A colon separates too, so "C:ZR32.DLL" gives "ZR32.DLL".
std::string base_name(const std::string& path) {
    size_t p = path.find_last_of("/\\:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// Uppercases, then drops one extension at most: "a.dll.exe" becomes "A.DLL". A bare ".exe" is
// kept, as nothing would remain.
std::string strip_exe(std::string n) {
    n = upper_1252(n);
    for (const char* ext : {".EXE", ".DLL"})
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ext) == 0) return n.substr(0, n.size() - 4);
    return n;
}

std::string own_program_name() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? base_name(std::string(buf, static_cast<size_t>(n))) : std::string();
}

// Names are compared without folder, case or a .EXE or .DLL ending, so "C:\ZRM\zr32.dll" finds a
// table registered for "ZR32". Tables lacking a file version or a file name are passed over.
std::shared_ptr<const Resources> version_table_for(LPCSTR file) {
    if (!file) return nullptr;
    std::string want = strip_exe(base_name(file));
    {
        // The scope ends the lock before table_of below takes the same mutex.
        std::lock_guard<std::mutex> lk(g_mu);
        for (auto& [inst, t] : g_tables)
            if (!t->version.file.empty() && !t->file_name.empty() && strip_exe(base_name(t->file_name)) == want)
                return t;
    }
    // The program's own file answers with the program's table.
    if (want == strip_exe(own_program_name())) {
        auto t = table_of(nullptr);
        if (t && !t->version.file.empty()) return t;
    }
    return nullptr;
}

bool names_match(const char* a, size_t alen, const std::string& b) {
    return upper_1252(std::string(a, alen)) == upper_1252(b);
}

}  // namespace

// Works on Windows-1252 bytes, whatever the locale. 0xE0 to 0xFE lie 0x20 above their capitals
// (0xE9 to 0xC9), except 0xF7, the division sign. Three letters lie 0x10 above (0x9A to 0x8A), and
// 0xFF goes to 0x9F. The length never changes, which VerQueryValueA relies on.
std::string upper_1252(std::string s) {
    for (auto& c : s) {
        auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 0x20);
        else if (u == 0x9A || u == 0x9C || u == 0x9E) c = static_cast<char>(u - 0x10);
        else if (u == 0xFF) c = static_cast<char>(0x9F);
    }
    return s;
}

// Orders by uppercased byte value, not by language: an accented capital such as 0xC9 comes after
// "Z".
int compare_nocase(const std::string& a, const std::string& b) {
    std::string ua = upper_1252(a), ub = upper_1252(b);
    int c = ua.compare(ub);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool starts_with_nocase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && upper_1252(text.substr(0, prefix.size())) == upper_1252(prefix);
}

// Returns false for a character that is no part of a search. Otherwise `want` is the prefix to
// look for and `after` tells whether to start behind the current item.
bool TypeAhead::feed(char c, std::string& want, bool& after) {
    DWORD now = GetTickCount();
    if (now - last > GetDoubleClickTime()) typed.clear();
    // A space cannot begin a search but may continue one, as in "item 2". Control characters drop
    // what was typed.
    if (static_cast<unsigned char>(c) < 0x20 || (c == ' ' && typed.empty())) {
        typed.clear();
        return false;
    }
    last = now;
    typed += c;
    // "b" then "b" gives want "b" with after true; "a" then "p" gives want "ap" with after false.
    bool same = typed.find_first_not_of(typed[0]) == std::string::npos;
    // One letter (or the same letter again): the next item with it; more: the first item from here on.
    after = same;
    want = same ? typed.substr(0, 1) : typed;
    return true;
}

// Returns a shared reference, so the table can be used without the lock. A module without a table
// of its own gets the program's; null comes back only when neither exists.
std::shared_ptr<const Resources> table_of(HINSTANCE inst) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_tables.find(inst);
    if (it == g_tables.end()) it = g_tables.find(nullptr);
    return it == g_tables.end() ? nullptr : it->second;
}

bool name_matches(LPCSTR name, int id, const std::string& text_name) {
    if (!name) return false;
    // Must come before any look at the characters: a numeric name is a small number in a pointer
    // and cannot be read as text.
    if (IS_INTRESOURCE(name)) return id == LOWORD(reinterpret_cast<ULONG_PTR>(name));
    // "#105" names id 105, as the number itself does.
    if (name[0] == '#') return id == std::atoi(name + 1);
    return !text_name.empty() && compare_nocase(name, text_name) == 0;
}

}  // namespace zrm::dlg

using namespace zrm::dlg;

namespace zrm {

namespace {

// A check over every dialog template of a program: with ZRM_DIALOG_TEMPLATES
// naming a file, each table registered adds its dialog templates to it, and
// the program ends as soon as its own table (the null module's) is written,
// before it does anything else. One line a dialog, one a control:
//   dialog <module> <id> <style> <exstyle> <x> <y> <cx> <cy> <points> <window class or -> |<font>|<caption>
//   item <id> <class> <style> <exstyle> <x> <y> <cx> <cy> <hidden> |<text>
// (a line break of a text written as \n).
void write_templates(HINSTANCE inst, const Resources& r) {
    const char* out = std::getenv("ZRM_DIALOG_TEMPLATES");
    // Without the variable nothing is written, and the program does not end here.
    if (!out || !*out) return;
    char module[512] = "program";
    if (inst) GetModuleFileName(inst, module, sizeof module);
    if (FILE* f = std::fopen(out, "ab")) {
        for (const DialogTemplate& d : r.dialogs) {
            std::fprintf(f, "dialog %s %d %lx %lx %d %d %d %d %u %s |%s|%s\n", base_name(module).c_str(), d.id,
                         static_cast<unsigned long>(d.style), static_cast<unsigned long>(d.exstyle), d.x, d.y, d.cx, d.cy,
                         static_cast<unsigned>(d.point_size), d.window_class.empty() ? "-" : d.window_class.c_str(),
                         d.font.c_str(), d.caption.c_str());
            for (const DialogItemTemplate& i : d.items) {
                std::string text;
                // Keeps each control on one line: a carriage return is dropped and a line feed
                // becomes a backslash and "n".
                for (char c : i.text) text += c == '\n' ? std::string("\\n") : c == '\r' ? std::string() : std::string(1, c);
                std::fprintf(f, "item %d %s %lx %lx %d %d %d %d %d |%s\n", i.id, i.cls.c_str(),
                             static_cast<unsigned long>(i.style), static_cast<unsigned long>(i.exstyle), i.x, i.y, i.cx,
                             i.cy, i.hidden ? 1 : 0, text.c_str());
            }
        }
        std::fclose(f);
    }
    // Happens even when the file could not be opened. _exit skips exit handlers and stdio
    // flushing, so the file has to be closed before it. Only modules registered before the
    // program's own table get into the file.
    if (!inst) _exit(0);
}

}  // namespace

void register_resources(HINSTANCE inst, Resources resources) {
    // Needs the templates before they are moved into the shared table, and runs outside the lock.
    write_templates(inst, resources);
    auto t = std::make_shared<const Resources>(std::move(resources));
    std::lock_guard<std::mutex> lk(g_mu);
    // Replaces an earlier table of the same module; callers still holding the old one are not
    // disturbed.
    g_tables[inst] = std::move(t);
}

void unregister_resources(HINSTANCE inst) {
    std::lock_guard<std::mutex> lk(g_mu);
    // From here on, lookups for this module are answered from the program's table, if there is
    // one.
    g_tables.erase(inst);
}

// Copies the first match, so the result outlives the table. On failure `out` is left as it was.
bool find_dialog_template(HINSTANCE inst, LPCSTR name, DialogTemplate& out) {
    auto t = table_of(inst);
    if (t)
        for (auto& d : t->dialogs)
            if (name_matches(name, d.id, d.name)) {
                out = d;
                return true;
            }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
}

// 0 means an unknown handle or an icon named by a text; icon_resource_name tells the two apart.
int icon_resource_id(HICON icon) {
    const IconObj* o = icon_obj(icon);
    return o ? o->id : 0;
}

std::string icon_resource_name(HICON icon) {
    const IconObj* o = icon_obj(icon);
    return o ? o->name : std::string();
}

}  // namespace zrm

extern "C" {

int LoadStringA(HINSTANCE inst, UINT id, LPSTR buf, int size) {
    if (!buf || size <= 0) return 0;
    // A failed lookup thus leaves an empty text rather than old buffer contents.
    buf[0] = '\0';
    auto t = table_of(inst);
    // The default-made iterator only gives the conditional a type; the null test on `t` comes
    // first below, so it is never compared.
    auto it = t ? t->strings.find(id) : decltype(t->strings.end()){};
    if (!t || it == t->strings.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Cuts to leave room for the terminator: "Trend" with size 4 gives "Tre" and returns 3.
    size_t n = std::min(it->second.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, it->second.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

HICON LoadIconA(HINSTANCE inst, LPCSTR name) { return load_icon(inst, name, false); }
HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name) { return load_icon(inst, name, true); }

// Only remembers the handle, one for each thread, without checking it; the first call on a thread
// returns null.
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = t_cursor;
    t_cursor = cursor;
    return old;
}

HCURSOR GetCursor(void) { return t_cursor; }

// Loaded icons are shared, as resource icons are: destroying one is a no-op.
BOOL DestroyIcon(HICON icon) { return icon_obj(icon) ? TRUE : FALSE; }
BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
    if (handle) *handle = 0;
    auto t = version_table_for(file);
    if (!t) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(build_version_block(t->version).size());
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD len, LPVOID data) {
    auto t = version_table_for(file);
    if (!t || !data) {
        SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    std::string b = build_version_block(t->version);
    // All or nothing: a short buffer is refused untouched, not filled in part.
    if (len < b.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, b.data(), b.size());
    return TRUE;
}

// Answers with pointers into the caller's block, not copies, so they last only as long as that
// block. It reads the layout of build_version_block and nothing else.
BOOL VerQueryValueA(LPCVOID block, LPCSTR sub, LPVOID* buffer, UINT* len) {
    if (buffer) *buffer = nullptr;
    if (len) *len = 0;
    const char* b = static_cast<const char*>(block);
    // The block must hold at least the four magic bytes; without them the query fails before any
    // offset is used.
    if (!b || !sub || std::memcmp(b, kVersionMagic, 4) != 0) return FALSE;
    DWORD size;
    std::memcpy(&size, b + 4, 4);
    const char* end = b + size;
    // Skips the magic and the size, four bytes each.
    const char* fixed = b + 8;
    const char* trans = fixed + sizeof(VS_FIXEDFILEINFO);
    const char* p = trans + 4;
    std::string q = sub;
    std::replace(q.begin(), q.end(), '/', '\\');
    while (q.size() > 1 && q.back() == '\\') q.pop_back();
    auto give = [&](const char* ptr, UINT n) {
        if (buffer) *buffer = const_cast<char*>(ptr);
        if (len) *len = n;
        return TRUE;
    };
    if (q == "\\" || q.empty()) return give(fixed, sizeof(VS_FIXEDFILEINFO));
    std::string uq = upper_1252(q);
    if (uq == "\\VARFILEINFO\\TRANSLATION") return give(trans, 4);
    const std::string prefix = "\\STRINGFILEINFO\\";
    if (uq.compare(0, prefix.size(), prefix) != 0) return FALSE;
    // Cut from `q`, not `uq`, which is possible because uppercasing keeps every position.
    std::string rest = q.substr(prefix.size());
    size_t slash = rest.find('\\');
    if (slash == std::string::npos) return FALSE;
    // "040904E4\ProductName" splits into the key "040904E4" and the name "ProductName".
    std::string lcp = rest.substr(0, slash), name = rest.substr(slash + 1);
    size_t l = std::strlen(p);
    // The block has a single string table, so a query for another language or code page fails.
    if (!names_match(p, l, lcp)) return FALSE;
    p += l + 1;
    // Stops at the empty name that closes the list or at the recorded size, whichever comes first.
    while (p < end && *p) {
        size_t kl = std::strlen(p);
        const char* v = p + kl + 1;
        size_t vl = std::strlen(v);
        // The length counts the terminator: "1.0" is reported as 4.
        if (names_match(p, kl, name)) return give(v, static_cast<UINT>(vl + 1));
        p = v + vl + 1;
    }
    return FALSE;
}

}  // extern "C"
