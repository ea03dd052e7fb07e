// CodeGenerator's settings and entry points: files, strings and streams in, the document
// out through header, body and footer, and how the conversion ended.
#include "codegenerator.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "memoryinput.h"
#include "palette.h"
#include "sgrinterpreter.h"
#include "stringtools.h"
#include "styletable.h"

namespace chromasift {

// These strings are built from palette::basicNames during static initialisation, so the static
// initialisers of other source files must not read them: the order between source files is not
// fixed.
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

}  // namespace

// The light colours set here agree with the member default Theme::Light, and "none" is the name
// that encodingDefined() takes for no encoding.
CodeGenerator::CodeGenerator(OutputType type)
    : encodingName("none"),
      documentTitle("Source file"),
      fontName("Courier New"),
      fontSizeText("10pt"),
      currentStyle(ElementStyle::initial()),
      defaultColours(palette::lightDefaults()),
      outputType(type) {}

// Defined here and not in the header, where StyleTable is only declared: destroying the unique_ptr
// partStyles needs the complete type.
CodeGenerator::~CodeGenerator() = default;

// The caller may pass a string still holding earlier markup, so even a format without links has to
// empty it.
void CodeGenerator::writeLinkMarkup(const std::string&, std::string& markup) {
    markup.clear();
}

std::string CodeGenerator::linkMarkup(const std::string& uri) {
    std::string markup;
    writeLinkMarkup(uri, markup);
    return markup;
}

// An empty title leaves the one already set in force.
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

// Case does not matter: "None" and "NONE" also mean that no encoding is set.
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

// Changes the theme and its default colours together, so that getTheme() and the colours drawn
// never disagree.
void CodeGenerator::setTheme(Theme chosen) {
    theme = chosen;
    defaultColours = theme == Theme::Dark ? palette::darkDefaults() : palette::lightDefaults();
}

Theme CodeGenerator::getTheme() const {
    return theme;
}

// Overwrites the style that parseSequence() updates. convert() does not reset it, so a generator
// used again goes on in the style it last reached unless this is called before.
void CodeGenerator::setStartStyle(const ElementStyle& style) {
    currentStyle = style;
    opensStartRun = true;
}

void CodeGenerator::setDocumentPart(bool begins, bool ends) {
    beginsDocument = begins;
    endsDocument = ends;
}

void CodeGenerator::setStartLink(const std::string& uri) {
    startLink = uri;
    entersStartLink = true;
}

bool CodeGenerator::getPlainOutput() const {
    return plainOutput;
}

bool CodeGenerator::convertsInParts() const {
    // The screen's cursor moves across lines.
    return screenLines == 0;
}

void CodeGenerator::readWholeInput(std::istream&) {}

// Runs on the calling thread and never calls the release function. A format that overrides only
// readWholeInput() is still served, as the call is virtual.
void CodeGenerator::readWholeText(std::string_view text, unsigned, const TextRelease&) {
    MemoryInput source(text);
    std::istream in(&source);
    readWholeInput(in);
}

void CodeGenerator::preparePart(CodeGenerator&) const {}

void CodeGenerator::setStyleCache(bool on) {
    styleCache = on;
}

void CodeGenerator::setScreenLines(std::size_t lines) {
    screenLines = lines;
}

std::size_t CodeGenerator::getScreenLines() const {
    return screenLines;
}

ConversionResult CodeGenerator::generateFile(const std::string& inFileName,
                                             const std::string& outFileName) {
    std::ifstream inFile;
    std::istream* in = &std::cin;
    if (!inFileName.empty()) {
        inFile.open(inFileName);
        in = &inFile;
    }
    // A failed open() sets failbit, so this one test covers a named file as well as standard
    // input.
    if (!*in) {
        return INPUT_FAILED;  // the output is never opened, so an existing file stays as it was
    }
    return convertToFile(*in, outFileName);
}

ConversionResult CodeGenerator::generateFileFromString(const std::string& sourceText,
                                                       const std::string& outFileName) {
    MemoryInput source(sourceText);
    std::istream in(&source);
    return convertToFile(in, outFileName);
}

ConversionResult CodeGenerator::convertToFile(std::istream& in, const std::string& outFileName) {
    std::ofstream outFile;
    std::ostream* out = &std::cout;
    if (!outFileName.empty()) {
        // An existing file loses its content here, before anything is converted, and a later
        // failure does not bring it back.
        outFile.open(outFileName, std::ios::out | std::ios::trunc);
        out = &outFile;
    }
    if (!*out) {
        return OUTPUT_FAILED;
    }
    ConversionResult result = convert(in, *out);
    // Only a named file is closed; std::cout stays open for the caller. An earlier failure keeps
    // its own result.
    if (outFile.is_open()) {
        outFile.close();
        if (result == CONVERSION_OK && outFile.fail()) {
            result = OUTPUT_FAILED;  // the last bytes are written when the file closes
        }
    }
    return result;
}

// Output written before a failure is dropped. An empty result can therefore mean a failure or a
// conversion that wrote nothing.
std::string CodeGenerator::generateString(const std::string& sourceText) {
    MemoryInput source(sourceText);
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
    // For a document in three parts set to (true, false), (false, false) and (false, true), the
    // first writes the header and the last the footer. Fragment mode drops both.
    if (!fragmentMode && beginsDocument) {
        const std::string header = getHeader();
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
    }
    printBody();
    if (!fragmentMode && endsDocument) {
        const std::string footer = getFooter();
        out.write(footer.data(), static_cast<std::streamsize>(footer.size()));
    }
    // Pushes buffered bytes out before the state is tested, so that a write error shows in
    // out.fail().
    out.flush();
    // The streams belong to the caller and may be gone after the return, so no pointer to them is
    // kept.
    inStream = nullptr;
    outStream = nullptr;
    // A read error is not the end of the input, and a write error (a full disk, a closed pipe)
    // means the document is incomplete: neither is a success.
    if (in.bad()) {
        // The test is bad(), not fail(), because a read that meets the end of the input can set
        // failbit too. When both streams failed, the input is the one reported.
        return INPUT_FAILED;
    }
    if (out.fail()) {
        return OUTPUT_FAILED;
    }
    return CONVERSION_OK;
}

// The span stops before `end`, so the final byte is not interpreted. For ESC[1;31m at the start of
// a line, begin is 0 and end is 6, and interpretSgr() gets "1;31".
bool CodeGenerator::parseSequence(const std::string& line, unsigned int begin, unsigned int end) {
    if (begin >= line.size() || end > line.size() || end < begin) {
        return false;  // a span outside the line says nothing about the style
    }
    if (end - begin > 2 && line[begin] != ESC && line[begin + 1] != '[') {
        return false;
    }
    const std::string_view span = std::string_view(line).substr(begin, end - begin);
    // ESC[m gives a span of two bytes and passes on an empty parameter list. Shorter spans must
    // not reach substr(2), which throws when the start lies past the end; they leave the style
    // alone and still return true.
    if (span.size() > 2 || (span.size() == 2 && span[1] == '[')) {
        interpretSgr(currentStyle, span.substr(2));
    }
    return true;
}

void CodeGenerator::xterm2rgb(unsigned char index, unsigned char* rgb) const {
    palette::xterm(index, rgb);
}

}  // namespace chromasift
