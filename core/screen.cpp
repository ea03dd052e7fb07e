// The screen's cells and cursor: UTF-8 columns through utf8proc's widths, wide characters cut
// by overwriting, erasures, and the lines written as runs of equal style once they leave.
#include "screen.h"

#include "sgrinterpreter.h"

#include <utf8proc.h>

#include <algorithm>

namespace chromasift {

namespace {

constexpr unsigned char BS = 0x08;
constexpr unsigned char HT = 0x09;
constexpr unsigned char LF = 0x0a;
constexpr unsigned char VT = 0x0b;
constexpr unsigned char FF = 0x0c;
constexpr unsigned char CR = 0x0d;

// Styles new since the palette was last compacted that it keeps before compacting again.
constexpr std::size_t PaletteSlack = 4096;

// The well-formed UTF-8 character at text[at] (the Unicode standard's table of byte sequences):
// its code point and length, or length 0 when the bytes are not one.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
};
Decoded decodeUtf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    char32_t value = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        value = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        value = lead & 0x0fu;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        value = lead & 0x07u;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return {0, 0};
    }
    if (text.size() - at < length) {
        return {0, 0};
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf)) {
            return {0, 0};
        }
        value = (value << 6) | (next & 0x3fu);
    }
    return {value, length};
}

// Writes `c` as UTF-8 at `to`; returns the end.
char* writeUtf8(char* to, char32_t c) {
    if (c < 0x80) {
        *to++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *to++ = static_cast<char>(0xc0 | (c >> 6));
        *to++ = static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        *to++ = static_cast<char>(0xe0 | (c >> 12));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        *to++ = static_cast<char>(0x80 | (c & 0x3f));
    } else {
        *to++ = static_cast<char>(0xf0 | (c >> 18));
        *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        *to++ = static_cast<char>(0x80 | (c & 0x3f));
    }
    return to;
}

void appendUtf8(std::string& text, char32_t c) {
    char bytes[4];
    text.append(bytes, static_cast<std::size_t>(writeUtf8(bytes, c) - bytes));
}

// Parameter `index` of a control sequence (ECMA-48 5.4.2: fields separated by ';', each a
// decimal number; an empty or missing field, or 0, takes `fallback`). Only the leading digits
// count, and the value saturates far above any column or line the screen keeps.
std::uint64_t parameter(std::string_view parameters, std::size_t index, std::uint64_t fallback) {
    std::size_t at = 0;
    for (; index > 0; --index) {
        at = parameters.find(';', at);
        if (at == std::string_view::npos) {
            return fallback;
        }
        ++at;
    }
    std::uint64_t value = 0;
    for (; at < parameters.size() && parameters[at] >= '0' && parameters[at] <= '9'; ++at) {
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(parameters[at] - '0'),
                                        std::uint64_t{1} << 32);
    }
    return value == 0 ? fallback : value;
}

}  // namespace

Screen::Screen(ScreenSink& target, std::size_t lines, bool countsUtf8, const ElementStyle& blank,
               bool keepsBytes)
    : sink(target),
      utf8(countsUtf8),
      keeps(keepsBytes),
      maxRow(std::clamp<std::size_t>(lines, 1, MaxLines)),
      window(maxRow + 1),
      order(maxRow + 1),
      palette{blank},
      paletteLimit(PaletteSlack),
      transitions(TransitionSlots) {
    paletteIds.emplace(blank, 0);
    for (std::uint32_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
}

void Screen::setStyle(const ElementStyle& style) {
    if (style == palette[cursor.style]) {
        return;
    }
    const auto found = paletteIds.find(style);
    if (found != paletteIds.end()) {
        cursor.style = found->second;
        return;
    }
    if (palette.size() >= paletteLimit) {
        compactPalette();
    }
    cursor.style = static_cast<std::uint32_t>(palette.size());
    palette.push_back(style);
    paletteIds.emplace(style, cursor.style);
}

void Screen::selectGraphicRendition(std::string_view parameters) {
    if (!parameters.empty() && parameters[0] >= 0x3c) {
        return;  // "<", "=", ">", "?": private sequences, never SGR
    }
    const bool remembers = parameters.size() <= Transition::MaxParameters;
    std::uint32_t hash = cursor.style * 0x9e3779b1u;
    if (remembers) {
        for (const char c : parameters) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193u;  // FNV-1a
        }
        const Transition& known = transitions[(hash >> 16) % TransitionSlots];
        if (known.from == cursor.style && known.length == parameters.size() &&
            std::equal(parameters.begin(), parameters.end(), known.parameters)) {
            cursor.style = known.to;
            return;
        }
    }
    const std::uint32_t from = cursor.style;
    const std::size_t compactedBefore = compactions;
    ElementStyle next = palette[from];
    interpretSgr(next, parameters);
    setStyle(next);
    if (remembers && compactions == compactedBefore) {
        Transition& slot = transitions[(hash >> 16) % TransitionSlots];
        slot.from = from;
        slot.to = cursor.style;
        slot.length = static_cast<std::uint8_t>(parameters.size());
        std::copy(parameters.begin(), parameters.end(), slot.parameters);
    }
}

void Screen::compactPalette() {
    std::vector<std::uint32_t> renumbered(palette.size(), ~std::uint32_t{0});
    std::vector<ElementStyle> kept;
    const auto keep = [&](std::uint32_t& id) {
        if (renumbered[id] == ~std::uint32_t{0}) {
            renumbered[id] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(palette[id]);
        }
        id = renumbered[id];
    };
    std::uint32_t blank = 0;
    keep(blank);
    std::size_t cells = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        for (Cell& cell : line(row).cells) {
            keep(cell.style);
        }
        for (Run& run : line(row).runs) {
            keep(run.style);
        }
        cells += line(row).columns();
    }
    for (Line& hiddenLine : hidden.window) {
        for (Cell& cell : hiddenLine.cells) {
            keep(cell.style);
        }
        for (Run& run : hiddenLine.runs) {
            keep(run.style);
        }
    }
    keep(cursor.style);
    keep(saved.style);
    keep(hidden.saved.style);
    palette = std::move(kept);
    paletteIds.clear();
    for (std::uint32_t id = 0; id < palette.size(); ++id) {
        paletteIds.emplace(palette[id], id);
    }
    // Compacting costs a pass over the window's cells: at least an eighth of that many new
    // styles, each brought by a sequence of its own, come before the next pass.
    paletteLimit = palette.size() + std::max(PaletteSlack, cells / 8);
    // The styles' numbers changed: what was remembered by number is gone.
    ++compactions;
    std::fill(transitions.begin(), transitions.end(), Transition());
    sink.keysRenumbered();
}

void Screen::print(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, nearly all of a log, are written in one go without decoding.
        std::size_t ascii = i;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) {
            ++ascii;
        }
        if (ascii > i) {
            printAscii(text.substr(i, ascii - i));
            i = ascii;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        const Decoded decoded = utf8 ? decodeUtf8(text, i) : Decoded{0, 0};
        if (decoded.length == 0) {
            put(RawByte | byte, 1);
            ++i;
            continue;
        }
        i += decoded.length;
        const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(decoded.codePoint));
        if (width <= 0) {
            putMark(decoded.codePoint);
        } else {
            put(decoded.codePoint, width >= 2 ? 2 : 1);
        }
    }
}

std::vector<Screen::Cell>& Screen::overwrite(std::uint32_t from, std::uint32_t to) {
    Line& target = cursorLine();
    toCells(target);
    std::vector<Cell>& cells = target.cells;
    if (cells.size() < to) {
        cells.resize(to);  // value-initialised cells are blanks
    }
    // A wide character whose other half is overwritten leaves a blank.
    if (cells[from].character == WideTail && from > 0) {
        cells[from - 1] = Cell{Blank, 0};
    }
    if (to < cells.size() && cells[to].character == WideTail) {
        cells[to] = Cell{Blank, 0};
    }
    if (!target.marks.empty()) {
        for (std::uint32_t c = from; c < to; ++c) {
            if (cells[c].character & Marked && cells[c].character != WideTail) {
                target.marks.erase(c);
            }
        }
    }
    return cells;
}

void Screen::printAscii(std::string_view text) {
    // Past the widest line kept nothing is written, as at a right margin without wrapping.
    const auto count =
        static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), MaxColumns - cursor.column));
    if (count == 0) {
        return;
    }
    const std::uint32_t column = cursor.column;
    Line& target = cursorLine();
    if (!target.inCells && keeps) {
        // Text that reaches the end of a line of bytes replaces all it covers, and there is no
        // wide character or mark in it to cut: the line can stay bytes.
        if (column < target.bytes.size() && column + count < target.bytes.size()) {
            overwriteBytes(target, column, text.substr(0, count), cursor.style);
            cursor.column = column + count;
            return;
        }
        if (column < target.bytes.size()) {
            truncateBytes(target, column);
        } else if (column > target.bytes.size()) {
            appendBytes(target, nullptr, column - target.bytes.size(), true, 0);
        }
        if (column == target.bytes.size()) {
            appendBytes(target, text.data(), count, false, cursor.style);
            cursor.column = column + count;
            return;
        }
    }
    toCells(target);
    std::vector<Cell>& cells = target.cells;
    if (column == cells.size()) {
        // Appending, as most text is: no cell to overwrite, no wide character to cut.
        cells.resize(column + count);
    } else {
        overwrite(column, column + count);
    }
    // One simple loop over both arrays, which the compiler widens to many cells a step.
    Cell* const to = cells.data() + column;
    const std::uint32_t style = cursor.style;
    for (std::uint32_t k = 0; k < count; ++k) {
        to[k] = Cell{static_cast<unsigned char>(text[k]), style};
    }
    cursor.column = column + count;
}

void Screen::put(char32_t character, unsigned width) {
    const std::uint32_t column = cursor.column;
    if (column + width > MaxColumns) {
        return;
    }
    std::vector<Cell>& cells = overwrite(column, column + width);
    cells[column] = Cell{character, cursor.style};
    if (width == 2) {
        cells[column + 1] = Cell{WideTail, cursor.style};
    }
    cursor.column = column + width;
}

void Screen::putMark(char32_t mark) {
    Line& target = cursorLine();
    toCells(target);
    std::uint32_t column = cursor.column;
    if (column > 0 && column <= target.cells.size() &&
        target.cells[column - 1].character == WideTail) {
        --column;
    }
    if (column == 0 || column > target.cells.size()) {
        return;  // nothing to combine with
    }
    Cell& base = target.cells[column - 1];
    if (base.character == Blank || base.character & RawByte) {
        return;
    }
    std::string& marks = target.marks[column - 1];
    if (marks.size() < MaxMarkBytes) {
        appendUtf8(marks, mark);
        base.character |= Marked;
    }
}

void Screen::erase(Line& target, std::uint32_t from, std::uint32_t to) {
    if (from >= target.columns()) {
        return;
    }
    if (!target.inCells && to >= target.bytes.size()) {
        truncateBytes(target, from);  // as the cells' tail would be: nothing wide to cut
        return;
    }
    toCells(target);
    std::vector<Cell>& cells = target.cells;
    to = std::min<std::uint32_t>(to, static_cast<std::uint32_t>(cells.size()));
    if (from >= to) {
        return;
    }
    if (from > 0 && cells[from].character == WideTail) {
        cells[from - 1] = Cell{Blank, 0};
    }
    if (to < cells.size() && cells[to].character == WideTail) {
        cells[to] = Cell{Blank, 0};
    }
    if (!target.marks.empty()) {
        for (std::uint32_t c = from; c < to; ++c) {
            target.marks.erase(c);
        }
    }
    if (to == cells.size()) {
        cells.resize(from);
    } else {
        std::fill(cells.begin() + from, cells.begin() + to, Cell{Blank, 0});
    }
}

void Screen::clear(Line& target) {
    target.inCells = false;
    target.hasBlanks = false;
    target.bytes.clear();
    target.runs.clear();
    target.cells.clear();
    target.marks.clear();
}

void Screen::toCells(Line& target) {
    if (target.inCells) {
        return;
    }
    target.cells.resize(target.bytes.size());
    std::uint32_t c = 0;
    for (const Run& run : target.runs) {
        for (; c < run.end; ++c) {
            // A NUL is a blank never written: character Blank, style 0, as cells have it.
            target.cells[c] = Cell{static_cast<unsigned char>(target.bytes[c]), run.style};
        }
    }
    target.bytes.clear();
    target.runs.clear();
    target.hasBlanks = false;
    target.inCells = true;
}

void Screen::appendBytes(Line& target, const char* text, std::size_t count, bool blanks,
                         std::uint32_t style) {
    if (blanks) {
        target.bytes.append(count, '\0');
        target.hasBlanks = true;
    } else {
        target.bytes.append(text, count);
    }
    const auto end = static_cast<std::uint32_t>(target.bytes.size());
    if (!target.runs.empty() && target.runs.back().style == style) {
        target.runs.back().end = end;
    } else {
        target.runs.push_back(Run{end, style});
    }
}

void Screen::overwriteBytes(Line& target, std::size_t column, std::string_view text,
                            std::uint32_t style) {
    target.bytes.replace(column, text.size(), text);
    const auto from = static_cast<std::uint32_t>(column);
    const auto stop = static_cast<std::uint32_t>(column + text.size());
    spareRuns.clear();
    const auto push = [this](std::uint32_t end, std::uint32_t runStyle) {
        if (!spareRuns.empty() && spareRuns.back().style == runStyle) {
            spareRuns.back().end = end;
        } else {
            spareRuns.push_back(Run{end, runStyle});
        }
    };
    // The runs before the text, the text's, and those after it, cut where the text is.
    std::uint32_t start = 0;
    bool placed = false;
    for (const Run& run : target.runs) {
        if (run.end <= from) {
            push(run.end, run.style);
        } else {
            if (start < from) {
                push(from, run.style);
            }
            if (!placed) {
                push(stop, style);
                placed = true;
            }
            if (run.end > stop) {
                push(run.end, run.style);
            }
        }
        start = run.end;
    }
    target.runs.swap(spareRuns);
}

void Screen::truncateBytes(Line& target, std::size_t columns) {
    target.bytes.resize(columns);
    if (columns == 0) {
        target.runs.clear();
        target.hasBlanks = false;
        return;
    }
    while (!target.runs.empty() && target.runs.back().end > columns) {
        if (target.runs.size() == 1 || target.runs[target.runs.size() - 2].end < columns) {
            target.runs.back().end = static_cast<std::uint32_t>(columns);
            break;
        }
        target.runs.pop_back();
    }
}

void Screen::control(unsigned char c) {
    switch (c) {
        case CR:
            cursor.column = 0;
            break;
        case BS:
            cursor.column -= cursor.column > 0 ? 1 : 0;
            break;
        case HT:
            cursor.column = std::min<std::uint32_t>((cursor.column / 8 + 1) * 8, MaxColumns);
            break;
        case LF:
        case VT:
        case FF:
            lineFeed();
            break;
        default:
            break;
    }
}

void Screen::lineFeed() {
    // Logs are written through a terminal's onlcr: a line feed also returns the carriage.
    cursor.column = 0;
    fedRows = std::max(fedRows, cursor.row + 1);
    if (cursor.row < maxRow) {
        moveToRow(cursor.row + 1);
        return;
    }
    scrollUp();
    clear(line(maxRow));
    rows = maxRow + 1;
}

void Screen::moveToRow(std::size_t row) {
    cursor.row = std::min(row, maxRow);
    while (rows <= cursor.row) {
        clear(line(rows));
        ++rows;
    }
}

void Screen::moveToColumn(std::uint64_t column) {
    cursor.column = static_cast<std::uint32_t>(std::min<std::uint64_t>(column, MaxColumns - 1));
}

void Screen::scrollUp() {
    if (!alternate) {
        writeLine(line(0));
        saved.row -= saved.row > 0 ? 1 : 0;
    }
    clear(line(0));
    top = place(1);
    fedRows -= fedRows > 0 ? 1 : 0;
}

void Screen::controlSequence(std::string_view parameters, unsigned char final) {
    if (!parameters.empty() && parameters[0] >= 0x3c) {
        // "<", "=", ">", "?": private sequences; of these only DECSET and DECRST change what
        // is shown.
        if (parameters[0] == '?' && (final == 'h' || final == 'l')) {
            setPrivateModes(parameters.substr(1), final == 'h');
        }
        return;
    }
    const std::uint64_t count = parameter(parameters, 0, 1);
    // The count as rows, at least 1: more than the window holds moves as far.
    const auto rowCount = static_cast<std::size_t>(std::min<std::uint64_t>(count, maxRow + 1));
    switch (final) {
        case 'A':
            moveToRow(cursor.row - std::min(rowCount, cursor.row));
            break;
        case 'B':
            moveToRow(cursor.row + rowCount);
            break;
        case 'C':
            moveToColumn(cursor.column + count);
            break;
        case 'D':
            cursor.column -=
                static_cast<std::uint32_t>(std::min<std::uint64_t>(count, cursor.column));
            break;
        case 'E':
            moveToRow(cursor.row + rowCount);
            cursor.column = 0;
            break;
        case 'F':
            moveToRow(cursor.row - std::min(rowCount, cursor.row));
            cursor.column = 0;
            break;
        case 'G':
            moveToColumn(count - 1);
            break;
        case 'H':
        case 'f':
            moveToRow(rowCount - 1);
            moveToColumn(parameter(parameters, 1, 1) - 1);
            break;
        case 'J': {
            const std::uint64_t mode = parameter(parameters, 0, 0);
            if (mode == 0) {
                erase(cursorLine(), cursor.column, MaxColumns);
                for (std::size_t row = cursor.row + 1; row < rows; ++row) {
                    clear(line(row));
                }
            } else if (mode == 1) {
                for (std::size_t row = 0; row < cursor.row; ++row) {
                    clear(line(row));
                }
                erase(cursorLine(), 0, cursor.column + 1);
            } else if (mode == 2 || mode == 3) {
                for (std::size_t row = 0; row < rows; ++row) {
                    clear(line(row));
                }
            }
            break;
        }
        case 'K': {
            const std::uint64_t mode = parameter(parameters, 0, 0);
            if (mode == 0) {
                erase(cursorLine(), cursor.column, MaxColumns);
            } else if (mode == 1) {
                erase(cursorLine(), 0, cursor.column + 1);
            } else if (mode == 2) {
                clear(cursorLine());
            }
            break;
        }
        case '@':
            insertCells(count);
            break;
        case 'P':
            deleteCells(count);
            break;
        case 'X':
            erase(cursorLine(), cursor.column,
                  static_cast<std::uint32_t>(
                      std::min<std::uint64_t>(cursor.column + count, MaxColumns)));
            break;
        case 'L':
            insertLines(rowCount);
            break;
        case 'M':
            deleteLines(rowCount);
            break;
        case 's':
            saved = cursor;
            break;
        case 'u':
            restoreCursor();
            break;
        default:
            break;
    }
}

void Screen::insertCells(std::uint64_t count) {
    const std::uint32_t column = cursor.column;
    Line& target = cursorLine();
    if (column >= target.columns()) {
        return;  // only blanks move
    }
    toCells(target);
    std::vector<Cell>& cells = target.cells;
    // Cells pushed past the widest line kept are gone, as at a right margin.
    const auto inserted =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(count, MaxColumns - column));
    // A wide character split at the cursor leaves a blank.
    if (column > 0 && cells[column].character == WideTail) {
        cells[column - 1] = Cell{Blank, 0};
        cells[column] = Cell{Blank, 0};
    }
    const std::size_t kept = std::min<std::size_t>(cells.size(), MaxColumns - inserted);
    if (kept < cells.size()) {
        if (cells[kept].character == WideTail) {
            cells[kept - 1] = Cell{Blank, 0};
        }
        for (std::uint32_t c = static_cast<std::uint32_t>(kept); c < cells.size(); ++c) {
            target.marks.erase(c);
        }
        cells.resize(kept);
    }
    cells.insert(cells.begin() + column, inserted, Cell{Blank, 0});
    shiftMarks(target, column, static_cast<std::int64_t>(inserted));
}

void Screen::deleteCells(std::uint64_t count) {
    const std::uint32_t column = cursor.column;
    Line& target = cursorLine();
    if (column >= target.columns()) {
        return;  // only blanks move
    }
    toCells(target);
    std::vector<Cell>& cells = target.cells;
    const auto deleted =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(count, cells.size() - column));
    // Halves of wide characters cut at either end of the deleted cells leave blanks.
    erase(target, column, column + deleted);
    // The erasure may have cut the line at the cursor already.
    const std::size_t end = std::min<std::size_t>(column + deleted, cells.size());
    cells.erase(cells.begin() + column, cells.begin() + static_cast<std::ptrdiff_t>(end));
    shiftMarks(target, column + deleted, -static_cast<std::int64_t>(deleted));
}

void Screen::shiftMarks(Line& target, std::uint32_t from, std::int64_t by) {
    if (target.marks.empty()) {
        return;
    }
    // Marks left behind by cells blanked since are dropped, so none lands on a moved cell's.
    std::unordered_map<std::uint32_t, std::string> moved;
    for (auto& mark : target.marks) {
        const std::uint32_t column =
            mark.first >= from ? static_cast<std::uint32_t>(mark.first + by) : mark.first;
        if (column < target.cells.size() && target.cells[column].character != WideTail &&
            target.cells[column].character & Marked) {
            moved.emplace(column, std::move(mark.second));
        }
    }
    target.marks = std::move(moved);
}

void Screen::insertLines(std::size_t count) {
    // Lines pushed below the window's last row are gone, as past a terminal's bottom margin.
    // The window's lines from `rows` on are empty: only those above move.
    const std::size_t inserted = std::min(count, maxRow + 1 - cursor.row);
    const std::size_t last = std::min(rows - 1 + inserted, maxRow);
    for (std::size_t row = last; row >= cursor.row + inserted; --row) {
        swapRows(row, row - inserted);
    }
    for (std::size_t row = cursor.row; row < cursor.row + inserted; ++row) {
        clear(line(row));
    }
    rows = last + 1;
    if (fedRows > cursor.row) {
        fedRows = std::min(fedRows + inserted, maxRow + 1);
    }
    cursor.column = 0;
}

void Screen::deleteLines(std::size_t count) {
    const std::size_t deleted = std::min(count, rows - cursor.row);
    for (std::size_t row = cursor.row; row + deleted < rows; ++row) {
        swapRows(row, row + deleted);
    }
    for (std::size_t row = rows - deleted; row < rows; ++row) {
        clear(line(row));
    }
    if (fedRows > cursor.row) {
        fedRows = std::max(fedRows - std::min(fedRows, deleted), cursor.row);
    }
    cursor.column = 0;
}

void Screen::escape(unsigned char final) {
    if (final == '7') {
        saved = cursor;
    } else if (final == '8') {
        restoreCursor();
    }
}

void Screen::restoreCursor() {
    cursor = saved;
    moveToRow(saved.row);
}

void Screen::setPrivateModes(std::string_view parameters, bool set) {
    // The modes as xterm documents them: 47 switches, 1047 also clears the alternate screen
    // when leaving it, 1049 saves the cursor, switches to the alternate screen and clears it,
    // and restores the cursor when leaving. Switching to the screen shown changes nothing.
    for (std::size_t at = 0; at <= parameters.size();) {
        const std::size_t end = std::min(parameters.find(';', at), parameters.size());
        const std::uint64_t mode = parameter(parameters.substr(at, end - at), 0, 0);
        at = end + 1;
        if (mode == 47 || mode == 1047) {
            if (set != alternate) {
                if (!set && mode == 1047) {
                    clearWindow();
                }
                swapScreens();
                moveToRow(cursor.row);
            }
        } else if (mode == 1048) {
            if (set) {
                saved = cursor;
            } else {
                restoreCursor();
            }
        } else if (mode == 1049) {
            if (set) {
                // Already on the alternate screen, the cursor is saved there.
                saved = cursor;
                if (!alternate) {
                    swapScreens();
                    clearWindow();
                    moveToRow(cursor.row);
                }
            } else if (alternate) {
                swapScreens();
                restoreCursor();
            }
        }
    }
}

void Screen::swapScreens() {
    if (hidden.window.empty()) {
        hidden.window.resize(window.size());
        hidden.order.resize(order.size());
        for (std::uint32_t index = 0; index < hidden.order.size(); ++index) {
            hidden.order[index] = index;
        }
    }
    std::swap(window, hidden.window);
    std::swap(order, hidden.order);
    std::swap(top, hidden.top);
    std::swap(rows, hidden.rows);
    std::swap(fedRows, hidden.fedRows);
    std::swap(saved, hidden.saved);
    alternate = !alternate;
}

void Screen::clearWindow() {
    for (std::size_t row = 0; row < rows; ++row) {
        clear(line(row));
    }
    top = 0;
    rows = 1;
    fedRows = 0;
}

void Screen::writeLine(const Line& source) {
    if (!source.inCells) {
        writeBytes(source);
        return;
    }
    const std::vector<Cell>& cells = source.cells;
    std::size_t end = cells.size();
    while (end > 0 && (cells[end - 1].character == Blank || cells[end - 1].character == ' ')) {
        --end;
    }
    // Room for the longest text the line can give: four bytes a cell and every mark.
    std::size_t room = end * 4;
    for (const auto& mark : source.marks) {
        room += mark.second.size();
    }
    if (runText.size() < room) {
        runText.resize(room);
    }
    std::size_t c = 0;
    while (c < end) {
        // Blank cells, never written or erased, have the blank style, 0.
        const std::uint32_t runStyle = cells[c].style;
        char* const begin = runText.data();
        char* to = begin;
        for (; c < end && cells[c].style == runStyle; ++c) {
            const char32_t character = cells[c].character;
            if (character < 0x80) {
                *to++ = static_cast<char>(character == Blank ? ' ' : character);
            } else if (character == WideTail) {
                continue;
            } else if (character & RawByte) {
                *to++ = static_cast<char>(character & 0xff);
            } else {
                to = writeUtf8(to, character & ~Marked);
                if (character & Marked) {
                    const std::string& marks = source.marks.at(static_cast<std::uint32_t>(c));
                    to = std::copy(marks.begin(), marks.end(), to);
                }
            }
        }
        sink.writeRun(runStyle, palette[runStyle],
                      std::string_view(begin, static_cast<std::size_t>(to - begin)));
    }
    sink.endLine();
}

void Screen::writeBytes(const Line& source) {
    // Written as the cells of the same text would be: without trailing blanks, each run as one.
    std::string_view bytes = source.bytes;
    const std::size_t end = bytes.find_last_not_of(source.hasBlanks ? std::string_view(" \0", 2)
                                                                    : std::string_view(" "));
    bytes = bytes.substr(0, end == std::string_view::npos ? 0 : end + 1);
    if (source.hasBlanks) {
        runText.assign(bytes);
        std::replace(runText.begin(), runText.end(), '\0', ' ');
        bytes = runText;
    }
    std::size_t start = 0;
    for (const Run& run : source.runs) {
        if (start >= bytes.size()) {
            break;
        }
        const std::size_t stop = std::min<std::size_t>(run.end, bytes.size());
        sink.writeRun(run.style, palette[run.style], bytes.substr(start, stop - start));
        start = stop;
    }
    sink.endLine();
}

void Screen::endInput() {
    if (!alternate) {
        lineFeed();
    }
}

std::size_t Screen::rowsToWrite() {
    std::size_t last = fedRows;
    for (std::size_t row = rows; row > last; --row) {
        if (!line(row - 1).empty()) {
            last = row;
        }
    }
    return last;
}

std::size_t Screen::rowsShowingText() {
    for (std::size_t row = rows; row > 0; --row) {
        const Line& candidate = line(row - 1);
        const bool shows =
            candidate.inCells
                ? std::any_of(candidate.cells.begin(), candidate.cells.end(),
                              [](const Cell& cell) {
                                  return cell.character != Blank && cell.character != ' ';
                              })
                : candidate.bytes.find_first_not_of(std::string_view(" \0", 2)) !=
                      std::string::npos;
        if (shows) {
            return row;
        }
    }
    return 0;
}

void Screen::writeRows(std::size_t count) {
    for (std::size_t row = 0; row < count; ++row) {
        writeLine(line(row));
    }
}

void Screen::finish() {
    if (alternate) {
        // The terminal shows the alternate screen at the end. The main screen's lines, which it
        // keeps, come first: the log's lines, without the blank rows below them.
        swapScreens();
        writeRows(rowsShowingText());
        swapScreens();
    }
    writeRows(rowsToWrite());
    clearWindow();
    // The other screen, if there is one, empties too, and the main one is shown.
    if (!hidden.window.empty()) {
        swapScreens();
        clearWindow();
    }
    if (alternate) {
        swapScreens();
    }
    cursor = Cursor{0, 0, cursor.style};
    saved = Cursor{};
    hidden.saved = Cursor{};
}

}  // namespace chromasift
