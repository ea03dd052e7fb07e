// Screen mode's two ends: the scanner's consumer that feeds a Screen, and the writer of the lines
// that leave it through a generator's masks and tags.
#ifndef CHROMASIFT_SCREENEVENTS_H
#define CHROMASIFT_SCREENEVENTS_H

#include <cstddef>
#include <string>
#include <string_view>

#include "elementstyle.h"
#include "generatoroutput.h"
#include "masktable.h"
#include "screen.h"
#include "styletable.h"

namespace chromasift {

// The scanner's consumer in screen mode: text and C0 controls, control sequences and ESC 7 / 8
// go to the screen, and each SGR's style becomes the style of the cells written next. Nothing is
// written while scanning, so there is no markup to keep.
class ScreenEvents {
public:
    explicit ScreenEvents(Screen& target) : screen(target) {}

    std::size_t text(const char* bytes, std::size_t from, std::size_t length) {
        for (;;) {
            std::size_t stop = from;
            while (stop < length && !isControl(static_cast<unsigned char>(bytes[stop]))) {
                ++stop;
            }
            if (stop > from) {
                screen.print(std::string_view(bytes + from, stop - from));
            }
            if (stop == length || bytes[stop] == static_cast<char>(MaskTable::Escape)) {
                return stop;
            }
            screen.control(static_cast<unsigned char>(bytes[stop]));
            from = stop + 1;
        }
    }
    void removed(std::size_t, std::size_t) {}
    void styleChanged(const ElementStyle& style) { screen.setStyle(style); }
    void controlSequence(std::string_view parameters, unsigned char final) {
        if (final != 'm') {  // SGR comes as styleChanged()
            screen.controlSequence(parameters, final);
        }
    }
    void escapeSequence(unsigned char final) { screen.escape(final); }
    void describe(const ElementStyle&, std::string&, std::string&) {}
    void markup(std::string_view) {}
    void markupFixed(const char*, std::size_t) {}

private:
    // The C0 controls (ESC among them) and DEL: what a screen does not write into a cell.
    static constexpr bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

    Screen& screen;
};

// Writes the lines that leave a screen through a generator's output: runs of equal style with the
// generator's tags around them, their text masked as the format masks it.
template <class Stops>
class ScreenOutput final : public ScreenSink {
public:
    ScreenOutput(GeneratorOutput<Stops>& target, const std::string& lineBreakText,
                 const ElementStyle& start)
        : output(target), lineBreak(lineBreakText) {
        current = enter(start);
    }

    void writeRun(const ElementStyle& style, std::string_view text) override {
        if (style != styles.style(current)) {
            // Closed first: entering a new style may start the table afresh.
            output.markup(styles.closeTag(current));
            current = enter(style);
            output.markup(styles.openTag(current));
        }
        output.text(text.data(), 0, text.size());
    }
    void endLine() override { output.append(lineBreak); }

    // The style of the last run written.
    const ElementStyle& style() const { return styles.style(current); }

private:
    StyleTable::Id enter(const ElementStyle& style) {
        bool added = false;
        const StyleTable::Id id = styles.intern(style, added);
        if (added && !style.isReset()) {
            output.describe(style, openTag, closeTag);
            styles.setTags(id, openTag, closeTag);
        }
        return id;
    }

    GeneratorOutput<Stops>& output;
    const std::string& lineBreak;
    StyleTable styles;
    StyleTable::Id current = 0;
    std::string openTag;
    std::string closeTag;
};

}  // namespace chromasift

#endif
