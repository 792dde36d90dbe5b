// The link state of this process and the line state that the programs share
// through TESK.INI.
#include "SCLinkState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "UnitLink/UnitLink.h"
#include "ZR32.h"
#include "ZRTexts.h"
#include "zrplatform/profile.h"

namespace zr32::sclink {

// Built on the first call. Each caller gets the same object, so what ConnectUnit stores in
// log_on_result is what EndWait reads.
LinkState& State() {
    static LinkState state;
    return state;
}

ulk::UnitLink& CommandUnitLink() {
    static ulk::UnitLink link;
    return link;
}

std::string LibraryText(int id) {
    CString text;
    ZRGetStringTxt(CString("ZR32"), static_cast<UINT>(id), text);
    return text.GetString();
}

int ReadLineValue(const char* section, const char* key) {
    // A missing key reads as 0, so a file without BUSY and CONNECTED means a free line with no
    // users.
    return static_cast<int>(GetPrivateProfileInt(section, key, 0, TeskIniFile()));
}

void WriteLineValue(const char* section, const char* key, const char* value) {
    WritePrivateProfileString(section, key, value, TeskIniFile());
}

int IncrementConnected() {
    int counted = 0;
    zrm::UpdatePrivateProfileString(kWinsockSection, "CONNECTED", "0", TeskIniFile(),
                                    [&](const std::string& current) -> std::optional<std::string> {
                                        // The new value comes from the text handed in under the
                                        // lock, not from an earlier read. Text that is no number
                                        // counts as 0 and becomes 1.
                                        counted = std::atoi(current.c_str()) + 1;
                                        return std::to_string(counted);
                                    });
    return counted;
}

LineClaim ClaimLine(bool openForThisNetwork) {
    LineClaim claim = LineClaim::Claimed;
    zrm::UpdatePrivateProfileString(kWinsockSection, "BUSY", "0", TeskIniFile(),
                                    [&](const std::string& current) -> std::optional<std::string> {
                                        // BUSY is tested first, so a running log-on wins even when
                                        // the line is open for this network. Returning nullopt
                                        // leaves the entry as it is.
                                        if (std::atoi(current.c_str()) != 0) {
                                            claim = LineClaim::Busy;
                                            return std::nullopt;
                                        }
                                        if (openForThisNetwork) {
                                            claim = LineClaim::Open;
                                            return std::nullopt;
                                        }
                                        return std::string("1");
                                    });
    return claim;
}

std::string NetworkText(uint32_t va) {
    char text[32];
    // The address packs groups of 6, 8, 8 and 10 bits from the top: 0x04080C05 gives 01.002.003
    // here and 01.002.003:0005 in UnitAddressText.
    std::snprintf(text, sizeof text, "%02u.%03u.%03u", (va >> 26) & 0x3F, (va >> 18) & 0xFF, (va >> 10) & 0xFF);
    return text;
}

std::string UnitAddressText(uint32_t va) {
    char text[40];
    std::snprintf(text, sizeof text, "%s:%04u", NetworkText(va).c_str(), va & 0x3FF);
    return text;
}

bool ReadUnitRow(uint32_t va, VNETCNF& row) {
    DbExRequest request{};
    std::strcpy(request.szPhysTable, "VNETCNF");
    std::strcpy(request.szTable, "VNETCNF");
    request.iSqlMode = 1;
    std::snprintf(request.szSqlTail, sizeof request.szSqlTail, "where vn_u_vna_uVirAddr=%u", va);
    // Emptied first, so that nothing from an earlier lookup stays in the caller's row.
    row = VNETCNF{};
    return DbGetCEx("VNETCNF", 0, nullptr, 0, &row, sizeof row, DbOpGetEqual, 0, &request) == 0;
}

bool IsSystemManager(const VNETCNF& row) {
    return row.ro_byCh == commtrace::kSystemManagerChannel && row.vn_MsgType == CMySQLVNETCNF::kMsgTypeZR2Ip;
}

}  // namespace zr32::sclink
