/*
 * Runs terminal escape sequences through the text, HTML and RTF generators and checks the
 * documents they write. The default theme is compared by digest with recorded output, format by
 * format and input by input. The dark theme is checked by meaning instead: small readers find the
 * final "x" in the markup and report the colours it is drawn in, so one table of expected pairs
 * serves several formats. These readers rely on the exact spelling and order of the generated
 * markup and must change along with it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "differentialcorpus.h"
#include "html32generator.h"
#include "htmlgenerator.h"
#include "memoryinput.h"
#include "plaintextgenerator.h"
#include "rtfgenerator.h"
#include "testfiles.h"

namespace chromasift {
namespace {

namespace fs = std::filesystem;

// FNV-1a, 64 bits: the same digest on every platform, unlike std::hash.
std::uint64_t digest(const std::string& bytes) {
    std::uint64_t value = 0xcbf29ce484222325u;
    for (const char byte : bytes) {
        // The cast keeps bytes from 0x80 up in the range 128 to 255. A signed char would be
        // sign-extended and flip the upper bits as well. The product wraps modulo 2^64, as
        // unsigned arithmetic does.
        value = (value ^ static_cast<unsigned char>(byte)) * 0x100000001b3u;
    }
    return value;
}

std::string readOnce(CodeGenerator& generator, const std::string& input) {
    MemoryInput buffer(input, false);  // read once, as a pipe is
    // The stream only borrows the buffer, so the buffer has to be declared first and outlive it.
    std::istream in(&buffer);
    std::ostringstream out;
    generator.generateStream(in, out);
    return out.str();
}

// Each way of writing a document, in the default theme.
struct Writer {
    // Written to the digest file as one blank-delimited field, so it must contain no spaces.
    const char* name;
    std::function<std::string(const std::string&)> write;
};

// Each function builds a new generator on every call, so no state passes from one input to the
// next.
std::vector<Writer> writers() {
    return {
        {"text",
         [](const std::string& in) {
             PlaintextGenerator generator;
             generator.setPlainOutput(true);
             return generator.generateString(in);
         }},
        {"html", [](const std::string& in) { return HtmlGenerator().generateString(in); }},
        {"html-classes",
         [](const std::string& in) {
             HtmlGenerator generator;
             generator.setCssClasses(true);
             return generator.generateString(in);
         }},
        {"html-screen",
         [](const std::string& in) {
             HtmlGenerator generator;
             generator.setScreenLines(256);
             return generator.generateString(in);
         }},
        {"html32", [](const std::string& in) { return Html32Generator().generateString(in); }},
        {"rtf", [](const std::string& in) { return RtfGenerator().generateString(in); }},
        {"rtf-pipe",
         [](const std::string& in) {
             RtfGenerator generator;
             return readOnce(generator, in);
         }},
    };
}

const fs::path DigestFile = fs::path(CHROMASIFT_FIXTURES) / "default-theme.digests";

// The default theme writes what it wrote before themes existed: the digests of every format's
// output on the differential inputs were recorded then. CHROMASIFT_WRITE_DIGESTS=1 records them
// anew, for a change that is meant to alter the output.
TEST(DefaultTheme, WritesTheRecordedBytesInEveryFormat) {
    // The map sorts the inputs by name, which keeps the recorded file in a stable order. If two
    // inputs shared a name, the later text would replace the earlier one.
    std::map<std::string, std::string> inputs;
    for (const differential::Input& input : differential::inputs()) {
        inputs[input.name] = input.text;
    }
    // Any value of the variable, even an empty one, starts recording, since only its presence is
    // tested.
    if (std::getenv("CHROMASIFT_WRITE_DIGESTS") != nullptr) {
        std::ofstream out(DigestFile);
        for (const auto& [name, text] : inputs) {
            for (const Writer& writer : writers()) {
                out << std::hex << digest(writer.write(text)) << ' ' << writer.name << ' ' << name
                    << '\n';
            }
        }
        // A recording run compares nothing, so it reports itself as skipped rather than passed.
        GTEST_SKIP() << "recorded " << DigestFile;
    }
    std::ifstream recorded(DigestFile);
    ASSERT_TRUE(recorded) << DigestFile;
    std::map<std::string, std::function<std::string(const std::string&)>> byName;
    for (const Writer& writer : writers()) {
        byName[writer.name] = writer.write;
    }
    std::string line;
    int compared = 0;
    while (std::getline(recorded, line)) {
        std::istringstream fields(line);
        std::uint64_t expected = 0;
        std::string format;
        std::string name;
        fields >> std::hex >> expected >> format;
        // The input name is the rest of the line and may contain spaces. Skipping the blank before
        // it makes it match the map key exactly.
        std::getline(fields >> std::ws, name);
        // Inputs added since the digests were recorded are covered once they are recorded anew.
        ASSERT_EQ(inputs.count(name), 1u)
            << "recorded input " << name << " is gone: record the digests anew";
        // Both lookups are checked before use, because operator[] would otherwise insert an empty
        // text or an empty function, and calling the latter throws.
        ASSERT_EQ(byName.count(format), 1u) << format;
        EXPECT_EQ(digest(byName[format](inputs[name])), expected)
            << format << " of " << name << " differs from the output recorded";
        ++compared;
    }
    // An empty digest file would otherwise pass without a single comparison.
    EXPECT_GT(compared, 0);
}

// The colours the text "x" at the end of a document is drawn in, "fg/bg" as "#rrggbb", read off
// the markup around it: the run that holds it, or the page's colours outside every run.
std::string hexOf(const std::string& text, std::size_t at) {
    // `at` is the first digit after the hash, so callers add the full length of their marker, hash
    // included: 7 for color:# and 18 for background-color:#.
    return "#" + text.substr(at, 6);
}

std::string drawnInHtml(const std::string& page) {
    const std::size_t x = page.rfind("x\n");
    const std::size_t open = page.rfind("<span style=\"", x);
    const std::size_t close = page.rfind("</span>", x);
    // A closing tag between the last opening tag and the x means that run has already ended, so
    // the x takes the page's colours.
    if (open == std::string::npos || (close != std::string::npos && close > open)) {
        const std::size_t body = page.find("<body style=\"color:#");
        return body == std::string::npos
                   ? "page"
                   : hexOf(page, body + 20) + "/" +
                         hexOf(page, page.find("background-color:#", body) + 18);
    }
    // The first color:# after the tag must be the foreground. The same letters also end
    // background-color:#, so this works only while the foreground is written first.
    return hexOf(page, page.find("color:#", open) + 7) + "/" +
           hexOf(page, page.find("background-color:#", open) + 18);
}

std::string drawnInHtml32(const std::string& page) {
    const std::size_t x = page.rfind("x\n");
    const std::size_t open = page.rfind("<font color=\"#", x);
    const std::size_t close = page.rfind("</font>", x);
    if (open == std::string::npos || (close != std::string::npos && close > open)) {
        return hexOf(page, page.find("text=\"#") + 7) + "/" +
               hexOf(page, page.find("bgcolor=\"#") + 10);
    }
    // The run gives only the foreground; the background is read from the page's bgcolor in both
    // branches.
    return hexOf(page, open + 14) + "/" + hexOf(page, page.find("bgcolor=\"#") + 10);
}

// The entries of an RTF colour table as "#rrggbb", entry 0 (the reader's default) as "auto".
std::vector<std::string> colourTable(const std::string& document) {
    // Starting with entry 0 makes each vector index equal to the number used by \cf and \chcbpat.
    std::vector<std::string> entries = {"auto"};
    const std::size_t end = document.find('}', document.find("{\\colortbl;"));
    std::size_t at = document.find("\\red", document.find("{\\colortbl;"));
    // When no further \red exists, find returns npos, the largest value, which also ends the loop.
    while (at < end) {
        // `at` is captured by value, so the lambda is built anew for each entry. The conversion
        // stops at the first character that is not a digit.
        const auto component = [&document, at](const char* word) {
            return std::stoi(document.substr(document.find(word, at) + std::strlen(word)));
        };
        // Seven characters for #rrggbb and the terminating NUL.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", component("\\red"), component("\\green"),
                      component("\\blue"));
        entries.emplace_back(hex);
        at = document.find("\\red", at + 1);
    }
    return entries;
}

// The number after `word` at or after `from`, up to `limit`; -1 when the word is not there.
int numberAfter(const std::string& text, const std::string& word, std::size_t from,
                std::size_t limit) {
    const std::size_t at = text.find(word, from);
    // The limit keeps a search in one run's header from picking up a number that belongs to later
    // text.
    return at == std::string::npos || at > limit ? -1 : std::stoi(text.substr(at + word.size()));
}

std::string drawnInRtf(const std::string& document) {
    const std::vector<std::string> table = colourTable(document);
    // An index of -1 or one past the table becomes "missing", so a bad reference fails the
    // comparison instead of reading out of bounds.
    const auto entry = [&table](int index) {
        return index >= 0 && static_cast<std::size_t>(index) < table.size() ? table[index]
                                                                            : "missing";
    };
    const std::size_t plain = document.find("\\plain");
    const std::size_t pard = document.find("\\pard");
    // The page's own colours stand between \plain and \pard, ahead of any run.
    const int pageFg = numberAfter(document, "\\cf", plain, pard);
    const int pageBg = numberAfter(document, "\\chcbpat", plain, pard);
    const std::size_t x = document.rfind("x\\line");
    const std::size_t open = document.rfind("{\\cf", x);
    const std::size_t close = document.rfind("}}", x);
    // A run is an outer group with its text in an inner one, so it ends in two braces. A group
    // that opens before \pard belongs to the header and is not a run.
    if (open == std::string::npos || open < pard || (close != std::string::npos && close > open)) {
        return entry(pageFg) + "/" + entry(pageBg);
    }
    const std::size_t inner = document.find('{', open + 1);
    const int bg = numberAfter(document, "\\chcbpat", open, inner);
    // A run without its own background shows the page's.
    return entry(numberAfter(document, "\\cf", open, inner)) + "/" + entry(bg >= 0 ? bg : pageBg);
}

TEST(DarkTheme, DefaultColoursTakeTheThemesAndExplicitOnesStayExact) {
    const std::string Grey = "#d0d0d0";
    const std::string Page = "#1c1c1c";
    struct Case {
        const char* sequences;
        std::string drawn;  // foreground/background
    };
    // Explicit colours keep their exact values: 37 stays #c0c0c0 although the default text is
    // #d0d0d0. Reverse video swaps whatever pair is in force, so 30;7 draws page-coloured text on
    // black, whichever code comes first. Faint black is (0 + 28) / 2 = 14, or #0e0e0e. Under
    // reverse video faint mixes toward the swapped background, (28 + 208) / 2 = 118, which is
    // #767676 again.
    const Case cases[] = {
        {"", Grey + "/" + Page},
        {"\x1b[1m", Grey + "/" + Page},
        {"\x1b[30m", "#000000/" + Page},
        {"\x1b[37m", "#c0c0c0/" + Page},
        {"\x1b[40m", Grey + "/#000000"},
        {"\x1b[47m", Grey + "/#c0c0c0"},
        {"\x1b[38;5;252m", Grey + "/" + Page},
        {"\x1b[38;2;1;2;3;48;5;196m", "#010203/#ff0000"},
        // 39 and 49 after colours: the defaults again, not black on white.
        {"\x1b[31;41m\x1b[39;49m", Grey + "/" + Page},
        {"\x1b[30;47m\x1b[39m", Grey + "/#c0c0c0"},
        {"\x1b[30;47m\x1b[49m", "#000000/" + Page},
        // Reverse video of the default colours swaps the theme's pair.
        {"\x1b[7m", Page + "/" + Grey},
        {"\x1b[30;7m", Page + "/#000000"},
        {"\x1b[7m\x1b[30m", Page + "/#000000"},
        {"\x1b[7m\x1b[39m", Page + "/" + Grey},
        {"\x1b[7;27m", Grey + "/" + Page},
        {"\x1b[31;0m", Grey + "/" + Page},
        // Faint: halfway toward the dark background, (208 + 28) / 2 = 118.
        {"\x1b[2m", "#767676/" + Page},
        {"\x1b[2;30m", "#0e0e0e/" + Page},
        {"\x1b[2;7m", "#767676/" + Grey},
        {"\x1b[2;22m", Grey + "/" + Page},
    };
    for (const Case& c : cases) {
        const std::string input = std::string(c.sequences) + "x\n";
        HtmlGenerator html;
        html.setTheme(Theme::Dark);
        EXPECT_EQ(drawnInHtml(html.generateString(input)), c.drawn)
            << "HTML " << testing::PrintToString(c.sequences);
        Html32Generator html32;
        html32.setTheme(Theme::Dark);
        // HTML 3.2 colours only the text of a run; its background is the page's.
        EXPECT_EQ(drawnInHtml32(html32.generateString(input)),
                  c.drawn.substr(0, c.drawn.find('/')) + "/" + Page)
            << "HTML 3.2 " << testing::PrintToString(c.sequences);
        RtfGenerator rtf;
        rtf.setTheme(Theme::Dark);
        EXPECT_EQ(drawnInRtf(rtf.generateString(input)), c.drawn)
            << "RTF " << testing::PrintToString(c.sequences);
    }
}

TEST(DarkTheme, RtfReadOnceHasThePageColoursInItsPaletteTable) {
    for (const auto& [sequences, drawn] : std::vector<std::pair<std::string, std::string>>{
             {"", "#d0d0d0/#1c1c1c"},
             {"\x1b[7m", "#1c1c1c/#d0d0d0"},
             {"\x1b[30;2m", "#121212/#1c1c1c"},  // #0e0e0e's nearest palette entry
         }) {
        RtfGenerator generator;
        generator.setTheme(Theme::Dark);
        const std::string document = readOnce(generator, sequences + "x\n");
        // Entry 0, 8 further entries and the 256-colour palette, 265 in all, whatever colours the
        // input uses. Faint black therefore cannot stay exact: its 14 is 6 away from palette grey
        // 8 but 4 away from 18, which gives #121212.
        EXPECT_EQ(colourTable(document).size(), 1u + 8u + 256u);
        EXPECT_EQ(drawnInRtf(document), drawn) << testing::PrintToString(sequences);
    }
}

TEST(DarkTheme, ClassesNameExplicitColoursAndLeaveTheDefaultsToThePage) {
    // Default colours add no class, so 1;39;49 leaves only the bold one. Reversed or faint
    // defaults differ from the page and are named by palette number: grey n is 8 + 10 * (n - 232),
    // so 234 is 28, 252 is 208 and 243 is 118. The x after each tag proves that no further class
    // or tag follows.
    const std::pair<const char*, const char*> cases[] = {
        {"\x1b[30m", "<span class=\"f0\">x"},
        {"\x1b[1;39;49m", "<span class=\"bo\">x"},
        {"\x1b[7m", "<span class=\"fp234 gp252\">x"},
        {"\x1b[2m", "<span class=\"fp243\">x"},
    };
    for (const auto& [sequences, tag] : cases) {
        HtmlGenerator generator;
        generator.setTheme(Theme::Dark);
        generator.setCssClasses(true);
        EXPECT_NE(generator.generateString(std::string(sequences) + "x\n").find(tag),
                  std::string::npos)
            << testing::PrintToString(sequences);
    }
}

}  // namespace
}  // namespace chromasift
