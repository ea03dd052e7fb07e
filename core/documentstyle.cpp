// DocumentStyle: the style sheet's initial values and its accessors.
// load() reads nothing: there is no style sheet file format.
#include "documentstyle.h"

namespace chromasift {

// Without a file name load() is not called, so found() answers false.
DocumentStyle::DocumentStyle() : fileFound(false) {}

DocumentStyle::DocumentStyle(const std::string& styleSheetFile) : fileFound(false) {
    // load() accepts any name, even an empty one, so found() is true after this constructor.
    fileFound = load(styleSheetFile);
}

DocumentStyle::~DocumentStyle() = default;

bool DocumentStyle::load(const std::string& /*styleSheetFile*/) {
    return true;
}

bool DocumentStyle::found() const {
    return fileFound;
}

// Like the getters below, hands out the member itself: a write through the reference changes this
// sheet, and the reference must not outlive it.
ElementStyle& DocumentStyle::getCommentStyle() {
    return commentStyle;
}

ElementStyle& DocumentStyle::getSingleLineCommentStyle() {
    return singleLineCommentStyle;
}

ElementStyle& DocumentStyle::getStringStyle() {
    return stringStyle;
}

ElementStyle& DocumentStyle::getDirectiveStringStyle() {
    return directiveStringStyle;
}

ElementStyle& DocumentStyle::getEscapeCharStyle() {
    return escapeCharStyle;
}

ElementStyle& DocumentStyle::getNumberStyle() {
    return numberStyle;
}

ElementStyle& DocumentStyle::getDirectiveStyle() {
    return directiveStyle;
}

ElementStyle& DocumentStyle::getLineStyle() {
    return lineStyle;
}

ElementStyle& DocumentStyle::getSymbolStyle() {
    return symbolStyle;
}

ElementStyle& DocumentStyle::getDefaultStyle() {
    return defaultStyle;
}

StyleColour& DocumentStyle::getBgColour() {
    return backgroundColour;
}

StyleColour& DocumentStyle::getMarkLineColour() {
    return markLineColour;
}

std::string& DocumentStyle::getFontSize() {
    return fontSize;
}

// Erasing an entry here invalidates references getKeywordStyle() returned for it; inserting others
// does not.
std::map<std::string, ElementStyle>& DocumentStyle::getKeywordStyles() {
    return keywordStyles;
}

ElementStyle& DocumentStyle::getKeywordStyle(const std::string& keyword) {
    // find() rather than operator[], which would insert an empty style for an unknown keyword and
    // so add it to getClassNames().
    const auto entry = keywordStyles.find(keyword);
    // Unknown keywords share defaultStyle: changing the result for one changes it for all of them.
    return entry == keywordStyles.end() ? defaultStyle : entry->second;
}

// The names are copies, so later changes to the table do not reach them.
std::vector<std::string> DocumentStyle::getClassNames() {
    std::vector<std::string> names;
    names.reserve(keywordStyles.size());
    for (const auto& entry : keywordStyles) {
        names.push_back(entry.first);
    }
    return names;
}

}  // namespace chromasift
