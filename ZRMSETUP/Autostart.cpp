// The autostart entry: the suite's launcher in the [windows] load list.
#include <string>
#include <vector>

#include "Setup.h"
#include "ZR32.h"
#include "zrplatform/profile.h"

// The whole load list, however long.
std::string AutostartReadList() {
    std::vector<char> buf(1024);
    for (;;) {
        // A cut-off text returns the buffer size less one, so 1023 of 1024 is taken as incomplete
        // and the read is repeated with 4096.
        const DWORD n = GetProfileString("windows", "load", "", buf.data(), static_cast<DWORD>(buf.size()));
        if (n + 1 < buf.size()) return std::string(buf.data(), n);
        buf.resize(buf.size() * 4);
    }
}

// Removes the launcher's first entry, under its old or present name, before adding, so repeated
// adding does not pile up entries.
std::string AutostartList(const std::string& list, const std::string& directory, bool add, bool vista) {
    const std::string launcher = vista ? "ZRLH_Vista_Launch.exe" : "ZRLH32.exe";
    std::string out = list;
    size_t at = out.find("ZRLH.EXE");
    size_t length = 8;
    if (at == std::string::npos) {
        at = out.find(launcher);
        length = launcher.size();
    }
    if (at != std::string::npos) {
        // The path before the name goes too, back to and including the separator: "A.EXE
        // C:\ZR\ZRLH.EXE" becomes "A.EXE". Without a separator, removal starts at the beginning.
        size_t from = out.find_last_of(" ,", at == 0 ? 0 : at - 1);
        if (from == std::string::npos || at == 0) from = 0;
        out.erase(from, at + length - from);
    }
    if (add) out += (out.empty() ? "" : " ") + directory + "\\" + launcher;
    return out;
}

bool AutostartEntry(const char* directory, bool add) {
    const bool vista = GetPrivateProfileInt("Install_OS", "Vista", 0, TeskIniFile()) != 0;
    const std::string list = AutostartList(AutostartReadList(), directory ? directory : "", add, vista);
    return WriteProfileString("windows", "load", list.c_str()) != FALSE;
}
