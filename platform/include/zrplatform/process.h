// Processes and threads: starting programs (WinExec, ShellExecute,
// CreateProcess), waiting for them, their exit codes, the process list and
// termination; threads with handles that can be waited for, stopped by
// asking them.
//
// A program named the Windows way ("FRONTDESK.EXE", "C:\ZRM\FRONTDESK.EXE",
// "frontdesk") is the executable of that base name in the program folder
// (zrm::program_dir()), matched without regard to case. A command line never
// goes through a shell: it is split by the Windows rules and the program is
// started directly. A started program inherits the environment (session and
// program folders included) and sees its command line and show state through
// GetCommandLineA and GetStartupInfoA.
#pragma once

#include "zrplatform/base.h"
#include "zrplatform/sync.h"

#ifdef __cplusplus
extern "C" {
#endif

#define STILL_ACTIVE 259u


// Creation flags (accepted; a new console or a detached process gets a
// session of its own, the priority classes are not applied).
#define CREATE_SUSPENDED 0x00000004u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define REALTIME_PRIORITY_CLASS 0x00000100u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000u
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000u
#define CREATE_NO_WINDOW 0x08000000u

#define STARTF_USESHOWWINDOW 0x00000001u

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define PROCESS_ALL_ACCESS 0x001FFFFFu

typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// lpApplicationName, when given, names the program; otherwise the first token
// of the command line does. On failure FALSE with GetLastError
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_BAD_FORMAT or ERROR_NOT_ENOUGH_MEMORY.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
#define CreateProcess CreateProcessA

// Above 31 when started; else 0 (out of resources) or the error code
// (ERROR_FILE_NOT_FOUND 2, ERROR_PATH_NOT_FOUND 3, ERROR_ACCESS_DENIED 5,
// ERROR_BAD_FORMAT 11).
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

// The verbs "open" (or none) and "runas" start the file as it is ("runas"
// asks for no rights); the result is above 32 when started, else an
// SE_ERR_* code (SE_ERR_NOASSOC for any other verb).
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        INT nShowCmd);
#define ShellExecute ShellExecuteA

// 0 when the program's message loop first waited for input, WAIT_TIMEOUT when
// the time ran out first, WAIT_FAILED when the process ended first or the
// handle is not a process.
DWORD WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds);

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Kills the process at once; its exit code becomes uExitCode.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
DWORD GetProcessId(HANDLE hProcess);
void ExitProcess(UINT uExitCode);

// The command line this process was started with, and its start-up
// information (wShowWindow with STARTF_USESHOWWINDOW when a show state was
// given).
LPSTR GetCommandLineA(void);
void GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo);
#define GetCommandLine GetCommandLineA
#define GetStartupInfo GetStartupInfoA

// ---- the process list ----
// A snapshot holds the processes of this session: those whose environment
// names the same session folder (ZRM_SESSION_DIR), so parallel sessions never
// see, or terminate, each other's programs.
#define TH32CS_SNAPPROCESS 0x00000002u

typedef struct tagPROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    CHAR szExeFile[MAX_PATH];  // the executable's file name (Linux name, e.g. "Frontdesk")
} PROCESSENTRY32, *LPPROCESSENTRY32;

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
BOOL Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);

// ---- threads ----
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

// A thread's handle is signalled when it ends; its exit code is the start
// routine's result. CREATE_SUSPENDED is not offered.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned(WINAPI* start_address)(void*), void* arglist,
                         unsigned initflag, unsigned* thrdaddr);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace zrm {

// Splits a command line by the Windows rules: the program token ends at the
// first blank (or its closing quote, without escapes); the arguments follow
// the C run-time's rules for quotes and backslashes.
std::vector<std::string> split_command_line(const std::string& line);
// One argument quoted so that split_command_line gives it back unchanged.
std::string quote_argument(const std::string& argument);

// The executable a Windows program name stands for: a path with "/" is taken
// as it is; otherwise the base name without ".EXE" is looked up in the program
// folder without regard to case, then (for a bare name) on PATH. Empty on
// failure, with *error set to ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
std::string find_program(const std::string& name, DWORD* error = nullptr);

// Whether an executable file name (as in szExeFile) is the program a Windows
// name stands for: "ZRMENU.EXE" and "zrmenu" both match "ZRMenu".
bool same_executable(const std::string& exe_file, const std::string& name);

// Terminates every process of this session whose executable is the named program
// (same_executable) with the exit code; returns how many were terminated.
int terminate_processes_by_name(const std::string& name, UINT exit_code);

// Cooperative stop of a thread made by CreateThread or _beginthreadex: the
// thread polls thread_stop_requested(); stop_thread asks and waits up to ms
// for the end (true when it ended). Threads are never killed.
void request_thread_stop(HANDLE thread);
bool thread_stop_requested();
bool stop_thread(HANDLE thread, DWORD ms);

}  // namespace zrm
#endif
