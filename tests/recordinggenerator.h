#ifndef CHROMASIFT_TESTS_RECORDINGGENERATOR_H
#define CHROMASIFT_TESTS_RECORDINGGENERATOR_H

#include <string>

#include "codegenerator.h"

namespace chromasift {

// Describes a style in one short word list, so tests compare whole styles as text.
inline std::string describe(const ElementStyle& style) {
    std::string text = style.isReset() ? "reset" : "set";
    if (style.isBold())
        text += " bold";
    if (style.isItalic())
        text += " italic";
    if (style.isUnderline())
        text += " underline";
    if (style.isBlink())
        text += " blink";
    if (style.isConceal())
        text += " conceal";
    if (style.isFaint())
        text += " faint";
    if (style.isCrossedOut())
        text += " crossed-out";
    if (style.isOverline())
        text += " overline";
    const StyleColour fg = style.getFgColour();
    const StyleColour bg = style.getBgColour();
    text += " " + fg.getRed(HTML) + fg.getGreen(HTML) + fg.getBlue(HTML) + "/" + bg.getRed(HTML) +
            bg.getGreen(HTML) + bg.getBlue(HTML);
    text +=
        " " + std::to_string(style.getFgColourID()) + "/" + std::to_string(style.getBgColourID());
    return text;
}

// A generator outside the library that logs every tag with the style it was asked for, and masks
// a few bytes the way markup formats do.
class RecordingGenerator : public CodeGenerator {
public:
    RecordingGenerator() : CodeGenerator(TEXT) { lineBreak = "|\n"; }

    std::string maskCharacter(unsigned char c) override {
        switch (c) {
            case '&':
                return "&amp;";
            case '\t':
                return "";
            default:
                return std::string(1, static_cast<char>(c));
        }
    }
    std::string getFooter() override { return "[footer]"; }
    void printBody() override { processRootState(); }
    std::string getHeader() override { return "[header]"; }
    std::string getOpenTag() override { return "<" + describe(currentStyle) + ">"; }
    std::string getCloseTag() override { return "</>"; }

    const ElementStyle& style() const { return currentStyle; }
    bool parse(const std::string& line, unsigned int begin, unsigned int end) {
        return parseSequence(line, begin, end);
    }
};

}  // namespace chromasift

#endif
