// What each byte stands for in a format, asked once per conversion, and the search for the
// bytes that do not stand for themselves, sixteen bytes at a time.
#ifndef CHROMASIFT_MASKTABLE_H
#define CHROMASIFT_MASKTABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "outputbuffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chromasift {

// What a generator writes for each byte, asked once per conversion (maskCharacter keeps no
// state), and the ranges of bytes that may stand for more than themselves, so that the text
// between them can be searched sixteen bytes at a time.
class MaskTable {
public:
    static constexpr unsigned char Escape = 0x1b;
    static constexpr std::size_t Singles = 6;
    static constexpr std::size_t Ranges = 2;

    // texts[c] is what byte c stands for; the entry of ESC is not used.
    explicit MaskTable(const std::array<std::string, 256>& texts);

    // Readable in whole blocks of OutputBuffer::Block.
    std::string_view text(unsigned char c) const {
        return std::string_view(store.data() + offsets[c], lengths[c]);
    }
    bool verbatim(unsigned char c) const { return isVerbatim[c]; }
    // True when c neither stands for itself nor is ESC.
    bool masked(unsigned char c) const { return isMasked[c]; }
    // True when every text fits one block: then block() and length() give them.
    bool textsFitBlock() const { return fitBlock; }
    // True when a range of printable bytes is masked (RTF's digits), so that most blocks of
    // text hold a masked byte; the HTML formats mask a few single bytes.
    bool masksRange() const { return lows[0] != Escape; }
    // text(c) in a block of OutputBuffer::Block bytes, zero-padded, and its length; readable
    // for every byte, but only the texts of masked bytes are the texts when !textsFitBlock().
    const char* block(unsigned char c) const { return blocks[c].data(); }
    std::size_t length(unsigned char c) const { return lengths[c]; }
    // True when every byte but ESC stands for itself.
    bool onlyEscapeSpecial() const { return escapeOnly; }

    // Every byte from 0x20 up that does not stand for itself is one of these single bytes or
    // lies in one of these ranges [low, low + span]; a range may hold bytes that do.
    const std::array<unsigned char, Singles>& singleBytes() const { return singles; }
    const std::array<unsigned char, Ranges>& rangeLows() const { return lows; }
    const std::array<unsigned char, Ranges>& rangeSpans() const { return spans; }

private:
    // Every text in one store, each followed by zero bytes to the end of its last block.
    std::vector<char> store;
    std::array<std::uint32_t, 256> offsets{};
    std::array<std::uint32_t, 256> lengths{};
    std::array<bool, 256> isVerbatim{};
    std::array<bool, 256> isMasked{};
    // Every text again, one block each, for the run of masked bytes: one copy of fixed size
    // per byte, at an address that is the byte times the block.
    std::array<std::array<char, OutputBuffer::Block>, 256> blocks{};
    bool fitBlock = true;
    bool escapeOnly = true;
    std::array<unsigned char, Singles> singles{};
    std::array<unsigned char, Ranges> lows{};
    std::array<unsigned char, Ranges> spans{};
};

// Where a run of text stops when every byte but ESC stands for itself.
class EscapeStops {
public:
    static constexpr bool escapeOnly = true;
    static constexpr bool byTable = false;

#if defined(__SSE2__)
    unsigned find(__m128i bytes) const {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(MaskTable::Escape))));
    }
#endif
    std::size_t next(const char* text, std::size_t from, std::size_t length) const {
        const void* escape = std::memchr(text + from, MaskTable::Escape, length - from);
        return escape ? static_cast<std::size_t>(static_cast<const char*>(escape) - text) : length;
    }
    // next() for a walk that only looks for ESC, without copying: the distance is often shorter
    // than what a call to memchr costs, so sixteen bytes are searched inline first.
    std::size_t first(const char* text, std::size_t from, std::size_t length) const {
#if defined(__SSE2__)
        for (; length - from >= 16; from += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
            if (const unsigned found = find(bytes)) {
                return from + static_cast<std::size_t>(__builtin_ctz(found));
            }
        }
#endif
        return next(text, from, length);
    }
};

// Where a run of text stops for a generator that masks bytes: at every control character but a
// line feed or tab that stands for itself, and at every single byte and range of the mask table. A
// stop that turns out to stand for itself costs only a detour.
class MaskedStops {
public:
    static constexpr bool escapeOnly = false;
    static constexpr bool byTable = false;

    explicit MaskedStops(const MaskTable& masks);

#if defined(__SSE2__)
    unsigned find(__m128i bytes) const {
        __m128i stop = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
        if (keepsControls) {
            // Line feeds and tabs are frequent, and often stand for themselves.
            const __m128i kept = _mm_or_si128(_mm_cmpeq_epi8(bytes, verbatimControls[0]),
                                              _mm_cmpeq_epi8(bytes, verbatimControls[1]));
            stop = _mm_andnot_si128(kept, stop);
        }
        for (std::size_t k = 0; k < MaskTable::Singles; ++k) {
            stop = _mm_or_si128(stop, _mm_cmpeq_epi8(bytes, singles[k]));
        }
        if (hasRanges) {  // the HTML generators mask single bytes only
            for (std::size_t r = 0; r < MaskTable::Ranges; ++r) {
                const __m128i offset = _mm_sub_epi8(bytes, lows[r]);
                stop = _mm_or_si128(stop, _mm_cmpeq_epi8(_mm_min_epu8(offset, spans[r]), offset));
            }
        }
        return static_cast<unsigned>(_mm_movemask_epi8(stop));
    }
#endif
    std::size_t next(const char* text, std::size_t from, std::size_t length) const {
        while (from < length && masks.verbatim(static_cast<unsigned char>(text[from]))) {
            ++from;
        }
        return from;
    }

private:
    const MaskTable& masks;
#if defined(__SSE2__)
    __m128i lastControl;
    bool keepsControls = false;
    bool hasRanges = false;
    __m128i verbatimControls[2];
    __m128i singles[MaskTable::Singles];
    __m128i lows[MaskTable::Ranges];
    __m128i spans[MaskTable::Ranges];
#endif
};

// MaskedStops for a format that masks a range of printable bytes (RTF's digits), so that most
// blocks of text hold a masked byte, and whose texts all fit a block: its text is written from
// the table (OutputBuffer::copyMasked()). The HTML formats, which mask a few single bytes, stop
// at each instead.
class TableStops {
public:
    static constexpr bool escapeOnly = false;
    static constexpr bool byTable = true;

    explicit TableStops(const MaskTable& masks) : stops(masks) {}
    static bool suits(const MaskTable& masks) {
        return masks.masksRange() && masks.textsFitBlock();
    }

#if defined(__SSE2__)
    unsigned find(__m128i bytes) const {
        return stops.find(bytes);
    }
#endif
    std::size_t next(const char* text, std::size_t from, std::size_t length) const {
        return stops.next(text, from, length);
    }

private:
    MaskedStops stops;
};

}  // namespace chromasift

#endif
