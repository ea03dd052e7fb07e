// Lines of an input stream in large chunks, and every complete line buffered as one block, so
// that the scanner converts many lines in one go.
#ifndef CHROMASIFT_LINEREADER_H
#define CHROMASIFT_LINEREADER_H

#include <cstddef>
#include <istream>
#include <string_view>
#include <vector>

namespace chromasift {

// Reads lines in large chunks; a line that spans chunks is gathered in the buffer, so memory stays
// bounded by the longest line. A stream over a MemoryInput is not read: its text already lies in
// memory, and the lines are views into it.
class LineReader {
public:
    explicit LineReader(std::istream& input);

    // The next line without its line feed; false at the end of the input.
    bool next(std::string_view& line);
    // Whether the line next() gave last had a line feed: all but an input's last line do.
    bool lineFed() const { return fed; }
    // Every complete line buffered from here on, line feeds included, as one block; empty when
    // no complete line is buffered.
    std::string_view takeCompleteLines();

private:
    static constexpr std::size_t chunkSize = std::size_t{64} * 1024;

    void fill();

    // Null for a text in memory, which is buffered whole from the start.
    std::istream* in;
    std::vector<char> buffer;
    // The buffered bytes: buffer's, or the text's where it lies.
    const char* bytes = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t searched = 0;
    bool exhausted = false;
    bool fed = true;
};

}  // namespace chromasift

#endif
