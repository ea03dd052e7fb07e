// A part's output held in memory until it is written, in chunks that are kept for the next part:
// an OutputBuffer writes into them in place, and no byte is copied to grow them. The chunks are
// whole large pages (2 MiB, aligned to it), so that the system can back each with one: the
// blocks of a conversion on eight threads hold a hundred megabytes of output and more, and in
// small pages every 4 KiB of it was a fault, a TLB entry and a page to free.
#ifndef CHROMASIFT_CHUNKEDOUTPUT_H
#define CHROMASIFT_CHUNKEDOUTPUT_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <utility>
#include <vector>

#include "outputbuffer.h"

namespace chromasift {

class ChunkedOutput : public LendingOutput {
public:
    static constexpr std::size_t ChunkBytes = std::size_t{2} << 20;

    // Called once with the memory of each chunk made, a whole multiple of ChunkBytes aligned to
    // it: where the system gives large pages only when asked, the caller can ask.
    using Advice = std::function<void(char*, std::size_t)>;

    ChunkedOutput() = default;
    explicit ChunkedOutput(Advice adviseNewChunk) : advise(std::move(adviseNewChunk)) {}

    // Empties it; the chunks stay for the bytes to come, their pages already in memory.
    void clear() {
        for (Chunk& chunk : chunks) {
            chunk.used = 0;
        }
        current = 0;
    }

    // Writes the bytes held to `out`, a chunk at a time.
    void writeTo(std::ostream& out) const {
        for (std::size_t k = 0; k <= current && k < chunks.size() && out; ++k) {
            out.write(chunks[k].bytes.get(), static_cast<std::streamsize>(chunks[k].used));
        }
    }

    char* lend(std::size_t bytes) override {
        Chunk& chunk = withRoom(bytes);
        return chunk.bytes.get() + chunk.used;
    }
    void keep(std::size_t bytes) override { chunks[current].used += bytes; }

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        auto left = static_cast<std::size_t>(count);
        while (left > 0) {
            Chunk& chunk = withRoom(1);
            const std::size_t part = std::min(left, chunk.capacity - chunk.used);
            std::memcpy(chunk.bytes.get() + chunk.used, text, part);
            chunk.used += part;
            text += part;
            left -= part;
        }
        return count;
    }
    int_type overflow(int_type byte) override {
        if (!traits_type::eq_int_type(byte, traits_type::eof())) {
            const char c = traits_type::to_char_type(byte);
            xsputn(&c, 1);
        }
        return traits_type::not_eof(byte);
    }

private:
    static constexpr std::align_val_t ChunkAlignment{ChunkBytes};

    struct Release {
        void operator()(char* bytes) const { ::operator delete[](bytes, ChunkAlignment); }
    };

    struct Chunk {
        std::unique_ptr<char[], Release> bytes;  // not zeroed: every byte read was written first
        std::size_t capacity = 0;
        std::size_t used = 0;
    };

    // The chunk to write into, with at least `bytes` free: the current one, else the next,
    // made or enlarged as needed. What a chunk left behind does not take stays unused.
    Chunk& withRoom(std::size_t bytes) {
        if (!chunks.empty() && chunks[current].capacity - chunks[current].used >= bytes) {
            return chunks[current];
        }
        if (!chunks.empty() && chunks[current].used > 0) {
            ++current;
        }
        if (current == chunks.size()) {
            chunks.emplace_back();
        }
        Chunk& chunk = chunks[current];
        chunk.used = 0;
        if (chunk.capacity < bytes) {
            chunk.bytes.reset();
            chunk.capacity = (bytes + ChunkBytes - 1) / ChunkBytes * ChunkBytes;
            chunk.bytes.reset(static_cast<char*>(::operator new[](chunk.capacity, ChunkAlignment)));
            if (advise) {
                advise(chunk.bytes.get(), chunk.capacity);
            }
        }
        return chunk;
    }

    Advice advise;
    std::vector<Chunk> chunks;
    std::size_t current = 0;  // the chunk written into; those after it hold nothing
};

}  // namespace chromasift

#endif
