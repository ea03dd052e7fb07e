// The scanning loop per generator, on the corpus held in memory and written to a sink that
// only counts, so that the figures are the loop's and not the disk's.
#include <benchmark/benchmark.h>

#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "codegenerator.h"
#include "corpus.h"
#include "html32generator.h"
#include "memoryinput.h"
#include "outputtype.h"

namespace {

class CountingSink : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

const std::string& corpus() {
    static const std::string text = chromasift::bench::makeCorpus(std::size_t{8} * 1000 * 1000);
    return text;
}

// The digit-heavy log: timestamps, sizes and counts, many of them coloured.
const std::string& digits() {
    static const std::string text =
        chromasift::bench::makeDigitCorpus(std::size_t{8} * 1000 * 1000);
    return text;
}

// Text without a single escape sequence: the loop's floor.
const std::string& plainText() {
    static const std::string text = [] {
        std::string result;
        while (result.size() < std::size_t{8} * 1000 * 1000) {
            result += "src/parser.c:42:7: the quick brown fox jumps over the lazy dog\n";
        }
        return result;
    }();
    return text;
}

enum class Kind { Strip, Text, Html, Rtf, Html32 };

std::unique_ptr<chromasift::CodeGenerator> makeGenerator(Kind kind) {
    switch (kind) {
        case Kind::Strip:
        case Kind::Text: {
            std::unique_ptr<chromasift::CodeGenerator> text(
                chromasift::CodeGenerator::getInstance(chromasift::TEXT));
            text->setPlainOutput(kind == Kind::Strip);
            return text;
        }
        case Kind::Html:
            return std::unique_ptr<chromasift::CodeGenerator>(
                chromasift::CodeGenerator::getInstance(chromasift::HTML));
        case Kind::Rtf:
            return std::unique_ptr<chromasift::CodeGenerator>(
                chromasift::CodeGenerator::getInstance(chromasift::RTF));
        case Kind::Html32:
            return std::make_unique<chromasift::Html32Generator>();
    }
    return nullptr;
}

void convert(benchmark::State& state, Kind kind, const std::string& input, bool seekable) {
    CountingSink sink;
    std::ostream out(&sink);
    for ([[maybe_unused]] auto _ : state) {
        // A fresh generator each time: a style left open would change the next run's output.
        const auto generator = makeGenerator(kind);
        chromasift::MemoryInput source(input, seekable);
        std::istream in(&source);
        if (generator->generateStream(in, out) != chromasift::CONVERSION_OK) {
            state.SkipWithError("conversion failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

}  // namespace

int main(int argc, char** argv) {
    struct Case {
        const char* name;
        Kind kind;
        bool seekable;
        const std::string& (*input)();
    };
    // digits* run the digit-heavy log. corpusTextInterpreted is the text generator with the SGR
    // interpreter on, which the tool does not use. The inputs seek as a file does, but
    // corpusRtfPipe's: RTF then takes its colour table without a first pass.
    const Case cases[] = {
        {"corpusStrip", Kind::Strip, true, corpus},
        {"corpusTextInterpreted", Kind::Text, true, corpus},
        {"corpusHtml", Kind::Html, true, corpus},
        {"corpusRtf", Kind::Rtf, true, corpus},
        {"corpusRtfPipe", Kind::Rtf, false, corpus},
        {"corpusHtml32", Kind::Html32, true, corpus},
        {"digitsStrip", Kind::Strip, true, digits},
        {"digitsHtml", Kind::Html, true, digits},
        {"digitsRtf", Kind::Rtf, true, digits},
        {"plainStrip", Kind::Strip, true, plainText},
        {"plainHtml", Kind::Html, true, plainText},
        {"plainRtf", Kind::Rtf, true, plainText},
    };
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark(c.name, [c](benchmark::State& state) {
            convert(state, c.kind, c.input(), c.seekable);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
