// StringTools: the string helpers' bodies that are not templates.
// Number reading stays in the header, where its templates are.
#include "stringtools.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chromasift {
namespace StringTools {

// Only the 26 ASCII letters change. Bytes of UTF-8 sequences lie outside the range and pass
// through, so the length and any offset into the text stay valid.
std::string lowerCase(const std::string& text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::string upperCase(const std::string& text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::string trimRight(const std::string& text) {
    const std::size_t last = text.find_last_not_of(" \t\r");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Nested parentheses stay in the result: "f(a(b)c)" gives "a(b)c". If either kind is missing, the
// result is empty.
std::string getParantheseVal(const std::string& text) {
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) {
        return std::string();
    }
    // Every ')' lies before the first '(', so the rest of the text is taken: ")x(ab" gives "ab".
    // Without this branch the length below would wrap around.
    if (close < open) {
        return text.substr(open + 1);
    }
    return text.substr(open + 1, close - open - 1);
}

// "1;;2;" gives "1", "2" and an empty field. An empty text gives no field at all, while ";" gives
// one empty field.
std::vector<std::string> splitString(const std::string& text, unsigned char delimiter) {
    std::vector<std::string> fields;
    const char separator = static_cast<char>(delimiter);
    std::size_t start = 0;
    std::size_t found = text.find(separator);
    if (found == std::string::npos) {
        if (!text.empty()) {
            fields.push_back(text);
        }
        return fields;
    }
    while (found != std::string::npos) {
        if (found > start) {
            fields.emplace_back(text, start, found - start);
        }
        start = found + 1;
        found = text.find(separator, start);
    }
    // The rest after the last delimiter is added without a test, which keeps a trailing empty
    // field. `start` is at most text.size(), which the substring constructor accepts.
    fields.emplace_back(text, start);
    return fields;
}

std::size_t findLast(std::string_view text, std::string_view needle, std::size_t before) {
    // Must come before the subtraction below, which is unsigned and would wrap for a needle longer
    // than the text.
    if (needle.size() > text.size()) {
        return std::string_view::npos;
    }
    // Candidate starts are [0, end).
    std::size_t end = std::min(before, text.size() - needle.size() + 1);
    const auto matchesAt = [&](std::size_t at) {
        return text.compare(at, needle.size(), needle) == 0;
    };
#if defined(__SSE2__)
    // Blocks are taken from the end backwards, so the first full match found is the last one in
    // the text.
    if (needle.size() >= 2) {
        const __m128i first = _mm_set1_epi8(needle[0]);
        const __m128i second = _mm_set1_epi8(needle[1]);
        // The second load reads up to end + 1 <= text.size() - needle.size() + 2 <= text.size()
        // bytes, as the needle has two bytes or more: within the text.
        while (end >= 16) {
            const std::size_t block = end - 16;
            const __m128i here =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + block));
            const __m128i next =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + block + 1));
            // Bit i is set when both leading needle bytes match at block + i. This only selects
            // candidates; matchesAt() still compares the whole needle.
            auto pairs = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
            while (pairs != 0) {
                // The highest set bit is the latest start. With bits 2 and 5 set, 5 is tried
                // first, then cleared below so that 2 follows. The count of leading zeros is
                // undefined for 0, which the loop condition excludes.
                const auto last = static_cast<std::size_t>(31 - __builtin_clz(pairs));
                if (matchesAt(block + last)) {
                    return block + last;
                }
                pairs &= ~(1u << last);
            }
            end = block;
        }
    }
#endif
    // Takes the fewer than 16 starts left at the front, or all of them for needles of one byte or
    // none and for builds without SSE2.
    while (end > 0) {
        --end;
        if (matchesAt(end)) {
            return end;
        }
    }
    return std::string_view::npos;
}

}  // namespace StringTools
}  // namespace chromasift
