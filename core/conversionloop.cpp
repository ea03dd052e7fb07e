// processRootState(): the body of every conversion. The line reader feeds the scanner, and the
// generator, through GeneratorOutput, is the scanner's consumer; in screen mode a Screen stands
// between the two.
#include <array>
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

namespace chromasift {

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
    } else {
        convertLines<MaskedStops>(std::move(masks));
    }
}

void CodeGenerator::processClosedRuns() {
    // A part of a document opens and closes only the runs at its own ends.
    opensStartRun = false;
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
    Scanner<GeneratorOutput<Stops>> scanner(currentStyle, options, *this, std::move(masks),
                                            *outStream);
    GeneratorOutput<Stops>& output = scanner.output();
    if (opensStartRun && beginsDocument && !currentStyle.isReset()) {
        output.append(getOpenTag());
    }
    opensStartRun = false;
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
        output.append(lineBreak);
    }
    output.flush();
    currentStyle = scanner.style();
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
    std::string_view line;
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
        // The end of input ends its last line as a line feed would.
        screen.control('\n');
    }
    screen.finish();
    output.flush();
    currentStyle = lines.style();
    outStream->flush();
}

}  // namespace chromasift
