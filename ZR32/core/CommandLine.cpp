#include "CommandLine.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace {

bool IsOption(const std::string& item) { return !item.empty() && (item[0] == '/' || item[0] == '-'); }

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string ProgramOf(std::string item) {
    if (!item.empty() && item.front() == '"') item.erase(0, 1);
    if (!item.empty() && item.back() == '"') item.pop_back();
    while (!item.empty() && item.back() == ' ') item.pop_back();
    return item;
}

std::string ModuleAppName() {
    char path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, sizeof path);
    std::string name = path;
    if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

// ---- CCommandLine ----

CCommandLine::CCommandLine() { Parse(GetCommandLine()); }

CCommandLine::CCommandLine(const char* commandLine) { Parse(commandLine); }

void CCommandLine::Restart() {
    m_scan = m_commandLine;
    m_scanPos = 0;
}

// Items lie between blanks; quotes do not group.
bool CCommandLine::NextItem(std::string& item) {
    item.clear();
    if (m_scanPos == std::string::npos) return false;
    const size_t b = m_scan.find_first_not_of(' ', m_scanPos);
    if (b == std::string::npos) {
        m_scanPos = std::string::npos;
        return false;
    }
    const size_t e = m_scan.find(' ', b);
    item = m_scan.substr(b, e == std::string::npos ? std::string::npos : e - b);
    m_scanPos = e;
    return true;
}

void CCommandLine::Parse(const char* commandLine) {
    m_commandLine = Trimmed(commandLine);
    m_appName = ModuleAppName();
    m_firstIsValue = true;
    m_items.clear();
    m_program.clear();

    // First walk: the program, then option and value pairs for the class library.
    Restart();
    std::string item;
    if (!NextItem(item)) {
        m_scanPos = std::string::npos;
        return;
    }
    m_program = ProgramOf(item);
    std::string option, value;
    std::string next;
    bool more = NextItem(next);
    while (more) {
        if (IsOption(next)) {
            option = next.substr(1);
            NextItem(value);
        } else {
            value = next;
        }
        more = NextItem(next);
        ParseParam(option.c_str(), TRUE, FALSE);
        ParseParam(value.c_str(), FALSE, more ? FALSE : TRUE);
    }

    // Second walk: the items table.
    Restart();
    NextItem(item);
    m_items[0] = item;
    if (NextItem(item)) {
        if (IsOption(item)) {
            m_items[1] = item;
            m_firstIsValue = false;
        }
        if (NextItem(item)) m_items[2] = item;
    }
    m_scanPos = std::string::npos;
}

int CCommandLine::NextPair(std::string& option, std::string& value) {
    option.clear();
    value.clear();
    std::string item;
    if (!NextItem(item)) return 0;
    if (IsOption(item)) {
        option = item.substr(1);
        NextItem(value);
    } else {
        value = item;
    }
    return 1;
}

int CCommandLine::FirstPair(std::string& option, std::string& value) {
    option.clear();
    value.clear();
    Restart();
    std::string item;
    if (!NextItem(item)) return 0;
    return NextPair(option, value);
}

std::string CCommandLine::Item(short number) const {
    auto it = m_items.find(number);
    return it == m_items.end() ? std::string() : it->second;
}
