/*
 * Runs the generators over escape sequences, style changes, files and failing streams, and
 * compares their exact output. Small helpers convert one string with a new generator each time,
 * because a generator carries its style into its next conversion. Stripping is tested on fixed
 * cases and then on random input against two references: the same generator made to work line by
 * line, and a plain byte-by-byte reading of the grammar. The random seeds are fixed, so a failure
 * can be repeated. The tests of failing output need a system with /dev/full.
 */
#include "codegenerator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "plaintextgenerator.h"
#include "recordinggenerator.h"
#include "testfiles.h"

namespace chromasift {
namespace {

namespace fs = std::filesystem;

std::string strip(const std::string& text) {
    // The factory hands over ownership, so the generator is deleted when the call ends.
    std::unique_ptr<CodeGenerator> generator(CodeGenerator::getInstance(TEXT));
    generator->setPlainOutput(true);
    return generator->generateString(text);
}

using testfiles::readFile;
using testfiles::TempDir;
using testfiles::writeFile;

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique within its group.
struct StripCase {
    std::string name;
    std::string input;
    std::string expected;
};

class Strip : public ::testing::TestWithParam<StripCase> {};

TEST_P(Strip, RemovesEverySequence) {
    EXPECT_EQ(strip(GetParam().input), GetParam().expected);
}

std::string caseName(const ::testing::TestParamInfo<StripCase>& info) {
    return info.param.name;
}

// A last line without a line end gets one, "a" becoming "a\n", while empty input stays empty. CR
// LF pairs and other control bytes pass through. The NUL case states its lengths, 5 bytes in and 6
// out, because a string built from the bare literal would stop at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, Strip,
    ::testing::Values(StripCase{"Single", "a", "a\n"}, StripCase{"Terminated", "a\n", "a\n"},
                      StripCase{"CrLf", "a\r\nb\r\n", "a\r\nb\r\n"}, StripCase{"Empty", "", ""},
                      StripCase{"EmptyLines", "\n\n", "\n\n"},
                      StripCase{"ControlBytesStay", "a\tb\x01\x7f\xff", "a\tb\x01\x7f\xff\n"},
                      StripCase{"NulBytes", std::string("a\0b\n\0", 5),
                                std::string("a\0b\n\0\n", 6)}),
    caseName);

// Sequences end where the ECMA-48 grammar ends them, never further into the text.
INSTANTIATE_TEST_SUITE_P(
    Csi, Strip,
    ::testing::Values(StripCase{"Sgr", "\x1b[1;31mred\x1b[0m text", "red text\n"},
                      StripCase{"EraseDisplay", "\x1b[2J", "\n"},
                      StripCase{"EraseLineBeforeWord", "\x1b[2Khome", "home\n"},
                      StripCase{"EraseLineBeforeText", "\x1b[Kcompiling main.cpp",
                                "compiling main.cpp\n"},
                      StripCase{"GccDiagnostic", "\x1b[01m\x1b[Kt.c:1:20:\x1b[m\x1b[K error",
                                "t.c:1:20: error\n"},
                      StripCase{"CutAtLineEnd", "\x1b[1;2", "\n"},
                      StripCase{"PrivateMode", "\x1b[?25hshown", "shown\n"},
                      StripCase{"CursorStyleWithIntermediate", "\x1b[1 qx", "x\n"},
                      StripCase{"CutByControlByte", "\x1b[12\tX", "\tX\n"},
                      StripCase{"CutByHighByte", "\x1b[1\xc3\xa9", "\xc3\xa9\n"},
                      StripCase{"CutByEscape", "\x1b[1\x1b[31mx", "x\n"},
                      StripCase{"DoesNotSpanLines", "\x1b[1\n;31mX", "\n;31mX\n"},
                      StripCase{"ProgressLine", "10%\r\x1b[K20%\r\x1b[K", "10%\r20%\r\n"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    OtherEscapes, Strip,
    ::testing::Values(
        StripCase{"HyperlinkSt", "\x1b]8;;http://x/\x1b\\link\x1b]8;;\x1b\\ end", "link end\n"},
        StripCase{"HyperlinkBel",
                  "\x1b]8;;file:///a\x07"
                  "a\x1b]8;;\x07",
                  "a\n"},
        StripCase{"WindowTitle", "\x1b]0;make: build\x07ok", "ok\n"},
        StripCase{"UnterminatedOsc", "\x1b]0;title", "]0;title\n"},
        StripCase{"UnterminatedOscBeforeLineFeed", "\x1b]0;t\nx\x07", "]0;t\nx\x07\n"},
        StripCase{"SixelDcs", "\x1bPq#0;2;0;0;0#0!6~-\x1b\\after", "after\n"},
        StripCase{"DcsBel", "\x1bP+q544e\x07x", "x\n"},
        StripCase{"KittyQueryApc", "\x1b_Gi=31,s=1,v=1,a=q;AAAA\x1b\\ok", "ok\n"},
        StripCase{"Sos", "\x1bXhidden\x1b\\x", "x\n"}, StripCase{"Pm", "\x1b^private\x07y", "y\n"},
        StripCase{"UnterminatedDcs", "\x1bPq#0", "Pq#0\n"},
        StripCase{"UnterminatedApc", "\x1b_Ga=q", "_Ga=q\n"},
        StripCase{"TmuxPassThrough", "\x1bPtmux;\x1b\x1b]0;title\x07\x1b\\done", "done\n"},
        StripCase{"OscCutByEscape", "\x1b]0;title\x1b[31mred", "red\n"},
        StripCase{"OscCutByLoneEscapeAtEnd", "\x1b]0;t\x1b", "\n"},
        StripCase{"OscCutByCan", "\x1b]0;ti\x18tle", "\x18tle\n"},
        StripCase{"DcsCutBySub", "\x1bPab\x1a\x1b\\cd",
                  "\x1a"
                  "cd\n"},
        StripCase{"ApcCutByEscape", "\x1b_x\x1b(By", "y\n"},
        StripCase{"Charset", "\x1b(Bx\x1b)0y", "xy\n"},
        StripCase{"SaveCursor",
                  "\x1b"
                  "7a\x1b"
                  "8",
                  "a\n"},
        StripCase{"ReverseIndex", "\x1bMz", "z\n"},
        StripCase{"LoneEscapeAtEnd", "abc\x1b", "abc\n"},
        StripCase{"EscapeBeforeText", "\x1b\x01x", "\x01x\n"},
        StripCase{"DoubleEscape", "\x1b\x1b[1mx", "x\n"},
        StripCase{"IntermediateCut", "\x1b(", "(\n"}),
    caseName);

// Converts with a new generator, as a fragment, so that only the tags and the text appear. In the
// expected strings "|" followed by a line feed is this generator's line break.
std::string record(const std::string& input, bool plain = false) {
    RecordingGenerator generator;
    generator.setPlainOutput(plain);
    generator.setFragmentCode(true);
    return generator.generateString(input);
}

TEST(ConversionLoop, WritesTagsOnlyAroundStyleChanges) {
    // Code 31 is recorded as colour 800000 with number 1, code 32 as 008000 with number 2. A reset
    // that changes nothing writes no tag, and a run still open at the end of a fragment is not
    // closed. Bold and red sent as two sequences open two runs, the first of them empty. "\x1b[0
    // m" holds a blank before its final byte, so it is not a reset and the run goes on.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[0mx", "x|\n"},
        {"\x1b[31mx", "<set 800000/ffffff 1/-1>x|\n"},
        {"\x1b[31ma\x1b[32mb", "<set 800000/ffffff 1/-1>a</><set 008000/ffffff 2/-1>b|\n"},
        {"\x1b[1m\x1b[31mx", "<set bold 000000/ffffff 0/-1></><set bold 800000/ffffff 1/-1>x|\n"},
        {"\x1b[31ma\x1b[mb", "<set 800000/ffffff 1/-1>a</>b|\n"},
        {"\x1b[31ma\nb", "<set 800000/ffffff 1/-1>a|\nb|\n"},
        {"\x1b[31ma\x1b[2Kb\x1b[?25hc\x1b[>4;2md",
         "<set 800000/ffffff 1/-1>abcd|\n"},  // other CSI leave the style alone
        {"\x1b[31ma\x1b[0 mb", "<set 800000/ffffff 1/-1>ab|\n"},
        {"\x1b]0;title\x1b[31mred", "<set 800000/ffffff 1/-1>red|\n"},
        {"\x1b[31ma\x1bPq#0\x1b\\b", "<set 800000/ffffff 1/-1>ab|\n"},
        {"a&b\tc", "a&amp;bc|\n"},
        {"\x1b[1ma&\x1b[0m&", "<set bold 000000/ffffff 0/-1>a&amp;</>&amp;|\n"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(record(input), expected) << input;
    }
}

// Marks where each hyperlink begins and ends.
class LinkingGenerator : public RecordingGenerator {
public:
    // The loop passes an empty address when a link ends, which shows as "[link ]".
    void writeLinkMarkup(const std::string& uri, std::string& markup) override {
        markup = "[link " + uri + "]";
    }
};

TEST(ConversionLoop, AHyperlinkClosesAndReopensTheRunInForce) {
    // In the case with a colour, the run is closed before the link markup and opened again after
    // it, so the two kinds of tag never overlap. The parameters before the second semicolon, such
    // as "id=7", are not part of the address.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b]8;;http://x/\x1b\\a\x1b]8;;\x1b\\b", "[link http://x/]a[link ]b|\n"},
        {"\x1b]8;id=7;file:///a\aa", "[link file:///a]a|\n"},
        {"\x1b[31ma\x1b]8;;u\ab",
         "<set 800000/ffffff 1/-1>a</>[link u]<set 800000/ffffff 1/-1>b|\n"},
        // Not links: no URI field, another OSC, one cut short.
        {"\x1b]8;x\aa\x1b]0;8;;t\ab\x1b]8;;u\x1b[Kc", "abc|\n"},
    };
    for (const auto& [input, expected] : cases) {
        LinkingGenerator generator;
        generator.setFragmentCode(true);
        EXPECT_EQ(generator.generateString(input), expected) << testing::PrintToString(input);
    }
}

// Closes each run with the style it was opened with, as the RTF generator does.
class NamedCloseGenerator : public RecordingGenerator {
public:
    // Gives the right name only if the loop closes the old run before it changes currentStyle; the
    // plain "</>" of the other tests cannot show that order.
    std::string getCloseTag() override { return "</" + describe(currentStyle) + ">"; }
};

TEST(ConversionLoop, EachRunClosesWithTheStyleItOpened) {
    NamedCloseGenerator generator;
    generator.setFragmentCode(true);
    // Code 39 brings back colour 000000 but is recorded as number 9, not as the 0 of the initial
    // style. The run that starts at "d" is closed by the final reset although no text follows.
    EXPECT_EQ(generator.generateString("\x1b[1ma\x1b[31mb\x1b[1;39mc\x1b[mx\x1b[1md\x1b[0m"),
              "<set bold 000000/ffffff 0/-1>a</set bold 000000/ffffff 0/-1>"
              "<set bold 800000/ffffff 1/-1>b</set bold 800000/ffffff 1/-1>"
              "<set bold 000000/ffffff 9/-1>c</set bold 000000/ffffff 9/-1>x"
              "<set bold 000000/ffffff 0/-1>d</set bold 000000/ffffff 0/-1>|\n");
    // The second conversion starts inside the run the first one left open.
    generator.generateString("\x1b[4m");
    // The opening tag for underline went into the previous result, so this one holds only the text
    // and the closing tag.
    EXPECT_EQ(generator.generateString("e\x1b[0m"), "e</set underline 000000/ffffff 0/-1>|\n");
}

TEST(ConversionLoop, PlainOutputNeverInterprets) {
    EXPECT_EQ(record("\x1b[31ma\x1b[0mb", true), "ab|\n");
}

TEST(ConversionLoop, StyleCarriesOverToTheNextConversion) {
    // Both calls must use this one object: the second result has no opening tag because the bold
    // run is still in force from the first.
    RecordingGenerator generator;
    generator.setFragmentCode(true);
    EXPECT_EQ(generator.generateString("\x1b[1mx"), "<set bold 000000/ffffff 0/-1>x|\n");
    EXPECT_EQ(generator.generateString("y\x1b[0mz"), "y</>z|\n");
}

TEST(ConversionLoop, HeaderAndFooterUnlessFragment) {
    RecordingGenerator generator;
    EXPECT_EQ(generator.generateString("a"), "[header]a|\n[footer]");
    // Empty input has no line, so the footer follows the header directly.
    EXPECT_EQ(generator.generateString(""), "[header][footer]");
    generator.setFragmentCode(true);
    EXPECT_TRUE(generator.getFragmentCode());
    EXPECT_EQ(generator.generateString("a"), "a|\n");
}

TEST(ConversionLoop, LinesAndSequencesAcrossReadChunks) {
    // The reader works in 64 KiB chunks; lines and sequences that straddle a chunk end must come
    // out exactly as short ones do.
    const std::size_t chunk = std::size_t{64} * 1024;
    // The offsets run from 65528 to 65538. The seven bytes of the first sequence end just before
    // the boundary at 65528 and cross it from 65530 on, so each split point inside it is tried; at
    // the low offsets the reset sequence is split instead.
    for (std::size_t offset = chunk - 8; offset <= chunk + 2; ++offset) {
        const std::string before(offset, 'x');
        const std::string input = before + "\x1b[1;31my\x1b[0m\nz";
        EXPECT_EQ(record(input), before + "<set bold 800000/ffffff 1/-1>y</>|\nz|\n") << offset;
    }
    // 327697 bytes without a line end make one line span more than five chunks, first before a
    // sequence and then as the last line.
    const std::string longLine(5 * chunk + 17, 'q');
    EXPECT_EQ(strip(longLine + "\x1b[1m\n" + longLine), longLine + "\n" + longLine + "\n");
}

// The same text generator, but its line break differs from a line feed, so every line goes
// through the loop on its own.
class LineByLineText : public PlaintextGenerator {
public:
    // The extra byte 0x01 marks each line break and can be taken out again before the comparison.
    LineByLineText() { lineBreak = "\x01\n"; }
};

TEST(ConversionLoop, WholeLinesConvertAsLinesOneByOne) {
    // Runs of whole lines are converted as one text when a line break is a line feed; sequences
    // must still end at the line's end. Compare with line-by-line conversion on random text
    // built from the bytes that matter to the grammar.
    const std::string alphabet = "\x1b\x1b\x1b[[]]0123;;:m?(\x07\\\n\n\nx \x01";
    // The standard fixes the output of mt19937 for a given seed, and plain remainders are used
    // instead of a distribution, whose results may differ between libraries. The same inputs
    // therefore come up everywhere.
    std::mt19937 random(20261222);
    for (const bool plain : {true, false}) {
        for (int round = 0; round < 3000; ++round) {
            std::string input;
            const int length = static_cast<int>(random() % 200);
            for (int k = 0; k < length; ++k) {
                const char c = alphabet[random() % alphabet.size()];
                // 0x01 is the marker of LineByLineText, so it must not occur in the input;
                // removing the markers would delete it as well.
                input.push_back(c == '\x01' ? 'y' : c);
            }
            // A new pair for each round, so that no style left over from an earlier input affects
            // the comparison.
            PlaintextGenerator whole;
            LineByLineText byLine;
            whole.setPlainOutput(plain);
            byLine.setPlainOutput(plain);
            std::string expected = byLine.generateString(input);
            // The search goes on from the same position because erasing moves the next byte there.
            for (std::size_t at = expected.find('\x01'); at != std::string::npos;
                 at = expected.find('\x01', at)) {
                expected.erase(at, 1);
            }
            ASSERT_EQ(whole.generateString(input), expected) << testing::PrintToString(input);
        }
    }
}

// The sequence grammar written as plainly as possible, one line and one byte at a time.
std::string stripByTheGrammar(const std::string& input) {
    // Plain char may be signed, and then bytes such as those of "é" would be negative; the cast
    // gives their value from 0 to 255.
    const auto inRange = [](char c, int low, int high) {
        const int value = static_cast<unsigned char>(c);
        return value >= low && value <= high;
    };
    std::string result;
    std::istringstream lines(input);
    std::string line;
    // getline removes the line feed and the end of the loop adds one to each line. An unterminated
    // last line thus gains one and empty input gives nothing, just as in the generator. No
    // sequence can reach past its line, since only one line is in hand.
    while (std::getline(lines, line)) {
        const std::size_t n = line.size();
        std::size_t i = 0;
        while (i < n) {
            if (line[i] != '\x1b') {
                result += line[i++];
            } else if (i + 1 < n && line[i + 1] == '[') {
                // After "ESC [" come parameter bytes, then intermediate bytes, then one final
                // byte.
                std::size_t j = i + 2;
                while (j < n && inRange(line[j], 0x30, 0x3f))
                    ++j;
                while (j < n && inRange(line[j], 0x20, 0x2f))
                    ++j;
                // Without a final byte the part already read is still dropped, but the byte that
                // stopped it stays: "\x1b[12\tX" gives "\tX".
                i = j < n && inRange(line[j], 0x40, 0x7e) ? j + 1 : j;
            } else if (i + 1 < n &&
                       std::string_view("]PX^_").find(line[i + 1]) != std::string_view::npos) {
                // A control string: up to BEL or ST, or cut short before ESC, CAN or SUB.
                std::size_t end = i + 1;
                // If no stop is found, `end` keeps its first value and only the ESC is dropped, so
                // the rest of the string comes out as text.
                for (std::size_t j = i + 2; j < n; ++j) {
                    if (line[j] == '\a') {
                        end = j + 1;
                        break;
                    }
                    if (line[j] == '\x1b') {
                        // ESC with a backslash is the terminator and goes with the string; any
                        // other ESC is left in place to be read as the start of the next sequence.
                        end = j + 1 < n && line[j + 1] == '\\' ? j + 2 : j;
                        break;
                    }
                    if (line[j] == '\x18' || line[j] == '\x1a') {
                        // The loop stops on the CAN or SUB itself, which the next round copies as
                        // text.
                        end = j;
                        break;
                    }
                }
                i = end;
            } else {
                std::size_t j = i + 1;
                while (j < n && inRange(line[j], 0x20, 0x2f))
                    ++j;
                // "ESC ( B" is dropped as three bytes. Without a final byte only the ESC goes, so
                // "ESC (" leaves "(", unlike the CSI branch, which drops what it has read.
                i = j < n && inRange(line[j], 0x30, 0x7e) ? j + 1 : i + 1;
            }
        }
        result += '\n';
    }
    return result;
}

TEST(ConversionLoop, StripFollowsTheGrammar) {
    // Random text of the bytes that matter, with plain runs of every length around the sixteen
    // bytes the loop copies at once.
    const std::vector<std::string> pieces = {"\x1b",        "[",
                                             "]",           "0",
                                             "12",          ";",
                                             ":",           "m",
                                             "K",           "?",
                                             "(",           " ",
                                             "\a",          "\\",
                                             "\n",          "\r",
                                             "x",           "é",
                                             "\t",          "\x1b[01;31m",
                                             "\x1b[m",      "\x1b]8;;u\x1b\\",
                                             "P",           "_",
                                             "\x18",        "\x1a",
                                             "\x1bPq\x1b\\"};
    std::mt19937 random(1222);
    for (int round = 0; round < 4000; ++round) {
        std::string input;
        const int count = static_cast<int>(random() % 60);
        for (int k = 0; k < count; ++k) {
            // One piece in four is a run of 0 to 39 plain bytes, which covers lengths below, at
            // and above sixteen and thirty-two.
            if (random() % 4 == 0) {
                input += std::string(random() % 40, 'p');
            } else {
                input += pieces[random() % pieces.size()];
            }
        }
        // The input is printed in escaped form, so a failing case can be copied into a fixed test.
        ASSERT_EQ(strip(input), stripByTheGrammar(input)) << testing::PrintToString(input);
    }
}

TEST(ConversionLoop, ManyCutOscOnOneLine) {
    // Each OSC is cut short by the next one's ESC; only the last, with no stop after it, stays
    // text. One search per OSC keeps the line linear.
    std::string input;
    for (int i = 0; i < 100000; ++i) {
        input += "\x1b]x";
    }
    // The last OSC loses only its ESC. In the second check the added text belongs to that same
    // unterminated OSC and so stays as well.
    EXPECT_EQ(strip(input), "]x\n");
    EXPECT_EQ(strip(input + std::string(100000, 'y')), "]x" + std::string(100000, 'y') + "\n");
}

TEST(Factory, BuildsTextAndRefusesTypesWithoutAGenerator) {
    std::unique_ptr<CodeGenerator> text(CodeGenerator::getInstance(TEXT));
    // The cast gives null both for a missing generator and for one of another class, so one check
    // covers both.
    EXPECT_NE(dynamic_cast<PlaintextGenerator*>(text.get()), nullptr);
    // The cast lets the test ask for types by number; the factory must answer each with null
    // rather than with some other generator.
    for (const int type : {2, 3, 4, 7, 9}) {
        std::unique_ptr<CodeGenerator> none(
            CodeGenerator::getInstance(static_cast<OutputType>(type)));
        EXPECT_EQ(none, nullptr) << type;
    }
}

TEST(Settings, TitleAndEncoding) {
    PlaintextGenerator generator;
    EXPECT_EQ(generator.getTitle(), "Source file");
    generator.setTitle("notes.txt");
    // This call does not replace the title already set.
    generator.setTitle("");
    EXPECT_EQ(generator.getTitle(), "notes.txt");

    const std::vector<std::pair<std::string, bool>> encodings = {
        {"none", false}, {"None", false}, {"NONE", false}, {"", true}, {"utf-8", true}};
    // Before any call to setEncoding no encoding counts as defined. After one, "none" in any mix
    // of upper and lower case means the same.
    EXPECT_FALSE(generator.encodingDefined());
    for (const auto& [name, defined] : encodings) {
        generator.setEncoding(name);
        EXPECT_EQ(generator.encodingDefined(), defined) << name;
    }
}

TEST(EntryPoints, FilesRoundTrip) {
    TempDir dir;
    writeFile(dir / "in.txt", "\x1b[1mbold\x1b[0m\nplain");
    PlaintextGenerator generator;
    generator.setPlainOutput(true);
    EXPECT_EQ(generator.generateFile((dir / "in.txt").string(), (dir / "out.txt").string()),
              CONVERSION_OK);
    EXPECT_EQ(readFile(dir / "out.txt"), "bold\nplain\n");
    // The shorter result must replace the whole file: nothing of "bold\nplain\n" may remain behind
    // "x\n".
    EXPECT_EQ(generator.generateFileFromString("\x1b[2Jx", (dir / "out.txt").string()),
              CONVERSION_OK);
    EXPECT_EQ(readFile(dir / "out.txt"), "x\n");
    EXPECT_EQ(generator.generateStringFromFile((dir / "in.txt").string()), "bold\nplain\n");
}

TEST(EntryPoints, MissingInputLeavesTheOutputAlone) {
    TempDir dir;
    writeFile(dir / "out.txt", "keep");
    PlaintextGenerator generator;
    EXPECT_EQ(generator.generateFile((dir / "missing").string(), (dir / "out.txt").string()),
              INPUT_FAILED);
    // Opening a file for writing would empty it, so "keep" shows that the input is opened before
    // the output is touched.
    EXPECT_EQ(readFile(dir / "out.txt"), "keep");
    // This call has no status to return, so a failure shows only as an empty string.
    EXPECT_EQ(generator.generateStringFromFile((dir / "missing").string()), "");
    EXPECT_EQ(generator.generateStringFromFile(""), "");
}

TEST(EntryPoints, OutputFailures) {
    TempDir dir;
    writeFile(dir / "in.txt", "text\n");
    PlaintextGenerator generator;
    const std::string input = (dir / "in.txt").string();
    EXPECT_EQ(generator.generateFile(input, (dir / "no-such-dir" / "out.txt").string()),
              OUTPUT_FAILED);
    // A directory exists under the output's name but cannot be opened for writing.
    fs::create_directory(dir / "adir");
    EXPECT_EQ(generator.generateFile(input, (dir / "adir").string()), OUTPUT_FAILED);
    // A full disk shows only when the data is written: that must not pass as success.
    EXPECT_EQ(generator.generateFile(input, "/dev/full"), OUTPUT_FAILED);
    // Opening /dev/full works and each write to it fails. Four letters fit in a stream's buffer,
    // so the failure appears only if the stream is flushed and checked before the result is
    // decided.
    EXPECT_EQ(generator.generateFileFromString("text", "/dev/full"), OUTPUT_FAILED);
}

TEST(EntryPoints, ReadErrorIsNotTheEndOfInput) {
    TempDir dir;
    fs::create_directory(dir / "adir");
    writeFile(dir / "out.txt", "keep");
    PlaintextGenerator generator;
    // A directory opens for reading on this system, then every read fails.
    EXPECT_EQ(generator.generateFile((dir / "adir").string(), (dir / "out.txt").string()),
              INPUT_FAILED);
    EXPECT_EQ(generator.generateStringFromFile((dir / "adir").string()), "");
}

// An input that never ends, one line after another.
class EndlessLines : public std::streambuf {
protected:
    // Each refill offers the same four bytes again and never reports the end, so a reader stops
    // only by its own decision.
    int_type underflow() override {
        setg(line, line, line + sizeof line);
        return traits_type::to_int_type(line[0]);
    }

private:
    char line[4] = {'a', 'b', 'c', '\n'};
};

TEST(EntryPoints, StopsReadingOnceTheOutputFailed) {
    EndlessLines endless;
    std::istream in(&endless);
    std::ofstream full("/dev/full");
    PlaintextGenerator generator;
    // A loop that looked at the output only after the last line would never return here: the test
    // would hang rather than fail.
    EXPECT_EQ(generator.generateStream(in, full), OUTPUT_FAILED);
}

TEST(EntryPoints, CallerStreams) {
    PlaintextGenerator generator;
    generator.setPlainOutput(true);
    std::istringstream in("\x1b[31mx");
    std::ostringstream out;
    EXPECT_EQ(generator.generateStream(in, out), CONVERSION_OK);
    EXPECT_EQ(out.str(), "x\n");
    std::istringstream failed;
    // The stream is bad before the first read, which must be told apart from an input that is
    // merely empty.
    failed.setstate(std::ios::badbit);
    EXPECT_EQ(generator.generateStream(failed, out), INPUT_FAILED);
}

class RealTools : public ::testing::TestWithParam<std::string> {};

TEST_P(RealTools, StrippedColourOutputEqualsPlainOutput) {
    // The build supplies this folder as a macro. Each name stands for two files in it, the
    // coloured output of a tool and its plain output, and stripping the first must give the second
    // byte for byte.
    const fs::path fixtures(CHROMASIFT_FIXTURES);
    PlaintextGenerator generator;
    generator.setPlainOutput(true);
    const std::string stripped =
        generator.generateStringFromFile((fixtures / (GetParam() + ".color.txt")).string());
    EXPECT_EQ(stripped, readFile(fixtures / (GetParam() + ".plain.txt")));
}

// A new tool needs its name here and both of its files in the fixtures folder.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealTools,
                         ::testing::Values("gcc", "ls", "lslink", "git", "grep", "gcclink",
                                           "pytest", "npm", "tmuxpassthrough"));

}  // namespace
}  // namespace chromasift
