// The program's command line as program path, options and values.
#pragma once

#include <afxwin.h>

#include <map>
#include <string>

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
