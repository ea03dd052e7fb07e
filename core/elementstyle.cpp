#include "elementstyle.h"

#include <utility>

namespace chromasift {

void ElementStyle::setReset(bool on) {
    reset = on;
    if (!on) {
        return;
    }
    bold = false;
    italic = false;
    underline = false;
    blink = false;
    conceal = false;
    // Same colours as setFgColour("#000000") and setBgColour("#ffffff"), parsed once: resets are
    // frequent in coloured logs.
    static const StyleColour black("#000000");
    static const StyleColour white("#ffffff");
    fgColour = black;
    bgColour = white;
    fgColourID = 0;
    bgColourID = -1;
    // Colours are black on white now, so a later negative-image code must swap them again.
    negativeImage = false;
}

void ElementStyle::imageMode(bool on) {
    if (on == negativeImage) {
        return;
    }
    std::swap(fgColour, bgColour);
    negativeImage = on;
}

}  // namespace chromasift
