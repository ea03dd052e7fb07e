// processRootState(): the body of every conversion. The line reader feeds the scanner (a text
// in memory where it lies, see MemoryInput), and the generator, through GeneratorOutput, is the
// scanner's consumer; in screen mode a Screen stands between the two.
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "codegenerator.h"
#include "generatoroutput.h"
#include "linereader.h"
#include "masktable.h"
#include "scanner.h"
#include "screen.h"
#include "screenevents.h"
#include "stringtools.h"
#include "styletable.h"

namespace chromasift {

namespace {

// Feeds `scan` every complete line buffered in one go: no sequence runs past a line feed. A
// line the reader holds alone (the first of a chunk read from a stream, the last of an input
// that does not end in a line feed) comes without its line feed, and `endLastLine` stands for
// it. A text in memory is buffered whole, so all its complete lines are one scan. Once the
// output has failed (a full disk, a closed pipe) nothing more can be written, and reading on
// would keep an endless input going.
template <class Scan, class EndLastLine>
void readLines(LineReader& reader, const std::ostream& out, Scan&& scan,
               EndLastLine&& endLastLine) {
    std::string_view line;
    while (!out.fail()) {
        const std::string_view block = reader.takeCompleteLines();
        if (!block.empty()) {
            scan(block);
            continue;
        }
        if (!reader.next(line)) {
            break;
        }
        scan(line);
        endLastLine();
    }
}

}  // namespace

std::array<std::string, 256> CodeGenerator::maskTexts() {
    std::array<std::string, 256> texts;
    for (int c = 0; c < 256; ++c) {
        if (c != MaskTable::Escape) {
            // Lines never hold their line feed, so within a run of whole lines a line feed
            // stands for the line break.
            texts[static_cast<std::size_t>(c)] =
                c == '\n' ? lineBreak : maskCharacter(static_cast<unsigned char>(c));
        }
    }
    return texts;
}

void CodeGenerator::processRootState() {
    MaskTable masks(maskTexts());
    if (screenLines > 0) {
        if (masks.onlyEscapeSpecial()) {
            convertScreen<EscapeStops>(std::move(masks));
        } else {
            convertScreen<MaskedStops>(std::move(masks));
        }
    } else if (masks.onlyEscapeSpecial()) {
        convertLines<EscapeStops>(std::move(masks));
    } else if (TableStops::suits(masks)) {
        convertLines<TableStops>(std::move(masks));
    } else {
        convertLines<MaskedStops>(std::move(masks));
    }
}

void CodeGenerator::processClosedRuns() {
    // A part of a document opens and closes only the runs at its own ends.
    opensStartRun = false;
    if (entersStartLink) {
        entersStartLink = false;
        // The link a reused generator ended in is left first; a later part's link was opened
        // by the part before it.
        linkMarkup(std::string());
        const std::string open = linkMarkup(startLink);
        if (beginsDocument) {
            *outStream << open;
        }
    }
    if (beginsDocument && !currentStyle.isReset()) {
        *outStream << getOpenTag();
    }
    processRootState();
    if (!endsDocument) {
        outStream->flush();
        return;
    }
    if (!currentStyle.isReset()) {
        *outStream << getCloseTag();
    }
    *outStream << linkMarkup(std::string());
    outStream->flush();
}

template <class Stops>
void CodeGenerator::convertLines(MaskTable&& masks) {
    LineReader reader(*inStream);
    ScanOptions options;
    options.interpretsSgr = !plainOutput;
    options.remembersTransitions = styleCache;
    // A part that begins a document starts with a new table; those after it go on with the one
    // the parts before them left.
    const bool goesOnWithStyles = partStyles && !beginsDocument;
    using LineScanner = Scanner<GeneratorOutput<Stops>>;
    LineScanner scanner(goesOnWithStyles ? std::move(*partStyles) : LineScanner::newStyles(options),
                        currentStyle, options, *this, std::move(masks), *outStream);
    GeneratorOutput<Stops>& output = scanner.output();
    if (opensStartRun && beginsDocument && !currentStyle.isReset()) {
        output.append(getOpenTag());
    }
    opensStartRun = false;
    readLines(
        reader, *outStream, [&scanner](std::string_view text) { scanner.scan(text); },
        [&output, this] { output.append(lineBreak); });
    output.flush();
    currentStyle = scanner.style();
    partStyles = endsDocument ? nullptr : std::make_unique<StyleTable>(scanner.takeStyles());
    outStream->flush();
}

template <class Stops>
void CodeGenerator::convertScreen(MaskTable&& masks) {
    LineReader reader(*inStream);
    GeneratorOutput<Stops> output(*this, std::move(masks), *outStream);
    if (opensStartRun && !currentStyle.isReset()) {
        output.append(getOpenTag());
    }
    opensStartRun = false;
    ScreenOutput<Stops> lines(output, lineBreak, currentStyle);
    const std::string encoding = StringTools::lowerCase(encodingName);
    Screen screen(lines, screenLines, encoding == "utf-8" || encoding == "utf8", currentStyle);
    // The screen applies SGR itself (see ScreenEvents): the scanner only finds the sequences.
    ScanOptions options;
    options.interpretsSgr = false;
    options.remembersTransitions = false;
    Scanner<ScreenEvents> scanner(currentStyle, options, screen, !plainOutput);
    readLines(
        reader, *outStream, [&scanner](std::string_view text) { scanner.scan(text); },
        [&screen, &reader] {
            if (reader.lineFed()) {
                screen.control('\n');
            } else {
                screen.endInput();
            }
        });
    screen.finish();
    output.flush();
    currentStyle = lines.style();
    outStream->flush();
}

}  // namespace chromasift
