// The line driver's own texts.
#pragma once

#include <map>
#include <string>

#include <windows.h>

namespace ipdrv2 {

// A gateway that may not call in called (the system event names its address).
constexpr int kTextCallRefused = 104;

// The driver's own strings (its string table), by number.
std::map<UINT, std::string> DriverStrings();

// The text of a number: from the text table under the program's task name,
// else the program's own string of that number ("" for neither).
std::string DriverText(int number);

}  // namespace ipdrv2
