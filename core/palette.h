// The colours SGR codes name: the eight basic colours, the default pair, and the xterm
// 256-colour palette that codes 38;5 and 48;5 index.
#ifndef CHROMASIFT_PALETTE_H
#define CHROMASIFT_PALETTE_H

#include <string_view>

#include "elementstyle.h"
#include "stylecolour.h"

namespace chromasift {
namespace palette {

// Colours 30-37 and 40-47 (ECMA-48 8.3.117) as "#rrggbb": black, red, green, yellow, blue,
// magenta, cyan, white.
constexpr int BasicColours = 8;
inline constexpr std::string_view basicNames[BasicColours] = {
    "#000000", "#800000", "#008000", "#808000", "#000080", "#800080", "#008080", "#c0c0c0"};
// basicNames[index], parsed once.
const StyleColour& basic(int index);

// The colours of a reset style: black text on white.
const StyleColour& defaultForeground();
const StyleColour& defaultBackground();

// The themes' default colours: the light one's are a reset's, black on white; the dark one's
// light grey on near-black, palette entries 252 and 234, so that RTF's palette table holds them.
DefaultColours lightDefaults();
DefaultColours darkDefaults();

// Entry `index` of the xterm 256-colour palette: sixteen system colours, a 6x6x6 cube and 24
// greys.
StyleColour xterm(unsigned char index);
// xterm() as three components into rgb[0..2].
void xterm(unsigned char index, unsigned char* rgb);
// The entry of the 256-colour palette nearest to `colour` (the least sum of squared component
// differences; the lower index on a tie).
unsigned char nearest(const StyleColour& colour);

}  // namespace palette
}  // namespace chromasift

#endif
