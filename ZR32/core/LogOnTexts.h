// The texts of the log-on dialogs, given or the library's defaults.
#pragma once

#include <array>
#include <string>

#include "ZRLogOn.h"

namespace zr32 {

using LogOnTextSet = std::array<std::string, 9>;
LogOnTextSet ResolveLogOnTexts(const LogOnTexts* texts);
// The texts of the second-generation or system-manager log-on running now.
const LogOnTextSet& CurrentLogOnTexts();

}  // namespace zr32
