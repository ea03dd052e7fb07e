// The line reader: chunks of 64 KiB read into one buffer, which grows only for a line longer
// than what it holds; or a text in memory taken as it lies.
#include "linereader.h"

#include <algorithm>
#include <cstring>

#include "memoryinput.h"

namespace chromasift {

LineReader::LineReader(std::istream& input) : in(&input) {
    if (auto* memory = dynamic_cast<MemoryInput*>(input.rdbuf())) {
        // The whole unread text is buffered, and the stream is left at its end as reading it
        // through would leave it.
        const std::string_view text = memory->takeUnread();
        in = nullptr;
        bytes = text.data();
        end = text.size();
        exhausted = true;
        return;
    }
    buffer.resize(chunkSize);
    bytes = buffer.data();
}

bool LineReader::next(std::string_view& line) {
    for (;;) {
        if (const void* feed = std::memchr(bytes + searched, '\n', end - searched)) {
            const std::size_t stop =
                static_cast<std::size_t>(static_cast<const char*>(feed) - bytes);
            line = std::string_view(bytes + begin, stop - begin);
            begin = searched = stop + 1;
            fed = true;
            return true;
        }
        searched = end;
        if (exhausted) {
            if (begin == end) {
                return false;
            }
            line = std::string_view(bytes + begin, end - begin);
            begin = searched = end;
            fed = false;
            return true;
        }
        fill();
    }
}

std::string_view LineReader::takeCompleteLines() {
    if (!std::memchr(bytes + searched, '\n', end - searched)) {
        searched = end;
        return std::string_view();
    }
    std::size_t stop = end;
    while (bytes[stop - 1] != '\n') {
        --stop;
    }
    const std::string_view block(bytes + begin, stop - begin);
    begin = searched = stop;
    return block;
}

void LineReader::fill() {
    if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        searched -= begin;
        begin = 0;
    }
    if (buffer.size() - end < chunkSize) {
        buffer.resize(std::max(buffer.size() * 2, end + chunkSize));
        bytes = buffer.data();
    }
    const std::size_t wanted = buffer.size() - end;
    in->read(buffer.data() + end, static_cast<std::streamsize>(wanted));
    const std::size_t got = static_cast<std::size_t>(in->gcount());
    end += got;
    if (got < wanted) {
        exhausted = true;  // end of input, or a read error the caller finds in the stream state
    }
}

}  // namespace chromasift
