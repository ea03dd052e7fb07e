// RtfGenerator: the RTF document frame with its colour table and page size, the groups of each
// styled run, and the decoder that writes UTF-8 text as Unicode escapes.
#include "rtfgenerator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <string_view>

#include "attributemarkup.h"
#include "hyperlink.h"
#include "linereader.h"
#include "runscanner.h"
#include "scanner.h"
#include "stringtools.h"

namespace chromasift {

namespace {

constexpr int DefaultHalfPoints = 20;

// Control words inside a run's inner group; the space ends each word.
constexpr AttributeMark OpenMarks[] = {
    {&ElementStyle::isBold, "\\b "},
    {&ElementStyle::isItalic, "\\i "},
    {&ElementStyle::isUnderline, "\\ul "},
    {&ElementStyle::isCrossedOut, "\\strike "},
};
constexpr AttributeMark CloseMarks[] = {
    {&ElementStyle::isBold, "\\b0 "},
    {&ElementStyle::isItalic, "\\i0 "},
    {&ElementStyle::isUnderline, "\\ul0 "},
    {&ElementStyle::isCrossedOut, "\\strike0 "},
};

// The bytes of every mark of `marks` together.
template <std::size_t Count>
constexpr std::size_t marksBytes(const AttributeMark (&marks)[Count]) {
    std::size_t bytes = 0;
    for (const AttributeMark& mark : marks) {
        bytes += mark.text.size();
    }
    return bytes;
}

// ISO 8859-1 letters written as hexadecimal escapes; other bytes from 128 up pass as they are.
constexpr unsigned char HexEscapedLetters[] = {192, 193, 196, 200, 201, 210, 211, 214,
                                               217, 218, 220, 223, 224, 225, 228, 232,
                                               233, 242, 243, 246, 249, 250, 252};

bool isHexEscapedLetter(unsigned char c) {
    return std::find(std::begin(HexEscapedLetters), std::end(HexEscapedLetters), c) !=
           std::end(HexEscapedLetters);
}

void appendDecimal(std::string& out, long long value) {
    out += std::to_string(value);
}

// Writes a colour-table entry (0 to a few thousand) in decimal at `to`; returns the end. In an
// unsigned int: a 32-bit build divides a long long with a call to the runtime.
char* putEntry(char* to, int entry) {
    char digits[10];
    char* const last = digits + sizeof digits;
    char* first = last;
    auto value = static_cast<unsigned>(entry);
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::memcpy(to, first, static_cast<std::size_t>(last - first));
    return to + (last - first);
}

// Font size in half-points from text such as "10pt"; no readable number, or 0, gives 10pt.
long long halfPoints(const std::string& fontSizeText) {
    int points = 0;
    StringTools::str2num(points, fontSizeText, std::dec);
    // Doubled in a wider type: a huge size must not overflow into undefined behaviour.
    return points == 0 ? DefaultHalfPoints : 2LL * points;
}

// Passes RTF text on to `target`, writing every well-formed UTF-8 character above U+007F as a
// Unicode escape. The rest of the document is ASCII, so only the user's text reaches the decoder;
// a byte that is not part of a well-formed sequence is written as `byteText` gives it.
class UnicodeEscapingBuffer : public std::streambuf {
public:
    using ByteText = std::string (*)(unsigned char);

    UnicodeEscapingBuffer(std::streambuf* destination, ByteText textOfByte)
        : target(destination), byteText(textOfByte), out(new char[Capacity]) {}

    // Writes what an unfinished sequence held back; the last call before the text ends.
    bool finish() {
        dropPending();
        flushOut();
        return !failed && target->pubsync() == 0;
    }

protected:
    std::streamsize xsputn(const char* text, std::streamsize length) override {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        const auto* const end = bytes + length;
        while (bytes < end) {
            if (needed == 0 && *bytes < 0x80) {
                const unsigned char* runEnd = endOfAscii(bytes, end);
                const auto run = static_cast<std::size_t>(runEnd - bytes);
                if (run >= DirectRun) {
                    // The loop hands over whole blocks of output, most of them ASCII: those go
                    // on without being copied once more.
                    flushOut();
                    write(reinterpret_cast<const char*>(bytes), run);
                } else {
                    appendRun(reinterpret_cast<const char*>(bytes), run);
                }
                bytes = runEnd;
            } else {
                put(*bytes++);
            }
        }
        return failed ? 0 : length;
    }

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        put(static_cast<unsigned char>(traits_type::to_char_type(c)));
        return failed ? traits_type::eof() : c;
    }

    int sync() override {
        flushOut();
        return failed || target->pubsync() != 0 ? -1 : 0;
    }

private:
    // Most of a document is ASCII; it is found sixteen (or eight) bytes at a time and passed on
    // in runs.
    static const unsigned char* endOfAscii(const unsigned char* from, const unsigned char* end) {
#if defined(__SSE2__)
        while (end - from >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            if (const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes))) {
                return from + __builtin_ctz(high);
            }
            from += 16;
        }
#endif
        constexpr std::uint64_t highBits = 0x8080808080808080u;
        while (end - from >= 8) {
            std::uint64_t word;
            std::memcpy(&word, from, sizeof word);
            if ((word & highBits) != 0) {
                break;
            }
            from += 8;
        }
        while (from < end && *from < 0x80) {
            ++from;
        }
        return from;
    }

    // Well-formed UTF-8 (the Unicode standard's table of byte sequences): the lead byte fixes the
    // length and the range of the second byte, which excludes overlong forms, surrogates and
    // values above U+10FFFF.
    void put(unsigned char c) {
        if (needed > 0) {
            const unsigned char low = pendingLength == 1 ? secondLow : 0x80;
            const unsigned char high = pendingLength == 1 ? secondHigh : 0xbf;
            if (c >= low && c <= high) {
                pending[pendingLength++] = c;
                codePoint = (codePoint << 6) | (c & 0x3fu);
                if (--needed == 0) {
                    writeUnicode(codePoint);
                    pendingLength = 0;
                }
                return;
            }
            dropPending();
        }
        if (c < 0x80) {
            const char ascii = static_cast<char>(c);
            append(&ascii, 1);
        } else if (c >= 0xc2 && c <= 0xdf) {
            start(c, 1, c & 0x1fu, 0x80, 0xbf);
        } else if (c >= 0xe0 && c <= 0xef) {
            start(c, 2, c & 0x0fu, c == 0xe0 ? 0xa0 : 0x80, c == 0xed ? 0x9f : 0xbf);
        } else if (c >= 0xf0 && c <= 0xf4) {
            start(c, 3, c & 0x07u, c == 0xf0 ? 0x90 : 0x80, c == 0xf4 ? 0x8f : 0xbf);
        } else {
            append(byteText(c));
        }
    }

    void start(unsigned char lead, int continuationBytes, std::uint32_t bits, unsigned char low,
               unsigned char high) {
        pending[0] = lead;
        pendingLength = 1;
        needed = continuationBytes;
        codePoint = bits;
        secondLow = low;
        secondHigh = high;
    }

    // The bytes of a sequence cut short are no character: each is written on its own.
    void dropPending() {
        for (int i = 0; i < pendingLength; ++i) {
            append(byteText(pending[i]));
        }
        pendingLength = 0;
        needed = 0;
    }

    // RTF's \uN takes a signed 16-bit N; characters beyond the BMP are written as a UTF-16
    // surrogate pair. The space ends the control word and is not text; with \uc0 no
    // substitute byte follows.
    void writeUnicode(std::uint32_t value) {
        if (value > 0xffff) {
            value -= 0x10000;
            writeUnit(0xd800 + (value >> 10));
            writeUnit(0xdc00 + (value & 0x3ff));
        } else {
            writeUnit(value);
        }
    }

    void writeUnit(std::uint32_t unit) {
        char text[9];  // "\\u-32768 "
        char* digits = text + sizeof text;
        *--digits = ' ';
        const bool negative = unit > 0x7fff;
        std::uint32_t magnitude = negative ? 0x10000 - unit : unit;
        do {
            *--digits = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) {
            *--digits = '-';
        }
        *--digits = 'u';
        *--digits = '\\';
        append(digits, static_cast<std::size_t>(text + sizeof text - digits));
    }

    void append(const std::string& text) {
        append(text.data(), text.size());
    }

    // append() for a run of ASCII text shorter than DirectRun. Text with a character from
    // another script every few hundred bytes comes as such runs, and a call to memcpy for each
    // costs more than the copy (the 32-bit runtime's under wine most of all): when the run fits
    // the buffer it is copied sixteen bytes at a time here. The last block ends where the run
    // ends, overlapping the one before, so no byte past the run is read or written.
    void appendRun(const char* text, std::size_t length) {
#if defined(__SSE2__)
        constexpr std::size_t Block = 16;
        if (length >= Block && used + length <= Capacity) {
            char* const to = out.get() + used;
            for (std::size_t k = 0; length - k > Block; k += Block) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k)));
            }
            const std::size_t last = length - Block;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + last),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + last)));
            used += length;
            return;
        }
#endif
        append(text, length);
    }

    void append(const char* text, std::size_t length) {
        if (used + length > Capacity) {
            flushOut();
            if (length > Capacity) {
                write(text, length);
                return;
            }
        }
        std::memcpy(out.get() + used, text, length);
        used += length;
    }

    void flushOut() {
        write(out.get(), used);
        used = 0;
    }

    void write(const char* text, std::size_t length) {
        if (length != 0 && !failed) {
            const auto size = static_cast<std::streamsize>(length);
            failed = target->sputn(text, size) != size;
        }
    }

    static constexpr std::size_t Capacity = std::size_t{64} * 1024;
    // An ASCII run this long is written straight to the target.
    static constexpr std::size_t DirectRun = 4096;

    std::streambuf* target;
    ByteText byteText;
    std::unique_ptr<char[]> out;
    std::size_t used = 0;
    unsigned char pending[4] = {};
    int pendingLength = 0;
    int needed = 0;
    std::uint32_t codePoint = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xbf;
    bool failed = false;
};

// A text in memory cut into parts of about `bytes` bytes, each ending after a line feed (the
// last at the text's end): no sequence runs past a line feed, so every part starts as a scan
// of the whole text would go on there.
class LineParts {
public:
    LineParts(std::string_view text, std::size_t bytes) : rest(text), partBytes(bytes) {}

    bool next(std::string_view& part) {
        if (rest.empty()) {
            return false;
        }
        const std::size_t feed =
            rest.size() > partBytes ? rest.find('\n', partBytes - 1) : std::string_view::npos;
        const std::size_t end = feed == std::string_view::npos ? rest.size() : feed + 1;
        part = rest.substr(0, end);
        rest.remove_prefix(end);
        return true;
    }

private:
    std::string_view rest;
    std::size_t partBytes;
};

// The colour pass over a text in memory reads it in windows of this size and gives each back
// once read, so that a mapped file is not held whole.
constexpr std::size_t PassWindow = std::size_t{1} << 18;
// The windows of the pass on threads over a mapped file are larger: each window given back is a
// call that flushes the TLB of every core the threads run on, one call at a time, and in
// 256 KiB windows those calls took a third of the pass on a digit-heavy log. The threads of the
// conversion that follows hold as much of the map (blocks of 4 MiB).
constexpr std::size_t ThreadPassWindow = std::size_t{4} << 20;

// At most this much of a text in memory is read on one thread before the interpreting pass
// takes the threads.
constexpr std::size_t HeadBytes = std::size_t{4} << 20;

// The colours of a text that starts in `start`, collected by the pass that interprets its
// sequences from the chunks of whole lines (or the last line) that `next` gives; the palette
// table once they need more entries than a table holds.
template <typename NextChunk>
RtfColourTable interpretedColours(const ElementStyle& start,
                                  const std::optional<DefaultColours>& themed, NextChunk next) {
    RtfColourTable table(themed);
    // Only the escape sequences matter: the collector passes over the text to the next ESC.
    Scanner<ColourCollector> scanner(start, ScanOptions(), table);
    std::string_view chunk;
    while (!scanner.output().overflowed() && next(chunk)) {
        // A text in memory comes as one chunk (LineReader takes it whole): read in windows, the
        // pass ends soon after the table is full.
        LineParts windows(chunk, PassWindow);
        for (std::string_view window; !scanner.output().overflowed() && windows.next(window);) {
            scanner.scan(window);
        }
    }
    return scanner.output().overflowed() ? RtfColourTable::withPalette(themed) : table;
}

// The consecutive parts of `text` for `count` threads, each cut after a line feed; one part,
// empty, for an empty text.
std::vector<std::string_view> threadParts(std::string_view text, unsigned count) {
    const std::size_t parts = std::max(count, 1U);
    LineParts cut(text, std::max<std::size_t>((text.size() + parts - 1) / parts, 1));
    std::vector<std::string_view> all;
    for (std::string_view part; cut.next(part);) {
        all.push_back(part);
    }
    if (all.empty()) {
        all.push_back(text);
    }
    return all;
}

// Runs work(k) for every k below `count`, each on a thread of its own (the first on this one).
// What a thread throws (memory, a thread that cannot start) is thrown here once every thread has
// ended: escaping its thread, it would end the process.
template <typename Work>
void onThreads(std::size_t count, const Work& work) {
    std::mutex mutex;
    std::exception_ptr failure;
    const auto keep = [&mutex, &failure]() {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!failure) {
            failure = std::current_exception();
        }
    };
    const auto guarded = [&work, &keep](std::size_t k) {
        try {
            work(k);
        } catch (...) {
            keep();
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(count);
        for (std::size_t k = 1; k < count; ++k) {
            helpers.emplace_back(guarded, k);
        }
    } catch (...) {
        keep();
    }
    if (count != 0) {
        guarded(0);
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// A pass's release of the windows it has read, called by its threads one at a time. Each
// window's bytes are read by one thread alone.
class SharedRelease {
public:
    explicit SharedRelease(const TextRelease& afterReading) : release(afterReading) {}

    void operator()(std::string_view window) {
        if (release) {
            const std::lock_guard<std::mutex> lock(mutex);
            release(window);
        }
    }

private:
    const TextRelease& release;
    std::mutex mutex;
};

// The first line of `part` that holds ESC[m or ESC[0m, which lead to the same style from every
// style (ECMA-48 8.3.117): the style at the line's end depends on that line alone. Every ESC
// begins a sequence for the scanner, also one that cuts a control string short, so those bytes
// always are one.
std::optional<std::string_view> firstResetLine(std::string_view part) {
    for (std::size_t escape = part.find("\x1b["); escape != std::string_view::npos;
         escape = part.find("\x1b[", escape + 2)) {
        const std::string_view rest = part.substr(escape + 2);
        if (rest.compare(0, 1, "m") != 0 && rest.compare(0, 2, "0m") != 0) {
            continue;
        }
        const std::size_t feed = part.rfind('\n', escape);
        const std::size_t lineStart = feed == std::string_view::npos ? 0 : feed + 1;
        const std::size_t lineFeed = part.find('\n', escape);
        const std::size_t end = lineFeed == std::string_view::npos ? part.size() : lineFeed + 1;
        return part.substr(lineStart, end - lineStart);
    }
    return std::nullopt;
}

}  // namespace

RtfGenerator::RtfGenerator() : CodeGenerator(RTF), pageSizeName("a4") {
    lineBreak = "\\line\n";
    pageSizes["a3"] = PageSize(16837, 23811);
    pageSizes["a4"] = PageSize(11905, 16837);
    pageSizes["a5"] = PageSize(8390, 11905);
    pageSizes["b4"] = PageSize(14173, 20012);
    pageSizes["b5"] = PageSize(9977, 14173);
    pageSizes["b6"] = PageSize(7086, 9977);
    pageSizes["letter"] = PageSize(12240, 15840);
    pageSizes["legal"] = PageSize(12240, 20163);
}

RtfGenerator::~RtfGenerator() = default;

void RtfGenerator::setPageSize(const std::string& name) {
    if (pageSizes.count(name) != 0) {
        pageSizeName = name;
    }
}

std::string RtfGenerator::getAttributes(const StyleColour& colour) const {
    return colourTableEntry(colour);
}

std::string RtfGenerator::getHeader() {
    return std::string();
}

std::string RtfGenerator::getFooter() {
    return std::string();
}

std::string RtfGenerator::getDocumentStart() const {
    std::string out = "{\\rtf1\\ansi\\uc0 \\deff1{\\fonttbl{\\f1\\fmodern\\fprq1\\fcharset0 ";
    out += fontName;
    out += ";}}";
    out += colours.text();
    out += '\n';
    const PageSize& page = pageSizes.at(pageSizeName);
    out += "\\paperw";
    appendDecimal(out, page.width);
    out += "\\paperh";
    appendDecimal(out, page.height);
    out += "\\margl1134\\margr1134\\margt1134\\margb1134\\sectd\\plain\\f1\\fs";
    appendDecimal(out, halfPoints(fontSizeText));
    // A dark page: LibreOffice ignores a page colour ({\*\background}), but every run's group
    // inherits the colours given here, the text background included.
    out += colours.pageColours();
    out += "\n\\pard ";
    return out;
}

bool RtfGenerator::writesUnicode() const {
    return StringTools::lowerCase(encodingName) == "utf-8";
}

std::optional<DefaultColours> RtfGenerator::tableTheme() const {
    // The light theme's default colours are the reader's own.
    return getTheme() == Theme::Dark ? std::optional<DefaultColours>(defaultColours) : std::nullopt;
}

RtfColourTable RtfGenerator::collectColours(std::istream& in) const {
    const std::optional<DefaultColours> themed = tableTheme();
    if (plainOutput) {
        return RtfColourTable(themed);
    }
    const std::istream::pos_type start = in.tellg();
    if (start == std::istream::pos_type(-1)) {
        return RtfColourTable::withPalette(themed);
    }
    if (currentStyle.isReset()) {
        RtfColourTable basic(themed);
        const bool complete = walkBasicColours(in, basic);
        in.clear();
        in.seekg(start);
        if (complete) {
            return basic;
        }
    }
    LineReader reader(in);
    RtfColourTable table =
        interpretedColours(currentStyle, themed, [&reader](std::string_view& chunk) {
            chunk = reader.takeCompleteLines();
            return !chunk.empty() || reader.next(chunk);
        });
    in.clear();
    in.seekg(start);
    return table;
}

RtfColourTable RtfGenerator::collectColours(std::string_view text, unsigned threads,
                                            const TextRelease& release) const {
    const std::optional<DefaultColours> themed = tableTheme();
    if (plainOutput) {
        return RtfColourTable(themed);
    }
    if (currentStyle.isReset()) {
        RtfColourTable basic(themed);
        if (walkBasicColours(text, threads, release, basic)) {
            return basic;
        }
    }
    return interpretColours(text, threads, release, currentStyle, themed);
}

RtfColourTable RtfGenerator::interpretColours(std::string_view text, unsigned threads,
                                              const TextRelease& release, const ElementStyle& start,
                                              const std::optional<DefaultColours>& themed) {
    // A text of many colours (24-bit ones) fills the table in its first few megabytes, where
    // the threads would only add their start and their pages to read: its start is read on
    // this thread first, and the rest of the text is cut for the threads only if the table has
    // room left. The first thread goes on with the scanner of the start.
    std::string_view head;
    LineParts(text, std::clamp<std::size_t>(text.size() / (std::size_t{2} * std::max(threads, 1U)),
                                            1, HeadBytes))
        .next(head);
    const std::string_view rest = text.substr(head.size());
    // Each thread reads from where the style is known, the start of the rest or the end of the
    // first line of its part with a reset, on to that line of a later part; a thread whose part
    // has none leaves it to the threads before. The lines are found before the threads start,
    // most of them a few lines into their part.
    const std::vector<std::string_view> parts = threadParts(rest, threads);
    std::vector<std::optional<std::string_view>> resetLines(parts.size());
    for (std::size_t k = 1; k < parts.size(); ++k) {
        resetLines[k] = firstResetLine(parts[k]);
    }
    // The part after its first line with a reset, and the part before it.
    const auto afterReset = [&parts, &resetLines](std::size_t k) {
        const std::string_view line = *resetLines[k];
        return parts[k].substr(static_cast<std::size_t>(line.data() - parts[k].data()) +
                               line.size());
    };
    const auto beforeReset = [&parts, &resetLines, &afterReset](std::size_t k) {
        return resetLines[k] ? parts[k].substr(0, parts[k].size() - afterReset(k).size())
                             : parts[k];
    };
    std::vector<RtfColourTable> tables(parts.size(), RtfColourTable(themed));
    std::atomic<bool> overflowed{false};
    SharedRelease releasing(release);
    // The start in small windows: a text of many colours fills the table there, and the pass
    // stops at the end of the window in which it did.
    const auto read = [&overflowed, &releasing](Scanner<ColourCollector>& scanner,
                                                std::string_view lines,
                                                std::size_t windowBytes = ThreadPassWindow) {
        LineParts windows(lines, windowBytes);
        for (std::string_view window;
             !overflowed.load(std::memory_order_relaxed) && windows.next(window);) {
            scanner.scan(window);
            if (scanner.output().overflowed()) {
                overflowed = true;
                return;
            }
            releasing(window);
        }
    };
    Scanner<ColourCollector> first(start, ScanOptions(), tables.front());
    read(first, head, PassWindow);
    if (overflowed) {
        return RtfColourTable::withPalette(themed);
    }
    onThreads(parts.size(), [&](std::size_t k) {
        if (k != 0 && !resetLines[k]) {
            return;
        }
        std::optional<Scanner<ColourCollector>> own;
        if (k != 0) {
            own.emplace(styleAfter(*resetLines[k], ElementStyle::initial()), ScanOptions(),
                        tables[k]);
        }
        Scanner<ColourCollector>& scanner = own ? *own : first;
        read(scanner, k == 0 ? parts[k] : afterReset(k));
        for (std::size_t next = k + 1; next < parts.size(); ++next) {
            read(scanner, beforeReset(next));
            if (resetLines[next]) {
                return;
            }
        }
    });
    // Every colour of a thread's table is one of the whole text: one that overflows, overflows it.
    RtfColourTable& whole = tables.front();
    for (std::size_t k = 1; k < tables.size() && !overflowed; ++k) {
        overflowed = !whole.extend(tables[k]);
    }
    return overflowed ? RtfColourTable::withPalette(themed) : whole;
}

bool RtfGenerator::walkBasicColours(std::istream& in, RtfColourTable& table) {
    if (!BasicColourWalk::suits(table)) {
        return false;
    }
    LineReader reader(in);
    BasicColourWalk walk;
    for (;;) {
        std::string_view block = reader.takeCompleteLines();
        if (block.empty() && !reader.next(block)) {
            BasicColourWalk::addTo(table, walk.newPairs());
            return true;
        }
        if (!walk.walk(block)) {
            return false;
        }
    }
}

bool RtfGenerator::walkBasicColours(std::string_view text, unsigned threads,
                                    const TextRelease& release, RtfColourTable& table) {
    if (!BasicColourWalk::suits(table)) {
        return false;
    }
    const std::vector<std::string_view> parts = threadParts(text, threads);
    std::vector<BasicColourWalk> walks(parts.size());
    // Once one part cannot be followed the table comes from the interpreting pass: the others
    // stop at their next window.
    std::atomic<bool> stopped{false};
    SharedRelease releasing(release);
    onThreads(parts.size(), [&](std::size_t k) {
        LineParts windows(parts[k], ThreadPassWindow);
        for (std::string_view window;
             !stopped.load(std::memory_order_relaxed) && windows.next(window);) {
            if (!walks[k].walk(window)) {
                stopped = true;
                return;
            }
            releasing(window);
        }
    });
    if (stopped) {
        return false;
    }
    std::vector<BrightPair> pairs;
    for (const BasicColourWalk& walk : walks) {
        pairs.insert(pairs.end(), walk.newPairs().begin(), walk.newPairs().end());
    }
    BasicColourWalk::addTo(table, pairs);
    return true;
}

void RtfGenerator::readWholeInput(std::istream& in) {
    colours = collectColours(in);
    coloursKnown = true;
}

void RtfGenerator::readWholeText(std::string_view text, unsigned threads,
                                 const TextRelease& release) {
    colours = collectColours(text, threads, release);
    coloursKnown = true;
}

void RtfGenerator::preparePart(CodeGenerator& part) const {
    if (auto* rtf = dynamic_cast<RtfGenerator*>(&part)) {
        rtf->colours = colours;
        rtf->coloursKnown = true;
    }
}

void RtfGenerator::printBody() {
    if (!coloursKnown) {
        colours = collectColours(*inStream);
    }
    if (beginsDocument) {
        *outStream << getDocumentStart();
    }
    if (writesUnicode()) {
        std::ostream* const document = outStream;
        UnicodeEscapingBuffer escaping(document->rdbuf(), &maskByte);
        std::ostream text(&escaping);
        outStream = &text;
        processClosedRuns();
        const bool written = escaping.finish() && text.good();
        outStream = document;
        if (!written) {
            document->setstate(std::ios::badbit);
        }
    } else {
        processClosedRuns();
    }
    if (endsDocument) {
        *outStream << "}\n";
    }
    outStream->flush();
}

std::string RtfGenerator::getOpenTag() {
    std::string tag;
    writeOpenTag(tag);
    return tag;
}

void RtfGenerator::writeOpenTag(std::string& tag) {
    // Put together in place, then copied once into storage the loop keeps from style to style.
    constexpr std::size_t LongestTag = std::string_view("{\\cf\\chcbpat{").size() +
                                       std::size_t{2} * 10 +
                                       marksBytes(OpenMarks);  // two ten-digit entries
    char text[64];
    static_assert(LongestTag <= sizeof text, "an open tag with every mark fits");
    char* end = text;
    const auto put = [&end](std::string_view piece) {
        std::memcpy(end, piece.data(), piece.size());
        end += piece.size();
    };
    put("{\\cf");
    end = putEntry(end, colours.foreground(currentStyle));
    const int background = colours.background(currentStyle);
    if (background != RtfColourTable::NoBackground) {
        put("\\chcbpat");
        end = putEntry(end, background);
    }
    put("{");
    putMarks<OpenMarks>(currentStyle, put);
    tag.assign(text, static_cast<std::size_t>(end - text));
}

void RtfGenerator::writeLinkMarkup(const std::string& uri, std::string& markup) {
    markup.assign(linkOpen ? "}}" : "");
    linkOpen = isLinkable(uri);
    if (!linkOpen) {
        return;
    }
    // The address stands in quotes in the field's instruction: RTF's own characters escaped,
    // the quote, blanks, control bytes and bytes from 128 up percent-encoded, so that the
    // document stays ASCII.
    // Logs repeat their links: room for the usual address at once, and its plain bytes copied
    // in runs.
    markup.reserve(markup.size() + uri.size() + 48);
    markup += "{\\field{\\*\\fldinst HYPERLINK \"";
    std::size_t plain = 0;
    for (std::size_t k = 0; k < uri.size(); ++k) {
        const auto c = static_cast<unsigned char>(uri[k]);
        const bool escaped = c == '\\' || c == '{' || c == '}';
        if (!escaped && c > ' ' && c != '"' && c < 0x7f) {
            continue;
        }
        markup.append(uri, plain, k - plain);
        plain = k + 1;
        if (escaped) {
            markup += '\\';
            markup += static_cast<char>(c);
        } else {
            appendPercentEncoded(markup, c);
        }
    }
    markup.append(uri, plain, uri.size() - plain);
    markup += "\"}{\\fldrslt ";
}

std::string RtfGenerator::getCloseTag() {
    std::string tag;
    writeCloseTag(tag);
    return tag;
}

void RtfGenerator::writeCloseTag(std::string& tag) {
    tag.clear();
    putMarks<CloseMarks>(currentStyle, [&tag](std::string_view mark) { tag += mark; });
    tag += "}}";
}

std::string RtfGenerator::maskCharacter(unsigned char c) {
    // With UTF-8 text the bytes from 128 up are decoded as characters while the body is written.
    if (c >= 0x80 && writesUnicode()) {
        return std::string(1, static_cast<char>(c));
    }
    return maskByte(c);
}

std::string RtfGenerator::maskByte(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return std::string{'{', static_cast<char>(c), '}'};
    }
    switch (c) {
        case '\\':
        case '{':
        case '}':
            return std::string{'\\', static_cast<char>(c)};
        case '\t':
            // A tab dropped would merge tab-separated columns; the space ends the control word.
            return "\\tab ";
        default:
            break;
    }
    if (isHexEscapedLetter(c)) {
        constexpr char digits[] = "0123456789abcdef";
        return std::string{'\\', '\'', digits[c >> 4], digits[c & 0x0f]};
    }
    if (c < 32) {
        return std::string();
    }
    return std::string(1, static_cast<char>(c));
}

}  // namespace chromasift
