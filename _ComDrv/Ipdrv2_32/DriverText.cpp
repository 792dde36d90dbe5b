#include "DriverText.h"

namespace ipdrv2 {

const char* DriverText(int number) {
    switch (number) {
        case 2: return "version";
        case 3: return "IPDRV/2 Communication Driver";
        case 10: return "Blacklisted";
        case 12: return "Show Blacklisted";
        case 100: return "Error opening # ";
        case 101: return "Address error on # ";
        case 102: return "SockOption error on # ";
        case 103: return "Bind error on # ";
        case 110: return "Not possible to initiate # for incomming calls!";
        case 111: return "Not possible to initiate # for dialing up!";
        case 200: return "To reset the blacklisted numbers,";
        case 201: return "please power off the modem for 15 seconds";
        case 202: return "and select the 'Reset' button.";
        case 203: return "Window Not Created MAIN";
        case 204: return "FATAL ERROR";
        case 205: return "Window Not Created BRENLOW";
        case 207: return "Warning";
        case 208: return "Window Not Created MDM/2";
        case 209: return "Window Not Created WinSock";
        case 210: return "Error";
        default: return "";
    }
}

}  // namespace ipdrv2
