#pragma once
// One text cell of the page as one terminal cell: a character and two colours. Text
// cells show their code page 437 character; cells that hold line pixels (the stat
// bars) are drawn from those pixels as a left-fraction block, so that the boundary
// between the bar's two colours falls on the right pixel column.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>

#include "screen/screen.hpp"

namespace lf {

// What the terminal can show: Unicode or only plain ASCII characters, and 16
// colours or only 8, where the bright ones exist in the foreground only (as bold).
enum class Charset { unicode, plain };
enum class ColourDepth { sixteen, eight };

struct TerminalLook {
    Charset charset = Charset::unicode;
    ColourDepth depth = ColourDepth::sixteen;
};

// Colours are the page's colour indices; the presenter maps them to the terminal's.
struct TerminalCell {
    char32_t character = U' ';
    std::uint8_t foreground = colour::black;
    std::uint8_t background = colour::black;
    // Always 0: with no padding, two cells compare as one word.
    std::uint16_t unused = 0;
    bool operator==(const TerminalCell& other) const {
        return std::bit_cast<std::uint64_t>(*this) == std::bit_cast<std::uint64_t>(other);
    }
};
static_assert(sizeof(TerminalCell) == sizeof(std::uint64_t));

// Columns first..end - 1 of a row of cells, counted from 0; none when first == end.
struct ColumnRange {
    int first = 0;
    int end = 0;
};
// For each row of the page, the columns of the cells that a rendering changed.
using ChangedColumns = std::array<ColumnRange, page_rows>;

// The eight pixels of one pixel row of a cell, left first.
using CellRow = std::array<std::uint8_t, glyph_width>;

// A line cell as the block that its fullest pixel row `colours` makes.
TerminalCell render_line_cell(const CellRow& colours, TerminalLook look);

// Whether the cell's pixels differ from its character painted in its colour.
bool holds_line_pixels(const Screen& screen, int row, int column);

// The terminal cell for (row, column) of the grid the screen shows: on the page,
// line cells come from their pixels; elsewhere the character in its colour on black.
TerminalCell render_cell(const Screen& screen, int row, int column, TerminalLook look);

// Renders into `cells` (page_rows x text_columns, row by row) the rows of what the
// screen shows that changed after version `since`; every row when there is none.
void render_rows(const Screen& screen, TerminalLook look, std::optional<std::uint64_t> since,
                 std::span<TerminalCell> cells);

// The character a text cell's code page 437 byte shows as.
char32_t text_character(std::uint8_t byte, Charset charset);

// Gives the blanks between two characters of one colour that colour, so that the
// terminal is not switched to black and back for every gap between words.
void colour_blank_gaps(std::span<TerminalCell> row);

// The blank that a gap between `before` and `after` is drawn as: in their colour when
// both are characters of one colour on black, else black.
TerminalCell gap_cell(const TerminalCell& before, const TerminalCell& after);

// The terminal's colour number for a page colour: the terminal numbers its colours
// in another order (1 red, 3 yellow, 4 blue, 6 cyan), the bright ones 8 higher. With
// 8 colours a bright colour comes out as its dim one, made bold in the foreground.
int terminal_colour(std::uint8_t page_colour, ColourDepth depth);

// The left-fraction block of `eighths` (1..8) eighths of a cell.
char32_t left_block(int eighths);

// The ASCII stand-in for a code page 437 byte; never a control byte.
char plain_character(std::uint8_t byte);

}  // namespace lf
