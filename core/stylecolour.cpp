// StyleColour: reading colours from text and writing their components in each notation,
// hexadecimal without a stream for the HTML tags.
#include "stylecolour.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "stringtools.h"

namespace chromasift {

namespace {

// The cast is needed because std::isspace is undefined for negative values other than EOF, which
// bytes from 0x80 up become where char is signed.
bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The next white-space-delimited word at or after `pos`, as stream extraction of a string reads it.
std::string nextWord(const std::string& text, std::size_t& pos) {
    // `pos` ends just behind the word, so successive calls walk through the text. At its end they
    // return an empty string.
    while (pos < text.size() && isBlank(text[pos])) {
        ++pos;
    }
    const std::size_t start = pos;
    while (pos < text.size() && !isBlank(text[pos])) {
        ++pos;
    }
    return text.substr(start, pos - start);
}

constexpr char hexDigits[] = "0123456789abcdef";

}  // namespace

StyleColour::StyleColour(const std::string& rgb) {
    setRGB(rgb);
}

StyleColour::StyleColour(const std::string& redText, const std::string& greenText,
                         const std::string& blueText) {
    setRGB(redText + " " + greenText + " " + blueText);
}

// Accepts "#rrggbb" or three hexadecimal words separated by white space. A component whose text
// cannot be read keeps its former value, as str2num() writes only on success.
void StyleColour::setRGB(const std::string& rgb) {
    // The text counts only up to its first NUL byte; without one, find() gives npos and the whole
    // text is copied.
    const std::string text = rgb.substr(0, rgb.find('\0'));
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos])) {
        ++pos;
    }
    if (pos == text.size()) {
        return;
    }
    std::string redText;
    std::string greenText;
    std::string blueText;
    if (text[pos] == '#') {
        ++pos;
        const std::string word = nextWord(text, pos);
        // A short word leaves all three components as they were, and it keeps the substr() calls
        // below within the word. Characters after the sixth are ignored.
        if (word.size() < 6) {
            return;
        }
        redText = word.substr(0, 2);
        greenText = word.substr(2, 2);
        blueText = word.substr(4, 2);
    } else {
        // Words that are missing come back empty and change nothing: "ff 80" sets red to 255 and
        // green to 128 and keeps blue. Words are not limited to two digits, so "1ff" gives 511.
        redText = nextWord(text, pos);
        greenText = nextWord(text, pos);
        blueText = nextWord(text, pos);
    }
    setRed(redText);
    setGreen(greenText);
    setBlue(blueText);
}

void StyleColour::setRed(const std::string& text) {
    StringTools::str2num(red, text, std::hex);
}

void StyleColour::setGreen(const std::string& text) {
    StringTools::str2num(green, text, std::hex);
}

void StyleColour::setBlue(const std::string& text) {
    StringTools::str2num(blue, text, std::hex);
}

std::string StyleColour::getRed(OutputType type) const {
    return component(red, type);
}

std::string StyleColour::getGreen(OutputType type) const {
    return component(green, type);
}

std::string StyleColour::getBlue(OutputType type) const {
    return component(blue, type);
}

// Writes red, green and blue without a terminating NUL and returns the position behind the last
// digit. The caller's buffer needs six bytes for components within 0-255, but up to eight for each
// component outside that range.
char* StyleColour::writeHex(char* out) const {
    for (const int value : {red, green, blue}) {
        if (value >= 0 && value <= 0xff) {
            *out++ = hexDigits[value >> 4];
            *out++ = hexDigits[value & 0xf];
        } else {
            // A colour read from text keeps whatever number the text gave.
            const std::string digits = int2str(value, std::hex);
            out = std::copy(digits.begin(), digits.end(), out);
        }
    }
    return out;
}

// For a value of 51, RTF gives "51", CMY_FRACTION "0.8", RGB_FRACTION "0.2" and every other type
// the hexadecimal "33".
std::string StyleColour::component(int value, OutputType type) const {
    switch (type) {
        case RTF:
            return int2str(value, std::dec);
        case CMY_FRACTION:
            return float2str(1.0 - value / 255.0);
        case RGB_FRACTION:
            return float2str(value / 255.0);
        default:
            return int2str(value, std::hex);
    }
}

std::string StyleColour::int2str(int value, std::ios_base& (*base)(std::ios_base&)) const {
    // Every tag of every styled run asks for six components, so the two bases the formats use are
    // written directly; the result equals a stream's with width 2 and fill '0'.
    if (base == static_cast<std::ios_base& (*)(std::ios_base&)>(std::hex)) {
        if (value >= 0 && value <= 0xff) {
            const char digits[2] = {hexDigits[value >> 4], hexDigits[value & 0xf]};
            return std::string(digits, 2);
        }
        // Negative values print as their two's complement bits, as a stream does in hexadecimal:
        // -1 gives "ffffffff". The unsigned type makes the shift bring in zeros, so the loop ends
        // after eight digits at most.
        unsigned int bits = static_cast<unsigned int>(value);
        char digits[8];
        int count = 0;
        do {
            digits[count++] = hexDigits[bits & 0xFu];
            bits >>= 4;
        } while (bits != 0);
        std::string result;
        if (count < 2) {
            result.push_back('0');
        }
        // The digits were collected lowest first, so they are copied in reverse: 511 is stored as
        // f, f, 1 and comes out as "1ff".
        while (count > 0) {
            result.push_back(digits[--count]);
        }
        return result;
    }
    if (base == static_cast<std::ios_base& (*)(std::ios_base&)>(std::dec)) {
        std::string result = std::to_string(value);
        // Pads to two characters, so 7 becomes "07"; longer numbers are left whole.
        if (result.size() < 2) {
            result.insert(result.begin(), '0');
        }
        return result;
    }
    // Any other base, such as std::oct, goes through a real stream. The width survives the
    // manipulator and applies to the number written after it.
    std::ostringstream stream;
    stream.width(2);
    stream.fill('0');
    stream << base << value;
    return stream.str();
}

// Rounds to two decimals by adding a half before the floor: 128 / 255 is about 0.50196, which
// becomes 50.696, then 50, and prints as "0.5". Trailing zeros are not written, so a full
// component gives "1".
std::string StyleColour::float2str(double value) const {
    std::ostringstream stream;
    stream << std::floor(value * 100 + 0.5) / 100;
    return stream.str();
}

}  // namespace chromasift
