// The scanning loop and the escape-sequence grammar it follows: every conversion, the strip
// path and the run scanner walk text through this one loop.
//
// Where this system deliberately differs from ECMA-48 and from DEC terminals, and why:
// - No sequence runs past a line feed. A control sequence cut off by a byte outside its grammar
//   (a line feed, another ESC, a control or high byte) ends there: what was read is removed and
//   scanning resumes at that byte. Terminals would execute the control and go on; here lines
//   convert one at a time, in memory bounded by the longest line.
// - A control string (ECMA-48 5.6: OSC ESC "]", DCS ESC "P", SOS ESC "X", PM ESC "^", APC
//   ESC "_") ends with ST (ESC "\\") or, as xterm allows, BEL, on the same line. An ESC that
//   begins no ST, CAN or SUB cuts it short: the string goes up to that byte, an ESC then begins
//   the next sequence and CAN or SUB stay text. With none of these on the line only the ESC is
//   removed and the rest stays text: a terminal would swallow the rest of the output, and losing
//   text is worse than showing a stray title.
// - The 8-bit C1 controls (0x9b for CSI, 0x9d for OSC) are not recognised: those bytes are
//   parts of UTF-8 characters far more often.
// - Only SGR changes anything. Every other sequence (cursor movement, erasing, modes) is
//   removed without effect and carriage returns stay text: there is no screen to move on.
//   Screen mode is the exception: its consumer gets the control sequences and ESC 7 / ESC 8
//   as events and applies them to a screen (screen.h).
// - A control sequence with a private marker ("<", "=", ">", "?") or with intermediate bytes
//   is no SGR, whatever its final byte.
// - In the parameters, empty fields are skipped except a trailing one ("1;;31" is "1;31",
//   ECMA-48 would read a 0 between), a field that is no number repeats the code before it, and
//   numbers are read as stream extraction reads them ("1x" is 1). Logs in the wild rely on none
//   of the standard readings, and these match the conversions people have kept.
// - Codes drawn: 0-9, 21 (underline, not bold off), 22 (neither bold nor faint), 23-25, 27-39,
//   40-49 with 38 and 48 in both notations, 53, 55, and the bright 90-97 and 100-107 (palette
//   entries 8-15); ':' sub-parameters are read in 38 and 48, with or without the colour-space
//   field, and in 4, where "4:0" ends underline. Colour codes given under the negative image (7)
//   set the colour shown, as terminals draw it: a foreground code sets the background shown. Other
//   codes are skipped.
#include "scanner.h"

#include "generatoroutput.h"
#include "rtfcolourtable.h"
#include "runevents.h"
#include "screenevents.h"
#include "sgrinterpreter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chromasift {

namespace {

constexpr unsigned char ESC = MaskTable::Escape;
constexpr unsigned char BEL = 0x07;
constexpr unsigned char CAN = 0x18;
constexpr unsigned char SUB = 0x1a;

// Byte classes of ECMA-48 5.3 (escape sequences) and 5.4 (control sequences). Compared, not
// looked up: the loops over a sequence mispredict their end now and then, and a comparison
// settles the branch sooner than a load from a table.
constexpr bool inRange(unsigned char c, unsigned char low, unsigned char high) {
    return static_cast<unsigned char>(c - low) <= high - low;
}
constexpr bool isParameterByte(unsigned char c) {
    return inRange(c, 0x30, 0x3f);
}
constexpr bool isIntermediateByte(unsigned char c) {
    return inRange(c, 0x20, 0x2f);
}
constexpr bool isFinalByte(unsigned char c) {
    return inRange(c, 0x40, 0x7e);
}
constexpr bool isEscapeFinalByte(unsigned char c) {
    return inRange(c, 0x30, 0x7e);
}

// The first BEL, ESC, CAN, SUB or line feed at or after `from`, or `length`: where a control
// string ends or is cut short. Its text, a hyperlink's address, a title or a DCS payload, is
// searched sixteen bytes at a time.
std::size_t findStringStop(const unsigned char* text, std::size_t from, std::size_t length) {
    const auto isStop = [](unsigned char c) {
        return c == BEL || c == ESC || c == CAN || c == SUB || c == '\n';
    };
#if defined(__SSE2__)
    for (; length - from >= 16; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        const __m128i bellOrEscape = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(BEL)),
                                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8(ESC)));
        const __m128i cancel = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(CAN)),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8(SUB)));
        const __m128i stops = _mm_or_si128(_mm_or_si128(bellOrEscape, cancel),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
        if (const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(stops))) {
            return from + static_cast<std::size_t>(__builtin_ctz(found));
        }
    }
#endif
    while (from < length && !isStop(text[from])) {
        ++from;
    }
    return from;
}

// The second bytes of ESC that open a control string: OSC, DCS, SOS, PM, APC.
constexpr bool opensControlString(unsigned char c) {
    return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}

// True when the first parameter is 0 (the empty list means 0 too): it resets the style, so the
// sequence leads to the same style whatever the style before.
bool startsWithReset(std::string_view parameters) {
    const std::size_t zeros = parameters.find_first_not_of('0');
    return zeros == std::string_view::npos || (zeros > 0 && parameters[zeros] == ';');
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The trailing zero bits of a word that is not zero. A 32-bit build counts a 64-bit word's
// with a call to the runtime; in halves it takes an instruction or two.
std::size_t trailingZeros(std::uint64_t word) {
    if constexpr (sizeof(std::size_t) < sizeof(std::uint64_t)) {
        const auto low = static_cast<std::uint32_t>(word);
        return low != 0 ? static_cast<std::size_t>(__builtin_ctz(low))
                        : 32 + static_cast<std::size_t>(
                                   __builtin_ctz(static_cast<std::uint32_t>(word >> 32)));
    }
    return static_cast<std::size_t>(__builtin_ctzll(word));
}
#endif

// startsWithReset() of the key's parameters, read from its words: the leading zeros are counted
// at once, not in a loop whose length varies with every sequence.
bool startsWithReset([[maybe_unused]] const StyleTable::Key& key, std::string_view parameters) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const std::uint64_t notZero = key.low ^ 0x3030303030303030u;  // zero bytes where '0' is
    if (notZero != 0) {
        // The key is zero-padded, and a zero byte is no '0', so the count stops at the end.
        const std::size_t zeros = trailingZeros(notZero) / 8;
        return zeros == parameters.size() || (zeros > 0 && parameters[zeros] == ';');
    }
#endif
    return startsWithReset(parameters);
}

// "<", "=", ">", "?" open private control sequences, which are never SGR.
constexpr bool isPrivateMarker(unsigned char c) {
    return c >= 0x3c && c <= 0x3f;
}

}  // namespace

template <class Consumer>
void Scanner<Consumer>::scan(std::string_view text) {
    // Stripping, the most common conversion, gets a loop without the SGR code in it.
    if (options.interpretsSgr) {
        scanWith<true>(text);
    } else {
        scanWith<false>(text);
    }
}

template <class Consumer>
template <bool Interprets>
void Scanner<Consumer>::scanWith(std::string_view text) {
    const char* const bytes = text.data();
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        i = consumer.text(bytes, i, length);
        if (i == length) {
            break;
        }
        // Control sequences are nearly every sequence of a coloured log: removed inline.
        const std::size_t resume = length - i > 1 && bytes[i + 1] == '['
                                       ? removeControlSequence<Interprets>(text, i)
                                       : removeEscape(text, i);
        consumer.removed(i, resume - i);
        i = resume;
    }
}

template <class Consumer>
template <bool Interprets>
inline std::size_t Scanner<Consumer>::removeControlSequence(std::string_view line,
                                                            std::size_t escape) {
    // ECMA-48 5.4: parameter bytes, intermediate bytes, one final byte.
    const unsigned char* const text = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t length = line.size();
    std::size_t j = escape + 2;
    while (j < length && isParameterByte(text[j])) {
        ++j;
    }
    const std::size_t intermediates = j;
    while (j < length && isIntermediateByte(text[j])) {
        ++j;
    }
    if (j < length && isFinalByte(text[j])) {
        if (intermediates == j) {
            consumer.controlSequence(line.substr(escape + 2, j - escape - 2), text[j]);
        }
        if (Interprets && text[j] == 'm' && intermediates == j) {
            if (j == escape + 2 || (j == escape + 3 && text[escape + 2] == '0')) {
                applyReset(line.substr(escape + 2, j - escape - 2));
            } else {
                applySgrAt(line, escape, j);
            }
        }
        return j + 1;
    }
    return j;  // cut off: what was read goes, scanning resumes at the byte that broke it
}

template <class Consumer>
std::size_t Scanner<Consumer>::removeEscape(std::string_view line, std::size_t escape) {
    const unsigned char* const text = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t length = line.size();
    if (escape + 1 >= length) {
        return escape + 1;  // a lone ESC at the end of the line
    }
    if (opensControlString(text[escape + 1])) {
        // One search ends at the first stop, and a later control string starts at an ESC after
        // it: a line of many strings is searched once over.
        const std::size_t stop = findStringStop(text, escape + 2, length);
        if (stop == length || text[stop] == '\n') {
            return escape + 1;
        }
        const bool bell = text[stop] == BEL;
        if (!bell && !(text[stop] == ESC && stop + 1 < length && text[stop + 1] == '\\')) {
            return stop;  // cut short: the ESC, CAN or SUB is scanned next
        }
        if (options.interpretsSgr && text[escape + 1] == ']') {
            applyOsc(line.substr(escape + 2, stop - escape - 2));
        }
        return bell ? stop + 1 : stop + 2;  // BEL or ST
    }

    // Other escape sequences, ECMA-48 5.3: intermediate bytes, then a final byte ("(B", "7", "M").
    std::size_t j = escape + 1;
    while (j < length && isIntermediateByte(text[j])) {
        ++j;
    }
    if (j < length && isEscapeFinalByte(text[j])) {
        if (j == escape + 1) {
            consumer.escapeSequence(text[j]);
        }
        return j + 1;
    }
    return escape + 1;
}

template <class Consumer>
void Scanner<Consumer>::applyOsc(std::string_view command) {
    // OSC 8 ; params ; URI: a hyperlink to URI begins, or with an empty URI the one in force
    // ends. The link wraps the runs inside it, so the run in force is closed before and opened
    // again after.
    if (command.size() < 2 || command[0] != '8' || command[1] != ';') {
        return;
    }
    const std::size_t uri = command.find(';', 2);
    if (uri == std::string_view::npos) {
        return;
    }
    consumer.markup(styles.closeTag(current));
    consumer.hyperlink(command.substr(uri + 1));
    consumer.markup(styles.openTag(current));
}

template <class Consumer>
void Scanner<Consumer>::applySgrAt(std::string_view text, std::size_t escape, std::size_t final) {
    if (final > escape + 2 && isPrivateMarker(static_cast<unsigned char>(text[escape + 2]))) {
        return;
    }
    const std::string_view parameters = text.substr(escape + 2, final - escape - 2);
    if constexpr (Consumer::mayForgoTransitions) {
        if (!options.remembersTransitions) {
            learnSgr(nullptr, parameters);
            return;
        }
    }
    StyleTable::Key key;
    if (!StyleTable::makeKey(parameters, text.size() - (escape + 2), key)) {
        learnSgr(nullptr, parameters);
        return;
    }
    key.setFrom(startsWithReset(key, parameters) ? StyleTable::AnyStyle : current);
    applySgr(key, parameters);
}

template <class Consumer>
inline void Scanner<Consumer>::applySgr(const StyleTable::Key& key, std::string_view parameters) {
    const StyleTable::Transition* const known = styles.find(key);
    if (!known) {
        learnSgr(&key, parameters);
        return;
    }
    const bool anyStyle = key.from() == StyleTable::AnyStyle;
    if (anyStyle) {
        consumer.markup(styles.closeTag(current));
    }
    if (known->textFits()) {
        consumer.markupFixed(known->text, known->textLength);
    } else {
        if (!anyStyle) {
            consumer.markup(styles.closeTag(current));
        }
        consumer.markup(styles.openTag(known->to));
    }
    changeTo(known->to);
}

template <class Consumer>
inline void Scanner<Consumer>::applyReset(std::string_view parameters) {
    if (resetGeneration != styles.generation()) {
        learnReset(parameters);
        return;
    }
    consumer.markup(styles.closeTag(current));
    consumer.markup(styles.openTag(resetStyle));
    changeTo(resetStyle);
}

template <class Consumer>
void Scanner<Consumer>::learnReset(std::string_view parameters) {
    learnSgr(nullptr, parameters);
    // Without the cache nothing is kept, so every reset comes back here.
    if (options.remembersTransitions) {
        resetStyle = current;
        resetGeneration = styles.generation();
    }
}

template <class Consumer>
void Scanner<Consumer>::learnSgr(const StyleTable::Key* key, std::string_view parameters) {
    // Closed first: entering a new style may start the table afresh.
    consumer.markup(styles.closeTag(current));
    ElementStyle next = styles.style(current);
    interpretSgr(next, parameters);
    bool added = false;
    const StyleTable::Id id = enter(next, added);
    // A change into a style met for the first time is remembered only when it comes again: a
    // log of 24-bit colours brings a new style with nearly every sequence, and remembering each
    // would push out the changes that do repeat. Only adding a style can start the table afresh,
    // which would leave the key's style behind, so a change into a known one is safe to keep.
    // Without the cache nothing is remembered, so every find() misses and comes back here.
    if (key && !added && options.remembersTransitions) {
        styles.remember(*key, id);
    }
    consumer.markup(styles.openTag(id));
    changeTo(id);
}

template <class Consumer>
inline void Scanner<Consumer>::changeTo(StyleTable::Id next) {
    current = next;
    consumer.styleChanged(styles.style(next));
}

template <class Consumer>
StyleTable::Id Scanner<Consumer>::enter(const ElementStyle& style, bool& added) {
    const StyleTable::Id id = styles.intern(style, added);
    if (added && !style.isReset()) {
        consumer.describe(style, openTag, closeTag);
        styles.setTags(id, openTag, closeTag);
    }
    return id;
}

// The consumers of the core; a new one adds its line here.
template class Scanner<GeneratorOutput<EscapeStops>>;
template class Scanner<GeneratorOutput<MaskedStops>>;
template class Scanner<GeneratorOutput<TableStops>>;
template class Scanner<RunEvents>;
template class Scanner<StyleEvents>;
template class Scanner<ScreenEvents>;
template class Scanner<ColourCollector>;

}  // namespace chromasift
