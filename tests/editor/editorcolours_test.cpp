/*
 * Tests the colouring at two levels: the step from a style and a theme to four indicator values,
 * then DocumentColours driving a ModelEditor through scrolling, edits and theme changes. The
 * document tests mostly compare the model's values, byte by byte, with expectedLook, one scan of
 * the text from the initial style, so partial passes must end in the same picture as a full one.
 * The edit tests colour once so that there is a state to update, change the text, report it with
 * textChanged and colour again before comparing. Counters in the model show how much work that
 * took.
 */
#include "editorcolours.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "modeleditor.h"
#include "runscanner.h"
#include "testfiles.h"

namespace chromasift::plugin {
namespace {

constexpr ColourIndicators Indicators{20, 21, 22, 23};
// The text's colour comes first, then the background's: an underline in the default colour on Dark
// is expected as 0xdcdcdc.
constexpr ThemeColours Light{0x000000, 0xffffff};
constexpr ThemeColours Dark{0xdcdcdc, 0x1e1e1e};
// Marks a value as a colour to draw. Without this bit, black (colour 0) would be the same number
// as 0, which stands for drawing nothing.
constexpr int Set = sci::SC_INDICVALUEBIT;

// Starts from the initial style on each call, so no case inherits colours from the one before it.
ElementStyle styleOf(const std::string& sequences) {
    return styleAfter(sequences, ElementStyle::initial());
}

TEST(DrawnStyle, ColoursOfTheSequencesInForce) {
    // A row that gives three values leaves strike at its default; the rows about SGR 9 spell out
    // all four.
    struct Case {
        const char* sequences;
        ThemeColours theme;
        DrawnStyle expected;  // foreground, background, underline, strike
    };
    // Colours keep red in the lowest byte, so 38;2;1;2;3 becomes 0x030201. Faint is averaged byte
    // by byte: for 2;31 on Dark, red is (0x80 + 0x1e) / 2 = 0x4f, while green and blue are (0 +
    // 0x1e) / 2 = 0x0f, giving 0x0f0f4f.
    const Case cases[] = {
        {"", Light, {0, 0, 0}},
        {"\x1b[1m", Light, {0, 0, 0}},
        {"\x1b[31m", Light, {Set | 0x000080, 0, 0}},
        {"\x1b[31m", Dark, {Set | 0x000080, 0, 0}},
        {"\x1b[44m", Dark, {0, Set | 0x800000, 0}},
        {"\x1b[38;5;208m", Light, {Set | 0x0087ff, 0, 0}},
        {"\x1b[38;2;1;2;3m", Light, {Set | 0x030201, 0, 0}},
        {"\x1b[48;2;250;128;0m", Light, {0, Set | 0x0080fa, 0}},
        {"\x1b[31;4m", Light, {Set | 0x000080, 0, Set | 0x000080}},
        {"\x1b[4m", Dark, {0, 0, Set | 0xdcdcdc}},
        // Crossed out (SGR 9): the line through the text in the text's colour, as underline.
        {"\x1b[9m", Dark, {0, 0, 0, Set | 0xdcdcdc}},
        {"\x1b[9;4;31m", Light, {Set | 0x000080, 0, Set | 0x000080, Set | 0x000080}},
        {"\x1b[7;9m", Dark, {Set | 0x1e1e1e, Set | 0xdcdcdc, 0, Set | 0x1e1e1e}},
        {"\x1b[9;4m\x1b[29m", Dark, {0, 0, Set | 0xdcdcdc, 0}},
        // Reverse video of the defaults is the theme's pair swapped, not black on white.
        {"\x1b[7m", Dark, {Set | 0x1e1e1e, Set | 0xdcdcdc, 0}},
        {"\x1b[31;7m", Light, {Set | 0xffffff, Set | 0x000080, 0}},
        {"\x1b[31;7;27m", Light, {Set | 0x000080, 0, 0}},
        {"\x1b[32;41;8m", Light, {Set | 0x000080, Set | 0x000080, 0}},
        {"\x1b[31m\x1b[0m", Light, {0, 0, 0}},
        {"\x1b[31m\x1b[39m", Dark, {0, 0, 0}},
        // A colour a code chose is drawn as it is, though it equals a default colour.
        {"\x1b[30m", Dark, {Set /* black */, 0, 0}},
        {"\x1b[47m", Dark, {0, Set | 0xc0c0c0, 0}},
        {"\x1b[30;47m\x1b[39;49m", Dark, {0, 0, 0}},
        {"\x1b[7m\x1b[30m", Dark, {Set | 0x1e1e1e, Set /* black */, 0}},
        {"\x1b[2;30m", Dark, {Set | 0x0f0f0f, 0, 0}},
        // Colours chosen under reverse video are the colours shown.
        {"\x1b[7;34;41m", Light, {Set | 0x000080, Set | 0x800000, 0}},
        // Faint: halfway from the text's colour to its background, the theme's where default.
        {"\x1b[2m", Light, {Set | 0x7f7f7f, 0, 0}},
        {"\x1b[2;31m", Dark, {Set | 0x0f0f4f, 0, 0}},
        {"\x1b[2;31;22m", Dark, {Set | 0x000080, 0, 0}},
    };
    for (const Case& c : cases) {
        // PrintToString escapes the ESC bytes, so a failing row can be read in the log instead of
        // colouring the terminal.
        EXPECT_EQ(drawnStyle(styleOf(c.sequences), c.theme).values(), c.expected.values())
            << testing::PrintToString(c.sequences);
    }
}

TEST(DrawnStyle, SequencesAreDimInEveryTheme) {
    // The grey lies about two thirds of the way from text to background: 0xaa is 170 of 255 on
    // Light, and on Dark 0x5c is 128 below 0xdc, out of a distance of 190.
    EXPECT_EQ(drawnSequence(Light), (DrawnStyle{Set | 0xaaaaaa, 0, 0}));
    EXPECT_EQ(drawnSequence(Dark), (DrawnStyle{Set | 0x5c5c5c, 0, 0}));
}

// What a scan of the whole document in one go says every byte looks like.
std::vector<DrawnStyle> expectedLook(const std::string& text, const ThemeColours& theme) {
    // Spreads the scanner's runs over single bytes. Offsets count from the start of the scanned
    // text, so they index look directly, and look must already have the text's size.
    class Reference : public RunConsumer {
    public:
        Reference(std::vector<DrawnStyle>& look, const ThemeColours& theme)
            : look(look), theme(theme) {}
        void run(std::size_t offset, std::size_t length, const ElementStyle& style) override {
            for (std::size_t k = 0; k < length; ++k) {
                look[offset + k] = drawnStyle(style, theme);
            }
        }
        // Sequence bytes take the dim look whatever style is in force, so a sequence inside red or
        // reversed text is expected in the same grey.
        void removed(std::size_t offset, std::size_t length) override {
            for (std::size_t k = 0; k < length; ++k) {
                look[offset + k] = drawnSequence(theme);
            }
        }

    private:
        std::vector<DrawnStyle>& look;
        const ThemeColours& theme;
    };
    std::vector<DrawnStyle> look(text.size());
    Reference reference(look, theme);
    scanRuns(text, ElementStyle::initial(), reference);
    return look;
}

// Prints in lane order, the order in which the failure message in expectLook names the values.
// Hexadecimal keeps the colour bytes and the marker bit readable.
std::string hexValues(const std::array<int, ColourIndicators::count>& values) {
    std::ostringstream out;
    out << std::hex;
    for (const int value : values) {
        out << ' ' << value;
    }
    return out.str();
}

// Compares the model's indicators with the look of a whole scan, over [from, to).
void expectLook(ModelEditor& editor, const std::vector<DrawnStyle>& look, std::size_t from,
                std::size_t to) {
    // Both are indexed by the same byte offset below, so a look computed from an older text must
    // stop the comparison here. ASSERT leaves this function alone; the calling test goes on.
    ASSERT_EQ(editor.text().size(), look.size());
    std::size_t wrong = 0;
    // Stops after five wrong bytes, because one wrong run would otherwise report a failure for
    // every byte in it.
    for (std::size_t k = from; k < to && wrong < 5; ++k) {
        const auto expected = look[k].values();
        std::array<int, ColourIndicators::count> actual{};
        // Pairs the indicator at a position in all() with the value at the same position in
        // values(), so the two must list the lanes in the same order.
        for (std::size_t lane = 0; lane < actual.size(); ++lane) {
            actual[lane] = editor.valueAt(Indicators.all()[lane], k);
        }
        if (actual != expected) {
            ++wrong;
            ADD_FAILURE() << "byte " << k << " ("
                          << testing::PrintToString(editor.text().substr(k, 12))
                          << "): foreground, background, underline, strike" << hexValues(actual)
                          << ", expected" << hexValues(expected);
        }
    }
}

// Checks bytes off the screen too, so the whole document must have been coloured first: through
// colourLines over all lines, or through colourVisible when the text fits on the model's screen.
void expectWholeLook(ModelEditor& editor, const ThemeColours& theme = Light) {
    expectLook(editor, expectedLook(editor.text(), theme), 0, editor.text().size());
}

// Serves as the end of a half-open range of lines: colourLines from 0 to this number takes in the
// last line, even an empty one after a final line break.
std::size_t lines(ModelEditor& editor) {
    return static_cast<std::size_t>(editor.send(sci::SCI_GETLINECOUNT, 0, 0));
}

TEST(DocumentColours, ASmallDocumentByteForByte) {
    ModelEditor editor("ok \x1b[1;31merror\x1b[0m: x\n\x1b[42mgreen\r\nback\x1b[m\n");
    DocumentColours colours(Indicators, Light);
    colours.colourVisible(editor);
    const int red = Set | 0x000080;
    const int green = Set | 0x008000;
    const int dim = Set | 0xaaaaaa;
    // Covers bytes 0 to 27: three of "ok ", seven of ESC[1;31m, five of "error", four of ESC[0m,
    // four of ": x" with its line feed, then five of ESC[42m. Written out by hand, it does not
    // depend on the scanner that expectedLook uses.
    const std::vector<int> foreground = {0,   0,   0,   dim, dim, dim, dim, dim, dim, dim,
                                         red, red, red, red, red, dim, dim, dim, dim, 0,
                                         0,   0,   0,   dim, dim, dim, dim, dim};
    for (std::size_t k = 0; k < foreground.size(); ++k) {
        EXPECT_EQ(editor.valueAt(Indicators.foreground, k), foreground[k]) << "byte " << k;
    }
    // The background opened on line 2 holds across its CR LF into line 3, up to ESC[m.
    const std::string text = editor.text();
    for (std::size_t k = text.find("green"); k < text.find("\x1b[m"); ++k) {
        EXPECT_EQ(editor.valueAt(Indicators.background, k), green) << "byte " << k;
    }
    // The last byte is the line feed after ESC[m, so the background must have ended before it.
    EXPECT_EQ(editor.valueAt(Indicators.background, text.size() - 1), 0);
}

TEST(DocumentColours, RealOutputLooksAsOneWholeScanSays) {
    for (const char* name : {"gcc", "ls", "lslink", "git", "grep"}) {
        SCOPED_TRACE(name);
        ModelEditor editor(testfiles::fixture(std::string(name) + ".color.txt"));
        DocumentColours colours(Indicators, Dark);
        // Asks for all lines rather than the visible ones, so the length of a fixture does not
        // matter.
        colours.colourLines(editor, 0, lines(editor));
        expectWholeLook(editor, Dark);
    }
}

// A screen in the middle restarts from the line styles kept, in any order of scrolling; a
// colour opened lines before the screen still holds on it.
TEST(DocumentColours, ScreensInAnyOrderLookAsOneWholeScan) {
    std::string text;
    for (int k = 0; k < 300; ++k) {
        text += "line " + std::to_string(k);
        if (k % 37 == 3) {
            text += " \x1b[38;5;" + std::to_string(k % 256) + "mopens";
        }
        if (k % 41 == 5) {
            text += " \x1b[9mstruck";
        }
        if (k % 53 == 7) {
            text += " \x1b[0mcloses \x1b[7mreversed";
        }
        text += k % 11 == 0 ? "\r" : "\n";
    }
    ModelEditor editor(text);
    editor.linesOnScreen = 25;
    DocumentColours colours(Indicators, Light);
    // Jumps back and forth, so that some screens start below all lines coloured so far and others
    // above them.
    for (const std::size_t first : {200u, 30u, 260u, 0u, 120u, 275u}) {
        editor.firstVisibleLine = first;
        colours.colourVisible(editor);
    }
    const std::vector<DrawnStyle> look = expectedLook(text, Light);
    // Compares after all the scrolling, so a later screen that spoiled an earlier one would show.
    for (const std::size_t first : {200u, 30u, 260u, 0u, 120u, 275u}) {
        const auto from =
            static_cast<std::size_t>(editor.send(sci::SCI_POSITIONFROMLINE, first, 0));
        // One line more than the 25 on the screen is expected, as the last may be partly visible.
        // For the screen at 275, 275 + 26 is 301, the line count itself, which the model answers
        // with the length of the document.
        const auto to = static_cast<std::size_t>(
            editor.send(sci::SCI_POSITIONFROMLINE, std::min(first + 26, lines(editor)), 0));
        expectLook(editor, look, from, to);
    }
}

TEST(DocumentColours, OnlyTheScreenIsColoured) {
    std::string text;
    for (int k = 0; k < 5000; ++k) {
        text += "\x1b[3" + std::to_string(k % 8) + "mline\x1b[0m " + std::to_string(k) + "\n";
    }
    ModelEditor editor(text);
    editor.firstVisibleLine = 4900;
    DocumentColours colours(Indicators, Light);
    colours.colourVisible(editor);
    const auto screenStart =
        static_cast<std::size_t>(editor.send(sci::SCI_POSITIONFROMLINE, 4900, 0));
    // Each line holds sequences, which would be dim if coloured, so a zero here means the line was
    // never filled. ASSERT ends the test at the first wrong byte instead of reporting thousands.
    for (std::size_t k = 0; k < screenStart; ++k) {
        ASSERT_EQ(editor.valueAt(Indicators.foreground, k), 0) << "byte " << k;
    }
    const auto screenEnd =
        static_cast<std::size_t>(editor.send(sci::SCI_POSITIONFROMLINE, 4941, 0));
    expectLook(editor, expectedLook(text, Light), screenStart, screenEnd);
    // Scrolling back over coloured lines costs nothing.
    const std::size_t fills = editor.fills;
    colours.colourVisible(editor);
    EXPECT_EQ(editor.fills, fills);
}

// The erasure comes first and the insertion then goes in at the same position; 0 or an empty
// string leaves that half out.
struct Edit {
    const char* name;
    std::size_t position;
    std::size_t erase;
    const char* insert;
};

// Every edit: the look afterwards is a whole scan's of the new text, wherever it reaches.
TEST(DocumentColours, EditsRecolourAsFarAsTheyReach) {
    const std::string original =
        "plain\n\x1b[31mred opens\nstill red\n\x1b[0mreset\n\x1b[32mgreen\nline\n\x1b[mend\n";
    // Typing "2;" into ESC[31m makes ESC[32;1m, green and bold, while losing the 3 leaves ESC[1m
    // with no colour. The 30 bytes deleted across lines take three line feeds and the ESC[0m, so
    // ESC[31m ends up right before ESC[32m and linesAdded is -3.
    const Edit edits[] = {
        {"delete the ESC[0m: red runs on to the next reset", original.find("\x1b[0m"), 4, ""},
        {"insert a colour", original.find("plain") + 2, 0, "\x1b[35m"},
        {"type into a sequence", original.find("[31m") + 2, 0, "2;"},
        {"break a sequence", original.find("[31m") + 1, 1, ""},
        {"join two lines", original.find("opens") + 5, 1, ""},
        {"paste lines", original.find("line"), 0, "one\n\x1b[44mtwo\nthree\n"},
        {"delete across lines", original.find("red opens"), 30, ""},
        {"type at the end", original.size(), 0, "\x1b[33mtail"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        ModelEditor editor(original);
        DocumentColours colours(Indicators, Light);
        colours.colourVisible(editor);
        std::intptr_t added = 0;
        if (edit.erase > 0) {
            // The text changes before textChanged is called, so the colouring sees the new text
            // together with the change in the number of lines, negative here when line breaks
            // went.
            added += editor.erase(edit.position, edit.erase);
            colours.textChanged(editor, static_cast<std::intptr_t>(edit.position), added);
        }
        if (*edit.insert != '\0') {
            added = editor.insert(edit.position, edit.insert);
            colours.textChanged(editor, static_cast<std::intptr_t>(edit.position), added);
        }
        colours.colourVisible(editor);
        expectWholeLook(editor);
    }
}

TEST(DocumentColours, UndoOfADeletionBringsTheLookBack) {
    const std::string original = testfiles::fixture("git.color.txt");
    ModelEditor editor(original);
    DocumentColours colours(Indicators, Light);
    colours.colourLines(editor, 0, lines(editor));
    // Searches from a third of the way in, so that lines already coloured lie before the edit as
    // well as after it.
    const std::size_t reset = original.find("\x1b[m", original.size() / 3);
    ASSERT_NE(reset, std::string::npos);
    colours.textChanged(editor, static_cast<std::intptr_t>(reset), editor.erase(reset, 3));
    colours.colourLines(editor, 0, lines(editor));
    expectWholeLook(editor);
    // The model gives the inserted bytes the value of the byte before them, so the dim look of the
    // sequence has to be written again; it does not come back with the text.
    colours.textChanged(editor, static_cast<std::intptr_t>(reset), editor.insert(reset, "\x1b[m"));
    colours.colourLines(editor, 0, lines(editor));
    EXPECT_EQ(editor.text(), original);
    expectWholeLook(editor);
}

TEST(DocumentColours, AnEditRescansOnlyUntilTheStylesAgreeAgain) {
    std::string text;
    for (int k = 0; k < 2000; ++k) {
        text += "\x1b[31mred\x1b[0m line " + std::to_string(k) + "\n";
    }
    ModelEditor editor(text);
    editor.firstVisibleLine = 1990;
    DocumentColours colours(Indicators, Light);
    colours.colourVisible(editor);
    editor.bytesRead = 0;
    editor.fills = 0;
    const std::size_t position = 5;  // inside line 0's first word
    colours.textChanged(editor, position, editor.insert(position, "x"));
    colours.colourVisible(editor);
    EXPECT_LT(editor.bytesRead, 200u) << "line 1 starts in the style it had: nothing after it";
    EXPECT_EQ(editor.fills, 0u) << "line 0 is not on the screen";
}

TEST(DocumentColours, ANewThemeRecoloursAndClearLeavesNothing) {
    // Reversed default text depends on the theme in both lanes: its foreground goes from 0xffffff
    // on Light to 0x1e1e1e on Dark, so values left over from the old theme would show.
    ModelEditor editor(testfiles::fixture("ls.color.txt") + "\x1b[7mreversed\n");
    DocumentColours colours(Indicators, Light);
    colours.colourVisible(editor);
    // setTheme gets no editor, so the new colours reach the document with the next colourVisible.
    colours.setTheme(Dark);
    colours.colourVisible(editor);
    expectWholeLook(editor, Dark);
    colours.clear(editor);
    EXPECT_FALSE(editor.anyIndicator());
}

TEST(DocumentColours, AMissedChangeStartsAgain) {
    ModelEditor editor("\x1b[31mred\nred\n");
    DocumentColours colours(Indicators, Light);
    colours.colourVisible(editor);
    // No textChanged follows, and the model reports the same document pointer as before. What
    // differs is the content: 18 bytes in 4 lines instead of 13 bytes in 3.
    editor.setText("\x1b[32mgreen\n\ngreen\n");
    colours.colourVisible(editor);
    expectWholeLook(editor);
}

TEST(Indicators, DefinedAsColouredByTheirValues) {
    ModelEditor editor;
    defineIndicators(editor, Indicators);
    // styleOf holds what the model recorded from SCI_INDICSETSTYLE: text recoloured, a box behind
    // it, a line under it and a line through it.
    EXPECT_EQ(editor.styleOf[Indicators.foreground], sci::INDIC_TEXTFORE);
    EXPECT_EQ(editor.styleOf[Indicators.background], sci::INDIC_FULLBOX);
    EXPECT_EQ(editor.styleOf[Indicators.underline], sci::INDIC_PLAIN);
    EXPECT_EQ(editor.styleOf[Indicators.strike], sci::INDIC_STRIKE);
}

}  // namespace
}  // namespace chromasift::plugin
