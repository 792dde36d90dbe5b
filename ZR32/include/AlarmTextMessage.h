// The text message the alarm receiver's routing hands the SMS driver
// (WM_SVC_REQUEST with code 2202, the record in the global structure store).
#pragma once

#include <cstddef>

#pragma pack(push, 1)
struct AlarmTextMessage {
    char destination[61];  // the phone number
    char text[161];        // 61
};
#pragma pack(pop)
static_assert(sizeof(AlarmTextMessage) == 222 && offsetof(AlarmTextMessage, text) == 61);

#define SVC_SMSDRIVER 2200    // the service by which the router finds the SMS driver
#define SMS_READY_CODE 2201   // notice: modem ready (low word 0), start-up alarm sent (0x8000)
#define ALARM_TEXT_CODE 2202  // request and answer code of an AlarmTextMessage
