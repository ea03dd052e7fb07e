// MappedInput and regularFileBytes() over POSIX's fstat(), lseek() and mmap(); elsewhere nothing
// is mapped and the input is read as a stream.
#include "mappedinput.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace chromasift::cli {

std::optional<std::uint64_t> regularFileBytes(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? std::nullopt : std::optional<std::uint64_t>(size);
}

#ifndef _WIN32

namespace {

// The descriptor's offset and the file's size, when it reads a regular file.
bool regularFile(int descriptor, off_t& offset, off_t& size) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    offset = lseek(descriptor, 0, SEEK_CUR);
    size = status.st_size;
    return offset >= 0 && offset <= size;
}

}  // namespace

std::optional<std::uint64_t> regularFileBytes(int descriptor) {
    off_t offset = 0;
    off_t size = 0;
    if (!regularFile(descriptor, offset, size)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size - offset);
}

MappedInput::MappedInput(int descriptor) {
    map(descriptor);
}

MappedInput::MappedInput(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor >= 0) {
        map(descriptor);
        close(descriptor);
    }
}

void MappedInput::map(int descriptor) {
    off_t offset = 0;
    off_t size = 0;
    if (!regularFile(descriptor, offset, size) || size == offset) {
        return;
    }
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) {
        return;
    }
    const off_t start = offset - offset % page;
    void* const mapping = mmap(nullptr, static_cast<std::size_t>(size - start), PROT_READ,
                               MAP_PRIVATE, descriptor, start);
    if (mapping == MAP_FAILED) {
        return;
    }
    base = mapping;
    length = static_cast<std::size_t>(size - start);
    skip = static_cast<std::size_t>(offset - start);
    lseek(descriptor, size, SEEK_SET);
}

MappedInput::~MappedInput() {
    if (base) {
        munmap(base, length);
    }
}

void MappedInput::release(std::string_view part) const {
    const long page = sysconf(_SC_PAGESIZE);
    if (!base || page <= 0) {
        return;
    }
    // The mapping starts at a page boundary: whole pages are counted from its start.
    char* const start = static_cast<char*>(base);
    const auto pageBytes = static_cast<std::size_t>(page);
    const auto offset = static_cast<std::size_t>(part.data() - start);
    const std::size_t first = (offset + pageBytes - 1) / pageBytes * pageBytes;
    const std::size_t end = (offset + part.size()) / pageBytes * pageBytes;
    if (first < end) {
        // A private mapping that was never written: its pages are the file's, read again
        // from the cache if touched.
        madvise(start + first, end - first, MADV_DONTNEED);
    }
}

#else

std::optional<std::uint64_t> regularFileBytes(int) {
    return std::nullopt;
}

MappedInput::MappedInput(int) {}

MappedInput::MappedInput(const std::string&) {}

void MappedInput::map(int) {}

MappedInput::~MappedInput() = default;

void MappedInput::release(std::string_view) const {}

#endif

std::string_view MappedInput::text() const {
    return base ? std::string_view(static_cast<const char*>(base) + skip, length - skip)
                : std::string_view();
}

}  // namespace chromasift::cli
