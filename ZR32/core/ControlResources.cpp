// The resources of the library's controls and window services.
#include "ControlResources.h"

#include <algorithm>

#include "ZRTexts.h"

namespace {

const int kControlsModule = 0;
const zrm::ResourceRegistration kControlsResources(zr32::ControlsInstance(), [] {
    zrm::Resources r;
    r.strings = {
        {zr32::kTextRangePrefix, "Input must a numeric value  in the range"},
        {zr32::kTextFillIn, "Please fill in a value."},
        {zr32::kTextError, "Error"},
        {zr32::kTextTrayTip, "ZRM system manager link"},
    };
    r.icons = {zr32::kIconConnected, zr32::kIconNotConnected};
    return r;
}());

}  // namespace

HINSTANCE zr32::ControlsInstance() { return reinterpret_cast<HINSTANCE>(const_cast<int*>(&kControlsModule)); }

std::string zr32::ControlText(unsigned id, size_t width) {
    char buf[256] = {};
    const int size = static_cast<int>(std::min<size_t>(width + 1, sizeof buf));
    ZRGetStringTxtTaskName("ZR32", static_cast<int>(id), buf, size);
    if (!buf[0]) LoadString(ControlsInstance(), id, buf, size);
    return buf;
}
