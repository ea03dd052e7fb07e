#include "rtfgenerator.h"

#include <algorithm>
#include <iterator>
#include <ostream>

#include "stringtools.h"

namespace chromasift {

namespace {

constexpr int DefaultHalfPoints = 20;

// ISO 8859-1 letters written as hexadecimal escapes; other bytes from 128 up pass as they are.
constexpr unsigned char HexEscapedLetters[] = {192, 193, 196, 200, 201, 210, 211, 214,
                                               217, 218, 220, 223, 224, 225, 228, 232,
                                               233, 242, 243, 246, 249, 250, 252};

bool isHexEscapedLetter(unsigned char c) {
    return std::find(std::begin(HexEscapedLetters), std::end(HexEscapedLetters), c) !=
           std::end(HexEscapedLetters);
}

void appendDecimal(std::string& out, long long value) {
    out += std::to_string(value);
}

// Font size in half-points from text such as "10pt"; no readable number, or 0, gives 10pt.
long long halfPoints(const std::string& fontSizeText) {
    int points = 0;
    StringTools::str2num(points, fontSizeText, std::dec);
    // Doubled in a wider type: a huge size must not overflow into undefined behaviour.
    return points == 0 ? DefaultHalfPoints : 2LL * points;
}

}  // namespace

RtfGenerator::RtfGenerator() : CodeGenerator(RTF), pageSizeName("a4") {
    lineBreak = "\\line\n";
    pageSizes["a3"] = PageSize(16837, 23811);
    pageSizes["a4"] = PageSize(11905, 16837);
    pageSizes["a5"] = PageSize(8390, 11905);
    pageSizes["b4"] = PageSize(14173, 20012);
    pageSizes["b5"] = PageSize(9977, 14173);
    pageSizes["b6"] = PageSize(7086, 9977);
    pageSizes["letter"] = PageSize(12240, 15840);
    pageSizes["legal"] = PageSize(12240, 20163);
}

RtfGenerator::~RtfGenerator() = default;

void RtfGenerator::setPageSize(const std::string& name) {
    if (pageSizes.count(name) != 0) {
        pageSizeName = name;
    }
}

std::string RtfGenerator::getAttributes(const StyleColour& colour) const {
    std::string out = "\\red";
    out += colour.getRed(RTF);
    out += "\\green";
    out += colour.getGreen(RTF);
    out += "\\blue";
    out += colour.getBlue(RTF);
    out += ';';
    return out;
}

std::string RtfGenerator::getHeader() {
    return std::string();
}

std::string RtfGenerator::getFooter() {
    return std::string();
}

std::string RtfGenerator::getDocumentStart() const {
    std::string out = "{\\rtf1\\ansi\\uc0 \\deff1{\\fonttbl{\\f1\\fmodern\\fprq1\\fcharset0 ";
    out += fontName;
    out += ";}}{\\colortbl;";
    for (const std::string* name : {&ColorBlack, &ColorRed, &ColorGreen, &ColorYellow, &ColorBlue,
                                    &ColorMagenta, &ColorCyan, &ColorWhite}) {
        out += getAttributes(StyleColour(*name));
    }
    out += "}\n";
    const PageSize& page = pageSizes.at(pageSizeName);
    out += "\\paperw";
    appendDecimal(out, page.width);
    out += "\\paperh";
    appendDecimal(out, page.height);
    out += "\\margl1134\\margr1134\\margt1134\\margb1134\\sectd\\plain\\f1\\fs";
    appendDecimal(out, halfPoints(fontSizeText));
    out += "\n\\pard ";
    return out;
}

void RtfGenerator::printBody() {
    *outStream << getDocumentStart();
    // Every group the body opens is closed again, so the document balances on its own also when
    // a reused generator starts, or the input ends, inside a styled run.
    if (!currentStyle.isReset()) {
        *outStream << getOpenTag();
    }
    processRootState();
    if (!currentStyle.isReset()) {
        *outStream << getCloseTag();
    }
    *outStream << "}\n";
    outStream->flush();
}

std::string RtfGenerator::getOpenTag() {
    std::string out;
    out.reserve(32);
    out += "{\\cf";
    appendDecimal(out, currentStyle.getFgColourID() + 1LL);
    if (currentStyle.getBgColourID() >= 0) {
        out += "\\chcbpat";
        appendDecimal(out, currentStyle.getBgColourID() + 1LL);
    }
    out += '{';
    if (currentStyle.isBold()) {
        out += "\\b ";
    }
    if (currentStyle.isItalic()) {
        out += "\\i ";
    }
    if (currentStyle.isUnderline()) {
        out += "\\ul ";
    }
    return out;
}

std::string RtfGenerator::getCloseTag() {
    std::string out;
    out.reserve(16);
    if (currentStyle.isBold()) {
        out += "\\b0 ";
    }
    if (currentStyle.isItalic()) {
        out += "\\i0 ";
    }
    if (currentStyle.isUnderline()) {
        out += "\\ul0 ";
    }
    out += "}}";
    return out;
}

std::string RtfGenerator::maskCharacter(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return std::string{'{', static_cast<char>(c), '}'};
    }
    switch (c) {
        case '\\':
        case '{':
        case '}':
            return std::string{'\\', static_cast<char>(c)};
        case '\t':
            // A tab dropped would merge tab-separated columns; the space ends the control word.
            return "\\tab ";
        default:
            break;
    }
    if (isHexEscapedLetter(c)) {
        constexpr char digits[] = "0123456789abcdef";
        return std::string{'\\', '\'', digits[c >> 4], digits[c & 0x0f]};
    }
    if (c < 32) {
        return std::string();
    }
    return std::string(1, static_cast<char>(c));
}

}  // namespace chromasift
