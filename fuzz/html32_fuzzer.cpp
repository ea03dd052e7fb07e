// The HTML 3.2 document: its font, b, i and u elements close in the order they opened, every one
// of them by the end of the body, and its text (tags removed, entities decoded) is the stripped
// text less the control bytes the generator drops, also from a generator used before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "html32generator.h"

namespace {

void checkDocument(const std::string& document, const std::string& expected) {
    const std::string bodyStart = "<pre><font face=\"Courier New\">";
    const std::size_t start = document.find(bodyStart);
    // The footer closes the header's font element; the body is what lies before it.
    const std::size_t end = document.rfind("</font></pre>\n</body>");
    FUZZ_CHECK(start != std::string::npos && end != std::string::npos);

    std::vector<std::string> open = {"font"};  // the header's font element
    std::string text;
    std::size_t i = start + bodyStart.size();
    while (i < end) {
        const char c = document[i];
        if (c == '<') {
            const std::size_t close = document.find('>', i);
            FUZZ_CHECK(close != std::string::npos && close < end);
            const std::string tag = document.substr(i + 1, close - i - 1);
            if (tag[0] == '/') {
                FUZZ_CHECK(!open.empty() && open.back() == tag.substr(1));
                open.pop_back();
            } else {
                const std::string name = tag.substr(0, tag.find(' '));
                FUZZ_CHECK(name == "font" || name == "b" || name == "i" || name == "u" ||
                           name == "s" || name == "a");
                // A link holds whole runs, right inside the header's font element.
                FUZZ_CHECK(name != "a" || open.size() == 1);
                open.push_back(name);
            }
            i = close + 1;
        } else if (c == '&') {
            i = chromasift::fuzz::decodeEntity(document, i, chromasift::fuzz::markupEntities, text);
        } else {
            FUZZ_CHECK(c != '>');
            text.push_back(c);
            ++i;
        }
    }
    // Only the header's font element is left for the footer to close.
    FUZZ_CHECK(open.size() == 1);
    FUZZ_CHECK(text == expected);
}

}  // namespace

// Twice with one generator: the second document opens the run the first one ended in.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = chromasift::fuzz::bytes(data, size);
    const std::string expected =
        chromasift::fuzz::withoutControlBytes(chromasift::fuzz::stripped(input));
    chromasift::Html32Generator generator;
    checkDocument(generator.generateString(input), expected);
    checkDocument(generator.generateString(input), expected);
    return 0;
}
