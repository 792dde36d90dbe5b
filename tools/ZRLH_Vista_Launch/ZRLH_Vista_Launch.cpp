// The log-on starter: starts the launcher of its own folder and ends at once,
// whatever the start's result.
#include "ZRLH_Vista_Launch.h"

#include <string>

#include "zrplatform/paths.h"

CZRLH_Vista_LaunchApp theApp;

BOOL CZRLH_Vista_LaunchApp::InitInstance() {
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey("Local AppWizard-Generated Applications");
    // The launcher beside this program, never one named by a setting.
    char self[MAX_PATH] = {};
    GetModuleFileName(nullptr, self, sizeof self);
    std::string launcher = self;
    size_t slash = launcher.find_last_of('/');
    launcher = (slash == std::string::npos ? std::string(".") : launcher.substr(0, slash)) + "/ZRLH32";
    ShellExecute(nullptr, "runas", launcher.c_str(), "", "", SW_SHOW);
    return FALSE;
}
