// The master control program's entry: the whole command line as one text.
#include <string>

#include "Plantfunc.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    return PlantfuncMain(nullptr, line.c_str());
}
