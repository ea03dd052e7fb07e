#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "differentialcorpus.h"
#include "html32generator.h"
#include "htmlgenerator.h"
#include "plaintextgenerator.h"
#include "rtfgenerator.h"
#include "testfiles.h"

namespace chromasift {
namespace {

namespace fs = std::filesystem;

// FNV-1a, 64 bits: the same digest on every platform, unlike std::hash.
std::uint64_t digest(const std::string& bytes) {
    std::uint64_t value = 0xcbf29ce484222325u;
    for (const char byte : bytes) {
        value = (value ^ static_cast<unsigned char>(byte)) * 0x100000001b3u;
    }
    return value;
}

// An input read only once, as a pipe is: RTF then takes the palette table.
class OnceOnlyBuffer : public std::streambuf {
public:
    explicit OnceOnlyBuffer(const std::string& text) {
        char* begin = const_cast<char*>(text.data());  // only read
        setg(begin, begin, begin + text.size());
    }
};

std::string readOnce(CodeGenerator& generator, const std::string& input) {
    OnceOnlyBuffer buffer(input);
    std::istream in(&buffer);
    std::ostringstream out;
    generator.generateStream(in, out);
    return out.str();
}

// Each way of writing a document, in the default theme.
struct Writer {
    const char* name;
    std::function<std::string(const std::string&)> write;
};

std::vector<Writer> writers() {
    return {
        {"text",
         [](const std::string& in) {
             PlaintextGenerator generator;
             generator.setPlainOutput(true);
             return generator.generateString(in);
         }},
        {"html", [](const std::string& in) { return HtmlGenerator().generateString(in); }},
        {"html-classes",
         [](const std::string& in) {
             HtmlGenerator generator;
             generator.setCssClasses(true);
             return generator.generateString(in);
         }},
        {"html-screen",
         [](const std::string& in) {
             HtmlGenerator generator;
             generator.setScreenLines(256);
             return generator.generateString(in);
         }},
        {"html32", [](const std::string& in) { return Html32Generator().generateString(in); }},
        {"rtf", [](const std::string& in) { return RtfGenerator().generateString(in); }},
        {"rtf-pipe",
         [](const std::string& in) {
             RtfGenerator generator;
             return readOnce(generator, in);
         }},
    };
}

const fs::path DigestFile = fs::path(CHROMASIFT_FIXTURES) / "default-theme.digests";

// The default theme writes what it wrote before themes existed: the digests of every format's
// output on the differential inputs were recorded then. CHROMASIFT_WRITE_DIGESTS=1 records them
// anew, for a change that is meant to alter the output.
TEST(DefaultTheme, WritesTheRecordedBytesInEveryFormat) {
    std::map<std::string, std::string> inputs;
    for (const differential::Input& input : differential::inputs()) {
        inputs[input.name] = input.text;
    }
    if (std::getenv("CHROMASIFT_WRITE_DIGESTS") != nullptr) {
        std::ofstream out(DigestFile);
        for (const auto& [name, text] : inputs) {
            for (const Writer& writer : writers()) {
                out << std::hex << digest(writer.write(text)) << ' ' << writer.name << ' ' << name
                    << '\n';
            }
        }
        GTEST_SKIP() << "recorded " << DigestFile;
    }
    std::ifstream recorded(DigestFile);
    ASSERT_TRUE(recorded) << DigestFile;
    std::map<std::string, std::function<std::string(const std::string&)>> byName;
    for (const Writer& writer : writers()) {
        byName[writer.name] = writer.write;
    }
    std::string line;
    int compared = 0;
    while (std::getline(recorded, line)) {
        std::istringstream fields(line);
        std::uint64_t expected = 0;
        std::string format;
        std::string name;
        fields >> std::hex >> expected >> format;
        std::getline(fields >> std::ws, name);
        // Inputs added since the digests were recorded are covered once they are recorded anew.
        ASSERT_EQ(inputs.count(name), 1u) << "recorded input " << name << " is gone";
        ASSERT_EQ(byName.count(format), 1u) << format;
        EXPECT_EQ(digest(byName[format](inputs[name])), expected) << format << " of " << name;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace chromasift
