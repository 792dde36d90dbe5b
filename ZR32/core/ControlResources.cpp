// The texts of the library's controls and window services.
#include "ControlResources.h"

#include <algorithm>

#include "ZRTexts.h"

// The texts and icons are in the library's one resource table.
HINSTANCE zr32::ControlsInstance() { return LibraryInstance(); }

std::string zr32::ControlText(unsigned id, size_t width) {
    char buf[256] = {};
    const int size = static_cast<int>(std::min<size_t>(width + 1, sizeof buf));
    ZRGetStringTxtTaskName("ZR32", static_cast<int>(id), buf, size);
    if (!buf[0]) LoadString(ControlsInstance(), id, buf, size);
    return buf;
}
