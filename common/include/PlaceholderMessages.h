// Messages with "#" marks: a text of the program's task from the text table
// whose first marks are filled in turn with up to three strings, shown in a
// warning box above the program's open dialogs.
#pragma once

#include <string>

// Text `textNumber` (at most 100 characters) with its first `count` marks
// (0 to 3) replaced by the arguments; the text ends before the first mark
// that has no argument. An empty text is reported in a box ("No advise
// string") and gives an empty text.
std::string FormatPlaceholderText(int textNumber, int count, const char* argument1 = nullptr,
                                  const char* argument2 = nullptr, const char* argument3 = nullptr);
// The same text shown with DlgMessageBox: topmost warning box, empty
// caption, owned by the main window, every managed dialog disabled meanwhile.
void ShowPlaceholderMessage(int textNumber, int count, const char* argument1 = nullptr,
                            const char* argument2 = nullptr, const char* argument3 = nullptr);
// The filling alone, for a text already at hand.
std::string FillPlaceholders(const std::string& text, int count, const char* const* arguments);
