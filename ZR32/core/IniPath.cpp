#include <cstring>
#include <string>

#include "ZR32.h"
#include "zrplatform/session.h"

namespace {
// The result of the calling thread: a path one thread was given stays while
// another thread of the program asks for another file.
thread_local char g_ini_path[MAX_PATH];
}

extern "C" char* GetINIFullPath(const char* fileName) {
    // The program folder is read each time, so a process (a test) that moves
    // ZRM_PROGRAM_DIR finds its files in the new folder.
    std::string path = zrm::program_dir();
    if (path.empty() || path.back() != '/') path += '/';
    path += fileName ? fileName : "";
    std::memset(g_ini_path, 0, sizeof g_ini_path);
    std::strncpy(g_ini_path, path.c_str(), sizeof g_ini_path - 1);
    return g_ini_path;
}

extern "C" char* TeskIniFile(void) { return GetINIFullPath("TESK.INI"); }
