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

namespace detail {

bool readPlainInt(int& value, std::string_view text, bool hexadecimal) {
    // Seven hex digits or nine decimal ones always fit in an int; longer text takes the stream
    // path, which decides overflow exactly as extraction does.
    const std::size_t maxDigits = hexadecimal ? 7 : 9;
    if (text.empty() || text.size() > maxDigits) {
        return false;
    }
    int result = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hexadecimal && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hexadecimal && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        result = result * (hexadecimal ? 16 : 10) + digit;
    }
    value = result;
    return true;
}

}  // namespace detail
}  // namespace StringTools
}  // namespace chromasift
