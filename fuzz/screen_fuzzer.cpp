// Screen mode: nothing but printable text and line feeds comes out, the screen of its own output
// is that output (for input in its encoding), no line is wider than the screen keeps, and the lines
// written are at most those the input fed plus the window, and the alternate screen's window when
// the input ends there. The first byte chooses the window and the encoding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <utf8proc.h>

#include "fuzzcheck.h"
#include "htmlgenerator.h"
#include "plaintextgenerator.h"
#include "screen.h"

namespace {

using chromasift::Screen;

bool wellFormedUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t codePoint = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &codePoint);
        if (length <= 0) {
            return false;
        }
        bytes += length;
        left -= length;
    }
    return true;
}

std::string screenText(const std::string& input, std::size_t lines, const char* encoding) {
    chromasift::PlaintextGenerator generator;
    generator.setPlainOutput(true);
    generator.setEncoding(encoding);
    generator.setScreenLines(lines);
    return generator.generateString(input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    constexpr std::size_t windows[] = {1, 2, 5, Screen::DefaultLines};
    const std::size_t lines = windows[data[0] & 3];
    const bool countsUtf8 = (data[0] & 4) != 0;
    const char* const encoding = countsUtf8 ? "utf-8" : "none";
    const std::string input = chromasift::fuzz::bytes(data + 1, size - 1);

    const std::string shown = screenText(input, lines, encoding);
    std::size_t lineStart = 0;
    std::size_t written = 0;
    // A column holds one byte without an encoding, a UTF-8 character and its marks with one.
    const std::size_t bytesPerColumn = countsUtf8 ? 36 : 1;
    const std::size_t widest = bytesPerColumn * Screen::MaxColumns;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        FUZZ_CHECK(c == '\n' || (c >= 0x20 && c != 0x7f));
        if (c == '\n') {
            FUZZ_CHECK(i - lineStart <= widest);
            lineStart = i + 1;
            ++written;
        }
    }
    FUZZ_CHECK(shown.empty() || shown.back() == '\n');
    // Line feeds, vertical tabs and form feeds move down a line, and so does the end of input.
    const auto feeds = static_cast<std::size_t>(std::count_if(
        input.begin(), input.end(), [](char c) { return c == '\n' || c == '\v' || c == '\f'; }));
    FUZZ_CHECK(written <= feeds + 2 * (lines + 1));
    // Bytes that are not UTF-8 are written as they are, and may form a character once the
    // controls between them are gone.
    if (!countsUtf8 || wellFormedUtf8(input)) {
        FUZZ_CHECK(screenText(shown, lines, encoding) == shown);
    }

    chromasift::HtmlGenerator html;
    html.setEncoding(encoding);
    html.setScreenLines(lines);
    FUZZ_CHECK(html.generateString(input).find('\x1b') == std::string::npos);
    return 0;
}
