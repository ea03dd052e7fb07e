// The text attributes (bold, italic, underline...) each format marks with tags of its own: one
// table of marks per format and tag, one writer for them all.
#ifndef CHROMASIFT_ATTRIBUTEMARKUP_H
#define CHROMASIFT_ATTRIBUTEMARKUP_H

#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

#include "elementstyle.h"

namespace chromasift {

// The mark a format writes for one attribute that is on.
struct AttributeMark {
    bool (ElementStyle::*isOn)() const;
    std::string_view text;
};

// Which way a table is written: closing marks of nested elements go in reverse.
enum class MarkOrder { Forward, Reverse };

namespace detail {

template <const auto& Marks, MarkOrder Order, class Put, std::size_t... K>
void putEachMark(const ElementStyle& style, Put& put, std::index_sequence<K...>) {
    constexpr std::size_t Last = std::size(Marks) - 1;
    constexpr auto at = [](std::size_t k) { return Order == MarkOrder::Forward ? k : Last - k; };
    // Unrolled over the table, so that each test is a direct call: the formats ask for the tags
    // of every new style, and a log of 24-bit colours has one with nearly every sequence.
    ((void)((style.*Marks[at(K)].isOn)() ? (put(Marks[at(K)].text), 0) : 0), ...);
}

}  // namespace detail

// Calls put(text) for every attribute of `style` that is on, in the order of the table Marks (a
// constexpr array of AttributeMark) or the reverse.
template <const auto& Marks, MarkOrder Order = MarkOrder::Forward, class Put>
void putMarks(const ElementStyle& style, Put&& put) {
    detail::putEachMark<Marks, Order>(style, put, std::make_index_sequence<std::size(Marks)>());
}

}  // namespace chromasift

#endif
