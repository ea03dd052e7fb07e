// The SGR interpreter: what a parameter text of SELECT GRAPHIC RENDITION (ECMA-48 8.3.117)
// does to a style. A pure function of the two; the scanner and the generators ask it.
#ifndef CHROMASIFT_SGRINTERPRETER_H
#define CHROMASIFT_SGRINTERPRETER_H

#include <string_view>

#include "elementstyle.h"

namespace chromasift {

// Applies the parameters of one SGR sequence (the bytes between ESC "[" and "m") to `style`.
// The empty text means 0, a reset; codes this system does not draw are skipped.
void interpretSgr(ElementStyle& style, std::string_view parameters);

}  // namespace chromasift

#endif
