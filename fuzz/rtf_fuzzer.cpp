// The RTF document: its braces balance, runs never nest (two groups each), every \cfN and
// \chcbpatN names an entry of its colour table (in the dark theme never \cf0, the reader's own),
// and its text (control words removed, escapes decoded) is the stripped text less the control bytes
// the generator drops, in both the byte-wise and the UTF-8 encoding, also from a generator used
// before and from an input read only once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

#include "fuzzcheck.h"
#include "memoryinput.h"
#include "rtfgenerator.h"

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    FUZZ_CHECK(c >= 'a' && c <= 'f');
    return c - 'a' + 10;
}

void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3f)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3f)));
    }
}

// The number of colour-table entries, entry 0 included: each ends with ';'.
int colourEntries(const std::string& rtf) {
    const std::size_t table = rtf.find("{\\colortbl;");
    FUZZ_CHECK(table != std::string::npos);
    const std::size_t end = rtf.find('}', table);
    FUZZ_CHECK(end != std::string::npos);
    return static_cast<int>(std::count(rtf.begin() + static_cast<std::ptrdiff_t>(table),
                                       rtf.begin() + static_cast<std::ptrdiff_t>(end), ';'));
}

// Reads the document as an RTF reader does and returns the text of the body, the part after the
// first "\pard" control word, less the instructions of HYPERLINK fields; checks group depth
// (a run's two groups, in a field's result group or not) and that every colour a run names is
// in the table on the way.
std::string bodyText(const std::string& rtf, bool dark) {
    const int entries = colourEntries(rtf);
    std::string text;
    int depth = 0;
    bool inBody = false;
    bool closed = false;
    // The depth of the field group open, and of its instruction group while in it; 0 for none.
    int fieldDepth = 0;
    int instructionDepth = 0;
    std::uint32_t highSurrogate = 0;
    std::size_t i = 0;
    while (i < rtf.size()) {
        const char c = rtf[i];
        FUZZ_CHECK(!closed || c == '\n');  // nothing but the line end after the last "}"
        if (c == '{' && i + 2 < rtf.size() && isDigit(rtf[i + 1]) && rtf[i + 2] == '}') {
            FUZZ_CHECK(inBody);
            text.push_back(rtf[i + 1]);  // a digit stands in a group of its own
            i += 3;
            continue;
        }
        if (c == '{' || c == '}') {
            depth += c == '{' ? 1 : -1;
            FUZZ_CHECK(depth >= 0);
            if (depth < instructionDepth) {
                instructionDepth = 0;
            }
            if (depth < fieldDepth) {
                fieldDepth = 0;
            }
            // The document group, then a run's colour group and its attribute group; in a
            // field, the field's group and its result group before them.
            FUZZ_CHECK(!inBody || depth <= (fieldDepth > 0 ? 5 : 3));
            closed = depth == 0;
            ++i;
            continue;
        }
        if (c == '\n' || c == '\r') {
            ++i;  // line ends in RTF are layout of the file, not text
            continue;
        }
        if (c != '\\') {
            if (inBody && instructionDepth == 0) {
                text.push_back(c);
            }
            ++i;
            continue;
        }
        FUZZ_CHECK(i + 1 < rtf.size());
        const char next = rtf[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
            if (instructionDepth == 0) {
                text.push_back(next);
            }
            i += 2;
            continue;
        }
        if (next == '*') {
            i += 2;  // the destination that follows may be skipped by readers that lack it
            continue;
        }
        if (next == '\'') {
            FUZZ_CHECK(i + 3 < rtf.size());
            text.push_back(static_cast<char>(hexValue(rtf[i + 2]) * 16 + hexValue(rtf[i + 3])));
            i += 4;
            continue;
        }
        FUZZ_CHECK(isLetter(next));
        std::size_t j = i + 1;
        while (j < rtf.size() && isLetter(rtf[j])) {
            ++j;
        }
        const std::string word = rtf.substr(i + 1, j - i - 1);
        const std::size_t numberStart = j;
        if (j < rtf.size() && rtf[j] == '-') {
            ++j;
        }
        while (j < rtf.size() && isDigit(rtf[j])) {
            ++j;
        }
        const std::string number = rtf.substr(numberStart, j - numberStart);
        if (j < rtf.size() && rtf[j] == ' ') {
            ++j;  // the delimiting space belongs to the control word
        }
        i = j;
        if (word == "cf" || word == "chcbpat") {
            FUZZ_CHECK(!number.empty() && number.size() <= 5);
            const int entry = std::stoi(number);
            // On a dark page no run may leave its colour to the reader's default, entry 0.
            FUZZ_CHECK(entry >= (word == "cf" && !dark ? 0 : 1) && entry < entries);
        }
        if (!inBody) {
            inBody = word == "pard" && depth == 1;
            continue;
        }
        if (word == "line") {
            text.push_back('\n');
        } else if (word == "tab") {
            text.push_back('\t');
        } else if (word == "u") {
            FUZZ_CHECK(!number.empty());
            const long signedUnit = std::stol(number);
            const std::uint32_t unit =
                static_cast<std::uint32_t>(signedUnit < 0 ? signedUnit + 0x10000 : signedUnit);
            if (unit >= 0xd800 && unit <= 0xdbff) {
                highSurrogate = unit;
            } else if (unit >= 0xdc00 && unit <= 0xdfff) {
                FUZZ_CHECK(highSurrogate != 0);
                appendUtf8(text, 0x10000 + ((highSurrogate - 0xd800) << 10) + (unit - 0xdc00));
                highSurrogate = 0;
            } else {
                appendUtf8(text, unit);
            }
        } else if (word == "field") {
            FUZZ_CHECK(fieldDepth == 0 && depth == 2);  // links never nest, nor stand in a run
            fieldDepth = depth;
        } else if (word == "fldinst") {
            FUZZ_CHECK(fieldDepth > 0 && depth == fieldDepth + 1);
            instructionDepth = depth;
        } else if (word == "fldrslt") {
            FUZZ_CHECK(fieldDepth > 0 && depth == fieldDepth + 1);
        } else if (word != "cf" && word != "chcbpat") {
            FUZZ_CHECK(word == "b" || word == "i" || word == "ul" || word == "strike");
        }
    }
    FUZZ_CHECK(inBody);
    FUZZ_CHECK(closed);
    return text;
}

// Twice with one generator: the second document starts in the style the first one ended in and
// must still balance on its own.
void checkEncoding(const std::string& input, const std::string& expected, const char* encoding,
                   chromasift::Theme theme = chromasift::Theme::Light) {
    const bool dark = theme == chromasift::Theme::Dark;
    chromasift::RtfGenerator generator;
    generator.setEncoding(encoding);
    generator.setTheme(theme);
    FUZZ_CHECK(bodyText(generator.generateString(input), dark) == expected);
    FUZZ_CHECK(bodyText(generator.generateString(input), dark) == expected);
    chromasift::RtfGenerator once;
    once.setEncoding(encoding);
    once.setTheme(theme);
    chromasift::MemoryInput buffer(input, false);  // read once, as a pipe is
    std::istream in(&buffer);
    std::ostringstream out;
    FUZZ_CHECK(once.generateStream(in, out) == chromasift::CONVERSION_OK);
    FUZZ_CHECK(bodyText(out.str(), dark) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = chromasift::fuzz::bytes(data, size);
    const std::string expected =
        chromasift::fuzz::withoutControlBytes(chromasift::fuzz::stripped(input));
    checkEncoding(input, expected, "none");
    checkEncoding(input, expected, "utf-8");
    checkEncoding(input, expected, "utf-8", chromasift::Theme::Dark);

    // Output is handed on in blocks of 64 KiB; plain text in front moves a block's end into the
    // input, where it may split a UTF-8 character that the escaping must still see whole.
    // It costs a conversion of 64 KiB, so it runs for one input length in four.
    if (!input.empty() && size % 4 == 0) {
        const std::size_t shift = data[0] % std::min<std::size_t>(size, 256);
        const std::string padding(std::size_t{64} * 1024 - shift, 'x');
        checkEncoding(padding + input, padding + expected, "utf-8");
    }
    return 0;
}
