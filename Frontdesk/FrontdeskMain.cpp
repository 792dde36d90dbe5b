// The program entry: the command line as one text, as the menu is started with it.
#include <string>

#include "Frontdesk.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return FrontdeskWinMain(GetModuleHandle(nullptr), nullptr, line.c_str(), SW_SHOWNORMAL);
}
