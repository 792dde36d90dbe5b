// The alarm presentation program.
#include <string>

#include "Alview32.h"

int main(int argc, char** argv) {
    std::string line;
    // Skips argv[0], the program name; with no further arguments AlviewMain gets an empty string.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return AlviewMain(nullptr, line.c_str());
}
