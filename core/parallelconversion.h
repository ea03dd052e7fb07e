// One conversion on several threads: the input cut into blocks at line starts, each block
// converted by a generator of its own that starts in the style in force there, the parts
// written in order. The output is the one-thread conversion's, byte for byte.
#ifndef CHROMASIFT_PARALLELCONVERSION_H
#define CHROMASIFT_PARALLELCONVERSION_H

#include <cstddef>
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

// Converts `in` to `out` on `threads` threads (one: the plain conversion on this thread). At
// most twice `threads` blocks are held at a time with their output; a block grows beyond
// `blockBytes` only to the end of a line longer than it. A format that needs the whole input
// first (RTF's colour table) reads it before the blocks, when `in` can be read twice.
ConversionResult convertInParallel(const GeneratorMaker& makeGenerator, std::istream& in,
                                   std::ostream& out, unsigned threads,
                                   std::size_t blockBytes = DefaultParallelBlockBytes);
// The same for an input that lies in memory as a whole (a mapped file): each block is converted
// where it lies, without a copy, and only the blocks' output is held.
ConversionResult convertInParallel(const GeneratorMaker& makeGenerator, std::string_view text,
                                   std::ostream& out, unsigned threads,
                                   std::size_t blockBytes = DefaultParallelBlockBytes);

}  // namespace chromasift

#endif
