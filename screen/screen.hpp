#pragma once
// The display state the program flow owns: the 640 x 480 graphics page with its
// 80 x 30 text cells, the 80 x 25 text screen the editor ends on, the cursor, the
// current colour and the logical window of the line drawing. Presenters only read it.
//
// Every change goes through the few mutators below, which keep the change tracking:
// `version` moves with every visible change, and each text row and each of its cells
// remembers the version of its last change, so that a presenter redraws only the
// rows, or within them only the cells, that moved.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/pixel_page.hpp"

namespace lf {

inline constexpr int page_width = 640;
inline constexpr int page_height = 480;
inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;
inline constexpr int text_columns = 80;
inline constexpr int page_rows = 30;
inline constexpr int text_screen_rows = 25;
// The most fills put_cells_and_fills paints in one go.
inline constexpr std::size_t most_cell_fills = 4;
// The pixels of one text row of the page, 640 x 16.
inline constexpr std::size_t text_row_pixels = static_cast<std::size_t>(page_width * glyph_height);

// The 16 colour indices of the standard VGA palette.
namespace colour {
inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t blue = 1;
inline constexpr std::uint8_t green = 2;
inline constexpr std::uint8_t cyan = 3;
inline constexpr std::uint8_t red = 4;
inline constexpr std::uint8_t magenta = 5;
inline constexpr std::uint8_t brown = 6;
inline constexpr std::uint8_t light_grey = 7;
inline constexpr std::uint8_t dark_grey = 8;
inline constexpr std::uint8_t light_blue = 9;
inline constexpr std::uint8_t light_green = 10;
inline constexpr std::uint8_t light_cyan = 11;
inline constexpr std::uint8_t light_red = 12;
inline constexpr std::uint8_t light_magenta = 13;
inline constexpr std::uint8_t yellow = 14;
inline constexpr std::uint8_t white = 15;
}  // namespace colour

struct Rgb {
    std::uint8_t r, g, b;
};
// The default VGA palette, index by index.
inline constexpr std::array<Rgb, 16> vga_palette{{{0x00, 0x00, 0x00},
                                                  {0x00, 0x00, 0xAA},
                                                  {0x00, 0xAA, 0x00},
                                                  {0x00, 0xAA, 0xAA},
                                                  {0xAA, 0x00, 0x00},
                                                  {0xAA, 0x00, 0xAA},
                                                  {0xAA, 0x55, 0x00},
                                                  {0xAA, 0xAA, 0xAA},
                                                  {0x55, 0x55, 0x55},
                                                  {0x55, 0x55, 0xFF},
                                                  {0x55, 0xFF, 0x55},
                                                  {0x55, 0xFF, 0xFF},
                                                  {0xFF, 0x55, 0x55},
                                                  {0xFF, 0x55, 0xFF},
                                                  {0xFF, 0xFF, 0x55},
                                                  {0xFF, 0xFF, 0xFF}}};

// What a text cell last had written into it; a cleared cell is a blank in colour 0.
struct TextCell {
    std::uint8_t byte = ' ';
    std::uint8_t colour = 0;
    // Compared as one word: a field at a time costs two branches a cell. The builtin,
    // as the browser build's C++ library has no std::bit_cast.
    constexpr bool operator==(const TextCell& other) const {
        return __builtin_bit_cast(std::uint16_t, *this) == __builtin_bit_cast(std::uint16_t, other);
    }
};

// A grid of text cells with its cursor. Rows 1..text_area_rows scroll; the rows
// below are reached only by placing the cursor there. Column 81 is the pending
// position after a character was written in column 80.
class TextGrid {
public:
    TextGrid(int rows, int text_area_rows);

    int rows() const { return rows_; }
    int text_area_rows() const { return text_area_rows_; }
    int row() const { return row_; }
    int column() const { return column_; }
    const TextCell& at(int r, int c) const { return cells_[index(r, c)]; }
    const std::vector<TextCell>& cells() const { return cells_; }

private:
    friend class Screen;
    static std::size_t index(int r, int c) {
        return static_cast<std::size_t>((r - 1) * text_columns + (c - 1));
    }

    int rows_;
    int text_area_rows_;
    std::vector<TextCell> cells_;
    int row_ = 1;
    int column_ = 1;
};

// Page pixels x1..x2 of pixel rows y1..y2 (inclusive) in one colour.
struct PixelFill {
    int x1, y1, x2, y2;
    std::uint8_t colour;
};

// What a page cell's pixels are: its glyph in its colour, except in the pixel rows
// of `line_rows` (bit y for row y), where the pixels of `line_bits` are `line_colour`
// and those of `second_bits` `second_colour` (bit 7 the leftmost pixel, as in a glyph
// row); the rest of such a row is still the glyph's. An unknown cell may hold
// anything; the look is kept so that a fill or a glyph that changes nothing is found
// without reading the pixels.
struct CellLook {
    std::uint16_t line_rows = 0;
    std::uint8_t line_colour = 0;
    bool unknown = false;
    std::uint8_t line_bits = 0;
    std::uint8_t second_bits = 0;
    std::uint8_t second_colour = 0;
    std::uint8_t unused = 0;
    constexpr bool operator==(const CellLook& other) const {
        return __builtin_bit_cast(std::uint64_t, *this) == __builtin_bit_cast(std::uint64_t, other);
    }
};

struct LogicalWindow {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float sx = 0, sy = 0;
};

enum class DisplayMode {
    startup_text,  // the terminal the editor was started from
    graphics,      // the 640 x 480 page
    text,          // the 80 x 25 text screen the editor ends on
};

enum class InputMode { overwrite, insert };

// Where the line input's editing position stands; the presenter draws its mark
// over the page, never into it.
struct InputCursor {
    int row = 1;
    int column = 1;
    InputMode mode = InputMode::overwrite;
    bool operator==(const InputCursor&) const = default;
};

class Screen {
public:
    Screen();

    DisplayMode mode() const { return mode_; }
    // The grid the mode shows: the text screen's in text mode, else the page's.
    const TextGrid& grid() const { return mode_ == DisplayMode::text ? text_screen_ : page_; }
    const TextGrid& page() const { return page_; }
    const TextGrid& text_screen() const { return text_screen_; }
    const PixelPage& pixels() const { return pixels_; }
    std::uint8_t pixel(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y * page_width + x)];
    }
    std::uint8_t colour() const { return colour_; }
    const std::optional<LogicalWindow>& window() const { return window_; }
    const std::optional<InputCursor>& input_cursor() const { return input_cursor_; }
    // Lines written on the start-up terminal before the page opened (the monitor message).
    const std::string& startup_output() const { return startup_output_; }
    // A word for the title of the window or terminal, beside the program's name, that
    // tells something of the run without changing the page; empty for none.
    const std::string& title_note() const { return title_note_; }
    // Bells sounded so far; a presenter rings for every one it has not seen.
    std::uint64_t bells() const { return bells_; }
    // Moves with every visible change; a presenter redraws only when it moved.
    std::uint64_t version() const { return version_; }
    // The version of the last change to text row `row` (1..page_rows) of what is
    // shown: a presenter that has shown version v redraws the rows newer than v.
    std::uint64_t row_version(int row) const {
        return row_versions_[static_cast<std::size_t>(row - 1)];
    }
    // The same for each cell of row `row`, column 1 first. A cell may count as changed
    // when it was only written again, never the other way round.
    const std::uint64_t* cell_versions(int row) const {
        return &cell_versions_[static_cast<std::size_t>((row - 1) * text_columns)];
    }

    // Whether the pixels of page cell (row, column) are known to be its glyph in its
    // colour; false means something else (a line) may be drawn there.
    bool shows_its_glyph(int row, int column) const {
        return looks_[static_cast<std::size_t>((row - 1) * text_columns + (column - 1))] ==
               CellLook{};
    }

    // Switches what is shown; every row counts as changed.
    void set_mode(DisplayMode mode);
    // The shown grid blank with its cursor at (1, 1), and on the page every pixel 0.
    void reset_grid();
    // Rows first..last of the shown grid blank, and on the page their pixels 0.
    void clear_rows(int first_row, int last_row);
    // Rows 2..text_area_rows of the shown grid (and their pixels) move up one row;
    // the bottom row of the text area comes up blank.
    void scroll_text_area();
    // Writes a cell of the shown grid; on the page its glyph repaints the whole
    // cell: lit pixels in the cell's colour, the rest 0.
    void put_cell(int row, int column, TextCell cell);
    // Writes `bytes` into the cells of row `row` from `column` on, all in `colour`,
    // as put_cell would one cell at a time; the run ends by column 80.
    void put_cells(int row, int column, std::string_view bytes, std::uint8_t colour);
    // Writes `count` copies of `cell` from (row, column) on, as put_cells would.
    void fill_cells(int row, int column, int count, TextCell cell);
    // Places the cursor of the shown grid; the cursor itself is not shown.
    void set_cursor(int row, int column);
    void set_colour(std::uint8_t colour);
    void set_window(std::optional<LogicalWindow> window) { window_ = window; }
    // Paints pixels x1..x2 of pixel rows y1..y2 (inclusive, clipped to the page)
    // in `colour`; nothing happens off the page.
    // Only the cells whose pixels change are marked.
    void fill_pixels(int x1, int y1, int x2, int y2, std::uint8_t colour);
    // Writes `cells` into page row `row` from `column` on (the run ends by column 80)
    // and then paints each of `fills`, which lie within that text row: the page ends
    // as put_cell of each cell and then fill_pixels of each fill would leave it, but
    // each pixel is written once at most and only the cells that look different are
    // marked.
    void put_cells_and_fills(int row, int column, std::span<const TextCell> cells,
                             std::span<const PixelFill> fills);
    void set_input_cursor(std::optional<InputCursor> cursor);
    void ring_bell();
    void append_startup_output(std::string_view text);
    void set_title_note(std::string note);

private:
    // What put_cells does, with the byte of each cell from `byte_at(i)`.
    template <class ByteAt>
    void write_cells(int row, int column, std::size_t count, ByteAt byte_at, std::uint8_t colour);
    void mark_rows(int first_row, int last_row);
    // Columns first..last (from 1) of one row.
    void mark_cells(int row, int first_column, int last_column);
    // Columns first..last (from 1) of page row `row`: with `cells` (one a column)
    // written first, or else kept, and then `fills` painted, each within the row.
    void paint_cells(int row, int first_column, int last_column, const TextCell* cells,
                     std::span<const PixelFill> fills);
    void set_painted(int first_row, int last_row, bool painted);
    void mark_all_rows() { mark_rows(1, page_rows); }
    TextGrid& shown_grid() { return mode_ == DisplayMode::text ? text_screen_ : page_; }
    bool on_page() const { return mode_ == DisplayMode::graphics; }

    DisplayMode mode_ = DisplayMode::startup_text;
    PixelPage pixels_;
    // Every pixel is 0, so that clearing the whole page again can be passed over.
    bool pixels_black_ = true;
    TextGrid page_;
    TextGrid text_screen_;
    std::uint8_t colour_ = colour::white;
    std::optional<LogicalWindow> window_;
    std::optional<InputCursor> input_cursor_;
    std::string startup_output_;
    std::string title_note_;
    std::uint64_t bells_ = 0;
    std::uint64_t version_ = 0;
    std::array<std::uint64_t, page_rows> row_versions_{};
    // On the heap, as the looks are, so that moving a screen copies none of them.
    std::vector<std::uint64_t> cell_versions_;
    // Per page cell: what its pixels are.
    std::vector<CellLook> looks_;
};

}  // namespace lf
