// The authorization dialog of second-generation log-ons.
#pragma once

#include <windows.h>

#include "LogOnTexts.h"
#include "ZRLogOn.h"

namespace zr32 {

// Asks for the account name and authorization code; true on OK, with both
// stored in the block.
bool AskAuthorization(HWND owner, UnitLogOnBlock& block, const LogOnTextSet& texts);

}  // namespace zr32
