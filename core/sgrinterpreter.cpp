// The SGR codes as a table of named cases, and the extended colours of codes 38 and 48 in both
// notations (';' separated and ITU T.416 ':' sub-parameters).
#include "sgrinterpreter.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "palette.h"
#include "stringtools.h"

namespace chromasift {

namespace {

// The codes of ECMA-48 8.3.117 this system draws.
enum SgrCode : int {
    Reset = 0,
    Bold = 1,
    Faint = 2,
    Italic = 3,
    Underline = 4,
    SlowBlink = 5,
    RapidBlink = 6,
    NegativeImage = 7,
    Concealed = 8,
    CrossedOut = 9,
    DoubleUnderline = 21,  // drawn as a single underline
    NormalIntensity = 22,  // neither bold nor faint
    NotItalic = 23,
    NotUnderlined = 24,
    Steady = 25,
    PositiveImage = 27,
    Revealed = 28,
    NotCrossedOut = 29,
    ForegroundFirst = 30,  // to 37: the eight basic colours
    ForegroundExtended = 38,
    ForegroundDefault = 39,
    BackgroundFirst = 40,  // to 47
    BackgroundExtended = 48,
    BackgroundDefault = 49,
    Overlined = 53,
    NotOverlined = 55,
    BrightForegroundFirst = 90,   // to 97: palette entries 8-15
    BrightBackgroundFirst = 100,  // to 107
};

constexpr int BrightColours = 8;
// The colour-id of a palette, bright or direct colour.
constexpr int ExtendedColourId = 8;

// The colour-id a code leaves: 0-7 for a basic colour, 8 for an extended one, 9 for the
// default; the RTF colour table is indexed by it.
constexpr bool isForegroundCode(int code) {
    return code >= ForegroundFirst && code <= ForegroundDefault;
}
constexpr bool isBackgroundCode(int code) {
    return code >= BackgroundFirst && code <= BackgroundDefault;
}
constexpr bool isBrightForeground(int code) {
    return code >= BrightForegroundFirst && code < BrightForegroundFirst + BrightColours;
}
constexpr bool isBrightBackground(int code) {
    return code >= BrightBackgroundFirst && code < BrightBackgroundFirst + BrightColours;
}

// The selectors after 38 and 48.
constexpr std::string_view PaletteMode = "5";
constexpr std::string_view DirectMode = "2";
// The underline styles of "4:x": 0 none, 1 to 5 single, double, curly, dotted, dashed.
constexpr std::string_view NoUnderline = "0";

// StringTools::str2num with dec, without building a string for the usual plain digits.
void readDecimal(int& value, std::string_view text) {
    if (!StringTools::detail::readPlainInt(value, text, false)) {
        StringTools::str2num(value, std::string(text), std::dec);
    }
}

// The fields StringTools::splitString gives for ';', one at a time as views into the text:
// empty fields are dropped, except a trailing one. Walking them keeps memory flat for a
// sequence of millions of parameters.
class ParameterFields {
public:
    explicit ParameterFields(std::string_view parameters)
        : text(parameters), finished(parameters.empty()) {}

    bool next(std::string_view& field) {
        while (!finished) {
            // The digits are counted on the way to the delimiter: a second loop over the field
            // to read its number would mispredict its end a second time.
            const std::size_t start = position;
            unsigned number = 0;
            bool digits = true;
            std::size_t end = start;
            for (; end < text.size() && text[end] != ';'; ++end) {
                const unsigned digit = static_cast<unsigned char>(text[end]) - unsigned{'0'};
                digits = digits && digit <= 9;
                number = number * 10 + digit;
            }
            finished = end == text.size();
            position = end + 1;
            if (finished || end > start) {
                field = text.substr(start, end - start);
                // What readDecimal() reads without a stream: one to nine plain digits.
                plainNumber = digits && end > start && end - start <= 9;
                fieldNumber = plainNumber ? static_cast<int>(number) : 0;
                return true;
            }
        }
        return false;
    }

    // The field next() gave last, read as readDecimal() reads it.
    void readDecimal(int& value, std::string_view field) const {
        if (plainNumber) {
            value = fieldNumber;
        } else {
            chromasift::readDecimal(value, field);
        }
    }

private:
    std::string_view text;
    std::size_t position = 0;
    bool finished;
    bool plainNumber = false;
    int fieldNumber = 0;
};

// The ':' fields of one parameter, every empty field kept ("38:2::1:2:3" has an empty
// colour-space field), read once into views; only the first MaxFields matter.
class SubParameters {
public:
    static constexpr std::size_t MaxFields = 6;  // 38:2:CS:R:G:B

    explicit SubParameters(std::string_view parameter) {
        std::size_t start = 0;
        for (; count < MaxFields; ++count) {
            const std::size_t colon = parameter.find(':', start);
            fields[count] = parameter.substr(
                start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
            if (colon == std::string_view::npos) {
                ++count;
                return;
            }
            start = colon + 1;
        }
    }

    // The number of fields, MaxFields at most.
    std::size_t size() const { return count; }
    std::string_view operator[](std::size_t k) const { return fields[k]; }

private:
    std::string_view fields[MaxFields];
    std::size_t count = 0;
};

// A sub-parameter of 4 chooses the underline's style: "4:0" is none, any other draws one.
bool endsUnderline(std::string_view parameter) {
    if (parameter.size() <= 1) {
        return false;
    }
    const SubParameters sub(parameter);
    return sub.size() >= 2 && sub[1] == NoUnderline;
}

class Interpreter {
public:
    explicit Interpreter(ElementStyle& target) : style(target) {}

    void apply(std::string_view parameters) {
        // ECMA-48 8.3.117: an empty list means the default, 0.
        ParameterFields fields(parameters.empty() ? std::string_view("0") : parameters);
        std::string_view parameter;
        int code = Reset;
        while (fields.next(parameter)) {
            fields.readDecimal(code, parameter);
            applyCode(code, parameter, fields);
            if (isForegroundCode(code)) {
                setColourId(true, code - ForegroundFirst);
            } else if (isBackgroundCode(code)) {
                setColourId(false, code - BackgroundFirst);
            }
        }
    }

private:
    void applyCode(int code, std::string_view parameter, ParameterFields& fields) {
        style.setReset(false);
        switch (code) {
            case Reset:
                style.setReset(true);
                break;
            case Bold:
                style.setBold(true);
                break;
            case Faint:
                style.setFaint(true);
                break;
            case CrossedOut:
                style.setCrossedOut(true);
                break;
            case NotCrossedOut:
                style.setCrossedOut(false);
                break;
            case Overlined:
                style.setOverline(true);
                break;
            case NotOverlined:
                style.setOverline(false);
                break;
            case Italic:
                style.setItalic(true);
                break;
            case Underline:
                style.setUnderline(!endsUnderline(parameter));
                break;
            case DoubleUnderline:
                style.setUnderline(true);
                break;
            case SlowBlink:
            case RapidBlink:
                style.setBlink(true);
                break;
            case NegativeImage:
                style.imageMode(true);
                break;
            case Concealed:
                style.setConceal(true);
                break;
            case NormalIntensity:
                style.setBold(false);
                style.setFaint(false);
                break;
            case NotItalic:
                style.setItalic(false);
                break;
            case NotUnderlined:
                style.setUnderline(false);
                break;
            case Steady:
                style.setBlink(false);
                break;
            case PositiveImage:
                style.imageMode(false);
                break;
            case Revealed:
                style.setConceal(false);
                break;
            case ForegroundExtended:
            case BackgroundExtended:
                selectExtendedColour(code == ForegroundExtended, parameter, fields);
                break;
            case ForegroundDefault:
                setColour(true, palette::defaultForeground());
                setDefault(true);
                break;
            case BackgroundDefault:
                setColour(false, palette::defaultBackground());
                setDefault(false);
                break;
            default:
                if (code >= ForegroundFirst && code < ForegroundExtended) {
                    setColour(true, palette::basic(code - ForegroundFirst));
                } else if (code >= BackgroundFirst && code < BackgroundExtended) {
                    setColour(false, palette::basic(code - BackgroundFirst));
                } else if (isBrightForeground(code) || isBrightBackground(code)) {
                    const bool foreground = isBrightForeground(code);
                    const int first = foreground ? BrightForegroundFirst : BrightBackgroundFirst;
                    setColour(foreground, palette::xterm(static_cast<unsigned char>(BrightColours +
                                                                                    code - first)));
                    setColourId(foreground, ExtendedColourId);
                }
                break;
        }
    }

    // While the negative image is on the colours shown are swapped, so a foreground code sets the
    // background shown and a background code the foreground, as terminals draw it.
    bool showsAsForeground(bool foreground) const { return foreground != style.isNegativeImage(); }

    void setColour(bool foreground, const StyleColour& colour) {
        if (showsAsForeground(foreground)) {
            style.setFgColour(colour);
        } else {
            style.setBgColour(colour);
        }
    }

    // After setColour(): the colour is the terminal's default one, not one a code chose.
    void setDefault(bool foreground) {
        if (showsAsForeground(foreground)) {
            style.setDefaultFg(true);
        } else {
            style.setDefaultBg(true);
        }
    }

    void setColourId(bool foreground, int id) {
        if (showsAsForeground(foreground)) {
            style.setFgColourID(id);
        } else {
            style.setBgColourID(id);
        }
    }

    void selectPalette(bool foreground) {
        setColour(foreground, palette::xterm(static_cast<unsigned char>(paletteIndex & 0xff)));
    }

    // Unreadable components count as 0, anything else is clamped to 0-255.
    void selectDirect(bool foreground, const int (&components)[3]) {
        const auto component = [](int value) {
            return static_cast<unsigned char>(std::clamp(value, 0, 255));
        };
        setColour(foreground, StyleColour(component(components[0]), component(components[1]),
                                          component(components[2])));
    }

    // Codes 38 and 48: takes the colour's parameters that follow the code from `fields`.
    void selectExtendedColour(bool foreground, std::string_view code, ParameterFields& fields) {
        int components[3] = {0, 0, 0};
        // ITU T.416 form with sub-parameters in one parameter: 38:5:N, 38:2:R:G:B, 38:2:CS:R:G:B.
        const SubParameters sub(code);
        if (sub.size() > 1) {
            if (sub.size() >= 3 && sub[1] == PaletteMode) {
                readDecimal(paletteIndex, sub[2]);
                selectPalette(foreground);
            } else if (sub[1] == DirectMode) {
                const std::size_t first = sub.size() >= 6 ? 3 : 2;
                if (sub.size() >= first + 3) {
                    for (std::size_t k = 0; k < 3; ++k) {
                        readDecimal(components[k], sub[first + k]);
                    }
                    selectDirect(foreground, components);
                }
            }
            return;
        }

        std::string_view mode;
        if (!fields.next(mode)) {
            return;
        }
        std::string_view selection;
        if (mode == PaletteMode) {
            if (fields.next(selection)) {
                fields.readDecimal(paletteIndex, selection);
                selectPalette(foreground);
            }
        } else if (mode == DirectMode) {
            // Fewer than three components left: those are consumed, and no colour is set.
            std::size_t read = 0;
            while (read < 3 && fields.next(selection)) {
                fields.readDecimal(components[read++], selection);
            }
            if (read == 3) {
                selectDirect(foreground, components);
            }
        }
    }

    ElementStyle& style;
    // The palette index read last, or 0: an unreadable index keeps the one before.
    int paletteIndex = 0;
};

}  // namespace

void interpretSgr(ElementStyle& style, std::string_view parameters) {
    Interpreter(style).apply(parameters);
}

}  // namespace chromasift
