// The model checks of IP units: the fourth byte of the stored hardware
// address, or the address the unit reports when none is stored.
#include "ModelCheck.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "SCLinkState.h"
#include "SCTableAccess.h"
#include "SqlText.h"
#include "UnitLink/UnitLink.h"
#include "ZR32Internal.h"
#include "ZRTexts.h"

namespace zr32::sclink {
namespace {

bool IsModelByte(uint8_t b) { return b == 8 || b == 9; }

// The two marks of the model in text form: the prefix and 08 or 09.
std::string Mark(int fourth) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X", kUnitMacPrefix[0], kUnitMacPrefix[1], kUnitMacPrefix[2],
                  fourth);
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Six pairs of hexadecimal digits, each followed by one separator; a pair
// that is missing or not hexadecimal gives 0.
void MacBytes(const std::string& text, uint8_t (&mac)[6]) {
    for (size_t i = 0; i < 6; ++i) {
        mac[i] = 0;
        const size_t at = 3 * i;
        if (at + 1 >= text.size()) continue;
        const int hi = HexDigit(text[at]), lo = HexDigit(text[at + 1]);
        if (hi >= 0 && lo >= 0) mac[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
}

// The hardware address the unit reports; empty when it does not answer.
std::string AskUnit(const char* host) {
    std::unique_ptr<ulk::ICommand> command(CommandUnitLink().CreateCommand(ulk::ReadUnits));
    if (!command) return std::string();
    char hostText[sizeof VNETCNF{}.ro_szNo + 1] = {};
    std::strncpy(hostText, host, sizeof hostText - 1);
    std::unique_ptr<ulk::ReadUnitsResponse> response(
        static_cast<ulk::ReadUnitsResponse*>(command->Execute(command.get(), hostText)));
    if (!response) return std::string();
    response->macAddr[sizeof response->macAddr - 1] = 0;
    return response->macAddr;
}

int CheckHost(const char* host) {
    if (!host) return 0;
    const std::string quoted = zrsql::EscapeText(host);
    VNETCNF row{};
    const bool found = ReadRowWhere("VNETCNF", 1, &row, sizeof row,
                                    "where ro_szNo='" + quoted + "' and vn_MsgType = " +
                                        std::to_string(CMySQLVNETCNF::kMsgTypeZR2Ip));
    if (found) {
        if (IsModelByte(row.byMAC[3])) return 1;
        for (uint8_t b : row.byMAC)
            if (b != 0) return 0;
    }
    const std::string mac = AskUnit(host);
    if (found) {
        // Six zero bytes when the unit did not answer: it is asked again next time.
        uint8_t bytes[6];
        MacBytes(mac, bytes);
        char set[200];
        std::snprintf(set, sizeof set,
                      " VersionInfo=%d, byMac_0=%d, byMac_1=%d, byMac_2=%d, byMac_3=%d, byMac_4=%d, byMac_5=%d ",
                      kModelCheckedVersion, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
        UpdateWhere("VNETCNF", 1, std::string(set) + "\t\t\t\t\t\t\t\t   where ro_szNo='" + quoted + "' ");
    }
    const std::string head = mac.substr(0, 11);
    return head == Mark(8) || head == Mark(9) ? 1 : 0;
}

int CheckVirtualAddress(const uint32_t* va) {
    if (!va) return 0;
    VNETCNF row{};
    if (!ReadRowWhere("VNETCNF", 1, &row, sizeof row, "where vn_u_vna_uViraddr = " + std::to_string(*va))) return 0;
    return CheckHost(FieldText(row.ro_szNo).c_str());
}

void ShowRefusal() {
    CString text, caption;
    ZRGetStringTxt(CString("ZR32"), 236, text);
    ZRGetStringTxt(CString("ZRMENU"), 32823, caption);
    zr32::ShowMessage(text.GetString(), caption.IsEmpty() ? nullptr : caption.GetString(),
                      MB_OK | MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING);
}

}  // namespace
}  // namespace zr32::sclink

using namespace zr32::sclink;

extern "C" int IsIPAddressForSM463(const char* host) { return CheckHost(host); }
extern "C" int IsIPAddressForSM463_C(const char* host) { return CheckHost(host); }
extern "C" int IsTheUnitSM463(VNETCNF row) { return CheckHost(FieldText(row.ro_szNo).c_str()); }
extern "C" int IsUnitMAC_SWVer_SM463(VNETCNF row) { return CheckHost(FieldText(row.ro_szNo).c_str()); }
extern "C" int IsVirtualAddressForZSM463(const uint32_t* va) { return CheckVirtualAddress(va); }
extern "C" int IsVirtualAddressForZSM463_C(const uint32_t* va) { return CheckVirtualAddress(va); }
extern "C" void DisplaySM463BlockMessageBox(void) { ShowRefusal(); }
extern "C" void ShowSM463BlockMessageBox(void) { ShowRefusal(); }
