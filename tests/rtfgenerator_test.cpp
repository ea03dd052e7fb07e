#include "rtfgenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "differentialcorpus.h"
#include "memoryinput.h"
#include "palette.h"
#include "parallelconversion.h"
#include "rtfcolourtable.h"
#include "scanner.h"
#include "sgrinterpreter.h"
#include "testfiles.h"

namespace chromasift {
namespace {

const std::string Esc = "\x1b";

const std::string DocumentStart =
    "{\\rtf1\\ansi\\uc0 \\deff1{\\fonttbl{\\f1\\fmodern\\fprq1\\fcharset0 Courier New;}}"
    "{\\colortbl;\\red00\\green00\\blue00;\\red128\\green00\\blue00;\\red00\\green128\\blue00;"
    "\\red128\\green128\\blue00;\\red00\\green00\\blue128;\\red128\\green00\\blue128;"
    "\\red00\\green128\\blue128;\\red192\\green192\\blue192;}\n"
    "\\paperw11905\\paperh16837\\margl1134\\margr1134\\margt1134\\margb1134\\sectd\\plain\\f1\\fs20"
    "\n"
    "\\pard ";

// The text between "\pard " and the document's closing brace.
std::string body(const std::string& input, const std::string& encoding = "none") {
    RtfGenerator generator;
    generator.setEncoding(encoding);
    const std::string document = generator.generateString(input);
    const std::size_t begin = document.find("\\pard ") + 6;
    EXPECT_EQ(document.substr(document.size() - 2), "}\n");
    return document.substr(begin, document.size() - 2 - begin);
}

TEST(RtfGenerator, WorkedExampleByteForByte) {
    RtfGenerator generator;
    EXPECT_EQ(generator.generateString("Build " + Esc + "[1;31mfailed" + Esc + "[0m in 2 steps\n"),
              DocumentStart + "Build {\\cf2{\\b failed\\b0 }} in {2} steps\\line\n}\n");
}

TEST(RtfGenerator, FactoryBuildsIt) {
    std::unique_ptr<CodeGenerator> generator(CodeGenerator::getInstance(RTF));
    ASSERT_NE(dynamic_cast<RtfGenerator*>(generator.get()), nullptr);
}

TEST(RtfGenerator, EmptyInputClosesTheDocumentOnce) {
    RtfGenerator generator;
    EXPECT_EQ(generator.generateString(""), DocumentStart + "}\n");
}

TEST(RtfGenerator, FragmentModeChangesNothing) {
    RtfGenerator whole;
    RtfGenerator fragment;
    fragment.setFragmentCode(true);
    EXPECT_EQ(fragment.generateString("a\n"), whole.generateString("a\n"));
    EXPECT_EQ(whole.getHeader(), "");
    EXPECT_EQ(whole.getFooter(), "");
}

TEST(RtfGenerator, MaskCharacter) {
    struct Case {
        unsigned char byte;
        std::string text;
    };
    const Case cases[] = {
        {'0', "{0}"},     {'7', "{7}"},   {'9', "{9}"},   {'\\', "\\\\"}, {'{', "\\{"},
        {'}', "\\}"},     {'a', "a"},     {' ', " "},     {'/', "/"},     {':', ":"},
        {'\t', "\\tab "},  // kept as a tab, the space ends the control word
        {'\r', ""},       {0, ""},        {27, ""},       {31, ""},       {127, "\x7f"},
        {192, "\\'c0"},   {196, "\\'c4"}, {223, "\\'df"}, {228, "\\'e4"}, {233, "\\'e9"},
        {252, "\\'fc"},   {231, "\xe7"},  {128, "\x80"},  {255, "\xff"},  {194, "\xc2"},
    };
    RtfGenerator generator;
    for (const Case& c : cases) {
        EXPECT_EQ(generator.maskCharacter(c.byte), c.text) << "byte " << int(c.byte);
    }
}

// A long text without an ESC masks every digit, three bytes each, far beyond the conversion's
// buffer: the copy must make room as it goes, sixteen bytes at a time or byte by byte (the path
// of builds without SSE2, which make test-scalar runs).
TEST(RtfGenerator, ALongRunOfDigitsIsMaskedWhole) {
    std::string line;
    std::string masked;
    for (int k = 0; k < 30000; ++k) {
        line += "2026 ";
        masked += "{2}{0}{2}{6} ";
    }
    const std::string lineEnd = body("x\n").substr(1);
    EXPECT_TRUE(body(line + "\n") == masked + lineEnd);
}

TEST(RtfGenerator, AllTwentyThreeLatinLettersAreEscaped) {
    const unsigned char letters[] = {192, 193, 196, 200, 201, 210, 211, 214, 217, 218, 220, 223,
                                     224, 225, 228, 232, 233, 242, 243, 246, 249, 250, 252};
    RtfGenerator generator;
    int escaped = 0;
    for (int byte = 128; byte < 256; ++byte) {
        const std::string text = generator.maskCharacter(static_cast<unsigned char>(byte));
        const bool listed =
            std::find(std::begin(letters), std::end(letters), byte) != std::end(letters);
        EXPECT_EQ(text.rfind("\\'", 0) == 0, listed) << byte;
        escaped += listed;
    }
    EXPECT_EQ(escaped, 23);
}

TEST(RtfGenerator, RunsInTheBody) {
    struct Case {
        const char* name;
        std::string input;
        std::string body;
    };
    const Case cases[] = {
        {"plain line", "v12 ok\n", "v{1}{2} ok\\line\n"},
        {"path and braces", "C:\\tmp {x}", "C:\\\\tmp \\{x\\}\\line\n"},
        {"CR LF reads as LF", "a\r\nb\r\n", "a\\line\nb\\line\n"},
        {"tab columns", "name\tsize\n", "name\\tab size\\line\n"},
        {"background only", Esc + "[44mx" + Esc + "[0m", "{\\cf1\\chcbpat5{x}}\\line\n"},
        {"italic before underline", Esc + "[4;3;32mx" + Esc + "[0m",
         "{\\cf3{\\i \\ul x\\i0 \\ul0 }}\\line\n"},
        {"two runs without reset", Esc + "[1mok" + Esc + "[31mno" + Esc + "[0m",
         "{\\cf1{\\b ok\\b0 }}{\\cf2{\\b no\\b0 }}\\line\n"},
        {"palette colour", Esc + "[38;5;196mx" + Esc + "[0m", "{\\cf9{x}}\\line\n"},
        {"reset while reset", Esc + "[0mx", "x\\line\n"},
        {"crossed out after underline", Esc + "[9;4mx" + Esc + "[29my" + Esc + "[0m",
         "{\\cf1{\\ul \\strike x\\ul0 \\strike0 }}{\\cf1{\\ul y\\ul0 }}\\line\n"},
        {"run open across lines", Esc + "[1ma\nb" + Esc + "[0m",
         "{\\cf1{\\b a\\line\nb\\b0 }}\\line\n"},
        // The document closes the run the input left open, then itself.
        {"input ends inside a run", Esc + "[1;4mopen", "{\\cf1{\\b \\ul open\\line\n\\b0 \\ul0 }}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(body(c.input), c.body) << c.name;
    }
}

// The colour table after its nine fixed entries, and the body.
struct Colours {
    std::string added;
    std::string body;
};

Colours coloursOf(const std::string& document) {
    const std::string fixed = "\\red192\\green192\\blue192;";
    const std::size_t begin = document.find(fixed) + fixed.size();
    const std::size_t end = document.find("}\n", begin);
    const std::size_t text = document.find("\\pard ") + 6;
    return {document.substr(begin, end - begin), document.substr(text, document.size() - 2 - text)};
}

Colours colours(const std::string& input) {
    RtfGenerator generator;
    return coloursOf(generator.generateString(input));
}

Colours coloursReadOnce(const std::string& input) {
    RtfGenerator generator;
    MemoryInput buffer(input, false);  // read once, as a pipe is
    std::istream in(&buffer);
    std::ostringstream out;
    EXPECT_EQ(generator.generateStream(in, out), CONVERSION_OK);
    return coloursOf(out.str());
}

TEST(RtfGenerator, EveryColourTheDocumentShowsHasAnEntry) {
    struct Case {
        const char* name;
        std::string input;
        std::string added;
        std::string body;
    };
    const std::string Red = "\\red255\\green00\\blue00;";
    const Case cases[] = {
        {"palette colour", Esc + "[38;5;196mx", Red, "{\\cf9{x\\line\n}}"},
        {"direct colours in order of first use",
         Esc + "[38;2;1;2;3;48;2;4;5;6mx" + Esc + "[38;2;7;8;9my" + Esc + "[38;2;1;2;3mz",
         "\\red01\\green02\\blue03;\\red04\\green05\\blue06;\\red07\\green08\\blue09;",
         "{\\cf9\\chcbpat10{x}}{\\cf11\\chcbpat10{y}}{\\cf9\\chcbpat10{z\\line\n}}"},
        {"bright colours", Esc + "[91;100mx", Red + "\\red127\\green127\\blue127;",
         "{\\cf9\\chcbpat10{x\\line\n}}"},
        {"a colour equal to a basic entry takes it", Esc + "[38;2;128;0;0;48;2;0;0;128mx", "",
         "{\\cf2\\chcbpat5{x\\line\n}}"},
        {"one entry for one colour", Esc + "[38;5;9mx" + Esc + "[1;91my", Red,
         "{\\cf9{x}}{\\cf9{\\b y\\line\n\\b0 }}"},
        {"default colours", Esc + "[31;44;39;49mx", "", "{\\cf0{x\\line\n}}"},
        {"reverse video of the defaults", Esc + "[7mx", "\\red255\\green255\\blue255;",
         "{\\cf9\\chcbpat1{x\\line\n}}"},
        {"faint through the table", Esc + "[2;31mx", "\\red191\\green127\\blue127;",
         "{\\cf9{x\\line\n}}"},
        {"colours chosen under reverse video", Esc + "[7;34;41mx" + Esc + "[27my", "",
         "{\\cf2\\chcbpat5{x}}{\\cf5\\chcbpat2{y\\line\n}}"},
    };
    for (const Case& c : cases) {
        const Colours got = colours(c.input);
        EXPECT_EQ(got.added, c.added) << c.name;
        EXPECT_EQ(got.body, c.body) << c.name;
    }
}

TEST(RtfGenerator, AnInputReadOnceTakesThePaletteTable) {
    // Entries 9 to 264 are the 256-colour palette; a direct colour takes its nearest entry, a
    // palette colour the first entry equal to it (196 is 9's red).
    const Colours got = coloursReadOnce(Esc + "[38;2;250;1;1mx" + Esc + "[38;5;196my" + Esc +
                                        "[38;2;100;100;101mz" + Esc + "[38;5;17mw");
    EXPECT_EQ(got.body, "{\\cf18{x}}{\\cf18{y}}{\\cf250{z}}{\\cf26{w\\line\n}}");
    EXPECT_EQ(std::count(got.added.begin(), got.added.end(), ';'), 256);
    EXPECT_EQ(got.added.substr(0, 22), "\\red00\\green00\\blue00;");
    EXPECT_EQ(got.added.substr(got.added.size() - 25), "\\red238\\green238\\blue238;");
}

TEST(RtfGenerator, MoreColoursThanATableHoldsTakeThePaletteTable) {
    const auto distinctColours = [](int count) {
        std::string input;
        for (int k = 0; k < count; ++k) {
            input +=
                Esc + "[38;2;" + std::to_string(k / 256) + ";" + std::to_string(k % 256) + ";7mx";
        }
        return input;
    };
    // 4,096 entries in all: the nine fixed ones and 4,087 of the document's.
    const Colours fitting = colours(distinctColours(4087));
    EXPECT_EQ(std::count(fitting.added.begin(), fitting.added.end(), ';'), 4087);
    const Colours many = colours(distinctColours(4088));
    EXPECT_EQ(std::count(many.added.begin(), many.added.end(), ';'), 256);
    // (0, 0, 7) is nearest to the palette's black, which the basic black stands for.
    EXPECT_EQ(many.body.substr(0, 9), "{\\cf1{x}}");
}

// The document when the colour pass runs on `threads` threads over the text in memory, each on
// a part of it, and the body is one block.
std::string withColoursOnThreads(const std::string& text, unsigned threads, Theme theme) {
    const GeneratorMaker make = [theme]() {
        auto rtf = std::make_unique<RtfGenerator>();
        rtf->setTheme(theme);
        return rtf;
    };
    std::ostringstream out;
    EXPECT_EQ(convertInParallel(make, std::string_view(text), out, threads, text.size() + 1),
              CONVERSION_OK);
    return out.str();
}

std::string withColoursOnOneThread(const std::string& text, Theme theme) {
    RtfGenerator generator;
    generator.setTheme(theme);
    return generator.generateString(text);
}

TEST(RtfGenerator, TheColourPassOnThreadsGivesTheTableOfOnePass) {
    // Lines of colours the basic walk cannot follow, from a pool small enough to repeat, with
    // runs open across lines (a part's style comes from the line of its first reset on), codes
    // led by a 0 that are no reset, resets that cut a control string short, and in every
    // fourth text no reset after the first line, so that a thread reads on through the parts
    // after its own.
    const std::vector<std::string> codes = {"0",
                                            "",
                                            "01;4",
                                            "1",
                                            "31",
                                            "7",
                                            "2;33",
                                            "27",
                                            "22",
                                            "95;104",
                                            "39;49",
                                            "38;5;17",
                                            "48;5;208",
                                            "38;5;9",
                                            "38;2;1;2;3",
                                            "48;2;250;0;7",
                                            "38;2;9;8;7;48;5;100",
                                            "0;38;5;120"};
    for (unsigned round = 0; round < 300; ++round) {
        std::mt19937 engine(round);
        std::string input;
        for (unsigned line = 8 + engine() % 40; line > 0; --line) {
            const std::size_t first = round % 4 == 0 && !input.empty() ? 2 : 0;
            for (unsigned k = 1 + engine() % 4; k > 0; --k) {
                input += Esc + "[" + codes[first + engine() % (codes.size() - first)] + "mx";
            }
            if (first == 0 && engine() % 6 == 0) {
                input += "\x1b]0;\x1b[0m\x07";
            }
            input += engine() % 5 == 0 ? "\x1b[38;2;" + std::to_string(round) + ";0;1m\n" : "\n";
        }
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const std::string expected = withColoursOnOneThread(input, theme);
            for (const unsigned threads : {2U, 3U, 5U, 8U}) {
                ASSERT_EQ(withColoursOnThreads(input, threads, theme), expected)
                    << testing::PrintToString(input) << " on " << threads << " threads";
            }
        }
    }
}

TEST(RtfGenerator, TheColourPassOnThreadsStartsInTheStartStyle) {
    // The table read from the text in memory first, then the conversion, against the table of
    // the conversion's own pass: a start style's colours are the document's too, also when the
    // text is empty or holds no sequence.
    for (const char* startCodes : {"31", "95;100", "38;5;200", "7;34"}) {
        ElementStyle start = ElementStyle::initial();
        interpretSgr(start, startCodes);
        for (const std::string& text : {std::string(), std::string("x\ny\n"),
                                        "a\n\x1b[38;5;100mb\n\x1b[0mc\n" + Esc + "[92md"}) {
            RtfGenerator onePass;
            onePass.setStartStyle(start);
            RtfGenerator threaded;
            threaded.setStartStyle(start);
            threaded.readWholeText(text, 3, TextRelease());
            EXPECT_EQ(threaded.generateString(text), onePass.generateString(text))
                << startCodes << " then " << testing::PrintToString(text);
        }
    }
}

// A failure on one of the pass's own threads, here the release of what it read: thrown to the
// caller, where escaping the thread would end the process.
TEST(RtfGenerator, AFailureOnAThreadOfTheColourPassReachesTheCaller) {
    for (const char* code : {"9", "38;5;"}) {  // the basic walk, the interpreting pass
        std::string input;
        for (int k = 0; k < 1000; ++k) {
            input.append("\x1b[0m\x1b[")
                .append(code)
                .append(std::to_string(k % 8))
                .append("mline\n");
        }
        const std::thread::id caller = std::this_thread::get_id();
        const TextRelease failing = [caller](std::string_view) {
            if (std::this_thread::get_id() != caller) {
                throw std::bad_alloc();
            }
        };
        RtfGenerator generator;
        EXPECT_THROW(generator.readWholeText(input, 4, failing), std::bad_alloc) << code;
    }
}

TEST(RtfGenerator, ColoursOfPartsThatFitAloneButNotTogetherTakeThePaletteTable) {
    // Each line a reset and a new colour, so that every part is read on its own: 4,087 of the
    // document's colours fit the table, 4,088 do not, though each part's share would.
    for (const int count : {4087, 4088}) {
        std::string input;
        for (int k = 0; k < count; ++k) {
            input += "\x1b[0m\x1b[38;2;";
            input += std::to_string(k / 256) + ";" + std::to_string(k % 256) + ";7mx\n";
        }
        const std::string expected = withColoursOnOneThread(input, Theme::Light);
        const Colours got = coloursOf(expected);
        EXPECT_EQ(std::count(got.added.begin(), got.added.end(), ';'), count == 4087 ? 4087 : 256);
        EXPECT_EQ(withColoursOnThreads(input, 8, Theme::Light), expected) << count;
    }
}

// The colour table of the pass that interprets every sequence, and of the walk that reads only
// the sequences that may name a bright colour; the walk's is empty when it cannot follow.
// The dark theme's colours are entries of their own.
std::string interpretedTable(const std::string& text,
                             std::optional<DefaultColours> theme = std::nullopt) {
    RtfColourTable table(theme);
    Scanner<ColourCollector> scanner(ElementStyle::initial(), ScanOptions(), table);
    scanner.scan(text);
    return table.text();
}

// The walk over `text` cut at the line starts `cuts` (in order), each part by a walk of its own
// and their pairs given to the table in part order.
std::string walkedTable(const std::string& text, std::optional<DefaultColours> theme = std::nullopt,
                        const std::vector<std::size_t>& cuts = {}) {
    RtfColourTable table(theme);
    if (!BasicColourWalk::suits(table)) {
        return std::string();
    }
    std::vector<BrightPair> pairs;
    std::size_t from = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const std::size_t to = k < cuts.size() ? cuts[k] : text.size();
        BasicColourWalk walk;
        if (!walk.walk(std::string_view(text).substr(from, to - from))) {
            return std::string();
        }
        pairs.insert(pairs.end(), walk.newPairs().begin(), walk.newPairs().end());
        from = to;
    }
    BasicColourWalk::addTo(table, pairs);
    return table.text();
}

// Random lines of the basic and bright colours with the readings the walk must follow: the last
// code of a colour wins, a reset ends both, leading zeros, empty fields, the empty list, a
// trailing empty field repeating the code before it, codes it may pass over unread; and
// sequences that are not SGR, one inside a control string.
std::string randomWalkableText(std::mt19937::result_type seed, unsigned sequences) {
    std::mt19937 engine(seed);
    static const std::vector<std::string> codes = {"0",
                                                   "",
                                                   "1",
                                                   "31",
                                                   "01;31",
                                                   "90",
                                                   "91;100",
                                                   "100;0",
                                                   "97;41",
                                                   "39",
                                                   "49",
                                                   "1;;92",
                                                   "92;",
                                                   "95;31",
                                                   "31;95",
                                                   "107;49",
                                                   "0;93",
                                                   "093",
                                                   "000000000000094",
                                                   "1;4;103",
                                                   "36",
                                                   "102;30",
                                                   "22",
                                                   "27",
                                                   "9",
                                                   "29",
                                                   "8",
                                                   "28",
                                                   "10",
                                                   "11",
                                                   "21",
                                                   "53",
                                                   "96;0;",
                                                   ";",
                                                   "99",
                                                   "348",
                                                   "32",
                                                   "37;47",
                                                   "42",
                                                   "3",
                                                   "13",
                                                   "106;39",
                                                   "0;;;"};
    std::string input;
    for (unsigned k = sequences; k > 0; --k) {
        input += Esc + "[" + codes[engine() % codes.size()] + "m";
        input += engine() % 3 == 0 ? "90;100" : "x";
        if (engine() % 5 == 0) {
            input += engine() % 2 ? "\x1b[K" : "\x1b]0;\x1b[91m\x1b\\";
        }
        if (engine() % 4 == 0) {
            input += std::string(engine() % 20, ' ') + "\n";
        }
    }
    return input;
}

const std::optional<DefaultColours> Themes[] = {std::nullopt, palette::darkDefaults()};

TEST(RtfColourWalk, GivesTheTableOfThePassThatInterprets) {
    // Many short texts, so that the order of first use is put to the test.
    for (unsigned round = 0; round < 2000; ++round) {
        const std::string input = randomWalkableText(20261223 + round, 1 + round % 8);
        for (const auto& theme : Themes) {
            const std::string walked = walkedTable(input, theme);
            ASSERT_FALSE(walked.empty()) << input;
            ASSERT_EQ(walked, interpretedTable(input, theme)) << input;
        }
    }
    // The fixtures, the fuzz inputs and the random texts, wherever the walk can follow them.
    for (const differential::Input& each : differential::inputs()) {
        const std::string table = walkedTable(each.text);
        if (!table.empty()) {
            EXPECT_EQ(table, interpretedTable(each.text)) << each.name;
        }
    }
}

TEST(RtfColourWalk, PartsCutAtLineStartsGiveTheTableOfTheWhole) {
    // A bright colour new to a later part but met in an earlier one, or new to both: the parts'
    // pairs must merge into the order of the whole text.
    std::mt19937 engine(20261224);
    for (unsigned round = 0; round < 500; ++round) {
        const std::string input = randomWalkableText(round, 8 + round % 40);
        std::vector<std::size_t> lineStarts;
        for (std::size_t feed = input.find('\n');
             feed != std::string::npos && feed + 1 < input.size();
             feed = input.find('\n', feed + 1)) {
            lineStarts.push_back(feed + 1);
        }
        for (const auto& theme : Themes) {
            const std::string whole = walkedTable(input, theme);
            ASSERT_EQ(whole, interpretedTable(input, theme)) << input;
            ASSERT_EQ(walkedTable(input, theme, lineStarts), whole) << "every line a part";
            for (int cutting = 0; cutting < 8; ++cutting) {
                std::vector<std::size_t> cuts;
                std::sample(lineStarts.begin(), lineStarts.end(), std::back_inserter(cuts),
                            1 + engine() % 7, engine);
                ASSERT_EQ(walkedTable(input, theme, cuts), whole)
                    << testing::PrintToString(input) << " cut at " << testing::PrintToString(cuts);
            }
        }
    }
}

TEST(RtfColourWalk, StopsWhereItCannotFollow) {
    // Faint, the negative image, 38 and 48 in both notations, private markers, numbers beyond
    // every code: each also when the sequence is long or ends the text, so that both ways of
    // reading a sequence meet it.
    for (const char* codes : {"2", "02", "1;2", "7", "0;07", "38;5;1", "48;5;1", "48;2;1;2;3",
                              "38:5:1", "4:3", "?1", ">4;2", "1;99999", "00000000000000000007"}) {
        for (const std::string& after : {std::string("x\n"), std::string(), std::string(20, 'y')}) {
            const std::string sequence = std::string(codes).append("m").append(after);
            EXPECT_EQ(walkedTable("\x1b[" + sequence), "") << codes;
            EXPECT_EQ(walkedTable("\x1b[1;;;;;;;;;;;;;;;;;;" + sequence), "")
                << codes << " after a long list";
        }
    }
}

TEST(RtfGenerator, HyperlinksAreFieldsAroundWholeRuns) {
    const std::string link = Esc + "]8;;";
    const std::string st = Esc + "\\";
    const std::string field = "{\\field{\\*\\fldinst HYPERLINK ";
    const std::pair<std::string, std::string> cases[] = {
        {link + "https://x.test/a?q=1" + st + "doc" + link + st + " after",
         field + "\"https://x.test/a?q=1\"}{\\fldrslt doc}} after\\line\n"},
        {link + "file:///C:\\tmp/{a} \"b\"\xc3\xa9" + st + "f" + link + st,
         field + "\"file:///C:\\\\tmp/\\{a\\}%20%22b%22%C3%A9\"}{\\fldrslt f}}\\line\n"},
        {link + "javascript:x" + st + "j" + link + st, "j\\line\n"},
        // The run in force closes before the field and opens again inside it, and after it.
        {Esc + "[31ma" + link + "http://r/" + st + "b" + link + st + "c" + Esc + "[0m",
         "{\\cf2{a}}" + field + "\"http://r/\"}{\\fldrslt {\\cf2{b}}}}{\\cf2{c}}\\line\n"},
        // A field left open at the end is closed after the run.
        {link + "http://o/" + st + Esc + "[1mx",
         field + "\"http://o/\"}{\\fldrslt {\\cf1{\\b x\\line\n\\b0 }}}}"},
        // Each link's markup on its own, a shorter one after a longer one, and a close alone.
        {link + "https://long.test/" + std::string(40, 'p') + st + "a" + link + "http://s/" + st +
             "b" + link + "javascript:x" + st + "c" + link + st,
         field + "\"https://long.test/" + std::string(40, 'p') + "\"}{\\fldrslt a}}" + field +
             "\"http://s/\"}{\\fldrslt b}}c\\line\n"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(body(input), expected) << testing::PrintToString(input);
        EXPECT_EQ(body(input, "utf-8"), expected) << testing::PrintToString(input);
    }
}

TEST(RtfGenerator, ReusedGeneratorReopensTheRunItEndedIn) {
    RtfGenerator generator;
    const std::string first = generator.generateString(Esc + "[32mgreen");
    EXPECT_EQ(first, DocumentStart + "{\\cf3{green\\line\n}}}\n");
    EXPECT_EQ(generator.generateString("still" + Esc + "[0m"),
              DocumentStart + "{\\cf3{still}}\\line\n}\n");
}

TEST(RtfGenerator, PageSizes) {
    struct Case {
        std::string name;
        std::string size;
    };
    const Case cases[] = {
        {"a3", "\\paperw16837\\paperh23811"},      {"a4", "\\paperw11905\\paperh16837"},
        {"a5", "\\paperw8390\\paperh11905"},       {"b4", "\\paperw14173\\paperh20012"},
        {"b5", "\\paperw9977\\paperh14173"},       {"b6", "\\paperw7086\\paperh9977"},
        {"letter", "\\paperw12240\\paperh15840"},  {"legal", "\\paperw12240\\paperh20163"},
        {"A4", "\\paperw11905\\paperh16837"},      {"", "\\paperw11905\\paperh16837"},
        {"tabloid", "\\paperw11905\\paperh16837"},
    };
    for (const Case& c : cases) {
        RtfGenerator generator;
        generator.setPageSize("letter");
        generator.setPageSize("a4");
        generator.setPageSize(c.name);
        EXPECT_NE(generator.generateString("").find(c.size + "\\margl"), std::string::npos)
            << c.name;
    }
}

TEST(RtfGenerator, UnknownPageSizeKeepsTheOneInForce) {
    RtfGenerator generator;
    generator.setPageSize("legal");
    generator.setPageSize("Letter");
    EXPECT_NE(generator.generateString("").find("\\paperw12240\\paperh20163"), std::string::npos);
}

TEST(RtfGenerator, FontSizeInHalfPoints) {
    struct Case {
        std::string text;
        std::string size;
    };
    const Case cases[] = {
        {"10pt", "\\fs20\n"},
        {"12pt", "\\fs24\n"},
        {"11.5pt", "\\fs22\n"},
        {"0", "\\fs20\n"},
        {"big", "\\fs20\n"},
        {"", "\\fs20\n"},
        {"2000000000pt", "\\fs4000000000\n"},  // no overflow while doubling
    };
    for (const Case& c : cases) {
        RtfGenerator generator;
        generator.setFontSize(c.text);
        EXPECT_NE(generator.generateString("").find("\\f1" + c.size), std::string::npos) << c.text;
    }
}

TEST(RtfGenerator, FontNameIsWrittenAsGiven) {
    RtfGenerator generator;
    generator.setFont("Odd}Font");
    EXPECT_NE(generator.generateString("").find("\\fcharset0 Odd}Font;}}"), std::string::npos);
}

TEST(RtfGenerator, Utf8TextAsUnicodeEscapes) {
    struct Case {
        const char* name;
        std::string input;
        std::string body;
    };
    const Case cases[] = {
        {"two bytes", "na\xc3\xafve", "na\\u239 ve\\line\n"},
        {"three bytes above U+7FFF are negative", "\xe6\x97\xa5\xe2\x80\x94",
         "\\u26085 \\u8212 \\line\n"},
        {"U+FFFF", "\xef\xbf\xbf", "\\u-1 \\line\n"},
        {"four bytes give a surrogate pair", "\xf0\x9f\x98\x80!", "\\u-10179 \\u-8704 !\\line\n"},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", "\\u-9217 \\u-8193 \\line\n"},
        {"a space after a character stays text", "\xc3\xa9 9", "\\u233  {9}\\line\n"},
        // Bytes that are no well-formed character are written as without the setting.
        {"lone Latin-1 letter", "caf\xe9", "caf\\'e9\\line\n"},
        {"lone continuation byte", "\x80x", "\x80x\\line\n"},
        {"cut short by ASCII",
         "\xe2\x80"
         "a",
         "\xe2\x80"
         "a\\line\n"},
        {"cut short by a new lead byte", "\xe2\xc3\xa9", "\xe2\\u233 \\line\n"},
        {"cut short by the line end", "\xc3\nb", "\xc3\\line\nb\\line\n"},
        {"cut short by the end of the input", "\xf0\x9f\x98", "\xf0\x9f\x98\\line\n"},
        {"overlong form", "\xc0\xaf\xe0\x80\xaf", "\\'c0\xaf\\'e0\x80\xaf\\line\n"},
        {"surrogate code point", "\xed\xa0\x80", "\xed\xa0\x80\\line\n"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80\\line\n"},
        {"inside a run", Esc + "[1m\xc3\xa4" + Esc + "[0m", "{\\cf1{\\b \\u228 \\b0 }}\\line\n"},
        {"a sequence between the bytes breaks the character", "\xc3" + Esc + "[1m\xa4",
         "\xc3{\\cf1{\\b \xa4\\line\n\\b0 }}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(body(c.input, "utf-8"), c.body) << c.name;
    }
}

TEST(RtfGenerator, OnlyTheUtf8SettingDecodes) {
    const std::string text = "na\xc3\xafve \xe4";
    EXPECT_EQ(body(text, "UTF-8"), body(text, "utf-8"));
    for (const char* encoding : {"none", "iso-8859-1", "utf8", "windows-1252", ""}) {
        EXPECT_EQ(body(text, encoding), "na\xc3\xafve \\'e4\\line\n") << encoding;
    }
}

TEST(RtfGenerator, Utf8CharacterAcrossTheLoopsWriteChunks) {
    // The loop writes in chunks of some kilobytes: a character split between two of them must
    // still come out whole, also after an ASCII run long enough to be written straight through.
    // Short runs, of every length about the sixteen-byte copies, fill the escaping buffer many
    // times over, so that they meet its end at every offset.
    struct Case {
        std::string line;
        std::string expected;
    };
    std::vector<Case> cases(3);
    for (int i = 0; i < 50000; ++i) {
        cases[0].line += "\xe2\x9c\x93";  // U+2713
        cases[0].expected += "\\u10003 ";
    }
    for (const std::size_t run : std::vector<std::size_t>{4095, 4096, 65535, 65536, 70000, 1}) {
        cases[1].line += std::string(run, 'a') + "\xc3\xa9";  // U+00E9
        cases[1].expected += std::string(run, 'a') + "\\u233 ";
    }
    for (int round = 0; round < 100; ++round) {
        for (std::size_t run = 0; run < 70; ++run) {
            const std::string ascii(run, static_cast<char>('a' + run % 26));
            cases[2].line += "\xc3\xa9" + ascii;
            cases[2].expected += "\\u233 " + ascii;
        }
    }
    for (const Case& c : cases) {
        EXPECT_EQ(body(c.line, "utf-8"), c.expected + "\\line\n");
    }
}

// Refuses the first block of the body's text and takes everything else, as a device that was
// full for a moment would.
class FailsOnceBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char* text, std::streamsize length) override {
        if (!refused &&
            std::string(text, static_cast<std::size_t>(length)).find("caf") != std::string::npos) {
            refused = true;
            return 0;
        }
        return length;
    }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }

private:
    bool refused = false;
};

TEST(RtfGenerator, WriteFailureInTheBodyIsReported) {
    for (const char* encoding : {"none", "utf-8"}) {
        RtfGenerator generator;
        generator.setEncoding(encoding);
        std::istringstream in("caf\xc3\xa9\n");
        FailsOnceBuffer refusing;
        std::ostream out(&refusing);
        EXPECT_EQ(generator.generateStream(in, out), OUTPUT_FAILED) << encoding;
    }
    RtfGenerator generator;
    generator.setEncoding("utf-8");
    EXPECT_EQ(generator.generateFileFromString(std::string(200000, 'a') + "\xc3\xa9", "/dev/full"),
              OUTPUT_FAILED);
}

TEST(RtfGenerator, RealToolOutputWithBrightColours) {
    RtfGenerator generator;
    const std::string document = generator.generateString(testfiles::fixture("npm.color.txt"));
    // Bright blue (94), palette entry 12, is the first colour after the basic ones.
    EXPECT_NE(document.find("\\red192\\green192\\blue192;\\red92\\green92\\blue255;}"),
              std::string::npos);
    EXPECT_NE(document.find("{\\cf9{code}}"), std::string::npos);
    EXPECT_NE(document.find("{\\cf2{error}}"), std::string::npos);
    EXPECT_NE(document.find("{\\b npm\\b0 }}"), std::string::npos);
}

// Every group of a document is closed, and none is closed that was not open.
TEST(RtfGenerator, RealToolOutputGivesBalancedGroups) {
    for (const char* tool :
         {"gcc", "ls", "git", "grep", "gcclink", "pytest", "npm", "tmuxpassthrough"}) {
        const std::string input = testfiles::fixture(std::string(tool) + ".color.txt");
        ASSERT_FALSE(input.empty()) << tool;
        for (const std::string& cut : {input, input.substr(0, input.size() / 2)}) {
            RtfGenerator generator;
            const std::string document = generator.generateString(cut);
            int depth = 0;
            int lowest = 1;
            for (std::size_t i = 0; i < document.size(); ++i) {
                if (document[i] == '\\') {
                    ++i;
                } else if (document[i] == '{') {
                    ++depth;
                } else if (document[i] == '}') {
                    --depth;
                    if (i + 2 < document.size()) {
                        lowest = std::min(lowest, depth);
                    }
                }
            }
            EXPECT_EQ(depth, 0) << tool;
            EXPECT_GE(lowest, 1) << tool << ": the document group closed before its end";
        }
    }
}

}  // namespace
}  // namespace chromasift
