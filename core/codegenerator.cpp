#include "codegenerator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <vector>

#include "generatoroutput.h"
#include "htmlgenerator.h"
#include "masktable.h"
#include "palette.h"
#include "plaintextgenerator.h"
#include "rtfgenerator.h"
#include "scanner.h"
#include "sgrinterpreter.h"
#include "stringtools.h"

namespace chromasift {

const std::string CodeGenerator::ColorBlack(palette::basicNames[0]);
const std::string CodeGenerator::ColorRed(palette::basicNames[1]);
const std::string CodeGenerator::ColorGreen(palette::basicNames[2]);
const std::string CodeGenerator::ColorYellow(palette::basicNames[3]);
const std::string CodeGenerator::ColorBlue(palette::basicNames[4]);
const std::string CodeGenerator::ColorMagenta(palette::basicNames[5]);
const std::string CodeGenerator::ColorCyan(palette::basicNames[6]);
const std::string CodeGenerator::ColorWhite(palette::basicNames[7]);

namespace {

constexpr char ESC = 0x1b;

// Reads a string without copying it.
class ReadOnlyBuffer : public std::streambuf {
public:
    explicit ReadOnlyBuffer(const std::string& text) {
        char* begin = const_cast<char*>(text.data());  // never written: no put area, no putback
        setg(begin, begin, begin + text.size());
    }
};

// Reads lines in large chunks; a line that spans chunks is gathered in the buffer, so memory stays
// bounded by the longest line.
class LineReader {
public:
    explicit LineReader(std::istream& input) : in(input), buffer(chunkSize) {}

    bool next(std::string_view& line) {
        for (;;) {
            if (const void* feed = std::memchr(buffer.data() + searched, '\n', end - searched)) {
                const std::size_t stop =
                    static_cast<std::size_t>(static_cast<const char*>(feed) - buffer.data());
                line = std::string_view(buffer.data() + begin, stop - begin);
                begin = searched = stop + 1;
                return true;
            }
            searched = end;
            if (exhausted) {
                if (begin == end) {
                    return false;
                }
                line = std::string_view(buffer.data() + begin, end - begin);
                begin = searched = end;
                return true;
            }
            fill();
        }
    }

    // Every complete line buffered from here on, line feeds included, as one block; empty when
    // no complete line is buffered.
    std::string_view takeCompleteLines() {
        if (!std::memchr(buffer.data() + searched, '\n', end - searched)) {
            searched = end;
            return std::string_view();
        }
        std::size_t stop = end;
        while (buffer[stop - 1] != '\n') {
            --stop;
        }
        const std::string_view block(buffer.data() + begin, stop - begin);
        begin = searched = stop;
        return block;
    }

private:
    static constexpr std::size_t chunkSize = 64 * 1024;

    void fill() {
        if (begin > 0) {
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            searched -= begin;
            begin = 0;
        }
        if (buffer.size() - end < chunkSize) {
            buffer.resize(std::max(buffer.size() * 2, end + chunkSize));
        }
        const std::size_t wanted = buffer.size() - end;
        in.read(buffer.data() + end, static_cast<std::streamsize>(wanted));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        end += got;
        if (got < wanted) {
            exhausted = true;  // end of input, or a read error the caller finds in the stream state
        }
    }

    std::istream& in;
    std::vector<char> buffer;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t searched = 0;
    bool exhausted = false;
};

}  // namespace

CodeGenerator* CodeGenerator::getInstance(OutputType type) {
    switch (type) {
        case TEXT:
            return new PlaintextGenerator();
        case HTML:
            return new HtmlGenerator();
        case RTF:
            return new RtfGenerator();
        default:
            return nullptr;
    }
}

CodeGenerator::CodeGenerator(OutputType type)
    : encodingName("none"),
      documentTitle("Source file"),
      fontName("Courier New"),
      fontSizeText("10pt"),
      currentStyle(ElementStyle::initial()),
      outputType(type) {}

CodeGenerator::~CodeGenerator() = default;

void CodeGenerator::setTitle(const std::string& title) {
    if (!title.empty()) {
        documentTitle = title;
    }
}

std::string CodeGenerator::getTitle() const {
    return documentTitle;
}

void CodeGenerator::setFont(const std::string& name) {
    fontName = name;
}

void CodeGenerator::setFontSize(const std::string& size) {
    fontSizeText = size;
}

void CodeGenerator::setEncoding(const std::string& name) {
    encodingName = name;
}

bool CodeGenerator::encodingDefined() const {
    return StringTools::lowerCase(encodingName) != "none";
}

void CodeGenerator::setFragmentCode(bool on) {
    fragmentMode = on;
}

bool CodeGenerator::getFragmentCode() const {
    return fragmentMode;
}

void CodeGenerator::setPlainOutput(bool on) {
    plainOutput = on;
}

void CodeGenerator::setStartStyle(const ElementStyle& style) {
    currentStyle = style;
    opensStartRun = true;
}

void CodeGenerator::setStyleCache(bool on) {
    styleCache = on;
}

ConversionResult CodeGenerator::generateFile(const std::string& inFileName,
                                             const std::string& outFileName) {
    std::ifstream inFile;
    std::istream* in = &std::cin;
    if (!inFileName.empty()) {
        inFile.open(inFileName);
        in = &inFile;
    }
    if (!*in) {
        return INPUT_FAILED;  // the output is never opened, so an existing file stays as it was
    }
    return convertToFile(*in, outFileName);
}

ConversionResult CodeGenerator::generateFileFromString(const std::string& sourceText,
                                                       const std::string& outFileName) {
    ReadOnlyBuffer source(sourceText);
    std::istream in(&source);
    return convertToFile(in, outFileName);
}

ConversionResult CodeGenerator::convertToFile(std::istream& in, const std::string& outFileName) {
    std::ofstream outFile;
    std::ostream* out = &std::cout;
    if (!outFileName.empty()) {
        outFile.open(outFileName, std::ios::out | std::ios::trunc);
        out = &outFile;
    }
    if (!*out) {
        return OUTPUT_FAILED;
    }
    ConversionResult result = convert(in, *out);
    if (outFile.is_open()) {
        outFile.close();
        if (result == CONVERSION_OK && outFile.fail()) {
            result = OUTPUT_FAILED;  // the last bytes are written when the file closes
        }
    }
    return result;
}

std::string CodeGenerator::generateString(const std::string& sourceText) {
    ReadOnlyBuffer source(sourceText);
    std::istream in(&source);
    std::ostringstream out;
    return convert(in, out) == CONVERSION_OK ? out.str() : std::string();
}

std::string CodeGenerator::generateStringFromFile(const std::string& inFileName) {
    std::ifstream in(inFileName);
    if (!in) {
        return std::string();
    }
    std::ostringstream out;
    return convert(in, out) == CONVERSION_OK ? out.str() : std::string();
}

ConversionResult CodeGenerator::generateStream(std::istream& in, std::ostream& out) {
    if (!in) {
        return INPUT_FAILED;
    }
    if (!out) {
        return OUTPUT_FAILED;
    }
    return convert(in, out);
}

ConversionResult CodeGenerator::convert(std::istream& in, std::ostream& out) {
    inStream = &in;
    outStream = &out;
    if (!fragmentMode) {
        const std::string header = getHeader();
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
    }
    printBody();
    if (!fragmentMode) {
        const std::string footer = getFooter();
        out.write(footer.data(), static_cast<std::streamsize>(footer.size()));
    }
    out.flush();
    inStream = nullptr;
    outStream = nullptr;
    // A read error is not the end of the input, and a write error (a full disk, a closed pipe)
    // means the document is incomplete: neither is a success.
    if (in.bad()) {
        return INPUT_FAILED;
    }
    if (out.fail()) {
        return OUTPUT_FAILED;
    }
    return CONVERSION_OK;
}

std::array<std::string, 256> CodeGenerator::maskTexts() {
    std::array<std::string, 256> texts;
    for (int c = 0; c < 256; ++c) {
        if (c != ESC) {
            // Lines never hold their line feed, so within a run of whole lines a line feed
            // stands for the line break.
            texts[static_cast<std::size_t>(c)] =
                c == '\n' ? lineBreak : maskCharacter(static_cast<unsigned char>(c));
        }
    }
    return texts;
}

void CodeGenerator::processRootState() {
    const MaskTable masks(maskTexts());
    if (masks.onlyEscapeSpecial()) {
        convertLines<EscapeStops>(masks);
    } else {
        convertLines<MaskedStops>(masks);
    }
}

template <class Stops>
void CodeGenerator::convertLines(const MaskTable& masks) {
    LineReader reader(*inStream);
    GeneratorOutput<Stops> output(*this, masks, *outStream);
    ScanOptions options;
    options.interpretsSgr = !plainOutput;
    options.remembersTransitions = styleCache;
    if (opensStartRun && !currentStyle.isReset()) {
        output.append(getOpenTag());
    }
    opensStartRun = false;
    Scanner<GeneratorOutput<Stops>> scanner(output, currentStyle, options);
    // Every complete line buffered converts in one go: no sequence runs past a line feed. Only
    // the last line of an input that does not end in a line feed comes on its own.
    std::string_view line;
    // Once the output has failed (a full disk, a closed pipe) nothing more can be written, and
    // reading on would keep an endless input going.
    while (!outStream->fail()) {
        const std::string_view block = reader.takeCompleteLines();
        if (!block.empty()) {
            scanner.scan(block);
            continue;
        }
        if (!reader.next(line)) {
            break;
        }
        scanner.scan(line);
        output.append(lineBreak);
    }
    output.flush();
    currentStyle = scanner.style();
    outStream->flush();
}

bool CodeGenerator::parseSequence(const std::string& line, unsigned int begin, unsigned int end) {
    if (begin >= line.size() || end > line.size() || end < begin) {
        return false;  // a span outside the line says nothing about the style
    }
    if (end - begin > 2 && line[begin] != ESC && line[begin + 1] != '[') {
        return false;
    }
    const std::string_view span = std::string_view(line).substr(begin, end - begin);
    if (span.size() > 2 || (span.size() == 2 && span[1] == '[')) {
        interpretSgr(currentStyle, span.substr(2));
    }
    return true;
}

void CodeGenerator::xterm2rgb(unsigned char index, unsigned char* rgb) const {
    palette::xterm(index, rgb);
}

}  // namespace chromasift
