// The colour tables behind SGR's colour codes, each defined once for every format and the
// interpreter.
#include "palette.h"

#include <algorithm>
#include <array>
#include <climits>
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

DefaultColours lightDefaults() {
    return {defaultForeground(), defaultBackground()};
}

DefaultColours darkDefaults() {
    return {xterm(252), xterm(234)};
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

namespace {

// The index of the cube level nearest to each component value; ties take the lower level.
constexpr std::array<unsigned char, 256> NearestCubeLevel = [] {
    std::array<unsigned char, 256> nearestLevels{};
    for (int value = 0; value < 256; ++value) {
        int best = 0;
        for (int k = 1; k < 6; ++k) {
            const int distance =
                value > CubeLevels[k] ? value - CubeLevels[k] : CubeLevels[k] - value;
            const int bestDistance =
                value > CubeLevels[best] ? value - CubeLevels[best] : CubeLevels[best] - value;
            if (distance < bestDistance) {
                best = k;
            }
        }
        nearestLevels[static_cast<std::size_t>(value)] = static_cast<unsigned char>(best);
    }
    return nearestLevels;
}();

int squaredDistance(const int (&a)[3], int red, int green, int blue) {
    return (a[0] - red) * (a[0] - red) + (a[1] - green) * (a[1] - green) +
           (a[2] - blue) * (a[2] - blue);
}

}  // namespace

unsigned char nearest(const StyleColour& colour) {
    const int target[3] = {std::clamp(colour.redValue(), 0, 255),
                           std::clamp(colour.greenValue(), 0, 255),
                           std::clamp(colour.blueValue(), 0, 255)};
    // A few candidates cover the palette: the sixteen system colours, the cube's entry nearest
    // component by component, and the grey ramp on either side of the components' mean. They
    // are tried in the order of their indices, so a tie keeps the lower one.
    int best = 0;
    int bestDistance = INT_MAX;
    const auto consider = [&](int index, int distance) {
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    };
    for (int k = 0; k < CubeFirst; ++k) {
        const unsigned char* rgb = SystemColours + std::size_t{3} * static_cast<std::size_t>(k);
        consider(k, squaredDistance(target, rgb[0], rgb[1], rgb[2]));
    }
    const int levels[3] = {NearestCubeLevel[static_cast<std::size_t>(target[0])],
                           NearestCubeLevel[static_cast<std::size_t>(target[1])],
                           NearestCubeLevel[static_cast<std::size_t>(target[2])]};
    consider(CubeFirst + 36 * levels[0] + 6 * levels[1] + levels[2],
             squaredDistance(target, CubeLevels[levels[0]], CubeLevels[levels[1]],
                             CubeLevels[levels[2]]));
    const int grey = std::clamp((target[0] + target[1] + target[2] - 3 * 8) / 30, 0, 23);
    for (int step = grey; step <= std::min(grey + 1, 23); ++step) {
        const int value = 8 + 10 * step;
        consider(GreyFirst + step, squaredDistance(target, value, value, value));
    }
    return static_cast<unsigned char>(best);
}

StyleColour xterm(unsigned char index) {
    unsigned char rgb[3];
    xterm(index, rgb);
    return StyleColour(rgb[0], rgb[1], rgb[2]);
}

}  // namespace palette
}  // namespace chromasift
