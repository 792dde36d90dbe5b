// What the tests of parameter files, transfers and printouts share: the
// parameter-file folder of a test, the system printer writing its jobs as
// PDFs into the session, and the text of a PDF through pdftotext.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZrcFile.h"

namespace zrcbtest {

// A folder "zrc" in the session as [Install] ZRCDIR, and the file dialogs' state reset.
inline std::string ParamFolder(const std::string& dir) {
    std::filesystem::create_directories(dir);
    g_FileDlg = FileDialogState{};
    return dir;
}

// Jobs go to the PDF spool of the session's folder on the printer that
// WIN.INI names; no CUPS queue answers. Undone when the object goes.
class SessionPrinter {
public:
    SessionPrinter(const std::filesystem::path& root, const std::string& programDir) {
        std::filesystem::create_directories(root / "bin");
        setenv("ZRM_SPOOL_DIR", (root / "spool").c_str(), 1);
        const char* path = std::getenv("PATH");
        const char* config = std::getenv("ZRM_CONFIG_DIR");
        oldPath_ = path ? path : "";
        oldConfig_ = config ? config : "";
        setenv("PATH", ((root / "bin").string() + ":" + oldPath_).c_str(), 1);
        std::ofstream(root / "bin" / "lpstat") << "#!/bin/sh\nexit 1\n";
        std::filesystem::permissions(root / "bin" / "lpstat", std::filesystem::perms::owner_all);
        std::ofstream(programDir + "/WIN.INI") << "[windows]\r\ndevice=Office Laser,winspool,LPT1:\r\n"
                                                  "[Devices]\r\nOffice Laser=winspool,LPT1:\r\n";
        setenv("ZRM_CONFIG_DIR", programDir.c_str(), 1);
    }
    ~SessionPrinter() {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("ZRM_SPOOL_DIR");
        if (oldConfig_.empty()) unsetenv("ZRM_CONFIG_DIR");
        else setenv("ZRM_CONFIG_DIR", oldConfig_.c_str(), 1);
    }
    SessionPrinter(const SessionPrinter&) = delete;
    SessionPrinter& operator=(const SessionPrinter&) = delete;

private:
    std::string oldPath_, oldConfig_;
};

// A text with its runs of blanks made one and no blanks at the end.
inline std::string Collapse(const std::string& s) {
    std::string t;
    for (char c : s)
        if (c != '\f' && !(c == ' ' && (t.empty() || t.back() == ' '))) t += c;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// The lines of a PDF's text, collapsed, empty lines left out.
inline std::vector<std::string> PdfLines(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()) != 0) return {"<pdftotext failed>"};
    std::ifstream in(txt);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (!Collapse(line).empty()) out.push_back(Collapse(line));
    return out;
}

}  // namespace zrcbtest
