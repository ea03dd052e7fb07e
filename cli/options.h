#ifndef CHROMASIFT_CLI_OPTIONS_H
#define CHROMASIFT_CLI_OPTIONS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chromasift::cli {

enum class Format { Text, Html, Rtf, Html32 };
enum class Action { Convert, ShowHelp, ShowVersion };

// What one command line asks for. Paths are empty for the standard streams.
struct Options {
    Action action = Action::Convert;
    Format format = Format::Text;
    std::string inputPath;
    std::string outputPath;
    std::optional<std::string> title;
    std::optional<std::string> font;
    std::optional<std::string> fontSize;
    // Today's logs are UTF-8, and a page without a charset shows them garbled.
    std::string encoding = "utf-8";
    bool fragment = false;
    std::optional<std::string> pageSize;
    // Screen mode's window, in lines above the cursor; 0 for the normal mode.
    std::size_t screenLines = 0;
    bool cssClasses = false;
    // Light grey on near-black for the default colours; explicit colours stay as they are.
    bool darkTheme = false;
    // Threads of the conversion (the input is cut into blocks at line starts); none for the
    // default, defaultJobs().
    std::optional<unsigned> jobs;
};

// The threads of a conversion without -j: defaultThreads() for a regular file
// (`regularFileBytes`, none for a pipe or a terminal, which take one).
unsigned defaultJobs(std::optional<std::uint64_t> regularFileBytes, unsigned cores);

// The window of --screen, and the largest --screen-lines, as the core takes them.
constexpr std::size_t DefaultScreenLines = 256;
constexpr std::size_t MaxScreenLines = 65536;

struct ParseResult {
    Options options;
    // Empty when the command line is valid; otherwise the reason, without the program name.
    std::string error;
};

// Reads the arguments after the program name.
ParseResult parseCommandLine(const std::vector<std::string>& arguments);

// The page sizes an RTF document can have, in the order the help text lists them.
const std::vector<std::string>& pageSizeNames();

// The character sets the tool can name, in lower case; a name is accepted in any letter case
// and written as given.
const std::vector<std::string>& encodingNames();

// The title written when none is given: the input's file name, "stdin" for standard input.
std::string defaultTitle(const std::string& inputPath);

std::string usageText();
std::string versionText();

}  // namespace chromasift::cli

#endif
