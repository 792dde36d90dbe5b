#include "IniFields.h"

namespace zrm {

std::vector<std::string> SplitFields(const std::string& value, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = value.find(separator, start);
        out.push_back(value.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

char SeparatorAfterDigits(const std::string& value) {
    for (char c : value)
        if (c < '0' || c > '9') return c;
    return '\0';
}

}  // namespace zrm
