// ElementStyle's state changes that are more than a setter: a reset, the negative image, the
// style a document starts in.
#include "elementstyle.h"

#include <utility>

#include "palette.h"

namespace chromasift {

ElementStyle ElementStyle::initial() {
    ElementStyle style;
    style.setReset(true);
    return style;
}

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
    faint = false;
    crossedOut = false;
    overline = false;
    fgColour = palette::defaultForeground();
    bgColour = palette::defaultBackground();
    fgColourID = 0;
    bgColourID = -1;
    // Colours are black on white now, so a later negative-image code must swap them again.
    negativeImage = false;
}

StyleColour ElementStyle::shownFgColour() const {
    if (!faint) {
        return fgColour;
    }
    const auto mix = [](int foreground, int background) { return (foreground + background) / 2; };
    StyleColour shown;
    shown.setComponents(mix(fgColour.redValue(), bgColour.redValue()),
                        mix(fgColour.greenValue(), bgColour.greenValue()),
                        mix(fgColour.blueValue(), bgColour.blueValue()));
    return shown;
}

void ElementStyle::imageMode(bool on) {
    if (on == negativeImage) {
        return;
    }
    // The ids go with their colours: RTF writes a run's colours by them.
    std::swap(fgColour, bgColour);
    std::swap(fgColourID, bgColourID);
    negativeImage = on;
}

}  // namespace chromasift
