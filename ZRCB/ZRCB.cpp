// The controller-parameter program.
#include <string>

#include "Zrcb.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return ZrcbMain(nullptr, line.c_str());
}
