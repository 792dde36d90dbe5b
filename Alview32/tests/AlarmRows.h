// One event of an alarm of unit 12:34 (block 2) for the list and merge tests.
#pragma once

#include <cstdio>
#include <cstring>

#include "ALARLIST.h"

namespace avtest {

inline ALARLIST Event(int alarmNo, int stat, const char* at, uint8_t type = 32, const char* site = "Gateway") {
    ALARLIST r{};
    r.saSysAdr_byNetAdr = 12;
    r.saSysAdr_byBusAdr = 34;
    r.byBlockType = 1;
    r.byBlockNo = 2;
    r.byAlarmNo = static_cast<uint8_t>(alarmNo);
    r.byAlarmStat = static_cast<uint8_t>(stat);
    std::snprintf(r.dtAOpsTid, sizeof r.dtAOpsTid, "%s", at);
    std::strcpy(r.dtAKvitTid, "0000-00-00 00:00:00");
    std::snprintf(r.szIdCodeZRA, sizeof r.szIdCodeZRA, "%s", site);
    std::strcpy(r.szIdCodeZRC, "AK-CC 550");
    std::strcpy(r.szAlarmTxt, "High temperature");
    r.APrio = 2;
    r.byDeviceType = type;
    return r;
}

}  // namespace avtest
