// The text format: every byte as it is and no markup; with plain output it is the strip path
// of the editor's strip command and the tool's default.
#ifndef CHROMASIFT_PLAINTEXTGENERATOR_H
#define CHROMASIFT_PLAINTEXTGENERATOR_H

#include <string>

#include "codegenerator.h"

namespace chromasift {

// Writes the input with every escape sequence removed and every line ended by "\n".
class PlaintextGenerator : public CodeGenerator {
public:
    PlaintextGenerator();
    ~PlaintextGenerator() override;

    std::string maskCharacter(unsigned char c) override;
    std::string getFooter() override;
    void printBody() override;
    std::string getHeader() override;
    std::string getOpenTag() override;
    std::string getCloseTag() override;
};

}  // namespace chromasift

#endif
