// The HTML 3.2 format for callers of the core: presentational markup (body colours, font,
// b, i, u) and no CSS.
#ifndef CHROMASIFT_HTML32GENERATOR_H
#define CHROMASIFT_HTML32GENERATOR_H

#include <string>

#include "codegenerator.h"

namespace chromasift {

// Writes an HTML 3.2 document with presentational markup: page colours on body, the face in a
// font element, styled runs as font color with b, i and u inside. No CSS.
class Html32Generator : public CodeGenerator {
public:
    Html32Generator();
    ~Html32Generator() override;

    std::string maskCharacter(unsigned char c) override;
    std::string getFooter() override;
    void printBody() override;
    // The page colours are those of currentStyle when the header is asked for.
    std::string getHeader() override;
    std::string getOpenTag() override;
    std::string getCloseTag() override;
    // An <a href> for the http, https, ftp, mailto and file schemes.
    void writeLinkMarkup(const std::string& uri, std::string& markup) override;

private:
    // An <a> element is open: a hyperlink is in force.
    bool linkOpen = false;
};

}  // namespace chromasift

#endif
