// The escape interpreter on any span of any line, in range or not: the style it leaves is always
// one the system can produce, with every colour component from 0 to 255, colour identifiers the
// RTF generator can map, a colour marked as the terminal's default holding that default, and a
// reset style that is plain black on white, both colours marked as the defaults.
#include <cstddef>
#include <cstdint>
#include <string>

#include "codegenerator.h"
#include "fuzzcheck.h"

namespace {

class Interpreter : public chromasift::CodeGenerator {
public:
    Interpreter() : CodeGenerator(chromasift::TEXT) {}

    std::string maskCharacter(unsigned char c) override {
        return std::string(1, static_cast<char>(c));
    }
    std::string getFooter() override { return std::string(); }
    void printBody() override { processRootState(); }
    std::string getHeader() override { return std::string(); }
    std::string getOpenTag() override { return std::string(); }
    std::string getCloseTag() override { return std::string(); }

    void parse(const std::string& line, unsigned int begin, unsigned int end) {
        parseSequence(line, begin, end);
    }
    const chromasift::ElementStyle& style() const { return currentStyle; }
};

void checkComponent(const std::string& decimal) {
    FUZZ_CHECK(!decimal.empty() && decimal.size() <= 3);
    const int value = std::stoi(decimal);
    FUZZ_CHECK(value >= 0 && value <= 255);
}

void checkColour(const chromasift::StyleColour& colour) {
    checkComponent(colour.getRed(chromasift::RTF));
    checkComponent(colour.getGreen(chromasift::RTF));
    checkComponent(colour.getBlue(chromasift::RTF));
}

void checkStyle(const chromasift::ElementStyle& style) {
    checkColour(style.getFgColour());
    checkColour(style.getBgColour());
    // The negative image swaps the ids with the colours, so either may be -1, no colour code.
    FUZZ_CHECK(style.getFgColourID() >= -1 && style.getFgColourID() <= 9);
    FUZZ_CHECK(style.getBgColourID() >= -1 && style.getBgColourID() <= 9);
    // A colour marked as the terminal's default holds the default it shows (the light theme
    // draws the colour held): the foreground's, or under the negative image the background's.
    const chromasift::StyleColour black("#000000");
    const chromasift::StyleColour white("#ffffff");
    const bool reversed = style.isNegativeImage();
    FUZZ_CHECK(!style.isDefaultFg() || style.getFgColour() == (reversed ? white : black));
    FUZZ_CHECK(!style.isDefaultBg() || style.getBgColour() == (reversed ? black : white));
    if (style.isReset()) {
        FUZZ_CHECK(style.isDefaultFg() && style.isDefaultBg() && !reversed);
        FUZZ_CHECK(!style.isBold() && !style.isItalic() && !style.isUnderline() &&
                   !style.isBlink() && !style.isConceal());
        FUZZ_CHECK(style.getFgColour() == chromasift::StyleColour("#000000"));
        FUZZ_CHECK(style.getBgColour() == chromasift::StyleColour("#ffffff"));
    }
}

}  // namespace

// Each line of the input is one call: its first two bytes give the span's begin and end, which
// may lie past the line's end; the whole line is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = chromasift::fuzz::bytes(data, size);
    Interpreter interpreter;
    std::size_t start = 0;
    while (start + 2 <= input.size()) {
        const std::size_t feed = input.find('\n', start + 2);
        const std::string line = input.substr(start, feed - start);
        const auto begin =
            static_cast<unsigned int>(static_cast<unsigned char>(line[0]) % (line.size() + 2));
        const auto end =
            static_cast<unsigned int>(static_cast<unsigned char>(line[1]) % (line.size() + 2));
        interpreter.parse(line, begin, end);
        checkStyle(interpreter.style());
        if (feed == std::string::npos) {
            break;
        }
        start = feed + 1;
    }
    return 0;
}
