// The configuration upload program's entry: the whole command line as one text.
#include <string>

#include "Cfgload.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
    LinkCfgloadResources();
    return CfgloadMain(nullptr, line.c_str());
}
