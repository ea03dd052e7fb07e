// The style cache of one conversion: the styles met with their tags, and the style each known
// pair of a style and an SGR parameter text leads to, with the text the change writes.
#ifndef CHROMASIFT_STYLETABLE_H
#define CHROMASIFT_STYLETABLE_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "elementstyle.h"
#include "outputbuffer.h"

namespace chromasift {

// The styles met in one conversion, each with its tags, and the style each pair of a style and an
// SGR parameter text leads to. Interpreting parameters is a pure function of that pair, and tags
// depend only on the style and on settings that stay fixed while a conversion runs, so a log that
// repeats a few sequences converts each one with a table look-up. Memory stays bounded: when too
// many distinct styles have been met (24-bit colours), the table starts afresh.
class StyleTable {
public:
    using Id = std::uint32_t;
    static constexpr Id NoStyle = ~Id{0};
    // The style a key comes from when its parameters lead to the same style from every style.
    static constexpr Id AnyStyle = NoStyle - 1;

    // A parameter text of at most MaxKeyLength bytes, zero-padded, and the style it applies to.
    // The style and the length share one word, written and compared whole: a word read back
    // from two halves stored apart would wait for both stores to complete.
    struct Key {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::uint64_t tail = NoStyle;  // the style in the low half, the length in the high half

        Id from() const { return static_cast<Id>(tail); }
        void setFrom(Id style) { tail = (tail >> 32 << 32) | style; }
    };
    // The two words of a key's text.
    static constexpr std::size_t MaxKeyLength = 2 * sizeof(std::uint64_t);
    // Loaded from MaxKeyLength - n on, for n up to MaxKeyLength: n bytes of ones, then zeros;
    // the load reads MaxKeyLength bytes, so the last one ends at the array's end.
    static constexpr unsigned char keepFirst[2 * MaxKeyLength] = {
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

    // Without transitions (`remembers` false) the table is cheap to make, for short scans;
    // find() and remember() must then not be called.
    explicit StyleTable(bool remembers = true);

    const ElementStyle& style(Id id) const { return entries[id].style; }
    // The tags of a style, empty until setTags() and for a reset style, which has no run to open
    // or close. Their text can be read in whole blocks of OutputBuffer::Block.
    std::string_view openTag(Id id) const { return tag(entries[id].openTag); }
    std::string_view closeTag(Id id) const { return tag(entries[id].closeTag); }
    void setTags(Id id, std::string_view open, std::string_view close);

    // False when the parameter text is too long to be remembered; the key's style is left to
    // setFrom(). `readable` bytes from the start of the parameters can be read, at least their
    // length.
    static bool makeKey(std::string_view parameters, std::size_t readable, Key& key) {
        const std::size_t length = parameters.size();
        if (length > MaxKeyLength) {
            return false;
        }
        assert(readable >= length);
        std::uint64_t words[2] = {0, 0};
        static_assert(sizeof words == MaxKeyLength);
        if (readable >= sizeof words) {
            // Fixed-size loads with the bytes past the parameters masked off: a copy of variable
            // length into the words would stall the loads that read them back, and a mask
            // computed from the length would cost a branch or two.
            std::uint64_t keep[2];
            std::memcpy(words, parameters.data(), sizeof words);
            std::memcpy(keep, keepFirst + MaxKeyLength - length, sizeof keep);
            words[0] &= keep[0];
            words[1] &= keep[1];
        } else {
            std::memcpy(words, parameters.data(), length);
        }
        key.low = words[0];
        key.high = words[1];
        key.tail = std::uint64_t{length} << 32;
        return true;
    }

    // Where a known pair leads, and what the change writes: the close tag of the style it
    // leaves (unless it comes from AnyStyle) and the open tag of the one it enters, kept in the
    // slot when they fit, so that a repeated sequence costs one look-up and one copy.
    struct Transition {
        // The text is copied in one fixed-size move of the whole capacity, so the move never
        // reads past the slot: the slot is two cache lines, the key, target and length take 32
        // bytes of them and the text the other 96.
        static constexpr std::size_t TextCapacity = OutputBuffer::MaxFixedCopy;

        bool textFits() const { return textLength <= TextCapacity; }

        Key key;
        Id to = NoStyle;
        std::uint32_t textLength = 0;
        char text[TextCapacity] = {};
    };

    static constexpr std::size_t TransitionBytes = 128;
    static_assert(sizeof(Transition) == TransitionBytes, "a slot is two whole cache lines");
    static_assert(sizeof(Transition::text) == Transition::TextCapacity,
                  "the fixed move of the text stays inside the slot");

    // The transition of `key`, or null when it is not known yet.
    const Transition* find(const Key& key) const {
        const Transition* const set = &transitions[setOf(key)];
        for (std::size_t way = 0; way < Ways; ++way) {
            const Key& known = set[way].key;
            if (known.low == key.low && known.high == key.high && known.tail == key.tail) {
                return &set[way];
            }
        }
        return nullptr;
    }

    // Remembers that `key` leads to `to`; both styles must be in the table.
    void remember(const Key& key, Id to);

    // The id of `style`; `added` tells whether the style is new. Ids handed out before stay
    // valid unless the table started afresh, which changes generation().
    Id intern(const ElementStyle& style, bool& added);

    std::size_t generation() const { return restarts; }

private:
    // Where a tag's text starts in tagText, and its length.
    struct TagPlace {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Entry {
        ElementStyle style;
        TagPlace openTag;
        TagPlace closeTag;
    };

    // Odd multipliers that spread every bit of a word into the high bits (Fibonacci hashing
    // with 2^64 / golden ratio, and two of xxHash's 64-bit primes).
    static constexpr std::uint64_t GoldenMultiplier = 0x9e3779b97f4a7c15u;
    static constexpr std::uint64_t HighMultiplier = 0xc2b2ae3d27d4eb4fu;
    static constexpr std::uint64_t TailMultiplier = 0x165667b19e3779f9u;

    static constexpr std::size_t MaxStyles = 4096;
    static constexpr std::size_t IdSlots = 2 * MaxStyles;  // half empty at most
    static_assert((IdSlots & (IdSlots - 1)) == 0, "slots are found by masking the hash");
    static constexpr std::size_t TransitionBits = 11;
    static constexpr std::size_t TransitionSlots = std::size_t{1} << TransitionBits;
    // Sets of transitions: one that keeps coming back survives a while among many that do not.
    static constexpr std::size_t Ways = 2;
    static_assert((Ways & (Ways - 1)) == 0 && TransitionSlots % Ways == 0,
                  "a set is found by clearing the low bits of a slot");
    // Blocks of tag text kept ready for each style: an open and a close tag of usual length.
    static constexpr std::size_t TagBlocksPerStyle = 8;

    // The first slot of the key's set.
    static std::size_t setOf(const Key& key) {
        if constexpr (sizeof(std::size_t) < sizeof(std::uint64_t)) {
            // A 32-bit build takes three multiplies for each 64-bit product: the words' halves
            // are mixed with the multipliers' halves instead, one multiply each.
            const auto half = [](std::uint64_t word, std::uint64_t multiplier) {
                return static_cast<std::uint32_t>(word) * static_cast<std::uint32_t>(multiplier) ^
                       static_cast<std::uint32_t>(word >> 32) *
                           static_cast<std::uint32_t>(multiplier >> 32);
            };
            const std::uint32_t mixed = half(key.low, GoldenMultiplier) ^
                                        half(key.high, HighMultiplier) ^
                                        half(key.tail, TailMultiplier);
            return static_cast<std::size_t>(mixed >> (32 - TransitionBits)) & ~(Ways - 1);
        }
        const std::uint64_t mixed =
            key.low * GoldenMultiplier ^ key.high * HighMultiplier ^ key.tail * TailMultiplier;
        return static_cast<std::size_t>(mixed >> (64 - TransitionBits)) & ~(Ways - 1);
    }

    std::string_view tag(TagPlace place) const {
        return std::string_view(tagText.data() + place.offset, place.length);
    }
    TagPlace storeTag(std::string_view text);
    void startAfresh();

    std::vector<Entry> entries;
    // Open addressing over the styles' hashes: ids of entries (NoStyle where free) with their
    // hashes, which spare a look at the entry for nearly every other style.
    struct IdSlot {
        Id id = NoStyle;
        std::uint32_t hash = 0;
    };
    std::vector<IdSlot> ids;
    std::vector<Transition> transitions;
    // Every tag in one store, each followed by zero bytes to the end of its last block; it
    // starts with one empty block, the place of every empty tag.
    std::vector<char> tagText;
    std::size_t restarts = 0;
};

}  // namespace chromasift

#endif
