#include "codegenerator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "htmlgenerator.h"
#include "plaintextgenerator.h"
#include "rtfgenerator.h"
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
constexpr char BEL = 0x07;

// Byte classes of ECMA-48 5.3 (escape sequences) and 5.4 (control sequences), looked up once per
// byte while a sequence is scanned.
enum ByteClass : unsigned char {
    ParameterByte = 1,     // 0x30-0x3F
    IntermediateByte = 2,  // 0x20-0x2F
    FinalByte = 4,         // 0x40-0x7E
    EscapeFinalByte = 8,   // 0x30-0x7E
};

constexpr std::array<unsigned char, 256> makeByteClasses() {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        unsigned char cls = 0;
        if (c >= 0x30 && c <= 0x3f)
            cls |= ParameterByte;
        if (c >= 0x20 && c <= 0x2f)
            cls |= IntermediateByte;
        if (c >= 0x40 && c <= 0x7e)
            cls |= FinalByte;
        if (c >= 0x30 && c <= 0x7e)
            cls |= EscapeFinalByte;
        classes[static_cast<std::size_t>(c)] = cls;
    }
    return classes;
}

constexpr std::array<unsigned char, 256> byteClasses = makeByteClasses();

constexpr bool hasClass(unsigned char c, ByteClass cls) {
    return (byteClasses[c] & cls) != 0;
}

// "<", "=", ">", "?" open private control sequences, which are never SGR.
constexpr bool isPrivateMarker(unsigned char c) {
    return c >= 0x3c && c <= 0x3f;
}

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

// A direct-colour component: unreadable text counts as 0, anything else is clamped to 0-255.
unsigned char directComponent(std::string_view text) {
    int value = 0;
    readDecimal(value, text);
    return static_cast<unsigned char>(std::clamp(value, 0, 255));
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
    explicit ParameterFields(std::string_view text)
        : text(text), finished(text.empty()), delimited(text.find(';') != std::string_view::npos) {}

    bool next(std::string_view& field) {
        if (finished) {
            return false;
        }
        if (!delimited) {
            finished = true;
            field = text;
            return true;
        }
        for (;;) {
            const std::size_t delimiter = text.find(';', position);
            if (delimiter == std::string_view::npos) {
                finished = true;
                field = text.substr(position);
                return true;
            }
            const std::size_t start = position;
            position = delimiter + 1;
            if (delimiter > start) {
                field = text.substr(start, delimiter - start);
                return true;
            }
        }
    }

private:
    std::string_view text;
    std::size_t position = 0;
    bool finished;
    bool delimited;
};

// What the generator writes for each byte, asked once per conversion: maskCharacter keeps no state.
struct MaskTable {
    std::array<std::string, 256> text;
    std::array<bool, 256> verbatim{};
    bool onlyEscapeSpecial = true;
};

// The styles met in one conversion, each with its tags, and the style each pair of a style and an
// SGR parameter text leads to. The interpreter is a pure function of that pair, and tags depend
// only on the style and on settings that stay fixed while a conversion runs, so a log that
// repeats a few sequences converts each one with a table look-up. Memory stays bounded: when
// too many distinct styles have been met (24-bit colours), the table starts afresh.
class StyleTable {
public:
    using Id = std::uint32_t;

    struct Entry {
        explicit Entry(const ElementStyle& style) : style(style), reset(style.isReset()) {}

        ElementStyle style;
        bool reset;
        bool hasOpenTag = false;
        bool hasCloseTag = false;
        std::string openTag;
        std::string closeTag;
    };

    // A parameter text of at most MaxKeyLength bytes, zero-padded, with the style it applies to.
    struct Key {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        Id from = 0;
        std::uint32_t length = 0;
    };
    static constexpr std::size_t MaxKeyLength = 16;

    explicit StyleTable(const ElementStyle& initial) : transitions(TransitionSlots) {
        current = intern(initial);
    }

    Entry& operator[](Id id) { return entries[id]; }

    // False when the text is too long to be remembered. `text` holds the parameters at
    // [begin, end), and it may be read up to its end.
    static bool makeKey(std::string_view text, std::size_t begin, std::size_t end, Id from,
                        Key& key) {
        const std::size_t length = end - begin;
        if (length > MaxKeyLength) {
            return false;
        }
        std::uint64_t words[2] = {0, 0};
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if (text.size() - begin >= sizeof words) {
            // One fixed-size load, the bytes past the parameters masked off: cheaper than a
            // copy of variable length.
            std::memcpy(words, text.data() + begin, sizeof words);
            const unsigned bits = static_cast<unsigned>(8 * length);
            words[0] &= length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bits & 63)) - 1;
            words[1] &= length >= 16  ? ~std::uint64_t{0}
                        : length <= 8 ? 0
                                      : (std::uint64_t{1} << ((bits - 64) & 63)) - 1;
        } else
#endif
        {
            std::memcpy(words, text.data() + begin, length);
        }
        key.low = words[0];
        key.high = words[1];
        key.from = from;
        key.length = static_cast<std::uint32_t>(length);
        return true;
    }

    // The style `key` leads to, or null when that is not known yet.
    const Id* find(const Key& key) const {
        const Transition& slot = transitions[slotOf(key)];
        if (slot.key.low == key.low && slot.key.high == key.high && slot.key.from == key.from &&
            slot.key.length == key.length) {
            return &slot.to;
        }
        return nullptr;
    }

    void remember(const Key& key, Id to) {
        transitions[slotOf(key)] = Transition{key, to};
    }

    // The id of `style`, a new one when the style is new. Ids handed out before stay valid
    // unless the table started afresh, which changes generation().
    Id intern(const ElementStyle& style) {
        const auto known = ids.find(style);
        if (known != ids.end()) {
            return known->second;
        }
        if (entries.size() == MaxStyles) {
            entries.clear();
            ids.clear();
            std::fill(transitions.begin(), transitions.end(), Transition());
            ++restarts;
        }
        const Id id = static_cast<Id>(entries.size());
        entries.emplace_back(style);
        ids.emplace(style, id);
        return id;
    }

    std::size_t generation() const {
        return restarts;
    }

    Id current = 0;

private:
    struct Transition {
        Key key{0, 0, NoStyle, 0};
        Id to = NoStyle;
    };
    struct StyleHash {
        std::size_t operator()(const ElementStyle& style) const { return style.hash(); }
    };

    static constexpr Id NoStyle = ~Id{0};
    static constexpr std::size_t MaxStyles = 4096;
    static constexpr std::size_t TransitionSlots = 4096;  // a power of two

    static std::size_t slotOf(const Key& key) {
        const std::uint64_t mixed =
            key.low * 0x9e3779b97f4a7c15u ^ key.high * 0xc2b2ae3d27d4eb4fu ^
            (std::uint64_t{key.from} << 8 | key.length) * 0x165667b19e3779f9u;
        return static_cast<std::size_t>(mixed >> 52) & (TransitionSlots - 1);
    }

    std::vector<Entry> entries;
    std::unordered_map<ElementStyle, Id, StyleHash> ids;
    std::vector<Transition> transitions;
    std::size_t restarts = 0;
};

// Collects output and hands it to the stream in large writes.
class CodeGenerator::OutputBuffer {
public:
    explicit OutputBuffer(std::ostream& out) : out(out), data(new char[capacity]) {}

    void append(const char* text, std::size_t length) {
        if (size + length > capacity) {
            flush();
            if (length > capacity) {
                out.write(text, static_cast<std::streamsize>(length));
                return;
            }
        }
        std::memcpy(data.get() + size, text, length);
        size += length;
    }
    void append(const std::string& text) { append(text.data(), text.size()); }

    // Copies text[from, length) up to the first ESC; returns the ESC's index, or length.
    // Coloured logs have a sequence every few bytes: sixteen bytes are copied and searched at
    // once, which costs less than a call to memchr and one to memcpy for each short run.
    std::size_t copyUntilEscape(const char* text, std::size_t from, std::size_t length) {
#if defined(__SSE2__)
        const __m128i escapes = _mm_set1_epi8(ESC);
        while (from + 16 <= length) {
            if (size + 16 > capacity) {
                flush();
            }
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(data.get() + size), bytes);
            const unsigned found =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, escapes)));
            if (found != 0) {
                const unsigned before = static_cast<unsigned>(__builtin_ctz(found));
                size += before;
                return from + before;
            }
            size += 16;
            from += 16;
        }
#endif
        const void* escape = std::memchr(text + from, ESC, length - from);
        const std::size_t stop =
            escape ? static_cast<std::size_t>(static_cast<const char*>(escape) - text) : length;
        append(text + from, stop - from);
        return stop;
    }

    void flush() {
        if (size > 0) {
            out.write(data.get(), static_cast<std::streamsize>(size));
            size = 0;
        }
    }

private:
    static constexpr std::size_t capacity = 64 * 1024;
    std::ostream& out;
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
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

// What one run of the scanning loop works with.
struct CodeGenerator::Scan {
    const MaskTable& masks;
    OutputBuffer& out;
    StyleTable styles;
};

void CodeGenerator::processRootState() {
    MaskTable masks;
    for (int c = 0; c < 256; ++c) {
        if (c == static_cast<unsigned char>(ESC)) {
            continue;
        }
        std::string& text = masks.text[static_cast<std::size_t>(c)];
        // Lines never hold their line feed, so within a run of whole lines a line feed stands
        // for the line break.
        text = c == '\n' ? lineBreak : maskCharacter(static_cast<unsigned char>(c));
        const bool verbatim = text.size() == 1 && static_cast<unsigned char>(text[0]) == c;
        masks.verbatim[static_cast<std::size_t>(c)] = verbatim;
        masks.onlyEscapeSpecial = masks.onlyEscapeSpecial && verbatim;
    }

    LineReader reader(*inStream);
    OutputBuffer out(*outStream);
    Scan scan{masks, out, StyleTable(currentStyle)};
    // Every complete line buffered converts in one go: no sequence runs past a line feed. Only
    // the last line of an input that does not end in a line feed comes on its own.
    std::string_view line;
    // Once the output has failed (a full disk, a closed pipe) nothing more can be written, and
    // reading on would keep an endless input going.
    while (!outStream->fail()) {
        const std::string_view block = reader.takeCompleteLines();
        if (!block.empty()) {
            scanText(block, scan);
            continue;
        }
        if (!reader.next(line)) {
            break;
        }
        scanText(line, scan);
        out.append(lineBreak);
    }
    currentStyle = scan.styles[scan.styles.current].style;
    out.flush();
    outStream->flush();
}

void CodeGenerator::scanText(std::string_view line, Scan& scan) {
    const MaskTable& masks = scan.masks;
    OutputBuffer& out = scan.out;
    const char* const text = line.data();
    const std::size_t length = line.size();
    oscUnterminatedBefore = 0;
    std::size_t i = 0;
    while (i < length) {
        if (masks.onlyEscapeSpecial) {
            i = out.copyUntilEscape(text, i, length);
        } else {
            std::size_t runEnd = i;
            while (runEnd < length && masks.verbatim[static_cast<unsigned char>(text[runEnd])]) {
                ++runEnd;
            }
            out.append(text + i, runEnd - i);
            i = runEnd;
        }
        if (i >= length) {
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == static_cast<unsigned char>(ESC)) {
            i = skipEscape(line, i, scan);
        } else {
            out.append(masks.text[c]);
            ++i;
        }
    }
}

std::size_t CodeGenerator::skipEscape(std::string_view line, std::size_t escape, Scan& scan) {
    const unsigned char* const text = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t length = line.size();
    if (escape + 1 >= length) {
        return escape + 1;  // a lone ESC at the end of the line
    }
    const unsigned char introducer = text[escape + 1];

    if (introducer == '[') {
        // CSI, ECMA-48 5.4: parameter bytes, intermediate bytes, one final byte.
        std::size_t j = escape + 2;
        while (j < length && hasClass(text[j], ParameterByte)) {
            ++j;
        }
        const std::size_t intermediates = j;
        while (j < length && hasClass(text[j], IntermediateByte)) {
            ++j;
        }
        if (j < length && hasClass(text[j], FinalByte)) {
            if (text[j] == 'm' && intermediates == j && !plainOutput &&
                !(intermediates > escape + 2 && isPrivateMarker(text[escape + 2]))) {
                applySgr(line, escape + 2, j, scan);
            }
            return j + 1;
        }
        return j;  // cut off: what was read goes, scanning resumes at the byte that broke it
    }

    if (introducer == ']') {
        // OSC, ended by BEL or ST (ESC "\\") on the same line. Once a search found no terminator
        // up to the end of the line, later ones on that line cannot find one either: that keeps a
        // line of many OSCs linear.
        if (escape >= oscUnterminatedBefore) {
            std::size_t j = escape + 2;
            for (; j < length && text[j] != '\n'; ++j) {
                if (text[j] == BEL) {
                    return j + 1;
                }
                if (text[j] == ESC && j + 1 < length && text[j + 1] == '\\') {
                    return j + 2;
                }
            }
            oscUnterminatedBefore = j;
        }
        return escape + 1;
    }

    // Other escape sequences, ECMA-48 5.3: intermediate bytes, then a final byte ("(B", "7", "M").
    std::size_t j = escape + 1;
    while (j < length && hasClass(text[j], IntermediateByte)) {
        ++j;
    }
    if (j < length && hasClass(text[j], EscapeFinalByte)) {
        return j + 1;
    }
    return escape + 1;
}

void CodeGenerator::applySgr(std::string_view text, std::size_t begin, std::size_t end,
                             Scan& scan) {
    StyleTable& styles = scan.styles;
    StyleTable::Key key;
    const bool remembered = StyleTable::makeKey(text, begin, end, styles.current, key);
    writeCloseTag(scan);
    if (remembered) {
        if (const StyleTable::Id* next = styles.find(key)) {
            styles.current = *next;
            writeOpenTag(scan);
            return;
        }
    }
    currentStyle = styles[styles.current].style;
    // ECMA-48 8.3.117: an empty list means the default, 0.
    interpretParameters(begin == end ? std::string_view("0") : text.substr(begin, end - begin));
    const std::size_t generation = styles.generation();
    const StyleTable::Id next = styles.intern(currentStyle);
    if (remembered && styles.generation() == generation) {
        styles.remember(key, next);
    }
    styles.current = next;
    writeOpenTag(scan);
}

void CodeGenerator::writeCloseTag(Scan& scan) {
    StyleTable::Entry& entry = scan.styles[scan.styles.current];
    if (entry.reset) {
        return;
    }
    if (!entry.hasCloseTag) {
        currentStyle = entry.style;
        entry.closeTag = getCloseTag();
        entry.hasCloseTag = true;
    }
    scan.out.append(entry.closeTag);
}

void CodeGenerator::writeOpenTag(Scan& scan) {
    StyleTable::Entry& entry = scan.styles[scan.styles.current];
    if (entry.reset) {
        return;
    }
    if (!entry.hasOpenTag) {
        currentStyle = entry.style;
        entry.openTag = getOpenTag();
        entry.hasOpenTag = true;
    }
    scan.out.append(entry.openTag);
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
    if (span.size() == 2 && span[1] == '[') {
        interpretParameters("0");  // ECMA-48 8.3.117: an empty list means the default, 0
    } else if (span.size() > 2) {
        interpretParameters(span.substr(2));
    }
}

void CodeGenerator::interpretParameters(std::string_view parameterText) {
    ParameterFields fields(parameterText);
    std::string_view parameter;
    int code = 0;
    int paletteIndex = 0;
    while (fields.next(parameter)) {
        readDecimal(code, parameter);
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
    const auto selectPalette = [this, foreground, &paletteIndex](std::string_view index) {
        readDecimal(paletteIndex, index);
        unsigned char rgb[3];
        xterm2rgb(static_cast<unsigned char>(paletteIndex & 0xff), rgb);
        setExtendedColour(foreground, StyleColour(rgb[0], rgb[1], rgb[2]));
    };
    const auto selectDirect = [this, foreground](std::string_view red, std::string_view green,
                                                 std::string_view blue) {
        setExtendedColour(foreground, StyleColour(directComponent(red), directComponent(green),
                                                  directComponent(blue)));
    };

    // ITU T.416 form with sub-parameters in one parameter: 38:5:N, 38:2:R:G:B, 38:2:CS:R:G:B.
    if (code.find(':') != std::string_view::npos) {
        const std::vector<std::string_view> fields = subParameters(code);
        if (fields.size() >= 3 && fields[1] == "5") {
            selectPalette(fields[2]);
        } else if (fields.size() >= 2 && fields[1] == "2") {
            const std::size_t first = fields.size() >= 6 ? 3 : 2;
            if (fields.size() >= first + 3) {
                selectDirect(fields[first], fields[first + 1], fields[first + 2]);
            }
        }
        return;
    }

    std::string_view mode;
    if (!fields.next(mode)) {
        return;
    }
    std::string_view selection[3];
    if (mode == "5") {
        if (fields.next(selection[0])) {
            selectPalette(selection[0]);
        }
    } else if (mode == "2") {
        // Fewer than three components left: those are consumed, and no colour is set.
        if (fields.next(selection[0]) && fields.next(selection[1]) && fields.next(selection[2])) {
            selectDirect(selection[0], selection[1], selection[2]);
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
