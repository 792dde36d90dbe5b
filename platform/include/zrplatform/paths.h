// The path rule: how the suite's Windows paths name Linux files.
//
// A Windows path ("C:\ZRM\DATA\TESK.INI", "..\data\x.dat", "ZRLH32.exe")
// maps by one rule:
//  - backslashes become slashes, repeated separators collapse;
//  - a drive letter "X:" maps to the folder <drive root>/x. The drive root is
//    env ZRM_DRIVE_ROOT, else $XDG_DATA_HOME/zrm/drives, else
//    ~/.local/share/zrm/drives. The root is not created;
//  - a path starting with a slash is a Linux absolute path, anything else is
//    relative to the working folder;
//  - each name is matched without regard to case (ASCII and the Latin letters
//    of Windows-1252) against what exists: an exact match wins, else the
//    first matching name in byte order. A name that matches nothing stays as
//    given, so a new file is created with the name as written;
//  - a last name ending in ".exe" (any case) names the executable without the
//    extension: "ZRLH32.EXE" finds the program file "ZRLH32". When only a file
//    with the extension exists, that file is taken.
//
// The Windows directory is the configuration folder: env ZRM_CONFIG_DIR,
// else $XDG_CONFIG_HOME/zrm, else ~/.config/zrm, created (mode 0700) on first use.
#pragma once

#include "zrplatform/base.h"

#ifdef __cplusplus
#include <string>
#include <string_view>

namespace zrm {

std::string drive_root();
std::string config_dir();
// Linux path for a Windows path; "" for "".
std::string map_path(std::string_view win_path);
// Case folding used for file names and INI names: ASCII letters and the
// Windows-1252 Latin capitals fold to their small forms.
unsigned char fold_case(unsigned char c);
bool equal_nocase(std::string_view a, std::string_view b);
// Windows error code for an errno value.
DWORD error_from_errno(int err);

}  // namespace zrm
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002

// The executable of the process, as a Linux path, whatever the module handle
// (every module of a program lives in the program folder). Truncates to
// nSize-1 characters and returns nSize with ERROR_INSUFFICIENT_BUFFER when the
// buffer is too small.
DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// The configuration folder. Returns its length, or the size needed
// (terminator included) when uSize is too small.
UINT GetWindowsDirectory(LPSTR lpBuffer, UINT uSize);
DWORD GetFileAttributes(LPCSTR lpFileName);
BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL DeleteFile(LPCSTR lpFileName);
// The copy is written beside the target and renamed into place, so the target
// is never seen half written; the source's permission bits are kept.
BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);

#define GetModuleFileNameA GetModuleFileName
#define GetWindowsDirectoryA GetWindowsDirectory
#define GetFileAttributesA GetFileAttributes
#define CreateDirectoryA CreateDirectory
#define DeleteFileA DeleteFile
#define CopyFileA CopyFile
#define MoveFileA MoveFile
#define MoveFileExA MoveFileEx

#ifdef __cplusplus
}
#endif
