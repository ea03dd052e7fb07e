#ifndef CHROMASIFT_SCANNER_H
#define CHROMASIFT_SCANNER_H

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "codegenerator.h"
#include "masktable.h"
#include "outputbuffer.h"
#include "styletable.h"

namespace chromasift {

// The scanning loop of one conversion: copies or masks the text, removes escape sequences, and
// writes the generator's tags where SGR sequences change the style.
class CodeGenerator::Scanner {
public:
    Scanner(CodeGenerator& generator, std::ostream& out);
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Converts a line, or a run of whole lines each ended by a line feed.
    void scan(std::string_view text);
    void appendLineBreak() { out.append(generator.lineBreak); }
    // Writes what is buffered and leaves the generator in the style the text ended in.
    void finish();

private:
    static std::array<std::string, 256> masksOf(CodeGenerator& generator);

    // Interprets is false for plain output, which ignores SGR sequences.
    template <bool Interprets, class Stops>
    void scanWith(std::string_view text, const Stops& stops);
    // Remove the sequence whose ESC is at `escape`; return where scanning resumes. The first
    // takes control sequences (ESC "["), the second every other sequence and a lone ESC.
    template <bool Interprets>
    std::size_t removeControlSequence(std::string_view text, std::size_t escape);
    std::size_t removeEscape(std::string_view text, std::size_t escape);
    // The SGR sequence text[escape, final] but a reset: applied unless it is a private sequence.
    void applySgrAt(std::string_view text, std::size_t escape, std::size_t final);
    // Writes the tags around the change the parameters of `key` make.
    void applySgr(const StyleTable::Key& key, std::string_view parameters);
    // applySgr() for "ESC[m" and "ESC[0m", the most frequent sequences of coloured logs: they lead
    // to the same style from every style, which is kept at hand.
    void applyReset(std::string_view parameters);
    // applyReset() for the first reset since the table started: interprets it and keeps the style.
    void learnReset(std::string_view parameters);
    // applySgr() for a change not in the table yet; `key` is null when the parameters are too
    // long to be remembered.
    void learnSgr(const StyleTable::Key* key, std::string_view parameters);
    // The id of `style`, with its tags when it is new; `added` tells whether it is.
    StyleTable::Id enter(const ElementStyle& style, bool& added);

    CodeGenerator& generator;
    MaskTable masks;
    MaskedStops maskedStops;
    OutputBuffer out;
    StyleTable styles;
    StyleTable::Id current = 0;
    // The style a reset leads to, valid while the table's generation is resetGeneration.
    StyleTable::Id resetStyle = StyleTable::NoStyle;
    std::size_t resetGeneration = ~std::size_t{0};
    std::string openTag;  // the storage of every new style's open tag, reused
    // Within the text being scanned: an OSC that starts before this position has no terminator.
    std::size_t oscUnterminatedBefore = 0;
};

}  // namespace chromasift

#endif
