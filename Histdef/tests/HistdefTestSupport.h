// Small pieces the log definition's tests share.
#pragma once

#include <cstring>

#include "LogList.h"

template <size_t N>
void Put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

// Runs the log selection list of a gateway (or the PC) as the gateway list opens it.
inline INT_PTR RunLogList(uint8_t kind, const char* address, int insertFlag = 1, int32_t available = 0) {
    LogListContext ctx{};
    ctx.kind = kind;
    Put(ctx.address, address);
    ctx.editFlag = 1;
    ctx.insertFlag = insertFlag;
    ctx.totalMemory = 64 * 1024;
    ctx.availableMemory = available;
    return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_LOGLIST), nullptr, HISTDEF001CmdLogLstProc,
                          reinterpret_cast<LPARAM>(&ctx));
}
