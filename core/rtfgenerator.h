// The RTF format of "Export to RTF" and the tool's -f rtf: a fixed document frame around runs
// of nested groups, UTF-8 text as Unicode escapes.
#ifndef CHROMASIFT_RTFGENERATOR_H
#define CHROMASIFT_RTFGENERATOR_H

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "codegenerator.h"
#include "rtfcolourtable.h"
#include "stylecolour.h"

namespace chromasift {

// A page's size in twips (1/1440 inch).
struct PageSize {
    PageSize() = default;
    PageSize(std::int32_t pageWidth, std::int32_t pageHeight)
        : width(pageWidth), height(pageHeight) {}

    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Writes one complete RTF document from printBody(): a frame (font table, a colour table of the
// eight basic terminal colours and every other colour the document shows, page size, margins,
// font size) around the text, whose styled runs are nested groups selecting colour-table entries,
// bold, italic and underline.
class RtfGenerator : public CodeGenerator {
public:
    RtfGenerator();
    ~RtfGenerator() override;
    // The colour table of the whole input, for its parts.
    void readWholeInput(std::istream& in) override;
    // The colour pass on the threads, each over a part of `text` cut at a line feed.
    void readWholeText(std::string_view text, unsigned threads,
                       const TextRelease& release) override;
    void preparePart(CodeGenerator& part) const override;

    // With the encoding "utf-8", bytes from 128 up come back unchanged: printBody() decodes them.
    std::string maskCharacter(unsigned char c) override;
    // Empty: the document frame is written by printBody(), so fragment mode changes nothing.
    std::string getFooter() override;
    void printBody() override;
    std::string getHeader() override;
    std::string getOpenTag() override;
    void writeOpenTag(std::string& tag) override;
    std::string getCloseTag() override;
    void writeCloseTag(std::string& tag) override;
    // A HYPERLINK field for the http, https, ftp, mailto and file schemes.
    void writeLinkMarkup(const std::string& uri, std::string& markup) override;

    // Selects one of "a3", "a4", "a5", "b4", "b5", "b6", "letter", "legal" (case-sensitive);
    // any other name is ignored.
    void setPageSize(const std::string& name);

    // One colour-table entry, "\redR\greenG\blueB;".
    std::string getAttributes(const StyleColour& colour) const;

protected:
    std::map<std::string, PageSize> pageSizes;
    std::string pageSizeName;
    // The table of the document being written.
    RtfColourTable colours;
    // A HYPERLINK field's result group is open.
    bool linkOpen = false;
    // Set by readWholeInput() and preparePart(): `colours` is the whole input's table.
    bool coloursKnown = false;

private:
    std::string getDocumentStart() const;
    // The colour table of the input: its colours collected in a first pass when the input can be
    // read twice (a string, a regular file), else the palette table. The input is left where it
    // was.
    RtfColourTable collectColours(std::istream& in) const;
    // The same for a text in memory, each part of it given to `release` once read.
    RtfColourTable collectColours(std::string_view text, unsigned threads,
                                  const TextRelease& release) const;
    // The theme's default colours for the table, none for the light theme.
    std::optional<DefaultColours> tableTheme() const;
    // The table of `text`, which starts in `start`, by the pass that interprets its sequences,
    // on `threads` threads.
    static RtfColourTable interpretColours(std::string_view text, unsigned threads,
                                           const TextRelease& release, const ElementStyle& start,
                                           const std::optional<DefaultColours>& themed);
    // collectColours() by a BasicColourWalk, for an input that starts in a reset style: false
    // when it meets a sequence the walk cannot follow, which leaves the table incomplete. Reads
    // the input up to there.
    static bool walkBasicColours(std::istream& in, RtfColourTable& table);
    // The same on `threads` threads, each walking a part of `text` cut at a line feed.
    static bool walkBasicColours(std::string_view text, unsigned threads,
                                 const TextRelease& release, RtfColourTable& table);
    // True with the encoding "utf-8" (any letter case): characters above U+007F are then
    // written as Unicode escapes.
    bool writesUnicode() const;
    // The text of one byte taken as a character of ISO 8859-1 or of the ANSI code page.
    static std::string maskByte(unsigned char c);
};

}  // namespace chromasift

#endif
