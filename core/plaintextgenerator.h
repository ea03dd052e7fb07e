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
