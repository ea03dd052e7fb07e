// ElementStyle: the attributes and colours in force at one point of the text, the value the
// SGR interpreter changes and the formats' tags are built from.
#ifndef CHROMASIFT_ELEMENTSTYLE_H
#define CHROMASIFT_ELEMENTSTYLE_H

#include <cstddef>
#include <string>

#include "stylecolour.h"

namespace chromasift {

// The colours a document draws the terminal's default foreground and background in.
struct DefaultColours {
    StyleColour foreground;
    StyleColour background;
};

// The text attributes in force at one point of the text.
class ElementStyle {
public:
    ElementStyle() = default;
    // The style a document starts in: reset, black on white.
    static ElementStyle initial();

    bool isBold() const { return bold; }
    bool isItalic() const { return italic; }
    bool isUnderline() const { return underline; }
    bool isBlink() const { return blink; }
    bool isConceal() const { return conceal; }
    bool isReset() const { return reset; }
    bool isNegativeImage() const { return negativeImage; }
    bool isFaint() const { return faint; }
    bool isCrossedOut() const { return crossedOut; }
    bool isOverline() const { return overline; }

    void setBold(bool on) { bold = on; }
    void setItalic(bool on) { italic = on; }
    void setUnderline(bool on) { underline = on; }
    void setBlink(bool on) { blink = on; }
    void setConceal(bool on) { conceal = on; }
    void setFaint(bool on) { faint = on; }
    void setCrossedOut(bool on) { crossedOut = on; }
    void setOverline(bool on) { overline = on; }

    // A reset returns to black on white with every attribute off, the negative image included.
    void setReset(bool on);
    // Swaps the colours and their ids when the negative-image state changes.
    void imageMode(bool on);

    StyleColour getFgColour() const { return fgColour; }
    // The foreground as it is drawn: faint text is mixed halfway toward the background.
    StyleColour shownFgColour() const;
    StyleColour getBgColour() const { return bgColour; }
    // The colours as drawn where the terminal's default ones are `defaults`: a colour that is a
    // default stands for the theme's, faint text is mixed halfway toward the background drawn.
    // With black on white, the colours of a reset, they are shownFgColour() and getBgColour().
    StyleColour drawnFgColour(const DefaultColours& defaults) const;
    StyleColour drawnBgColour(const DefaultColours& defaults) const;
    // An explicit colour: the default flag of its side goes off.
    void setFgColour(const StyleColour& colour) {
        fgColour = colour;
        defaultFg = false;
    }
    void setBgColour(const StyleColour& colour) {
        bgColour = colour;
        defaultBg = false;
    }
    void setFgColour(const std::string& colour) {
        fgColour.setRGB(colour);
        defaultFg = false;
    }
    void setBgColour(const std::string& colour) {
        bgColour.setRGB(colour);
        defaultBg = false;
    }
    // Whether the foreground (background) shown is one of the terminal's default colours rather
    // than one a code chose, though it may be equal to one (30 is black as the default is): the
    // default foreground, or under the negative image the default background. Set by a reset and
    // by 39 and 49, swapped with the colours by the negative image.
    bool isDefaultFg() const { return defaultFg; }
    bool isDefaultBg() const { return defaultBg; }
    void setDefaultFg(bool on) { defaultFg = on; }
    void setDefaultBg(bool on) { defaultBg = on; }

    int getFgColourID() const { return fgColourID; }
    int getBgColourID() const { return bgColourID; }
    void setFgColourID(int id) { fgColourID = id; }
    void setBgColourID(int id) { bgColourID = id; }

    bool operator==(const ElementStyle& other) const {
        return bold == other.bold && italic == other.italic && underline == other.underline &&
               blink == other.blink && reset == other.reset &&
               negativeImage == other.negativeImage && conceal == other.conceal &&
               faint == other.faint && crossedOut == other.crossedOut &&
               overline == other.overline && defaultFg == other.defaultFg &&
               defaultBg == other.defaultBg && fgColourID == other.fgColourID &&
               bgColourID == other.bgColourID && fgColour == other.fgColour &&
               bgColour == other.bgColour;
    }
    bool operator!=(const ElementStyle& other) const { return !(*this == other); }
    // Equal styles hash alike.
    std::size_t hash() const {
        const std::size_t flags =
            (bold ? 1u : 0u) | (italic ? 2u : 0u) | (underline ? 4u : 0u) | (blink ? 8u : 0u) |
            (reset ? 16u : 0u) | (negativeImage ? 32u : 0u) | (conceal ? 64u : 0u) |
            (faint ? 128u : 0u) | (crossedOut ? 256u : 0u) | (overline ? 512u : 0u) |
            (defaultFg ? 1024u : 0u) | (defaultBg ? 2048u : 0u);
        std::size_t value = fgColour.hash() * 31u + bgColour.hash();
        value = value * 31u + flags;
        value = value * 31u + static_cast<std::size_t>(fgColourID);
        return value * 31u + static_cast<std::size_t>(bgColourID);
    }

private:
    StyleColour fgColour;
    StyleColour bgColour;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool blink = false;
    bool reset = true;
    bool negativeImage = false;
    bool conceal = false;
    bool faint = false;
    bool crossedOut = false;
    bool overline = false;
    // Off in a style made without a reset, whose colours are then drawn as they stand.
    bool defaultFg = false;
    bool defaultBg = false;
    int fgColourID = 0;
    int bgColourID = -1;
};

}  // namespace chromasift

#endif
