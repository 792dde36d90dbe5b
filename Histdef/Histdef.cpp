// The log definition program.
#include <string>

#include "Frame.h"

void LinkHistdefResources();

int main(int argc, char** argv) {
    LinkHistdefResources();
    std::string line;
    // Joins the arguments after the program name with single blanks: "a" and "b" give "a b".
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return HistdefMain(nullptr, line.c_str());
}
