// The session folder and the program folder.
//
// A session is a folder (ZRM_SESSION_DIR, default $XDG_RUNTIME_DIR/zrm, else
// /tmp/zrm-<uid>) that holds what the programs of one desktop session share:
// the desktop server's socket, named objects, registration files. It is
// created with mode 0700 on first use. A folder that is not a real folder of
// this user, or that others may write into, is not used: a fresh private
// folder is made in /tmp in its place (said on standard error, and
// ZRM_SESSION_DIR names it for the programs started from here). A folder of
// this user that others could only read is closed to them.
//
// The program folder holds the executables and the INI files found beside
// them: ZRM_PROGRAM_DIR when set, else the folder of the running executable.
#pragma once

#include <string>

namespace zrm {

// Both are read from the environment on every call, so a test that sets the
// variables before its first use gets its own folders.
std::string session_dir();
std::string program_dir();

// How long a program waits for an answer of one of the session's servers
// (the desktop server, an automation server) before the call fails:
// ZRM_SERVER_TIMEOUT_MS when set to a number above 0, else 30 seconds. A
// server that hangs then costs each call this long, but stops no program.
unsigned server_reply_timeout_ms();

// Marks that this process's message loop has first waited for input
// (what WaitForInputIdle waits for). Cheap after the first call.
void input_idle_reached();
// The file a process creates when it first reaches input idle.
std::string input_idle_marker(unsigned pid);
// Start time of a process in clock ticks since boot (0 when it does not exist):
// a marker whose recorded start time differs belongs to an earlier process of that pid.
unsigned long long process_start_time(unsigned pid);

}  // namespace zrm
