// StringTools: the string helpers' bodies that are not templates.
// Number reading stays in the header, where its templates are.
#include "stringtools.h"

#include <limits>

namespace chromasift {
namespace StringTools {

std::string lowerCase(const std::string& text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::string upperCase(const std::string& text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::string trimRight(const std::string& text) {
    const std::size_t last = text.find_last_not_of(" \t\r");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string getParantheseVal(const std::string& text) {
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) {
        return std::string();
    }
    if (close < open) {
        return text.substr(open + 1);
    }
    return text.substr(open + 1, close - open - 1);
}

std::vector<std::string> splitString(const std::string& text, unsigned char delimiter) {
    std::vector<std::string> fields;
    const char separator = static_cast<char>(delimiter);
    std::size_t start = 0;
    std::size_t found = text.find(separator);
    if (found == std::string::npos) {
        if (!text.empty()) {
            fields.push_back(text);
        }
        return fields;
    }
    while (found != std::string::npos) {
        if (found > start) {
            fields.emplace_back(text, start, found - start);
        }
        start = found + 1;
        found = text.find(separator, start);
    }
    fields.emplace_back(text, start);
    return fields;
}

}  // namespace StringTools
}  // namespace chromasift
