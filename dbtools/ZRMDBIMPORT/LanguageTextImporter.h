// One import run of language texts: one click of the import button or one
// silent start. Each `.dat` file names its language and version in its two
// header lines; the rows that follow go into the language's text table.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "DbToolLink.h"

class LanguageTextImporter {
public:
    // `owner` is the window of the message boxes; a silent importer shows none.
    LanguageTextImporter(bool silent, HWND owner = nullptr);
    ~LanguageTextImporter();
    LanguageTextImporter(const LanguageTextImporter&) = delete;
    LanguageTextImporter& operator=(const LanguageTextImporter&) = delete;

    // One `.dat` file, or every `.dat` file of a folder. True when every file
    // could be opened and was imported, found up to date, or refused for its
    // header (which the user has been told); false when a file could not be
    // opened or its texts could not be loaded, or a folder holds none.
    bool Import(const std::string& path);
    bool ImportFile(const std::string& path);
    // How many files of this run were refused for their header.
    int refused() const { return m_refused; }

    // Whether a path names one file (it ends in ".dat", any case) or a folder.
    static bool IsDatFile(const std::string& path);
    // The `.dat` files of a folder, in the order the file system lists them.
    static bool ListDatFiles(const std::string& folder, std::vector<std::string>* files);

private:
    bool ReadHeader(FILE* file);
    bool IsUpToDate();
    bool LoadTexts(const std::string& path);
    void WriteIniEntry();
    void WriteVersionRow();
    void Log(const std::string& name, const std::string& text);
    void Message(const std::string& text, const char* caption = nullptr);

    bool TableExists(const std::string& table);
    bool BackUp(const std::string& table, const std::string& log_name, const std::string& backup);
    bool LoadIntoStaging(const std::string& path, const std::string& staging, const std::string& log_name);
    static bool EndsInCrLf(const std::string& path);

    std::string m_iniKey;
    std::string m_language;
    std::string m_version;
    std::string m_iniValue;
    std::string m_headerFault;  // why the last header was refused, when the log is to say
    int m_refused = 0;
    dbtool::Link m_link;
    FILE* m_log = nullptr;
    bool m_silent;
    HWND m_owner;
};
