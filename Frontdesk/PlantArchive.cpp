// The link to the plant archive program: its state and its commands.
#include "Frontdesk.h"

void FrontdeskArchiveCommand(HWND, int) {
    if (Fd().archiveState == 0) return;  // the archive program is being started
}
