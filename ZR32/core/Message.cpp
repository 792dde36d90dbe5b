#include <windows.h>

#include <cstdio>

#include "ZR32Internal.h"

namespace zr32 {

int ShowMessage(const char* text, const char* caption, unsigned type) {
#if __has_include("zrplatform/msgbox.h")
    return MessageBoxA(nullptr, text, caption, type);
#else
    (void)type;
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return 1;
#endif
}

}  // namespace zr32
