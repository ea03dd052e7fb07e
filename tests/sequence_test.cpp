/*
 * Feeds SGR sequences to a recording generator and compares a one-line description of the
 * resulting style with the expected text. The table cases share one parametrised test: a case's
 * sequences go in order through one new generator, so a style carries from sequence to sequence
 * within a case but not into the next case. The remaining tests call the generator directly for
 * what the tables cannot express: which spans are accepted, the colour shown for faint text, and
 * the palette entries. Parsing takes a line with the index of the ESC and the index of the final
 * byte, so the parameters lie between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegenerator.h"
#include "recordinggenerator.h"

namespace chromasift {
namespace {

// Applies each parameter text as one SGR sequence, ESC "[" text "m", in order.
std::string afterSequences(const std::vector<std::string>& parameterTexts) {
    // One generator serves the whole list, since cases such as "7" then "27" depend on what the
    // earlier sequence left. Making it anew for a call gives the case the starting style that the
    // expected texts assume.
    RecordingGenerator generator;
    for (const std::string& parameters : parameterTexts) {
        const std::string line = "\x1b[" + parameters + "m";
        // The end index is that of the "m", not the length of the line. For "1;31" the line has
        // seven bytes and the end is 6; for an empty text it is ESC "[" "m" with end 2, which
        // leaves an empty parameter list.
        generator.parse(line, 0, static_cast<unsigned int>(line.size() - 1));
    }
    // The text names the state ("set" or "reset"), the active attributes, the foreground and
    // background in hex, and then their ids. "1;31" gives "set bold 800000/ffffff 1/-1": the
    // background was not touched and keeps id -1.
    return describe(generator.style());
}

// Separate strings are separate sequences, while semicolons inside one string separate parameters
// of the same sequence. {"7", "27"} is therefore two sequences and {"7;27"} would be one.
struct SgrCase {
    std::vector<std::string> sequences;
    std::string expected;
};

// googletest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of SgrCase. It leaves out the ESC, so that a failure message shows the sequence as text and does
// not style the terminal it is printed on.
void PrintTo(const SgrCase& c, std::ostream* os) {
    for (const std::string& sequence : c.sequences) {
        *os << "[" << sequence << "m";
    }
}

// The fixture adds nothing but the parameter type. The instantiations below refer to it by name,
// and their prefixes keep the generated suites apart.
class SgrInterpretation : public ::testing::TestWithParam<SgrCase> {};

// Only the final style is compared, so a case that needs an intermediate state checked has to be
// split into shorter cases.
TEST_P(SgrInterpretation, LeavesTheExpectedStyle) {
    EXPECT_EQ(afterSequences(GetParam().sequences), GetParam().expected);
}

// The starting style is reset, black on white, ids 0/-1.
INSTANTIATE_TEST_SUITE_P(
    Attributes, SgrInterpretation,
    ::testing::Values(
        SgrCase{{"1;31"}, "set bold 800000/ffffff 1/-1"},
        SgrCase{{"1;4;31;44"}, "set bold underline 800000/000080 1/4"},
        SgrCase{{"0;1"}, "set bold 000000/ffffff 0/-1"},
        SgrCase{{"1;0"}, "reset 000000/ffffff 0/-1"},
        SgrCase{{";1"}, "set bold 000000/ffffff 0/-1"},
        SgrCase{{"1;"}, "set bold 000000/ffffff 0/-1"},
        SgrCase{{"1;;31"}, "set bold 800000/ffffff 1/-1"},
        SgrCase{{"x"}, "reset 000000/ffffff 0/-1"}, SgrCase{{"31;x"}, "set 800000/ffffff 1/-1"},
        SgrCase{{"3;5;6;8"}, "set italic blink conceal 000000/ffffff 0/-1"},
        SgrCase{{"1;4;5;8", "22;24;25;28"}, "set 000000/ffffff 0/-1"},
        SgrCase{{"21"}, "set underline 000000/ffffff 0/-1"},
        SgrCase{{"37;47"}, "set c0c0c0/c0c0c0 7/7"}, SgrCase{{"23"}, "set 000000/ffffff 0/-1"},
        SgrCase{{"98"}, "set 000000/ffffff 0/-1"}, SgrCase{{"-1"}, "set 000000/ffffff 0/-1"},
        SgrCase{{"1x"}, "set bold 000000/ffffff 0/-1"}));

// An empty list is the default rendition: gcc, grep, git and ls end every coloured run with it.
INSTANTIATE_TEST_SUITE_P(EmptyList, SgrInterpretation,
                         ::testing::Values(SgrCase{{"1;31", ""}, "reset 000000/ffffff 0/-1"},
                                           SgrCase{{"", "1"}, "set bold 000000/ffffff 0/-1"}));

// 39 and 49 restore one colour and keep the other attributes, as terminals do.
INSTANTIATE_TEST_SUITE_P(DefaultColours, SgrInterpretation,
                         ::testing::Values(SgrCase{{"1;31", "39"}, "set bold 000000/ffffff 9/-1"},
                                           SgrCase{{"39"}, "set 000000/ffffff 9/-1"},
                                           SgrCase{{"4;44", "49"},
                                                   "set underline 000000/ffffff 0/9"},
                                           SgrCase{{"31;44;49"}, "set 800000/ffffff 1/9"}));

// 23 ends italic alone, as the bold kept by "1;3;23" shows. Switching the last attribute off still
// leaves the style "set"; it does not become "reset" as it does after 0.
INSTANTIATE_TEST_SUITE_P(Italic, SgrInterpretation,
                         ::testing::Values(SgrCase{{"3", "23"}, "set 000000/ffffff 0/-1"},
                                           SgrCase{{"1;3;23"}, "set bold 000000/ffffff 0/-1"}));

// The ids go with the colours; colour codes under the negative image set the colour shown.
INSTANTIATE_TEST_SUITE_P(NegativeImage, SgrInterpretation,
                         ::testing::Values(SgrCase{{"7"}, "set ffffff/000000 -1/0"},
                                           SgrCase{{"7", "27"}, "set 000000/ffffff 0/-1"},
                                           SgrCase{{"7;7"}, "set ffffff/000000 -1/0"},
                                           SgrCase{{"7", "0", "7"}, "set ffffff/000000 -1/0"},
                                           SgrCase{{"7", "0", "27"}, "set 000000/ffffff 0/-1"},
                                           SgrCase{{"31;7"}, "set ffffff/800000 -1/1"},
                                           SgrCase{{"7", "34", "41"}, "set 800000/000080 1/4"},
                                           SgrCase{{"7;34;41", "27"}, "set 000080/800000 4/1"},
                                           SgrCase{{"7;38;5;196"}, "set ffffff/ff0000 -1/8"},
                                           SgrCase{{"7;48:2:1:2:3"}, "set 010203/000000 8/0"},
                                           SgrCase{{"7;92;103"}, "set ffff00/00ff00 8/8"},
                                           SgrCase{{"31;44;7;39"}, "set 000080/000000 4/9"},
                                           SgrCase{{"7;49"}, "set ffffff/000000 9/0"}));

// 90-97 and 100-107: palette entries 8-15, as 38;5 and 48;5 give them.
INSTANTIATE_TEST_SUITE_P(BrightColours, SgrInterpretation,
                         ::testing::Values(SgrCase{{"90"}, "set 7f7f7f/ffffff 8/-1"},
                                           SgrCase{{"91;1"}, "set bold ff0000/ffffff 8/-1"},
                                           SgrCase{{"97"}, "set ffffff/ffffff 8/-1"},
                                           SgrCase{{"100"}, "set 000000/7f7f7f 0/8"},
                                           SgrCase{{"94;106"}, "set 5c5cff/00ffff 8/8"},
                                           SgrCase{{"107"}, "set 000000/ffffff 0/8"},
                                           SgrCase{{"93", "39"}, "set 000000/ffffff 9/-1"},
                                           SgrCase{{"108;89"}, "set 000000/ffffff 0/-1"}));

// Faint (2), crossed-out (9, 29 ends it), overline (53, 55 ends it); 22 ends bold and faint.
INSTANTIATE_TEST_SUITE_P(Lines, SgrInterpretation,
                         ::testing::Values(SgrCase{{"2"}, "set faint 000000/ffffff 0/-1"},
                                           SgrCase{{"1;2", "22"}, "set 000000/ffffff 0/-1"},
                                           SgrCase{{"9"}, "set crossed-out 000000/ffffff 0/-1"},
                                           SgrCase{{"9", "29"}, "set 000000/ffffff 0/-1"},
                                           SgrCase{{"53"}, "set overline 000000/ffffff 0/-1"},
                                           SgrCase{{"53;55"}, "set 000000/ffffff 0/-1"},
                                           SgrCase{{"2;9;53", "0"}, "reset 000000/ffffff 0/-1"},
                                           SgrCase{{"21"}, "set underline 000000/ffffff 0/-1"}));

// A plain TEST may carry the fixture's name because the parametrised tests run under prefixed
// names such as "Attributes/SgrInterpretation"; this one does not use the fixture class.
TEST(SgrInterpretation, FaintIsShownHalfwayToTheBackground) {
    RecordingGenerator generator;
    // The first 2 is faint; the 2 after 38 and the 2 after 48 choose direct colour. Both colours
    // are set here so that the halfway point differs from a plain darkening towards black.
    const std::string line = "\x1b[2;38;2;255;101;0;48;2;0;0;51m";
    generator.parse(line, 0, static_cast<unsigned int>(line.size() - 1));
    const StyleColour shown = generator.style().shownFgColour();
    // Halves are rounded down per component: (255+0)/2 is 127 or 7f, (101+0)/2 is 50 or 32, and
    // (0+51)/2 is 25 or 19.
    EXPECT_EQ(shown.getRed(HTML) + shown.getGreen(HTML) + shown.getBlue(HTML), "7f3219");
    // Faintness affects only the colour shown. The stored foreground stays as it was given, so the
    // blend can follow later changes of either colour or the end of faint.
    EXPECT_EQ(generator.style().getFgColour(), StyleColour(255, 101, 0));
}

// "4:x" chooses the underline's style; 4:0 is none.
INSTANTIATE_TEST_SUITE_P(UnderlineStyles, SgrInterpretation,
                         ::testing::Values(SgrCase{{"4", "4:0"}, "set 000000/ffffff 0/-1"},
                                           SgrCase{{"4:1"}, "set underline 000000/ffffff 0/-1"},
                                           SgrCase{{"4:2"}, "set underline 000000/ffffff 0/-1"},
                                           SgrCase{{"4:3;1"},
                                                   "set bold underline 000000/ffffff 0/-1"},
                                           SgrCase{{"4:5"}, "set underline 000000/ffffff 0/-1"},
                                           SgrCase{{"4:9"}, "set underline 000000/ffffff 0/-1"},
                                           SgrCase{{"4:"}, "set underline 000000/ffffff 0/-1"},
                                           SgrCase{{"21;4:0"}, "set 000000/ffffff 0/-1"}));

// Id 8 stands with colours chosen through 38 or 48, even when the index is one of the low ones, as
// 9 is. An index above 255 wraps: 300 - 256 is 44, the entry 00d7d7. In "38;05;1" the text "05"
// does not count as the selector 5, so no colour is read and the 1 that follows sets bold.
INSTANTIATE_TEST_SUITE_P(Palette, SgrInterpretation,
                         ::testing::Values(SgrCase{{"38;5;196"}, "set ff0000/ffffff 8/-1"},
                                           SgrCase{{"48;5;21"}, "set 000000/0000ff 0/8"},
                                           SgrCase{{"38;5;300"}, "set 00d7d7/ffffff 8/-1"},
                                           SgrCase{{"38"}, "set 000000/ffffff 8/-1"},
                                           SgrCase{{"38;5"}, "set 000000/ffffff 8/-1"},
                                           SgrCase{{"38;05;1"}, "set bold 000000/ffffff 8/-1"},
                                           SgrCase{{"38;5;9;48;5;x"}, "set ff0000/ff0000 8/8"},
                                           SgrCase{{"38:5:196"}, "set ff0000/ffffff 8/-1"},
                                           SgrCase{{"48:5:21;1"}, "set bold 000000/0000ff 0/8"}));

// 24-bit colour: 38;2;R;G;B and the colon forms, components clamped to 0-255.
INSTANTIATE_TEST_SUITE_P(
    DirectColour, SgrInterpretation,
    ::testing::Values(
        SgrCase{{"38;2;255;0;0"}, "set ff0000/ffffff 8/-1"},
        SgrCase{{"38;2;1;4;5"}, "set 010405/ffffff 8/-1"},
        SgrCase{{"48;2;10;20;30;1"}, "set bold 000000/0a141e 0/8"},
        SgrCase{{"38;2;300;-5;x"}, "set ff0000/ffffff 8/-1"},
        // Ten digits take the stream, as they do when read alone; empty fields are skipped.
        SgrCase{{"38;2;0000000255;07;;2"}, "set ff0702/ffffff 8/-1"},
        SgrCase{{"38;2;1;4"}, "set 000000/ffffff 8/-1"},
        SgrCase{{"38:2:1:2:3"}, "set 010203/ffffff 8/-1"},
        SgrCase{{"38:2::1:2:3"}, "set 010203/ffffff 8/-1"},
        SgrCase{{"48:2:0:10:20:30"}, "set 000000/0a141e 0/8"},
        SgrCase{{"38:2:1:2"}, "set 000000/ffffff 8/-1"}));

// The same generator takes all the spans, so a change made by an earlier one would still show in
// the last comparison.
TEST(SgrInterpretation, SpansThatChangeNothing) {
    RecordingGenerator generator;
    const std::string before = describe(generator.style());
    // This span is accepted although it has no "[", and it leaves the style alone. An empty list
    // after ESC "[" is different: that one resets.
    EXPECT_TRUE(generator.parse("\x1bm", 0, 1));  // terminator directly after the ESC
    EXPECT_EQ(describe(generator.style()), before);
    EXPECT_FALSE(generator.parse("ab[1m", 0, 4));    // refused: neither ESC nor '['
    // The line has four bytes, so an end of 9 lies beyond it. An end equal to the length is still
    // accepted, as the next test shows.
    EXPECT_FALSE(generator.parse("\x1b[1m", 2, 9));  // outside the line
    EXPECT_EQ(describe(generator.style()), before);
}

TEST(SgrInterpretation, TheFinalByteIsNotExamined) {
    // The span may end just past the line: the parameters are the bytes before `end`.
    RecordingGenerator generator;
    // The text has six bytes and the end is 6, one past the last of them, so the closing 1 still
    // belongs to the parameter 31.
    EXPECT_TRUE(generator.parse("\x1b[1;31", 0, 6));
    EXPECT_EQ(describe(generator.style()), "set bold 800000/ffffff 1/-1");
    // An "x" in the final place is ignored like an "m" would be, and 4 is applied. Bold and red
    // come from the call before, which shows that the second call adds to the style.
    EXPECT_TRUE(generator.parse("\x1b[4x", 0, 3));
    EXPECT_EQ(describe(generator.style()), "set bold underline 800000/ffffff 1/-1");
}

// These are the 256-entry table's own values, which differ from the colours of 30-37: entry 1 is
// 205,0,0 here, while SGR 31 gives 800000 in the cases above.
TEST(Palette, Xterm256Entries) {
    struct Case {
        int index;
        int red, green, blue;
    };
    // The entries include both ends of the three ranges: 0-15, the colour cube 16-231 and the
    // greys 232-255. In the cube, 44 - 16 = 28 = 0*36 + 4*6 + 4, so the levels are 0, 4 and 4,
    // giving 0, 215, 215. In the greys, 244 gives 8 + 10*12 = 128.
    const std::vector<Case> cases = {{0, 0, 0, 0},         {1, 205, 0, 0},       {12, 92, 92, 255},
                                     {15, 255, 255, 255},  {16, 0, 0, 0},        {44, 0, 215, 215},
                                     {196, 255, 0, 0},     {231, 255, 255, 255}, {232, 8, 8, 8},
                                     {244, 128, 128, 128}, {255, 238, 238, 238}};
    RecordingGenerator generator;
    for (const Case& c : cases) {
        unsigned char rgb[3];
        // The index has to be within 0-255 in the table, because the cast would silently wrap a
        // larger one. The callee fills the three bytes in the order red, green, blue.
        generator.xterm2rgb(static_cast<unsigned char>(c.index), rgb);
        EXPECT_EQ(rgb[0], c.red) << c.index;
        EXPECT_EQ(rgb[1], c.green) << c.index;
        EXPECT_EQ(rgb[2], c.blue) << c.index;
    }
}

}  // namespace
}  // namespace chromasift
