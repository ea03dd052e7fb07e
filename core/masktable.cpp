// Builds the mask table of a format and the SSE2 constants of its search; joins ranges of
// masked bytes until they fit the search.
#include "masktable.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace chromasift {

MaskTable::MaskTable(const std::array<std::string, 256>& texts) {
    // Runs of consecutive bytes from 0x20 up that do not stand for themselves.
    std::vector<std::pair<int, int>> runs;
    for (int c = 0; c < 256; ++c) {
        const std::string& mask = texts[static_cast<std::size_t>(c)];
        offsets[static_cast<std::size_t>(c)] = OutputBuffer::storePadded(store, mask);
        lengths[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(mask.size());
        const bool same =
            c != Escape && mask.size() == 1 && static_cast<unsigned char>(mask[0]) == c;
        isVerbatim[static_cast<std::size_t>(c)] = same;
        isMasked[static_cast<std::size_t>(c)] = !same && c != Escape;
        if (mask.size() <= OutputBuffer::Block) {
            std::copy(mask.begin(), mask.end(), blocks[static_cast<std::size_t>(c)].begin());
        } else if (c != Escape) {
            fitBlock = false;
        }
        escapeOnly = escapeOnly && (same || c == Escape);
        if (!same && c >= 0x20) {
            if (!runs.empty() && runs.back().second == c - 1) {
                runs.back().second = c;
            } else {
                runs.emplace_back(c, c);
            }
        }
    }
    // Too many for the search: join neighbours until the single bytes and the ranges fit. The
    // bytes between joined runs become stops that stand for themselves, and text is mostly
    // printable ASCII, so the join that takes in the fewest of those goes first: "=" beside
    // "<" and ">" is frequent in logs, letters from 0x80 up are not.
    const auto fits = [&runs] {
        const auto ones = static_cast<std::size_t>(std::count_if(
            runs.begin(), runs.end(), [](const auto& run) { return run.first == run.second; }));
        return ones <= Singles && runs.size() - ones <= Ranges;
    };
    const auto joinCost = [&runs](std::size_t k) {
        int cost = 0;
        for (int c = runs[k].second + 1; c < runs[k + 1].first; ++c) {
            cost += c < 0x7f ? 64 : 1;
        }
        return cost;
    };
    while (!fits()) {
        std::size_t cheapest = 0;
        for (std::size_t k = 1; k + 1 < runs.size(); ++k) {
            if (joinCost(k) < joinCost(cheapest)) {
                cheapest = k;
            }
        }
        runs[cheapest].second = runs[cheapest + 1].second;
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(cheapest) + 1);
    }
    // Unused places hold ESC, which is a stop anyway.
    singles.fill(Escape);
    lows.fill(Escape);
    spans.fill(0);
    std::size_t single = 0;
    std::size_t range = 0;
    for (const auto& run : runs) {
        if (run.first == run.second) {
            singles[single++] = static_cast<unsigned char>(run.first);
        } else {
            lows[range] = static_cast<unsigned char>(run.first);
            spans[range++] = static_cast<unsigned char>(run.second - run.first);
        }
    }
}

MaskedStops::MaskedStops(const MaskTable& table) : masks(table) {
#if defined(__SSE2__)
    lastControl = _mm_set1_epi8(0x1f);
    keepsControls = table.verbatim('\n') || table.verbatim('\t');
    // A byte from 0x20 up in place of one that is masked: it is no control, so never excluded.
    verbatimControls[0] = _mm_set1_epi8(table.verbatim('\n') ? '\n' : ' ');
    verbatimControls[1] = _mm_set1_epi8(table.verbatim('\t') ? '\t' : ' ');
    for (std::size_t k = 0; k < MaskTable::Singles; ++k) {
        singles[k] = _mm_set1_epi8(static_cast<char>(table.singleBytes()[k]));
    }
    for (std::size_t r = 0; r < MaskTable::Ranges; ++r) {
        hasRanges = hasRanges || table.rangeLows()[r] != MaskTable::Escape;
        lows[r] = _mm_set1_epi8(static_cast<char>(table.rangeLows()[r]));
        spans[r] = _mm_set1_epi8(static_cast<char>(table.rangeSpans()[r]));
    }
#endif
}

}  // namespace chromasift
