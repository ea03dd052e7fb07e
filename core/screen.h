// Screen mode's model: a window of the most recent lines as cells, the cursor, and the controls
// that move it and erase, as a terminal of unbounded width applies them.
#ifndef CHROMASIFT_SCREEN_H
#define CHROMASIFT_SCREEN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "elementstyle.h"

namespace chromasift {

// Where the lines that leave a Screen go: each line as runs of equal style, then its end. A run's
// `key` names its style until keysRenumbered(), so a sink may keep what it derived from a style
// by key rather than look the style up again.
class ScreenSink {
public:
    virtual void writeRun(std::uint32_t key, const ElementStyle& style, std::string_view text) = 0;
    virtual void endLine() = 0;
    virtual void keysRenumbered() = 0;

protected:
    ScreenSink() = default;
    ScreenSink(const ScreenSink&) = default;
    ScreenSink& operator=(const ScreenSink&) = default;
    ~ScreenSink() = default;
};

// What a terminal of unbounded width finally shows: the most recent lines as cells, the cursor,
// and the controls that move it and erase. A line leaves the window, and goes to the sink, when it
// falls more than `lines` lines above the cursor, or at finish(). The alternate screen is a window
// of as many lines, without scrollback: what is drawn there leaves with it, and the main screen
// comes back as it was. Memory is bounded by the two windows: at most 2 * (lines + 1) lines of at
// most MaxColumns cells each.
class Screen {
public:
    static constexpr std::size_t DefaultLines = 256;
    static constexpr std::size_t MaxLines = 65536;
    static constexpr std::uint32_t MaxColumns = 65536;

    // `countsUtf8` counts columns in UTF-8 characters (wide ones take two, combining marks
    // none); otherwise every byte is one column. Cells never written have the style `blank`.
    // `keepsBytes` lets a line that is only appended to with ASCII keep its bytes and runs as
    // they came, rather than cells; off, every line is cells (the plain path, for comparison).
    Screen(ScreenSink& target, std::size_t lines, bool countsUtf8, const ElementStyle& blank,
           bool keepsBytes = true);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Applies the parameters of an SGR sequence to the style of the cells written from now on;
    // a private sequence changes nothing.
    void selectGraphicRendition(std::string_view parameters);

    // Writes printable text at the cursor: no C0 control, no DEL, no ESC.
    void print(std::string_view text);
    // print() for text of printable ASCII only, one column a byte.
    void printAscii(std::string_view text);
    // CR, BS, HT, LF, VT and FF move the cursor; the other C0 controls show nothing.
    void control(unsigned char c);
    // A control sequence without intermediate bytes, other than SGR: its parameter bytes and
    // final byte. Those that move the cursor or erase apply, and the private modes (DECSET
    // CSI ? h, DECRST CSI ? l) 47, 1047 and 1049, which switch to and from the alternate
    // screen, and 1048, which saves and restores the cursor; the others show nothing.
    void controlSequence(std::string_view parameters, unsigned char final);
    // An escape sequence without intermediate bytes: ESC 7 and ESC 8 save and restore the cursor
    // and the style, as CSI s and u do.
    void escape(unsigned char final);
    // The end of an input whose last line has no line feed: on the main screen a line feed
    // ends that line, as the normal mode ends it; the alternate screen stays as it is shown,
    // which a line feed on its last row would scroll.
    void endInput();
    // Writes every line still in the window; the screen starts empty again. Ended on the
    // alternate screen, the main screen's lines down to the last that shows something come
    // first, then the alternate screen's, which the terminal showed at the end.
    void finish();

private:
    // A cell's character: a code point, or one of these.
    static constexpr char32_t Blank = 0;
    static constexpr char32_t WideTail = 0xffffffff;  // the right half of a wide character
    static constexpr char32_t RawByte = 0x80000000;   // | byte: a byte written as it is
    static constexpr char32_t Marked = 0x40000000;    // | code point: combining marks follow
    static constexpr std::size_t MaxMarkBytes = 32;   // of marks on one cell

    struct Cell {
        char32_t character;
        std::uint32_t style;
    };
    // Where a run of `style` ends in a line's bytes.
    struct Run {
        std::uint32_t end;
        std::uint32_t style;
    };
    // A line is bytes and runs while it is only appended to with printable ASCII (a byte a
    // column, a NUL for a blank never written), and cells once anything else touches it.
    struct Line {
        bool inCells = false;
        bool hasBlanks = false;  // NULs among the bytes
        std::string bytes;
        std::vector<Run> runs;
        std::vector<Cell> cells;
        // The combining marks, as UTF-8, of the cells whose character is Marked.
        std::unordered_map<std::uint32_t, std::string> marks;

        bool empty() const { return bytes.empty() && cells.empty(); }
        std::size_t columns() const { return inCells ? cells.size() : bytes.size(); }
    };
    struct Cursor {
        std::size_t row = 0;  // from the window's top
        std::uint32_t column = 0;
        std::uint32_t style = 0;
    };
    // A style change remembered: SGR `parameters` turn the style `from` into `to`. The
    // interpretation depends on nothing else, so a remembered one stands for it.
    struct Transition {
        static constexpr std::size_t MaxParameters = 22;
        std::uint32_t from = ~std::uint32_t{0};
        std::uint32_t to = 0;
        std::uint8_t length = 0;
        char parameters[MaxParameters] = {};
    };
    static constexpr std::size_t TransitionSlots = 1024;
    struct StyleHash {
        std::size_t operator()(const ElementStyle& style) const { return style.hash(); }
    };

    void setStyle(const ElementStyle& style);
    // The ring's place of `row`: top and row are both below its size, so a subtraction does
    // what a division would, on every write to the cursor's line.
    std::size_t place(std::size_t row) const {
        const std::size_t at = top + row;
        return at >= order.size() ? at - order.size() : at;
    }
    Line& line(std::size_t row) { return window[order[place(row)]]; }
    // Swaps two rows of the window: the lines stay where they are, their places change.
    void swapRows(std::size_t one, std::size_t other) {
        std::swap(order[place(one)], order[place(other)]);
    }
    Line& cursorLine() { return line(cursor.row); }
    void put(char32_t character, unsigned width);
    // The cursor line's cells [from, to), there to be overwritten: the line grows to hold them,
    // and their marks and the other halves of wide characters cut are gone.
    std::vector<Cell>& overwrite(std::uint32_t from, std::uint32_t to);
    void putMark(char32_t mark);
    // Blanks cells [from, to) of the line, and the other half of a wide character cut.
    static void erase(Line& target, std::uint32_t from, std::uint32_t to);
    // Turns a line of bytes into cells; a line of cells stays as it is.
    static void toCells(Line& target);
    static void appendBytes(Line& target, const char* text, std::size_t count, bool blanks,
                            std::uint32_t style);
    // Writes `text` over a line of bytes from `column`, within its end.
    void overwriteBytes(Line& target, std::size_t column, std::string_view text,
                        std::uint32_t style);
    // Cuts a line of bytes to its first `columns` columns.
    static void truncateBytes(Line& target, std::size_t columns);
    void writeBytes(const Line& source);
    static void clear(Line& target);
    void lineFeed();
    // Moves to `row` of the window, which grows to hold it.
    void moveToRow(std::size_t row);
    void moveToColumn(std::uint64_t column);
    void restoreCursor();
    // DECSET and DECRST (CSI ? Pm h, CSI ? Pm l): the modes that switch screens or save the
    // cursor apply, the others change nothing shown.
    void setPrivateModes(std::string_view parameters, bool set);
    // Shows the other screen, whose window is made on the first switch; the cursor stays
    // where it is, as in xterm.
    void swapScreens();
    // Empties the shown screen's window; its saved cursor stays, as a terminal keeps it.
    void clearWindow();
    // The rows finish() writes: down to the last that is not empty, and at least those a line
    // feed left.
    std::size_t rowsToWrite();
    // The rows down to the last that shows a character other than a blank.
    std::size_t rowsShowingText();
    void writeRows(std::size_t count);
    // ICH and DCH (ECMA-48 8.3.64, 8.3.26) at the cursor, IL and DL (8.3.67, 8.3.32) at its row.
    void insertCells(std::uint64_t count);
    void deleteCells(std::uint64_t count);
    // Moves the marks of the cells from `from` on by `by` columns.
    static void shiftMarks(Line& target, std::uint32_t from, std::int64_t by);
    void insertLines(std::size_t count);
    void deleteLines(std::size_t count);
    // The top line leaves the window: to the sink from the main screen, and gone from the
    // alternate one, which has no scrollback.
    void scrollUp();
    void writeLine(const Line& source);
    // Forgets the styles no cell uses any more, once many new ones came.
    void compactPalette();

    ScreenSink& sink;
    bool utf8;
    bool keeps;
    std::size_t maxRow;
    std::vector<Line> window;
    // A ring of maxRow + 1 places in the window from `top`: inserting and deleting lines moves
    // places, not lines.
    std::vector<std::uint32_t> order;
    std::size_t top = 0;
    std::size_t rows = 1;  // lines in the window
    // The lowest row a line feed left: the lines down to it are written even when empty.
    std::size_t fedRows = 0;
    Cursor cursor;
    // Stays with its line when the window moves on, and at the top once that line left; on the
    // alternate screen, which has no scrollback, it stays on its row.
    Cursor saved;
    // The screen not shown, swapped with the fields above on each switch: the main screen's
    // while the alternate one is shown, and otherwise what the alternate screen holds for the
    // next switch (xterm keeps it unless 1049 or 1047 clear it). No window until the first.
    struct Hidden {
        std::vector<Line> window;
        std::vector<std::uint32_t> order;
        std::size_t top = 0;
        std::size_t rows = 1;
        std::size_t fedRows = 0;
        Cursor saved;
    };
    Hidden hidden;
    bool alternate = false;  // the alternate screen is shown
    std::vector<ElementStyle> palette;
    std::unordered_map<ElementStyle, std::uint32_t, StyleHash> paletteIds;
    std::size_t paletteLimit = 0;
    std::vector<Transition> transitions;
    std::vector<Run> spareRuns;  // overwriteBytes()'s new runs, kept for their room
    std::size_t compactions = 0;
    std::string runText;
};

}  // namespace chromasift

#endif
