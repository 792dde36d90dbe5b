// The unit lines of the upload list, the network boxes, the listing of a
// network's stored units and the test for a custom description.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Cfgload.h"
#include "NetcnfAccess.h"
#include "ZR32.h"

namespace {

constexpr char kDefaultVersionTable[] = "VER, c0,v---, c6,v1, c8,v2, c255,v???";

std::string Field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// The three characters after the "v" that follows position `at`.
std::string TextAfterV(const std::string& table, size_t at) {
    const size_t v = table.find('v', at);
    return v == std::string::npos ? std::string() : table.substr(v + 1, 3);
}

// Where the whole entry "c<number>," begins, or npos: "c2" is not the start
// of "c255,".
size_t FindVersionEntry(const std::string& table, int number) {
    const std::string key = "c" + std::to_string(number) + ",";
    for (size_t at = table.find(key); at != std::string::npos; at = table.find(key, at + 1))
        if (at == 0 || table[at - 1] == ' ' || table[at - 1] == ',') return at;
    return std::string::npos;
}

int BoxNumber(HWND dialog, int id) {
    char t[8] = {};
    GetDlgItemText(dialog, id, t, sizeof t);
    return std::atoi(t);
}

void AddUnique(HWND box, const std::string& text, std::set<int>& seen) {
    if (!seen.insert(std::atoi(text.c_str())).second) return;
    SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

std::string McbVersionText(const NETCNF& row) {
    int version = row.byMCBVersNo;
    const bool gateway = Field(row.szSysAdr, sizeof row.szSysAdr).substr(4) == "125";
    if (!gateway) return version == 0 || version == 255 ? std::string() : std::to_string(version);
    char table[256] = {};
    GetPrivateProfileString("PLANTFUNC", "VersionTbl", kDefaultVersionTable, table, sizeof table, TeskIniFile());
    const std::string t = table;
    if (t.rfind("VER", 0) != 0 || t.size() < std::strlen(kDefaultVersionTable)) return std::to_string(version);
    std::string text;
    const size_t at = FindVersionEntry(t, version);
    if (at == std::string::npos) {
        version = 255;
        const size_t c255 = FindVersionEntry(t, 255);
        text = c255 == std::string::npos ? std::string() : TextAfterV(t, c255);
    } else if (version != 0) {
        const size_t v = t.find('v', at);
        version = v == std::string::npos ? 0 : std::atoi(t.c_str() + v + 1);
    } else {
        text = TextAfterV(t, at);
    }
    if (version != 0 && version != 255) return std::to_string(version);
    return text;
}

std::string FormatUnitLine(HWND, char mark, const NETCNF& row) {
    int kind = 0;
    const bool unknown = row.iUSType == 255 || !row.szZRCId[0];
    const std::string code = unknown ? CfgText(511) : FormatDesIdForDisplay(kind, row.szZRCId);
    const std::string custom = std::strncmp(row.szDesId, row.szZRCId, sizeof row.szDesId) != 0
                                   ? FormatDesIdForDisplay(kind, row.szDesId)
                                   : std::string();
    char line[160];
    std::snprintf(line, sizeof line, " %c %-10s  %-16s  %-14.14s  %-14.14s%10.3s", mark,
                  Field(row.szSysAdr, sizeof row.szSysAdr).c_str(), Field(row.szIdCode, sizeof row.szIdCode).c_str(),
                  code.c_str(), custom.c_str(), McbVersionText(row).c_str());
    return line;
}

void FillNetworkCombos(HWND dialog, bool firstFill) {
    const int boxes[3] = {IDC_NETWORK, IDC_DOMAIN, IDC_SUBNET};
    char kept[3][8] = {};
    if (firstFill) {
        for (int id : boxes) SendDlgItemMessage(dialog, id, CB_LIMITTEXT, 3, 0);
        char network[16] = {};
        GetPrivateProfileString("Connection", "Network", "", network, sizeof network, TeskIniFile());
        if (std::strcmp(network, "*") != 0) std::snprintf(kept[0], sizeof kept[0], "%.3s", network);
    } else {
        for (int i = 0; i < 3; ++i) GetDlgItemText(dialog, boxes[i], kept[i], sizeof kept[i]);
    }
    for (int id : boxes) SendDlgItemMessage(dialog, id, CB_RESETCONTENT, 0, 0);
    std::set<int> seen[3];
    if (UploadDeviceType() == 1) {
        for (const NETCNF& r : netcnf::Rows("where szSysAdr like '%:000' AND iustype = 37")) {
            AddUnique(GetDlgItem(dialog, IDC_NETWORK), Field(r.szSysAdr, 3), seen[0]);
            AddUnique(GetDlgItem(dialog, IDC_SUBNET), Field(r.SubNetAdr, sizeof r.SubNetAdr), seen[2]);
            AddUnique(GetDlgItem(dialog, IDC_DOMAIN), Field(r.DomainAdr, 3), seen[1]);
        }
    } else {
        for (const NETCNF& r : netcnf::Rows("where szSysAdr like '___:125' AND (iUSType = 32 OR iUSType = 33 OR "
                                            "iUSType = 31) AND DomainAdr = '00' AND SubNetAdr = '000' ORDER BY "
                                            "szSysAdr ASC"))
            AddUnique(GetDlgItem(dialog, IDC_NETWORK), Field(r.szSysAdr, 3), seen[0]);
    }
    for (int i = 0; i < 3; ++i) SetDlgItemText(dialog, boxes[i], kept[i]);
}

int ListNetworkUnits(HWND dialog, int network) {
    HWND list = GetDlgItem(dialog, IDC_UNITS);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "%03d:%%", network);
    std::string tail;
    if (UploadDeviceType() == 1) {
        char t[64];
        std::snprintf(t, sizeof t, " AND DomainAdr = '%02d' AND SubNetAdr='%03d'", BoxNumber(dialog, IDC_DOMAIN),
                      BoxNumber(dialog, IDC_SUBNET));
        tail = "where szSysAdr like '" + Q(pattern) + "' AND (iUsType = 36 OR iUsType = 37)" + t;
    } else {
        tail = "where szSysAdr like '" + Q(pattern) +
               "' AND DomainAdr='00' AND SubNetAdr='000' AND (iUSTYPE = 32 OR iUSTYPE = 33 OR iUSTYPE = 31)";
    }
    int n = 0;
    for (const NETCNF& r : netcnf::Rows(tail + " ORDER BY szSysAdr ASC")) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FormatUnitLine(dialog, ' ', r).c_str()));
        ++n;
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    return n;
}

bool SelectionAllowsCustomFile(HWND dialog, NETCNF& selected) {
    HWND list = GetDlgItem(dialog, IDC_UNITS);
    const int count = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
    if (count <= 0) return false;
    std::vector<int> items(static_cast<size_t>(count));
    SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items.data()));
    std::string previous;
    for (int i = 0; i < count; ++i) {
        char line[160] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(items[static_cast<size_t>(i)]), reinterpret_cast<LPARAM>(line));
        const std::string address = std::string(line).substr(3, 7);
        const std::string tail =
            UploadDeviceType() == 1
                ? "where szSysAdr = " + zrsql::QuoteText(address) + " AND (iUsType = 36 OR iUsType = 37)"
                : "where szSysAdr = " + zrsql::QuoteText(address) +
                      " AND (iUsType = 32 OR iUsType = 33 OR iUsType = 31) AND DomainAdr = '00' AND SubNetAdr='000'";
        if (!netcnf::Row(tail, selected)) return false;
        const int t = selected.iUSType;
        if (t != 31 && t != 32 && t != 36 && t != 37) return false;
        int kind = 0;
        const std::string code = FormatDesIdForDisplay(kind, selected.szZRCId);
        if (i > 0 && code != previous) return false;
        previous = code;
    }
    return true;
}
