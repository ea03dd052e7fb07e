// Runs of text with the style each is drawn in, and the escape sequences between them: the
// scanning loop's events for consumers outside the conversions, such as an editor's colouring.
#ifndef CHROMASIFT_RUNSCANNER_H
#define CHROMASIFT_RUNSCANNER_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "elementstyle.h"

namespace chromasift {

// Receives the events of scanRuns() in input order. Offsets are into the text scanned; every
// byte of it is in exactly one run or one removed span.
class RunConsumer {
public:
    virtual ~RunConsumer();

    // text[offset, offset + length) is text, drawn in `style`. Line feeds, tabs and other
    // control bytes are part of runs. Two runs in a row may share a style.
    virtual void run(std::size_t offset, std::size_t length, const ElementStyle& style) = 0;
    // text[offset, offset + length) is an escape sequence, or a lone ESC, which a conversion
    // removes.
    virtual void removed(std::size_t offset, std::size_t length) = 0;

protected:
    RunConsumer() = default;
    RunConsumer(const RunConsumer&) = default;
    RunConsumer& operator=(const RunConsumer&) = default;
};

// Scans `text`, which starts in style `start` (ElementStyle::initial() at the start of a
// document), and returns the style in force at its end. No sequence runs past a line feed, so a
// scan may restart at any line start with the style in force there: it reports what a scan of
// the whole document reports from that line on.
ElementStyle scanRuns(std::string_view text, const ElementStyle& start, RunConsumer& consumer);

// The style in force at the end of `text` when it starts in `start`: what a selection that
// begins there inherits. Looks at the escape sequences only.
ElementStyle styleAfter(std::string_view text, const ElementStyle& start);

// What a part of a document cut at a line start inherits from the text before it.
struct TextState {
    ElementStyle style = ElementStyle::initial();
    // The URI of the OSC 8 hyperlink in force, empty for none.
    std::string link;
};

// styleAfter() with the hyperlink in force at the end.
TextState stateAfter(std::string_view text, const TextState& start);

// The hyperlink in force at the end of `text` when `text` starts or ends one (empty for ended),
// which is then the same whatever `text` starts in; none when it does neither.
std::optional<std::string> linkAfter(std::string_view text);

}  // namespace chromasift

#endif
