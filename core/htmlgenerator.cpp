// HtmlGenerator: the HTML 4.0 document frame, the masks of markup characters and the span with
// inline CSS that opens every styled run.
#include "htmlgenerator.h"

#include <cstring>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "attributemarkup.h"
#include "htmlmarkup.h"
#include "palette.h"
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

// The classes of the attributes, in the order the style block defines them: the lines' class,
// "l" and the lines in force ("lus" for underline and line-through), comes after blink's, so that
// it wins as the lines' inline declaration does.
constexpr AttributeMark ClassMarks[] = {
    {&ElementStyle::isBold, "bo"},
    {&ElementStyle::isItalic, "it"},
    {&ElementStyle::isBlink, "bl"},
};
constexpr AttributeMark LineClassMarks[] = {
    {&ElementStyle::isUnderline, "u"},
    {&ElementStyle::isCrossedOut, "s"},
    {&ElementStyle::isOverline, "o"},
};

// The class of a colour that has one: "<prefix>0" to "<prefix>7" for a basic colour,
// "<prefix>p0" to "<prefix>p255" for a palette colour; empty for any other.
std::string colourClass(char prefix, const StyleColour& colour) {
    for (int k = 0; k < palette::BasicColours; ++k) {
        if (colour == palette::basic(k)) {
            return std::string{prefix, static_cast<char>('0' + k)};
        }
    }
    const unsigned char index = palette::nearest(colour);
    if (palette::xterm(index) != colour) {
        return std::string();
    }
    return std::string{prefix, 'p'} + std::to_string(index);
}

// The style block of the classes: every one a span may carry.
const std::string& classStyleSheet() {
    static const std::string sheet = [] {
        std::string out =
            "<style type=\"text/css\">\n.bo{font-weight:bold}.it{font-style:italic}"
            ".bl{text-decoration:blink}";
        for (int lines = 1; lines < 8; ++lines) {
            out += ".l";
            std::string values;
            for (int k = 0; k < 3; ++k) {
                if ((lines & (1 << k)) != 0) {
                    out += "uso"[k];
                    values += values.empty() ? "" : " ";
                    values += LineMarks[k].text;
                }
            }
            out += "{text-decoration:" + values + "}";
        }
        out += ".hi{display:none}\n";
        const auto rule = [&out](const std::string& name, const char* property,
                                 const StyleColour& colour) {
            out += "." + name + "{" + property + ":#";
            HtmlMarkup::appendHexColour(out, colour);
            out += "}";
        };
        for (int k = 0; k < palette::BasicColours; ++k) {
            rule(std::string{'f', static_cast<char>('0' + k)}, "color", palette::basic(k));
            rule(std::string{'g', static_cast<char>('0' + k)}, "background-color",
                 palette::basic(k));
        }
        out += '\n';
        for (int k = 0; k < 256; ++k) {
            const StyleColour colour = palette::xterm(static_cast<unsigned char>(k));
            rule("fp" + std::to_string(k), "color", colour);
            rule("gp" + std::to_string(k), "background-color", colour);
            if (k % 8 == 7) {
                out += '\n';
            }
        }
        out += "</style>\n";
        return out;
    }();
    return sheet;
}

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
    if (cssClasses) {
        out += classStyleSheet();
    }
    out += "</head>\n<body";
    // The light theme's colours are every browser's own.
    if (getTheme() == Theme::Dark) {
        out += " style=\"color:#";
        HtmlMarkup::appendHexColour(out, defaultColours.foreground);
        out += "; background-color:#";
        HtmlMarkup::appendHexColour(out, defaultColours.background);
        out += ";\"";
    }
    out += ">\n<pre style=\"font-family:";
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

void HtmlGenerator::setCssClasses(bool on) {
    cssClasses = on;
}

void HtmlGenerator::writeClassTag(std::string& tag) const {
    std::string classes;
    const auto add = [&classes](std::string_view name) {
        if (!classes.empty()) {
            classes += ' ';
        }
        classes += name;
    };
    putMarks<ClassMarks>(currentStyle, add);
    std::string lines = "l";
    putMarks<LineClassMarks>(currentStyle, [&lines](std::string_view line) { lines += line; });
    if (lines.size() > 1) {
        add(lines);
    }
    if (currentStyle.isConceal()) {
        add("hi");
    }
    // The default colours are the page's; a colour without a class stays inline.
    std::string inlined;
    const auto colour = [&add, &inlined](char prefix, const char* property,
                                         const StyleColour& value, const StyleColour& page) {
        if (value == page) {
            return;
        }
        const std::string name = colourClass(prefix, value);
        if (!name.empty()) {
            add(name);
            return;
        }
        inlined += property;
        inlined += ":#";
        HtmlMarkup::appendHexColour(inlined, value);
        inlined += ';';
    };
    colour('f', "color", currentStyle.drawnFgColour(defaultColours), defaultColours.foreground);
    colour('g', "background-color", currentStyle.drawnBgColour(defaultColours),
           defaultColours.background);
    tag = "<span";
    if (!classes.empty()) {
        tag += " class=\"" + classes + "\"";
    }
    if (!inlined.empty()) {
        tag += " style=\"" + inlined + "\"";
    }
    tag += '>';
}

void HtmlGenerator::writeOpenTag(std::string& tag) {
    if (cssClasses) {
        writeClassTag(tag);
        return;
    }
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
    putColour(currentStyle.drawnFgColour(defaultColours));
    put("; background-color:#");
    putColour(currentStyle.drawnBgColour(defaultColours));
    put(";\">");
    tag.assign(text, size);
}

void HtmlGenerator::writeLinkMarkup(const std::string& uri, std::string& markup) {
    HtmlMarkup::writeSwitchLink(linkOpen, uri, markup);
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
    // A fragment pasted into a page must not style the rest of it. A later part of a document
    // does not start the pre element.
    if (fragmentMode || !beginsDocument) {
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
