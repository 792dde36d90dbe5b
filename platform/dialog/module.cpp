// Module handles: the load address of the program or of a shared library,
// the handle under which a module's resource table is registered.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <string>

#include "internal.h"

namespace {

// "ZR32.DLL", "libZR32.so.1", "/opt/zrm/ZR32" -> "zr32".
std::string module_key(std::string name) {
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::string low = zrm::dlg::upper_1252(name);
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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

struct Search {
    std::string key;
    bool first = true;
    HMODULE found = nullptr;
};

int visit(dl_phdr_info* info, size_t, void* data) {
    auto* s = static_cast<Search*>(data);
    bool program = s->first;
    s->first = false;
    std::string name = program ? program_path() : std::string(info->dlpi_name ? info->dlpi_name : "");
    if (name.empty() || module_key(name) != s->key) return 0;
    // The first loaded segment starts with the module's header: its address is the handle.
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            s->found = reinterpret_cast<HMODULE>(info->dlpi_addr + (info->dlpi_phdr[i].p_vaddr & ~ElfW(Addr)(0xFFF)));
            return 1;
        }
    return 0;
}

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
