// The HTML format of "Export to HTML" and the tool's -f html: one pre element, every styled run
// a span with inline CSS.
#ifndef CHROMASIFT_HTMLGENERATOR_H
#define CHROMASIFT_HTMLGENERATOR_H

#include <string>

#include "codegenerator.h"

namespace chromasift {

// Writes an HTML 4.0 Transitional document: the text in one pre element, every styled run in a
// span whose inline CSS carries the attributes and both colours.
class HtmlGenerator : public CodeGenerator {
public:
    HtmlGenerator();
    ~HtmlGenerator() override;

    std::string maskCharacter(unsigned char c) override;
    std::string getFooter() override;
    void printBody() override;
    std::string getHeader() override;
    std::string getOpenTag() override;
    void writeOpenTag(std::string& tag) override;
    std::string getCloseTag() override;
    // An <a href> for the http, https, ftp, mailto and file schemes.
    void writeLinkMarkup(const std::string& uri, std::string& markup) override;

    // The document up to and including the title element; a derived generator may replace it
    // and keep the rest of the header.
    virtual std::string getHeaderStart(const std::string& title);

    // The end of the document after the pre element, with the comment naming this program.
    std::string getGeneratorComment() const;

    // Off by default: spans carry their CSS inline. On, they carry short class names that one
    // style block in the head defines (the attributes, the basic colours and the 256-colour
    // palette; other colours stay inline), so that pages are smaller and a user's stylesheet can
    // restyle them.
    void setCssClasses(bool on);

private:
    // writeOpenTag() with classes.
    void writeClassTag(std::string& tag) const;

    // An <a> element is open: a hyperlink is in force.
    bool linkOpen = false;
    bool cssClasses = false;
};

}  // namespace chromasift

#endif
