// String helpers of the core: case folding, splitting, trimming and number reading as stream
// extraction reads numbers.
#ifndef CHROMASIFT_STRINGTOOLS_H
#define CHROMASIFT_STRINGTOOLS_H

#include <cstddef>
#include <ios>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace chromasift {
namespace StringTools {

using BaseManipulator = std::ios_base& (*)(std::ios_base&);

// Byte-wise case mapping as tolower/toupper do in the "C" locale.
std::string lowerCase(const std::string& text);
std::string upperCase(const std::string& text);

// Removes trailing blanks, tabs and carriage returns.
std::string trimRight(const std::string& text);

// The text between the first '(' and the last ')'.
std::string getParantheseVal(const std::string& text);

// Splits at `delimiter`; empty fields are dropped except a trailing one.
std::vector<std::string> splitString(const std::string& text, unsigned char delimiter);

// The start of the last occurrence of `needle` in `text` that starts before `before`, or npos.
// Needles of two bytes or more are searched sixteen candidate starts at a time for their first
// two bytes: a block of megabytes without one, as a log without links is for "ESC ] 8 ;", takes
// a fraction of the time of a byte-wise search from its end.
std::size_t findLast(std::string_view text, std::string_view needle, std::size_t before);

namespace detail {
// Pure digit strings that cannot overflow an int read the same as through a stream; the escape
// interpreter and the colour parser see almost only such text, so they skip building a stream.
inline bool readPlainInt(int& value, std::string_view text, bool hexadecimal) {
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

// Reads a number as formatted stream extraction does. On failure `value` keeps its old value.
template <class T>
bool str2num(T& value, const std::string& text, BaseManipulator base) {
    if constexpr (std::is_same_v<T, int>) {
        if ((base == static_cast<BaseManipulator>(std::dec) ||
             base == static_cast<BaseManipulator>(std::hex)) &&
            detail::readPlainInt(value, text, base == static_cast<BaseManipulator>(std::hex))) {
            return true;
        }
    }
    std::istringstream stream(text);
    T read{};
    if (!(stream >> base >> read)) {
        return false;
    }
    value = read;
    return true;
}

}  // namespace StringTools
}  // namespace chromasift

#endif
