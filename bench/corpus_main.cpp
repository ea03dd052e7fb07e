// Writes the benchmark corpus to standard output.
//   chromasift-corpus [--size=MB] [--digits] [--long-line=MB] [--seed=N]
// --digits writes the digit-heavy log (timestamps, sizes, counts) instead of the mixed corpus.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "corpus.h"

int main(int argc, char** argv) {
    std::size_t megabytes = 100;
    bool longLine = false;
    bool digits = false;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Each prefix tested before a call contains the equals sign, so find() succeeds:
        // "--size=25" gives "25".
        const auto value = [&argument]() { return argument.substr(argument.find('=') + 1); };
        if (argument.rfind("--size=", 0) == 0) {
            megabytes = std::stoul(value());
        } else if (argument.rfind("--long-line=", 0) == 0) {
            // Shares its variable with --size, so whichever of the two comes last on the command
            // line sets the size.
            megabytes = std::stoul(value());
            longLine = true;
        } else if (argument == "--digits") {
            digits = true;
        } else if (argument.rfind("--seed=", 0) == 0) {
            seed = std::stoull(value());
        } else {
            std::cerr << "usage: chromasift-corpus [--size=MB] [--digits] [--long-line=MB] "
                         "[--seed=N]\n";
            return 2;
        }
    }
    // Has to come before the first output to std::cout; afterwards its effect is up to the
    // implementation.
    std::ios::sync_with_stdio(false);
    // Decimal megabytes: 100 means 100000000 bytes.
    const std::size_t bytes = megabytes * 1000 * 1000;
    // --long-line takes precedence when --digits is given as well.
    if (longLine) {
        chromasift::bench::writeLongLine(std::cout, bytes, seed);
    } else if (digits) {
        chromasift::bench::writeDigitCorpus(std::cout, bytes, seed);
    } else {
        chromasift::bench::writeCorpus(std::cout, bytes, seed);
    }
    // Flushing first lets a failure to write the last buffered bytes, on a full disk for instance,
    // reach the exit status.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
