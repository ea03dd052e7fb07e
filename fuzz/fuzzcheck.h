#ifndef CHROMASIFT_FUZZ_FUZZCHECK_H
#define CHROMASIFT_FUZZ_FUZZCHECK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace chromasift::fuzz

#endif
