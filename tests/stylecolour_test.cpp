/*
 * Checks how colour text becomes red, green and blue components and comes back out in several
 * notations, and how a style's colours, IDs, attributes, reset and negative-image states affect
 * one another. Each test or table row builds its own object, so rows don't depend on earlier ones.
 * Within the style tests the order of calls matters, because a reset repaints the colours that a
 * later image-mode change swaps.
 */
#include "stylecolour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elementstyle.h"

namespace chromasift {
namespace {

std::string rtfTriple(const StyleColour& colour) {
    return colour.getRed(RTF) + "," + colour.getGreen(RTF) + "," + colour.getBlue(RTF);
}

struct RgbCase {
    std::string text;
    std::string expected;  // red,green,blue in decimal, starting from 1,2,3
};

TEST(StyleColour, SetRgbReadsHashAndWordForms) {
    // After a hash the digits are read in pairs by position: #12345z gives 0x12 = 18, 0x34 = 52
    // and then just the 5. Without a hash each blank-separated word is a whole number, so ff8000
    // puts 16744448 into red alone. The row with a NUL passes its length, since a plain literal
    // would end there.
    const std::vector<RgbCase> cases = {
        {"#ff8000", "255,128,00"},
        {"#FF8000", "255,128,00"},
        {"ff 80 00", "255,128,00"},
        {"# ff8000", "255,128,00"},
        {"  #ff8000xyz", "255,128,00"},
        {"#fff", "01,02,03"},
        {"", "01,02,03"},
        {"   ", "01,02,03"},
        {"#12345z", "18,52,05"},
        {"#ff80zz", "255,128,03"},
        {"ff8000", "16744448,02,03"},
        {"ff 80", "255,128,03"},
        {std::string("#ff\0"
                     "8000",
                     7),
         "01,02,03"},
    };
    for (const RgbCase& c : cases) {
        // Three different starting values show which component kept its old value.
        StyleColour colour("01 02 03");
        colour.setRGB(c.text);
        EXPECT_EQ(rtfTriple(colour), c.expected) << "'" << c.text << "'";
    }
}

TEST(StyleColour, ConstructorsStartBlack) {
    EXPECT_EQ(rtfTriple(StyleColour()), "00,00,00");
    EXPECT_EQ(rtfTriple(StyleColour("")), "00,00,00");
    EXPECT_EQ(rtfTriple(StyleColour("ff", "80", "0a")), "255,128,10");
    EXPECT_EQ(StyleColour("ff", "80", "0a"), StyleColour("#ff800a"));
}

TEST(StyleColour, ComponentNotations) {
    struct Case {
        std::string component;  // hexadecimal text for the red component
        OutputType type;
        std::string expected;
    };
    // Fractions are component / 255 rounded to two places, with CMY taken from 1: 0x80 gives 1 -
    // 128/255 = 0.498, written 0.5, and 3/255 = 0.0118 becomes 0.01. The 12c row shows that values
    // above ff are not clamped.
    const std::vector<Case> cases = {
        {"0", RTF, "00"},
        {"5", RTF, "05"},
        {"80", RTF, "128"},
        {"0", HTML, "00"},
        {"a", HTML, "0a"},
        {"ff", HTML, "ff"},
        {"12c", HTML, "12c"},
        {"ff", TEXT, "ff"},
        {"ff", XHTML, "ff"},
        {"ff", HTML32, "ff"},
        {"0", CMY_FRACTION, "1"},
        {"ff", CMY_FRACTION, "0"},
        {"80", CMY_FRACTION, "0.5"},
        {"0", RGB_FRACTION, "0"},
        {"ff", RGB_FRACTION, "1"},
        {"40", RGB_FRACTION, "0.25"},
        {"3", RGB_FRACTION, "0.01"},
    };
    for (const Case& c : cases) {
        StyleColour colour;
        colour.setRed(c.component);
        EXPECT_EQ(colour.getRed(c.type), c.expected) << c.component << " as " << c.type;
    }
}

TEST(StyleColour, Int2strMatchesAStreamForEveryBase) {
    const StyleColour colour;
    // Hexadecimal shows a negative int as its 32-bit pattern. Zero padding goes up to two
    // characters, which -5 already fills.
    EXPECT_EQ(colour.int2str(-1, std::hex), "ffffffff");
    EXPECT_EQ(colour.int2str(-5, std::dec), "-5");
    EXPECT_EQ(colour.int2str(7, std::dec), "07");
    EXPECT_EQ(colour.int2str(8, std::oct), "10");
    EXPECT_EQ(colour.int2str(1, std::oct), "01");
}

TEST(StyleColour, ComponentSettersLeaveUnreadableTextAlone) {
    StyleColour colour("#102030");
    colour.setGreen("zz");
    colour.setBlue("7f");
    EXPECT_EQ(colour, StyleColour("#10207f"));
}

TEST(ElementStyle, DefaultsAndReset) {
    ElementStyle style;
    EXPECT_TRUE(style.isReset());
    EXPECT_EQ(style.getFgColour(), StyleColour("#000000"));
    EXPECT_EQ(style.getBgColour(), StyleColour("#000000"));
    EXPECT_EQ(style.getFgColourID(), 0);
    EXPECT_EQ(style.getBgColourID(), -1);

    style.setBold(true);
    style.setItalic(true);
    style.setUnderline(true);
    style.setBlink(true);
    style.setConceal(true);
    style.setFgColourID(3);
    style.setBgColourID(4);
    style.setReset(false);
    EXPECT_TRUE(style.isBold());
    EXPECT_FALSE(style.isReset());

    // A reset clears the attributes and IDs and also sets the background to white, unlike a new
    // style, which is black on black.
    style.setReset(true);
    EXPECT_FALSE(style.isBold() || style.isItalic() || style.isUnderline() || style.isBlink() ||
                 style.isConceal());
    EXPECT_EQ(style.getFgColour().getRed(HTML), "00");
    EXPECT_EQ(style.getBgColour().getRed(HTML), "ff");
    EXPECT_EQ(style.getBgColour().getRed(RTF), "255");
    EXPECT_EQ(style.getFgColourID(), 0);
    EXPECT_EQ(style.getBgColourID(), -1);
}

TEST(ElementStyle, ImageModeSwapsOnlyOnChange) {
    ElementStyle style;
    // Without this reset both colours would be black and a swap could not be seen.
    style.setReset(true);
    style.imageMode(true);
    EXPECT_EQ(style.getFgColour(), StyleColour("#ffffff"));
    style.imageMode(true);
    EXPECT_EQ(style.getFgColour(), StyleColour("#ffffff"));
    style.imageMode(false);
    EXPECT_EQ(style.getFgColour(), StyleColour("#000000"));
    EXPECT_EQ(style.getBgColour(), StyleColour("#ffffff"));
}

TEST(ElementStyle, ResetEndsTheNegativeImage) {
    // A reset leaves black on white, so the next negative-image code must swap again and a
    // positive-image code must not turn plain text white on black.
    ElementStyle style;
    style.imageMode(true);
    style.setReset(true);
    EXPECT_FALSE(style.isNegativeImage());
    style.imageMode(false);
    EXPECT_EQ(style.getFgColour(), StyleColour("#000000"));
    EXPECT_EQ(style.getBgColour(), StyleColour("#ffffff"));
    // A positive-image call that changes nothing must leave the reset flag set too.
    EXPECT_TRUE(style.isReset());
    style.imageMode(true);
    EXPECT_EQ(style.getFgColour(), StyleColour("#ffffff"));
}

TEST(ElementStyle, StringSettersParseAndIdsStayApart) {
    ElementStyle style;
    style.setFgColour(std::string("#800000"));
    // Unreadable text keeps the previous colour, here the initial black. Setting colours by text
    // leaves the IDs alone.
    style.setBgColour(std::string("#zz"));
    style.setFgColourID(8);
    EXPECT_EQ(style.getFgColour(), StyleColour("#800000"));
    EXPECT_EQ(style.getBgColour(), StyleColour("#000000"));
    EXPECT_EQ(style.getFgColourID(), 8);
    EXPECT_EQ(style.getBgColourID(), -1);
}

}  // namespace
}  // namespace chromasift
