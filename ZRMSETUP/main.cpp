// The setup program's entry.
#include <string>

#include "Setup.h"

// Joins the arguments with single spaces, the program name left out, for ZRMSETUPWinMain.
int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
    return ZRMSETUPWinMain(GetModuleHandle(nullptr), line.c_str());
}
