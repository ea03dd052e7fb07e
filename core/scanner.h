// The scanning loop: finds the escape sequences of a text and the text between them, asks the
// SGR interpreter for the style each SGR sequence gives, and reports all of it to a consumer.
#ifndef CHROMASIFT_SCANNER_H
#define CHROMASIFT_SCANNER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "elementstyle.h"
#include "styletable.h"

namespace chromasift {

// How the loop treats SGR sequences.
struct ScanOptions {
    // False for plain output: SGR sequences are removed like any other and the style stays.
    bool interpretsSgr = true;
    // False turns the style table's remembered transitions off, so that every SGR sequence is
    // interpreted on its own; the events are the same either way.
    bool remembersTransitions = true;
};

// Scans text for a Consumer, a template parameter so that its calls are inlined into the loop.
// Offsets are into the text given to scan(). A Consumer provides:
//
//   std::size_t text(const char* bytes, std::size_t from, std::size_t length)
//       bytes[from, length) starts with text: take it up to the next ESC and return that ESC's
//       index, or length. The consumer searches as it copies, one pass over the text.
//   void removed(std::size_t offset, std::size_t length)
//       bytes[offset, offset + length) were an escape sequence, or a lone ESC: not text.
//   void styleChanged(const ElementStyle& style)
//       an SGR sequence, the span removed() reports next, has set `style`.
//   void controlSequence(std::string_view parameters, unsigned char final)
//       the span removed() reports next is a control sequence without intermediate bytes, SGR
//       among them: its parameter bytes and final byte. Only screen mode acts on them.
//   void escapeSequence(unsigned char final)
//       the same for an escape sequence that is ESC and one final byte ("7", "8", "M").
//   void describe(const ElementStyle& style, std::string& open, std::string& close)
//       the markup of a run in `style`, a style met for the first time; empty for none.
//   static constexpr bool mayForgoTransitions
//       true when the consumer may turn the cache off to save making it (short scans); the loop
//       then tests the switch at every SGR sequence. The conversions leave it false.
//   void markup(std::string_view text)
//   void markupFixed(const char* text, std::size_t length)
//       markup to write where the style changes, just before styleChanged(): the close of the
//       run left, then the open of the run entered, as describe() gave them. The table keeps
//       them with the styles and their transitions, so that a repeated sequence costs a look-up
//       and a copy. markup()'s text can be read in whole OutputBuffer::Block blocks,
//       markupFixed()'s for StyleTable::Transition::TextCapacity bytes.
//   void hyperlink(std::string_view uri)
//       an OSC 8 hyperlink to `uri` begins, ending the one in force; the empty URI ends it.
//       The close of the run in force comes before, its open again after.
template <class Consumer>
class Scanner {
public:
    // The consumer is made from `arguments` and lives in the scanner: its buffer and tables are
    // then as near to the loop as the loop's own state.
    template <class... Arguments>
    Scanner(const ElementStyle& start, ScanOptions settings, Arguments&&... arguments)
        : Scanner(newStyles(settings), start, settings, std::forward<Arguments>(arguments)...) {}
    // Goes on with the styles and changes of `known`: a new table, or one that a scan with a
    // consumer made alike left (takeStyles()), whose markup is the same.
    template <class... Arguments>
    Scanner(StyleTable&& known, const ElementStyle& start, ScanOptions settings,
            Arguments&&... arguments)
        : consumer(std::forward<Arguments>(arguments)...),
          options(settings),
          styles(std::move(known)) {
        bool added = false;
        current = enter(start, added);
    }
    // The table a scan with `settings` starts with.
    static StyleTable newStyles(const ScanOptions& settings) {
        return StyleTable(!Consumer::mayForgoTransitions || settings.remembersTransitions);
    }
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Scans a line, or a run of whole lines each ended by a line feed: no sequence runs past a
    // line feed, so a text may be scanned in pieces that end at line feeds.
    void scan(std::string_view text);
    // The style in force after what was scanned.
    const ElementStyle& style() const { return styles.style(current); }
    Consumer& output() { return consumer; }
    // The table, for a later scan with a consumer made alike; the scanner is done with it.
    StyleTable takeStyles() { return std::move(styles); }

private:
    template <bool Interprets>
    void scanWith(std::string_view text);
    // Remove the sequence whose ESC is at `escape`; return where scanning resumes. The first
    // takes control sequences (ESC "["), the second every other sequence and a lone ESC.
    template <bool Interprets>
    std::size_t removeControlSequence(std::string_view text, std::size_t escape);
    std::size_t removeEscape(std::string_view text, std::size_t escape);
    // An OSC's command, the text between ESC "]" and its terminator: only hyperlinks matter.
    void applyOsc(std::string_view command);
    // The SGR sequence text[escape, final] but a reset: applied unless it is a private sequence.
    void applySgrAt(std::string_view text, std::size_t escape, std::size_t final);
    // Enters the style the parameters of `key` lead to.
    void applySgr(const StyleTable::Key& key, std::string_view parameters);
    // applySgr() for "ESC[m" and "ESC[0m", the most frequent sequences of coloured logs: they lead
    // to the same style from every style, which is kept at hand.
    void applyReset(std::string_view parameters);
    // applyReset() for the first reset since the table started: interprets it and keeps the style.
    void learnReset(std::string_view parameters);
    // applySgr() for a change not in the table yet; `key` is null when the parameters are too
    // long to be remembered.
    void learnSgr(const StyleTable::Key* key, std::string_view parameters);
    // The id of `style`, with its markup when it is new; `added` tells whether it is.
    StyleTable::Id enter(const ElementStyle& style, bool& added);
    void changeTo(StyleTable::Id next);

    Consumer consumer;
    ScanOptions options;
    StyleTable styles;
    StyleTable::Id current = 0;
    // The style a reset leads to, valid while the table's generation is resetGeneration.
    StyleTable::Id resetStyle = StyleTable::NoStyle;
    std::size_t resetGeneration = ~std::size_t{0};
    // The storage of every new style's markup, reused.
    std::string openTag;
    std::string closeTag;
};

}  // namespace chromasift

#endif
