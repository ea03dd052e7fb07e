// A style sheet of element styles per category of text, filled by callers through references;
// kept for callers of the core, the conversions do not read it.
#ifndef CHROMASIFT_DOCUMENTSTYLE_H
#define CHROMASIFT_DOCUMENTSTYLE_H

#include <map>
#include <string>
#include <vector>

#include "elementstyle.h"
#include "stylecolour.h"

namespace chromasift {

// A style sheet: one element style per category of text, named keyword styles, a background
// colour, a colour for marked lines and a font size. Callers fill it through the references that
// the getters return; there is no style sheet file format to read.
class DocumentStyle {
public:
    DocumentStyle();
    explicit DocumentStyle(const std::string& styleSheetFile);
    ~DocumentStyle();

    // Reads nothing and keeps the initial values.
    bool load(const std::string& styleSheetFile);

    bool found() const;

    ElementStyle& getCommentStyle();
    ElementStyle& getSingleLineCommentStyle();
    ElementStyle& getStringStyle();
    ElementStyle& getDirectiveStringStyle();
    ElementStyle& getEscapeCharStyle();
    ElementStyle& getNumberStyle();
    ElementStyle& getDirectiveStyle();
    ElementStyle& getLineStyle();
    ElementStyle& getSymbolStyle();
    ElementStyle& getDefaultStyle();

    StyleColour& getBgColour();
    StyleColour& getMarkLineColour();
    std::string& getFontSize();

    // The only way entries come into the keyword table.
    std::map<std::string, ElementStyle>& getKeywordStyles();
    // The entry under exactly `keyword`, or the default style itself; never adds an entry.
    ElementStyle& getKeywordStyle(const std::string& keyword);
    // The keyword class names in ascending byte order.
    std::vector<std::string> getClassNames();

private:
    ElementStyle commentStyle;
    ElementStyle singleLineCommentStyle;
    ElementStyle stringStyle;
    ElementStyle directiveStringStyle;
    ElementStyle escapeCharStyle;
    ElementStyle numberStyle;
    ElementStyle directiveStyle;
    ElementStyle lineStyle;
    ElementStyle symbolStyle;
    ElementStyle defaultStyle;
    StyleColour backgroundColour;
    StyleColour markLineColour;
    std::string fontSize;
    bool fileFound;
    std::map<std::string, ElementStyle> keywordStyles;
};

}  // namespace chromasift

#endif
