#ifndef CHROMASIFT_CLI_OUTPUTFILE_H
#define CHROMASIFT_CLI_OUTPUTFILE_H

#include <filesystem>
#include <fstream>
#include <string>

namespace chromasift::cli {

// An output file that replaces an existing one only with complete content: the text goes to a new
// file beside it, which takes the final name in commit(). Devices and pipes are written directly.
class OutputFile {
public:
    explicit OutputFile(std::string path);
    // Removes the file beside the target unless commit() renamed it.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with error() telling why when nothing can be written.
    bool open();
    std::ostream& stream() { return file; }
    // Closes the file and gives it its final name; false with error() when that failed.
    bool commit();

    const std::string& error() const { return reason; }

private:
    bool createBeside(const std::filesystem::path& target);

    std::string path;
    std::ofstream file;
    std::filesystem::path target;
    std::filesystem::path temporary;
    std::string reason;
};

}  // namespace chromasift::cli

#endif
