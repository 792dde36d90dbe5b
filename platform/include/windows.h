// The suite's code is written against the Windows call names; this header
// gathers the platform layer's modules under the one name that code includes.
#pragma once

#include "zrplatform/base.h"

#if __has_include("zrplatform/tz.h")
#include "zrplatform/tz.h"
#endif
#if __has_include("zrplatform/paths.h")
#include "zrplatform/paths.h"
#endif
#if __has_include("zrplatform/profile.h")
#include "zrplatform/profile.h"
#endif
#if __has_include("zrplatform/registry.h")
#include "zrplatform/registry.h"
#endif
#if __has_include("zrplatform/msgbox.h")
#include "zrplatform/msgbox.h"
#endif
#if __has_include("zrplatform/window.h")
#include "zrplatform/window.h"
#endif
#if __has_include("zrplatform/hooks.h")
#include "zrplatform/hooks.h"
#endif
#if __has_include("zrplatform/shell.h")
#include "zrplatform/shell.h"
#endif
#if __has_include("zrplatform/process.h")
#include "zrplatform/process.h"
#endif
#if __has_include("zrplatform/sync.h")
#include "zrplatform/sync.h"
#endif
#if __has_include("zrplatform/resource.h")
#include "zrplatform/resource.h"
#endif
#if __has_include("zrplatform/dialog.h")
#include "zrplatform/dialog.h"
#endif
#if __has_include("zrplatform/gdi.h")
#include "zrplatform/gdi.h"
#endif
#if __has_include("zrplatform/print.h")
#include "zrplatform/print.h"
#endif
#if __has_include("zrplatform/commdlg.h")
#include "zrplatform/commdlg.h"
#endif
#include "zrplatform/collate.h"
