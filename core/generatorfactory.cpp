// CodeGenerator::getInstance(): the one place that knows every generator, so that the base
// class and the formats do not include each other.
#include "codegenerator.h"
#include "htmlgenerator.h"
#include "plaintextgenerator.h"
#include "rtfgenerator.h"

namespace chromasift {

CodeGenerator* CodeGenerator::getInstance(OutputType type) {
    switch (type) {
        case TEXT:
            return new PlaintextGenerator();
        case HTML:
            return new HtmlGenerator();
        case RTF:
            return new RtfGenerator();
        default:
            return nullptr;
    }
}

}  // namespace chromasift
