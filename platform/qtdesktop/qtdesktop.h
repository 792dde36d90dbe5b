// The desktop presentation's own calls (for tests that act on the screen).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zrplatform/base.h"

class QWidget;

namespace zrm::qtdesktop {

// A button of a message box on the screen: its answer and where it lies.
struct BoxButton {
    int id = 0;
    RECT screen{};
};
// Told (on the GUI thread) each time a message box has opened on the screen:
// its caption (Windows-1252) and its buttons. Null: nobody is told.
using BoxListener = std::function<void(const std::string& caption, const std::vector<BoxButton>& buttons)>;
void set_box_listener(BoxListener listener);

// The Qt widget showing a standard control of a window on the screen (GUI
// thread; null when the control is not shown as a widget).
QWidget* native_widget(HWND control);

}  // namespace zrm::qtdesktop
