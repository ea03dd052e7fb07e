#ifndef CHROMASIFT_PLUGIN_EDITORCOLOURS_H
#define CHROMASIFT_PLUGIN_EDITORCOLOURS_H

// Shows a document's terminal colours in the editing component without changing a byte of it:
// the runs the core's scanner reports become indicator ranges whose value is the colour. Talks to
// the component only through EditorView, so it runs against a model of it in the unit tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "elementstyle.h"

namespace chromasift::plugin {

// Messages and values of the editing component the colouring uses.
namespace sci {
inline constexpr unsigned int SCI_GETLENGTH = 2006;
inline constexpr unsigned int SCI_INDICSETSTYLE = 2080;
inline constexpr unsigned int SCI_INDICSETFORE = 2082;
inline constexpr unsigned int SCI_GETFIRSTVISIBLELINE = 2152;
inline constexpr unsigned int SCI_GETLINECOUNT = 2154;
inline constexpr unsigned int SCI_LINEFROMPOSITION = 2166;
inline constexpr unsigned int SCI_POSITIONFROMLINE = 2167;
inline constexpr unsigned int SCI_DOCLINEFROMVISIBLE = 2221;
inline constexpr unsigned int SCI_GETDOCPOINTER = 2357;
inline constexpr unsigned int SCI_LINESONSCREEN = 2370;
inline constexpr unsigned int SCI_SETINDICATORCURRENT = 2500;
inline constexpr unsigned int SCI_SETINDICATORVALUE = 2502;
inline constexpr unsigned int SCI_INDICATORFILLRANGE = 2504;
inline constexpr unsigned int SCI_INDICATORCLEARRANGE = 2505;
inline constexpr unsigned int SCI_INDICATORVALUEAT = 2507;
inline constexpr unsigned int SCI_INDICSETUNDER = 2510;
inline constexpr unsigned int SCI_INDICSETALPHA = 2523;
inline constexpr unsigned int SCI_GETRANGEPOINTER = 2643;
inline constexpr unsigned int SCI_INDICSETFLAGS = 2684;

inline constexpr int INDIC_PLAIN = 0;
inline constexpr int INDIC_STRIKE = 4;
inline constexpr int INDIC_FULLBOX = 16;
inline constexpr int INDIC_TEXTFORE = 17;
inline constexpr int SC_INDICFLAG_VALUEFORE = 1;
inline constexpr int SC_INDICVALUEBIT = 0x1000000;
inline constexpr int SC_ALPHA_OPAQUE = 255;

// SCN_MODIFIED's modificationType
inline constexpr int SC_MOD_INSERTTEXT = 0x1;
inline constexpr int SC_MOD_DELETETEXT = 0x2;
}  // namespace sci

// One view of the editing component.
class EditorView {
public:
    virtual ~EditorView() = default;
    std::intptr_t send(unsigned int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        return deliver(message, wParam, lParam);
    }

protected:
    virtual std::intptr_t deliver(unsigned int message, std::uintptr_t wParam,
                                  std::intptr_t lParam) = 0;
};

// A colour as the component takes it: 0x00BBGGRR.
using EditorColour = std::uint32_t;

EditorColour editorColour(const StyleColour& colour);

// The editor theme's default text colours, which stand for the terminal's default ones.
struct ThemeColours {
    EditorColour foreground = 0x000000;
    EditorColour background = 0xffffff;
};

// The indicator numbers the colouring draws with.
struct ColourIndicators {
    int foreground;
    int background;
    int underline;
    int strike;

    static constexpr std::size_t count = 4;
    // In the order of DrawnStyle::values(), for what is done to every indicator alike.
    std::array<int, count> all() const { return {foreground, background, underline, strike}; }
};

// How one stretch of text is drawn: an indicator value (colour | SC_INDICVALUEBIT) for each of
// the indicators, 0 where the indicator is not set.
struct DrawnStyle {
    int foreground = 0;
    int background = 0;
    int underline = 0;
    int strike = 0;

    // In the order of ColourIndicators::all().
    std::array<int, ColourIndicators::count> values() const {
        return {foreground, background, underline, strike};
    }
    bool operator==(const DrawnStyle& other) const { return values() == other.values(); }
    bool operator!=(const DrawnStyle& other) const { return !(*this == other); }
};

// The indicator values for text in `style`: unset where the colour is the terminal's default,
// so the document's own colours show; reverse video and concealed text resolved.
DrawnStyle drawnStyle(const ElementStyle& style, const ThemeColours& theme);
// The indicator values for an escape sequence's bytes: dim, between text and background.
DrawnStyle drawnSequence(const ThemeColours& theme);

// Defines the indicators in one view: text colour, background box drawn under the text,
// underline, strikethrough, each coloured by the value of its ranges.
void defineIndicators(EditorView& view, const ColourIndicators& indicators);

// The colours of one document. Keeps the style in force at every line start it has reached
// (one small number per line), so an edit restarts the scan at its own line, and colours only the
// lines that come into view.
class DocumentColours {
public:
    DocumentColours(const ColourIndicators& indicators, const ThemeColours& theme);

    // Colours the lines in view that are not coloured yet, after the changes since the last call.
    void colourVisible(EditorView& view);
    // Colours lines [first, last) of the document where they are not coloured yet.
    void colourLines(EditorView& view, std::size_t first, std::size_t last);
    // SCN_MODIFIED with text inserted or deleted at `position`, `linesAdded` lines more or less:
    // records what must be coloured again, without touching the document (the component does not
    // allow that during the notification).
    void textChanged(EditorView& view, std::intptr_t position, std::intptr_t linesAdded);
    // New theme colours: every line is coloured again as it comes into view.
    void setTheme(const ThemeColours& theme);
    // Removes every indicator range the colouring set.
    void clear(EditorView& view) const;

    std::size_t linesKnown() const { return lineStyles.size(); }

private:
    using StyleId = std::uint32_t;

    StyleId idOf(const ElementStyle& style);
    // Makes the style at the start of `line` known, scanning on from the last known line.
    void learnLineStyles(EditorView& view, std::size_t line);
    // After edits: the start styles of the lines after the first edited one, again, until they
    // agree with the ones kept beyond the last edited line.
    void settleEdits(EditorView& view);
    // Follows the document's line count when a change was missed: start again.
    void followLineCount(EditorView& view);

    ColourIndicators indicators;
    ThemeColours theme;
    std::vector<ElementStyle> styles;
    struct StyleHash {
        std::size_t operator()(const ElementStyle& style) const { return style.hash(); }
    };
    std::unordered_map<ElementStyle, StyleId, StyleHash> styleIds;
    // The style in force at the start of each line, for lines [0, size()).
    std::vector<StyleId> lineStyles;
    // Whether each line of the document holds its indicators.
    std::vector<bool> coloured;
    // Lines [firstEdited, lastEdited] were changed since the last settleEdits(); none when
    // firstEdited > lastEdited.
    std::size_t firstEdited = 1;
    std::size_t lastEdited = 0;
};

// Every coloured document, by the component's document pointer (both views of a split share it).
class ColouredDocuments {
public:
    bool isColoured(std::intptr_t document) const { return documents.count(document) != 0; }
    // The colours of `document`, new ones when it was not coloured.
    DocumentColours& add(std::intptr_t document, const ColourIndicators& indicators,
                         const ThemeColours& theme);
    DocumentColours* find(std::intptr_t document);
    void remove(std::intptr_t document) { documents.erase(document); }
    void setTheme(const ThemeColours& theme);

private:
    std::unordered_map<std::intptr_t, DocumentColours> documents;
};

}  // namespace chromasift::plugin

#endif
