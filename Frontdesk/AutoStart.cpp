// The auto-start lists of [load] and [run], run once while the menu starts.
#include "Frontdesk.h"

void FrontdeskRunAutoStart(HWND) {}
