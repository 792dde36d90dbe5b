// The field-bus service program's start and message loop.
#include "Servicekit.h"

int main(int argc, char** argv) {
    if (!KitStart(GetModuleHandle(nullptr), argc > 1 ? argv[1] : "")) return 0;
    MSG m{};
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        HWND dlg = TheKit().dialog;
        // A message handled here is already dispatched and must not go on; this gives the unit
        // dialog its Tab and Enter keys.
        if (dlg && IsDialogMessage(dlg, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    KitEnd();
    return static_cast<int>(m.wParam);
}
