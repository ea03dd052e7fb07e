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
    defaultFg = true;
    defaultBg = true;
    // Colours are black on white now, so a later negative-image code must swap them again.
    negativeImage = false;
}

namespace {

// Faint text: halfway toward the background, per component in integer arithmetic.
StyleColour faintMix(const StyleColour& foreground, const StyleColour& background) {
    const auto mix = [](int fore, int back) { return (fore + back) / 2; };
    StyleColour shown;
    shown.setComponents(mix(foreground.redValue(), background.redValue()),
                        mix(foreground.greenValue(), background.greenValue()),
                        mix(foreground.blueValue(), background.blueValue()));
    return shown;
}

}  // namespace

StyleColour ElementStyle::shownFgColour() const {
    return faint ? faintMix(fgColour, bgColour) : fgColour;
}

StyleColour ElementStyle::drawnBgColour(const DefaultColours& defaults) const {
    if (!defaultBg) {
        return bgColour;
    }
    // Under the negative image the background shows the default foreground.
    return negativeImage ? defaults.foreground : defaults.background;
}

StyleColour ElementStyle::drawnFgColour(const DefaultColours& defaults) const {
    const StyleColour& foreground = !defaultFg      ? fgColour
                                    : negativeImage ? defaults.background
                                                    : defaults.foreground;
    return faint ? faintMix(foreground, drawnBgColour(defaults)) : foreground;
}

void ElementStyle::imageMode(bool on) {
    if (on == negativeImage) {
        return;
    }
    // The ids go with their colours: RTF writes a run's colours by them.
    std::swap(fgColour, bgColour);
    std::swap(fgColourID, bgColourID);
    std::swap(defaultFg, defaultBg);
    negativeImage = on;
}

}  // namespace chromasift
