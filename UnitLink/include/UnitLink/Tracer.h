// Trace output of the unit link.
#pragma once

class ITracer {
public:
    virtual void Trace(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual ~ITracer() = default;
};

// Writes each line, cut at 2048 bytes, with CR LF to the debugger output
// (standard error here).
class DebugTracer : public ITracer {
public:
    void Trace(const char* format, ...) override __attribute__((format(printf, 2, 3)));
};
