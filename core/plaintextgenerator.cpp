// PlaintextGenerator: no header, footer, tags or masks; the text as it is.
// Nearly all of its work is the conversion loop's.
#include "plaintextgenerator.h"

namespace chromasift {

PlaintextGenerator::PlaintextGenerator() : CodeGenerator(TEXT) {
    lineBreak = "\n";
}

PlaintextGenerator::~PlaintextGenerator() = default;

std::string PlaintextGenerator::maskCharacter(unsigned char c) {
    return std::string(1, static_cast<char>(c));
}

std::string PlaintextGenerator::getFooter() {
    return std::string();
}

void PlaintextGenerator::printBody() {
    processRootState();
}

std::string PlaintextGenerator::getHeader() {
    return std::string();
}

std::string PlaintextGenerator::getOpenTag() {
    return std::string();
}

std::string PlaintextGenerator::getCloseTag() {
    return std::string();
}

}  // namespace chromasift
