// scanRuns(), styleAfter() and stateAfter(): the scanning loop with consumers that report runs or
// nothing.
#include "runscanner.h"

#include "runevents.h"
#include "scanner.h"

namespace chromasift {

namespace {

// A scan shorter than this goes without the style cache: making the cache costs about what
// interpreting the sequences of this much text does, and an editor asks for short scans often.
constexpr std::size_t CachedScanBytes = std::size_t{64} * 1024;

ScanOptions optionsFor(std::string_view text) {
    ScanOptions options;
    options.remembersTransitions = text.size() >= CachedScanBytes;
    return options;
}

}  // namespace

RunConsumer::~RunConsumer() = default;

// cppcheck-suppress constParameter ; RunEvents calls the consumer, which cppcheck does not follow
// through the scanner's two constructors
ElementStyle scanRuns(std::string_view text, const ElementStyle& start, RunConsumer& consumer) {
    Scanner<RunEvents> scanner(start, optionsFor(text), consumer, start);
    scanner.scan(text);
    return scanner.style();
}

ElementStyle styleAfter(std::string_view text, const ElementStyle& start) {
    Scanner<StyleEvents> scanner(start, optionsFor(text));
    scanner.scan(text);
    return scanner.style();
}

TextState stateAfter(std::string_view text, const TextState& start) {
    Scanner<StyleEvents> scanner(start.style, optionsFor(text));
    scanner.scan(text);
    const std::optional<std::string_view> link = scanner.output().link;
    return {scanner.style(), link ? std::string(*link) : start.link};
}

std::optional<std::string> linkAfter(std::string_view text) {
    Scanner<StyleEvents> scanner(ElementStyle::initial(), optionsFor(text));
    scanner.scan(text);
    const std::optional<std::string_view> link = scanner.output().link;
    return link ? std::optional<std::string>(*link) : std::nullopt;
}

}  // namespace chromasift
