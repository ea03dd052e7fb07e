// The input of a conversion on several threads as one block of memory: a regular file mapped, so
// that its blocks are converted where they lie instead of being read into buffers first.
#ifndef CHROMASIFT_CLI_MAPPEDINPUT_H
#define CHROMASIFT_CLI_MAPPEDINPUT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chromasift::cli {

// The number of bytes from the descriptor's offset to the end of the regular file it reads;
// none for anything else (a pipe, a terminal, a device), and where the system has no such call.
std::optional<std::uint64_t> regularFileBytes(int descriptor);
// The size of the regular file `path` names; none for anything else.
std::optional<std::uint64_t> regularFileBytes(const std::string& path);

// The bytes of a regular file from a descriptor's offset to its end, mapped read-only; nothing
// mapped for anything else, for an empty file (a file of /proc reads empty by its size) or
// where mapping fails: the caller then reads the descriptor's stream as before.
class MappedInput {
public:
    // The descriptor stays the caller's and may be closed while the mapping lives; standard
    // input is left at its end, as reading it to the end leaves it.
    explicit MappedInput(int descriptor);
    explicit MappedInput(const std::string& path);
    ~MappedInput();
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;

    bool mapped() const { return base != nullptr; }
    std::string_view text() const;
    // Gives back the pages that lie wholly inside `part`, a piece of text() read for the last
    // time: they leave the process's memory (the file's pages stay in the system's cache).
    void release(std::string_view part) const;

private:
    void map(int descriptor);

    void* base = nullptr;
    std::size_t length = 0;
    // Where the text starts in the mapping, which begins at a page boundary.
    std::size_t skip = 0;
};

}  // namespace chromasift::cli

#endif
