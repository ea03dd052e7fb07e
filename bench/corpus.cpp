/*
 * Produces pseudo-random terminal output that depends only on a size and a seed. Two generator
 * classes each pair an output stream with a random engine and a running byte total, and the
 * functions with external linkage keep asking one of them for another unit until that total
 * reaches the requested size. The total is tested only between units, so output ends on a complete
 * unit and may run past the size. Each random draw advances the one engine state, so adding,
 * dropping or reordering a draw changes everything generated after it for the same seed.
 */
#include "corpus.h"

#include <array>
#include <sstream>
#include <string_view>

namespace chromasift::bench {
namespace {

// xorshift64*: fixed arithmetic, so the corpus does not depend on the standard library's engines
// or distributions.
class Random {
public:
    // The shifts and xors of next() would keep a zero state at zero for ever, so the added 1 lets
    // seed 0 start from state 1. The multiplication spreads neighbouring seeds such as 1 and 2
    // over the 64 bits.
    explicit Random(std::uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ULL + 1) {}
    // Only the three xor steps change the state. The multiplication scrambles the returned value
    // and is not stored back. Unsigned arithmetic wraps by definition, which keeps the sequence
    // the same on every platform.
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f4914f6cdd1dULL;
    }
    // Gives 0 to bound - 1. The bound must not be 0, since the remainder would then be undefined.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

private:
    std::uint64_t state;
};

// The size is written out by hand: with fewer entries than it says, the rest would be empty views
// and word() would sometimes print nothing. Change both together.
constexpr std::array<std::string_view, 24> words = {
    "buffer", "parser", "token",  "length", "count", "index",  "value",   "result",
    "config", "render", "stream", "socket", "queue", "thread", "element", "window",
    "status", "header", "footer", "module", "layer", "cache",  "vector",  "string"};
constexpr std::array<std::string_view, 6> unicodeWords = {"naïve",  "café",   "✓ done",
                                                          "日本語", "→ next", "Größe"};
// Each entry leaves its colour open; gccDiagnostic() writes the reset right after it.
constexpr std::array<std::string_view, 4> gccKinds = {
    "\x1b[01;31m\x1b[Kerror: ", "\x1b[01;35m\x1b[Kwarning: ", "\x1b[01;36m\x1b[Knote: ",
    "\x1b[01;31m\x1b[Kfatal error: "};
// Bare parameters only: lsListing() adds the ESC[ before and the m after.
constexpr std::array<std::string_view, 6> lsColours = {"01;34", "01;32", "01;36",
                                                       "01;31", "00;33", "01;35"};

// Text reaches the stream through put() alone, which is what keeps the total exact. The stream is
// held by reference and must outlive the writer.
class Writer {
public:
    Writer(std::ostream& sink, std::uint64_t seed) : out(sink), random(seed) {}

    // Counts bytes passed to put(), whether or not the stream accepted them. A loop waiting for a
    // size therefore still ends when the stream has failed.
    std::size_t written() const { return total; }

    // Picks one of eight kinds with equal chance. Each kind ends with a line feed and closes the
    // colours and links it opened, so blocks can follow one another in any order; a new kind has
    // to do the same.
    void block() {
        switch (random.below(8)) {
            case 0:
                gccDiagnostic();
                break;
            case 1:
                lsListing();
                break;
            case 2:
                gitLog();
                break;
            case 3:
                gitDiff();
                break;
            case 4:
                extendedColours();
                break;
            case 5:
                progress();
                break;
            case 6:
                hyperlinks();
                break;
            default:
                tabsAndUnicode();
                break;
        }
    }

    // The length is passed explicitly because a view need not end in a NUL. It counts bytes, not
    // characters: "é" adds two.
    void put(std::string_view text) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        total += text.size();
    }

    void word() { put(words[random.below(words.size())]); }
    void number(std::size_t bound) { put(std::to_string(random.below(bound))); }

private:
    void sentence(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) {
                put(" ");
            }
            word();
        }
    }

    void fileName() {
        word();
        put(random.below(2) ? ".c" : ".cpp");
    }

    void gccDiagnostic() {
        put("\x1b[01m\x1b[K");
        fileName();
        put(":");
        number(900);
        put(":");
        number(80);
        put(":\x1b[m\x1b[K ");
        put(gccKinds[random.below(gccKinds.size())]);
        put("\x1b[m\x1b[K");
        sentence(3);
        // These bytes, and those after the word, are the UTF-8 forms of the curly quotes U+2018
        // and U+2019, three bytes each. They put multi-byte characters directly beside escape
        // sequences.
        put(" \xe2\x80\x98\x1b[01m\x1b[K");
        word();
        put("\x1b[m\x1b[K\xe2\x80\x99\n  ");
        number(900);
        put(" |     ");
        word();
        put(" = \x1b[01;31m\x1b[K");
        word();
        put("\x1b[m\x1b[K(");
        word();
        put(");\n      |             \x1b[01;31m\x1b[K^~~~~~\x1b[m\x1b[K\n");
    }

    void lsListing() {
        // Three to seven entries on one line.
        const std::size_t entries = 3 + random.below(5);
        for (std::size_t i = 0; i < entries; ++i) {
            // About one entry in three stays uncoloured. The others begin with a reset before
            // their colour, so each of them carries three sequences around a single word.
            if (random.below(3) == 0) {
                word();
            } else {
                put("\x1b[0m\x1b[");
                put(lsColours[random.below(lsColours.size())]);
                put("m");
                word();
                put("\x1b[0m");
            }
            put("  ");
        }
        put("\n");
    }

    void gitLog() {
        put("* \x1b[33m");
        for (int i = 0; i < 7; ++i) {
            // The index stays below 16 and so never reaches the literal's terminating NUL. The
            // temporary string lives until put() returns, long enough for the view of it.
            put(std::string(1, "0123456789abcdef"[random.below(16)]));
        }
        put("\x1b[m");
        if (random.below(4) == 0) {
            put("\x1b[33m (\x1b[m\x1b[1;36mHEAD -> \x1b[m\x1b[1;32mmain\x1b[m\x1b[33m)\x1b[m");
        }
        put(" ");
        sentence(4 + random.below(5));
        put("\n");
    }

    void gitDiff() {
        put("\x1b[1mdiff --git a/");
        fileName();
        put(" b/src\x1b[m\n\x1b[36m@@ -");
        number(500);
        put(",7 +");
        number(500);
        put(",7 @@\x1b[m ");
        word();
        put("\n");
        for (int i = 0; i < 4; ++i) {
            // 0 is a removed line, 1 an added line and 2 a context line. A context line opens no
            // colour, so it alone ends below in a bare line feed without a reset.
            const std::size_t kind = random.below(3);
            put(kind == 0 ? "\x1b[31m-" : kind == 1 ? "\x1b[32m+" : " ");
            put("    ");
            sentence(3);
            put(kind == 2 ? "\n" : "\x1b[m\n");
        }
    }

    void extendedColours() {
        for (int i = 0; i < 4; ++i) {
            if (random.below(2)) {
                put("\x1b[38;5;");
                number(256);
                put("m");
            } else {
                put("\x1b[38;2;");
                number(256);
                put(";");
                number(256);
                put(";");
                number(256);
                // Either closes the sequence or extends it with a background. Draws of 10, 200 and
                // 30 followed by a 0 give ESC[38;2;10;200;30;48;2;20;20;20m, one sequence that
                // sets both colours.
                put(random.below(3) == 0 ? ";48;2;20;20;20m" : "m");
            }
            sentence(2);
            put("\x1b[0m ");
        }
        put("\n");
    }

    void progress() {
        put("Downloading ");
        word();
        for (int step = 0; step < 5; ++step) {
            // The carriage return goes back to the line's start and ESC[K erases what stood there.
            // The five steps thus make one line of input, with a single line feed after the loop,
            // of which a terminal shows only the last step.
            put("\r\x1b[K ");
            number(100);
            put("% [\x1b[32m=====>\x1b[0m     ] ");
            number(100);
            put(".");
            number(10);
            put(" MB/s");
        }
        put("\n");
    }

    void hyperlinks() {
        // One block in three also sets a window title. That OSC ends in BEL while the links below
        // end in ESC backslash, so the corpus contains both terminators.
        if (random.below(3) == 0) {
            put("\x1b]0;build: ");
            word();
            put("\x07");
        }
        put("see \x1b]8;;https://example.org/");
        word();
        put("\x1b\\");
        word();
        // An OSC 8 with an empty address ends the link; without it the text that follows would
        // belong to the link too.
        put("\x1b]8;;\x1b\\ for ");
        sentence(3);
        put("\n");
    }

    void tabsAndUnicode() {
        word();
        put("\t");
        number(100000);
        put("\t");
        put(unicodeWords[random.below(unicodeWords.size())]);
        put("\t");
        sentence(2);
        put("\n");
    }

    std::ostream& out;
    Random random;
    std::size_t total = 0;
};

}  // namespace

void writeCorpus(std::ostream& out, std::size_t bytes, std::uint64_t seed) {
    Writer writer(out, seed);
    // A size of 0 writes nothing; otherwise the excess is less than the last block.
    while (writer.written() < bytes) {
        writer.block();
    }
}

std::string makeCorpus(std::size_t bytes, std::uint64_t seed) {
    std::ostringstream out;
    writeCorpus(out, bytes, seed);
    return out.str();
}

namespace {

// The digit-heavy log: every line starts with a timestamp and a level, and most of what follows
// is numbers, many of them coloured.
class DigitWriter {
public:
    DigitWriter(std::ostream& sink, std::uint64_t seed) : out(sink), random(seed) {}

    std::size_t written() const { return total; }

    // Cases 0 and 1 share transfer(), so about a third of the lines are transfers and each other
    // kind gets a sixth.
    void line() {
        timestamp();
        switch (random.below(6)) {
            case 0:
            case 1:
                transfer();
                break;
            case 2:
                testCounts();
                break;
            case 3:
                retry();
                break;
            case 4:
                memory();
                break;
            default:
                exitStatus();
                break;
        }
        put("\n");
    }

private:
    void put(std::string_view text) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        total += text.size();
    }
    void number(std::size_t bound) { put(std::to_string(random.below(bound))); }
    // `digits` digits, with leading zeros.
    void fixed(std::size_t value, int digits) {
        const std::string text = std::to_string(value);
        const auto width = static_cast<std::size_t>(digits);
        // The test also guards the subtraction, which is unsigned and would wrap to a huge count
        // for a longer text. A value with more digits than asked is written in full: 7 in three
        // digits gives 007, 1234 stays 1234.
        if (text.size() < width) {
            put(std::string(width - text.size(), '0'));
        }
        put(text);
    }
    // Whole part and fraction are separate draws. With three places the scale is 1000, and a
    // fraction of 42 is padded to .042; unpadded it would read as .42.
    void decimal(std::size_t bound, int places) {
        number(bound);
        put(".");
        std::size_t scale = 1;
        for (int k = 0; k < places; ++k) {
            scale *= 10;
        }
        fixed(random.below(scale), places);
    }

    // "2026-03-14 09:26:53.589 " in bright black, the clock moving on a few milliseconds a line.
    void timestamp() {
        // February has 28 days because the year printed below is fixed at 2026, which is not a
        // leap year.
        static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // Moves on by 1 to 40 ms, so no two neighbouring lines carry the same time.
        milliseconds += 1 + random.below(40);
        while (milliseconds >= DayMilliseconds) {
            milliseconds -= DayMilliseconds;
            // The month is zero-based and the day one-based. After March 31 the day becomes 32,
            // which exceeds monthDays[2], so the clock goes to day 1 of month 3, printed as 04-01.
            if (++day > monthDays[month]) {
                day = 1;
                month = (month + 1) % 12;
            }
        }
        put("\x1b[90m2026-");
        fixed(static_cast<std::size_t>(month) + 1, 2);
        put("-");
        fixed(static_cast<std::size_t>(day), 2);
        put(" ");
        // The hour needs no remainder because the loop above keeps the value below one day. For
        // example, 34013589 ms gives hour 9, minute 566 % 60 = 26, second 34013 % 60 = 53 and 589
        // ms, printed as 09:26:53.589.
        fixed(milliseconds / 3600000, 2);
        put(":");
        fixed(milliseconds / 60000 % 60, 2);
        put(":");
        fixed(milliseconds / 1000 % 60, 2);
        put(".");
        fixed(milliseconds % 1000, 3);
        put("\x1b[0m ");
    }

    // Callers pass names padded to five characters, such as "INFO ", so that the text after the
    // level starts in the same column on each line.
    void level(std::string_view colour, std::string_view name) {
        put("\x1b[");
        put(colour);
        put("m");
        put(name);
        put("\x1b[0m ");
    }

    void worker() {
        put("\x1b[36mworker-");
        fixed(random.below(32), 2);
        put("\x1b[0m ");
    }

    void transfer() {
        level("32", "INFO ");
        worker();
        put(random.below(2) ? "fetched \x1b[1m" : "wrote \x1b[1m");
        // Bytes, duration and rate are independent draws, so the rate does not follow from the
        // other two. The counts in testCounts() do not add up either; only the shape of the
        // numbers matters.
        number(100000000);
        put("\x1b[0m bytes in \x1b[33m");
        decimal(5000, 3);
        put("\x1b[0m ms (");
        decimal(1000000, 1);
        put(" KiB/s)");
    }

    void testCounts() {
        level("32", "INFO ");
        put("tests: \x1b[32m");
        number(20000);
        put(" passed\x1b[0m, \x1b[31m");
        number(20);
        put(" failed\x1b[0m, \x1b[33m");
        number(200);
        put(" skipped\x1b[0m of ");
        number(20000);
        put(" in ");
        decimal(1000, 2);
        put(" s");
    }

    void retry() {
        level("33", "WARN ");
        worker();
        put("retry ");
        number(5);
        put("/5 after ");
        number(1000);
        put(" ms, queue ");
        number(10000);
    }

    void memory() {
        level("34", "DEBUG");
        put("rss \x1b[1;35m");
        number(2000000000);
        put("\x1b[0m, heap ");
        number(1000000000);
        put(", ");
        number(100000);
        put(" objects, gc ");
        decimal(100, 3);
        put(" ms");
    }

    void exitStatus() {
        level("31", "ERROR");
        worker();
        put("exit code \x1b[1;31m");
        number(256);
        put("\x1b[0m after ");
        decimal(10000, 3);
        put(" s, pid ");
        number(100000);
    }

    // 86400000. The methods above can use it before its declaration because member function bodies
    // are compiled as if the class were complete.
    static constexpr std::size_t DayMilliseconds = std::size_t{24} * 3600 * 1000;

    std::ostream& out;
    Random random;
    std::size_t total = 0;
    // Zero-based, so 2 is March. With the day and the nine hours below, the first line falls
    // within 40 ms after 09:00 on 2026-03-14.
    int month = 2;
    int day = 14;
    std::size_t milliseconds = std::size_t{9} * 3600 * 1000;
};

}  // namespace

void writeDigitCorpus(std::ostream& out, std::size_t bytes, std::uint64_t seed) {
    DigitWriter writer(out, seed);
    while (writer.written() < bytes) {
        writer.line();
    }
}

std::string makeDigitCorpus(std::size_t bytes, std::uint64_t seed) {
    std::ostringstream out;
    writeDigitCorpus(out, bytes, seed);
    return out.str();
}

void writeLongLine(std::ostream& out, std::size_t bytes, std::uint64_t seed) {
    // Uses the writer's small pieces directly and not block(), since each block would bring at
    // least one line feed.
    Writer writer(out, seed);
    while (writer.written() < bytes) {
        writer.put("\x1b[1;3");
        // Completes a bold foreground colour: a draw of 4 gives ESC[1;34m. The bound of 8 keeps
        // the colour within 30 to 37.
        writer.number(8);
        writer.put("m");
        writer.word();
        writer.put("\x1b[0m ");
        writer.word();
        writer.put(" ");
    }
}

}  // namespace chromasift::bench
