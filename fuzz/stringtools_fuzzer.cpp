// The string helpers on arbitrary bytes: splitString against the fields it must produce, the case
// mappings and trimRight by what they may and may not change.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "stringtools.h"

namespace {

namespace StringTools = chromasift::StringTools;

// The maximal runs without the delimiter, in order, plus one empty field when the text ends with
// a delimiter: leading and repeated delimiters make no empty fields.
std::vector<std::string> expectedFields(const std::string& text, char delimiter) {
    std::vector<std::string> fields;
    std::string field;
    for (const char c : text) {
        if (c == delimiter) {
            if (!field.empty()) {
                fields.push_back(field);
                field.clear();
            }
        } else {
            field.push_back(c);
        }
    }
    if (!field.empty() || (!text.empty() && text.back() == delimiter)) {
        fields.push_back(field);
    }
    return fields;
}

void checkCaseMapping(const std::string& text) {
    const std::string lower = StringTools::lowerCase(text);
    const std::string upper = StringTools::upperCase(text);
    FUZZ_CHECK(lower.size() == text.size());
    FUZZ_CHECK(upper.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        FUZZ_CHECK(lower[i] == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c));
        FUZZ_CHECK(upper[i] == (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c));
    }
}

bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

void checkTrimRight(const std::string& text) {
    const std::string trimmed = StringTools::trimRight(text);
    FUZZ_CHECK(text.compare(0, trimmed.size(), trimmed) == 0);
    FUZZ_CHECK(trimmed.empty() || !isTrimmed(trimmed.back()));
    for (std::size_t i = trimmed.size(); i < text.size(); ++i) {
        FUZZ_CHECK(isTrimmed(text[i]));
    }
}

void checkParentheses(const std::string& text) {
    const std::string value = StringTools::getParantheseVal(text);
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) {
        FUZZ_CHECK(value.empty());
    } else {
        FUZZ_CHECK(text.compare(open + 1, value.size(), value) == 0);
    }
}

}  // namespace

// The first byte is the delimiter; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned char delimiter = data[0];
    const std::string text = chromasift::fuzz::bytes(data + 1, size - 1);

    FUZZ_CHECK(StringTools::splitString(text, delimiter) ==
               expectedFields(text, static_cast<char>(delimiter)));
    FUZZ_CHECK(StringTools::splitString(text, ';') == expectedFields(text, ';'));
    checkCaseMapping(text);
    checkTrimRight(text);
    checkParentheses(text);
    return 0;
}
