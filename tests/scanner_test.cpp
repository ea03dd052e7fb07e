// The scanning loop's tables: remembered style transitions must give what interpreting every
// sequence gives, and the search of masked text must stop at every byte that is masked.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "differentialcorpus.h"
#include "html32generator.h"
#include "htmlgenerator.h"
#include "masktable.h"
#include "plaintextgenerator.h"
#include "recordinggenerator.h"
#include "rtfgenerator.h"

namespace chromasift {
namespace {

// A generator of the type under test that also converts the slow way: every SGR sequence is
// interpreted on its own with parseSequence, and the tags are asked for each time.
template <class Generator>
class Interpreting : public Generator {
public:
    // Input lines hold only text and well-formed control sequences.
    std::string convertOneByOne(const std::string& input) {
        std::string out;
        std::size_t lineStart = 0;
        while (lineStart < input.size()) {
            std::size_t lineEnd = input.find('\n', lineStart);
            const std::string line = input.substr(lineStart, lineEnd - lineStart);
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line[i] != '\x1b') {
                    out += this->maskCharacter(static_cast<unsigned char>(line[i]));
                    continue;
                }
                std::size_t final = i + 2;
                while (line[final] >= 0x30 && line[final] <= 0x3f) {
                    ++final;
                }
                const bool isPrivate = final > i + 2 && line[i + 2] >= '<' && line[i + 2] <= '?';
                if (line[final] == 'm' && !isPrivate) {
                    if (!this->currentStyle.isReset()) {
                        out += this->getCloseTag();
                    }
                    this->parseSequence(line, static_cast<unsigned>(i),
                                        static_cast<unsigned>(final));
                    if (!this->currentStyle.isReset()) {
                        out += this->getOpenTag();
                    }
                }
                i = final;
            }
            out += this->lineBreak;
            lineStart = lineEnd + 1;
        }
        return out;
    }
};

template <class Generator>
void expectTransitionsMatchTheInterpreter() {
    // Ended in the reset style, so that the formats that close the run left open add nothing.
    const std::string input = differential::randomSgrText(1222, 60000) + "\x1b[0m\n";
    Interpreting<Generator> fast;
    fast.setFragmentCode(true);
    Interpreting<Generator> slow;
    EXPECT_EQ(fast.generateString(input), slow.convertOneByOne(input));
}

TEST(StyleTransitions, MatchTheInterpreterForEveryGenerator) {
    expectTransitionsMatchTheInterpreter<RecordingGenerator>();
    expectTransitionsMatchTheInterpreter<HtmlGenerator>();
    expectTransitionsMatchTheInterpreter<Html32Generator>();
}

TEST(StyleTransitions, CarryOverToTheNextConversion) {
    // A reused generator starts the next conversion in the style the last one ended in, also
    // when the table that knew that style is gone.
    Interpreting<RecordingGenerator> fast;
    fast.setFragmentCode(true);
    Interpreting<RecordingGenerator> slow;
    for (const std::string input : {"\x1b[1;38;2;1;2;3mx\n", "y\x1b[4mz\n", "\x1b[0mw\n"}) {
        EXPECT_EQ(fast.generateString(input), slow.convertOneByOne(input));
    }
}

// Every generator the tests know, each made afresh for one conversion.
std::vector<std::pair<std::string, std::function<std::unique_ptr<CodeGenerator>()>>> generators() {
    return {
        {"html", [] { return std::make_unique<HtmlGenerator>(); }},
        {"html32", [] { return std::make_unique<Html32Generator>(); }},
        {"rtf", [] { return std::make_unique<RtfGenerator>(); }},
        {"rtf utf-8",
         [] {
             auto rtf = std::make_unique<RtfGenerator>();
             rtf->setEncoding("utf-8");
             return rtf;
         }},
        // A style marked as the default draws apart from an equal explicit one here only.
        {"html dark",
         [] {
             auto html = std::make_unique<HtmlGenerator>();
             html->setTheme(Theme::Dark);
             return html;
         }},
        {"rtf dark",
         [] {
             auto rtf = std::make_unique<RtfGenerator>();
             rtf->setTheme(Theme::Dark);
             return rtf;
         }},
        {"recording", [] { return std::make_unique<RecordingGenerator>(); }},
        {"text", [] { return std::make_unique<PlaintextGenerator>(); }},
        {"strip",
         [] {
             auto text = std::make_unique<PlaintextGenerator>();
             text->setPlainOutput(true);
             return text;
         }},
    };
}

TEST(StyleCache, OffGivesTheSameBytes) {
    for (const differential::Input& input : differential::inputs()) {
        for (const auto& [name, make] : generators()) {
            const auto cached = make();
            const auto uncached = make();
            uncached->setStyleCache(false);
            ASSERT_EQ(cached->generateString(input.text), uncached->generateString(input.text))
                << name << " on " << input.name;
        }
    }
}

#if defined(__SSE2__)
// For every byte that does not stand for itself, at every place of a sixteen-byte block of
// bytes that do: the search must stop there.
void expectStopsAtEveryMaskedByte(const std::array<std::string, 256>& texts) {
    const MaskTable masks(texts);
    const MaskedStops stops(masks);
    const auto find = [&stops](const char* block) {
        return stops.find(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)));
    };
    // A filler the search passes over (a range may hold bytes that stand for themselves).
    char filler = 'a';
    for (;; ++filler) {
        const std::string block(16, filler);
        if (masks.verbatim(static_cast<unsigned char>(filler)) && find(block.data()) == 0) {
            break;
        }
    }
    for (int c = 0; c < 256; ++c) {
        if (masks.verbatim(static_cast<unsigned char>(c))) {
            continue;
        }
        for (int at = 0; at < 16; ++at) {
            std::string block(16, filler);
            block[static_cast<std::size_t>(at)] = static_cast<char>(c);
            ASSERT_EQ(find(block.data()), 1u << at) << "byte " << c << " at " << at;
        }
    }
}

std::array<std::string, 256> masksOf(CodeGenerator& generator) {
    std::array<std::string, 256> texts;
    for (int c = 0; c < 256; ++c) {
        texts[static_cast<std::size_t>(c)] = generator.maskCharacter(static_cast<unsigned char>(c));
    }
    return texts;
}

TEST(MaskedText, SearchStopsAtEveryMaskedByte) {
    HtmlGenerator html;
    Html32Generator html32;
    RtfGenerator rtf;
    RtfGenerator rtfUnicode;
    rtfUnicode.setEncoding("UTF-8");
    RecordingGenerator recording;
    for (CodeGenerator* generator :
         std::initializer_list<CodeGenerator*>{&html, &html32, &rtf, &rtfUnicode, &recording}) {
        expectStopsAtEveryMaskedByte(masksOf(*generator));
    }
    // More scattered masked bytes than the search holds on its own: neighbours are joined.
    std::array<std::string, 256> scattered;
    for (int c = 0; c < 256; ++c) {
        scattered[static_cast<std::size_t>(c)] =
            c % 7 == 3 || c == 'z' ? "[" + std::to_string(c) + "]" : std::string(1, char(c));
    }
    expectStopsAtEveryMaskedByte(scattered);
}
#endif

TEST(MaskedText, EveryByteAtEveryPlaceOfARun) {
    // Each byte alone among runs of letters of every length, so that the sixteen-byte search
    // meets it at every place of a block, and in the tail after the last whole block.
    RtfGenerator rtf;
    HtmlGenerator html;
    for (CodeGenerator* generator : std::initializer_list<CodeGenerator*>{&rtf, &html}) {
        std::string input;
        std::string expected;
        for (int c = 1; c < 256; ++c) {
            if (c == '\n' || c == 0x1b) {
                continue;
            }
            const std::string run(static_cast<std::size_t>(c % 23), 'q');
            input.append(run).append(1, static_cast<char>(c)).append(run);
            expected.append(run)
                .append(generator->maskCharacter(static_cast<unsigned char>(c)))
                .append(run);
        }
        generator->setFragmentCode(true);
        const std::string body = generator->generateString(input + "\n");
        EXPECT_NE(body.find(expected), std::string::npos);
    }
}

TEST(MaskedText, RunsOfMaskedBytes) {
    // Masked bytes side by side (RTF masks digits) in runs of every length, ended by a line
    // feed, by an escape sequence and by the end of the text.
    RtfGenerator rtf;
    HtmlGenerator html;
    const std::pair<CodeGenerator*, std::string> cases[] = {{&rtf, "0123456789{}\\"},
                                                            {&html, "<&>\"@"}};
    for (const auto& [generator, maskedBytes] : cases) {
        generator->setFragmentCode(true);
        for (std::size_t length = 1; length <= 20; ++length) {
            std::string run;
            std::string masked;
            for (std::size_t k = 0; k < length; ++k) {
                const char c = maskedBytes[k % maskedBytes.size()];
                run += c;
                masked += generator->maskCharacter(static_cast<unsigned char>(c));
            }
            const std::string body = generator->generateString(
                std::string("x").append(run).append("\n").append(run).append("\x1b[Ky").append(
                    run));
            EXPECT_NE(body.find(std::string("x").append(masked)), std::string::npos) << run;
            EXPECT_NE(body.find(std::string(masked).append("y").append(masked)), std::string::npos)
                << run;
        }
    }
}

TEST(MaskedText, LongMixedRunsByteForByte) {
    // Digits mixed with text as in timestamps, in a line longer than the output buffer, so that
    // the runs of masked bytes cross the places where room is made and where the buffer is
    // written out: the body must hold every byte's mask in turn.
    std::mt19937 engine(20261225);
    const std::string alphabet = "0123456789:.-  ab{}\\\t\xc3\xa9<&";
    RtfGenerator rtf;
    HtmlGenerator html;
    for (CodeGenerator* generator : std::initializer_list<CodeGenerator*>{&rtf, &html}) {
        generator->setFragmentCode(true);
        std::string input;
        std::string expected;
        while (input.size() < 300000) {
            // Runs of one byte of every length, up to beyond what a run takes at once.
            const char c = alphabet[engine() % alphabet.size()];
            for (unsigned n = engine() % 3 == 0 ? engine() % 80 : 1; n > 0; --n) {
                input += c;
                expected += generator->maskCharacter(static_cast<unsigned char>(c));
            }
        }
        EXPECT_NE(generator->generateString(input + "\n").find(expected), std::string::npos);
    }
}

}  // namespace
}  // namespace chromasift
