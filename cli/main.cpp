// chromasift: converts terminal output with colour escape sequences to text, HTML or RTF.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "codegenerator.h"
#include "cores.h"
#include "html32generator.h"
#include "htmlgenerator.h"
#include "largepages.h"
#include "mappedinput.h"
#include "options.h"
#include "outputfile.h"
#include "parallelconversion.h"
#include "rtfgenerator.h"

namespace {

using chromasift::CodeGenerator;
using chromasift::cli::Format;
using chromasift::cli::Options;

enum ExitStatus { Success = 0, InputOutputFailure = 1, UsageError = 2 };

// Returns the exit status, so a caller can report and leave in a single statement.
int fail(const std::string& message) {
    std::cerr << "chromasift: " << message << '\n';
    return InputOutputFailure;
}

// An error of 0 means no reason is known; the message then stands alone instead of ending in a
// misleading "Success".
std::string withReason(const std::string& what, int error) {
    return error != 0 ? what + ": " + std::strerror(error) : what;
}

// An empty path stands for the standard stream, whose name is shown without quotes.
std::string name(const std::string& path, const char* standardStream) {
    return path.empty() ? standardStream : "'" + path + "'";
}

// Builds a generator with all settings applied. convert() wraps it in a callable for the
// conversion, so it must give an equally configured, independent generator on each call. Text
// returns from inside the switch and skips the title, font, fragment and theme settings that
// follow.
std::unique_ptr<CodeGenerator> makeGenerator(const Options& options) {
    std::unique_ptr<CodeGenerator> generator;
    switch (options.format) {
        case Format::Text:
            generator.reset(CodeGenerator::getInstance(chromasift::TEXT));
            // Every sequence removed, as the editor's strip command does.
            generator->setPlainOutput(true);
            // Screen mode counts columns in the input's characters.
            generator->setEncoding(options.encoding);
            generator->setScreenLines(options.screenLines);
            return generator;
        case Format::Html: {
            // Held by its concrete type until the format's own option is set, then moved into the
            // base pointer for the shared settings. The RTF case works the same way.
            auto html = std::make_unique<chromasift::HtmlGenerator>();
            html->setCssClasses(options.cssClasses);
            generator = std::move(html);
            break;
        }
        case Format::Rtf: {
            auto rtf = std::make_unique<chromasift::RtfGenerator>();
            // Options left out on the command line are not passed on, so the generator keeps its
            // own default; font and font size below follow the same rule.
            if (options.pageSize) {
                rtf->setPageSize(*options.pageSize);
            }
            generator = std::move(rtf);
            break;
        }
        case Format::Html32:
            generator = std::make_unique<chromasift::Html32Generator>();
            break;
    }
    generator->setPlainOutput(false);
    // The generators escape the title themselves.
    generator->setTitle(options.title.value_or(chromasift::cli::defaultTitle(options.inputPath)));
    if (options.font) {
        generator->setFont(*options.font);
    }
    if (options.fontSize) {
        generator->setFontSize(*options.fontSize);
    }
    generator->setEncoding(options.encoding);
    generator->setFragmentCode(options.fragment);
    generator->setScreenLines(options.screenLines);
    generator->setTheme(options.darkTheme ? chromasift::Theme::Dark : chromasift::Theme::Light);
    return generator;
}

int writeText(const std::string& text) {
    // The flush makes a write failure visible to the test on the next line, not only at exit, when
    // the status is already decided.
    std::cout << text << std::flush;
    return std::cout ? Success : fail(withReason("cannot write standard output", errno));
}

// The input is opened before the output, so an unreadable input ends the run before any OutputFile
// exists. The output file is committed only after the conversion has succeeded; each earlier
// failure returns without that step.
int convert(const Options& options) {
    const std::string inputName = name(options.inputPath, "standard input");
    const std::string outputName = name(options.outputPath, "standard output");

    std::ifstream inputFile;
    std::istream* input = &std::cin;
    if (!options.inputPath.empty()) {
        std::error_code ignored;
        // On Linux a directory can be opened for reading and fails only at the first read, so it
        // is refused here with a clear reason. If the check itself fails it yields false, and the
        // open below reports the problem.
        if (std::filesystem::is_directory(options.inputPath, ignored)) {
            return fail(withReason("cannot read " + inputName, EISDIR));
        }
        // Cleared so that an open that fails without setting errno does not show the reason of
        // some earlier call.
        errno = 0;
        inputFile.open(options.inputPath, std::ios::in | std::ios::binary);
        if (!inputFile) {
            return fail(withReason("cannot open " + inputName, errno));
        }
        input = &inputFile;
    }

    std::unique_ptr<chromasift::cli::OutputFile> outputFile;
    std::ostream* output = &std::cout;
    if (!options.outputPath.empty()) {
        outputFile = std::make_unique<chromasift::cli::OutputFile>(options.outputPath);
        outputFile->setInput(options.inputPath);
        if (!outputFile->open()) {
            return fail(outputFile->error());
        }
        if (!outputFile->notice().empty()) {
            std::cerr << "chromasift: " << outputFile->notice() << '\n';
        }
        output = &outputFile->stream();
    }

    // Descriptor 0 is standard input, so a file redirected into the tool is recognised like one
    // named on the command line.
    const std::optional<std::uint64_t> regularBytes =
        options.inputPath.empty() ? chromasift::cli::regularFileBytes(0)
                                  : chromasift::cli::regularFileBytes(options.inputPath);
    // A number of jobs from the command line wins. The default is computed in either case, since
    // value_or() evaluates its argument first.
    const unsigned jobs = options.jobs.value_or(
        chromasift::cli::defaultJobs(regularBytes, chromasift::cli::coresForThreads()));
    // On several threads a regular file is converted where it lies in memory: no block is
    // read into a buffer first.
    std::unique_ptr<chromasift::cli::MappedInput> mapped;
    if (jobs > 1 && regularBytes) {
        mapped = options.inputPath.empty()
                     ? std::make_unique<chromasift::cli::MappedInput>(0)
                     : std::make_unique<chromasift::cli::MappedInput>(options.inputPath);
    }
    // When the mapping did not succeed, mapped() is false here and in the choice below, and the
    // conversion reads the stream instead.
    if (mapped && mapped->mapped()) {
        chromasift::cli::failWhenMappedInputShrinks();
    }
    // Captures the options by reference; they outlive the conversion because the call below
    // finishes before this function returns.
    const chromasift::GeneratorMaker maker = [&options]() { return makeGenerator(options); };
    // The calls above may have left a value in errno that has nothing to do with the conversion.
    errno = 0;
    const chromasift::ConversionResult result =
        mapped && mapped->mapped()
            ? chromasift::convertInParallel(
                  maker, mapped->text(), *output, jobs,
                  chromasift::parallelBlockBytes(mapped->text().size(), jobs),
                  [&mapped](std::string_view part) { mapped->release(part); },
                  chromasift::cli::askForLargePages)
            : chromasift::convertInParallel(maker, *input, *output, jobs,
                                            chromasift::DefaultParallelBlockBytes,
                                            chromasift::cli::askForLargePages);
    // Saved at once, because building the message may itself change errno.
    const int error = errno;
    if (result == chromasift::INPUT_FAILED) {
        return fail(withReason("cannot read " + inputName, error));
    }
    if (result == chromasift::OUTPUT_FAILED) {
        return fail(withReason("cannot write " + outputName, error));
    }
    // A failed commit is a failed conversion too, even though all the text was produced.
    if (outputFile && !outputFile->commit()) {
        return fail(outputFile->error());
    }
    return Success;
}

// Text in, text out, byte for byte: no line-end translation and no end-of-file character.
void useBinaryStandardStreams() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A closed pipe then shows as a write error with its reason instead of a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    useBinaryStandardStreams();
    // Must precede any use of the standard streams, so it comes before the help, version and
    // conversion paths alike.
    std::ios::sync_with_stdio(false);

    const chromasift::cli::ParseResult parsed =
        chromasift::cli::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "chromasift: " << parsed.error
                  << "\nTry 'chromasift --help' for more information.\n";
        return UsageError;
    }
    // Help and version end the program here; only Convert leaves the switch and goes on below.
    switch (parsed.options.action) {
        case chromasift::cli::Action::ShowHelp:
            return writeText(chromasift::cli::usageText());
        case chromasift::cli::Action::ShowVersion:
            return writeText(chromasift::cli::versionText());
        case chromasift::cli::Action::Convert:
            break;
    }
    return convert(parsed.options);
}
