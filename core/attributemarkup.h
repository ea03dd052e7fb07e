// The text attributes (bold, italic, underline...) each format marks with tags of its own: one
// table of marks per format and tag, one writer for them all.
#ifndef CHROMASIFT_ATTRIBUTEMARKUP_H
#define CHROMASIFT_ATTRIBUTEMARKUP_H

#include <cstddef>
#include <string_view>

#include "elementstyle.h"

namespace chromasift {

// The mark a format writes for one attribute that is on.
struct AttributeMark {
    bool (ElementStyle::*isOn)() const;
    std::string_view text;
};

// Which way a table is written: closing marks of nested elements go in reverse.
enum class MarkOrder { Forward, Reverse };

// Calls put(text) for every attribute of `style` that is on, in the table's order or the reverse.
template <std::size_t N, class Put>
void putMarks(const ElementStyle& style, const AttributeMark (&marks)[N], MarkOrder order,
              Put&& put) {
    for (std::size_t k = 0; k < N; ++k) {
        const AttributeMark& mark = marks[order == MarkOrder::Forward ? k : N - 1 - k];
        if ((style.*mark.isOn)()) {
            put(mark.text);
        }
    }
}

}  // namespace chromasift

#endif
