// The RTF colour table: entries 0 to 8 as every document has them, then the document's own
// colours in order of first use, or the 256-colour palette when the input is read only once.
#include "rtfcolourtable.h"

#include <algorithm>

#include "masktable.h"
#include "palette.h"

namespace chromasift {

namespace {

// The colour-ids of the default colour (39, 49) and of no colour code (a background never set).
constexpr int DefaultColourId = 9;
constexpr int NoColourId = -1;
// entryOf() of a colour the table lacks.
constexpr int Missing = -2;
constexpr int PaletteSize = 256;

}  // namespace

RtfColourTable::RtfColourTable(std::optional<DefaultColours> theme) : themeColours(theme) {
    for (int k = 0; k < palette::BasicColours; ++k) {
        append(palette::basic(k));
    }
    // pageColours() uses them before any run.
    if (themeColours) {
        for (const StyleColour& colour : {themeColours->foreground, themeColours->background}) {
            if (entryOf(colour) == Missing) {
                append(colour);
            }
        }
    }
}

RtfColourTable RtfColourTable::withPalette(std::optional<DefaultColours> theme) {
    RtfColourTable table;
    table.themeColours = theme;
    for (int k = 0; k < PaletteSize; ++k) {
        table.append(palette::xterm(static_cast<unsigned char>(k)));
    }
    // A palette colour may stand earlier in the table too, as a basic colour (black does).
    for (int k = 0; k < PaletteSize; ++k) {
        table.paletteEntries[static_cast<std::size_t>(k)] =
            table.indexes.at(keyOf(palette::xterm(static_cast<unsigned char>(k))));
    }
    table.palette = true;
    return table;
}

bool RtfColourTable::add(const ElementStyle& style) {
    const std::size_t before = entries.size();
    if (themeColours) {
        const StyleColour shown = style.drawnFgColour(*themeColours);
        const StyleColour behind = style.drawnBgColour(*themeColours);
        if (entryOf(shown) == Missing) {
            append(shown);
        }
        if (behind != themeColours->background && entryOf(behind) == Missing) {
            append(behind);
        }
    } else {
        if (!isDefaultForeground(style) && entryOf(style.shownFgColour()) == Missing) {
            append(style.shownFgColour());
        }
        if (!isDefaultBackground(style) && entryOf(style.getBgColour()) == Missing) {
            append(style.getBgColour());
        }
    }
    if (entries.size() + 1 > MaxEntries) {
        while (entries.size() > before) {
            indexes.erase(keyOf(entries.back()));
            entries.pop_back();
        }
        return false;
    }
    return true;
}

int RtfColourTable::foreground(const ElementStyle& style) const {
    int entry = Missing;
    if (themeColours) {
        entry = entryOf(style.drawnFgColour(*themeColours));
    } else if (!isDefaultForeground(style)) {
        entry = entryOf(style.shownFgColour());
    }
    return entry == Missing ? 0 : entry;
}

int RtfColourTable::background(const ElementStyle& style) const {
    int entry = Missing;
    if (themeColours) {
        // The page's background is in force around every run already.
        const StyleColour behind = style.drawnBgColour(*themeColours);
        entry = behind == themeColours->background ? Missing : entryOf(behind);
    } else if (!isDefaultBackground(style)) {
        entry = entryOf(style.getBgColour());
    }
    return entry == Missing ? NoBackground : entry;
}

std::string RtfColourTable::pageColours() const {
    if (!themeColours) {
        return std::string();
    }
    return "\\cf" + std::to_string(entryOf(themeColours->foreground)) + "\\chcbpat" +
           std::to_string(entryOf(themeColours->background));
}

bool RtfColourTable::isDefaultForeground(const ElementStyle& style) {
    return style.getFgColourID() == DefaultColourId &&
           style.shownFgColour() == palette::defaultForeground();
}

bool RtfColourTable::isDefaultBackground(const ElementStyle& style) {
    const int id = style.getBgColourID();
    return (id == NoColourId || id == DefaultColourId) &&
           style.getBgColour() == palette::defaultBackground();
}

std::string colourTableEntry(const StyleColour& colour) {
    std::string out = "\\red";
    out += colour.getRed(RTF);
    out += "\\green";
    out += colour.getGreen(RTF);
    out += "\\blue";
    out += colour.getBlue(RTF);
    out += ';';
    return out;
}

std::string RtfColourTable::text() const {
    std::string out = "{\\colortbl;";
    for (const StyleColour& colour : entries) {
        out += colourTableEntry(colour);
    }
    out += '}';
    return out;
}

std::uint32_t RtfColourTable::keyOf(const StyleColour& colour) {
    // RTF components are 0 to 255; a colour outside takes the entry of the one it is clamped to.
    const auto component = [](int value) {
        return static_cast<std::uint32_t>(std::clamp(value, 0, 255));
    };
    return component(colour.redValue()) << 16 | component(colour.greenValue()) << 8 |
           component(colour.blueValue());
}

void RtfColourTable::append(const StyleColour& colour) {
    entries.push_back(colour);
    // The first entry of a colour is the one every run of it takes.
    indexes.emplace(keyOf(colour), static_cast<int>(entries.size()));
}

int RtfColourTable::entryOf(const StyleColour& colour) const {
    if (palette) {
        // Every colour has an entry here, found without hashing: a log of 24-bit colours asks
        // for a new one with nearly every sequence. The palette entry nearest to a palette
        // colour is the first equal one.
        for (int k = 0; k < palette::BasicColours; ++k) {
            if (colour == entries[static_cast<std::size_t>(k)]) {
                return 1 + k;
            }
        }
        return paletteEntries[palette::nearest(colour)];
    }
    const auto found = indexes.find(keyOf(colour));
    return found != indexes.end() ? found->second : Missing;
}

std::size_t ColourCollector::text(const char* bytes, std::size_t from, std::size_t length) {
    return EscapeStops().next(bytes, from, length);
}

}  // namespace chromasift
