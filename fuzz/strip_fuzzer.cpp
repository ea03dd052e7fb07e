// Stripping: no ESC survives, stripping is idempotent, every output line is what is left of its
// input line once bytes are removed, interpreting the sequences changes no text, and where the
// reader's chunks end makes no difference.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codegenerator.h"
#include "fuzzcheck.h"
#include "plaintextgenerator.h"

namespace {

using chromasift::CodeGenerator;
using chromasift::PlaintextGenerator;

constexpr char ESC = 0x1b;

std::string strip(const std::string& text, bool plain) {
    PlaintextGenerator generator;
    generator.setPlainOutput(plain);
    return generator.generateString(text);
}

// Lines as the conversion reads them: split at "\n", a last line without one still counts.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return lines;
}

bool isSubsequence(std::string_view part, std::string_view whole) {
    std::size_t w = 0;
    for (const char c : part) {
        while (w < whole.size() && whole[w] != c) {
            ++w;
        }
        if (w == whole.size()) {
            return false;
        }
        ++w;
    }
    return true;
}

// Marks every styled run with an open and a close tag that the text cannot hold, so the loop can
// be seen to open and close runs strictly in turn. Masking '<' and '>' sends the loop down its
// byte-by-byte path; with ESC in the tags and every byte standing for itself it takes whole lines
// at once.
class TagProbe : public CodeGenerator {
public:
    explicit TagProbe(bool maskTags) : CodeGenerator(chromasift::TEXT), masking(maskTags) {
        lineBreak = "\n";
    }

    std::string maskCharacter(unsigned char c) override {
        if (masking && (c == '<' || c == '>' || c == '\\')) {
            return std::string("\\") + static_cast<char>(c);
        }
        return std::string(1, static_cast<char>(c));
    }
    std::string getFooter() override { return std::string(); }
    void printBody() override { processRootState(); }
    std::string getHeader() override { return std::string(); }
    std::string getOpenTag() override { return masking ? "<" : "\x1b<"; }
    std::string getCloseTag() override { return masking ? ">" : "\x1b>"; }

private:
    const bool masking;
};

void checkTagsAlternate(const std::string& input, const std::string& stripped, bool masking) {
    TagProbe probe(masking);
    const std::string marked = probe.generateString(input);
    std::string text;
    bool open = false;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        const char c = marked[i];
        char tag = 0;
        if (masking) {
            if (c == '\\') {
                FUZZ_CHECK(i + 1 < marked.size());
                text.push_back(marked[++i]);
                continue;
            }
            if (c == '<' || c == '>') {
                tag = c;
            }
        } else if (c == ESC) {
            FUZZ_CHECK(i + 1 < marked.size());
            tag = marked[++i];
            FUZZ_CHECK(tag == '<' || tag == '>');
        }
        if (tag == 0) {
            text.push_back(c);
        } else {
            FUZZ_CHECK(open == (tag == '>'));
            open = tag == '<';
        }
    }
    FUZZ_CHECK(text == stripped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = chromasift::fuzz::bytes(data, size);
    const std::string stripped = strip(input, true);

    FUZZ_CHECK(stripped.find(ESC) == std::string::npos);
    FUZZ_CHECK(strip(stripped, true) == stripped);
    FUZZ_CHECK(strip(input, false) == stripped);

    const std::vector<std::string_view> inputLines = linesOf(input);
    const std::vector<std::string_view> outputLines = linesOf(stripped);
    FUZZ_CHECK(inputLines.size() == outputLines.size());
    FUZZ_CHECK(stripped.empty() || stripped.back() == '\n');
    for (std::size_t l = 0; l < inputLines.size(); ++l) {
        FUZZ_CHECK(isSubsequence(outputLines[l], inputLines[l]));
        if (inputLines[l].find(ESC) == std::string_view::npos) {
            FUZZ_CHECK(outputLines[l] == inputLines[l]);
        }
    }

    checkTagsAlternate(input, stripped, true);
    checkTagsAlternate(input, stripped, false);

    // The loop reads in chunks of 64 KiB. Text without ESC or line feed in front of the input
    // moves the first chunk's end to somewhere in the input's first bytes; it must change nothing
    // but the first line's start.
    // It costs a conversion of 64 KiB, so it runs for one input length in four.
    if (!input.empty() && size % 4 == 0) {
        const std::size_t chunk = std::size_t{64} * 1024;
        const std::size_t shift = data[0] % std::min<std::size_t>(size, 256);
        const std::string padding(chunk - shift, 'x');
        FUZZ_CHECK(strip(padding + input, true) == padding + stripped);
    }
    return 0;
}
