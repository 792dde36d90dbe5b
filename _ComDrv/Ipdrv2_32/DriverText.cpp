/*
 * Supplies the driver's numbered texts: one function lists the built-in strings, the other fetches
 * a single text through LoadTextString and returns it as a copy.
 */
#include "DriverText.h"

#include <windows.h>

#include "CommonHelpers.h"

namespace ipdrv2 {

// A '#' marks where callers put a detail: text 100 becomes "Error opening ZR2.MDM ch.1 on Com.3 "
// in StartLines. Keep it when changing such a text.
std::map<UINT, std::string> DriverStrings() {
    return {{2, "version"},
            {3, "IPDRV/2 Communication Driver"},
            {10, "Blacklisted"},
            {12, "Show Blacklisted"},
            {100, "Error opening # "},
            {101, "Address error on # "},
            {102, "SockOption error on # "},
            {103, "Bind error on # "},
            {104, "Call refused from # "},
            {110, "Not possible to initiate # for incomming calls!"},
            {111, "Not possible to initiate # for dialing up!"},
            {200, "To reset the blacklisted numbers,"},
            {201, "please power off the modem for 15 seconds"},
            {202, "and select the 'Reset' button."},
            {203, "Window Not Created MAIN"},
            {204, "FATAL ERROR"},
            {205, "Window Not Created BRENLOW"},
            {207, "Warning"},
            {208, "Window Not Created MDM/2"},
            {209, "Window Not Created WinSock"},
            {210, "Error"}};
}

std::string DriverText(int number) {
    // Zeroed first, so that the result is empty if nothing is written to it.
    char text[256] = {};
    LoadTextString(nullptr, GetModuleHandle(nullptr), number, text, sizeof text);
    return text;
}

}  // namespace ipdrv2
