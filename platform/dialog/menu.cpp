// Menus and accelerator tables as state.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "internal.h"

namespace zrm::dlg {

namespace {

struct Menu;

// An entry of a menu. A pop-up item has the id -1 and a separator 0. `sub` is freed along with the
// menu that holds the item.
struct MenuItem {
    UINT flags = 0;  // MF_* state and type bits, MF_POPUP for a pop-up
    UINT id = 0;
    std::string text;
    ULONG_PTR data = 0;  // an owner-drawn item's value
    HBITMAP bitmap = nullptr;  // what a bitmap item shows
    Menu* sub = nullptr;
};

// An `HMENU` handed out here is the address of one of these.
struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// Guards menus and accelerator tables alike. It is recursive because locked functions call others
// that lock: `create_menu_from` holds it while `build` calls `new_menu`.
std::recursive_mutex g_mu;
// The live menus. A handle is looked up here before it is followed, so one already destroyed is
// refused without reading freed memory.
std::unordered_set<Menu*> g_menus;

// The caller must hold `g_mu`, and keep holding it for as long as it uses the result.
Menu* menu_of(HMENU h) {
    auto* m = reinterpret_cast<Menu*>(h);
    if (!m || !g_menus.count(m)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return m;
}

HMENU new_menu(bool popup) {
    auto* m = new Menu;
    m->popup = popup;
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    g_menus.insert(m);
    return reinterpret_cast<HMENU>(m);
}

void destroy(Menu* m) {
    // Taking the menu out of the set first makes a second visit return at once, so a pop-up
    // reached twice is freed once and a cycle of menus ends.
    if (!g_menus.erase(m)) return;
    for (auto& it : m->items)
        if (it.sub) destroy(it.sub);
    delete m;
}

// The menu holding an item and the item's index: by position in `m`, or
// by command anywhere in `m` and its pop-ups (depth first).
bool locate(Menu* m, UINT item, UINT flags, Menu*& holder, size_t& index) {
    if (flags & MF_BYPOSITION) {
        // A position counts in `m` alone; pop-ups are not entered.
        if (item >= m->items.size()) return false;
        holder = m;
        index = item;
        return true;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        auto& it = m->items[i];
        // Pop-ups and separators are passed over, as their ids are fixed markers and not commands.
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            holder = m;
            index = i;
            return true;
        }
    }
    // The pop-ups are entered only after the menu's own items have failed, so a command on the bar
    // wins over the same id further down.
    for (auto& it : m->items)
        if (it.sub && locate(it.sub, item, flags, holder, index)) return true;
    return false;
}

// The result points into the holder's vector: it is good only under the lock and until items are
// added or removed there. A bad handle keeps the error set by `menu_of`; only a valid menu reports
// a missing item.
MenuItem* find_item(HMENU h, UINT item, UINT flags) {
    Menu* m = menu_of(h);
    Menu* holder;
    size_t idx;
    if (!m || !locate(m, item, flags, holder, idx)) {
        if (m) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return nullptr;
    }
    return &holder->items[idx];
}

// Only these state and type bits are stored. Bits that steer a call, such as `MF_BYPOSITION`, are
// masked off.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kTypeBits = MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK |
                           MF_RIGHTJUSTIFY;

// Fills `out` from the arguments of the menu calls. For a pop-up, `item` is a menu handle and must
// be live, otherwise the result is false and the caller drops `out`.
bool make_item(UINT flags, UINT_PTR item, LPCSTR text, MenuItem& out) {
    out.flags = flags & (kStateBits | kTypeBits);
    out.flags &= ~static_cast<UINT>(MF_DEFAULT);  // MF_DEFAULT shares its bit with MF_REMOVE
    if (flags & MF_POPUP) {
        out.sub = menu_of(reinterpret_cast<HMENU>(item));
        if (!out.sub) return false;
        out.id = static_cast<UINT>(-1);
    } else {
        out.id = static_cast<UINT>(item);
    }
    // The type decides what `text` is: nothing for a separator, a bitmap handle, an owner-drawn
    // value, or a string that is copied. Reading a handle as a string would follow a pointer that
    // is none.
    if (flags & MF_SEPARATOR) {
        out.id = 0;
    } else if (flags & MF_BITMAP) {
        out.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
    } else if (flags & MF_OWNERDRAW) {
        out.data = reinterpret_cast<ULONG_PTR>(text);
    } else if (text) {
        out.text = text;
    }
    return true;
}

// Turns resource templates into items, calling itself for each nested pop-up. The caller holds
// `g_mu`.
void build(Menu* m, const std::vector<MenuItemTemplate>& items) {
    for (auto& t : items) {
        MenuItem it;
        it.flags = t.flags & (kStateBits | kTypeBits) & ~static_cast<UINT>(MF_DEFAULT);
        it.text = t.text;
        it.id = t.id;
        // Either nested items or the flag makes a pop-up, so one that is empty in the resource
        // still gets a menu that can be filled later.
        if (!t.popup.empty() || (t.flags & MF_POPUP)) {
            it.flags |= MF_POPUP;
            // Made through `new_menu` so that it is in `g_menus` and its handle is accepted by the
            // other calls.
            it.sub = reinterpret_cast<Menu*>(new_menu(true));
            it.id = static_cast<UINT>(-1);
            build(it.sub, t.popup);
        }
        if (t.flags & MF_SEPARATOR) it.id = 0;
        m->items.push_back(std::move(it));
    }
}

// An `HACCEL` is the address of one of these.
struct AccelTable {
    std::vector<ACCEL> entries;
    bool shared = false;  // loaded from a resource: lives as long as the process
};
// The live tables, checked by `accel_of` in the way `g_menus` is for menus.
std::unordered_set<AccelTable*> g_accels;
// The tables loaded from resources, one for each resource: the table is never destroyed, so that
// they stay the process's own until it ends (a static container would be gone before then).
auto& g_loaded_accels = *new std::vector<std::pair<std::pair<HINSTANCE, int>, AccelTable*>>;

AccelTable* accel_of(HACCEL h) {
    auto* a = reinterpret_cast<AccelTable*>(h);
    if (!a || !g_accels.count(a)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return nullptr;
    }
    return a;
}

}  // namespace

// A command that is not in the menu gives false, just as an enabled one does, so `menu_command`
// first makes sure that it exists.
bool menu_item_grayed_by_command(HMENU menu, UINT cmd) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    MenuItem* it = find_item(menu, cmd, MF_BYCOMMAND);
    return it && (it->flags & (MF_GRAYED | MF_DISABLED));
}

// `holder` and `position` are written only on success, and the position counts within `holder`,
// not within `menu`.
bool menu_find_command(HMENU menu, UINT cmd, HMENU& holder, int& position) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    Menu* m = menu_of(menu);
    Menu* h;
    size_t idx;
    if (!m || !locate(m, cmd, MF_BYCOMMAND, h, idx)) return false;
    holder = reinterpret_cast<HMENU>(h);
    position = static_cast<int>(idx);
    return true;
}

}  // namespace zrm::dlg

using namespace zrm::dlg;

namespace zrm {

HMENU create_menu_from(const std::vector<MenuItemTemplate>& items, bool popup) {
    HMENU h = new_menu(popup);
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    build(reinterpret_cast<Menu*>(h), items);
    return h;
}

// The letter after the first single '&', compared without case. In "A&&B &Copy" the pair is
// skipped and 'c' matches. An '&' at the very end has no letter and is ignored.
bool has_mnemonic(const std::string& text, int ch) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;  // "&&" is an ampersand
            continue;
        }
        return upper_1252(text.substr(i + 1, 1)) == upper_1252(std::string(1, static_cast<char>(ch)));
    }
    return false;
}

WORD accelerator_command(HACCEL accel, bool virt, WORD key, BYTE mods) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    AccelTable* a = accel_of(accel);
    if (!a) return 0;
    // A virtual-key entry needs exactly its modifiers: one for Ctrl+S does not answer
    // Ctrl+Shift+S. A character entry compares only Alt, since Shift and Ctrl have already shaped
    // the character. Zero means no entry matched.
    const BYTE modmask = FSHIFT | FCONTROL | FALT;
    for (auto& e : a->entries) {
        if (e.fVirt & FVIRTKEY) {
            if (virt && e.key == key && (e.fVirt & modmask) == (mods & modmask)) return e.cmd;
        } else if (!virt && e.key == key && ((e.fVirt & FALT) == (mods & FALT))) {
            return e.cmd;
        }
    }
    return 0;
}

}  // namespace zrm

extern "C" {

HMENU CreateMenu(void) { return new_menu(false); }
HMENU CreatePopupMenu(void) { return new_menu(true); }

// Each call builds a new menu from the template, so changes to one loaded menu do not show in
// another.
HMENU LoadMenuA(HINSTANCE inst, LPCSTR name) {
    auto t = table_of(inst);
    if (t)
        for (auto& m : t->menus)
            if (name_matches(name, m.id, m.name)) return zrm::create_menu_from(m.items, false);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    Menu* m = menu_of(menu);
    if (!m) return FALSE;
    // A pop-up still held by another menu is taken out of it first.
    for (Menu* o : g_menus)
        o->items.erase(std::remove_if(o->items.begin(), o->items.end(), [&](const MenuItem& i) { return i.sub == m; }),
                       o->items.end());
    // By now no other menu refers to it, so no item is left with a pointer to freed memory. Its
    // own pop-ups are freed with it.
    destroy(m);
    forget_window_menu(menu);
    return TRUE;
}

// Tests the set directly, so unlike `menu_of` it leaves the last error alone.
BOOL IsMenu(HMENU menu) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    return g_menus.count(reinterpret_cast<Menu*>(menu)) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    Menu* m = menu_of(menu);
    MenuItem it;
    // A failed `make_item` leaves the menu as it was.
    if (!m || !make_item(flags, item, text, it)) return FALSE;
    m->items.push_back(std::move(it));
    return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    Menu* m = menu_of(menu);
    MenuItem it;
    if (!m || !make_item(flags, item, text, it)) return FALSE;
    // A position at or past the end appends, which includes the customary -1, as that is the
    // largest unsigned value.
    if ((flags & MF_BYPOSITION) && position >= m->items.size()) {
        m->items.push_back(std::move(it));
        return TRUE;
    }
    Menu* holder;
    size_t idx;
    if (!locate(m, position, flags, holder, idx)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // The new item goes before the one found: at position 2 the old item moves to 3. By command,
    // `holder` may be a pop-up inside `menu`.
    holder->items.insert(holder->items.begin() + static_cast<std::ptrdiff_t>(idx), std::move(it));
    return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    MenuItem* old = find_item(menu, position, flags);
    MenuItem it;
    // The new item is complete before the old one is touched, so a failure changes nothing.
    if (!old || !make_item(flags, item, text, it)) return FALSE;
    // The pop-up an item opened goes with it unless the new item opens it again.
    if (old->sub && old->sub != it.sub) destroy(old->sub);
    *old = std::move(it);
    return TRUE;
}

// The common part of `DeleteMenu` and `RemoveMenu`. The first frees the item's pop-up; the second
// only detaches it, and its handle stays valid for the caller to use again or destroy.
static BOOL remove_item(HMENU menu, UINT position, UINT flags, bool destroy_popup) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    Menu* m = menu_of(menu);
    Menu* holder;
    size_t idx;
    if (!m) return FALSE;
    if (!locate(m, position, flags, holder, idx)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Saved before the erase, which destroys the item that holds the pointer.
    Menu* sub = holder->items[idx].sub;
    holder->items.erase(holder->items.begin() + static_cast<std::ptrdiff_t>(idx));
    if (sub && destroy_popup) destroy(sub);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, false); }

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    MenuItem* it = find_item(menu, item, flags);
    if (!it) return static_cast<UINT>(-1);
    UINT prev = it->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together. `MF_ENABLED` is zero, so passing it clears them. The old
    // bits are returned, and -1 stands for a missing item.
    it->flags = (it->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return prev;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    MenuItem* it = find_item(menu, item, flags);
    if (!it) return static_cast<DWORD>(-1);
    DWORD prev = it->flags & MF_CHECKED;
    // `MF_UNCHECKED` is zero and so clears the mark. Checking an unchecked item returns 0; doing
    // it again returns `MF_CHECKED`.
    it->flags = (it->flags & ~static_cast<UINT>(MF_CHECKED)) | (flags & MF_CHECKED);
    return prev;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    Menu* m = menu_of(menu);
    if (!m) return FALSE;
    Menu* holder;
    size_t a, b, c;
    if (!locate(m, first, flags, holder, a)) return FALSE;
    Menu* h2;
    // All three items must lie in the same menu, because the loop below walks the indexes of a
    // single holder.
    if (!locate(m, last, flags, h2, b) || h2 != holder || !locate(m, check, flags, h2, c) || h2 != holder) return FALSE;
    if (a > b) std::swap(a, b);
    // With 2 to 4 as the range and 3 to check, 2 and 4 lose their marks and 3 gets one. The ends
    // may be given in either order.
    for (size_t i = a; i <= b; ++i) {
        auto& it = holder->items[i];
        if (i == c) it.flags |= MF_CHECKED;
        else it.flags &= ~static_cast<UINT>(MF_CHECKED);
    }
    return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    MenuItem* it = find_item(menu, item, flags);
    if (!it) return static_cast<UINT>(-1);
    // A pop-up packs its item count above the low byte of flags: three items and only `MF_POPUP`
    // (0x10) give 0x0310.
    if (it->sub) return (static_cast<UINT>(it->sub->items.size()) << 8) | (it->flags & 0xFF);
    return it->flags;
}

// Null both for a position out of range and for an item that opens no pop-up.
HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    Menu* m = menu_of(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    return reinterpret_cast<HMENU>(m->items[static_cast<size_t>(position)].sub);
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    Menu* m = menu_of(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    Menu* m = menu_of(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    auto& it = m->items[static_cast<size_t>(position)];
    // A pop-up gives -1, the same as a bad position, while a separator gives 0.
    return it.sub ? static_cast<UINT>(-1) : it.id;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buf, int size, UINT flags) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    MenuItem* it = find_item(menu, item, flags);
    if (!it) return 0;
    if (!buf || size <= 0) return static_cast<int>(it->text.size());
    // One place is kept for the terminator: "Open" into a buffer of 4 gives "Ope" and returns 3.
    // Without a buffer, the line above returns the full length.
    size_t n = std::min(it->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, it->text.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
    // Accepts the older, shorter structure that ends before `hbmpItem`.
    if (!info || info->cbSize < offsetof(MENUITEMINFOA, hbmpItem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    MenuItem* it = find_item(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it) return FALSE;
    UINT mask = info->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->flags & kTypeBits & ~static_cast<UINT>(MF_POPUP);
    if (mask & MIIM_STATE) info->fState = it->flags & kStateBits;
    if (mask & MIIM_ID) info->wID = it->id;
    if (mask & MIIM_SUBMENU) info->hSubMenu = reinterpret_cast<HMENU>(it->sub);
    if (mask & MIIM_CHECKMARKS) info->hbmpChecked = info->hbmpUnchecked = nullptr;
    if (mask & MIIM_DATA) info->dwItemData = it->data;
    // Written only when the caller's structure is large enough to hold the field; otherwise this
    // would write past its end.
    if ((mask & MIIM_BITMAP) && info->cbSize >= sizeof(MENUITEMINFOA)) info->hbmpItem = it->bitmap;
    if ((mask & MIIM_TYPE) && (it->flags & MF_BITMAP)) {
        // For a bitmap item the field carries the handle itself, not a buffer to copy into.
        info->dwTypeData = reinterpret_cast<LPSTR>(it->bitmap);
    } else if ((mask & MIIM_STRING) || ((mask & MIIM_TYPE) && !(it->flags & (MF_OWNERDRAW | MF_SEPARATOR)))) {
        // Without a buffer only the length is reported. For "Open" that is 4; a second call with a
        // buffer and `cch` of 5 then copies all of it and sets `cch` to 4 again.
        if (!info->dwTypeData || info->cch == 0) {
            info->cch = static_cast<UINT>(it->text.size());
        } else {
            size_t n = std::min(it->text.size(), static_cast<size_t>(info->cch - 1));
            std::memcpy(info->dwTypeData, it->text.data(), n);
            info->dwTypeData[n] = '\0';
            info->cch = static_cast<UINT>(n);
        }
    }
    return TRUE;
}

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* a = new AccelTable;
    // The entries are copied, so the caller's array is not needed afterwards.
    a->entries.assign(entries, entries + count);
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    g_accels.insert(a);
    return reinterpret_cast<HACCEL>(a);
}

HACCEL LoadAcceleratorsA(HINSTANCE inst, LPCSTR name) {
    auto t = table_of(inst);
    if (t)
        for (auto& at : t->accelerators)
            if (name_matches(name, at.id, at.name)) {
                std::lock_guard<std::recursive_mutex> lk(g_mu);
                // A resource loaded before gives the same handle again. The search and the
                // insertion below share one lock, so two threads cannot each make a table for it.
                for (auto& [key, a] : g_loaded_accels)
                    if (key.first == inst && key.second == at.id) return reinterpret_cast<HACCEL>(a);
                auto* a = new AccelTable{at.entries, true};
                g_accels.insert(a);
                g_loaded_accels.push_back({{inst, at.id}, a});
                return reinterpret_cast<HACCEL>(a);
            }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

BOOL DestroyAcceleratorTable(HACCEL accel) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    AccelTable* a = accel_of(accel);
    if (!a) return FALSE;
    // A shared table stays, since other loads may have returned the same handle; the call still
    // reports success.
    if (!a->shared) {
        g_accels.erase(a);
        delete a;
    }
    return TRUE;
}

int CopyAcceleratorTableA(HACCEL accel, LPACCEL entries, int count) {
    std::lock_guard<std::recursive_mutex> lk(g_mu);
    AccelTable* a = accel_of(accel);
    if (!a) return 0;
    if (!entries) return static_cast<int>(a->entries.size());
    // Copies no more than the caller has room for: room for 2 of 5 entries copies 2 and returns 2.
    // A null array asks for the count instead.
    int n = std::min(count, static_cast<int>(a->entries.size()));
    for (int i = 0; i < n; ++i) entries[i] = a->entries[static_cast<size_t>(i)];
    return n;
}

}  // extern "C"
