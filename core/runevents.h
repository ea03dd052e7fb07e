// The scanning loop's consumers behind scanRuns() and styleAfter(): they find the text's end
// at the next ESC and keep no markup.
#ifndef CHROMASIFT_RUNEVENTS_H
#define CHROMASIFT_RUNEVENTS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "elementstyle.h"
#include "masktable.h"
#include "runscanner.h"

namespace chromasift {

// The events these consumers let pass: they keep no markup, move no cursor and follow no link.
class StyleOnlyEvents {
public:
    static constexpr bool mayForgoTransitions = true;
    void controlSequence(std::string_view, unsigned char) {}
    void escapeSequence(unsigned char) {}
    void describe(const ElementStyle&, std::string&, std::string&) {}
    void markup(std::string_view) {}
    void markupFixed(const char*, std::size_t) {}
    void hyperlink(std::string_view) {}
};

// Passes runs and removed spans on to a RunConsumer.
class RunEvents : public StyleOnlyEvents {
public:
    RunEvents(RunConsumer& receiver, const ElementStyle& start)
        : consumer(receiver), style(start) {}

    std::size_t text(const char* bytes, std::size_t from, std::size_t length) {
        const std::size_t stop = EscapeStops().next(bytes, from, length);
        if (stop > from) {
            consumer.run(from, stop - from, style);
        }
        return stop;
    }
    void removed(std::size_t offset, std::size_t length) { consumer.removed(offset, length); }
    void styleChanged(const ElementStyle& next) { style = next; }

private:
    RunConsumer& consumer;
    ElementStyle style;
};

// Takes the text without a look at it: only the style and the hyperlink matter.
class StyleEvents : public StyleOnlyEvents {
public:
    std::size_t text(const char* bytes, std::size_t from, std::size_t length) {
        return EscapeStops().next(bytes, from, length);
    }
    void removed(std::size_t, std::size_t) {}
    void styleChanged(const ElementStyle&) {}
    // Hyperlinks are rare: keeping the last one costs the loop nothing.
    void hyperlink(std::string_view uri) { link = uri; }

    // The URI of the last hyperlink event, empty when it ended the link; none without one.
    std::optional<std::string_view> link;
};

}  // namespace chromasift

#endif
