// HtmlGenerator: the HTML 4.0 document frame, the masks of markup characters and the span with
// inline CSS that opens every styled run.
#include "htmlgenerator.h"

#include <cstring>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "attributemarkup.h"
#include "htmlmarkup.h"
#include "stringtools.h"

namespace chromasift {

namespace {

constexpr char Tab = '\t';

// Passes the body on to `target` and doubles a line feed that comes first: a browser drops the
// line feed directly after the pre start tag, and an input's empty first line would go with it.
class LeadingLineFeedBuffer : public std::streambuf {
public:
    explicit LeadingLineFeedBuffer(std::streambuf* destination) : target(destination) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize length) override {
        if (length > 0 && !begin(text[0])) {
            return 0;
        }
        return target->sputn(text, length);
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        if (!begin(byte)) {
            return traits_type::eof();
        }
        return target->sputc(byte);
    }
    int sync() override { return target->pubsync(); }

private:
    // False when the extra line feed could not be written.
    bool begin(char first) {
        if (started) {
            return true;
        }
        started = true;
        return first != '\n' || !traits_type::eq_int_type(target->sputc('\n'), traits_type::eof());
    }

    std::streambuf* target;
    bool started = false;
};

// True when a CSS font list names a generic family, which every browser can show.
bool namesGenericFamily(const std::string& fonts) {
    static constexpr std::string_view Generic[] = {
        "serif",     "sans-serif",   "monospace", "cursive",       "fantasy",
        "system-ui", "ui-monospace", "ui-serif",  "ui-sans-serif", "ui-rounded",
        "math",      "emoji",        "fangsong"};
    std::size_t start = 0;
    while (start <= fonts.size()) {
        std::size_t end = fonts.find(',', start);
        if (end == std::string::npos) {
            end = fonts.size();
        }
        const std::string field = StringTools::trimRight(fonts.substr(start, end - start));
        const std::size_t first = field.find_first_not_of(" \t");
        const std::string name = StringTools::lowerCase(
            first == std::string::npos ? std::string() : field.substr(first));
        for (const std::string_view family : Generic) {
            if (name == family) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

// The CSS of each attribute, in the order it is written: these, the lines, then conceal's.
constexpr AttributeMark CssMarks[] = {
    {&ElementStyle::isBold, "font-weight:bold;"},
    {&ElementStyle::isItalic, "font-style:italic;"},
    {&ElementStyle::isBlink, "text-decoration:blink;"},
};
// The lines share one text-decoration declaration: a second would override the first.
constexpr AttributeMark LineMarks[] = {
    {&ElementStyle::isUnderline, "underline"},
    {&ElementStyle::isCrossedOut, "line-through"},
    {&ElementStyle::isOverline, "overline"},
};
constexpr AttributeMark ConcealMarks[] = {
    {&ElementStyle::isConceal, "display:none;"},
};
constexpr std::string_view LineDeclaration = "text-decoration:";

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
    // Courier New is missing on most Linux and macOS machines; without a generic family the
    // browser's fallback is proportional, and columns stop lining up.
    if (!namesGenericFamily(fontName)) {
        out += ", monospace";
    }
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
    if (currentStyle.isUnderline() || currentStyle.isCrossedOut() || currentStyle.isOverline()) {
        put(LineDeclaration);
        bool first = true;
        putMarks<LineMarks>(currentStyle, [&put, &first](std::string_view line) {
            if (!first) {
                put(" ");
            }
            first = false;
            put(line);
        });
        put(";");
    }
    putMarks<ConcealMarks>(currentStyle, put);
    put("color:#");
    putColour(currentStyle.shownFgColour());
    put("; background-color:#");
    putColour(currentStyle.getBgColour());
    put(";\">");
    tag.assign(text, size);
}

std::string HtmlGenerator::linkMarkup(const std::string& uri) {
    return HtmlMarkup::switchLink(linkOpen, uri);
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
    // A fragment pasted into a page must not style the rest of it.
    if (fragmentMode) {
        processClosedRuns();
        return;
    }
    std::ostream* const document = outStream;
    LeadingLineFeedBuffer body(document->rdbuf());
    std::ostream text(&body);
    outStream = &text;
    processClosedRuns();
    outStream = document;
    if (!text.good()) {
        document->setstate(std::ios::badbit);
    }
}

}  // namespace chromasift
