// Stands in for the main menu: appends its arguments, one line per start, to
// frontdesk.log in the session folder, and ends.
#include <cstdio>
#include <string>

#include "zrplatform/session.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
    if (FILE* f = std::fopen((zrm::session_dir() + "/frontdesk.log").c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
    return 0;
}
