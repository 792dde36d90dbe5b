// The alarm receiver started in the benchmark's process on its database:
// no printing, no sound, no optimisation of the alarm list due.
#pragma once

#include <ctime>
#include <string>

#include "Alrecv32.h"
#include "ZR32.h"

namespace zrbench {

inline bool StartReceiver() {
    const std::string ini = TeskIniFile();
    WritePrivateProfileString("alarm", "AlarmPrint", "no", ini.c_str());
    WritePrivateProfileString("alarm", "LastOptmzTime", std::to_string(time(nullptr)).c_str(), ini.c_str());
    WritePrivateProfileString("alarm", "AlarmSound", "0", ini.c_str());
    return AlrecvStart(nullptr) == 0;
}

}  // namespace zrbench
