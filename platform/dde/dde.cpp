// The packed long parameters of the DDE messages and the session's global atoms.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../win/internal.h"
#include "zrplatform/dde.h"

namespace {

// The messages whose long parameter carries two values (Windows packs them).
bool packs(UINT msg) {
    return msg == WM_DDE_ACK || msg == WM_DDE_ADVISE || msg == WM_DDE_DATA || msg == WM_DDE_POKE;
}

bool integer_atom(LPCSTR name, ATOM& atom) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(name);
    if (v < 0x10000) {
        atom = static_cast<ATOM>(v);
        return true;
    }
    if (name[0] != '#') return false;
    char* end = nullptr;
    const unsigned long n = std::strtoul(name + 1, &end, 10);
    if (end == name + 1 || *end) return false;
    atom = n < 0xC000 ? static_cast<ATOM>(n) : 0;
    return true;
}

ATOM named_atom(LPCSTR name, bool create) {
    ATOM atom = 0;
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (integer_atom(name, atom)) return atom;
    if (!*name || std::strlen(name) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    atom = zrm::win::desk_atom(name, create);
    if (!atom) SetLastError(create ? ERROR_NOT_ENOUGH_MEMORY : ERROR_FILE_NOT_FOUND);
    return atom;
}

}  // namespace

extern "C" {

LPARAM PackDDElParam(UINT msg, UINT_PTR lo, UINT_PTR hi) {
    if (packs(msg)) return static_cast<LPARAM>((static_cast<uint64_t>(hi & 0xffffffffu) << 32) | (lo & 0xffffffffu));
    if (msg == WM_DDE_EXECUTE) return static_cast<LPARAM>(hi);
    return MAKELPARAM(lo, hi);
}

BOOL UnpackDDElParam(UINT msg, LPARAM lParam, PUINT_PTR lo, PUINT_PTR hi) {
    const uint64_t v = static_cast<uint64_t>(lParam);
    UINT_PTR l, h;
    if (packs(msg)) {
        l = static_cast<UINT_PTR>(v & 0xffffffffu);
        h = static_cast<UINT_PTR>(v >> 32);
    } else if (msg == WM_DDE_EXECUTE) {
        l = 0;
        h = static_cast<UINT_PTR>(v);
    } else {
        l = LOWORD(v);
        h = HIWORD(v);
    }
    if (lo) *lo = l;
    if (hi) *hi = h;
    return TRUE;
}

BOOL FreeDDElParam(UINT, LPARAM) { return TRUE; }

LPARAM ReuseDDElParam(LPARAM, UINT, UINT msgOut, UINT_PTR lo, UINT_PTR hi) { return PackDDElParam(msgOut, lo, hi); }

ATOM GlobalAddAtomA(LPCSTR name) { return named_atom(name, true); }

ATOM GlobalFindAtomA(LPCSTR name) { return named_atom(name, false); }

ATOM GlobalDeleteAtom(ATOM) { return 0; }

UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size) {
    if (!buffer || size <= 0 || !atom) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name;
    if (atom < 0xC000) {
        name = "#" + std::to_string(atom);
    } else {
        // The desktop server writes each name it registers as "number length name".
        FILE* f = std::fopen(zrm::desk::atoms_path(zrm::win::session()).c_str(), "rb");
        unsigned num = 0;
        size_t len = 0;
        while (f && std::fscanf(f, "%u %zu ", &num, &len) == 2) {
            std::string n(len, '\0');
            if (len && std::fread(n.data(), 1, len, f) != len) break;
            std::fgetc(f);
            if (num == atom) {
                name = n;
                break;
            }
        }
        if (f) std::fclose(f);
        if (name.empty()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
    }
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

}  // extern "C"
