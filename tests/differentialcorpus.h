#ifndef CHROMASIFT_TESTS_DIFFERENTIALCORPUS_H
#define CHROMASIFT_TESTS_DIFFERENTIALCORPUS_H

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "testfiles.h"

// Inputs for the tests that run two paths and compare: random text of the sequences the style
// table treats apart, random text of the bytes the grammar turns on, the real tools' output in
// tests/fixtures and the fuzz targets' stored inputs.
namespace differential {

// Sequences of every kind the table treats apart: short and long parameter texts, texts that
// start with a reset (remembered for every style at once), private and non-SGR sequences, and
// more distinct 24-bit colours than the style table holds, so that it starts afresh.
inline std::string randomSgrText(std::mt19937::result_type seed, int sequences) {
    std::mt19937 engine(seed);
    static const std::vector<std::string> fixed = {"0",
                                                   "",
                                                   "1",
                                                   "01;31",
                                                   "00;33",
                                                   "0;1;4",
                                                   "000;7",
                                                   "00000000;1",
                                                   "0000000001",
                                                   "0000000",
                                                   "31",
                                                   "32;1",
                                                   "7",
                                                   "27",
                                                   "39;49",
                                                   "3",
                                                   "23",
                                                   "4;24",
                                                   "38;5;208",
                                                   "48;5;17",
                                                   "38:2::9:8:7",
                                                   "?25",
                                                   "1;38;2;1;2;3;48;2;4;5;6",
                                                   "01;38;5;100;48;5;200;4",
                                                   "5",
                                                   "8",
                                                   "22",
                                                   "0;38;2;255;255;255"};
    static const std::string text = "ab<&\"@\t9{}\\\xc3\xa9";
    std::string out;
    for (int k = 0; k < sequences; ++k) {
        const unsigned choice = engine() % 10;
        if (choice < 3) {
            // One draw a statement: within one expression the order of the calls is up to the
            // compiler, and the text must be the same with every compiler.
            const unsigned blue = engine() % 256;
            const unsigned green = engine() % 256;
            const unsigned red = engine() % 256;
            out += "\x1b[38;2;" + std::to_string(red) + ";" + std::to_string(green) + ";" +
                   std::to_string(blue) + "m";
        } else if (choice == 3) {
            out += "\x1b[K";
        } else {
            out += "\x1b[" + fixed[engine() % fixed.size()] + "m";
        }
        for (unsigned n = engine() % 4; n > 0; --n) {
            out += text[engine() % text.size()];
        }
        if (engine() % 8 == 0) {
            out += '\n';
        }
    }
    return out + '\n';
}

// Text of the bytes the sequence grammar turns on, in short random lines.
inline std::string randomGrammarText(std::mt19937::result_type seed, int length) {
    std::mt19937 engine(seed);
    const std::string alphabet = "\x1b\x1b\x1b[[]]P_X^0123;;:m?(\x07\x18\x1a\\\n\n\nx \t";
    std::string out;
    for (int k = 0; k < length; ++k) {
        out += alphabet[engine() % alphabet.size()];
    }
    return out;
}

struct Input {
    std::string name;
    std::string text;
};

inline std::vector<Input> inputs() {
    namespace fs = std::filesystem;
    std::vector<Input> all;
    all.push_back({"random SGR", randomSgrText(20261223, 20000)});
    all.push_back({"random grammar", randomGrammarText(20261224, 20000)});
    const fs::path fixtures(CHROMASIFT_FIXTURES);
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        if (entry.path().string().find(".color.") != std::string::npos) {
            all.push_back({entry.path().filename().string(), testfiles::readFile(entry.path())});
        }
    }
    for (const char* target : {"strip", "html", "html32", "rtf", "sequence"}) {
        const fs::path stored = fixtures / ".." / ".." / "fuzz" / "corpus" / target;
        for (const auto& entry : fs::directory_iterator(stored)) {
            all.push_back({std::string(target) + "/" + entry.path().filename().string(),
                           testfiles::readFile(entry.path())});
        }
    }
    return all;
}

}  // namespace differential

#endif
