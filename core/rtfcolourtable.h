// The RTF colour table: the nine entries every document has, then the colours the document uses,
// and which entry each run's colours take.
#ifndef CHROMASIFT_RTFCOLOURTABLE_H
#define CHROMASIFT_RTFCOLOURTABLE_H

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "elementstyle.h"
#include "stylecolour.h"

namespace chromasift {

// One entry of an RTF colour table: \redR\greenG\blueB; with the components in decimal.
std::string colourTableEntry(const StyleColour& colour);

// Entry 0 is the reader's default colour, 1 to 8 the basic colours. A table that collects the
// document's colours adds each colour at its first use; a palette table holds the 256-colour
// palette after them, for an input read only once, and gives any other colour its nearest entry.
//
// With a theme's default colours the terminal's default colours are not left to the reader: the
// text outside every run takes the theme's pair (pageColours()), a run in the default foreground
// names the theme's, and only a background other than the theme's writes \chcbpat.
class RtfColourTable {
public:
    // More entries than this and the document takes the palette table.
    static constexpr std::size_t MaxEntries = 4096;

    // A table that collects colours, entries 0 to 8 for now, and the theme's two after them.
    explicit RtfColourTable(std::optional<DefaultColours> theme = std::nullopt);
    // Entries 0 to 8 and the 256-colour palette, which holds the dark theme's colours.
    static RtfColourTable withPalette(std::optional<DefaultColours> theme = std::nullopt);

    // Adds the colours `style` shows that the table lacks; false once it would need more than
    // MaxEntries, and the table is left as it was before.
    bool add(const ElementStyle& style);

    // Adds the colours of `later` that the table lacks, in their order: `later` is the table of
    // the text after this table's, collected alike from the same start. False once it would
    // need more than MaxEntries; the table is then incomplete.
    bool extend(const RtfColourTable& later);

    // background() for the default background: no \chcbpat.
    static constexpr int NoBackground = -1;

    // The entry of the foreground `style` shows: 0 for the default foreground.
    int foreground(const ElementStyle& style) const;
    // The entry of its background, or NoBackground.
    int background(const ElementStyle& style) const;

    // "{\colortbl;" and the entries from 1 on, "}".
    std::string text() const;
    // With a theme, "\cfN\chcbpatM" of its colours, for the text outside every run; else empty.
    std::string pageColours() const;

private:
    static bool isDefaultForeground(const ElementStyle& style);
    static bool isDefaultBackground(const ElementStyle& style);
    static std::uint32_t keyOf(const StyleColour& colour);
    void append(const StyleColour& colour);
    // The entry of `colour`: the first equal one, in a palette table the nearest palette entry.
    int entryOf(const StyleColour& colour) const;

    std::optional<DefaultColours> themeColours;
    std::vector<StyleColour> entries;  // from entry 1 on
    std::unordered_map<std::uint32_t, int> indexes;
    bool palette = false;
    // In a palette table: the entry each palette colour takes.
    std::array<int, 256> paletteEntries{};
};

// The SGR codes of the bright colours (90-97, 100-107) one sequence leaves in force, 0 for a
// colour that is not bright.
struct BrightPair {
    unsigned char foreground = 0;
    unsigned char background = 0;
};

// RTF's colour pass for the common log coloured with the basic and bright colours only. Without
// faint, the negative image, 38 and 48 anywhere, a style shows the colours its last foreground
// and background codes set, and the basic and default colours are in the table from the start
// (its first entries, a theme's two after them; suits() says whether they are): the table is
// then those and the bright colours in the order in which one is left in force at the end of an
// SGR sequence, foreground before background. So the walk reads only the sequences that may
// name one, without interpreting the rest, and notes the bright pairs in the order they are new
// to it; addTo() gives a table what ColourCollector would, in the same order, for a text that
// starts in a reset style.
//
// What a sequence leaves bright depends on that sequence alone, and no sequence runs past a line
// feed, so a text cut at line feeds may be walked part by part, each part by a walk of its own:
// the parts' pairs, in part order, give the table of the whole. A pair that was not new to its
// part came earlier in the same part, so earlier in the whole text too.
class BasicColourWalk {
public:
    BasicColourWalk();

    // Walks whole lines (or the last line). False at the first SGR sequence it cannot follow
    // (faint, the negative image, 38, 48, ':' sub-parameters, a private marker, a number beyond
    // every code): its pairs are then incomplete.
    bool walk(std::string_view text);

    // The pairs of the sequences walked that left a bright colour in force that no sequence
    // before them in this walk had left, in order.
    const std::vector<BrightPair>& newPairs() const { return pairs; }

    // True when the basic and default colours are in `table`, a table as it was made, from the
    // start: the walk's pairs then give all the colours to add.
    static bool suits(const RtfColourTable& table);
    // Gives `table` the colours of `pairs` that it lacks, in order: `pairs` are the newPairs() of
    // the walks over the consecutive parts of a text, in part order, and `table` one that suits().
    static void addTo(RtfColourTable& table, const std::vector<BrightPair>& pairs);

private:
    // Reads the SGR parameters text[from, to) that may name a bright colour; false for a
    // sequence the walk cannot follow.
    bool follow(const unsigned char* text, std::size_t from, std::size_t to);
    // Reads the sequence whose ESC is text[i], if it is an SGR sequence; false when the walk
    // cannot follow it.
    bool sequenceAt(const unsigned char* text, std::size_t length, std::size_t i);

    std::vector<BrightPair> pairs;
    // The bright colours of `pairs`, foreground ones first.
    std::bitset<16> brightsLeft;
    // Short parameter texts met before, each with its length in the top byte: a sequence met
    // again leaves nothing new. Direct-mapped, with room to spare for the few texts of a log (a
    // collision costs a reading each time); a key of all ones is none.
    std::array<std::uint64_t, 256> passed;
};

// The scanning loop's consumer for the pass that collects a document's colours: it takes no
// text, and each new style met gives its colours to the table.
class ColourCollector {
public:
    explicit ColourCollector(RtfColourTable& collected) : table(collected) {}

    std::size_t text(const char* bytes, std::size_t from, std::size_t length);
    // The pass reads a whole document, where remembered changes pay.
    static constexpr bool mayForgoTransitions = false;
    void removed(std::size_t, std::size_t) {}
    void styleChanged(const ElementStyle&) {}
    void controlSequence(std::string_view, unsigned char) {}
    void escapeSequence(unsigned char) {}
    void describe(const ElementStyle& style, std::string&, std::string&) {
        full = full || !table.add(style);
    }
    void markup(std::string_view) {}
    void markupFixed(const char*, std::size_t) {}
    void hyperlink(std::string_view) {}

    // True once the document needs more entries than a table may hold.
    bool overflowed() const { return full; }

private:
    RtfColourTable& table;
    bool full = false;
};

}  // namespace chromasift

#endif
