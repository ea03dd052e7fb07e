// Screen mode: the final text and styles a terminal shows after progress bars, spinners, erasures
// and cursor moves, through the generators' own scanning loop.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "htmlgenerator.h"
#include "plaintextgenerator.h"
#include "rtfgenerator.h"
#include "screen.h"

namespace chromasift {
namespace {

// Tags name the foreground colour's SGR number and bold, so a case states its styles briefly:
// "{31}" opens red text, "{/}" closes it.
class TaggingGenerator : public CodeGenerator {
public:
    TaggingGenerator() : CodeGenerator(TEXT) { lineBreak = "\n"; }
    std::string maskCharacter(unsigned char c) override { return std::string(1, char(c)); }
    std::string getFooter() override { return ""; }
    void printBody() override { processRootState(); }
    std::string getHeader() override { return ""; }
    std::string getOpenTag() override {
        return "{" + std::to_string(30 + currentStyle.getFgColourID()) +
               (currentStyle.isBold() ? "b" : "") + "}";
    }
    std::string getCloseTag() override { return "{/}"; }
};

std::string screenOf(const std::string& input, std::size_t lines = 256) {
    TaggingGenerator generator;
    generator.setEncoding("utf-8");
    generator.setScreenLines(lines);
    return generator.generateString(input);
}

struct Case {
    const char* name;
    std::string input;
    std::string shown;
};

const Case cases[] = {
    {"pip bar redrawn after carriage returns",
     "Downloading x.whl\n  0% |     |\r 40% |##   |\r100% |#####|\nDone\n",
     "Downloading x.whl\n100% |#####|\nDone\n"},
    {"curl -# bar", "\r##                  10.0%\r####################100.0%\n",
     "####################100.0%\n"},
    {"npm spinner with backspaces", "installing |\b/\b-\b\\\b \bdone\n", "installing done\n"},
    {"docker pull layers with cursor up and erase",
     "a1: Waiting\nb2: Waiting\n\x1b[2A\x1b[2Ka1: Pull complete\n\x1b[2Kb2: Downloading\n"
     "\x1b[2A\x1b[2Ka1: Pull complete\n\x1b[2Kb2: Pull complete\n",
     "a1: Pull complete\nb2: Pull complete\n"},
    {"erase to the start", "abcdef\x1b[3D\x1b[1K!\n", "   !ef\n"},
    {"saved and restored cursor, CSI s / u", "[    ]\r\x1b[s\x1b[C###\x1b[u\x1b[C=\n", "[=## ]\n"},
    {"saved and restored cursor, ESC 7 / 8", "ab\0337cd\0338X\n", "abXd\n"},
    {"a restored cursor brings its style back", "\x1b[31ma\0337\x1b[32mb\0338c\n", "{31}ac\n"},
    {"a shorter redraw leaves the stale tail", "100 files\r9 files\n", "9 fileses\n"},
    {"a shorter redraw with erase to end", "100 files\r9 files\x1b[K\n", "9 files\n"},
    {"tab to the next multiple of eight", "ab\tc\r\tX\n", "ab      X\n"},
    {"wide CJK overwritten by narrow characters", "日本語\rab\x1b[3Cc\n", "ab本 c\n"},
    {"emoji overwritten at its right half", "😀x\r\x1b[Cy\n", " yx\n"},
    {"combining mark counts no column", "e\xcc\x81tude\rE\n", "Etude\n"},
    {"coloured bar, the final colours win per cell", "\x1b[31m----\x1b[0m\r\x1b[32m##\x1b[0m\n",
     "{32}##{/}{31}--\n"},
    {"trailing blanks are not written", "abc   \x1b[10C\n", "abc\n"},
    {"erase below and the whole window", "one\ntwo\nthree\x1b[2;2H\x1b[J\n\x1b[2Jlast\n",
     "\n\nlast\n"},
    {"row and column, CSI H and f", "xxxx\nyyyy\n\x1b[1;3H1\x1b[2;2f2\n", "xx1x\ny2yy\n"},
    {"column, CSI G, next and previous line, CSI E / F", "aaaa\nbbbb\ncccc\x1b[2F\x1b[3GX\x1b[EY\n",
     "aaXa\nYbbb\ncccc\n"},
    {"cursor up clamps at the window's top", "a\n\x1b[9AZ\n", "Z\n"},
    {"cursor down keeps the column and writes the lines it crossed", "a\x1b[2BZ\n", "a\n\n Z\n"},
    {"other sequences are removed, other controls show nothing",
     "a\x1b]0;title\x07\x1b[?25lb\x07"
     "c\x1b(Bd\n",
     "abcd\n"},
    {"line feeds kept at the end, a last line without one", "a\n\n\nb", "a\n\n\nb\n"},
    {"the end of input ends the last line", "a\nb\n\x1b[Ax", "a\nx\n"},
    {"insert characters shift the rest right, CSI @", "abcd\r\x1b[C\x1b[2@x\n", "ax bcd\n"},
    {"insert characters splitting a wide character", "日本\r\x1b[C\x1b[@\n", "   本\n"},
    {"delete characters shift the rest left, CSI P", "a\x1b[31mbc\x1b[0mde\r\x1b[C\x1b[P\n",
     "a{31}c{/}de\n"},
    {"delete characters cutting a wide character and keeping a mark",
     "a日e\xcc\x81\r\x1b[2C\x1b[P\n", "a e\xcc\x81\n"},
    {"erase characters without moving the rest, CSI X", "abcdef\r\x1b[C\x1b[3Xg\n", "ag  ef\n"},
    {"insert lines push the lines below down, CSI L", "a\nb\nc\x1b[2A\x1b[Lx\n", "x\na\nb\nc\n"},
    {"delete lines pull the lines below up, CSI M", "a\nb\nc\nd\x1b[3A\x1b[2Mx\n", "x\nd\n"},
    {"huge parameters are clamped", "\x1b[999999999999Cx\r\x1b[9999999999Dy\x1b[K\n", "y\n"},
    {"1049 keeps the main screen and brings the cursor back",
     "main\nline\x1b[?1049h\x1b[H\x1b[2Jfull screen\x1b[5;1Hstatus\x1b[?1049l!\n", "main\nline!\n"},
    {"1049 brings back the style saved with the cursor",
     "\x1b[31mred\x1b[?1049h\x1b[32mgreen\x1b[?1049lX\n", "{31}redX\n"},
    {"47 and 1047 leave the cursor and style where the alternate screen had them",
     "ab\x1b[?47h\x1b[2;3H\x1b[32mxy\x1b[?47lZ\x1b[?1047h\x1b[1;1Hw\x1b[?1047lV\n",
     "a{32}V\n{/}    {32}Z\n"},
    {"47 keeps the alternate screen's text for the next switch", "m\x1b[?47halt\x1b[?47l\x1b[?47hX",
     "m\n altX\n"},
    {"1047 clears the alternate screen when leaving it", "m\x1b[?1047halt\x1b[?1047l\x1b[?47hX",
     "m\n    X\n"},
    {"1049 clears the alternate screen when entering it", "m\x1b[?47halt\x1b[?47l\x1b[?1049hX",
     "m\n    X\n"},
    {"1049 twice is one switch, the second saving the cursor there",
     "m\x1b[?1049ha\x1b[?1049hb\x1b[?1049lc\n", "mc\n"},
    {"leaving the alternate screen while on the main one changes nothing",
     "a\0337bc\x1b[?1049l\x1b[?47l\x1b[?1047ld\n", "abcd\n"},
    {"several modes in one sequence", "m\x1b[?25;1049halt\x1b[?1049;25lX\n", "mX\n"},
    {"1048 saves and restores the cursor", "ab\x1b[?1048hcd\x1b[?1048lX\n", "abXd\n"},
    {"ended on the alternate screen, the main screen's lines and then what it showed",
     "log\n\n\x1b[?1049h\x1b[Htop - 10:00\n  PID USER", "log\ntop - 10:00\n  PID USER\n"},
};

TEST(ScreenMode, ShowsWhatTheTerminalFinallyShowed) {
    for (const Case& c : cases) {
        std::string expected = c.shown;
        EXPECT_EQ(screenOf(c.input), expected) << c.name;
    }
}

TEST(ScreenMode, LinesLeaveTheWindowMoreThanItsSizeAboveTheCursor) {
    // With two lines above the cursor, "one" has left when the cursor goes up.
    EXPECT_EQ(screenOf("one\ntwo\nthree\nfour\x1b[9AX\n", 2), "one\ntwo X\nthree\nfour\n");
    // Lines inserted push the window's last line out and gone; deleted ones leave blanks there.
    EXPECT_EQ(screenOf("a\nb\nc\x1b[A\x1b[Lx\n", 2), "a\nx\nb\n");
    EXPECT_EQ(screenOf("a\nb\nc\x1b[2A\x1b[9Mx\n\ny", 2), "x\n\ny\n");
}

TEST(ScreenMode, TheAlternateScreenIsAWindowWithoutScrollback) {
    // Three rows: what scrolls off the top of the alternate screen is gone, not written.
    EXPECT_EQ(screenOf("a\x1b[?1049h1\n2\n3\n4\x1b[?1049lb\n", 2), "ab\n");
    EXPECT_EQ(screenOf("a\x1b[?1049h\r1\n2\n3\n4", 2), "a\n2\n3\n4\n");
    // The end of input does not scroll the picture shown, though the last line has no line feed.
    EXPECT_EQ(screenOf("\x1b[?1049h\x1b[3;1Hx", 2), "\n\nx\n");
    // A cursor saved there stays on its row as the screen scrolls; on the main screen it goes
    // with its line.
    EXPECT_EQ(screenOf("\x1b[?1049h\r\na\0337\n\n\n\0338X", 2), "\n X\n");
    EXPECT_EQ(screenOf("\r\na\0337\n\n\0338X", 2), "\naX\n\n");
    // The main screen's lines that left its window stay written, blank ones too; its rows
    // still in the window only down to the last that shows something.
    EXPECT_EQ(screenOf("a\n\n\n\n\n\x1b[?1049hz", 2), "a\n\n\n\n\nz\n");
}

TEST(ScreenMode, OffByDefault) {
    PlaintextGenerator generator;
    EXPECT_EQ(generator.getScreenLines(), 0u);
    EXPECT_EQ(generator.generateString("10%\r100%\n"), "10%\r100%\n");
}

// Each character of a tagged document with the tag open around it: the screen merges runs of
// equal style and drops empty ones, so the documents may differ where the characters do not.
std::vector<std::string> styledCharacters(const std::string& tagged) {
    std::vector<std::string> characters;
    std::string open;
    for (std::size_t i = 0; i < tagged.size(); ++i) {
        if (tagged[i] == '{') {
            const std::size_t end = tagged.find('}', i);
            open = tagged.substr(i, end + 1 - i) == "{/}" ? "" : tagged.substr(i, end + 1 - i);
            i = end;
        } else {
            // A line break shows no style.
            characters.push_back(tagged[i] == '\n' ? "\n" : open + tagged[i]);
        }
    }
    return characters;
}

// Printable text, SGR and line feeds (no trailing blanks) show as the normal mode writes them.
TEST(ScreenMode, AgreesWithTheNormalModeOnTextWithoutControls) {
    std::mt19937 random(17);
    const std::string pieces[] = {"ab",
                                  "x&y",
                                  "<",
                                  "42",
                                  "\n",
                                  "日本",
                                  "\x1b[31m",
                                  "\x1b[1;32m",
                                  "\x1b[0m",
                                  "\x1b[m",
                                  "\x1b[38;5;200m",
                                  "\x1b[44m",
                                  "é"};
    for (int round = 0; round < 300; ++round) {
        std::string input;
        const int count = static_cast<int>(random() % 30);
        for (int k = 0; k < count; ++k) {
            input += pieces[random() % std::size(pieces)];
        }
        input += "end\n";
        TaggingGenerator tagging;
        TaggingGenerator taggingScreen;
        taggingScreen.setScreenLines(256);
        EXPECT_EQ(styledCharacters(taggingScreen.generateString(input)),
                  styledCharacters(tagging.generateString(input)))
            << input;
        PlaintextGenerator plain;
        PlaintextGenerator plainScreen;
        plainScreen.setScreenLines(256);
        EXPECT_EQ(plainScreen.generateString(input), plain.generateString(input)) << input;
    }
}

// The output's style table starts afresh after some thousands of styles and the screen renumbers
// its own: styles met before and after must still get their own tags.
TEST(ScreenMode, AgreesWithTheNormalModeAcrossManyStyles) {
    std::string input;
    for (int k = 0; k < 12000; ++k) {
        input += "\x1b[38;2;" + std::to_string(k % 5000 / 256) + ";" + std::to_string(k % 256) +
                 ";1m" + "c\x1b[" + (k % 2 ? "1;31" : "32") + "md\x1b[0me" + (k % 7 ? "" : "\n");
    }
    input += "\n";
    TaggingGenerator tagging;
    TaggingGenerator taggingScreen;
    taggingScreen.setScreenLines(3);
    EXPECT_EQ(styledCharacters(taggingScreen.generateString(input)),
              styledCharacters(tagging.generateString(input)));
    HtmlGenerator html;
    HtmlGenerator htmlScreen;
    htmlScreen.setScreenLines(3);
    EXPECT_EQ(htmlScreen.generateString(input), html.generateString(input));
}

TEST(ScreenMode, WritesThroughTheFormatsMasks) {
    HtmlGenerator html;
    html.setFragmentCode(true);
    html.setScreenLines(256);
    EXPECT_EQ(html.generateString("x&y<\r#\n"), "#&amp;y&lt;\n");
    RtfGenerator rtf;
    rtf.setFragmentCode(true);
    rtf.setEncoding("utf-8");
    rtf.setScreenLines(256);
    EXPECT_EQ(rtf.generateString("{12}\r日\n"), rtf.generateString("日2}\n"));
}

TEST(ScreenMode, BytesThatAreNotUtf8AndOtherEncodingsTakeAColumnEach) {
    EXPECT_EQ(screenOf("\xff\xfe"
                       "ab\r\xe6\n"),
              "\xe6\xfe"
              "ab\n");
    PlaintextGenerator latin1;
    latin1.setEncoding("iso-8859-1");
    latin1.setScreenLines(256);
    // Two bytes of one UTF-8 character are two columns here.
    EXPECT_EQ(latin1.generateString("\xc3\xa9x\rA\n"), "A\xa9x\n");
}

TEST(ScreenMode, StaysLinearAndBoundedOnRedrawsAndCursorMoves) {
    std::string redraws;
    for (int k = 0; k < 1000000; ++k) {
        redraws += "\r";
    }
    redraws += "done\n";
    EXPECT_EQ(screenOf(redraws), "done\n");
    std::string ups = "top\n";
    for (int k = 0; k < 1000000; ++k) {
        ups += "\x1b[A";
    }
    EXPECT_EQ(screenOf(ups + "T\n"), "Top\n");
    // A column far right is kept within the widest line; nothing is written past it.
    const std::string far = screenOf("\x1b[1000000000Cxy\n");
    EXPECT_EQ(far.size(), 65535u + 2u);
    EXPECT_EQ(far.substr(far.size() - 2), "x\n");
}

TEST(ScreenMode, CellsKeepTheirStylesWhileManyNewOnesCome) {
    std::string styles;
    for (int k = 0; k < 20000; ++k) {
        styles += "\x1b[38;2;" + std::to_string(k % 256) + ";" + std::to_string(k / 256) + ";0mx\b";
    }
    EXPECT_EQ(screenOf("\x1b[1;31mA" + styles + "\x1b[0;32mB\n"), "{31b}A{/}{32}B\n");
    // The main screen's cells and saved style, hidden while the alternate screen is shown.
    EXPECT_EQ(screenOf("\x1b[1;31mA\x1b[?1049h" + styles + "\x1b[?1049lB\n"), "{31b}AB\n");
}

// Every run and line end that leaves a screen, with its style.
class RecordingSink final : public ScreenSink {
public:
    std::string written;
    void writeRun(std::uint32_t, const ElementStyle& style, std::string_view text) override {
        written += std::to_string(style.hash()) + "{" + std::string(text) + "}";
    }
    void endLine() override { written += "\n"; }
    void keysRenumbered() override {}
};

// Lines that keep their bytes must leave as the same lines of cells would: random operations,
// appends and overwrites mixed, go to a screen with and one without that path.
TEST(ScreenMode, LinesOfBytesLeaveAsLinesOfCells) {
    std::mt19937 random(29);
    const char* const ascii[] = {"ab", "x", "  ", "text of a line", "-", "#####", "a b "};
    const char* const utf8[] = {"\xe6\x97\xa5", "\xc3\xa9", "\xcc\x81", "\xf0\x9f\x98\x80", "\xff"};
    const char* const sequences[] = {"", "0", "1", "2", "3", "12", "2;5"};
    const char finals[] = {'K', 'J', 'A', 'B', 'C', 'D', 'G', 'H',
                           '@', 'P', 'X', 'L', 'M', 's', 'u'};
    const char* const sgr[] = {"31", "1;32", "0", "", "38;2;1;2;3", "44"};
    const char* const modes[] = {"?1049", "?1047", "?47", "?1048"};
    const unsigned char controls[] = {'\r', '\r', '\b', '\t', '\n', '\n'};
    for (int round = 0; round < 3000; ++round) {
        RecordingSink withBytes;
        RecordingSink withCells;
        const std::size_t lines = 1 + random() % 4;
        Screen fast(withBytes, lines, true, ElementStyle(), true);
        Screen plain(withCells, lines, true, ElementStyle(), false);
        const auto both = [&](auto operation) {
            operation(fast);
            operation(plain);
        };
        for (int k = static_cast<int>(random() % 60); k > 0; --k) {
            switch (random() % 7) {
                case 0:
                case 1: {
                    const char* text = ascii[random() % std::size(ascii)];
                    both([&](Screen& screen) { screen.printAscii(text); });
                    break;
                }
                case 2: {
                    const char* text = utf8[random() % std::size(utf8)];
                    both([&](Screen& screen) { screen.print(text); });
                    break;
                }
                case 3: {
                    const unsigned char c = controls[random() % std::size(controls)];
                    both([&](Screen& screen) { screen.control(c); });
                    break;
                }
                case 4: {
                    const char* parameters = sequences[random() % std::size(sequences)];
                    const char final = finals[random() % std::size(finals)];
                    both([&](Screen& screen) {
                        screen.controlSequence(parameters, static_cast<unsigned char>(final));
                    });
                    break;
                }
                case 5: {
                    const char* parameters = modes[random() % std::size(modes)];
                    const unsigned char final = random() % 2 ? 'h' : 'l';
                    both([&](Screen& screen) { screen.controlSequence(parameters, final); });
                    break;
                }
                default: {
                    const char* parameters = sgr[random() % std::size(sgr)];
                    both([&](Screen& screen) { screen.selectGraphicRendition(parameters); });
                    break;
                }
            }
        }
        both([](Screen& screen) { screen.finish(); });
        ASSERT_EQ(withBytes.written, withCells.written) << "round " << round;
    }
}

}  // namespace
}  // namespace chromasift
