// The picture library's loader shared by the plain programs.
#pragma once

#include <windows.h>

// Loads the named library; "ZRPICBANK.DLL" (any case) stands for the
// suite's picture library "Picbank32.DLL". Null when it cannot be loaded.
HMODULE LoadPictureLibrary(const char* name);
