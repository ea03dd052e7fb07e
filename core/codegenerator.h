// The base of every output format: settings, the entry points that convert files, strings and
// streams, and the hooks (tags, masks, header, footer) a format fills in.
#ifndef CHROMASIFT_CODEGENERATOR_H
#define CHROMASIFT_CODEGENERATOR_H

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "elementstyle.h"
#include "outputtype.h"

namespace chromasift {

class MaskTable;
class StyleTable;
template <class Stops>
class GeneratorOutput;

// The colours a document draws the terminal's default colours in: black on white, or light grey
// on a near-black page. Colours a sequence chose are drawn as they are in both.
enum class Theme { Light, Dark };

// Called with a part of a text in memory that is read no more (by a pass or by a part's
// conversion), so that the pages of a mapped file can be given back.
using TextRelease = std::function<void(std::string_view)>;

// Abstract base of every output generator: settings, entry points, and the scanning loop that
// strips escape sequences, interprets SGR and asks the generator for markup around style changes.
class CodeGenerator {
public:
    // A new generator for TEXT, HTML or RTF, owned by the caller; null for every other type.
    static CodeGenerator* getInstance(OutputType type);

    virtual ~CodeGenerator();
    CodeGenerator(const CodeGenerator&) = delete;
    CodeGenerator& operator=(const CodeGenerator&) = delete;

    // The text standing for one ordinary input byte.
    virtual std::string maskCharacter(unsigned char c) = 0;
    virtual std::string getFooter() = 0;
    // Writes the body to outStream; every generator runs processRootState() in it.
    virtual void printBody() = 0;
    virtual std::string getHeader() = 0;
    // Opens a styled run with the attributes of currentStyle.
    virtual std::string getOpenTag() = 0;
    // getOpenTag() into `tag`, whose storage may be reused: the scanning loop asks for the tags
    // of every new style, and a log of 24-bit colours has one with nearly every sequence.
    virtual void writeOpenTag(std::string& tag) { tag = getOpenTag(); }
    // Closes the run the last open tag began.
    virtual std::string getCloseTag() = 0;
    // getCloseTag() into `tag`, whose storage may be reused, as writeOpenTag().
    virtual void writeCloseTag(std::string& tag) { tag = getCloseTag(); }
    // Ends the hyperlink (OSC 8) in force, if any, and begins one to `uri` unless it is empty
    // or the format will not link to it, into `markup`, whose storage may be reused: logs link
    // every few lines. None by default: the text stays, without a link.
    virtual void writeLinkMarkup(const std::string& uri, std::string& markup);
    // writeLinkMarkup() as a string of its own.
    std::string linkMarkup(const std::string& uri);

    void setTitle(const std::string& title);
    std::string getTitle() const;
    void setFont(const std::string& name);
    void setFontSize(const std::string& size);
    void setEncoding(const std::string& name);
    bool encodingDefined() const;
    void setFragmentCode(bool on);
    bool getFragmentCode() const;
    void setPlainOutput(bool on);
    // Light by default.
    void setTheme(Theme theme);
    Theme getTheme() const;
    // The style the next conversion starts in, ElementStyle::initial() for a new generator: a
    // selection converted on its own starts in the style in force where it begins (see
    // styleAfter()). Unless the style is a reset, the body opens a run in it first.
    void setStartStyle(const ElementStyle& style);
    // For a document converted in parts cut at line starts (see convertInParallel()): whether
    // this conversion begins the document (its header, the run of the start style opened) and
    // whether it ends it (the open run closed, its footer). Both by default. A part that does
    // not begin the document goes on in the start style, whose run an earlier part opened.
    // The parts of a document after its first go on with the styles the generator met in the
    // parts it converted before: no setting may change between them.
    void setDocumentPart(bool begins, bool ends);
    // The OSC 8 hyperlink in force where the next conversion starts, its URI (empty for none; see
    // stateAfter()): a part that does not begin the document goes on inside the link an earlier
    // part opened, one that begins it opens the link first.
    void setStartLink(const std::string& uri);
    bool getPlainOutput() const;
    // Whether a conversion cut into parts at line starts gives the bytes of the whole one, each
    // part started in the style and the link in force there and prepared by preparePart(): not
    // when a setting carries state across lines that neither holds.
    virtual bool convertsInParts() const;
    // For a document converted in parts: reads from `in` what every part must know of the whole
    // input before the first is written (RTF's colour table) and leaves `in` where it was.
    // Nothing by default.
    virtual void readWholeInput(std::istream& in);
    // readWholeInput() of a text in memory, on up to `threads` threads; `release`, if set, is
    // called on one thread at a time (maybe not this one) with each part of `text` once the pass
    // has read it. By default readWholeInput() through a MemoryInput.
    virtual void readWholeText(std::string_view text, unsigned threads, const TextRelease& release);
    // Gives `part`, a generator of the same format and settings that converts one part, what
    // readWholeInput() found.
    virtual void preparePart(CodeGenerator& part) const;
    // On by default: the loop remembers the tags each style change writes. Off, it interprets
    // and tags every SGR sequence anew; the output is the same, only slower.
    void setStyleCache(bool on);
    // Screen mode: the text as a terminal finally showed it, carriage returns, backspaces, cursor
    // moves and erasures applied, keeping a window of `lines` lines above the cursor (0: off,
    // the default).
    void setScreenLines(std::size_t lines);
    std::size_t getScreenLines() const;

    // An empty input name reads standard input; an empty output name writes standard output.
    ConversionResult generateFile(const std::string& inFileName, const std::string& outFileName);
    ConversionResult generateFileFromString(const std::string& sourceText,
                                            const std::string& outFileName);
    // The empty string when a stream fails.
    std::string generateString(const std::string& sourceText);
    std::string generateStringFromFile(const std::string& inFileName);
    // Converts between streams the caller owns (for instance binary ones, or a temporary file).
    ConversionResult generateStream(std::istream& in, std::ostream& out);

    // Fills rgb[0..2] with entry `index` of the xterm 256-colour palette.
    void xterm2rgb(unsigned char index, unsigned char* rgb) const;

    static const std::string ColorBlack;
    static const std::string ColorRed;
    static const std::string ColorGreen;
    static const std::string ColorYellow;
    static const std::string ColorBlue;
    static const std::string ColorMagenta;
    static const std::string ColorCyan;
    static const std::string ColorWhite;

protected:
    explicit CodeGenerator(OutputType type);

    // The scanning loop: reads inStream line by line and writes the body to outStream.
    void processRootState();
    // processRootState() as a body that stands on its own: the run of the style it starts in
    // (a reused generator's, or a start style) is opened first, and the run it ends in closed.
    void processClosedRuns();
    // Applies the SGR sequence line[begin..end] (ESC at begin, final byte at end) to currentStyle.
    bool parseSequence(const std::string& line, unsigned int begin, unsigned int end);

    std::string lineBreak;
    std::istream* inStream = nullptr;
    std::ostream* outStream = nullptr;
    std::string encodingName;
    std::string documentTitle;
    bool fragmentMode = false;
    std::string fontName;
    std::string fontSizeText;
    ElementStyle currentStyle;
    // The theme's colours for the terminal's default ones (see ElementStyle::drawnFgColour()).
    DefaultColours defaultColours;
    OutputType outputType;
    bool plainOutput = false;
    // Set by setStartStyle(): the body opens the run of currentStyle before the text.
    bool opensStartRun = false;
    // Set by setStartLink(): the body enters the link `startLink` before the text.
    bool entersStartLink = false;
    std::string startLink;
    // Set by setDocumentPart().
    bool beginsDocument = true;
    bool endsDocument = true;

private:
    template <class Stops>
    friend class GeneratorOutput;

    // The styles and changes met by the parts of a document converted so far, for the next
    // part: it would otherwise build the same table again, and allocate and fill it anew.
    std::unique_ptr<StyleTable> partStyles;

    // Runs header, body and footer over the two streams and reports how they ended.
    ConversionResult convert(std::istream& in, std::ostream& out);
    // convert() into the named file, or standard output for an empty name.
    ConversionResult convertToFile(std::istream& in, const std::string& outFileName);
    // What each byte of the text stands for in this format.
    std::array<std::string, 256> maskTexts();
    // processRootState() with the search for the bytes the format masks.
    template <class Stops>
    void convertLines(MaskTable&& masks);
    // convertLines() in screen mode: the scanner feeds a screen, whose lines are written.
    template <class Stops>
    void convertScreen(MaskTable&& masks);

    bool styleCache = true;
    std::size_t screenLines = 0;
    Theme theme = Theme::Light;
};

}  // namespace chromasift

#endif
