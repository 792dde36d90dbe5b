// The profile (INI file) functions, with Windows semantics.
//
// Files are read and written as bytes (Windows-1252 stays as it is). A file
// name without a folder is a file of the Windows directory (the configuration
// folder of paths.h); other names go through the path rule, so "TESK.INI" and
// "tesk.ini" are one file. WIN.INI is the file of the Get/WriteProfile forms.
//
// Reading: section and key names are matched without regard to case; names
// and values are trimmed of blanks and tabs; a value in matching single or
// double quotes is returned without them; lines starting with ';' are
// comments; the first of duplicate keys wins. A section or key that is missing
// gives the default with its trailing blanks removed (NULL: ""). A NULL
// section lists the section names, a NULL key the keys of the section, each
// ended by a NUL and the list by one more. Lengths returned exclude the last
// terminator; a value that does not fit is cut and nSize-1 is returned, a list
// that does not fit is cut and ended by two NULs and nSize-2 is returned.
// GetPrivateProfileInt reads an optional sign and decimal digits and stops at
// the first other character ("12abc" is 12, "0x10" is 0); an empty value or a
// missing key gives the default.
//
// Writing: a NULL value deletes the key, a NULL key deletes the section; the
// case of existing names is kept, new lines end in CRLF, and every other byte
// of the file stays as it was. Each write is a read-modify-write under a lock
// shared by all processes (a lock file beside the INI file), and the new file
// replaces the old one by rename, with the old file's permissions: a reader
// sees the whole old file or the whole new one.
#pragma once

#include "zrplatform/base.h"

#ifdef __cplusplus
extern "C" {
#endif

DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                              DWORD nSize, LPCSTR lpFileName);
UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// "key=value" lines of a section, each NUL-terminated, the list ended by a NUL.
DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
DWORD GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
// Replaces the lines of a section by the NUL-separated "key=value" lines of
// lpString (ended by an extra NUL); NULL deletes the section.
BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

DWORD GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize);
UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
DWORD GetProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize);
BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
BOOL WriteProfileSection(LPCSTR lpAppName, LPCSTR lpString);

#define GetPrivateProfileStringA GetPrivateProfileString
#define GetPrivateProfileIntA GetPrivateProfileInt
#define GetPrivateProfileSectionA GetPrivateProfileSection
#define GetPrivateProfileSectionNamesA GetPrivateProfileSectionNames
#define WritePrivateProfileStringA WritePrivateProfileString
#define WritePrivateProfileSectionA WritePrivateProfileSection
#define GetProfileStringA GetProfileString
#define GetProfileIntA GetProfileInt
#define GetProfileSectionA GetProfileSection
#define WriteProfileStringA WriteProfileString
#define WriteProfileSectionA WriteProfileSection

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zrm {

// Several keys of one section written in one update of the file (one
// replacement, under the lock every writer takes), each as
// WritePrivateProfileString writes it. Answers ERROR_SUCCESS or a Windows
// error code. Without durable the new file replaces the old one by rename as
// always, but the folder is not synced: for values written often whose loss
// in a crash does no harm (progress shown while a run goes), as the file may
// then hold what it held before (never an empty or partial file).
DWORD WritePrivateProfileValues(const char* section, const std::vector<std::pair<std::string, std::string>>& values,
                                const char* file, bool durable = true);

// Read-modify-write of one profile value under the lock that every writer of
// the file takes, in every process: `edit` gets the value as
// GetPrivateProfileString reads it (the default when the key is missing),
// whole, and answers the new value, or nothing to leave the file as it is.
// While `edit` runs no other writer can change the file, so a caller may do
// work that must happen once (and only then record it). `edit` must not
// write the same file itself. Answers ERROR_SUCCESS or a Windows error code.
DWORD UpdatePrivateProfileString(const char* section, const char* key, const char* def, const char* file,
                                 const std::function<std::optional<std::string>(const std::string& current)>& edit);

}  // namespace zrm
#endif
