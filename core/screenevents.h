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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chromasift {

// The scanner's consumer in screen mode: text and C0 controls, control sequences and ESC 7 / 8
// go to the screen. SGR goes there too, rather than through the scanner's style: a terminal
// restores the style with the cursor, so the screen keeps the style that SGR changes. Nothing is
// written while scanning, so there is no markup to keep.
class ScreenEvents {
public:
    // `interpretsSgr` is false for plain output, which ignores SGR.
    ScreenEvents(Screen& target, bool interpretsSgr) : screen(target), sgr(interpretsSgr) {}

    std::size_t text(const char* bytes, std::size_t from, std::size_t length) {
        for (;;) {
            const std::size_t stop = findNotAscii(bytes, from, length);
            if (stop > from) {
                screen.printAscii(std::string_view(bytes + from, stop - from));
            }
            if (stop == length) {
                return stop;
            }
            const auto c = static_cast<unsigned char>(bytes[stop]);
            if (c >= 0x80) {
                // The bytes of a UTF-8 character are all from 0x80 up.
                std::size_t end = stop + 1;
                while (end < length && static_cast<unsigned char>(bytes[end]) >= 0x80) {
                    ++end;
                }
                screen.print(std::string_view(bytes + stop, end - stop));
                from = end;
                continue;
            }
            if (c == MaskTable::Escape) {
                return stop;
            }
            screen.control(c);
            from = stop + 1;
        }
    }
    // The scanner interprets no SGR for the screen: it needs no cache of style changes.
    static constexpr bool mayForgoTransitions = true;
    void removed(std::size_t, std::size_t) {}
    void styleChanged(const ElementStyle&) {}
    void controlSequence(std::string_view parameters, unsigned char final) {
        if (final != 'm') {
            screen.controlSequence(parameters, final);
        } else if (sgr) {
            screen.selectGraphicRendition(parameters);
        }
    }
    void escapeSequence(unsigned char final) { screen.escape(final); }
    void describe(const ElementStyle&, std::string&, std::string&) {}
    void markup(std::string_view) {}
    void markupFixed(const char*, std::size_t) {}
    // Screen mode keeps a link's text only: its scanner interprets no SGR, nor OSC 8.
    void hyperlink(std::string_view) {}

private:
    // The first byte at or after `from` that is no printable ASCII (a C0 control, ESC among
    // them, DEL, or a byte from 0x80 up), or `length`. Sixteen bytes at a time: most of a log is
    // printable ASCII.
    static std::size_t findNotAscii(const char* bytes, std::size_t from, std::size_t length) {
#if defined(__SSE2__)
        const __m128i lastControl = _mm_set1_epi8(0x1f);
        const __m128i del = _mm_set1_epi8(0x7f);
        for (; length - from >= 16; from += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
            const __m128i special =
                _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(chunk, lastControl), chunk),
                             _mm_cmpeq_epi8(chunk, del));
            // The high bit of each byte marks the bytes from 0x80 up.
            const auto found =
                static_cast<unsigned>(_mm_movemask_epi8(special) | _mm_movemask_epi8(chunk));
            if (found != 0) {
                return from + static_cast<std::size_t>(__builtin_ctz(found));
            }
        }
#endif
        while (from < length) {
            const auto c = static_cast<unsigned char>(bytes[from]);
            if (c < 0x20 || c >= 0x7f) {
                break;
            }
            ++from;
        }
        return from;
    }

    Screen& screen;
    bool sgr;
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
        generation = styles.generation();
    }

    void writeRun(std::uint32_t key, const ElementStyle& style, std::string_view text) override {
        if (key != currentKey || styles.generation() != generation) {
            changeStyle(key, style);
        }
        output.text(text.data(), 0, text.size());
    }
    void endLine() override { output.append(lineBreak); }
    void keysRenumbered() override {
        byKey.clear();
        currentKey = NoKey;
    }

    // The style of the last run written.
    const ElementStyle& style() const { return styles.style(current); }

private:
    static constexpr std::uint32_t NoKey = ~std::uint32_t{0};

    // The table's id for the screen's style `key`, looked up once per key while the table lasts.
    void changeStyle(std::uint32_t key, const ElementStyle& style) {
        if (styles.generation() != generation) {
            byKey.clear();
            generation = styles.generation();
        }
        if (byKey.size() <= key) {
            byKey.resize(key + std::size_t{1}, StyleTable::NoStyle);
        }
        currentKey = key;
        StyleTable::Id id = byKey[key];
        if (id == current) {
            return;
        }
        if (id == StyleTable::NoStyle && style == styles.style(current)) {
            byKey[key] = current;
            return;
        }
        // Closed first: entering a new style may start the table afresh.
        output.markup(styles.closeTag(current));
        if (id == StyleTable::NoStyle) {
            id = enter(style);
            if (styles.generation() != generation) {
                byKey.assign(key + std::size_t{1}, StyleTable::NoStyle);
                generation = styles.generation();
            }
            byKey[key] = id;
        }
        current = id;
        output.markup(styles.openTag(current));
    }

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
    std::uint32_t currentKey = NoKey;
    // The table's id of each screen style key met since the keys or the table were renewed.
    std::vector<StyleTable::Id> byKey;
    std::size_t generation = 0;
    std::string openTag;
    std::string closeTag;
};

}  // namespace chromasift

#endif
