// A text in memory as an input stream's buffer, read in place without a copy.
// It seeks like a regular file, so a format may read its input twice (RTF collects its colours
// first).
#ifndef CHROMASIFT_MEMORYINPUT_H
#define CHROMASIFT_MEMORYINPUT_H

#include <cstddef>
#include <ios>
#include <streambuf>
#include <string_view>

namespace chromasift {

class MemoryInput : public std::streambuf {
public:
    // `seekable` false makes it read once, as a pipe is.
    explicit MemoryInput(std::string_view text, bool seekable = true) : canSeek(seekable) {
        // Never written: there is no put area and no putback.
        char* const begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }

    // The bytes not read yet, which count as read from here on: a reader that takes them
    // where they lie (LineReader) copies nothing.
    std::string_view takeUnread() {
        const std::string_view unread(gptr(), static_cast<std::size_t>(egptr() - gptr()));
        setg(eback(), egptr(), egptr());
        return unread;
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir way,
                     std::ios_base::openmode which) override {
        const off_type size = egptr() - eback();
        off_type target = offset;
        if (way == std::ios_base::cur) {
            target += gptr() - eback();
        } else if (way == std::ios_base::end) {
            target += size;
        }
        if (!canSeek || (which & std::ios_base::in) == 0 || target < 0 || target > size) {
            return pos_type(off_type(-1));
        }
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    bool canSeek;
};

}  // namespace chromasift

#endif
