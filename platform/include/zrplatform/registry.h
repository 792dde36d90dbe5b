// A small registry: the keys and values the suite uses, kept in the file
// registry.ini of the configuration folder (paths.h), one section per key
// ("HKEY_CURRENT_USER\Software\ZRM"). Both HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER live there: the store belongs to the user. Writes take the
// same lock and replace-by-rename path as the profile functions. Key and value
// names are matched without regard to case; REG_SZ and REG_DWORD values only.
//
// Values of the autostart keys (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER
// \Software\Microsoft\Windows\CurrentVersion\Run, value name -> command line)
// are also kept as desktop autostart entries: zrm-<name>.desktop in env
// ZRM_AUTOSTART_DIR, else $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
// The command's program path goes through the path rule.
#pragma once

#include "zrplatform/base.h"

#ifdef __cplusplus
#include <string>
namespace zrm {
std::string registry_file();
std::string autostart_dir();
}  // namespace zrm
extern "C" {
#endif

typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef HKEY* PHKEY;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_CREATED_NEW_KEY 0x0001
#define REG_OPENED_EXISTING_KEY 0x0002

LSTATUS RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                       LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition);
LSTATUS RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                        LPDWORD lpcbData);
LSTATUS RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LSTATUS RegDeleteValue(HKEY hKey, LPCSTR lpValueName);
LSTATUS RegCloseKey(HKEY hKey);

#define RegOpenKeyExA RegOpenKeyEx
#define RegCreateKeyExA RegCreateKeyEx
#define RegQueryValueExA RegQueryValueEx
#define RegSetValueExA RegSetValueEx
#define RegDeleteValueA RegDeleteValue

#ifdef __cplusplus
}
#endif
