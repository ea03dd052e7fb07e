// StyleColour on arbitrary text, against a model built the plain way: words and numbers read with
// string streams, components printed by a stream with width 2 and fill '0'.
#include <cstddef>
#include <cstdint>
#include <ios>
#include <sstream>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "outputtype.h"
#include "stylecolour.h"

namespace {

using chromasift::StyleColour;

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

void readHex(int& component, const std::string& text) {
    std::istringstream in(text);
    int value = 0;
    if (in >> std::hex >> value) {
        component = value;
    }
}

Rgb modelSetRGB(Rgb colour, const std::string& rgb) {
    std::istringstream in(rgb.substr(0, rgb.find('\0')));
    char first = 0;
    if (!(in >> first)) {
        return colour;
    }
    std::string red;
    std::string green;
    std::string blue;
    if (first == '#') {
        std::string word;
        in >> word;
        if (word.size() < 6) {
            return colour;
        }
        red = word.substr(0, 2);
        green = word.substr(2, 2);
        blue = word.substr(4, 2);
    } else {
        in.unget();
        in >> red >> green >> blue;
    }
    readHex(colour.red, red);
    readHex(colour.green, green);
    readHex(colour.blue, blue);
    return colour;
}

std::string printed(int value, std::ios_base& (*base)(std::ios_base&)) {
    std::ostringstream out;
    out.width(2);
    out.fill('0');
    out << base << value;
    return out.str();
}

void checkEquals(const StyleColour& colour, const Rgb& model) {
    using chromasift::HTML;
    using chromasift::RTF;
    FUZZ_CHECK(colour.getRed(HTML) == printed(model.red, std::hex));
    FUZZ_CHECK(colour.getGreen(HTML) == printed(model.green, std::hex));
    FUZZ_CHECK(colour.getBlue(HTML) == printed(model.blue, std::hex));
    FUZZ_CHECK(colour.getRed(RTF) == printed(model.red, std::dec));
    FUZZ_CHECK(colour.getGreen(RTF) == printed(model.green, std::dec));
    FUZZ_CHECK(colour.getBlue(RTF) == printed(model.blue, std::dec));
    // Fractions of components far outside 0..255 must still print without undefined behaviour.
    for (const chromasift::OutputType type : {chromasift::CMY_FRACTION, chromasift::RGB_FRACTION}) {
        FUZZ_CHECK(!colour.getRed(type).empty());
        FUZZ_CHECK(!colour.getGreen(type).empty());
        FUZZ_CHECK(!colour.getBlue(type).empty());
    }
}

std::vector<std::string> piecesAtBar(const std::string& text) {
    std::vector<std::string> pieces(1);
    for (const char c : text) {
        if (c == '|') {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(c);
        }
    }
    return pieces;
}

}  // namespace

// The input is one or more texts separated by "|", applied to one colour in turn, so unreadable
// components are checked to keep values that earlier texts set.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> pieces = piecesAtBar(chromasift::fuzz::bytes(data, size));

    StyleColour colour;
    Rgb model;
    for (const std::string& piece : pieces) {
        colour.setRGB(piece);
        model = modelSetRGB(model, piece);
        checkEquals(colour, model);
    }

    if (pieces.size() >= 3) {
        const StyleColour joined(pieces[0], pieces[1], pieces[2]);
        checkEquals(joined, modelSetRGB(Rgb(), pieces[0] + " " + pieces[1] + " " + pieces[2]));
    }
    return 0;
}
