// The program's command line as program path, options and values.
#pragma once

#include <windows.h>

#include <map>
#include <string>

// What the class library makes of a command line: the standard parameters
// a program of the class library understands.
class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };

    virtual ~CCommandLineInfo() = default;
    // Called for each parameter: a flag without its '/' or '-', or a plain parameter.
    virtual void ParseParam(const char* param, BOOL flag, BOOL last);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName;

private:
    bool m_printTo = false;
};

class CCommandLine : public CCommandLineInfo {
public:
    // The running program's command line.
    CCommandLine();
    // A command line given as text.
    explicit CCommandLine(const char* commandLine);
    ~CCommandLine() override = default;

    // Continues the scan: 0 when no item is left; else an option gives its
    // name and the next item as value, any other item is the value; 1.
    int NextPair(std::string& option, std::string& value);
    // Restarts the scan and reads item 1 as NextPair does; 0 without an item 1.
    int FirstPair(std::string& option, std::string& value);
    // Item 0 (the program as written), 1 (only when it is an option) or 2; "" otherwise.
    std::string Item(short number) const;

    const std::string& GetCommandLineText() const { return m_commandLine; }
    const std::string& GetAppName() const { return m_appName; }
    const std::string& GetProgram() const { return m_program; }
    bool FirstIsValue() const { return m_firstIsValue; }

private:
    void Parse(const char* commandLine);
    void Restart();
    // The next item of the scan, or false at the end.
    bool NextItem(std::string& item);

    std::string m_commandLine;
    std::string m_appName;
    std::string m_program;
    std::string m_scan;
    size_t m_scanPos = std::string::npos;
    bool m_firstIsValue = true;
    std::map<short, std::string> m_items;
};
