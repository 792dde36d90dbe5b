// The running-program registry and the small shared functions.
#include "ZRCommon.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstring>
#include <ctime>

#include "CodePage.h"
#include "ZR32.h"
#include "ZRTAPPL.h"
#include "ZRTBRUG.h"
#include "zrplatform/paths.h"
#include "zrplatform/tz.h"

namespace {

using ApplRow = ZRTAPPL;

constexpr const char kApplTable[] = "ZRTAPPL";

ApplRow MakeRow(const char* task, HWND hwnd, int type, const char* title) {
    ApplRow r{};
    if (task) std::strncpy(r.szApplNavn, task, 8);
    r.hWnd = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(hwnd));
    r.iApplType = static_cast<int16_t>(type);
    if (title) std::strncpy(r.szApplTitel, title, 99);
    return r;
}

// Opens the table, runs the operation, closes the table if this call
// opened it: the close status then, else the operation's.
template <class Op>
short WithApplTable(Op op) {
    char name[] = "ZRTAPPL";
    const short open = DbOpen(name, 0, 0);
    if (open != 0 && open != -1) return open;
    const short rc = op();
    if (open == 0) return DbClose(name, 0);
    return rc;
}

// Top directory of a drive ("X:\") or the path itself, as a Linux path.
std::string QueryPath(const char* path) {
    std::string p = path ? path : "";
    if (p.size() >= 2 && p[1] == ':') p = p.substr(0, 2) + "\\";
    return zrm::map_path(p);
}

int64_t FreeBytes(const std::string& linuxPath) {
    struct statvfs v {};
    if (linuxPath.empty() || ::statvfs(linuxPath.c_str(), &v) != 0) return -1;
    return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
}

// `width` zero-padded decimal digits of the value and a NUL.
void PutDigits(char* field, int width, int value) {
    for (int i = width - 1; i >= 0; --i) {
        field[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    field[width] = 0;
}

}  // namespace

// ---- running-program registry ----

extern "C" short ZRInsertApplHandle(const char* taskName, HWND hwnd, int applType, const char* title) {
    ApplRow r = MakeRow(taskName, hwnd, applType, title);
    return WithApplTable([&] { return DbInsert(kApplTable, 0, &r, sizeof r, 0); });
}

extern "C" short ZRUpdateApplHandle(const char* taskName, HWND hwnd, int applType, const char* title) {
    ApplRow r = MakeRow(taskName, hwnd, applType, title);
    return WithApplTable([&] { return DbUpdate(kApplTable, 0, &r, sizeof r, 0); });
}

extern "C" short ZRDeleteApplHandle(const char* taskName) {
    ApplRow r = MakeRow(taskName, nullptr, 0, nullptr);
    return WithApplTable([&] {
        char key[9] = {};
        std::memcpy(key, r.szApplNavn, sizeof key);
        DbGet(kApplTable, 0, key, sizeof key, &r, sizeof r, DbOpGetEqual, 0, 0);
        return DbDelete(kApplTable, 0, 0);
    });
}

extern "C" HWND ZRGetApplHandle(const char* taskName) {
    char name[] = "ZRTAPPL";
    ApplRow r = MakeRow(taskName, nullptr, 0, nullptr);
    uint16_t h = 0;
    if (DbOpen(name, 0, 0) == 0) {
        char key[9] = {};
        std::memcpy(key, r.szApplNavn, sizeof key);
        if (DbGet(kApplTable, 0, key, sizeof key, &r, sizeof r, DbOpGetEqual, 0, 0) == 0) h = r.hWnd;
    }
    DbClose(name, 0);
    if (!h) return nullptr;
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
    // A program that ended without taking its row away leaves a handle
    // that names no window any more.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// ---- date-time text ----

extern "C" void GetTimeStamp(char* dest) {
    if (!dest) return;
    const time_t now = time(nullptr);
    struct tm t {};
    zrm_localtime(&now, &t);
    DateTimeText* d = reinterpret_cast<DateTimeText*>(dest);
    PutDigits(d->szYear, 4, t.tm_year + 1900);
    PutDigits(d->szMonth, 2, t.tm_mon + 1);
    PutDigits(d->szDay, 2, t.tm_mday);
    PutDigits(d->szHour, 2, t.tm_hour);
    PutDigits(d->szMinute, 2, t.tm_min);
    PutDigits(d->szSecond, 2, t.tm_sec);
}

// ---- user rights ----

extern "C" short AutoFunktionsAutCheck(short functionNo) {
    // One right per function number 0 to 89; any other number has none.
    if (functionNo < 0 || functionNo > 89) return 1;
    ZRTBRUG user{};
    const short rc = DbRelGet("ZRTBRUG", 0, &user, sizeof user, DbOpGetFirst, 0, 0);
    if (rc == 9) return 3;
    if (rc != 0) return 2;
    return user.iFktAutTb[functionNo] == 1 ? 0 : 1;
}

// ---- strings and file names ----

int RemoveSpaces(CString& text) {
    std::string out;
    const std::string in = text.GetString();
    for (char c : in) {
        if (c != ' ') out += c;
    }
    const bool removed = out.size() != in.size();
    text = out.c_str();
    return removed ? 1 : 0;
}

int IsValidFileName(const CString& text) {
    const std::string name = text.GetString();
    if (name.find_first_of("\"*?\\:=,|<>") != std::string::npos) return 0;
    if (name.size() > 12) return 0;
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return name.size() <= 8 ? 1 : 0;
    if (name.find('.', dot + 1) != std::string::npos) return 0;
    return name.size() - dot <= 4 && dot <= 8 ? 1 : 0;
}

// ---- printer set-up ----

int PrinterSetup(HWND owner, const char* printerName, DEVMODE** settings) {
    if (!settings || !*settings || !printerName) return 0;
    HANDLE printer = nullptr;
    std::string name = printerName;
    if (!OpenPrinter(name.data(), &printer, nullptr) || !printer) return 0;
    const LONG size = DocumentProperties(owner, printer, name.data(), nullptr, nullptr, 0);
    if (size <= 0) {
        ClosePrinter(printer);
        return 0;
    }
    std::string block(static_cast<size_t>(size), '\0');
    DEVMODE* fresh = reinterpret_cast<DEVMODE*>(block.data());
    DocumentProperties(owner, printer, name.data(), fresh, nullptr, DM_OUT_BUFFER);
    DEVMODE* caller = *settings;
    if (caller->dmDeviceName[0] &&
        std::strncmp(reinterpret_cast<const char*>(caller->dmDeviceName),
                     reinterpret_cast<const char*>(fresh->dmDeviceName), sizeof caller->dmDeviceName) == 0) {
        DocumentProperties(owner, printer, name.data(), caller, caller, DM_IN_BUFFER | DM_OUT_BUFFER);
    }
    int ok = 0;
    if (DocumentProperties(owner, printer, name.data(), fresh, caller, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER) ==
        IDOK) {
        ok = DocumentProperties(owner, printer, name.data(), caller, fresh, DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK;
    }
    std::memcpy(caller, fresh, static_cast<size_t>(size));
    ClosePrinter(printer);
    return ok;
}

// ---- versions, files, disks ----

// Windows NT family, a version later than 5: what every system of today reports.
extern "C" int ZRGetWinVer(void) { return 512; }

extern "C" unsigned ZRGetFileSize(const char* file, unsigned divisor) {
    if (!file) return 0;
    struct stat st {};
    const std::string p = zrm::map_path(file);
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<uint32_t>(st.st_size) / (divisor ? divisor : 1);
}

extern "C" int64_t ZRGetFreeDiskSpaceEx(char* path) { return FreeBytes(QueryPath(path)); }

extern "C" int TeskFreeSpaceOnZRMDisk(void) {
    char dir[260] = {};
    GetPrivateProfileString("Install", "DefaultDir", "", dir, sizeof dir, TeskIniFile());
    if (!dir[0]) return -1;
    const char drive[4] = {dir[0], ':', '\\', 0};
    const int64_t n = FreeBytes(QueryPath(drive));
    if (n < 0) return -2;
    return n >= 2147483648LL ? 2147483647 : static_cast<int>(n);
}

extern "C" int TeskShowConnectNet(HWND dialog, int item1, int item2) {
    char net[4] = {};
    GetPrivateProfileString("Connection", "Network", "", net, sizeof net, TeskIniFile());
    if (!net[0]) return 0;
    SetDlgItemText(dialog, item1, net);
    SetDlgItemText(dialog, item2, "*");
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
    return 1;
}

// ---- the units' byte order and wide strings ----

extern "C" int ZRwStrLen(const char* wideText) {
    if (!wideText) return 0;
    for (int i = 0; i < 256; ++i) {
        if (wideText[i] == 0 && wideText[i + 1] == 0) return i + 2;
    }
    return 257;
}

extern "C" uint16_t ZRwSwabByte(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }

extern "C" uint32_t ZRdwSwabByte(uint32_t v) {
    return ((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24);
}

extern "C" float ZRflSwabByte(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = ZRdwSwabByte(bits);
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

extern "C" int ZRUnic2Ansi(char* buffer, int byteCount) {
    if (!buffer) return 0;
    char out[256] = {};
    int n = 0, i = 0;
    for (; i < byteCount; ++i) {
        if (buffer[i] == 0 && (i + 1 >= byteCount || buffer[i + 1] == 0)) break;
        if (buffer[i] != 0 && n < 255) out[n++] = buffer[i];
    }
    out[n] = 0;
    std::memcpy(buffer, out, static_cast<size_t>(n) + 1 <= static_cast<size_t>(byteCount) ? n + 1 : byteCount);
    return i + 2;
}

extern "C" int32_t ZRAnsi2Unic(const char* text, WCHAR* out) {
    if (!text) return 0;
    if (!out) return static_cast<int32_t>(0x80070000u | ERROR_INVALID_PARAMETER);
    size_t i = 0;
    for (; text[i]; ++i) out[i] = static_cast<WCHAR>(zr32::AnsiToWide(static_cast<uint8_t>(text[i])));
    out[i] = 0;
    return 0;
}
