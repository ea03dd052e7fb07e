// The scanning loop's events for consumers outside the conversions: runs with their styles,
// removed sequences, restarts at a line start, the style a selection inherits, and the run a
// conversion of a selection opens first.
#include "runscanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "differentialcorpus.h"
#include "html32generator.h"
#include "htmlgenerator.h"
#include "plaintextgenerator.h"
#include "recordinggenerator.h"
#include "rtfgenerator.h"

namespace chromasift {
namespace {

struct Event {
    bool run;
    std::size_t offset;
    std::size_t length;
    std::string style;  // describe() of a run's style, empty for a removed span

    bool operator==(const Event& other) const {
        return run == other.run && offset == other.offset && length == other.length &&
               style == other.style;
    }
};

void PrintTo(const Event& e, std::ostream* os) {
    *os << (e.run ? "run " : "removed ") << e.offset << "+" << e.length << " " << e.style;
}

// Records the events; runs are cut after each line feed, so that a scan that starts at a line
// start can be compared with the rest of a whole one.
class Recorder : public RunConsumer {
public:
    explicit Recorder(std::string_view text, std::size_t shift = 0) : text(text), shift(shift) {}

    void run(std::size_t offset, std::size_t length, const ElementStyle& style) override {
        const std::string described = describe(style);
        const std::size_t end = offset + length;
        while (offset < end) {
            const std::size_t feed = text.find('\n', offset);
            const std::size_t stop = feed < end ? feed + 1 : end;
            events.push_back({true, offset + shift, stop - offset, described});
            offset = stop;
        }
    }
    void removed(std::size_t offset, std::size_t length) override {
        events.push_back({false, offset + shift, length, ""});
    }

    std::vector<Event> events;

private:
    std::string_view text;
    std::size_t shift;
};

std::vector<Event> eventsOf(std::string_view text, const ElementStyle& start,
                            std::size_t shift = 0) {
    Recorder recorder(text, shift);
    scanRuns(text, start, recorder);
    return recorder.events;
}

std::string strip(const std::string& text) {
    PlaintextGenerator generator;
    generator.setPlainOutput(true);
    return generator.generateString(text);
}

const std::string Plain = describe(ElementStyle::initial());
const std::string Red = "set 800000/ffffff 1/-1";

TEST(RunScanner, ReportsRunsAndRemovedSpans) {
    struct Case {
        std::string text;
        std::vector<Event> expected;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"ab", {{true, 0, 2, Plain}}},
        {"a\x1b[31mbc\x1b[0m",
         {{true, 0, 1, Plain}, {false, 1, 5, ""}, {true, 6, 2, Red}, {false, 8, 4, ""}}},
        // Other sequences are removed and change nothing; a cut-off one goes up to the byte
        // that broke it, an unterminated control string loses only its ESC.
        {"\x1b[31ma\x1b[Kb\x1b[1\nc",
         {{false, 0, 5, ""},
          {true, 5, 1, Red},
          {false, 6, 3, ""},
          {true, 9, 1, Red},
          {false, 10, 3, ""},
          {true, 13, 1, Red},
          {true, 14, 1, Red}}},
        {"\x1b]0;t", {{false, 0, 1, ""}, {true, 1, 4, Plain}}},
        // A control string cut short goes up to the byte that cut it.
        {"\x1b]0;t\x1b[31mx", {{false, 0, 5, ""}, {false, 5, 5, ""}, {true, 10, 1, Red}}},
        {"\x1bPq\x18y", {{false, 0, 3, ""}, {true, 3, 2, Plain}}},
        {"x\x1b", {{true, 0, 1, Plain}, {false, 1, 1, ""}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eventsOf(c.text, ElementStyle::initial()), c.expected)
            << testing::PrintToString(c.text);
    }
}

TEST(RunScanner, AgreesWithTheConversions) {
    // Every byte is in one event, in order; the runs are the stripped text; each run has the
    // style a conversion of the text before it ends in; the end style is styleAfter()'s.
    for (const differential::Input& input : differential::inputs()) {
        const std::string& text = input.text;
        Recorder recorder(text);
        const ElementStyle end = scanRuns(text, ElementStyle::initial(), recorder);
        EXPECT_EQ(describe(end), describe(styleAfter(text, ElementStyle::initial()))) << input.name;
        std::size_t next = 0;
        std::string runs;
        for (const Event& e : recorder.events) {
            ASSERT_EQ(e.offset, next) << input.name;
            next += e.length;
            if (e.run) {
                runs.append(text, e.offset, e.length);
            }
        }
        EXPECT_EQ(next, text.size()) << input.name;
        const bool ended = text.empty() || text.back() == '\n';
        EXPECT_EQ(ended ? runs : runs + "\n", strip(text)) << input.name;

        if (text.size() > 5000) {
            continue;  // a conversion per run: the small inputs suffice
        }
        for (const Event& e : recorder.events) {
            if (e.run) {
                RecordingGenerator generator;
                generator.generateString(text.substr(0, e.offset));
                ASSERT_EQ(e.style, describe(generator.style())) << input.name << " at " << e.offset;
            }
        }
    }
}

TEST(RunScanner, RestartsAtALineStartAsTheWholeScanGoesOn) {
    // The long inputs scan with the style cache, their shorter rests without it.
    for (const differential::Input& input : differential::inputs()) {
        const std::string& text = input.text;
        const std::vector<Event> whole = eventsOf(text, ElementStyle::initial());
        // Some forty line starts of each input, every one of a short input.
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        const std::size_t stride = std::max<std::size_t>(1, lines / 40);
        std::size_t line = 0;
        std::size_t first = 0;  // the first event of the whole scan at or after `start`
        for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
            if (line++ % stride == 0) {
                while (whole[first].offset < start) {
                    ++first;
                }
                const std::string_view rest = std::string_view(text).substr(start);
                const ElementStyle inherited =
                    styleAfter(std::string_view(text).substr(0, start), ElementStyle::initial());
                const std::vector<Event> restarted = eventsOf(rest, inherited, start);
                ASSERT_EQ(restarted, std::vector<Event>(whole.begin() + first, whole.end()))
                    << input.name << " from " << start;
            }
            if (text.find('\n', start) == std::string::npos) {
                break;
            }
        }
    }
}

TEST(StyleAfter, TheStyleInForceAtTheEnd) {
    ElementStyle red = ElementStyle::initial();
    red.setReset(false);
    red.setFgColour(StyleColour(0x80, 0, 0));
    red.setFgColourID(1);
    struct Case {
        std::string text;
        ElementStyle start;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", ElementStyle::initial(), Plain},
        {"", red, Red},
        {"a\x1b[31mre", ElementStyle::initial(), Red},
        {"\x1b[31mred\x1b[0m", ElementStyle::initial(), Plain},
        {"x\x1b[1m\x1b[K", red, "set bold 800000/ffffff 1/-1"},
        {"\x1b[31", ElementStyle::initial(), Plain},  // cut off: no SGR
        {"\x1b[?31m\x1b[31 m", ElementStyle::initial(), Plain},
        {"\x1b[31m\nnext line", ElementStyle::initial(), Red},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(styleAfter(c.text, c.start)), c.expected)
            << testing::PrintToString(c.text);
    }
}

TEST(StartStyle, ASelectionOpensTheRunItStartsIn) {
    // "copy with colours" of "d\e[0me" out of "ab\e[31mcd\e[0mef": the selection starts red.
    const std::string document = "ab\x1b[31mcd\x1b[0mef";
    const std::size_t from = document.find('d');
    const ElementStyle inherited =
        styleAfter(std::string_view(document).substr(0, from), ElementStyle::initial());
    const std::string selection = document.substr(from, document.size() - 1 - from);

    HtmlGenerator html;
    Html32Generator html32;
    RecordingGenerator recording;
    struct Case {
        CodeGenerator* generator;
        std::string selected;
        std::string plain;
    };
    const Case cases[] = {
        {&html, "<span style=\"color:#800000; background-color:#ffffff;\">d</span>e\n", "x\n"},
        {&html32, "<font color=\"#800000\">d</font>e\n", "x\n"},
        {&recording, "<" + Red + ">d</>e|\n", "x|\n"},
    };
    for (const Case& c : cases) {
        c.generator->setFragmentCode(true);
        c.generator->setStartStyle(inherited);
        EXPECT_EQ(c.generator->generateString(selection), c.selected);
        // A reset start style opens nothing.
        c.generator->setStartStyle(ElementStyle::initial());
        EXPECT_EQ(c.generator->generateString("x"), c.plain);
    }
}

// A conversion that starts in a link stateAfter() reports, and begins the document, writes what
// the whole text writes from the link's sequence on; a reused generator leaves the link it
// ended in.
TEST(StartStyle, AConversionStartsInTheLinkInForce) {
    const std::string document = "ab\x1b]8;;https://example.org/\x1b\\\x1b[1mcd\nef\n";
    const std::size_t from = document.find("\x1b[1m");
    const TextState inherited = stateAfter(std::string_view(document).substr(0, from), TextState());
    ASSERT_EQ(inherited.link, "https://example.org/");
    const std::string rest = document.substr(from);
    const std::string linkOnward = document.substr(document.find("\x1b]8"));
    const std::vector<std::function<std::unique_ptr<CodeGenerator>()>> makers = {
        [] { return std::make_unique<HtmlGenerator>(); },
        [] { return std::make_unique<Html32Generator>(); },
        [] { return std::make_unique<RtfGenerator>(); }};
    for (const auto& make : makers) {
        const std::unique_ptr<CodeGenerator> generator = make();
        generator->setStartStyle(inherited.style);
        generator->setStartLink(inherited.link);
        EXPECT_EQ(generator->generateString(rest), make()->generateString(linkOnward));
        generator->setStartStyle(ElementStyle::initial());
        generator->setStartLink(std::string());
        EXPECT_EQ(generator->generateString("x\n"), make()->generateString("x\n"));
    }
}

TEST(StartStyle, RtfOpensTheInheritedGroupOnce) {
    ElementStyle red = ElementStyle::initial();
    red.setReset(false);
    red.setFgColour(std::string("#800000"));
    red.setFgColourID(1);
    RtfGenerator rtf;
    rtf.setStartStyle(red);
    const std::string document = rtf.generateString("d\x1b[0me");
    const std::string body = document.substr(document.find("\\pard "));
    EXPECT_EQ(body, "\\pard {\\cf2{d}}e\\line\n}\n");
}

}  // namespace
}  // namespace chromasift
