// A text in memory scanned where it lies against the same text read through a stream: the line
// reader hands out views into the text, and every format gives the stream's bytes.
#include "linereader.h"

#include <gtest/gtest.h>

#include <functional>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codegenerator.h"
#include "differentialcorpus.h"
#include "formatmakers.h"
#include "html32generator.h"
#include "htmlgenerator.h"
#include "memoryinput.h"
#include "plaintextgenerator.h"
#include "rtfgenerator.h"

namespace {

constexpr std::size_t KiB = 1024;

using formatmakers::Maker;

template <class Generator>
Maker screen(std::size_t lines) {
    return formatmakers::configured<Generator>(
        [lines](Generator& generator) { generator.setScreenLines(lines); });
}

formatmakers::NamedMakers formats() {
    using chromasift::HtmlGenerator;
    return formatmakers::everyFormat({
        {"html no style cache", formatmakers::configured<HtmlGenerator>(
                                    [](HtmlGenerator& html) { html.setStyleCache(false); })},
        {"screen text", screen<chromasift::PlaintextGenerator>(50)},
        {"screen html", screen<HtmlGenerator>(3)},
    });
}

// A stream buffer that is not a MemoryInput, so the reader reads it in chunks; like a pipe it
// cannot seek when `seekable` is false (RTF then takes its palette table).
class StreamedText : public std::stringbuf {
public:
    StreamedText(const std::string& text, bool seekable)
        : std::stringbuf(text, std::ios::in), canSeek(seekable) {}

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir way,
                     std::ios_base::openmode which) override {
        return canSeek ? std::stringbuf::seekoff(offset, way, which) : pos_type(off_type(-1));
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return canSeek ? std::stringbuf::seekpos(position, which) : pos_type(off_type(-1));
    }

private:
    bool canSeek;
};

std::string convert(const Maker& make, std::streambuf& source) {
    std::istream in(&source);
    std::ostringstream out;
    EXPECT_EQ(make()->generateStream(in, out), chromasift::CONVERSION_OK);
    return out.str();
}

// Lines longer than the reader's 64 KiB chunk, with sequences and runs across the chunk's end.
std::string longLines() {
    std::string line;
    while (line.size() < 200 * KiB) {
        line += "\x1b[1;3" + std::to_string(line.size() % 8) + "mbold\x1b[m plain <&> 42 ";
    }
    return line + "\n" + line.substr(0, 70 * KiB) + "\x1b]8;;http://a.example/\x07link\n" + line;
}

std::vector<differential::Input> inputs() {
    std::vector<differential::Input> all = differential::inputs();
    const std::vector<differential::Input> edges = {
        {"empty", ""},
        {"a line feed", "\n"},
        {"no line feed at the end", "one\n\x1b[31mred"},
        {"a cut sequence at the end", "one\n\x1b[31"},
        {"an open OSC 8 at the end", "\x1b]8;;http://a.example/\x07link"},
        {"a single line without a line feed", "\x1b[7mreversed 9 \x1b[27m"},
        {"blank lines", "\n\n\x1b[1m\n\n"},
        {"carriage returns", "50%\r100%\r\n\x1b[2Kdone\r"},
        {"long lines", longLines()},
        // A line the stream's reader holds alone still ends in a line feed, which scrolls the
        // alternate screen; the last one has none, and scrolls nothing.
        {"long lines on the alternate screen", "\x1b[?1049h\n\n\n" + longLines() + "\nend"},
    };
    all.insert(all.end(), edges.begin(), edges.end());
    return all;
}

TEST(TextInMemory, GivesTheStreamsBytes) {
    for (const differential::Input& input : inputs()) {
        for (const auto& [name, make] : formats()) {
            for (const bool seekable : {true, false}) {
                StreamedText streamed(input.text, seekable);
                chromasift::MemoryInput memory(input.text, seekable);
                ASSERT_EQ(convert(make, memory), convert(make, streamed))
                    << name << " on " << input.name << (seekable ? "" : ", read once");
            }
        }
    }
}

// The lines are views into the text, not copies, and the stream is left at its end.
TEST(TextInMemory, LinesAreViewsIntoTheText) {
    const struct {
        std::string text;
        std::size_t completeLines;  // the length of the block of complete lines
    } cases[] = {
        {"", 0},
        {"a\nbc\n", 5},
        {"a\nbc\nlast", 5},
        {"no line feed", 0},
        {std::string(100 * KiB, 'x') + "\n" + std::string(70 * KiB, 'y'), 100 * KiB + 1},
    };
    for (const auto& c : cases) {
        chromasift::MemoryInput memory(c.text);
        std::istream in(&memory);
        chromasift::LineReader reader(in);
        const std::string_view block = reader.takeCompleteLines();
        EXPECT_EQ(block.size(), c.completeLines) << c.text.substr(0, 20);
        if (!block.empty()) {
            EXPECT_EQ(block.data(), c.text.data());
        }
        EXPECT_TRUE(reader.takeCompleteLines().empty());
        std::string_view last;
        const bool hasLast = c.completeLines < c.text.size();
        ASSERT_EQ(reader.next(last), hasLast) << c.text.substr(0, 20);
        if (hasLast) {
            EXPECT_EQ(last.data(), c.text.data() + c.completeLines);
            EXPECT_EQ(last.size(), c.text.size() - c.completeLines);
        }
        EXPECT_FALSE(reader.next(last));
        EXPECT_EQ(in.get(), std::istream::traits_type::eof());
    }
}

// A MemoryInput read partly first is taken from where the reading stopped.
TEST(TextInMemory, StartsWhereTheStreamStands) {
    const std::string text = "skipped\nfirst\nsecond";
    chromasift::MemoryInput memory(text);
    std::istream in(&memory);
    std::string skipped;
    std::getline(in, skipped);
    chromasift::LineReader reader(in);
    EXPECT_EQ(reader.takeCompleteLines(), "first\n");
    std::string_view last;
    ASSERT_TRUE(reader.next(last));
    EXPECT_EQ(last, "second");
}

}  // namespace
