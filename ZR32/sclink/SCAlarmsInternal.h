// Inside the alarm exports of the system-manager link.
#pragma once

#include "SCAlarms.h"

namespace ulk {
class AlarmDetailResponse;
}

namespace zr32::sclink {

// The receiver's record of one alarm of a unit.
void FillAlarmRecord(const ulk::AlarmDetailResponse& alarm, ZRSCAlarmRecord& record);

}  // namespace zr32::sclink
