// Another process of the session that sends control messages to the handles
// on its command line and prints what came back.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "windows.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    auto handle = [](const char* s) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(s, nullptr, 10))); };
    HWND pass = handle(argv[1]), name = handle(argv[2]), list = handle(argv[3]);
    char buf[64];
    std::strcpy(buf, "unchanged");
    LRESULT n = SendMessage(pass, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    std::printf("password %ld \"%s\"\n", static_cast<long>(n), buf);
    std::strcpy(buf, "unchanged");
    n = SendMessage(name, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    std::printf("name %ld \"%s\"\n", static_cast<long>(n), buf);
    // Pointers of this process mean nothing in the other one.
    std::printf("gettext %ld\n", static_cast<long>(SendMessage(list, LB_GETTEXT, 0, 0x10)));
    std::printf("add %ld\n", static_cast<long>(SendMessage(list, LB_ADDSTRING, 0, 0x10)));
    std::printf("count %ld\n", static_cast<long>(SendMessage(list, LB_GETCOUNT, 0, 0)));
    SendMessage(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("from peer"));
    if (argc > 4) {
        // Data carried to the dialog, which puts it into its own list.
        char text[] = "relayed";
        COPYDATASTRUCT cds{1, static_cast<DWORD>(std::strlen(text)), text};
        std::printf("relayed %ld\n", static_cast<long>(SendMessage(handle(argv[4]), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds))));
    }
    std::fflush(stdout);
    return 0;
}
