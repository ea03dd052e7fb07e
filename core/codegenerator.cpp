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

#include "htmlgenerator.h"
#include "plaintextgenerator.h"
#include "rtfgenerator.h"
#include "scanner.h"
#include "stringtools.h"

namespace chromasift {

const std::string CodeGenerator::ColorBlack = "#000000";
const std::string CodeGenerator::ColorRed = "#800000";
const std::string CodeGenerator::ColorGreen = "#008000";
const std::string CodeGenerator::ColorYellow = "#808000";
const std::string CodeGenerator::ColorBlue = "#000080";
const std::string CodeGenerator::ColorMagenta = "#800080";
const std::string CodeGenerator::ColorCyan = "#008080";
const std::string CodeGenerator::ColorWhite = "#c0c0c0";

const unsigned char CodeGenerator::valuerange[6] = {0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff};

const unsigned char CodeGenerator::basic16[48] = {
    0, 0,   0,   205, 0,   0,   0,   205, 0,   205, 205, 0,   0,   0,   238, 205,
    0, 205, 0,   205, 205, 229, 229, 229, 127, 127, 127, 255, 0,   0,   0,   255,
    0, 255, 255, 0,   92,  92,  255, 255, 0,   255, 0,   255, 255, 255, 255, 255};

namespace {

constexpr char ESC = 0x1b;

// The eight named colours, parsed once.
const StyleColour& namedColour(int index) {
    static const std::array<StyleColour, 8> colours = {
        StyleColour(CodeGenerator::ColorBlack), StyleColour(CodeGenerator::ColorRed),
        StyleColour(CodeGenerator::ColorGreen), StyleColour(CodeGenerator::ColorYellow),
        StyleColour(CodeGenerator::ColorBlue),  StyleColour(CodeGenerator::ColorMagenta),
        StyleColour(CodeGenerator::ColorCyan),  StyleColour(CodeGenerator::ColorWhite)};
    return colours[static_cast<std::size_t>(index)];
}

const StyleColour& white() {
    static const StyleColour colour("#ffffff");
    return colour;
}

// StringTools::str2num with dec, without building a string for the usual plain digits.
void readDecimal(int& value, std::string_view text) {
    if (!StringTools::detail::readPlainInt(value, text, false)) {
        StringTools::str2num(value, std::string(text), std::dec);
    }
}

// Splits at ':' keeping every empty field: "38:2::1:2:3" has an empty colour-space field.
std::vector<std::string_view> subParameters(std::string_view parameter) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = parameter.find(':', start);
        fields.push_back(parameter.substr(
            start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) {
            return fields;
        }
        start = colon + 1;
    }
}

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
    explicit LineReader(std::istream& in) : in(in), buffer(chunkSize) {}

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

// The fields StringTools::splitString gives for ';', one at a time as views into the text:
// empty fields are dropped, except a trailing one. Walking them keeps memory flat for a
// sequence of millions of parameters.
class ParameterFields {
public:
    explicit ParameterFields(std::string_view text) : text(text), finished(text.empty()) {}

    bool next(std::string_view& field) {
        while (!finished) {
            // The digits are counted on the way to the delimiter: a second loop over the field
            // to read its number would mispredict its end a second time.
            const std::size_t start = position;
            unsigned number = 0;
            bool digits = true;
            std::size_t end = start;
            for (; end < text.size() && text[end] != ';'; ++end) {
                const unsigned digit = static_cast<unsigned char>(text[end]) - unsigned{'0'};
                digits = digits && digit <= 9;
                number = number * 10 + digit;
            }
            finished = end == text.size();
            position = end + 1;
            if (finished || end > start) {
                field = text.substr(start, end - start);
                // What readDecimal() reads without a stream: one to nine plain digits.
                plainNumber = digits && end > start && end - start <= 9;
                fieldNumber = plainNumber ? static_cast<int>(number) : 0;
                return true;
            }
        }
        return false;
    }

    // The field next() gave last, read as readDecimal() reads it.
    void readDecimal(int& value, std::string_view field) const {
        if (plainNumber) {
            value = fieldNumber;
        } else {
            chromasift::readDecimal(value, field);
        }
    }

private:
    std::string_view text;
    std::size_t position = 0;
    bool finished;
    bool plainNumber = false;
    int fieldNumber = 0;
};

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
      outputType(type) {
    currentStyle.setFgColour(ColorBlack);
    currentStyle.setBgColour("#ffffff");
}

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

void CodeGenerator::processRootState() {
    LineReader reader(*inStream);
    Scanner scanner(*this, *outStream);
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
        scanner.appendLineBreak();
    }
    scanner.finish();
    outStream->flush();
}

bool CodeGenerator::parseSequence(const std::string& line, unsigned int begin, unsigned int end) {
    if (begin >= line.size() || end > line.size() || end < begin) {
        return false;  // a span outside the line says nothing about the style
    }
    if (end - begin > 2 && line[begin] != ESC && line[begin + 1] != '[') {
        return false;
    }
    interpretSpan(std::string_view(line).substr(begin, end - begin));
    return true;
}

void CodeGenerator::interpretSpan(std::string_view span) {
    if (span.size() > 2 || (span.size() == 2 && span[1] == '[')) {
        interpretParameters(span.substr(2));
    }
}

void CodeGenerator::interpretParameters(std::string_view parameterText) {
    // ECMA-48 8.3.117: an empty list means the default, 0.
    ParameterFields fields(parameterText.empty() ? std::string_view("0") : parameterText);
    std::string_view parameter;
    int code = 0;
    int paletteIndex = 0;
    while (fields.next(parameter)) {
        fields.readDecimal(code, parameter);
        currentStyle.setReset(false);
        switch (code) {
            case 0:
                currentStyle.setReset(true);
                break;
            case 1:
                currentStyle.setBold(true);
                break;
            case 3:
                currentStyle.setItalic(true);
                break;
            case 4:
            case 21:
                currentStyle.setUnderline(true);
                break;
            case 5:
            case 6:
                currentStyle.setBlink(true);
                break;
            case 7:
                currentStyle.imageMode(true);
                break;
            case 8:
                currentStyle.setConceal(true);
                break;
            case 22:
                currentStyle.setBold(false);
                break;
            case 23:
                currentStyle.setItalic(false);
                break;
            case 24:
                currentStyle.setUnderline(false);
                break;
            case 25:
                currentStyle.setBlink(false);
                break;
            case 27:
                currentStyle.imageMode(false);
                break;
            case 28:
                currentStyle.setConceal(false);
                break;
            case 38:
            case 48:
                selectExtendedColour(code == 38, parameter, fields, paletteIndex);
                break;
            case 39:
                currentStyle.setFgColour(namedColour(0));
                break;
            case 49:
                currentStyle.setBgColour(white());
                break;
            default:
                if (code >= 30 && code <= 37) {
                    currentStyle.setFgColour(namedColour(code - 30));
                } else if (code >= 40 && code <= 47) {
                    currentStyle.setBgColour(namedColour(code - 40));
                }
                break;
        }
        if (code >= 30 && code <= 39) {
            currentStyle.setFgColourID(code - 30);
        } else if (code >= 40 && code <= 49) {
            currentStyle.setBgColourID(code - 40);
        }
    }
}

void CodeGenerator::setExtendedColour(bool foreground, const StyleColour& colour) {
    if (foreground) {
        currentStyle.setFgColour(colour);
    } else {
        currentStyle.setBgColour(colour);
    }
}

void CodeGenerator::selectExtendedColour(bool foreground, std::string_view code,
                                         ParameterFields& fields, int& paletteIndex) {
    // paletteIndex holds the index read, or the last one when the text gives none.
    const auto selectPalette = [this, foreground, &paletteIndex] {
        unsigned char rgb[3];
        xterm2rgb(static_cast<unsigned char>(paletteIndex & 0xff), rgb);
        setExtendedColour(foreground, StyleColour(rgb[0], rgb[1], rgb[2]));
    };
    // Unreadable components count as 0, anything else is clamped to 0-255.
    const auto selectDirect = [this, foreground](const int(&components)[3]) {
        const auto component = [](int value) {
            return static_cast<unsigned char>(std::clamp(value, 0, 255));
        };
        setExtendedColour(foreground,
                          StyleColour(component(components[0]), component(components[1]),
                                      component(components[2])));
    };
    int components[3] = {0, 0, 0};

    // ITU T.416 form with sub-parameters in one parameter: 38:5:N, 38:2:R:G:B, 38:2:CS:R:G:B.
    if (code.find(':') != std::string_view::npos) {
        const std::vector<std::string_view> subFields = subParameters(code);
        if (subFields.size() >= 3 && subFields[1] == "5") {
            readDecimal(paletteIndex, subFields[2]);
            selectPalette();
        } else if (subFields.size() >= 2 && subFields[1] == "2") {
            const std::size_t first = subFields.size() >= 6 ? 3 : 2;
            if (subFields.size() >= first + 3) {
                for (std::size_t k = 0; k < 3; ++k) {
                    readDecimal(components[k], subFields[first + k]);
                }
                selectDirect(components);
            }
        }
        return;
    }

    std::string_view mode;
    if (!fields.next(mode)) {
        return;
    }
    std::string_view selection;
    if (mode == "5") {
        if (fields.next(selection)) {
            fields.readDecimal(paletteIndex, selection);
            selectPalette();
        }
    } else if (mode == "2") {
        // Fewer than three components left: those are consumed, and no colour is set.
        std::size_t read = 0;
        while (read < 3 && fields.next(selection)) {
            fields.readDecimal(components[read++], selection);
        }
        if (read == 3) {
            selectDirect(components);
        }
    }
}

void CodeGenerator::xterm2rgb(unsigned char index, unsigned char* rgb) const {
    if (index < 16) {
        std::memcpy(rgb, basic16 + 3 * index, 3);
    } else if (index < 232) {
        const int i = index - 16;
        rgb[0] = valuerange[i / 36];
        rgb[1] = valuerange[(i / 6) % 6];
        rgb[2] = valuerange[i % 6];
    } else {
        const unsigned char grey = static_cast<unsigned char>(8 + 10 * (index - 232));
        rgb[0] = rgb[1] = rgb[2] = grey;
    }
}

}  // namespace chromasift
