// One conversion on several threads: the input cut into blocks at line starts, each block
// converted by a generator of its own that starts in the style in force there, the parts
// written in order. The output is the one-thread conversion's, byte for byte.
#ifndef CHROMASIFT_PARALLELCONVERSION_H
#define CHROMASIFT_PARALLELCONVERSION_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "codegenerator.h"
#include "outputtype.h"

namespace chromasift {

// Makes one generator with the settings of the conversion; called once per thread.
using GeneratorMaker = std::function<std::unique_ptr<CodeGenerator>()>;

constexpr std::size_t DefaultParallelBlockBytes = std::size_t{4} << 20;

// From this size on an input is converted on several threads by default: below it the threads
// cost about what they save.
constexpr std::uint64_t ParallelInputBytes = std::uint64_t{16} << 20;
// More default threads than this gain little: the writing thread and the memory are the limit.
constexpr unsigned MaxDefaultThreads = 8;

// The threads for an input of `inputBytes` by default: one per core (`cores`, 0 when the system
// does not tell), at most MaxDefaultThreads, from ParallelInputBytes on; one below.
unsigned defaultThreads(std::uint64_t inputBytes, unsigned cores);

// The block size for an input of `inputBytes` on `threads` threads: eight blocks a thread or
// more, so that the threads of a file of a few megabytes have work too, but no block under
// 256 KiB (each costs a generator's setting up and an output buffer's first growth) nor over
// DefaultParallelBlockBytes.
std::size_t parallelBlockBytes(std::uint64_t inputBytes, unsigned threads);

// Called once with each piece of memory made for the blocks' output: whole large pages (2 MiB,
// aligned to it), which a system that backs memory with large pages only when asked can be
// asked to (on Linux, madvise(MADV_HUGEPAGE)).
using ChunkAdvice = std::function<void(char*, std::size_t)>;

// Converts `in` to `out` on `threads` threads (one: the plain conversion on this thread). At
// most twice `threads` blocks are held at a time with their output; a block grows beyond
// `blockBytes` only to the end of a line longer than it. A format that needs the whole input
// first (RTF's colour table) reads it before the blocks, when `in` can be read twice.
ConversionResult convertInParallel(const GeneratorMaker& makeGenerator, std::istream& in,
                                   std::ostream& out, unsigned threads,
                                   std::size_t blockBytes = DefaultParallelBlockBytes,
                                   const ChunkAdvice& adviseChunk = ChunkAdvice());
// Called with each block of a text in memory once the block is written and its bytes are read
// no more; with the parts a format's pass over the whole text (RTF's colours) has read, maybe on
// the pass's threads but on one at a time; and with the whole text after that pass, before the
// blocks read it again: the pages of a mapped file can then be given back.
using BlockRelease = TextRelease;

// The same for an input that lies in memory as a whole (a mapped file): each block is converted
// where it lies, without a copy, and only the blocks' output is held.
ConversionResult convertInParallel(const GeneratorMaker& makeGenerator, std::string_view text,
                                   std::ostream& out, unsigned threads,
                                   std::size_t blockBytes = DefaultParallelBlockBytes,
                                   const BlockRelease& release = BlockRelease(),
                                   const ChunkAdvice& adviseChunk = ChunkAdvice());

}  // namespace chromasift

#endif
