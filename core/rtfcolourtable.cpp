// The RTF colour table: entries 0 to 8 as every document has them, then the document's own
// colours in order of first use, or the 256-colour palette when the input is read only once.
#include "rtfcolourtable.h"

#include <algorithm>
#include <cstring>

#include "masktable.h"
#include "palette.h"
#include "sgrinterpreter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chromasift {

namespace {

// The colour-ids of the default colour (39, 49) and of no colour code (a background never set).
constexpr int DefaultColourId = 9;
constexpr int NoColourId = -1;
// entryOf() of a colour the table lacks.
constexpr int Missing = -2;
constexpr int PaletteSize = 256;

}  // namespace

RtfColourTable::RtfColourTable(std::optional<DefaultColours> theme) : themeColours(theme) {
    for (int k = 0; k < palette::BasicColours; ++k) {
        append(palette::basic(k));
    }
    // pageColours() uses them before any run.
    if (themeColours) {
        for (const StyleColour& colour : {themeColours->foreground, themeColours->background}) {
            if (entryOf(colour) == Missing) {
                append(colour);
            }
        }
    }
}

RtfColourTable RtfColourTable::withPalette(std::optional<DefaultColours> theme) {
    RtfColourTable table;
    table.themeColours = theme;
    for (int k = 0; k < PaletteSize; ++k) {
        table.append(palette::xterm(static_cast<unsigned char>(k)));
    }
    // A palette colour may stand earlier in the table too, as a basic colour (black does).
    for (int k = 0; k < PaletteSize; ++k) {
        table.paletteEntries[static_cast<std::size_t>(k)] =
            table.indexes.at(keyOf(palette::xterm(static_cast<unsigned char>(k))));
    }
    table.palette = true;
    return table;
}

bool RtfColourTable::add(const ElementStyle& style) {
    const std::size_t before = entries.size();
    if (themeColours) {
        const StyleColour shown = style.drawnFgColour(*themeColours);
        const StyleColour behind = style.drawnBgColour(*themeColours);
        if (entryOf(shown) == Missing) {
            append(shown);
        }
        if (behind != themeColours->background && entryOf(behind) == Missing) {
            append(behind);
        }
    } else {
        if (!isDefaultForeground(style) && entryOf(style.shownFgColour()) == Missing) {
            append(style.shownFgColour());
        }
        if (!isDefaultBackground(style) && entryOf(style.getBgColour()) == Missing) {
            append(style.getBgColour());
        }
    }
    if (entries.size() + 1 > MaxEntries) {
        while (entries.size() > before) {
            indexes.erase(keyOf(entries.back()));
            entries.pop_back();
        }
        return false;
    }
    return true;
}

bool RtfColourTable::extend(const RtfColourTable& later) {
    // A colour first met in `later` is first met there in the whole text too, and the colours
    // of `later` stand in the order it met them: its entries in order give the order of the
    // whole text.
    for (const StyleColour& colour : later.entries) {
        if (entryOf(colour) == Missing) {
            append(colour);
        }
    }
    return entries.size() + 1 <= MaxEntries;
}

int RtfColourTable::foreground(const ElementStyle& style) const {
    int entry = Missing;
    if (themeColours) {
        entry = entryOf(style.drawnFgColour(*themeColours));
    } else if (!isDefaultForeground(style)) {
        entry = entryOf(style.shownFgColour());
    }
    return entry == Missing ? 0 : entry;
}

int RtfColourTable::background(const ElementStyle& style) const {
    int entry = Missing;
    if (themeColours) {
        // The page's background is in force around every run already.
        const StyleColour behind = style.drawnBgColour(*themeColours);
        entry = behind == themeColours->background ? Missing : entryOf(behind);
    } else if (!isDefaultBackground(style)) {
        entry = entryOf(style.getBgColour());
    }
    return entry == Missing ? NoBackground : entry;
}

std::string RtfColourTable::pageColours() const {
    if (!themeColours) {
        return std::string();
    }
    return "\\cf" + std::to_string(entryOf(themeColours->foreground)) + "\\chcbpat" +
           std::to_string(entryOf(themeColours->background));
}

bool RtfColourTable::isDefaultForeground(const ElementStyle& style) {
    return style.getFgColourID() == DefaultColourId &&
           style.shownFgColour() == palette::defaultForeground();
}

bool RtfColourTable::isDefaultBackground(const ElementStyle& style) {
    const int id = style.getBgColourID();
    return (id == NoColourId || id == DefaultColourId) &&
           style.getBgColour() == palette::defaultBackground();
}

std::string colourTableEntry(const StyleColour& colour) {
    std::string out = "\\red";
    out += colour.getRed(RTF);
    out += "\\green";
    out += colour.getGreen(RTF);
    out += "\\blue";
    out += colour.getBlue(RTF);
    out += ';';
    return out;
}

std::string RtfColourTable::text() const {
    std::string out = "{\\colortbl;";
    for (const StyleColour& colour : entries) {
        out += colourTableEntry(colour);
    }
    out += '}';
    return out;
}

std::uint32_t RtfColourTable::keyOf(const StyleColour& colour) {
    // RTF components are 0 to 255; a colour outside takes the entry of the one it is clamped to.
    const auto component = [](int value) {
        return static_cast<std::uint32_t>(std::clamp(value, 0, 255));
    };
    return component(colour.redValue()) << 16 | component(colour.greenValue()) << 8 |
           component(colour.blueValue());
}

void RtfColourTable::append(const StyleColour& colour) {
    entries.push_back(colour);
    // The first entry of a colour is the one every run of it takes.
    indexes.emplace(keyOf(colour), static_cast<int>(entries.size()));
}

int RtfColourTable::entryOf(const StyleColour& colour) const {
    if (palette) {
        // Every colour has an entry here, found without hashing: a log of 24-bit colours asks
        // for a new one with nearly every sequence. The palette entry nearest to a palette
        // colour is the first equal one.
        for (int k = 0; k < palette::BasicColours; ++k) {
            if (colour == entries[static_cast<std::size_t>(k)]) {
                return 1 + k;
            }
        }
        return paletteEntries[palette::nearest(colour)];
    }
    const auto found = indexes.find(keyOf(colour));
    return found != indexes.end() ? found->second : Missing;
}

namespace {

// True when every style coloured by the basic and default codes alone shows colours that `start`
// has: then they never add an entry, whatever the order. A theme's default colours are entries
// of their own, and the default colours could be ones outside the basic eight.
bool basicColoursIn(const RtfColourTable& start) {
    const std::string before = start.text();
    for (int code = 30; code <= 49; ++code) {
        RtfColourTable table = start;
        ElementStyle style = ElementStyle::initial();
        // "1;": a style that is no reset, in the colours of one.
        interpretSgr(style, code == 38 || code == 48 ? "1" : "1;" + std::to_string(code));
        table.add(style);
        if (table.text() != before) {
            return false;
        }
    }
    return true;
}

#if defined(__SSE2__)
// The parameter bytes (ECMA-48 5.4: 0x30 to 0x3f) among sixteen.
unsigned parameterBytes(__m128i bytes) {
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(0x30));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(0x0f)), offset)));
}

// The bytes among sixteen parameter bytes that may belong to a code the walk has to read:
// 2 and 7 (a "2" or "7" after a field's start or its zeros, before its end), 38 and 48 ("8"
// after "3" or "4"), 90-99 ("9" before a digit), 10 and 100-107 ("1" before "0"), ":" and the
// private markers. The others make only codes without a colour or with a basic or default
// one: 32, 37, 39, 27 and the rest. Some bytes marked begin none of those (an "8" of 348); the
// walk then only reads a sequence it could have passed over.
unsigned bytesToRead(__m128i bytes) {
    const auto is = [](__m128i in, char c) { return _mm_cmpeq_epi8(in, _mm_set1_epi8(c)); };
    const auto isDigit = [](__m128i in) {
        const __m128i offset = _mm_sub_epi8(in, _mm_set1_epi8('0'));
        return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset);
    };
    const __m128i before = _mm_slli_si128(bytes, 1);  // the byte before each, 0 before the first
    const __m128i after = _mm_srli_si128(bytes, 1);   // the byte after each, 0 after the last
    const __m128i fieldStart =
        _mm_or_si128(_mm_or_si128(is(before, ';'), is(before, '0')), is(before, 0));
    const __m128i single = _mm_andnot_si128(
        isDigit(after), _mm_and_si128(fieldStart, _mm_or_si128(is(bytes, '2'), is(bytes, '7'))));
    const __m128i extended =
        _mm_and_si128(is(bytes, '8'), _mm_or_si128(is(before, '3'), is(before, '4')));
    const __m128i bright = _mm_or_si128(_mm_and_si128(is(bytes, '9'), isDigit(after)),
                                        _mm_and_si128(is(bytes, '1'), is(after, '0')));
    const __m128i marks = _mm_or_si128(
        is(bytes, ':'), _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8('<')), bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(single, extended), _mm_or_si128(bright, marks))));
}

// The first n bytes of a little-endian word, for n below 8. From a table: a 32-bit build shifts
// a 64-bit word by a variable count in several instructions.
constexpr std::uint64_t TextMasks[8] = {
    0, 0xff, 0xffff, 0xffffff, 0xffffffffu, 0xffffffffffu, 0xffffffffffffu, 0xffffffffffffffu,
};

// The slot of a walk's passed key. Any slot is right, a collision costs only a reading: a 32-bit
// build, which takes three multiplies for a 64-bit product, folds the halves and multiplies once.
std::size_t passedSlot(std::uint64_t key) {
    if constexpr (sizeof(std::size_t) < sizeof(std::uint64_t)) {
        const auto folded = static_cast<std::uint32_t>(key ^ key >> 32);
        return static_cast<std::size_t>((folded * 0x9e3779b1u) >> 24);
    }
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> 56);
}
#endif

// Marks the bright colours of `pair` in `left`, foreground ones first; false when it has none
// that was not marked.
bool markNew(std::bitset<16>& left, BrightPair pair) {
    const bool foreground = pair.foreground != 0 && !left.test(pair.foreground - 90U);
    const bool background = pair.background != 0 && !left.test(pair.background - 100U + 8U);
    if (foreground) {
        left.set(pair.foreground - 90U);
    }
    if (background) {
        left.set(pair.background - 100U + 8U);
    }
    return foreground || background;
}

}  // namespace

BasicColourWalk::BasicColourWalk() {
    passed.fill(~std::uint64_t{0});
}

bool BasicColourWalk::suits(const RtfColourTable& table) {
    return basicColoursIn(table);
}

void BasicColourWalk::addTo(RtfColourTable& table, const std::vector<BrightPair>& pairs) {
    // The pairs of the parts as the walk of the whole text would have noted them: a pair new to
    // its part but not to the text before it adds nothing.
    std::bitset<16> given;
    for (const BrightPair pair : pairs) {
        if (!markNew(given, pair)) {
            continue;
        }
        std::string parameters = "0";
        for (const unsigned char code : {pair.foreground, pair.background}) {
            if (code != 0) {
                parameters += ';' + std::to_string(code);
            }
        }
        ElementStyle style = ElementStyle::initial();
        interpretSgr(style, parameters);
        table.add(style);
    }
}

bool BasicColourWalk::follow(const unsigned char* text, std::size_t from, std::size_t to) {
    // The fields as the interpreter reads them: an empty list is 0, an empty field is skipped
    // but the last, which repeats the code before it (0 at the start). Only the codes left in
    // force at the end count; 0 is the default for both.
    constexpr unsigned Large = 1000;  // beyond every code, and no overflow while reading
    unsigned code = 0;
    unsigned value = 0;
    bool digits = false;
    unsigned foreground = 0;
    unsigned background = 0;
    for (std::size_t k = from; k <= to; ++k) {
        const unsigned char c = k < to ? text[k] : ';';
        if (c >= '0' && c <= '9') {
            value = std::min(value * 10 + (c - '0'), Large);
            digits = true;
            continue;
        }
        if (c != ';') {
            return false;  // ':' sub-parameters or a private marker
        }
        if (!digits && k != to) {
            continue;
        }
        code = digits ? value : code;
        value = 0;
        digits = false;
        if (code == 2 || code == 7 || code == 38 || code == 48 || code >= Large) {
            // Faint mixes two colours, the negative image swaps them, 38 and 48 read the fields
            // after them; a number this long the interpreter may not read as a number.
            return false;
        }
        if (code == 0) {
            foreground = background = 0;
        } else if ((code >= 30 && code <= 37) || code == 39 || (code >= 90 && code <= 97)) {
            foreground = code;
        } else if ((code >= 40 && code <= 47) || code == 49 || (code >= 100 && code <= 107)) {
            background = code;
        }
    }
    const BrightPair pair{static_cast<unsigned char>(foreground >= 90 ? foreground : 0),
                          static_cast<unsigned char>(background >= 100 ? background : 0)};
    if (markNew(brightsLeft, pair)) {
        pairs.push_back(pair);
    }
    return true;
}

bool BasicColourWalk::sequenceAt(const unsigned char* text, std::size_t length, std::size_t i) {
    if (i + 1 >= length || text[i + 1] != '[') {
        return true;
    }
    const std::size_t from = i + 2;
#if defined(__SSE2__)
    // Most sequences fit sixteen bytes and hold no byte that could name a bright colour: those
    // are passed over without reading their fields.
    if (length - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        const unsigned others = ~parameterBytes(bytes) & 0xffffu;
        if (others != 0) {
            const auto count = static_cast<unsigned>(__builtin_ctz(others));
            if (text[from + count] != 'm') {
                return true;
            }
            // The few sequences of a log repeat: one look-up passes over them.
            if (count < 8) {
                std::uint64_t word;
                std::memcpy(&word, text + from, sizeof word);
                const std::uint64_t key = (word & TextMasks[count]) | std::uint64_t{count} << 56;
                std::uint64_t& slot = passed[passedSlot(key)];
                if (slot == key) {
                    return true;
                }
                slot = key;
            }
            return (bytesToRead(bytes) & ((1u << count) - 1)) == 0 ||
                   follow(text, from, from + count);
        }
    }
#endif
    std::size_t j = from;
    while (j < length && text[j] >= 0x30 && text[j] <= 0x3f) {
        ++j;
    }
    return j == length || text[j] != 'm' || follow(text, from, j);
}

bool BasicColourWalk::walk(std::string_view line) {
    // Control sequences are found as the scanner finds them (ECMA-48 5.4): every ESC begins a
    // sequence there, also one that cuts a control string short, so every ESC "[" begins one.
    const auto* const text = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t length = line.size();
    std::size_t block = 0;
#if defined(__SSE2__)
    // The ESCs of each sixteen bytes in turn: where the next block starts does not wait for the
    // sequence before it, so the loads run ahead of the sequences' tests.
    for (; length - block >= 16; block += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + block));
        for (unsigned escapes = EscapeStops().find(bytes); escapes != 0; escapes &= escapes - 1) {
            if (!sequenceAt(text, length,
                            block + static_cast<std::size_t>(__builtin_ctz(escapes)))) {
                return false;
            }
        }
    }
#endif
    for (std::size_t i = block; i < length; ++i) {
        if (text[i] == MaskTable::Escape && !sequenceAt(text, length, i)) {
            return false;
        }
    }
    return true;
}

std::size_t ColourCollector::text(const char* bytes, std::size_t from, std::size_t length) {
    return EscapeStops().first(bytes, from, length);
}

}  // namespace chromasift
