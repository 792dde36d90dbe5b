// The log of a confirmed change: the event-log row of type 2 and, when
// TESK.INI asks for it, the printout on the system printer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "EVENTLOG.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRTBRUG.h"
#include "Zrcb.h"

namespace {

std::string Field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

std::string ValueLine(uint32_t raw) {
    const ZRCDES& d = g_Param.row;
    const std::string t = Field(d.szParText, sizeof d.szParText), u = Field(d.szParDefText, sizeof d.szParDefText);
    DesValue v{};
    std::memcpy(&v, &raw, 4);
    char line[160];
    switch (d.byParType) {
    case 0: std::snprintf(line, sizeof line, "     %-30s    %-30s    %-d", t.c_str(), u.c_str(), v.iVal); break;
    case 246: case 247:
        std::snprintf(line, sizeof line, "     %-20s    %-20s    %-8d", t.c_str(), u.c_str(), v.lVal);
        break;
    case 248:
        std::snprintf(line, sizeof line, "     %-20s    %-20s    %-8s", t.c_str(), u.c_str(), v.iVal ? g_OnText : g_OffText);
        break;
    case 249: std::snprintf(line, sizeof line, "     %-20s    %-20s    %-5d", t.c_str(), u.c_str(), v.iVal); break;
    case 250: case 253:
        std::snprintf(line, sizeof line, "     %-20s    %-20s    %-8.2f", t.c_str(), u.c_str(), v.flVal);
        break;
    case 251:
        std::snprintf(line, sizeof line, "     %-20s    %-20s    %02d:%02d", t.c_str(), u.c_str(), v.tVal / 60, v.tVal % 60);
        break;
    case 252: std::snprintf(line, sizeof line, "     %-20s    %-20s    %-5u", t.c_str(), u.c_str(), v.wVal); break;
    default: line[0] = 0;
    }
    return line;
}

std::string From(const std::string& s, size_t at) { return at < s.size() ? s.substr(at) : std::string(); }

}  // namespace

bool ReadGatewayRow(const char* gatewayAdr, NETCNF* gateway) {
    const std::string adr = zrsql::QuoteText(gatewayAdr);
    const std::string cond =
        DeviceType() == 1
            ? "where szSysAdr = " + adr + " AND (iUsType = 36 OR iUsType = 37) AND DomainAdr=" +
                  zrsql::QuoteText(g_DomainText) + " AND SubNetAdr=" + zrsql::QuoteText(g_SubnetText)
            : "where szSysAdr = " + adr + " AND (iUsType = 32 OR iUsType = 33 OR iUsType = 31) AND DomainAdr='00' "
              "AND SubNetAdr='000'";
    DbExRequest req{};
    req.iSqlMode = 1;
    std::snprintf(req.szSqlTail, sizeof req.szSqlTail, "%s", cond.c_str());
    char key[8] = {};
    std::memcpy(key, gatewayAdr, std::min<size_t>(7, strnlen(gatewayAdr, 7)));
    *gateway = NETCNF{};
    return DbGetCEx("NETCNF", 0, key, sizeof key, gateway, sizeof *gateway, DbOpGetEqual, 0, &req) == 0;
}

void LogSetpointChange(HWND window) {
    ZRTBRUG user{};
    DbRelGetC("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0);
    const short open = DbOpenC("EVENTLOG", 0);

    // The network's gateway.
    char gatewayAdr[8];
    std::snprintf(gatewayAdr, sizeof gatewayAdr, "%.4s125", g_Unit.szSysAdr);
    NETCNF gateway{};
    ReadGatewayRow(gatewayAdr, &gateway);

    DateTimeText now{};
    GetNowText(reinterpret_cast<char*>(&now));
    char userLine[96], controllerLine[96], addressLine[128], groupLine[96];
    std::snprintf(userLine, sizeof userLine, "%-20s     %-6s   %4s.%2s.%2s  %2s:%2s",
                  Field(user.szBrugNavn, sizeof user.szBrugNavn).c_str(), Field(user.szBrugInit, sizeof user.szBrugInit).c_str(),
                  now.szYear, now.szMonth, now.szDay, now.szHour, now.szMinute);
    const std::string zrcId = Field(g_Unit.szZRCId, sizeof g_Unit.szZRCId);
    std::snprintf(controllerLine, sizeof controllerLine, "%s %-8.8s %s %5s", ZrcbText(1001).c_str(), zrcId.c_str(),
                  ZrcbText(1002).c_str(), zrcId.size() > 8 ? zrcId.c_str() + 8 : "");
    std::snprintf(addressLine, sizeof addressLine, "%s  %.7s     %16s     %16s", ZrcbText(1003).c_str(), g_Unit.szSysAdr,
                  Field(gateway.szIdCode, sizeof gateway.szIdCode).c_str(),
                  Field(g_Unit.szIdCode, sizeof g_Unit.szIdCode).c_str());
    std::snprintf(groupLine, sizeof groupLine, "%-30s      %s", Field(g_Param.row.szGrpText, 32).c_str(),
                  Field(g_Param.row.szGrpDefText, 32).c_str());
    const std::string oldLine = ValueLine(g_Param.oldValue), newLine = ValueLine(g_Param.newValue);

    EVENTLOG row{};
    row.byEventType = 2;
    std::memcpy(row.dtTidStemp, &now, sizeof row.dtTidStemp);
    std::snprintf(row.szBrugInit, sizeof row.szBrugInit, "%s", Field(user.szBrugInit, sizeof user.szBrugInit).c_str());
    char change[200];
    if (g_Param.row.byParType == 0)
        std::snprintf(change, sizeof change, "%-30.30s %-30.30s %1.1s -> %s", From(oldLine, 5).c_str(),
                      From(oldLine, 39).c_str(), From(oldLine, 73).c_str(), From(newLine, 73).c_str());
    else
        std::snprintf(change, sizeof change, "%-20.20s %-20.20s            %8.8s -> %s", From(oldLine, 5).c_str(),
                      From(oldLine, 29).c_str(), From(oldLine, 53).c_str(), From(newLine, 53).c_str());
    // Lines separated by line feeds, cut to the field.
    const std::string text = std::string(userLine) + "\n" + addressLine + "\n" + groupLine + "\n" + change;
    std::memcpy(row.szEventTxt, text.data(), std::min(text.size(), sizeof row.szEventTxt - 1));
    // The row is written whether this call opened the table or it was open already.
    DbInsertC("EVENTLOG", 0, &row, sizeof row);
    if (open == 0) DbCloseC("EVENTLOG");

    if (GetPrivateProfileInt("ZRCCtrl", "PrnSpChanges", 0, TeskIniFile()) == 0) return;
    const int printer = Prnt000OpenPrinter(3, TeskIniFile());
    if (printer == 0 || printer == 1) {
        char document[20] = {};
        GetPrivateProfileString("ZRCCtrl", "FilSpChanges", "SetPointChanges", document, sizeof document, TeskIniFile());
        if (Prnt000StartDoc(document) == 0) {
            const std::vector<std::string> lines = {ZrcbText(1000), userLine,       "", controllerLine, addressLine, "",
                                                    groupLine,      "",             ZrcbText(1004), oldLine,
                                                    ZrcbText(1005), newLine};
            for (const std::string& l : lines) Prnt000PrintLine(l.c_str(), static_cast<int>(l.size()));
            Prnt000EndDoc();
        }
    } else if (printer != 2) {
        ShowTextMessage(window, 423, MB_OK | MB_ICONWARNING);
        return;
    }
    Prnt000ClosePrinter();
}
