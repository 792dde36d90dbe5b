// The common dialogs and the clipboard under the name the suite's code includes.
#pragma once

#include <windows.h>

#include "zrplatform/commdlg.h"
