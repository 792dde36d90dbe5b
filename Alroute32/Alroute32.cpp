// The alarm routing schedule program's entry: the whole command line as one text.
#include <string>

#include "Alroute32.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
    AlrouteRegisterAsProgram();
    return AlrouteWinMain(nullptr, nullptr, line.c_str(), SW_SHOWNORMAL);
}
