/*
 * Turns the arguments after the program name into an Options value or one error text, and holds
 * the help text, version text, title and thread defaults that go with them. Parsing is driven by a
 * single table: parseCommandLine() finds an option's row, splits off its value as the row demands,
 * and hands both to apply(), which checks the value and stores it. An empty string means success
 * throughout, and the first text that isn't empty ends the parse. A check that depends on two
 * options at once waits until the whole line is read, because options may come in any order.
 */
#include "options.h"

#include <algorithm>
#include <filesystem>

#include "parallelconversion.h"
#include "version.h"

namespace chromasift::cli {
namespace {

// A new option needs an entry here, a row in optionTable and a case in apply(). That switch has no
// default branch, so a compiler that warns about unhandled enumerators can point out a forgotten
// case.
enum class OptionId {
    Output,
    Format,
    Title,
    Font,
    FontSize,
    Encoding,
    Fragment,
    PageSize,
    Screen,
    Lines,
    Css,
    Theme,
    Jobs,
    Help,
    Version
};

// The fields stand in the order an option is read, not packed for size.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct OptionSpec {
    // Stored without the leading dashes, since findLong() receives the name with them already cut
    // off.
    const char* longName;
    OptionId id;
    char shortName;  // '\0' when the option has only a long name
    // Decides how the parser splits the argument: with true a missing value is an error, with
    // false a long option followed by "=" is.
    bool takesValue;
};

// Both lookups take the first row that matches, so long names and short letters must stay unique;
// the order of the rows has no other effect. Help text isn't generated from this table and has to
// be kept in step by hand.
constexpr OptionSpec optionTable[] = {
    {"output", OptionId::Output, 'o', true},
    {"format", OptionId::Format, 'f', true},
    {"title", OptionId::Title, '\0', true},
    {"font", OptionId::Font, '\0', true},
    {"font-size", OptionId::FontSize, '\0', true},
    {"encoding", OptionId::Encoding, '\0', true},
    {"fragment", OptionId::Fragment, '\0', false},
    {"page-size", OptionId::PageSize, '\0', true},
    {"help", OptionId::Help, 'h', false},
    {"version", OptionId::Version, 'V', false},
    {"screen", OptionId::Screen, '\0', false},
    {"screen-lines", OptionId::Lines, '\0', true},
    {"css", OptionId::Css, '\0', true},
    {"theme", OptionId::Theme, '\0', true},
    {"jobs", OptionId::Jobs, 'j', true},
};

// Letter case counts: 'V' is the version, while 'v' finds nothing. The result points into the
// static table, so it stays valid for the whole run.
const OptionSpec* findShort(char name) {
    for (const OptionSpec& spec : optionTable) {
        // Without the first test, a zero character in an argument would match the first row that
        // has no short name.
        if (spec.shortName != '\0' && spec.shortName == name) {
            return &spec;
        }
    }
    return nullptr;
}

// Compares whole names, so an abbreviation such as "--out" is unknown, and "font" can't be taken
// for "font-size".
const OptionSpec* findLong(const std::string& name) {
    for (const OptionSpec& spec : optionTable) {
        if (name == spec.longName) {
            return &spec;
        }
    }
    return nullptr;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Gives the long spelling even when the user typed the short one: -o with an empty value is
// reported as '--output'.
std::string describe(const OptionSpec& spec) {
    return quoted(std::string("--") + spec.longName);
}

std::string listed(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// Changes ASCII letters only and ignores the locale, so the same name matches on every system;
// other bytes pass through untouched.
std::string lowered(std::string text) {
    for (char& character : text) {
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return text;
}

// Rules out signs, spaces and the empty string, all of which std::stoi() would treat in its own
// way or throw on. It doesn't limit the length, so a caller that converts the text must do that
// first.
bool isDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A size is digits with an optional fraction and an optional "pt", from 1 to 1000 points: no
// sign, no exponent, nothing a reader of the number at its start would take differently.
std::optional<std::string> fontSizeValue(const std::string& value) {
    // The size test leaves "pt" alone without a unit; it then fails as a number because it holds
    // no digits.
    const bool hasUnit = value.size() > 2 && value.compare(value.size() - 2, 2, "pt") == 0;
    const std::string number = hasUnit ? value.substr(0, value.size() - 2) : value;
    const std::size_t point = number.find('.');
    // Without a point this is the whole number, since substr() takes npos as "to the end".
    const std::string whole = number.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : number.substr(point + 1);
    // A point needs digits on both sides: "11." and ".5" are both refused.
    if (!isDigits(whole) || (point != std::string::npos && !isDigits(fraction))) {
        return std::nullopt;
    }
    // Leading zeros are dropped so that the length tells the magnitude. For "000" the search finds
    // nothing, min() turns npos into the length, and the significant part is empty.
    const std::size_t firstDigit = std::min(whole.find_first_not_of('0'), whole.size());
    const std::string significant = whole.substr(firstDigit);
    const bool fractionZero = fraction.find_first_not_of('0') == std::string::npos;
    const bool belowOne = significant.empty();
    // The range is checked on the text, so no length of input can overflow a number. Two strings
    // of four digits compare as their values do: "1000.0" passes, "1000.5" fails on its fraction,
    // "1001" fails on the comparison and "10000" on its length. "0.5" has no significant whole
    // digit and counts as below one.
    const bool aboveMaximum = significant.size() > 4 ||
                              (significant.size() == 4 && (significant > "1000" || !fractionZero));
    if (belowOne || aboveMaximum) {
        return std::nullopt;
    }
    // HTML writes the size into CSS, where a number needs its unit.
    return hasUnit ? value : value + "pt";
}

// Sets one option; returns the reason when its value is unusable.
std::string apply(const OptionSpec& spec, const std::string& value, Options& options) {
    // Covers "--title=" as well as an empty argument passed as the value. The cases below rely on
    // it: std::stoul() would throw on an empty string.
    if (spec.takesValue && value.empty()) {
        return "option " + describe(spec) + " needs a value that is not empty";
    }
    switch (spec.id) {
        case OptionId::Output:
            // An empty path stands for standard output, so "-o -" also cancels an output file
            // named earlier on the line.
            options.outputPath = value == "-" ? std::string() : value;
            break;
        case OptionId::Format:
            if (value == "text") {
                options.format = Format::Text;
            } else if (value == "html") {
                options.format = Format::Html;
            } else if (value == "rtf") {
                options.format = Format::Rtf;
            } else if (value == "html32") {
                options.format = Format::Html32;
            } else {
                return "unknown format " + quoted(value) + " (choose text, html, rtf or html32)";
            }
            break;
        case OptionId::Title:
            options.title = value;
            break;
        case OptionId::Font:
            options.font = value;
            break;
        case OptionId::FontSize:
            options.fontSize = fontSizeValue(value);
            if (!options.fontSize) {
                return "font size " + quoted(value) +
                       " is not a number of points from 1 to 1000, such as 10pt or 11.5";
            }
            break;
        case OptionId::Encoding: {
            const auto& names = encodingNames();
            // Only the comparison is in lower case; the spelling the user gave is stored, so code
            // that reads the option must expect "UTF-8" as well as "utf-8".
            if (std::find(names.begin(), names.end(), lowered(value)) == names.end()) {
                return "unknown encoding " + quoted(value) + " (choose " + listed(names) + ")";
            }
            options.encoding = value;
            break;
        }
        case OptionId::Fragment:
            options.fragment = true;
            break;
        case OptionId::PageSize: {
            const auto& names = pageSizeNames();
            // Unlike encodings, page sizes are matched exactly: "a4" is accepted and "A4" isn't.
            if (std::find(names.begin(), names.end(), value) == names.end()) {
                return "unknown page size " + quoted(value) + " (choose " + listed(names) + ")";
            }
            options.pageSize = value;
            break;
        }
        case OptionId::Screen:
            // Keeps a window that --screen-lines has already set, so the two options give the same
            // result in either order: with --screen-lines=1000 before or after --screen, it is
            // 1000.
            options.screenLines =
                options.screenLines > 0 ? options.screenLines : DefaultScreenLines;
            break;
        case OptionId::Lines:
            // The digit and length tests must come first: they keep std::stoul() from throwing on
            // text or on a number too large for it. Five characters are enough for 65536, and
            // leading zeros count towards them, so "00256" is accepted and "000256" isn't.
            if (value.find_first_not_of("0123456789") != std::string::npos || value.size() > 5 ||
                std::stoul(value) < 1 || std::stoul(value) > MaxScreenLines) {
                return "option " + describe(spec) + " takes a number of lines from 1 to " +
                       std::to_string(MaxScreenLines) + ", not " + quoted(value);
            }
            options.screenLines = std::stoul(value);
            break;
        case OptionId::Css:
            if (value != "inline" && value != "classes") {
                return "unknown CSS mode " + quoted(value) + " (choose inline, classes)";
            }
            options.cssClasses = value == "classes";
            break;
        case OptionId::Theme:
            if (value != "light" && value != "dark") {
                return "unknown theme " + quoted(value) + " (choose light, dark)";
            }
            options.darkTheme = value == "dark";
            break;
        // Three digits at most reach std::stoi(), so the value is 999 or less and can't overflow
        // before it is compared with the range.
        case OptionId::Jobs:
            // More threads than this only wait on the reading and writing thread.
            if (!isDigits(value) || value.size() > 3 || std::stoi(value) < 1 ||
                std::stoi(value) > 256) {
                return "number of jobs " + quoted(value) + " is not a number from 1 to 256";
            }
            options.jobs = static_cast<unsigned>(std::stoi(value));
            break;
        case OptionId::Help:
            options.action = Action::ShowHelp;
            break;
        case OptionId::Version:
            options.action = Action::ShowVersion;
            break;
    }
    // Reached by every case that stored its value; the empty text tells the parser to go on.
    return {};
}

// The characters that would end the attribute or the element a value is written into.
std::string breakingCharacters(Format format) {
    switch (format) {
        case Format::Html:
        case Format::Html32:
            return "\"<>&";
        case Format::Rtf:
            return "{}\\";
        // Plain text has no markup to break, so the set stays empty, and a search for any
        // character of an empty set finds nothing.
        case Format::Text:
            break;
    }
    return {};
}

// An option that wasn't given passes, whatever the format. The same value can be fine in one
// format and refused in another: a font called "A&B" fails for html but passes for rtf.
std::string checkWritable(const char* what, const std::optional<std::string>& value,
                          Format format) {
    const std::string forbidden = breakingCharacters(format);
    if (value && value->find_first_of(forbidden) != std::string::npos) {
        return std::string(what) + " " + quoted(*value) +
               " would break the document: it must not hold any of " + forbidden;
    }
    return {};
}

// The font name is the one value the generators write verbatim into the document frame that
// has no fixed form: sizes and encodings are checked against theirs as they are read.
std::string checkDocumentValues(const Options& options) {
    return checkWritable("font name", options.font, options.format);
}

}  // namespace

// On an error the options read so far stay in the result, so a caller must look at the error
// before using them. A repeated option that stores a value overwrites the earlier one: "-f rtf -f
// html" gives html.
ParseResult parseCommandLine(const std::vector<std::string>& arguments) {
    ParseResult result;
    Options& options = result.options;
    std::vector<std::string> files;
    bool optionsEnded = false;

    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const bool hasNext = index + 1 < arguments.size();

        // Arguments shorter than two characters end here as well, which keeps the look at the
        // second character further down within range.
        if (optionsEnded || argument == "-" || argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
            continue;
        }
        // Tested before the long options, where it would be looked up as an option with an empty
        // name and reported as unknown.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        std::string problem;
        if (argument[1] == '-') {
            const std::size_t equals = argument.find('=');
            // Only the first "=" separates, so "--title=a=b" gives the title "a=b". For
            // "--font-size=12pt" it stands at index 11, and the 9 characters from index 2 are the
            // name.
            const std::string name =
                argument.substr(2, equals == std::string::npos ? equals : equals - 2);
            const OptionSpec* spec = findLong(name);
            if (spec == nullptr) {
                result.error = "unknown option " + quoted("--" + name);
                return result;
            }
            std::string value;
            if (equals != std::string::npos) {
                if (!spec->takesValue) {
                    result.error = "option " + describe(*spec) + " takes no value";
                    return result;
                }
                value = argument.substr(equals + 1);
            } else if (spec->takesValue) {
                if (!hasNext) {
                    result.error = "option " + describe(*spec) + " needs a value";
                    return result;
                }
                // The next argument is taken whatever it looks like: "--title --fragment" sets the
                // title to "--fragment" and doesn't turn on fragment mode. Advancing the index
                // keeps it from being read again as an option or a file.
                value = arguments[++index];
            }
            problem = apply(*spec, value, options);
        } else {
            // A cluster of short options; one that takes a value consumes the rest of the cluster.
            for (std::size_t at = 1; at < argument.size() && problem.empty(); ++at) {
                const OptionSpec* spec = findShort(argument[at]);
                if (spec == nullptr) {
                    result.error = "unknown option " + quoted(std::string("-") + argument[at]);
                    return result;
                }
                std::string value;
                if (spec->takesValue) {
                    if (at + 1 < argument.size()) {
                        // An equals sign isn't a separator here: "-fhtml" gives "html", but
                        // "-f=html" gives "=html", which is refused as a format.
                        value = argument.substr(at + 1);
                    } else if (hasNext) {
                        value = arguments[++index];
                    } else {
                        result.error = "option " + quoted(std::string("-") + spec->shortName) +
                                       " needs a value";
                        return result;
                    }
                    // Ends the cluster, since its remaining characters were the value and mustn't
                    // be looked up as options.
                    at = argument.size();
                }
                problem = apply(*spec, value, options);
                // Checked after each letter, so in "-hx" the help wins before the unknown x is
                // looked at.
                if (options.action != Action::Convert) {
                    return result;
                }
            }
        }
        if (!problem.empty()) {
            result.error = problem;
            return result;
        }
        // Help and version stop the parse and skip the checks below. Whichever comes first
        // decides: "--help --bogus" shows the help, "--bogus --help" reports the unknown option.
        if (options.action != Action::Convert) {
            return result;
        }
    }

    if (files.size() > 1) {
        result.error = "only one input file can be given, not " + std::to_string(files.size());
        return result;
    }
    // A lone "-" leaves the path empty, which stands for standard input, even after "--"; a file
    // of that name has to be given as "./-".
    if (!files.empty() && files.front() != "-") {
        options.inputPath = files.front();
    }
    // Done last because the format may follow the font on the command line, and only the final
    // format tells which characters are forbidden.
    result.error = checkDocumentValues(options);
    return result;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The help text repeats these names by hand.
const std::vector<std::string>& pageSizeNames() {
    static const std::vector<std::string> names = {"a3", "a4", "a5",     "b4",
                                                   "b5", "b6", "letter", "legal"};
    return names;
}

// Entries must be in lower case, because apply() lowers the user's text before searching; an entry
// with a capital could never be matched.
const std::vector<std::string>& encodingNames() {
    static const std::vector<std::string> names = {
        "none",         "utf-8",        "us-ascii",     "iso-8859-1",   "iso-8859-2",
        "iso-8859-3",   "iso-8859-4",   "iso-8859-5",   "iso-8859-6",   "iso-8859-7",
        "iso-8859-8",   "iso-8859-9",   "iso-8859-10",  "iso-8859-13",  "iso-8859-14",
        "iso-8859-15",  "iso-8859-16",  "windows-1250", "windows-1251", "windows-1252",
        "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257",
        "windows-1258", "koi8-r",       "koi8-u",       "shift_jis",    "euc-jp",
        "iso-2022-jp",  "euc-kr",       "gb2312",       "gbk",          "gb18030",
        "big5"};
    return names;
}

std::string defaultTitle(const std::string& inputPath) {
    if (inputPath.empty()) {
        return "stdin";
    }
    const std::string name = std::filesystem::path(inputPath).filename().string();
    // A path that ends in a separator has no file name: "logs/" is its own title, while
    // "logs/build.log" gives "build.log".
    return name.empty() ? inputPath : name;
}

std::string usageText() {
    // The raw literal ends at the first closing parenthesis followed directly by a double quote,
    // so that pair can't appear in the text. Limits and defaults are written out here and must
    // follow the code, such as 256 for DefaultScreenLines and the range of jobs in apply().
    return R"(Usage: chromasift [OPTION]... [FILE]
Converts terminal output coloured with escape sequences (ECMA-48 SGR, ESC [ ... m) in FILE,
or standard input when FILE is absent or "-", to plain text, HTML or RTF.

  -o, --output=FILE     write FILE instead of standard output; an existing regular FILE
                        is replaced only by a complete conversion (written beside it,
                        then renamed: atomic). A device, a pipe or /dev/stdout is written
                        in place, and so, not atomically, is a FILE in a folder where no
                        file can be created; a read-only FILE is refused
                          chromasift -o build.txt build.log
  -f, --format=FORMAT   text (the default: every escape sequence removed), html, rtf
                        or html32
                          make 2>&1 | chromasift -f html -o build.html
      --title=TEXT      document title (default: the input's file name, "stdin")
                          chromasift -f html --title="Nightly build" build.log
      --font=NAME       font of the document (default: Courier New)
                          chromasift -f rtf --font="DejaVu Sans Mono" build.log
      --font-size=SIZE  font size in points, 1 to 1000, "pt" optional (default: 10pt)
                          chromasift -f html --font-size=12pt build.log
      --encoding=NAME   character set of the input (default: utf-8): HTML declares
                        it, RTF writes UTF-8 characters as Unicode; "none" for neither.
                        Any letter case of: utf-8, us-ascii, iso-8859-1 to -10, -13 to -16,
                        windows-1250 to -1258, koi8-r, koi8-u, shift_jis, euc-jp,
                        iso-2022-jp, euc-kr, gb2312, gbk, gb18030, big5
                          chromasift -f html --encoding=iso-8859-1 old.log
      --fragment        write the body only, without the HTML document around it
                          chromasift -f html --fragment build.log >part.html
      --page-size=NAME  RTF page: a3, a4 (the default), a5, b4, b5, b6, letter, legal
                          chromasift -f rtf --page-size=letter -o build.rtf build.log
      --screen          what the terminal finally showed: carriage returns, backspaces,
                        erasures, cursor moves and inserted or deleted characters and
                        lines applied, so a progress bar leaves its last frame only, and
                        a full-screen program's alternate screen gone once it is left;
                        works with every format
                          docker pull debian 2>&1 | chromasift --screen -f html -o pull.html
      --screen-lines=N  with --screen, lines above the cursor a redraw may still reach
                        (default: 256); implies --screen
                          chromasift --screen-lines=1000 -o ci.txt ci.log
      --css=MODE        HTML styles: inline (the default) on every span, or classes
                        that one style block in the head defines (smaller pages)
                          chromasift -f html --css=classes -o build.html build.log
      --theme=THEME     the default colours of HTML, HTML 3.2 and RTF: light (the
                        default), black on white, or dark, light grey on a near-black
                        page; colours the input chose stay exact in both
                          chromasift -f html --theme=dark -o build.html build.log
  -j, --jobs=N          convert on N threads, 1 to 256: the input is cut into blocks at
                        line starts, converted side by side and written in order; the
                        output is the same as with one thread (--screen converts on one).
                        Default: one thread per core it may run on, at most 8, for a
                        regular file of 16 MiB or more (also as standard input, < FILE),
                        else (and on Windows) 1; -j 1 forces one thread
                          chromasift -j 8 -f html -o big.html big.log
  -h, --help            show this help and exit
                          chromasift --help
  -V, --version         show the version and exit
                          chromasift --version

Exit status: 0 on success, 1 when reading or writing failed, 2 for a usage error.
Documentation: )" +
           std::string(DocumentationAddress) + "\n";
}

unsigned defaultJobs(std::optional<std::uint64_t> regularFileBytes, unsigned cores) {
    // Tests whether a size is present, not whether it is zero: an empty regular file still goes to
    // defaultThreads(), while input without a known size gets one thread whatever the number of
    // cores.
    return regularFileBytes ? defaultThreads(*regularFileBytes, cores) : 1;
}

std::string versionText() {
    return std::string("chromasift ") + CoreVersion + "\n";
}

}  // namespace chromasift::cli
