// The start-up message for a setting that is missing or names nothing known.
#include <windows.h>

#include <string>

#include "CommonHelpers.h"
#include "Trace.h"

void ReportMissingSetting(const char* program, const char* section, const char* key, const char* file) {
    const std::string where = std::string("[") + section + "] " + key;
    const std::string text = std::string(program) + " cannot start: the setting " + where + " in " + file +
                             " is missing or names nothing installed.";
    ZRTrace("%s", text.c_str());
    MessageBox(nullptr, text.c_str(), program, MB_OK | MB_ICONERROR | MB_TOPMOST);
}
