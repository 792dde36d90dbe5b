// The ANSI code page of the suite (Windows-1252) against UTF-16.
#pragma once

#include <cstdint>

namespace zr32 {

char16_t AnsiToWide(uint8_t byte);
// The byte of a UTF-16 unit, or '?' when the code page lacks it.
uint8_t WideToAnsi(char16_t unit);

}  // namespace zr32
