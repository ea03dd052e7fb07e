#ifndef CHROMASIFT_FUZZ_FUZZCHECK_H
#define CHROMASIFT_FUZZ_FUZZCHECK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "plaintextgenerator.h"

// An invariant that does not hold is a finding: report what broke and abort, so libFuzzer keeps the
// input as a crash artifact and the replay run fails its test.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace chromasift::fuzz {

inline std::string bytes(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The text as the strip command leaves it: the reference every format's text is checked against.
inline std::string stripped(const std::string& input) {
    chromasift::PlaintextGenerator generator;
    generator.setPlainOutput(true);
    return generator.generateString(input);
}

// What a markup format keeps of stripped text: bytes below 32 other than tab and line feed go.
inline std::string withoutControlBytes(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\n') {
            kept.push_back(c);
        }
    }
    return kept;
}

// The first line of the input, at most `limit` bytes: a title or name drawn from the same bytes.
inline std::string firstLine(const std::string& input, std::size_t limit) {
    return input.substr(0, std::min(input.find('\n'), limit));
}

struct Entity {
    std::string_view name;
    char decoded;
};

// The entities both HTML formats write for the bytes markup reserves.
inline constexpr Entity markupEntities[] = {
    {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};

// Decodes the entity that starts at `at` in `markup` into `text` and returns the index past it.
// An "&" that starts none of `known` is a fault: the formats write no other.
template <std::size_t N>
std::size_t decodeEntity(std::string_view markup, std::size_t at, const Entity (&known)[N],
                         std::string& text) {
    const Entity* const entity = std::find_if(
        std::begin(known), std::end(known),
        [&](const Entity& e) { return markup.compare(at, e.name.size(), e.name) == 0; });
    FUZZ_CHECK(entity != std::end(known));
    text.push_back(entity->decoded);
    return at + entity->name.size();
}

}  // namespace chromasift::fuzz

#endif
