// The colour tables behind SGR's colour codes, each defined once for every format and the
// interpreter.
#include "palette.h"

#include <array>
#include <cstring>
#include <string>

namespace chromasift {
namespace palette {

namespace {

// The levels of each component in the 6x6x6 cube, indices 16 to 231.
constexpr unsigned char CubeLevels[6] = {0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff};
constexpr int CubeFirst = 16;
constexpr int GreyFirst = 232;

// Indices 0 to 15, three components each.
constexpr unsigned char SystemColours[16 * 3] = {
    0, 0,   0,   205, 0,   0,   0,   205, 0,   205, 205, 0,   0,   0,   238, 205,
    0, 205, 0,   205, 205, 229, 229, 229, 127, 127, 127, 255, 0,   0,   0,   255,
    0, 255, 255, 0,   92,  92,  255, 255, 0,   255, 0,   255, 255, 255, 255, 255};

}  // namespace

const StyleColour& basic(int index) {
    static const std::array<StyleColour, BasicColours> colours = [] {
        std::array<StyleColour, BasicColours> parsed;
        for (int k = 0; k < BasicColours; ++k) {
            parsed[static_cast<std::size_t>(k)] = StyleColour(std::string(basicNames[k]));
        }
        return parsed;
    }();
    return colours[static_cast<std::size_t>(index)];
}

const StyleColour& defaultForeground() {
    return basic(0);
}

const StyleColour& defaultBackground() {
    static const StyleColour white(0xff, 0xff, 0xff);
    return white;
}

void xterm(unsigned char index, unsigned char* rgb) {
    if (index < CubeFirst) {
        std::memcpy(rgb, SystemColours + std::size_t{3} * index, 3);
    } else if (index < GreyFirst) {
        const int i = index - CubeFirst;
        rgb[0] = CubeLevels[i / 36];
        rgb[1] = CubeLevels[(i / 6) % 6];
        rgb[2] = CubeLevels[i % 6];
    } else {
        const auto grey = static_cast<unsigned char>(8 + 10 * (index - GreyFirst));
        rgb[0] = rgb[1] = rgb[2] = grey;
    }
}

StyleColour xterm(unsigned char index) {
    unsigned char rgb[3];
    xterm(index, rgb);
    return StyleColour(rgb[0], rgb[1], rgb[2]);
}

}  // namespace palette
}  // namespace chromasift
