// Time per MB of converting inputs shaped to hit the slow paths of a scanner: if any of them grows
// faster than the input, its ms/MB climbs from 1 to 10 to 100 MB instead of staying flat.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "codegenerator.h"

namespace {

using chromasift::CodeGenerator;

constexpr std::size_t MB = std::size_t{1000} * 1000;

// Repeats whole units only, so the result can exceed the size by up to one unit less a byte:
// 4-byte units for 9 bytes give 12. The reservation covers that excess. An empty unit would never
// end the loop.
std::string repeated(const std::string& unit, std::size_t size) {
    std::string text;
    text.reserve(size + unit.size());
    while (text.size() < size) {
        text += unit;
    }
    return text;
}

// Forty digits overflow a 64-bit integer, which holds at most 20. Being at namespace scope, the
// string can be used by the lambdas below without a capture, and only captureless lambdas convert
// to the table's function pointers.
const std::string fortyDigits(40, '7');

// Every shape is one line of `size` bytes unless it says otherwise: what happens inside one line
// is where a scanner can go back and forth.
const std::vector<std::pair<std::string, std::string (*)(std::size_t)>> shapes = {
    {"EscBytes", [](std::size_t size) { return std::string(size, '\x1b'); }},
    {"ManyParameters", [](std::size_t size) { return "\x1b[" + repeated("1;", size - 3) + "m"; }},
    {"PaletteIndex40Digits",
     [](std::size_t size) { return repeated("\x1b[38;5;" + fortyDigits + "mx", size); }},
    {"DirectColour40Digits",
     [](std::size_t size) {
         return repeated("\x1b[38;2;" + fortyDigits + ";" + fortyDigits + ";" + fortyDigits + "mx",
                         size);
     }},
    {"LineWithoutFeed",
     [](std::size_t size) { return repeated("abcdefghijklmnopqrstuvwxyz<&>{}\\", size); }},
    {"NulBytes", [](std::size_t size) { return std::string(size, '\0'); }},
    {"InvalidUtf8",
     [](std::size_t size) {
         return repeated("\xc3\x28\xa0\xa1\xe2\x28\xa1\xf0\x28\x8c\xbc\xff\xfe\xc0\xaf", size);
     }},
    {"OpenCsi", [](std::size_t size) { return repeated("\x1b[1", size); }},
    {"OpenOsc", [](std::size_t size) { return repeated("\x1b]x", size); }},
    {"ColouredLines",
     [](std::size_t size) {
         // The one shape that contains line feeds.
         return repeated(
             "\x1b[01m\x1b[Kt.c:1:20:\x1b[m\x1b[K \x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K "
             "expected \x1b[01m\x1b[K';'\x1b[m\x1b[K before '}' token\n",
             size);
     }},
};

// Reads a string in place.
class StringSource : public std::streambuf {
public:
    // Makes the string itself the read area, so nothing is copied and the string must outlive the
    // source unchanged. At its end the base class reports end of file. The base class also refuses
    // to seek, so another pass needs a new source.
    explicit StringSource(std::string& text) {
        setg(text.data(), text.data(), text.data() + text.size());
    }
};

// Counts what the generator writes and keeps none of it.
class CountingSink : public std::streambuf {
public:
    std::size_t written = 0;

protected:
    // Returning the full count tells the stream that everything was written; a smaller value would
    // set its bad bit.
    std::streamsize xsputn(const char*, std::streamsize count) override {
        written += static_cast<std::size_t>(count);
        return count;
    }
    // With no put area set, each single character arrives here. not_eof() keeps the result from
    // being taken for a failure even when c is the end-of-file value.
    int_type overflow(int_type c) override {
        ++written;
        return traits_type::not_eof(c);
    }
};

// The input is built once, outside the timed loop, and the generator is reused for all iterations.
// The streams are new each time, because a source can be read only once and the sink's count has
// to start at 0.
void convert(benchmark::State& state, chromasift::OutputType type, bool plain,
             std::string (*make)(std::size_t)) {
    std::string input = make(static_cast<std::size_t>(state.range(0)) * MB);
    std::unique_ptr<CodeGenerator> generator(CodeGenerator::getInstance(type));
    generator->setPlainOutput(plain);
    std::size_t written = 0;
    for ([[maybe_unused]] auto _ : state) {
        StringSource source(input);
        std::istream in(&source);
        CountingSink sink;
        std::ostream out(&sink);
        if (generator->generateStream(in, out) != chromasift::CONVERSION_OK) {
            state.SkipWithError("conversion failed");
            break;
        }
        written = sink.written;
    }
    // Uses the real input size, since repeated() may round the requested one up.
    const double megabytes = static_cast<double>(input.size()) / MB;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    // The library divides the megabytes per iteration by the time per iteration, then inverts the
    // quotient into seconds per MB. At 10 MB in 50 ms that is 200 MB/s, shown as 0.005 s or 5m.
    state.counters["per_MB"] = benchmark::Counter(
        megabytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["out/in"] = static_cast<double>(written) / static_cast<double>(input.size());
}

void registerAll() {
    struct Mode {
        const char* name;
        chromasift::OutputType type;
        bool plain;
    };
    const Mode modes[] = {{"strip", chromasift::TEXT, true},
                          {"text", chromasift::TEXT, false},
                          {"html", chromasift::HTML, false},
                          {"rtf", chromasift::RTF, false}};
    for (const Mode& mode : modes) {
        if (!std::unique_ptr<CodeGenerator>(CodeGenerator::getInstance(mode.type))) {
            continue;  // a format this build has no generator for
        }
        for (const auto& [shape, make] : shapes) {
            // Names begin like "html/NulBytes/10": mode, shape and the size in MB that convert()
            // reads from state.range(0). The arguments after convert are kept and passed on to it
            // at each run.
            benchmark::RegisterBenchmark((std::string(mode.name) + "/" + shape).c_str(), convert,
                                         mode.type, mode.plain, make)
                ->Arg(1)
                ->Arg(10)
                ->Arg(100)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    // Initialize() has removed the flags it knows from argv, so whatever remains is a mistake on
    // the command line.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
