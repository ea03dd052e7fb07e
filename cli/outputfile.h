#ifndef CHROMASIFT_CLI_OUTPUTFILE_H
#define CHROMASIFT_CLI_OUTPUTFILE_H

#include <array>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>

namespace chromasift::cli {

// A stream buffer over a file descriptor, so that a descriptor the tool inherited (standard
// output named as /dev/stdout) is written with the offset and append mode it already has.
class DescriptorBuffer : public std::streambuf {
public:
    // The put area is there from the start, so that even a write of nothing copies into real
    // storage: memcpy takes no null pointer, whatever the count.
    explicit DescriptorBuffer(int descriptor = -1) : descriptor(descriptor) {
        setp(buffer.data(), buffer.data() + buffer.size());
    }
    void attach(int newDescriptor) { descriptor = newDescriptor; }
    // Writes what waits in the buffer; false with errno telling why.
    bool flush();

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    bool writeAll(const char* text, std::size_t count);

    int descriptor;
    std::array<char, 1 << 16> buffer{};
};

// Ends the tool when the input file it maps is cut short while it is read (reading past the
// new end faults with SIGBUS, as a log truncated by its rotation does): it says so on standard
// error and exits with status 1, and the file beside the target goes, so that a target to be
// replaced keeps its old content. Nothing to do where files are not mapped.
void failWhenMappedInputShrinks();

// An output file that replaces an existing regular file only with complete content: the text
// goes to a new file beside it, which takes the final name in commit(). Anything that is not a
// regular file (a device, a pipe, a descriptor named through /proc) is written in place, and so
// is a writable file whose folder does not let a file be created beside it.
class OutputFile {
public:
    explicit OutputFile(std::string path);
    // Removes the file beside the target unless commit() renamed it.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The file the conversion reads, empty for standard input. Written in place, it would be
    // emptied before it is read, so open() refuses it then.
    void setInput(std::string inputPath) { input = std::move(inputPath); }
    // False with error() telling why when nothing can be written.
    bool open();
    std::ostream& stream() { return out; }
    // Writes what is left, closes the file and gives it its final name; false with error().
    bool commit();

    // What failed, with the file's name, without the program's name.
    const std::string& error() const { return reason; }
    // Set by open() when the file is written in place although it is a regular file.
    const std::string& notice() const { return note; }

private:
    bool fail(const char* what, int error);
    bool openInPlace();
    bool isTheInput(const std::filesystem::path& file) const;
    int createBeside(const std::filesystem::path& finalPath);
    void close();

    std::string path;
    std::string input;
    std::filesystem::path target;
    std::filesystem::path temporary;
    int descriptor = -1;
    DescriptorBuffer buffer;
    std::ostream out{&buffer};
    std::string reason;
    std::string note;
};

}  // namespace chromasift::cli

#endif
