#include "masktable.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace chromasift {

MaskTable::MaskTable(const std::array<std::string, 256>& texts) {
    // Runs of consecutive bytes from 0x20 up that do not stand for themselves.
    std::vector<std::pair<int, int>> runs;
    for (int c = 0; c < 256; ++c) {
        const std::string& text = texts[static_cast<std::size_t>(c)];
        offsets[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(store.size());
        lengths[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(text.size());
        store.insert(store.end(), text.begin(), text.end());
        store.resize(offsets[static_cast<std::size_t>(c)] + OutputBuffer::paddedSize(text.size()));
        const bool same =
            c != Escape && text.size() == 1 && static_cast<unsigned char>(text[0]) == c;
        isVerbatim[static_cast<std::size_t>(c)] = same;
        escapeOnly = escapeOnly && (same || c == Escape);
        if (!same && c >= 0x20) {
            if (!runs.empty() && runs.back().second == c - 1) {
                runs.back().second = c;
            } else {
                runs.emplace_back(c, c);
            }
        }
    }
    // Too many runs for the search: join the two closest neighbours until they fit. The bytes
    // between them become stops that stand for themselves.
    while (runs.size() > Ranges) {
        std::size_t closest = 0;
        for (std::size_t k = 1; k + 1 < runs.size(); ++k) {
            if (runs[k + 1].first - runs[k].second <
                runs[closest + 1].first - runs[closest].second) {
                closest = k;
            }
        }
        runs[closest].second = runs[closest + 1].second;
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
    }
    // Unused ranges hold ESC alone, which is a stop anyway.
    lows.fill(Escape);
    spans.fill(0);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        lows[r] = static_cast<unsigned char>(runs[r].first);
        spans[r] = static_cast<unsigned char>(runs[r].second - runs[r].first);
    }
}

MaskedStops::MaskedStops(const MaskTable& masks) : masks(masks) {
#if defined(__SSE2__)
    lastControl = _mm_set1_epi8(0x1f);
    for (std::size_t r = 0; r < MaskTable::Ranges; ++r) {
        lows[r] = _mm_set1_epi8(static_cast<char>(masks.rangeLows()[r]));
        spans[r] = _mm_set1_epi8(static_cast<char>(masks.rangeSpans()[r]));
    }
#endif
}

}  // namespace chromasift
