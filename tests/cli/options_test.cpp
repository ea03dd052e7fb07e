/*
 * Checks the command-line parser by handing it argument lists and comparing the options it fills
 * in or the text of its error. Many tests of accepted input go through one helper, which expects
 * an empty error and hands on the options; tests of refusals read the error directly. Larger
 * groups of cases stand in tables, and a failing row prints its input. The remaining tests cover
 * the rules beside the parser: the default number of jobs, the default title, the page size table
 * and the help text.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "parallelconversion.h"

namespace chromasift::cli {
namespace {

using Arguments = std::vector<std::string>;

// EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value. After an
// unexpected error the test therefore goes on with the returned options and may report further
// failures.
Options parsed(const Arguments& arguments) {
    const ParseResult result = parseCommandLine(arguments);
    EXPECT_EQ(result.error, "") << "arguments: " << ::testing::PrintToString(arguments);
    return result.options;
}

TEST(CommandLine, DefaultsReadStandardInputAsText) {
    const Options options = parsed({});
    EXPECT_EQ(options.action, Action::Convert);
    EXPECT_EQ(options.format, Format::Text);
    EXPECT_EQ(options.inputPath, "");
    EXPECT_EQ(options.outputPath, "");
    EXPECT_EQ(options.encoding, "utf-8");
    EXPECT_FALSE(options.fragment);
    // Each of these is empty until its option is given, so a single one that is set makes the
    // whole condition true.
    EXPECT_FALSE(options.title || options.font || options.fontSize || options.pageSize);
}

TEST(CommandLine, ValueSpellingsAllMeanTheSame) {
    // A value may be the next argument, be joined to a short option, or follow "=" after a long
    // one. The input file may stand before the options, and "--" ends them.
    const std::vector<Arguments> spellings = {
        {"-o", "out.html", "-f", "html", "in.log"},
        {"-oout.html", "-fhtml", "in.log"},
        {"--output=out.html", "--format=html", "in.log"},
        {"--output", "out.html", "--format", "html", "in.log"},
        {"in.log", "--format=html", "--output=out.html"},
        {"-f", "html", "-o", "out.html", "--", "in.log"},
    };
    for (const Arguments& arguments : spellings) {
        const ParseResult result = parseCommandLine(arguments);
        // A row that fails to parse ends the test here, since its fields would say nothing useful.
        ASSERT_EQ(result.error, "") << ::testing::PrintToString(arguments);
        EXPECT_EQ(result.options.format, Format::Html);
        EXPECT_EQ(result.options.outputPath, "out.html");
        EXPECT_EQ(result.options.inputPath, "in.log");
    }
}

TEST(CommandLine, EveryOptionReachesItsField) {
    // The values differ from the defaults, so an option that is dropped or stored in another field
    // shows up. value_or turns a missing value into a failed comparison instead of an invalid
    // access.
    const Options options =
        parsed({"--format=rtf", "--title=Nightly build", "--font=DejaVu Sans Mono",
                "--font-size=12pt", "--encoding=none", "--fragment", "--page-size=letter"});
    EXPECT_EQ(options.format, Format::Rtf);
    EXPECT_EQ(options.title.value_or(""), "Nightly build");
    EXPECT_EQ(options.font.value_or(""), "DejaVu Sans Mono");
    EXPECT_EQ(options.fontSize.value_or(""), "12pt");
    EXPECT_EQ(options.encoding, "none");
    EXPECT_TRUE(options.fragment);
    EXPECT_EQ(options.pageSize.value_or(""), "letter");
    // Without --screen the count is 0, and --screen alone gives 256. An explicit count replaces
    // the 256 on either side of --screen: 1000 comes before it, 65536 after it.
    EXPECT_EQ(options.screenLines, 0u);
    EXPECT_EQ(parsed({"--screen"}).screenLines, 256u);
    EXPECT_EQ(parsed({"--screen-lines=1000", "--screen"}).screenLines, 1000u);
    EXPECT_EQ(parsed({"--screen", "--screen-lines", "65536"}).screenLines, 65536u);
}

TEST(CommandLine, JobsAreANumberOfThreadsFromOneTo256) {
    // Not giving the option leaves the field empty instead of storing a number.
    EXPECT_FALSE(parsed({}).jobs);
    EXPECT_EQ(parsed({"-j", "8"}).jobs, 8u);
    EXPECT_EQ(parsed({"-j8"}).jobs, 8u);
    EXPECT_EQ(parsed({"--jobs=256"}).jobs, 256u);
    // 0 and 257 lie just outside the range, "4k" has a valid start but a letter after it, and
    // 99999999999 does not fit in 32 bits, so it must be refused rather than wrapped into the
    // range.
    for (const char* refused : {"0", "257", "-1", "x", "4k", "99999999999"}) {
        EXPECT_EQ(parseCommandLine({std::string("--jobs=") + refused}).error,
                  std::string("number of jobs '") + refused + "' is not a number from 1 to 256");
    }
}

TEST(CommandLine, DefaultJobsAreTheCoresForLargeRegularFilesOnly) {
    using chromasift::ParallelInputBytes;
    using chromasift::cli::defaultJobs;
    // The result is the smaller of the cores and eight, but at least 1: 15 cores give 8, 4 give 4
    // and 0 gives 1. Below the threshold, or with no size known, it is 1 whatever the cores. The
    // shift starts from a 64-bit one because shifting a 32-bit int by 40 is undefined.
    const struct {
        std::optional<std::uint64_t> bytes;
        unsigned cores;
        unsigned jobs;
    } cases[] = {
        {std::nullopt, 15, 1},            // a pipe or a terminal
        {0, 15, 1},                       // an empty file
        {ParallelInputBytes - 1, 15, 1},  // below the threshold
        {ParallelInputBytes, 15, 8},      // at it: the cores, at most eight
        {ParallelInputBytes, 4, 4},       // fewer cores than eight
        {std::uint64_t{1} << 40, 1, 1},   // one core
        {std::uint64_t{1} << 40, 0, 1},   // the system does not tell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultJobs(c.bytes, c.cores), c.jobs)
            << (c.bytes ? std::to_string(*c.bytes) : "pipe") << " bytes, " << c.cores << " cores";
    }
}

// The first "-" is the value of -o and the second is the input; both end up as the empty path that
// the defaults use.
TEST(CommandLine, DashNamesTheStandardStreams) {
    const Options options = parsed({"-o", "-", "-"});
    EXPECT_EQ(options.inputPath, "");
    EXPECT_EQ(options.outputPath, "");
    // After "--" even "-o" is a file name, so no value is demanded for it.
    EXPECT_EQ(parsed({"--", "-o"}).inputPath, "-o");
}

TEST(CommandLine, FormatsByName) {
    const std::pair<const char*, Format> formats[] = {{"text", Format::Text},
                                                      {"html", Format::Html},
                                                      {"rtf", Format::Rtf},
                                                      {"html32", Format::Html32}};
    for (const auto& [name, format] : formats) {
        EXPECT_EQ(parsed({"-f", name}).format, format) << name;
    }
}

// Parsing ends at the help or version option: the unknown option and the two input files after it
// would otherwise be errors. An error that stands earlier is still reported, as the last check
// shows.
TEST(CommandLine, HelpAndVersionWinOverWhatFollows) {
    EXPECT_EQ(parsed({"-h", "--bogus"}).action, Action::ShowHelp);
    EXPECT_EQ(parsed({"--help"}).action, Action::ShowHelp);
    EXPECT_EQ(parsed({"-V", "a", "b"}).action, Action::ShowVersion);
    EXPECT_EQ(parsed({"--version"}).action, Action::ShowVersion);
    EXPECT_EQ(parseCommandLine({"--bogus", "-h"}).error, "unknown option '--bogus'");
}

TEST(CommandLine, CssMode) {
    EXPECT_FALSE(parsed({"-f", "html"}).cssClasses);
    EXPECT_FALSE(parsed({"-f", "html", "--css=inline"}).cssClasses);
    EXPECT_TRUE(parsed({"-f", "html", "--css=classes"}).cssClasses);
}

TEST(CommandLine, Theme) {
    EXPECT_FALSE(parsed({"-f", "html"}).darkTheme);
    EXPECT_FALSE(parsed({"-f", "rtf", "--theme=light"}).darkTheme);
    EXPECT_TRUE(parsed({"-f", "rtf", "--theme", "dark"}).darkTheme);
    // When an option is repeated, the last one counts.
    EXPECT_FALSE(parsed({"--theme=dark", "--theme=light"}).darkTheme);
}

TEST(CommandLine, EveryPageSizeOfTheTableIsAccepted) {
    // The names come from the table itself, so a new size is tested here without a change. The
    // usage errors below spell out the list and must then be extended.
    for (const std::string& name : pageSizeNames()) {
        EXPECT_EQ(parsed({"-f", "rtf", "--page-size=" + name}).pageSize.value_or(""), name);
    }
}

struct UsageErrorCase {
    Arguments arguments;
    std::string error;
};

TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
    // Texts are compared in full, so rewording a message means changing its row. An unknown option
    // is named without its value, and a long option cannot be shortened: "--outp" is unknown. A
    // missing value and an empty one have different messages. The line counts test both sides of
    // the range, 0 and 65537, and a number too large for 64 bits.
    const UsageErrorCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--outp=x"}, "unknown option '--outp'"},
        {{"-f", "pdf"}, "unknown format 'pdf' (choose text, html, rtf or html32)"},
        {{"-f", "HTML"}, "unknown format 'HTML' (choose text, html, rtf or html32)"},
        {{"-o"}, "option '-o' needs a value"},
        {{"--output"}, "option '--output' needs a value"},
        {{"--output="}, "option '--output' needs a value that is not empty"},
        {{"--title="}, "option '--title' needs a value that is not empty"},
        {{"--fragment=yes"}, "option '--fragment' takes no value"},
        {{"--page-size=A4"},
         "unknown page size 'A4' (choose a3, a4, a5, b4, b5, b6, letter, legal)"},
        {{"--page-size=tabloid"},
         "unknown page size 'tabloid' (choose a3, a4, a5, b4, b5, b6, letter, legal)"},
        {{"a.log", "b.log"}, "only one input file can be given, not 2"},
        {{"--screen=1"}, "option '--screen' takes no value"},
        {{"--screen-lines=0"},
         "option '--screen-lines' takes a number of lines from 1 to 65536, not '0'"},
        {{"--screen-lines=65537"},
         "option '--screen-lines' takes a number of lines from 1 to 65536, not '65537'"},
        {{"--screen-lines=-5"},
         "option '--screen-lines' takes a number of lines from 1 to 65536, not '-5'"},
        {{"--screen-lines=99999999999999999999"},
         "option '--screen-lines' takes a number of lines from 1 to 65536, not "
         "'99999999999999999999'"},
        {{"--css=class"}, "unknown CSS mode 'class' (choose inline, classes)"},
        {{"--theme=Dark"}, "unknown theme 'Dark' (choose light, dark)"},
        {{"--theme="}, "option '--theme' needs a value that is not empty"},
    };
    for (const UsageErrorCase& c : cases) {
        EXPECT_EQ(parseCommandLine(c.arguments).error, c.error)
            << ::testing::PrintToString(c.arguments);
    }
}

struct DocumentValueCase {
    Arguments arguments;
    bool accepted;
};

// A value breaks a document only in the formats that write it into their markup.
TEST(CommandLine, ValuesThatWouldBreakTheDocumentAreRefused) {
    // The same characters change sides with the format: "A&B <c>" passes in RTF while "A&B" is
    // refused in HTML, and braces with a backslash pass in HTML but not in RTF. Text output
    // accepts them all.
    const DocumentValueCase cases[] = {
        {{"-f", "html", "--font=Mono\"><script>"}, false},
        {{"-f", "html", "--font=A&B"}, false},
        {{"-f", "html", "--font=Mono {x}\\"}, true},
        {{"-f", "html32", "--font=<Mono>"}, false},
        {{"-f", "rtf", "--font=Mono}{\\b"}, false},
        {{"-f", "rtf", "--font=Mono\\"}, false},
        {{"-f", "rtf", "--font=A&B <c>"}, true},
        {{"-f", "text", "--font={<&>}"}, true},
    };
    for (const DocumentValueCase& c : cases) {
        const std::string error = parseCommandLine(c.arguments).error;
        if (c.accepted) {
            EXPECT_EQ(error, "") << ::testing::PrintToString(c.arguments);
        } else {
            // Only this phrase is required, which leaves the rest of the message free to change.
            EXPECT_NE(error.find("would break the document"), std::string::npos)
                << ::testing::PrintToString(c.arguments) << " gave: " << error;
        }
    }
}

// What reaches the generators: HTML writes the size into CSS, RTF reads the number at its start.
TEST(CommandLine, FontSizesArePointsFromOneToAThousand) {
    // Each pair is the value given and the value kept. A missing unit is added, but the digits
    // stay as typed: "1.0" becomes "1.0pt" and "0012pt" keeps its zeros. Both ends of the range, 1
    // and 1000, are accepted.
    const std::pair<const char*, const char*> accepted[] = {
        {"10pt", "10pt"}, {"12", "12pt"},       {"11.5pt", "11.5pt"}, {"1", "1pt"},
        {"1.0", "1.0pt"}, {"0012pt", "0012pt"}, {"1000pt", "1000pt"}, {"1000.00", "1000.00pt"},
    };
    for (const auto& [given, kept] : accepted) {
        EXPECT_EQ(parsed({"--font-size", given}).fontSize.value_or(""), kept) << given;
    }
    // Refused are signs, exponents, other units, blanks, and a point without digits on both sides.
    // 0.5 and 1000.5 show that the range is checked on the fraction too. A quote, an angle bracket
    // or a brace after a valid size must not get through to the markup.
    for (const char* refused :
         {"-5pt", "+5pt", "abc", "1e3pt", "0", "0pt", "0.5pt", "1000.5", "1001",
          "99999999999999999999", "12px", "12 pt", "12.pt", ".5", "pt", "12pt\">", "12}", " 12"}) {
        EXPECT_EQ(parseCommandLine({"--font-size", refused}).error,
                  "font size '" + std::string(refused) +
                      "' is not a number of points from 1 to 1000, such as 10pt or 11.5")
            << refused;
    }
}

TEST(CommandLine, EncodingsAreNamesTheToolKnowsInAnyCase) {
    // The match ignores case, but the name is kept as typed: "UTF-8" is not turned into "utf-8".
    for (const char* name : {"utf-8", "UTF-8", "none", "NONE", "iso-8859-1", "Windows-1252"}) {
        EXPECT_EQ(parsed({"--encoding", name}).encoding, name);
    }
    // "utf8" without its hyphen is no alias, and a leading blank is not trimmed away.
    for (const char* name : {"utf8", "klingon", "utf-8\"><b", "<", " utf-8"}) {
        const std::string error = parseCommandLine({"--encoding", name}).error;
        // rfind from position 0 returns 0 only if the message starts with this text, so the rest
        // of the list of encodings is left open.
        EXPECT_EQ(
            error.rfind("unknown encoding '" + std::string(name) + "' (choose none, utf-8, ", 0),
            0u)
            << error;
    }
}

TEST(CommandLine, DefaultTitleIsTheInputFileName) {
    EXPECT_EQ(defaultTitle(""), "stdin");
    EXPECT_EQ(defaultTitle("build.log"), "build.log");
    // Folders are cut off, so only the last part of the path becomes the title.
    EXPECT_EQ(defaultTitle("logs/ci/build.log"), "build.log");
}

// An option's block runs from its own line to the next option's; each holds an example command.
TEST(CommandLine, HelpShowsEveryOptionWithAnExample) {
    std::istringstream help(usageText());
    std::map<std::string, bool> hasExample;
    std::string current;
    for (std::string line; std::getline(help, line);) {
        const std::size_t text = line.find_first_not_of(' ');
        // A blank line ends the block, so an example further down is not credited to the option
        // above it.
        if (text == std::string::npos) {
            current.clear();
        } else if (text <= 6 && line[text] == '-') {
            // An option line starts with a dash within the first seven columns. "  -o,
            // --output=FILE" gives "--output": the name runs from "--" to the first "=" or blank,
            // or to the end of the line if there is neither.
            const std::size_t longName = line.find("--");
            current = line.substr(longName, line.find_first_of("= ", longName) - longName);
            hasExample[current] = false;
        } else if (!current.empty() && text > 6 && line.find("chromasift ") != std::string::npos) {
            hasExample[current] = true;
        }
    }
    // This list is written by hand, so an option is checked only once its name stands here.
    for (const char* option :
         {"--output", "--format", "--title", "--font", "--font-size", "--encoding", "--fragment",
          "--page-size", "--jobs", "--help", "--version"}) {
        // The presence check comes first because operator[] would insert a missing name with false
        // and report it as lacking an example.
        ASSERT_EQ(hasExample.count(option), 1u) << option << " is not in the help";
        EXPECT_TRUE(hasExample[option]) << option << " has no example";
    }
}

}  // namespace
}  // namespace chromasift::cli
