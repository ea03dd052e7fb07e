// The conversion loop's output buffer: text copied in runs and in fixed-size blocks, handed to
// the stream in large writes.
#ifndef CHROMASIFT_OUTPUTBUFFER_H
#define CHROMASIFT_OUTPUTBUFFER_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chromasift {

// A stream buffer that lends an OutputBuffer the room after its bytes: the output is then written
// where the stream keeps it, not copied there from the OutputBuffer's own buffer.
class LendingOutput : public std::streambuf {
public:
    // Room for `bytes` bytes after the bytes held, valid until the next call of either.
    virtual char* lend(std::size_t bytes) = 0;
    // The first `bytes` of the room lent last now belong to the bytes held.
    virtual void keep(std::size_t bytes) = 0;
};

// Collects output and hands it to the stream in large writes, or writes it into the room a
// LendingOutput lends.
class OutputBuffer {
public:
    // Short texts are kept with zero bytes after them to the end of their last block of this
    // size, at least one block, so that appendBlocks() can copy them in fixed-size moves. A
    // block is one SSE2 register, the unit copyUntil() copies and searches too.
    static constexpr std::size_t Block = 16;
    static constexpr std::size_t paddedSize(std::size_t length) {
        return length / Block * Block + Block;
    }
    // Appends `text` and the zero bytes after it to `store`; returns where it starts.
    static std::uint32_t storePadded(std::vector<char>& store, std::string_view text) {
        const auto offset = static_cast<std::uint32_t>(store.size());
        store.resize(store.size() + paddedSize(text.size()));
        if (!text.empty()) {
            std::memcpy(store.data() + offset, text.data(), text.size());
        }
        return offset;
    }

    explicit OutputBuffer(std::ostream& stream)
        : out(stream), lender(dynamic_cast<LendingOutput*>(stream.rdbuf())) {
        if (lender) {
            data = lender->lend(Room);
        } else {
            owned.reset(new char[Room]);
            data = owned.get();
        }
    }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void append(const char* text, std::size_t length) {
        if (!makeRoom(text, length)) {
            return;
        }
        std::memcpy(data + size, text, length);
        size += length;
    }
    void append(const std::string& text) { append(text.data(), text.size()); }

    // Tags and masked characters are short and frequent: copied in whole blocks, they cost a
    // few fixed-size moves instead of a call to memcpy. What the last block writes past the end
    // lands in the slack, or is overwritten next. `text` must be readable for paddedSize(length).
    void appendBlocks(const char* text, std::size_t length) {
        if (!makeRoom(text, length)) {
            return;
        }
        char* const to = data + size;
        std::size_t copied = 0;
        do {
            std::memcpy(to + copied, text + copied, Block);
            copied += Block;
        } while (copied < length);
        size += length;
    }
    void appendBlocks(std::string_view text) { appendBlocks(text.data(), text.size()); }

    // Copies text[from, length) up to the first ESC as Masks gives each byte: its text in one
    // zero-padded block(c) of Block bytes and its length(c), for every byte. Returns the ESC's
    // index, or length. Sixteen bytes are searched at once: a block without a byte that `stops`
    // stops at is copied whole, as copyUntil() does, and a block with one is written byte by
    // byte from the table, one fixed-size copy each, up to its ESC. RTF masks every digit, and
    // timestamps and sizes mix digits with the text: returning at each masked byte would cost a
    // search and a detour for each. `stops` must stop at ESC.
    //
    // The loop keeps two pointers, where the text is read and where the output is written, and
    // the text's end: i686 has eight registers, and base plus index for both, the length and
    // the buffer's size did not fit them, so every block reloaded some from the stack. Making
    // room and the tail shorter than a block are rare and live in functions of their own.
    template <class Stops, class Masks>
    std::size_t copyMasked(const char* text, std::size_t from, std::size_t length,
                           [[maybe_unused]] const Stops& stops, const Masks& masks) {
        const char* at = text + from;
        const char* const end = text + length;
        char* to = data + size;
#if defined(__SSE2__)
        constexpr char Escape = 0x1b;
        while (end - at >= static_cast<std::ptrdiff_t>(Block)) {
            if (to > data + (Capacity - MaskedBlockRoom)) {
                to = flushUpTo(to);
            }
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const unsigned found = stops.find(bytes);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
            if (found == 0) {
                to += Block;
                at += Block;
                continue;
            }
            // The ESC is a stop too (a control character): the first stop is the first masked
            // byte or the ESC, and up to it the block's copy stands. The rest comes from the
            // table up to the ESC, or to the block's end without one: text with a line number
            // or a count here and there takes the sixteen-byte copy for most of its bytes.
            const auto plain = static_cast<std::size_t>(__builtin_ctz(found));
            const auto escapes = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(Escape))));
            // Up to the ESC, or to the block's end (bit 16) without one.
            const auto count = static_cast<std::size_t>(__builtin_ctz(escapes | (1u << Block)));
            to = writeMasked(to + plain, at + plain, at + count, masks);
            at += count;
            if (count < Block) {
                size = static_cast<std::size_t>(to - data);
                return static_cast<std::size_t>(at - text);
            }
        }
#endif
        return copyMaskedTail(text, at, end, to, masks);
    }

    // The largest Size of appendFixed().
    static constexpr std::size_t MaxFixedCopy = 96;
    // Appends `length` bytes of `text`, at most Size, in one move of Size bytes: for text of
    // varying length that is cheaper than moves whose number depends on it. `text` must be
    // readable for Size bytes.
    template <std::size_t Size>
    void appendFixed(const char* text, std::size_t length) {
        static_assert(Size <= MaxFixedCopy, "the slack takes the rest");
        assert(length <= Size);  // so the text always fits the buffer after makeRoom()
        makeRoom(text, length);
        std::memcpy(data + size, text, Size);
        size += length;
    }

    // Copies text[from, length) up to the first byte `stops` stops at; returns that byte's
    // index, or length. Coloured logs have a sequence every few bytes: sixteen bytes are copied
    // and searched at once, which costs less than a search and a copy for each short run.
    template <class Stops>
    std::size_t copyUntil(const char* text, std::size_t from, std::size_t length,
                          const Stops& stops) {
#if defined(__SSE2__)
        // Locals: the stores are of chars, which may alias the members, so the compiler would
        // reload those after every store.
        char* base = data;
        std::size_t used = size;
        while (length - from >= 16) {
            if (used + 16 > Capacity) {
                size = used;
                flush();
                base = data;
                used = 0;
            }
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(base + used), bytes);
            const unsigned found = stops.find(bytes);
            if (found != 0) {
                const unsigned before = static_cast<unsigned>(__builtin_ctz(found));
                size = used + before;
                return from + before;
            }
            used += 16;
            from += 16;
        }
        size = used;
#endif
        const std::size_t stop = stops.next(text, from, length);
        append(text + from, stop - from);
        return stop;
    }

    // Hands the bytes to the stream; with a lending stream the buffer moves on to the room after
    // them, so a pointer to the buffer taken before is stale.
    void flush() {
        if (size > 0) {
            if (lender) {
                lender->keep(size);
                data = lender->lend(Room);
            } else {
                out.write(data, static_cast<std::streamsize>(size));
            }
            size = 0;
        }
    }

private:
    static constexpr std::size_t Capacity = std::size_t{64} * 1024;
    // What the last block of appendBlocks() or the move of appendFixed() writes past the end.
    static constexpr std::size_t Slack = MaxFixedCopy;
    static_assert(Block <= Slack, "the last block of appendBlocks() fits the slack");
    static_assert(MaxFixedCopy <= Capacity, "a fixed move fits an empty buffer");
    static constexpr std::size_t Room = Capacity + Slack;

    // What a block of copyMasked() written byte by byte takes at most.
    static constexpr std::size_t MaskedBlockRoom = Block * Block;
    static_assert(MaskedBlockRoom <= Capacity, "a block's room fits an empty buffer");

    // Writes the buffer up to `to` to the stream; returns where writing resumes. Out of line:
    // once per 64 KiB, and the loops that call it keep their registers for the text.
    [[gnu::noinline]] char* flushUpTo(const char* to) {
        size = static_cast<std::size_t>(to - data);
        flush();
        return data;
    }

    // [at, stop) each as its text from the masks' blocks, written from `to`; returns the end.
    template <class Masks>
    static char* writeMasked(char* to, const char* at, const char* stop, const Masks& masks) {
        const auto one = [&masks](char* where, char c) {
            const auto byte = static_cast<unsigned char>(c);
            std::memcpy(where, masks.block(byte), Block);
            return where + masks.length(byte);
        };
        // Four at a time: the loop's own test and step then cost a quarter per byte.
        for (; stop - at >= 4; at += 4) {
            to = one(to, at[0]);
            to = one(to, at[1]);
            to = one(to, at[2]);
            to = one(to, at[3]);
        }
        for (; at != stop; ++at) {
            to = one(to, *at);
        }
        return to;
    }

    // copyMasked() for the text from `at` that is shorter than a block, the output at `to`: at
    // the end of a scanned text only, so out of line. Without SSE2 it is all of the text, and
    // room is made for each sixteen bytes, which may take a block each.
    template <class Masks>
    [[gnu::noinline]] std::size_t copyMaskedTail(const char* text, const char* at, const char* end,
                                                 char* to, const Masks& masks) {
        const char* stop = at;
        while (stop != end && *stop != static_cast<char>(0x1b)) {
            ++stop;
        }
        while (at != stop) {
            const char* const piece =
                stop - at > static_cast<std::ptrdiff_t>(Block) ? at + Block : stop;
            if (to > data + (Capacity - MaskedBlockRoom)) {
                to = flushUpTo(to);
            }
            to = writeMasked(to, at, piece, masks);
            at = piece;
        }
        size = static_cast<std::size_t>(to - data);
        return static_cast<std::size_t>(stop - text);
    }

    // False when the text went straight to the stream, being larger than the buffer.
    bool makeRoom(const char* text, std::size_t length) {
        if (size + length > Capacity) {
            flush();
            if (length > Capacity) {
                out.write(text, static_cast<std::streamsize>(length));
                if (lender) {
                    data = lender->lend(Room);  // the write took the room lent before
                }
                return false;
            }
        }
        return true;
    }

    std::ostream& out;
    LendingOutput* const lender;
    std::unique_ptr<char[]> owned;  // the buffer when the stream lends none
    char* data = nullptr;
    std::size_t size = 0;
};

}  // namespace chromasift

#endif
