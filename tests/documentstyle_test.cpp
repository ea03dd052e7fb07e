/*
 * Checks the initial values of a DocumentStyle and that its getters return references to its own
 * members. A table of member pointers runs the same checks over the element styles, while the
 * colours, font size and keyword styles are handled one by one. Changes are made through one
 * getter and read back through others, which shows which of them share an object.
 */
#include "documentstyle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testfiles.h"

namespace chromasift {
namespace {

namespace fs = std::filesystem;

using StyleGetter = ElementStyle& (DocumentStyle::*)();

// The name serves only the failure messages, as a member pointer prints nothing readable.
struct NamedGetter {
    const char* name;
    StyleGetter getter;
};

// A getter missing here is left out of both the initial value check and the cross-check of
// members.
const std::vector<NamedGetter> styleGetters = {
    {"comment", &DocumentStyle::getCommentStyle},
    {"singleLineComment", &DocumentStyle::getSingleLineCommentStyle},
    {"string", &DocumentStyle::getStringStyle},
    {"directiveString", &DocumentStyle::getDirectiveStringStyle},
    {"escapeChar", &DocumentStyle::getEscapeCharStyle},
    {"number", &DocumentStyle::getNumberStyle},
    {"directive", &DocumentStyle::getDirectiveStyle},
    {"line", &DocumentStyle::getLineStyle},
    {"symbol", &DocumentStyle::getSymbolStyle},
    {"default", &DocumentStyle::getDefaultStyle},
};

// Takes a non-const reference because the getters in the table are non-const member functions.
void expectInitialValues(DocumentStyle& style) {
    for (const NamedGetter& g : styleGetters) {
        EXPECT_EQ((style.*g.getter)(), ElementStyle()) << g.name;
    }
    EXPECT_EQ(style.getBgColour(), StyleColour());
    EXPECT_EQ(style.getMarkLineColour(), StyleColour());
    EXPECT_EQ(style.getFontSize(), "");
    EXPECT_TRUE(style.getKeywordStyles().empty());
    EXPECT_TRUE(style.getClassNames().empty());
}

TEST(DocumentStyle, ConstructorsHoldInitialValuesAndReadNoFile) {
    const testfiles::TempDir dir;
    // The file holds values that differ from the initial ones, so reading it would show up in the
    // checks below.
    const fs::path existing = dir.write("style.conf", "$fontsize=12\n$bgcolour=#ffffff\n");

    DocumentStyle withoutPath;
    EXPECT_FALSE(withoutPath.found());
    expectInitialValues(withoutPath);

    // found() and load() give true for the missing path too, so neither tells whether a file
    // exists.
    for (const fs::path& path : {dir / "missing.conf", existing}) {
        DocumentStyle fromPath(path.string());
        EXPECT_TRUE(fromPath.found()) << path;
        expectInitialValues(fromPath);
        EXPECT_TRUE(fromPath.load(path.string()));
        expectInitialValues(fromPath);
    }
}

TEST(DocumentStyle, EachGetterReachesItsOwnMember) {
    for (const NamedGetter& changed : styleGetters) {
        // A fresh object for each round, so that the bold set in an earlier round cannot hide a
        // getter that reaches the wrong member.
        DocumentStyle style;
        (style.*changed.getter)().setBold(true);
        for (const NamedGetter& g : styleGetters) {
            EXPECT_EQ((style.*g.getter)().isBold(), g.getter == changed.getter)
                << "changed " << changed.name << ", read " << g.name;
        }
    }

    DocumentStyle style;
    style.getBgColour().setRGB("#102030");
    style.getMarkLineColour().setRGB("#405060");
    style.getFontSize() = "12pt";
    EXPECT_EQ(style.getBgColour(), StyleColour("#102030"));
    EXPECT_EQ(style.getMarkLineColour(), StyleColour("#405060"));
    EXPECT_EQ(style.getFontSize(), "12pt");
}

TEST(DocumentStyle, KeywordStyleFallsBackToTheDefaultStyleItself) {
    DocumentStyle style;
    style.getKeywordStyles()["kwa"].setItalic(true);

    // Addresses are compared, since an equal copy would pass a comparison of values. Writing
    // through an unknown name therefore changes the default style for everyone.
    EXPECT_EQ(&style.getKeywordStyle("none"), &style.getDefaultStyle());
    style.getKeywordStyle("none").setUnderline(true);
    EXPECT_TRUE(style.getDefaultStyle().isUnderline());
    EXPECT_EQ(&style.getKeywordStyle("KWA"), &style.getDefaultStyle());
    // The lookups of "none" and "KWA" have added no class.
    EXPECT_EQ(style.getClassNames(), std::vector<std::string>{"kwa"});

    EXPECT_EQ(&style.getKeywordStyle("kwa"), &style.getKeywordStyles()["kwa"]);
    EXPECT_TRUE(style.getKeywordStyle("kwa").isItalic());
    EXPECT_FALSE(style.getKeywordStyle("kwa").isUnderline());
}

TEST(DocumentStyle, ClassNamesInByteOrder) {
    DocumentStyle style;
    for (const char* name : {"kwb", "kwa", "kw", "Kw", "_kw"}) {
        // The subscript alone creates the entry, with an initial style.
        style.getKeywordStyles()[name];
    }
    // Upper case sorts before the underscore and that before lower case (0x4B, 0x5F, 0x6B), and a
    // prefix such as "kw" comes before "kwa".
    EXPECT_EQ(style.getClassNames(), (std::vector<std::string>{"Kw", "_kw", "kw", "kwa", "kwb"}));
}

}  // namespace
}  // namespace chromasift
