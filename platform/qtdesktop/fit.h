// What of a shown control's text its widget leaves out, as the widget's style
// lays it out, and the report of it that other processes of the session read:
// for each window on the screen a file `shown/<window handle>` of the session
// folder, one line per control shown as a widget:
//   <control handle> <left> <top> <right> <bottom> <text> <cut>
// the rectangle the model gave it (relative to the window's client area), the
// model's text it shows (bytes in hexadecimal, "-" for none) and what of it
// does not show ("-" when all of it does). Written when it changes.
#pragma once

#include <string>
#include <vector>

#include "controls.h"

class QWidget;

namespace zrm::qtdesktop {

// "" when the widget shows all of its text, else what needs how much room.
std::string shown_text_cut(QWidget* w, NativeKind kind);

// GUI thread, after the window's controls were brought in step with `controls`.
void report_text_fit(HWND top, const NativeControls& natives, const std::vector<ControlState>& controls);
// The window is no longer on the screen.
void forget_text_fit(HWND top);

}  // namespace zrm::qtdesktop
