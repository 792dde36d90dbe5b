// Messages with "#" marks filled from their arguments.
#include "PlaceholderMessages.h"

#include <windows.h>

#include "CommonHelpers.h"
#include "DialogManager.h"

std::string FillPlaceholders(const std::string& text, int count, const char* const* arguments) {
    if (count < 0) count = 0;
    if (count > 3) count = 3;
    std::string out;
    int used = 0;
    for (char c : text) {
        if (c != '#') {
            out += c;
            continue;
        }
        if (used == count) break;  // a mark without an argument ends the text
        const char* a = arguments[used++];
        out += a ? a : "";
    }
    return out;
}

std::string FormatPlaceholderText(int textNumber, int count, const char* argument1, const char* argument2,
                                  const char* argument3) {
    char text[101] = {};
    LoadTextString(DlgMainWindow(), nullptr, textNumber, text, sizeof text);
    if (!text[0]) {
        MessageBox(DlgMainWindow(), "No advise string", "ERROR", MB_OK | MB_ICONWARNING);
        return {};
    }
    const char* const arguments[3] = {argument1, argument2, argument3};
    return FillPlaceholders(text, count, arguments);
}

void ShowPlaceholderMessage(int textNumber, int count, const char* argument1, const char* argument2,
                            const char* argument3) {
    const std::string text = FormatPlaceholderText(textNumber, count, argument1, argument2, argument3);
    DlgMessageBox(text.c_str());
}
