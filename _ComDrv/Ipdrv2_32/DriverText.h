// The line driver's own texts.
#pragma once

namespace ipdrv2 {

// The text of a number ("" for an unknown number).
const char* DriverText(int number);

}  // namespace ipdrv2
