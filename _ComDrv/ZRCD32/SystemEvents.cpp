// System events for the alarm receiver, the program's internal errors,
// its debug trace and its message boxes.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "CommonHelpers.h"
#include "Trace.h"
#include "ZRCD32.h"
#include "ZRTexts.h"

namespace zrcd {

void PostSystemEvent(const char* number, const char* text) {
    HWND to = D().alarmReceiver;
    if (!to) return;
    SystemEventRecord r{};
    std::strncpy(r.number, number, sizeof r.number - 1);
    GetNowText(reinterpret_cast<char*>(&r.time));
    std::snprintf(r.text, 81, "%s", text);  // at most 80 characters
    GlobalStructHandle h = ZRGlobalAddStructC(&r, sizeof r);
    if (!h) return;
    // The record travels as a handle. It is deleted here only when the message could not be
    // posted, because after a successful post the receiver still has to read it.
    if (!PostMsgLong(to, WM_SVC_DATA, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(D().window)),
                     SvcHalves(h, SYSEVENT_CODE_RECORD)))
        ZRGlobalDeleteStructC(h);
}

void ReportInternalError(int textId, int result, const char* module, int line) {
    char format[256] = {};
    LoadTextString(D().window, D().instance, textId, format, sizeof format);
    char text[400];
    std::snprintf(text, sizeof text, "%s : %2d (%s - %d)", format, result, module, line);
    DispatcherTrace("%s\n", text);
    PostSystemEvent("06", text);
}

void DispatcherTrace(const char* format, ...) {
    char text[1000];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // The finished text goes through "%s", so a percent sign in it is not taken as a format again.
    ZRTrace("%s", text);
}

void FatalBox(int textId, UINT style) {
    char text[256] = {};
    // The memory message gets its text from LoadTextString and has no caption of its own; with a
    // null caption MessageBox shows its standard error title.
    if (textId == IDS_MEMORY_ACCESS) {
        LoadTextString(D().window, D().instance, textId, text, sizeof text);
        MessageBox(nullptr, text, nullptr, style);
        return;
    }
    char caption[128] = {};
    ZRGetStringTxt(textId, text, sizeof text);
    ZRGetStringTxt(IDS_FATAL_ERROR, caption, sizeof caption);
    MessageBox(nullptr, text, caption, style);
}

// The buffer is zeroed first, so a stored structure shorter than size leaves zeros after it. With
// a null handle stored stays at -1.
bool ReadStructure(GlobalStructHandle handle, void* buffer, size_t size, size_t minimum, int32_t* stored) {
    std::memset(buffer, 0, size);
    if (stored) *stored = -1;
    if (!handle) return false;
    const int32_t length = ZRGlobalReadStructC(handle, buffer, static_cast<WORD>(size));
    if (stored) *stored = length;
    // The sign is tested first: a negative length cast to size_t would be huge and pass the
    // minimum.
    return length >= 0 && static_cast<size_t>(length) >= minimum;
}

}  // namespace zrcd
