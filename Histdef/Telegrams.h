// The gateway log telegrams (field-bus command 33 in a 134-byte request),
// the answer check every sender shares and the log-memory formula.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "GlobalStruct.h"
#include "HistdefRecords.h"

using GatewayRecord = std::array<uint8_t, 134>;

// A request to the gateway at `address` ("nnn:nnn") carrying `data`;
// `read` for the read telegrams.
GatewayRecord MakeGatewayRecord(const char* address, const std::vector<uint8_t>& data, bool read);
// Start (0x3F) or stop (0x5F) of at most 109 logs.
std::vector<uint8_t> StartStopData(uint8_t command, const std::vector<uint16_t>& logs);
// The set-up (0x9F) of one log.
std::vector<uint8_t> SetupData(const GatewayLogSetup& setup);
std::vector<uint8_t> DeleteData(uint8_t logNo);
std::vector<uint8_t> StatusReadData();
std::vector<uint8_t> SetupReadData(uint8_t logNo);

// 1 or 2 for the gateway's return codes 31 to 39 and any other code (1); 0 for 0.
int ReturnCodeResult(int code);
// The message of a return code (with the "upload again" lines for result 2).
std::string ReturnCodeMessage(int code);
// Reads the answer under `handle`: 0 done (check value handed out), 1 or 2
// refused by the gateway (told to the user), 1 when it cannot be read.
int LogAnswerCheck(HWND dialog, GlobalStructHandle handle, int* code, uint32_t* checkValue);

// The bytes one parameter of a log needs in the gateway's memory.
int32_t ParameterLogRam(int parType, int32_t interval, int32_t period, bool foodSafety);
