#ifndef CHROMASIFT_BENCH_CORPUS_H
#define CHROMASIFT_BENCH_CORPUS_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace chromasift::bench {

// Writes about `bytes` bytes (whole lines, so a little more) of terminal output as real tools
// produce it: gcc diagnostics, ls --color, git log and diff, 256-colour and 24-bit sequences,
// progress lines with ESC[K and carriage returns, OSC hyperlinks and titles, tabs, UTF-8.
// The same seed gives the same bytes on every machine.
void writeCorpus(std::ostream& out, std::size_t bytes, std::uint64_t seed = 1);

std::string makeCorpus(std::size_t bytes, std::uint64_t seed = 1);

// Writes about `bytes` bytes of a digit-heavy log: timestamped lines (a date, a time to the
// millisecond, a level in colour) reporting sizes, durations, rates and test counts, the numbers
// in colour as build and test tools print them. Deterministic like writeCorpus().
void writeDigitCorpus(std::ostream& out, std::size_t bytes, std::uint64_t seed = 1);

std::string makeDigitCorpus(std::size_t bytes, std::uint64_t seed = 1);

// One line of `bytes` bytes without a line feed: coloured words, no line end anywhere.
void writeLongLine(std::ostream& out, std::size_t bytes, std::uint64_t seed = 1);

}  // namespace chromasift::bench

#endif
