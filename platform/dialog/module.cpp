// Module handles: the load address of the program or of a shared library,
// the handle under which a module's resource table is registered.
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "zrplatform/session.h"

#include "internal.h"

namespace {

// "ZR32.DLL", "libZR32.so.1", "/opt/zrm/ZR32" -> "zr32".
std::string module_key(std::string name) {
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // Uppercasing with the 1252 rules first brings accented letters of either case to one byte, so
    // the key does not depend on how they were written.
    std::string low = zrm::dlg::upper_1252(name);
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The prefix goes only from names that carry ".so": "libzr32.so.1" becomes "zr32.so.1", while
    // "library.dll" keeps its "lib".
    if (low.size() > 3 && low.compare(0, 3, "lib") == 0 && low.find(".so") != std::string::npos) low.erase(0, 3);
    size_t dot = low.find('.');
    if (dot != std::string::npos) low.erase(dot);
    return low;
}

std::string program_path() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}

// State carried through the void pointer of dl_iterate_phdr; `first` tells the program's own entry
// from the libraries after it.
struct Search {
    std::string key;
    bool first = true;
    HMODULE found = nullptr;
};

int visit(dl_phdr_info* info, size_t, void* data) {
    auto* s = static_cast<Search*>(data);
    bool program = s->first;
    // Cleared before the early return below; otherwise the next library would be taken for the
    // program too.
    s->first = false;
    std::string name = program ? program_path() : std::string(info->dlpi_name ? info->dlpi_name : "");
    if (name.empty() || module_key(name) != s->key) return 0;
    // The first loaded segment starts with the module's header: its address is the handle.
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            // The segment's address is rounded down to its 4 KiB page, 0x1234 to 0x1000, and added
            // to the load offset. The non-zero return then ends the iteration.
            s->found = reinterpret_cast<HMODULE>(info->dlpi_addr + (info->dlpi_phdr[i].p_vaddr & ~ElfW(Addr)(0xFFF)));
            return 1;
        }
    return 0;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The library files of a folder whose module name is `key`.
std::vector<std::string> library_files(const std::string& dir, const std::string& key) {
    std::vector<std::string> out;
    DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // The ".so" test is needed because module_key cuts extensions: "zr32.txt" would otherwise
        // match the key "zr32".
        if (name.find(".so") != std::string::npos && module_key(name) == key) out.push_back(dir + "/" + name);
    }
    closedir(d);
    return out;
}

// Guards g_loaded. A multimap, because loading one module twice gives two entries under the same
// handle, each to be closed by its own FreeLibrary.
std::mutex g_loaded_mu;
std::multimap<HMODULE, void*> g_loaded;  // each LoadLibrary's handle of the dynamic loader

}  // namespace

namespace zrm {

HMODULE module_of(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fbase) return nullptr;
    return reinterpret_cast<HMODULE>(info.dli_fbase);
}

}  // namespace zrm

extern "C" HMODULE GetModuleHandleA(LPCSTR name) {
    Search s;
    s.key = module_key(name ? name : program_path());  // the program is the first module listed
    dl_iterate_phdr(visit, &s);
    if (!s.found) SetLastError(ERROR_MOD_NOT_FOUND);
    return s.found;
}

extern "C" HMODULE LoadLibraryA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string key = module_key(name);
    // Zeroed first, so that a failed dladdr leaves a null file name, hence an empty folder, which
    // library_files answers with no files.
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&LoadLibraryA), &self);
    const std::string dirs[] = {zrm::program_dir(), folder_of(program_path()),
                                folder_of(self.dli_fname ? self.dli_fname : "")};
    for (const std::string& dir : dirs)
        for (const std::string& file : library_files(dir, key)) {
            // RTLD_NOW makes a library with unresolved symbols fail here, so the next candidate
            // gets its turn.
            void* dl = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!dl) continue;
            // Callers get the load address, not dlopen's handle; a library whose address cannot be
            // found is closed again.
            HMODULE h = GetModuleHandleA(file.c_str());
            if (!h) {
                dlclose(dl);
                continue;
            }
            // Locked only after dlopen, which runs the library's initialisers: one that calls
            // LoadLibraryA itself would otherwise block on this mutex.
            std::lock_guard<std::mutex> lk(g_loaded_mu);
            g_loaded.emplace(h, dl);
            return h;
        }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

extern "C" BOOL FreeLibrary(HMODULE module) {
    void* dl = nullptr;
    {
        // Removes one load of the module. A handle that came only from GetModuleHandleA has no
        // entry here and is refused. The lock ends before dlclose, since the library's finalisers
        // may call back into these functions.
        std::lock_guard<std::mutex> lk(g_loaded_mu);
        auto it = g_loaded.find(module);
        if (it == g_loaded.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        dl = it->second;
        g_loaded.erase(it);
    }
    return dlclose(dl) == 0;
}
