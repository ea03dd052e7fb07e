#include "editorcolours.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "runscanner.h"

namespace chromasift::plugin {
namespace {

// The terminal's default colours, as the core's interpreter gives them for a reset.
const ElementStyle& resetStyle() {
    static const ElementStyle style = ElementStyle::initial();
    return style;
}

int component(const std::string& hex) {
    // A 24-bit colour's component may be written above 255 in the sequence: the component
    // cannot show more.
    return static_cast<int>(std::min<unsigned long>(std::stoul(hex, nullptr, 16), 0xff));
}

int indicatorValue(EditorColour colour) {
    return static_cast<int>(colour) | sci::SC_INDICVALUEBIT;
}

EditorColour blend(EditorColour a, EditorColour b, unsigned int weightOfA) {
    EditorColour out = 0;
    for (unsigned int shift = 0; shift < 24; shift += 8) {
        const unsigned int x = (a >> shift) & 0xffu;
        const unsigned int y = (b >> shift) & 0xffu;
        out |= ((x * weightOfA + y * (100 - weightOfA)) / 100) << shift;
    }
    return out;
}

// Lines end after LF, CR LF, and a CR alone, as the component counts them.
bool endsLine(std::string_view text, std::size_t k) {
    return text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'));
}

// Hands `record` the style in force at every line start after the first in the text scanned:
// the style of the run the line's end is in. One scan for any number of lines.
template <class Record>
class LineStartStyles : public RunConsumer {
public:
    LineStartStyles(std::string_view text, const ElementStyle& start, Record record)
        : text(text), style(start), record(record) {}

    void run(std::size_t offset, std::size_t length, const ElementStyle& runStyle) override {
        style = runStyle;
        markLineEnds(offset, length);
    }
    // A line end within a sequence (which no real tool writes) starts its line in the style
    // before the sequence.
    void removed(std::size_t offset, std::size_t length) override { markLineEnds(offset, length); }

private:
    void markLineEnds(std::size_t offset, std::size_t length) {
        for (std::size_t k = offset; k < offset + length; ++k) {
            // One comparison for the bytes above CR, UTF-8's among them, which end no line.
            if (static_cast<unsigned char>(text[k]) <= '\r' && endsLine(text, k)) {
                record(style);
            }
        }
    }

    std::string_view text;
    ElementStyle style;
    Record record;
};

template <class Record>
void recordLineStarts(std::string_view text, const ElementStyle& start, Record record) {
    LineStartStyles<Record> recorder(text, start, record);
    scanRuns(text, start, recorder);
}

std::string_view documentRange(EditorView& view, std::intptr_t start, std::intptr_t end) {
    if (end <= start) {
        return {};
    }
    // The component's own storage, valid until the next change: no copy of the document.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the message returns the address as its result
    const auto* text = reinterpret_cast<const char*>(
        view.send(sci::SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(start), end - start));
    return text == nullptr ? std::string_view() : std::string_view(text, end - start);
}

std::intptr_t lineStart(EditorView& view, std::size_t line) {
    return view.send(sci::SCI_POSITIONFROMLINE, line);
}

std::size_t lineCount(EditorView& view) {
    return static_cast<std::size_t>(view.send(sci::SCI_GETLINECOUNT));
}

void clearRange(EditorView& view, const ColourIndicators& indicators, std::intptr_t start,
                std::intptr_t length) {
    for (const int indicator : indicators.all()) {
        view.send(sci::SCI_SETINDICATORCURRENT, static_cast<std::uintptr_t>(indicator));
        view.send(sci::SCI_INDICATORCLEARRANGE, static_cast<std::uintptr_t>(start), length);
    }
}

// Fills each indicator's ranges as the runs arrive, one range per stretch of equal value.
class IndicatorFiller : public RunConsumer {
public:
    IndicatorFiller(EditorView& view, const ColourIndicators& indicators, std::intptr_t base,
                    const ThemeColours& theme)
        : view(view), base(base), theme(theme), sequence(drawnSequence(theme)) {
        const auto numbers = indicators.all();
        for (std::size_t k = 0; k < lanes.size(); ++k) {
            lanes[k].indicator = numbers[k];
        }
    }

    void run(std::size_t offset, std::size_t, const ElementStyle& style) override {
        if (style != lastStyle) {
            lastStyle = style;
            lastDrawn = drawnStyle(style, theme);
        }
        draw(offset, lastDrawn);
    }
    void removed(std::size_t offset, std::size_t) override { draw(offset, sequence); }
    void finish(std::size_t end) {
        for (Lane& lane : lanes) {
            flush(lane, end);
        }
    }

private:
    struct Lane {
        int indicator = 0;
        int value = 0;
        std::size_t from = 0;
    };

    // The stretch from `offset` to the next event is drawn as `drawn`.
    void draw(std::size_t offset, const DrawnStyle& drawn) {
        const auto values = drawn.values();
        for (std::size_t k = 0; k < lanes.size(); ++k) {
            Lane& lane = lanes[k];
            if (values[k] != lane.value) {
                flush(lane, offset);
                lane.value = values[k];
                lane.from = offset;
            }
        }
    }
    void flush(Lane& lane, std::size_t end) {
        if (lane.value == 0 || end <= lane.from) {
            return;
        }
        view.send(sci::SCI_SETINDICATORCURRENT, static_cast<std::uintptr_t>(lane.indicator));
        view.send(sci::SCI_SETINDICATORVALUE, static_cast<std::uintptr_t>(lane.value));
        view.send(sci::SCI_INDICATORFILLRANGE,
                  static_cast<std::uintptr_t>(base + static_cast<std::intptr_t>(lane.from)),
                  static_cast<std::intptr_t>(end - lane.from));
    }

    EditorView& view;
    std::intptr_t base;
    const ThemeColours& theme;
    DrawnStyle sequence;
    std::array<Lane, ColourIndicators::count> lanes;
    ElementStyle lastStyle = resetStyle();
    DrawnStyle lastDrawn;
};

}  // namespace

EditorColour editorColour(const StyleColour& colour) {
    const auto red = static_cast<EditorColour>(component(colour.getRed(HTML)));
    const auto green = static_cast<EditorColour>(component(colour.getGreen(HTML)));
    const auto blue = static_cast<EditorColour>(component(colour.getBlue(HTML)));
    return red | (green << 8) | (blue << 16);
}

DrawnStyle drawnStyle(const ElementStyle& style, const ThemeColours& theme) {
    // The interpreter has swapped the colours of reverse video (SGR 7) already: the foreground
    // holds the text's background, which is the theme's when it is the default one. A colour a
    // code chose is drawn as it is, though it equals a default (ESC[30m on a dark theme).
    const bool reversed = style.isNegativeImage();
    const StyleColour foreground = style.getFgColour();
    const StyleColour background = style.getBgColour();
    const bool defaultFore = style.isDefaultFg();
    const bool defaultBack = style.isDefaultBg();
    const EditorColour themeFore = reversed ? theme.background : theme.foreground;
    const EditorColour themeBack = reversed ? theme.foreground : theme.background;
    const EditorColour back = defaultBack ? themeBack : editorColour(background);
    // SGR 2, faint: the text halfway toward its background.
    const EditorColour fore =
        style.isFaint() ? blend(defaultFore ? themeFore : editorColour(foreground), back, 50)
        : defaultFore   ? themeFore
                        : editorColour(foreground);

    DrawnStyle drawn;
    // Unset where the theme's colour is meant, so that the document's own colours show.
    if (!reversed && defaultBack) {
        drawn.background = 0;
    } else {
        drawn.background = indicatorValue(back);
    }
    if (style.isConceal()) {
        // SGR 8: there, but not to be seen.
        drawn.foreground = indicatorValue(back);
    } else if (style.isFaint() || !(!reversed && defaultFore)) {
        drawn.foreground = indicatorValue(fore);
    }
    // The lines are drawn in the text's colour, as terminals draw them.
    if (style.isUnderline()) {
        drawn.underline = indicatorValue(fore);
    }
    if (style.isCrossedOut()) {
        drawn.strike = indicatorValue(fore);
    }
    return drawn;
}

DrawnStyle drawnSequence(const ThemeColours& theme) {
    DrawnStyle drawn;
    // A third of the way from the background to the text: there to find, not to read.
    drawn.foreground = indicatorValue(blend(theme.foreground, theme.background, 33));
    return drawn;
}

void defineIndicators(EditorView& view, const ColourIndicators& indicators) {
    const auto define = [&view](int indicator, int style, bool under) {
        const auto number = static_cast<std::uintptr_t>(indicator);
        view.send(sci::SCI_INDICSETSTYLE, number, style);
        view.send(sci::SCI_INDICSETFLAGS, number, sci::SC_INDICFLAG_VALUEFORE);
        view.send(sci::SCI_INDICSETUNDER, number, under ? 1 : 0);
    };
    define(indicators.foreground, sci::INDIC_TEXTFORE, false);
    define(indicators.background, sci::INDIC_FULLBOX, true);
    define(indicators.underline, sci::INDIC_PLAIN, false);
    define(indicators.strike, sci::INDIC_STRIKE, false);
    // An opaque box is the background itself; its outline is drawn in the same colour.
    view.send(sci::SCI_INDICSETALPHA, static_cast<std::uintptr_t>(indicators.background),
              sci::SC_ALPHA_OPAQUE);
}

DocumentColours::DocumentColours(const ColourIndicators& indicators, const ThemeColours& theme)
    : indicators(indicators), theme(theme) {
    lineStyles.push_back(idOf(resetStyle()));
}

DocumentColours::StyleId DocumentColours::idOf(const ElementStyle& style) {
    const auto found = styleIds.find(style);
    if (found != styleIds.end()) {
        return found->second;
    }
    const auto id = static_cast<StyleId>(styles.size());
    styles.push_back(style);
    styleIds.emplace(style, id);
    return id;
}

void DocumentColours::learnLineStyles(EditorView& view, std::size_t line) {
    if (line < lineStyles.size()) {
        return;
    }
    const std::size_t from = lineStyles.size() - 1;
    const std::string_view text = documentRange(view, lineStart(view, from), lineStart(view, line));
    recordLineStarts(text, styles[lineStyles[from]], [this, line](const ElementStyle& style) {
        if (lineStyles.size() <= line) {
            lineStyles.push_back(idOf(style));
        }
    });
    // The text ran out before the line: the component's line count and ours disagree.
    while (lineStyles.size() <= line) {
        lineStyles.push_back(lineStyles.back());
    }
}

void DocumentColours::textChanged(EditorView& view, std::intptr_t position,
                                  std::intptr_t linesAdded) {
    const auto line = static_cast<std::size_t>(
        view.send(sci::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position)));
    // The start of `line` is before the change, so its style stands; the lines after it move.
    const auto shift = [line, linesAdded](std::size_t& edited) {
        if (edited > line) {
            const auto moved = static_cast<std::intptr_t>(edited) + linesAdded;
            edited = static_cast<std::size_t>(
                std::max<std::intptr_t>(moved, static_cast<std::intptr_t>(line)));
        }
    };
    if (firstEdited <= lastEdited) {
        shift(firstEdited);
        shift(lastEdited);
    }
    const std::size_t changedTo =
        line + static_cast<std::size_t>(std::max<std::intptr_t>(0, linesAdded));
    if (firstEdited > lastEdited) {
        firstEdited = line;
        lastEdited = changedTo;
    } else {
        firstEdited = std::min(firstEdited, line);
        lastEdited = std::max(lastEdited, changedTo);
    }

    const auto resize = [line, linesAdded](auto& lines, auto filler) {
        if (line >= lines.size()) {
            return;
        }
        const auto after = lines.begin() + static_cast<std::ptrdiff_t>(line) + 1;
        if (linesAdded > 0) {
            lines.insert(after, static_cast<std::size_t>(linesAdded), filler);
        } else if (linesAdded < 0) {
            const auto gone = std::min<std::ptrdiff_t>(-linesAdded, lines.end() - after);
            lines.erase(after, after + gone);
        }
    };
    resize(lineStyles, StyleId{0});
    resize(coloured, false);
    for (std::size_t k = line; k <= changedTo && k < coloured.size(); ++k) {
        coloured[k] = false;
    }
}

void DocumentColours::settleEdits(EditorView& view) {
    if (firstEdited > lastEdited) {
        return;
    }
    const std::size_t first = firstEdited;
    const std::size_t last = lastEdited;
    firstEdited = 1;
    lastEdited = 0;
    const std::size_t known = std::min(lineStyles.size(), lineCount(view));
    // Most edits change the style of no line after them: scan a few lines first, then more.
    std::size_t chunk = 8;
    std::vector<StyleId> fresh;
    for (std::size_t line = first; line + 1 < known;
         chunk = std::min<std::size_t>(chunk * 2, 65536)) {
        const std::size_t end = std::min(line + chunk, known - 1);
        fresh.clear();
        recordLineStarts(documentRange(view, lineStart(view, line), lineStart(view, end)),
                         styles[lineStyles[line]],
                         [this, &fresh, end, line](const ElementStyle& style) {
                             if (line + 1 + fresh.size() <= end) {
                                 fresh.push_back(idOf(style));
                             }
                         });
        for (std::size_t k = 0; k < fresh.size(); ++k) {
            const std::size_t next = line + 1 + k;
            if (next > last && lineStyles[next] == fresh[k]) {
                return;  // the styles agree again: what follows stands
            }
            if (next < coloured.size() && lineStyles[next] != fresh[k]) {
                coloured[next] = false;
            }
            lineStyles[next] = fresh[k];
        }
        line = end;
    }
}

void DocumentColours::followLineCount(EditorView& view) {
    const std::size_t lines = lineCount(view);
    if (coloured.size() == lines) {
        return;
    }
    if (!coloured.empty()) {
        // A change went by unseen: nothing kept can be trusted.
        lineStyles.resize(1);
    }
    coloured.assign(lines, false);
}

void DocumentColours::colourLines(EditorView& view, std::size_t first, std::size_t last) {
    followLineCount(view);
    settleEdits(view);
    last = std::min(last, coloured.size());
    std::size_t line = first;
    while (line < last) {
        if (coloured[line]) {
            ++line;
            continue;
        }
        std::size_t end = line;
        while (end < last && !coloured[end]) {
            coloured[end] = true;
            ++end;
        }
        // Every coloured line's start style is kept, so that an edit above it can tell whether
        // it changed.
        learnLineStyles(view, end - 1);
        const std::intptr_t start = lineStart(view, line);
        const std::intptr_t stop =
            end < coloured.size() ? lineStart(view, end) : view.send(sci::SCI_GETLENGTH);
        clearRange(view, indicators, start, stop - start);
        const std::string_view text = documentRange(view, start, stop);
        IndicatorFiller filler(view, indicators, start, theme);
        scanRuns(text, styles[lineStyles[line]], filler);
        filler.finish(text.size());
        line = end;
    }
}

void DocumentColours::colourVisible(EditorView& view) {
    const auto firstVisible = view.send(sci::SCI_GETFIRSTVISIBLELINE);
    const auto onScreen = view.send(sci::SCI_LINESONSCREEN);
    const auto first = static_cast<std::size_t>(
        view.send(sci::SCI_DOCLINEFROMVISIBLE, static_cast<std::uintptr_t>(firstVisible)));
    const auto last = static_cast<std::size_t>(view.send(
        sci::SCI_DOCLINEFROMVISIBLE, static_cast<std::uintptr_t>(firstVisible + onScreen)));
    colourLines(view, first, last + 1);
}

void DocumentColours::setTheme(const ThemeColours& colours) {
    theme = colours;
    coloured.assign(coloured.size(), false);
}

void DocumentColours::clear(EditorView& view) const {
    clearRange(view, indicators, 0, view.send(sci::SCI_GETLENGTH));
}

DocumentColours& ColouredDocuments::add(std::intptr_t document, const ColourIndicators& indicators,
                                        const ThemeColours& theme) {
    return documents.try_emplace(document, indicators, theme).first->second;
}

DocumentColours* ColouredDocuments::find(std::intptr_t document) {
    const auto found = documents.find(document);
    return found == documents.end() ? nullptr : &found->second;
}

void ColouredDocuments::setTheme(const ThemeColours& theme) {
    for (auto& entry : documents) {
        entry.second.setTheme(theme);
    }
}

}  // namespace chromasift::plugin
