#include "Helpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "CommonHelpers.h"
#include "NETCNF.h"
#include "SqlText.h"
#include "ZR32.h"
#include "ZRTexts.h"

void LinkHistdefResources();

std::string HistdefText(int number) {
    LinkHistdefResources();  // the string table is the fallback
    char buf[512] = {};
    LoadTextString(nullptr, nullptr, number, buf, sizeof buf);
    return buf;
}

int ShowTextMessage(HWND window, int textNumber, UINT style) {
    std::string text = HistdefText(textNumber).substr(0, 80);
    return MessageBox(window, text.c_str(), "", style);
}

void ReportDatabaseError(const char* table, int status, const char* module, int line) {
    char text[400];
    std::snprintf(text, sizeof text, "Database error %d in %s database.\nModule %s - line %d.", status, table, module,
                  line);
    char caption[128] = {};
    ZRGetStringTxt(3, caption, sizeof caption);
    if (!caption[0]) std::snprintf(caption, sizeof caption, "%s", HistdefText(3).c_str());
    MessageBox(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

void ReportModuleError(HWND window, const char* text, const char* caption, UINT style, const char* module, int line) {
    char buf[600];
    std::snprintf(buf, sizeof buf, "%s\nModule %s - line %d.", text, module, line);
    const std::string cap = caption && caption[0] ? caption : HistdefText(3);
    MessageBox(window, buf, cap.c_str(), style);
}

bool InstallProgressBar(HWND dialog, int control, const char* module, int line) {
    if (Pgrs000InstallBar(dialog, control)) return true;
    ReportModuleError(dialog, HistdefText(1057).c_str(), nullptr, MB_OK | MB_ICONERROR, module, line);
    return false;
}

void ReportGlobalRamError(const char* module, int line) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%s\nModule %s - line %d.", HistdefText(7).c_str(), module, line);
    MessageBox(nullptr, buf, HistdefText(3).c_str(), MB_OK | MB_ICONERROR);
}

void KeyAddress(char* target, const char* gateway, uint8_t kind) {
    std::memset(target, 0, 8);
    if (kind == 0 || kind == 1)
        std::memcpy(target, "255:255", 7);
    else
        std::memcpy(target, gateway, strnlen(gateway, 7));
}

void PumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

bool ParseAddress(const char* a, uint8_t* network, uint8_t* node) {
    if (!a || strnlen(a, 8) < 7 || a[3] != ':') return false;
    for (int i : {0, 1, 2, 4, 5, 6})
        if (a[i] < '0' || a[i] > '9') return false;
    const int net = (a[0] - '0') * 100 + (a[1] - '0') * 10 + (a[2] - '0');
    const int nd = (a[4] - '0') * 100 + (a[5] - '0') * 10 + (a[6] - '0');
    if (net > 255 || nd > 255) return false;
    *network = static_cast<uint8_t>(net);
    *node = static_cast<uint8_t>(nd);
    return true;
}

void ReadPcAddress(char* address, char* name) {
    std::memset(address, 0, 8);
    GetPrivateProfileString("PC", "PCSysAdr", "255:124", address, 8, GetINIFullPath("MLNK.INI"));
    if (name) {
        std::memset(name, 0, 17);
        std::snprintf(name, 17, "%s", HistdefText(20).c_str());
    }
}

uint8_t LogTypeOf(uint8_t kind, bool foodSafety) {
    if (kind != 2) return kind;
    return foodSafety ? 3 : 2;
}

bool CheckRange(HWND dialog, int control, const char* prefix, long minimum, long maximum) {
    char text[30] = {};
    GetDlgItemText(dialog, control, text, sizeof text);
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    bool ok = text[0] != 0 && end && *end == 0 && v >= minimum && v <= maximum;
    if (ok) return true;
    MessageBeep(0);
    char msg[200];
    std::snprintf(msg, sizeof msg, "%s %li - %li", prefix, minimum, maximum);
    MessageBox(dialog, msg, "", MB_OK | MB_ICONWARNING);
    SendDlgItemMessage(dialog, control, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, control));
    return false;
}

std::string DescriptionIdText(const char* id) {
    char buf[15] = {};
    std::memcpy(buf, id, strnlen(id, 14));
    if (std::strlen(buf) > 8 && buf[8] == '.') {
        TrimBlanks(buf);
        if (std::strlen(buf) == 9) {
            buf[8] = ' ';
            TrimBlanks(buf);
        }
        return buf;
    }
    std::string s(buf);
    if (s.size() <= 8) return s;
    return s.substr(0, 8) + " " + s.substr(8);
}

int CopyFileBlocks(const char* source, const char* target) {
    FILE* in = std::fopen(source, "rb");
    if (!in) return -1;
    FILE* out = std::fopen(target, "r+b");
    if (!out) {
        std::fclose(in);
        return -1;
    }
    std::vector<char> block(10000);
    int rc = 0;
    for (size_t n; (n = std::fread(block.data(), 1, block.size(), in)) > 0;)
        if (std::fwrite(block.data(), 1, n, out) != n) {
            rc = -1;
            break;
        }
    // What the target held beyond the source's length goes.
    if (rc == 0 && (std::fflush(out) != 0 || ftruncate(fileno(out), std::ftell(out)) != 0)) rc = -1;
    if (std::ferror(in)) rc = -1;  // a read that failed is no end of the file
    std::fclose(in);
    if (std::fclose(out) != 0) rc = -1;
    return rc;
}

StateCell StateLookup(const StateTable& table, int state, int event) {
    if (state <= 0 || state >= 4 || event < 0 || event >= 13) return StateCell{static_cast<uint8_t>(state), 0};
    StateCell c = table[state][event];
    if (c.action == 0 && c.next == 0) return StateCell{static_cast<uint8_t>(state), 0};
    return c;
}

short GetWhere(const char* table, short keyNo, void* key, short keyLen, void* record, short recordLen, short op,
               const std::string& tail) {
    DbExRequest req{};
    req.iSqlMode = 1;
    if (tail.size() >= sizeof req.szSqlTail) return 1;
    std::memcpy(req.szSqlTail, tail.data(), tail.size());
    return DbGetCEx(table, keyNo, key, keyLen, record, recordLen, op, 0, &req);
}

std::string Quoted(const char* field, size_t width) { return zrsql::QuoteField(field, width); }

INT_PTR DialogColours(UINT msg, WPARAM wParam) {
    return reinterpret_cast<INT_PTR>(
        CtlColorLightGray(reinterpret_cast<HDC>(wParam), MAKELONG(0, msg - WM_CTLCOLORMSGBOX)));
}

short ReadFieldbusUnit(const char* address, NETCNF* unit) {
    char key[8] = {};
    std::memcpy(key, address, strnlen(address, 7));
    const std::string tail = "where szSysAdr = " + zrsql::QuoteField(address, 8) +
                             " AND (iUsType = 32 OR iUsType = 33 OR iUsType = 31) AND DomainAdr='00' AND "
                             "SubNetAdr='000'";
    return GetWhere("NETCNF", 0, key, sizeof key, unit, sizeof *unit, 5, tail);
}
