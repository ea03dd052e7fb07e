// Html32Generator: the HTML 3.2 document frame, masks and the font, b, i and u tags of each
// styled run.
#include "html32generator.h"

#include <string_view>

#include "attributemarkup.h"
#include "htmlmarkup.h"

namespace chromasift {

namespace {

// Elements nested in the font element; closed in reverse order.
constexpr AttributeMark OpenMarks[] = {
    {&ElementStyle::isBold, "<b>"},
    {&ElementStyle::isItalic, "<i>"},
    {&ElementStyle::isUnderline, "<u>"},
    {&ElementStyle::isCrossedOut, "<s>"},
};
constexpr AttributeMark CloseMarks[] = {
    {&ElementStyle::isBold, "</b>"},
    {&ElementStyle::isItalic, "</i>"},
    {&ElementStyle::isUnderline, "</u>"},
    {&ElementStyle::isCrossedOut, "</s>"},
};

}  // namespace

Html32Generator::Html32Generator() : CodeGenerator(HTML32) {
    lineBreak = "\n";
}

Html32Generator::~Html32Generator() = default;

std::string Html32Generator::maskCharacter(unsigned char c) {
    if (const char* entity = HtmlMarkup::entityFor(c)) {
        return entity;
    }
    // Control characters are not allowed in HTML; a tab is a tab stop in pre.
    if (c < 32 && c != '\t') {
        return std::string();
    }
    return std::string(1, static_cast<char>(c));
}

std::string Html32Generator::getHeader() {
    // The page's text takes the colour itself, not its faint mix.
    ElementStyle page = currentStyle;
    page.setFaint(false);
    std::string out = "<html>\n<body bgcolor=\"#";
    HtmlMarkup::appendHexColour(out, page.drawnBgColour(defaultColours));
    out += "\" text=\"#";
    HtmlMarkup::appendHexColour(out, page.drawnFgColour(defaultColours));
    out += "\">\n<pre><font face=\"";
    out += fontName;
    out += "\">";
    return out;
}

std::string Html32Generator::getOpenTag() {
    std::string out;
    out.reserve(40);
    out += "<font color=\"#";
    HtmlMarkup::appendHexColour(out, currentStyle.drawnFgColour(defaultColours));
    out += "\">";
    putMarks<OpenMarks>(currentStyle, [&out](std::string_view mark) { out += mark; });
    return out;
}

void Html32Generator::writeLinkMarkup(const std::string& uri, std::string& markup) {
    HtmlMarkup::writeSwitchLink(linkOpen, uri, markup);
}

std::string Html32Generator::getCloseTag() {
    // The loop asks before the sequence changes the style, so these are the elements the last
    // open tag began, closed in reverse order.
    std::string out;
    out.reserve(20);
    putMarks<CloseMarks, MarkOrder::Reverse>(currentStyle,
                                             [&out](std::string_view mark) { out += mark; });
    out += "</font>";
    return out;
}

std::string Html32Generator::getFooter() {
    return "</font></pre>\n</body>\n</html>\n" + HtmlMarkup::generatorComment("HTML 3.2");
}

void Html32Generator::printBody() {
    // A fragment pasted into a page must not style the rest of it.
    processClosedRuns();
}

}  // namespace chromasift
