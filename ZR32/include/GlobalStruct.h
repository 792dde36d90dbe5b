// Global structures: byte blocks that programs hand each other under 16-bit
// handles. The reader of a block deletes it.
#pragma once

#include <windows.h>

typedef WORD GlobalStructHandle;

#ifdef __cplusplus
extern "C" {
#endif

// Handle of the new block; 0 when it was not stored.
GlobalStructHandle ZRGlobalAddStruct(const void* data, WORD length);
// 0 done; 1 no such block, or it cannot take the data.
short ZRGlobalUpdateStruct(GlobalStructHandle handle, const void* data, WORD length);
// 0 done (at most `length` bytes in the buffer); 1 no such block.
short ZRGlobalGetStruct(GlobalStructHandle handle, void* buffer, WORD length);
// 0 done; 1 no such block.
short ZRGlobalDeleteStruct(GlobalStructHandle handle);

// The same under the library's global-structure lock, for any thread.
GlobalStructHandle ZRGlobalAddStructC(const void* data, WORD length);
short ZRGlobalUpdateStructC(GlobalStructHandle handle, const void* data, WORD length);
short ZRGlobalGetStructC(GlobalStructHandle handle, void* buffer, WORD length);
short ZRGlobalDeleteStructC(GlobalStructHandle handle);
// Reads like ZRGlobalGetStructC (at most `length` bytes, zeros past the
// block) and returns the length of the stored block; -1 when there is no
// such block. Where the mode's server cannot tell a block's length (only
// the suite's own server can), a successful read answers `length`.
int32_t ZRGlobalReadStructC(GlobalStructHandle handle, void* buffer, WORD length);

// The suite mode word, asked of the mode's server.
int TeskZRMmMode(void);

#ifdef __cplusplus
}
#endif
