// The style the controls are shown with on a screen: the platform's own look,
// laid out with the window model's measures (check and radio boxes, frames,
// the fields and buttons of combo boxes and date-time pickers, group box
// titles), so that a text the model lays out inside a control shows whole.
#pragma once

class QStyle;

namespace zrm::qtdesktop {

// A new style object (the application takes it over with QApplication::setStyle).
QStyle* make_model_style();

// The model's measures, in pixels, as its controls draw themselves.
namespace model_metrics {
constexpr int kBox = 13;          // a check or radio box
constexpr int kBoxGap = 4;        // from the box to its text
constexpr int kEdge = 2;          // the sunken edge of edits, lists and combo boxes
constexpr int kComboButton = 16;  // a combo box's drop-down button, inside the edge
constexpr int kPickerButton = 16; // a date-time picker's button, inside its one-pixel frame
constexpr int kPickerText = 3;    // where a picker's text begins
constexpr int kButtonInner = 3;   // a push button's frame and focus rectangle, each side
constexpr int kGroupTitle = 8;    // a group box's title, in from the left
}  // namespace model_metrics

}  // namespace zrm::qtdesktop
