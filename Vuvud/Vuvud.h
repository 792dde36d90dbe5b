// The plant-picture program's application object: single instance, the
// core library's connection, the tables of the whole program, the window
// class "VUVUD", the main frame and the mode of the command line.
#pragma once

#include <afxwin.h>

#include <string>

// The mode of a command line: its leading decimal number (blanks skipped); 0 for none.
int ReadCommandMode(const char* commandLine);

struct VuvudTableRow {
    const char* table;
    short openMode;
    short ownerId;
};
extern const VuvudTableRow kVuvudTables[6];

class CVuvudApp : public CWinApp {
public:
    CVuvudApp() : CWinApp("Vuvud") {}
    BOOL InitInstance() override;
    int ExitInstance() override;
    // Text 128, ", ", text 200, " " and the program's version text.
    std::string RegistrationTitle() const;
    // "FileVersion" of the program's version resource, blanks dropped, commas as points.
    std::string VersionText() const;

    bool m_connected = false;
    int m_mode = 0;
};
