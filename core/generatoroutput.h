// The scanning loop's consumer for a generator: copies and masks the text into the output and
// writes the generator's tags where the style changes.
#ifndef CHROMASIFT_GENERATOROUTPUT_H
#define CHROMASIFT_GENERATOROUTPUT_H

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "codegenerator.h"
#include "elementstyle.h"
#include "masktable.h"
#include "outputbuffer.h"
#include "styletable.h"

namespace chromasift {

// Stops is EscapeStops when the generator masks no byte, TableStops when it masks ranges of
// bytes (RTF), MaskedStops otherwise.
template <class Stops>
class GeneratorOutput {
public:
    GeneratorOutput(CodeGenerator& owner, MaskTable&& table, std::ostream& stream)
        : generator(owner), masks(std::move(table)), stops(makeStops(masks)), out(stream) {}
    GeneratorOutput(const GeneratorOutput&) = delete;
    GeneratorOutput& operator=(const GeneratorOutput&) = delete;

    std::size_t text(const char* bytes, std::size_t from, std::size_t length) {
        if constexpr (Stops::byTable) {
            return out.copyMasked(bytes, from, length, stops, masks);
        }
        for (;;) {
            from = out.copyUntil(bytes, from, length, stops);
            if (Stops::escapeOnly || from == length ||
                bytes[from] == static_cast<char>(MaskTable::Escape)) {
                return from;
            }
            // Masked bytes often come in runs (RTF masks digits): the rest of a run is found
            // here rather than by searching again.
            do {
                out.appendBlocks(masks.text(static_cast<unsigned char>(bytes[from])));
                ++from;
            } while (from < length && masks.masked(static_cast<unsigned char>(bytes[from])));
        }
    }
    static constexpr bool mayForgoTransitions = false;
    void removed(std::size_t, std::size_t) {}
    void styleChanged(const ElementStyle&) {}
    void controlSequence(std::string_view, unsigned char) {}
    void escapeSequence(unsigned char) {}
    // The generator's tags read its current style.
    void describe(const ElementStyle& style, std::string& open, std::string& close) {
        generator.currentStyle = style;
        generator.writeOpenTag(open);
        generator.writeCloseTag(close);
    }
    void markup(std::string_view text) { out.appendBlocks(text); }
    // The address and its markup in strings kept from link to link, so that a link costs no
    // allocation once they are long enough.
    void hyperlink(std::string_view uri) {
        linkUri.assign(uri.data(), uri.size());
        generator.writeLinkMarkup(linkUri, linkText);
        out.append(linkText);
    }
    void markupFixed(const char* text, std::size_t length) {
        out.appendFixed<StyleTable::Transition::TextCapacity>(text, length);
    }

    // Text of the generator's own, outside the scanned input: a line break, an opening tag.
    void append(const std::string& text) { out.append(text); }
    void flush() { out.flush(); }

private:
    static Stops makeStops(const MaskTable& masks) {
        if constexpr (!Stops::escapeOnly) {
            return Stops(masks);
        } else {
            return Stops();
        }
    }

    CodeGenerator& generator;
    const MaskTable masks;
    Stops stops;  // may refer to masks
    OutputBuffer out;
    std::string linkUri;
    std::string linkText;
};

}  // namespace chromasift

#endif
