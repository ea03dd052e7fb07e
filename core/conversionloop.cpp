// processRootState(): the body of every conversion. The line reader feeds the scanner, and the
// generator, through GeneratorOutput, is the scanner's consumer.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "codegenerator.h"
#include "generatoroutput.h"
#include "linereader.h"
#include "masktable.h"
#include "scanner.h"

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
    if (masks.onlyEscapeSpecial()) {
        convertLines<EscapeStops>(std::move(masks));
    } else {
        convertLines<MaskedStops>(std::move(masks));
    }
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
    if (opensStartRun && !currentStyle.isReset()) {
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

}  // namespace chromasift
