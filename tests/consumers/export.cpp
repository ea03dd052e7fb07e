// Writes one input file as HTML, RTF or HTML 3.2 for the consumer tests and the screenshot script:
//   chromasift_export [--theme=dark] html|rtf|html32 INPUT OUTPUT [ENCODING [FONT]]
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "html32generator.h"
#include "htmlgenerator.h"
#include "rtfgenerator.h"

namespace {

// The match is exact and case-sensitive. An unknown format gives null, which the caller must test
// before use.
std::unique_ptr<chromasift::CodeGenerator> generatorFor(const std::string& format) {
    if (format == "html") {
        return std::make_unique<chromasift::HtmlGenerator>();
    }
    if (format == "rtf") {
        return std::make_unique<chromasift::RtfGenerator>();
    }
    if (format == "html32") {
        return std::make_unique<chromasift::Html32Generator>();
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before argv moves on, as argv[0] is the option afterwards.
    const char* const program = argv[0];
    const bool dark = argc > 1 && std::strcmp(argv[1], "--theme=dark") == 0;
    // Dropping the option puts the format at argv[1] either way: "--theme=dark html in out" goes
    // from argc 5 to 4.
    if (dark) {
        --argc;
        ++argv;
    }
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr,
                     "usage: %s [--theme=dark] html|rtf|html32 INPUT OUTPUT [ENCODING [FONT]]\n",
                     program);
        return 2;
    }
    std::unique_ptr<chromasift::CodeGenerator> generator = generatorFor(argv[1]);
    if (!generator) {
        std::fprintf(stderr, "%s: unknown format '%s'\n", program, argv[1]);
        return 2;
    }
    if (dark) {
        generator->setTheme(chromasift::Theme::Dark);
    }
    const std::string input = argv[2];
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "a/b.txt" gives "b.txt".
    generator->setTitle(input.substr(input.find_last_of('/') + 1));
    if (argc >= 5) {
        generator->setEncoding(argv[4]);
    }
    // The arguments are positional, so a font can be given only together with an encoding.
    if (argc == 6) {
        generator->setFont(argv[5]);
    }
    switch (generator->generateFile(input, argv[3])) {
        case chromasift::CONVERSION_OK:
            return 0;
        case chromasift::INPUT_FAILED:
            std::fprintf(stderr, "%s: cannot read '%s'\n", program, argv[2]);
            return 1;
        case chromasift::OUTPUT_FAILED:
            std::fprintf(stderr, "%s: cannot write '%s'\n", program, argv[3]);
            return 1;
    }
    // Reached for a result outside the three cases; falling off the end of main would report
    // success.
    return 1;
}
