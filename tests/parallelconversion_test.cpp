// convertInParallel() against the one-thread conversion: the same bytes for every format, however
// the input is cut into blocks, and a failure on either side ends it with its result.
#include "parallelconversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chunkedoutput.h"
#include "codegenerator.h"
#include "differentialcorpus.h"
#include "formatmakers.h"
#include "html32generator.h"
#include "htmlgenerator.h"
#include "memoryinput.h"
#include "plaintextgenerator.h"
#include "rtfgenerator.h"

namespace {

using chromasift::GeneratorMaker;

formatmakers::NamedMakers formats() {
    using chromasift::HtmlGenerator;
    using chromasift::RtfGenerator;
    using formatmakers::configured;
    return formatmakers::everyFormat({
        {"html fragment",
         configured<HtmlGenerator>([](HtmlGenerator& html) { html.setFragmentCode(true); })},
        {"html classes",
         configured<HtmlGenerator>([](HtmlGenerator& html) { html.setCssClasses(true); })},
        {"html dark", configured<HtmlGenerator>(
                          [](HtmlGenerator& html) { html.setTheme(chromasift::Theme::Dark); })},
        {"rtf dark", configured<RtfGenerator>(
                         [](RtfGenerator& rtf) { rtf.setTheme(chromasift::Theme::Dark); })},
    });
}

// How the input reaches the conversion: a stream that can be read twice (a regular file), one
// read once (a pipe: RTF takes its palette table), or the whole text in memory (a mapped file).
enum class Source { File, Pipe, Memory };

constexpr Source Sources[] = {Source::File, Source::Pipe, Source::Memory};

const char* nameOf(Source source) {
    return source == Source::File ? "file" : source == Source::Pipe ? "pipe" : "memory";
}

std::string onOneThread(const GeneratorMaker& make, const std::string& text, Source source) {
    chromasift::MemoryInput bytes(text, source != Source::Pipe);
    std::istream in(&bytes);
    std::ostringstream out;
    EXPECT_EQ(make()->generateStream(in, out), chromasift::CONVERSION_OK);
    return out.str();
}

std::string inParallel(const GeneratorMaker& make, const std::string& text, Source source,
                       unsigned threads, std::size_t blockBytes) {
    std::ostringstream out;
    if (source == Source::Memory) {
        EXPECT_EQ(
            chromasift::convertInParallel(make, std::string_view(text), out, threads, blockBytes),
            chromasift::CONVERSION_OK);
        return out.str();
    }
    chromasift::MemoryInput bytes(text, source == Source::File);
    std::istream in(&bytes);
    EXPECT_EQ(chromasift::convertInParallel(make, in, out, threads, blockBytes),
              chromasift::CONVERSION_OK);
    return out.str();
}

TEST(ParallelConversion, DifferentialCorpusGivesTheOneThreadBytes) {
    for (const differential::Input& input : differential::inputs()) {
        for (const auto& [name, make] : formats()) {
            for (const Source source : Sources) {
                const std::string expected = onOneThread(make, input.text, source);
                for (const std::size_t blockBytes : {std::size_t{64}, std::size_t{4096}}) {
                    ASSERT_EQ(inParallel(make, input.text, source, 4, blockBytes), expected)
                        << name << " on " << input.name << " from a " << nameOf(source)
                        << " in blocks of " << blockBytes;
                }
            }
        }
    }
}

// The blocks' output is held in whole large pages, each offered to the caller's advice once (the
// tool asks Linux to back them with huge pages): a chunk off the alignment would get none.
TEST(ParallelConversion, OutputChunksAreWholeAlignedLargePages) {
    std::string text;
    const std::string random = differential::randomSgrText(20261224, 20000);
    while (text.size() < (std::size_t{3} << 20)) {
        text += random;
    }
    const GeneratorMaker html = [] { return std::make_unique<chromasift::HtmlGenerator>(); };
    const std::string expected = onOneThread(html, text, Source::Memory);
    constexpr std::uintptr_t Large = chromasift::ChunkedOutput::ChunkBytes;
    for (const Source source : {Source::File, Source::Memory}) {
        std::atomic<int> chunks{0};
        std::atomic<int> misplaced{0};
        const chromasift::ChunkAdvice advice = [&](char* memory, std::size_t bytes) {
            ++chunks;
            if (reinterpret_cast<std::uintptr_t>(memory) % Large != 0 || bytes % Large != 0) {
                ++misplaced;
            }
        };
        std::ostringstream out;
        chromasift::MemoryInput bytes(text, true);
        std::istream in(&bytes);
        const std::size_t blockBytes = std::size_t{1} << 20;
        EXPECT_EQ(
            source == Source::Memory
                ? chromasift::convertInParallel(html, std::string_view(text), out, 3, blockBytes,
                                                chromasift::BlockRelease(), advice)
                : chromasift::convertInParallel(html, in, out, 3, blockBytes, advice),
            chromasift::CONVERSION_OK);
        EXPECT_EQ(out.str(), expected) << nameOf(source);
        EXPECT_GT(chunks, 0) << nameOf(source);
        EXPECT_EQ(misplaced, 0) << nameOf(source);
    }
}

// Blocks of a megabyte: each block's output outgrows the conversion's buffer and the chunks it is
// kept in until it is written, and a thread's later blocks go on with the style table its earlier
// ones filled, which more new 24-bit colours than the table holds make start afresh.
TEST(ParallelConversion, LargeBlocksGiveTheOneThreadBytes) {
    std::string text;
    const std::string random = differential::randomSgrText(20261225, 4000);
    for (int line = 0; text.size() < (std::size_t{3} << 20); ++line) {
        text += "\x1b[38;2;" + std::to_string(line % 256) + ";" + std::to_string(line / 256 % 256) +
                ";7mline " + std::to_string(line) + "\x1b[0m " +
                random.substr(static_cast<std::size_t>(line) * 37 % (random.size() - 200), 120) +
                "\x1b[0m 0123456789 <&>\n";
    }
    for (const auto& [name, make] : formats()) {
        const std::string expected = onOneThread(make, text, Source::Memory);
        for (const unsigned threads : {2U, 3U}) {
            EXPECT_EQ(inParallel(make, text, Source::Memory, threads, std::size_t{1} << 20),
                      expected)
                << name << " on " << threads << " threads";
        }
    }
}

// Blocks of one byte end at every line feed, so every line start is a split point. Most cases end
// in a bold run, whose tags name the colour in force: a wrong style at a split shows there.
TEST(ParallelConversion, RunsAndSequencesAcrossSplitPoints) {
    const std::string longLine = std::string(5000, 'g');
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a run open across many lines",
         "\x1b[1;31mred\nstill red\n\nand here\x1b[0m plain\nplain\n\x1b[1mb\n"},
        {"no reset at all: every style from the pass over the block before",
         "\x1b[32mgreen\n\x1b[4munderlined\n\x1b[44mon blue\n\x1b[7mreversed\ntext\n\x1b[1mb\n"},
        {"an ESC[0m in an OSC's text ends the OSC and resets the style",
         "\x1b[33myellow\n\x1b]0;title \x1b[0m here\x07 still yellow\nyellow\n\x1b[1mb\n"},
        {"a reset inside a line that starts in a style",
         "\x1b[35mmagenta\nmore \x1b[m plain \x1b[36mcyan\ncyan\n\x1b[1mb\n"},
        {"ESC[m and ESC[0m led by other codes", "\x1b[1mbold\n\x1b[0;34mblue\n\x1b[;1mb\nx\n"},
        {"no line feed at the end", "\x1b[31mred\nlast line in red"},
        {"a line longer than many blocks",
         "\x1b[32m" + longLine + "\x1b[0m" + std::string(3000, 'x') + "\n\x1b[1mb\n"},
        {"carriage returns and CR LF line ends", "\x1b[31mred\r\nstill\rover\r\n\x1b[4mx\r\n"},
        {"UTF-8 and bytes that are not", "\x1b[31m\xc3\xa9t\xc3\n\xa9\xe2\x9c\x93\n\x1b[0m\xff\n"},
        {"24-bit colours first met in later blocks, and again",
         "\x1b[38;2;1;2;3ma\n\x1b[48;2;4;5;6mb\n\x1b[0m\x1b[38;2;7;8;9mc\n\x1b[38;2;1;2;3md\n"},
        {"bright colours first met in later blocks, in another order in each",
         "\x1b[92mg\n\x1b[91;103mr\n\x1b[0mx\n\x1b[101mbg\n\x1b[92;101mg\n\x1b[95mm\n"
         "\x1b[93mm\n\x1b[91m\x1b[1mb\n"},
        {"a sequence RTF's colour walk cannot follow in the last block only",
         "\x1b[91mr\nplain\n\x1b[0mx\n\x1b[94mb\n\x1b[0my\n\x1b[2;95mfaint\x1b[1mb\n"},
        {"a hyperlink open across lines",
         "\x1b]8;;https://example.org/\x1b\\link\nstill link\n\x1b]8;;\x1b\\ plain\n\x1b[1mb\n"},
        {"a link and a run open across lines, reset inside the link",
         "\x1b[31m\x1b]8;;http://a.example/\x07red link\nmore\x1b[0m plain link\nlink\n"
         "\x1b]8;;\x07 end\n\x1b[1mb\n"},
        {"a link that another replaces, then one to a scheme that is not linked",
         "\x1b]8;id=1;http://a.example/\x1b\\a\nstill a\n\x1b]8;;ftp://b.example/\x1b\\b\nb\n"
         "\x1b]8;;javascript:x\x1b\\no link\nnone\n\x1b]8;;mailto:c@example.org\x1b\\c\n"},
        {"a reset after the link's line and a link after the reset's line",
         "\x1b]8;;http://a.example/\x07\x1b[32mx\n\x1b[0mlink\n\x1b[33m\x1b]8;;\x07y\nz\n"
         "\x1b[0m\n\x1b]8;;file:///tmp/a\x07q\nr\n"},
        {"OSC 8 bytes that are no link: no terminator on the line, inside another OSC",
         "\x1b]8;;http://a.example/\x07in\n\x1b]8;;http://b.example/ unterminated\nstill a\n"
         "\x1b]2;\x1b]8;;http://c.example/\x07\nstill a\n\x1b[1mb\n"},
        {"a link open in a line longer than many blocks",
         "\x1b]8;;http://a.example/\x07" + longLine + "\nlink\n\x1b]8;;\x07plain\n"},
        {"empty lines only", "\n\n\n"},
        {"empty input", ""},
    };
    for (const auto& testCase : cases) {
        for (const auto& [name, make] : formats()) {
            for (const Source source : Sources) {
                const std::string expected = onOneThread(make, testCase.text, source);
                for (const unsigned threads : {2U, 3U, 8U}) {
                    for (const std::size_t blockBytes : {std::size_t{1}, std::size_t{10}}) {
                        EXPECT_EQ(inParallel(make, testCase.text, source, threads, blockBytes),
                                  expected)
                            << name << ", " << testCase.what << ", from a " << nameOf(source)
                            << ", " << threads << " threads, blocks of " << blockBytes;
                    }
                }
            }
        }
    }
}

// Gives `limit` bytes of text, then fails as a broken disk does.
class FailingSource : public std::streambuf {
public:
    explicit FailingSource(std::size_t limit) : line("\x1b[31mred line\n"), left(limit) {}

protected:
    int_type underflow() override {
        if (left == 0) {
            throw std::runtime_error("read error");
        }
        const std::size_t size = std::min(left, line.size());
        left -= size;
        setg(line.data(), line.data(), line.data() + size);
        return traits_type::to_int_type(line[0]);
    }

private:
    std::string line;
    std::size_t left;
};

// Takes `limit` bytes, then refuses every write as a full disk does.
class FullSink : public std::streambuf {
public:
    explicit FullSink(std::size_t limit) : left(limit) {}

protected:
    std::streamsize xsputn(const char*, std::streamsize length) override {
        const auto size = static_cast<std::size_t>(length);
        if (size > left) {
            left = 0;
            return 0;
        }
        left -= size;
        return length;
    }
    int_type overflow(int_type c) override {
        return xsputn(nullptr, 1) == 1 ? traits_type::not_eof(c) : traits_type::eof();
    }

private:
    std::size_t left;
};

TEST(ParallelConversion, AFailureOnEitherSideEndsItWithItsResult) {
    const GeneratorMaker html = [] { return std::make_unique<chromasift::HtmlGenerator>(); };
    {
        FailingSource source(100000);
        std::istream in(&source);
        std::ostringstream out;
        EXPECT_EQ(chromasift::convertInParallel(html, in, out, 4, 1000), chromasift::INPUT_FAILED);
    }
    {
        const std::string text = differential::randomSgrText(7, 20000);
        std::istringstream in(text);
        FullSink sink(5000);
        std::ostream out(&sink);
        EXPECT_EQ(chromasift::convertInParallel(html, in, out, 4, 1000), chromasift::OUTPUT_FAILED);
    }
}

// Memory running out on a thread: it reaches the caller as from a one-thread conversion, where
// escaping the thread would end the process (the editor's, for the plug-in).
TEST(ParallelConversion, AFailureThrownOnAThreadReachesTheCaller) {
    const std::string text = differential::randomSgrText(8, 20000);
    for (const bool fromMemory : {false, true}) {
        std::atomic<int> made{0};
        const GeneratorMaker failing = [&made]() -> std::unique_ptr<chromasift::CodeGenerator> {
            if (++made > 2) {  // the conversion's own and one thread's generator
                throw std::bad_alloc();
            }
            return std::make_unique<chromasift::HtmlGenerator>();
        };
        std::istringstream in(text);
        std::ostringstream out;
        EXPECT_THROW(fromMemory ? chromasift::convertInParallel(failing, std::string_view(text),
                                                                out, 4, 1000)
                                : chromasift::convertInParallel(failing, in, out, 4, 1000),
                     std::bad_alloc)
            << (fromMemory ? "from memory" : "from a stream");
    }
}

}  // namespace
