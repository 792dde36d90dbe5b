// The picture library's loader.
#include "PictureLibrary.h"

#include <strings.h>

HMODULE LoadPictureLibrary(const char* name) {
    if (!name) return nullptr;
    if (strcasecmp(name, "ZRPICBANK.DLL") == 0) name = "Picbank32.DLL";
    return LoadLibrary(name);
}
