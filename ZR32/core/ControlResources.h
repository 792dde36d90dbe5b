// The resources of the library's controls and window services: the default
// wordings of their texts and the tray icons, in a table of their own.
#pragma once

#include <windows.h>

#include <string>

namespace zr32 {

// Texts of task "ZR32" the controls and services use.
constexpr unsigned kTextRangePrefix = 229;
constexpr unsigned kTextFillIn = 250;
constexpr unsigned kTextError = 2507;
constexpr unsigned kTextTrayTip = 2553;
// The tray icons: connected to a system manager, and not.
constexpr int kIconConnected = 137;
constexpr int kIconNotConnected = 138;

// The module handle of this table.
HINSTANCE ControlsInstance();
// Text `id` of task "ZR32" in the current language (at most `width`
// characters); the built-in wording of this table when the text table has none.
std::string ControlText(unsigned id, size_t width = 254);

}  // namespace zr32
