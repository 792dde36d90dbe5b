// Services of the library's own parts that are not exports.
#pragma once

#include <functional>
#include <string>

namespace zr32 {

// Where trace lines go while no viewer is connected: a test may look at
// them. Returns the sink it replaces; an empty sink drops the lines.
using TraceSink = std::function<void(const std::string& line)>;
TraceSink SetTraceSink(TraceSink sink);

// A message box of the library (no owner).
int ShowMessage(const char* text, const char* caption, unsigned type);

// A line for an attached debugger; goes to stderr when ZRM_DEBUG_OUTPUT is set.
void DebugText(const char* text);

}  // namespace zr32

#include "DbTypes.h"

namespace zr32 {

// The server mode of the process: -1 until the record interface is started.
short ServerMode();
void SetServerMode(short mode);

// The record calls of server modes 1 and 2 (the open-table registry in
// front of the legacy record server). Until they are installed those modes
// answer 41.
class RegistryRoutines {
public:
    virtual ~RegistryRoutines() = default;
    virtual DbStatus Open(const char* table, short openMode, short ownerId, short mode) = 0;
    virtual DbStatus OpenPath(const char* path, short openMode, short ownerId, short mode) = 0;
    virtual DbStatus Close(const char* table, short ownerId, short mode) = 0;
    virtual DbStatus CloseAll(short mode) = 0;
    virtual DbStatus Get(const char* table, short keyNo, void* key, short keyLen, void* data, short dataLen,
                         short op, short lockBias, short ownerId, short mode) = 0;
    virtual DbStatus RelGet(const char* table, short keyNo, void* data, short dataLen, short op, short lockBias,
                            short ownerId, short mode) = 0;
    virtual DbStatus Insert(const char* table, short keyNo, void* record, short length, short ownerId,
                            short mode) = 0;
    virtual DbStatus Update(const char* table, short keyNo, void* record, short length, short ownerId,
                            short mode) = 0;
    virtual DbStatus Delete(const char* table, short keyNo, short ownerId, short mode) = 0;
    virtual DbStatus WildCardGet(const char* table, short keyNo, void* pattern, void* data, short dataLen, short op,
                                 short lockBias, short mode) = 0;
    virtual DbStatus BTRV(short op, void* positionBlock, void* data, unsigned short* dataLen, void* key,
                          short keyLen, short keyNo, short mode) = 0;
};
// Installs the routines (null removes them); answers the ones before.
RegistryRoutines* SetRegistryRoutines(RegistryRoutines* routines);

}  // namespace zr32
