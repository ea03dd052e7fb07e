// StyleColour: an RGB colour read from text and written in the notation of each format
// (hexadecimal for HTML, decimal for RTF, fractions).
#ifndef CHROMASIFT_STYLECOLOUR_H
#define CHROMASIFT_STYLECOLOUR_H

#include <cstddef>
#include <ios>
#include <string>

#include "outputtype.h"

namespace chromasift {

// An RGB colour read from text ("#ff8000" or "ff 80 00") and printed in a format's notation.
class StyleColour {
public:
    StyleColour() = default;
    explicit StyleColour(const std::string& rgb);
    StyleColour(const std::string& redText, const std::string& greenText,
                const std::string& blueText);
    // The same colour as the text "#rrggbb" of the three components gives.
    StyleColour(unsigned char r, unsigned char g, unsigned char b) : red(r), green(g), blue(b) {}

    void setRGB(const std::string& rgb);
    void setRed(const std::string& text);
    void setGreen(const std::string& text);
    void setBlue(const std::string& text);

    // The components as numbers, for arithmetic on colours.
    int redValue() const { return red; }
    int greenValue() const { return green; }
    int blueValue() const { return blue; }
    void setComponents(int r, int g, int b) {
        red = r;
        green = g;
        blue = b;
    }

    std::string getRed(OutputType type) const;
    std::string getGreen(OutputType type) const;
    std::string getBlue(OutputType type) const;
    // The three components in HTML's notation, as getRed(HTML) and the others give them, written
    // to `out`, which has room for HexCapacity characters; returns the end. Every new style of
    // an HTML document asks for two colours.
    static constexpr std::size_t HexCapacity = 24;  // eight digits each at most
    char* writeHex(char* out) const;

    std::string int2str(int value, std::ios_base& (*base)(std::ios_base&)) const;
    std::string float2str(double value) const;

    bool operator==(const StyleColour& other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const StyleColour& other) const { return !(*this == other); }
    // Equal colours hash alike, so that colours and styles can key hash tables.
    std::size_t hash() const {
        return (static_cast<std::size_t>(red) * 1000003u + static_cast<std::size_t>(green)) *
                   1000003u +
               static_cast<std::size_t>(blue);
    }

private:
    std::string component(int value, OutputType type) const;

    int red = 0;
    int green = 0;
    int blue = 0;
};

}  // namespace chromasift

#endif
