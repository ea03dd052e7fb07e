// HtmlGenerator: the HTML 4.0 document frame, the masks of markup characters and the span with
// inline CSS that opens every styled run.
#include "htmlgenerator.h"

#include <cstring>
#include <string_view>

#include "attributemarkup.h"
#include "htmlmarkup.h"

namespace chromasift {

namespace {

constexpr char Tab = '\t';

// The CSS of each attribute, in the order it is written.
constexpr AttributeMark CssMarks[] = {
    {&ElementStyle::isBold, "font-weight:bold;"},
    {&ElementStyle::isItalic, "font-style:italic;"},
    {&ElementStyle::isBlink, "text-decoration:blink;"},
    {&ElementStyle::isUnderline, "text-decoration:underline;"},
    {&ElementStyle::isConceal, "display:none;"},
};

}  // namespace

HtmlGenerator::HtmlGenerator() : CodeGenerator(HTML) {
    lineBreak = "\n";
}

HtmlGenerator::~HtmlGenerator() = default;

std::string HtmlGenerator::maskCharacter(unsigned char c) {
    if (const char* entity = HtmlMarkup::entityFor(c)) {
        return entity;
    }
    if (c == '@') {
        return "&#64;";
    }
    if (c == Tab) {
        // Inside pre a tab is a tab stop; dropping it would merge tab-separated columns.
        return std::string(1, Tab);
    }
    if (c < 32) {
        return std::string();
    }
    return std::string(1, static_cast<char>(c));
}

std::string HtmlGenerator::getHeaderStart(const std::string& title) {
    std::string out =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html>\n<head>\n";
    if (encodingDefined()) {
        out += "<meta http-equiv=\"content-type\" content=\"text/html; charset=";
        out += encodingName;
        out += "\">\n";
    }
    // The title is usually a file name, text from outside: mask it like the body so that "<",
    // "&" or a quote in it cannot end the element or inject markup.
    out += "<title>";
    for (const char c : title) {
        out += maskCharacter(static_cast<unsigned char>(c));
    }
    out += "</title>\n";
    return out;
}

std::string HtmlGenerator::getHeader() {
    std::string out = getHeaderStart(documentTitle);
    out += "</head>\n<body>\n<pre style=\"font-family:";
    out += fontName;
    out += ";font-size:";
    out += fontSizeText;
    out += ";\">";
    return out;
}

std::string HtmlGenerator::getOpenTag() {
    std::string tag;
    writeOpenTag(tag);
    return tag;
}

void HtmlGenerator::writeOpenTag(std::string& tag) {
    // Put together in place, then copied once.
    char text[256];  // the longest tag, every attribute on and eight-digit components, fits
    std::size_t size = 0;
    const auto put = [&text, &size](std::string_view piece) {
        std::memcpy(text + size, piece.data(), piece.size());
        size += piece.size();
    };
    const auto putColour = [&text, &size](const StyleColour& colour) {
        size = static_cast<std::size_t>(colour.writeHex(text + size) - text);
    };
    put("<span style=\"");
    putMarks<CssMarks>(currentStyle, put);
    put("color:#");
    putColour(currentStyle.getFgColour());
    put("; background-color:#");
    putColour(currentStyle.getBgColour());
    put(";\">");
    tag.assign(text, size);
}

std::string HtmlGenerator::getCloseTag() {
    return "</span>";
}

std::string HtmlGenerator::getGeneratorComment() const {
    return "\n</body>\n</html>\n" + HtmlMarkup::generatorComment("HTML");
}

std::string HtmlGenerator::getFooter() {
    return "</pre>" + getGeneratorComment();
}

void HtmlGenerator::printBody() {
    processRootState();
}

}  // namespace chromasift
