// Whether the main menu runs beside the importer.
#include <zrplatform/process.h>

#include "ZRMDBIMPORT.h"

bool MainMenuRunning() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE || !snap) return false;
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    bool found = false;
    for (BOOL more = Process32First(snap, &pe); more && !found; more = Process32Next(snap, &pe)) {
        found = zrm::same_executable(pe.szExeFile, "frontdesk.exe");
    }
    CloseHandle(snap);
    return found;
}
