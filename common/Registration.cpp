// The program's row in the running-program table and the rights of the
// signed-on user.
#include <cstring>

#include "CommonHelpers.h"
#include "ZR32.h"
#include "ZRTAPPL.h"

short CheckFunctionRight(short functionNo) { return AutoFunktionsAutCheck(functionNo); }

short RegisterApplication(const char* taskName, HWND window, int type, const char* title) {
    const short open = DbOpenC("ZRTAPPL", 0);
    if (open != 0 && open != -1) return open;
    ZRTAPPL row{};
    if (taskName) std::strncpy(row.szApplNavn, taskName, sizeof row.szApplNavn - 1);
    char key[sizeof row.szApplNavn];
    std::memcpy(key, row.szApplNavn, sizeof key);
    ZRTAPPL found{};
    short rc = DbGetC("ZRTAPPL", 0, key, sizeof key, &found, sizeof found, DbOpGetEqual, 0);
    if (rc != 0) {
        // Not there yet: this program's row.
        row.hWnd = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(window));
        row.iApplType = static_cast<int16_t>(type);
        if (title) std::strncpy(row.szApplTitel, title, sizeof row.szApplTitel - 1);
        rc = DbInsertC("ZRTAPPL", 0, &row, sizeof row);
    }
    if (open == 0) DbCloseC("ZRTAPPL");
    return rc;
}

short UnregisterApplication(const char* taskName) { return ZRDeleteApplHandle(taskName); }

HWND FindApplicationWindow(const char* taskName) { return ZRGetApplHandle(taskName); }
