// The communication trace window program: started by the suite when the
// drivers' trace is switched on, it runs until the suite closes it.
#include <string>

#include "CommonHelpers.h"
#include "Commspy32.h"
#include "ZR32.h"

int commspy::Run(HINSTANCE instance) {
    if (GetPrivateProfileInt("Advanced", "DisplayComWindow", 0, MlnkIni()) == 0) return 0;
    if (ZRServerInitC() != 0) return 1;
    HWND main = CreateMainWindow(instance);
    if (!main) {
        ZRServerUnInitC();
        return 1;
    }
    char version[64] = {};
    GetVersionInfoString("Commspy32.exe", 3, 1, version, sizeof version);
    const std::string title = Text(IDS_TITLE) + " " + Text(IDS_VERSION) + " " + version;
    SetWindowText(main, title.c_str());
    zr32::SetMainWindow(main);
    ZRInsertApplHandle(kTaskName, main, 1, title.c_str());

    HACCEL accelerators = LoadAccelerators(instance, MAKEINTRESOURCE(IDR_ACCEL));
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        if (accelerators && TranslateAccelerator(main, accelerators, &m)) continue;
        HWND dialog = TraceDialog();
        if (dialog && IsDialogMessage(dialog, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    ZRDeleteApplHandle(kTaskName);
    ZRServerUnInitC();
    return 0;
}

int main() { return commspy::Run(GetModuleHandle(nullptr)); }
