// The log presentation program.
#include <string>

#include "Frame.h"

// Joins the arguments with single spaces, since HistviewMain takes one command-line string.
int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return HistviewMain(nullptr, line.c_str());
}
