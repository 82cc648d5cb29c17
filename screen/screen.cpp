#include "screen/screen.hpp"

#include <algorithm>
#include <cstring>

#include "screen/font.hpp"
#include "screen/glyph_rows.hpp"

namespace lf {
namespace {

constexpr std::size_t row_pixels = static_cast<std::size_t>(glyph_height * page_width);

std::uint8_t* pixel_row_start(std::vector<std::uint8_t>& pixels, int row) {
    return pixels.data() + static_cast<std::size_t>(row - 1) * row_pixels;
}

bool is_empty(const Glyph& glyph) {
    std::uint64_t halves[2] = {};
    std::memcpy(halves, glyph.data(), sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

}  // namespace

TextGrid::TextGrid(int rows, int text_area_rows)
    : rows_(rows),
      text_area_rows_(text_area_rows),
      cells_(static_cast<std::size_t>(rows * text_columns)) {}

Screen::Screen()
    : pixels_(static_cast<std::size_t>(page_width * page_height), colour::black),
      page_(page_rows, page_rows - 1),
      text_screen_(text_screen_rows, text_screen_rows - 1) {}

void Screen::mark_rows(int first_row, int last_row) {
    ++version_;
    for (int r = first_row; r <= last_row; ++r)
        row_versions_[static_cast<std::size_t>(r - 1)] = version_;
}

void Screen::set_mode(DisplayMode mode) {
    mode_ = mode;
    mark_all_rows();
}

void Screen::reset_grid() {
    TextGrid& grid = shown_grid();
    std::fill(grid.cells_.begin(), grid.cells_.end(), TextCell{});
    grid.row_ = 1;
    grid.column_ = 1;
    if (on_page()) std::fill(pixels_.begin(), pixels_.end(), colour::black);
    mark_all_rows();
}

void Screen::clear_rows(int first_row, int last_row) {
    TextGrid& grid = shown_grid();
    std::fill(grid.cells_.begin() + static_cast<std::ptrdiff_t>(TextGrid::index(first_row, 1)),
              grid.cells_.begin() + static_cast<std::ptrdiff_t>(TextGrid::index(last_row + 1, 1)),
              TextCell{});
    if (on_page())
        std::fill(pixel_row_start(pixels_, first_row), pixel_row_start(pixels_, last_row + 1),
                  colour::black);
    mark_rows(first_row, last_row);
}

void Screen::scroll_text_area() {
    TextGrid& grid = shown_grid();
    const int bottom = grid.text_area_rows_;
    std::move(grid.cells_.begin() + text_columns,
              grid.cells_.begin() + static_cast<std::ptrdiff_t>(TextGrid::index(bottom + 1, 1)),
              grid.cells_.begin());
    if (on_page())
        std::memmove(pixels_.data(), pixel_row_start(pixels_, 2),
                     static_cast<std::size_t>(bottom - 1) * row_pixels);
    clear_rows(bottom, bottom);
    mark_rows(1, bottom);
}

void Screen::put_cell(int row, int column, TextCell cell) {
    TextGrid& grid = shown_grid();
    TextCell& target = grid.cells_[TextGrid::index(row, column)];
    bool changed = target != cell;
    target = cell;
    if (on_page()) {
        const Glyph& glyph = glyph_of(cell.byte);
        std::uint8_t* out = pixel_row_start(pixels_, row) + (column - 1) * glyph_width;
        for (int y = 0; y < glyph_height; ++y, out += page_width) {
            const std::uint64_t painted =
                glyph_row_pixels(glyph[static_cast<std::size_t>(y)], cell.colour);
            std::uint64_t shown = 0;
            std::memcpy(&shown, out, sizeof shown);
            if (shown == painted) continue;
            std::memcpy(out, &painted, sizeof painted);
            changed = true;
        }
    }
    if (changed) mark_rows(row, row);
}

void Screen::put_cells(int row, int column, std::string_view bytes, std::uint8_t colour) {
    TextGrid& grid = shown_grid();
    TextCell* target = &grid.cells_[TextGrid::index(row, column)];
    bool changed = false;
    for (const char byte : bytes) {
        const TextCell cell{static_cast<std::uint8_t>(byte), colour};
        changed = changed || *target != cell;
        *target++ = cell;
    }
    if (on_page() && paint_cells(row, column, bytes, colour)) changed = true;
    if (changed) mark_rows(row, row);
}

bool Screen::paint_cells(int row, int column, std::string_view bytes, std::uint8_t colour) {
    std::array<const Glyph*, text_columns> glyphs{};
    bool blank = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        glyphs[i] = &glyph_of(static_cast<std::uint8_t>(bytes[i]));
        blank = blank && is_empty(*glyphs[i]);
    }
    std::uint8_t* out = pixel_row_start(pixels_, row) + (column - 1) * glyph_width;
    const std::size_t width = bytes.size() * glyph_width;
    std::uint64_t difference = 0;
    if (blank) {
        // Blank glyphs paint every pixel 0, whatever the colour.
        for (int y = 0; y < glyph_height; ++y, out += page_width) {
            std::uint64_t lit = 0;
            for (std::size_t x = 0; x < width; x += sizeof lit) {
                std::uint64_t shown = 0;
                std::memcpy(&shown, out + x, sizeof shown);
                lit |= shown;
            }
            if (lit != 0) std::memset(out, 0, width);
            difference |= lit;
        }
        return difference != 0;
    }
    for (std::size_t y = 0; y < static_cast<std::size_t>(glyph_height); ++y, out += page_width) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::uint64_t painted = glyph_row_pixels((*glyphs[i])[y], colour);
            std::uint64_t shown = 0;
            std::memcpy(&shown, out + i * glyph_width, sizeof shown);
            difference |= shown ^ painted;
            std::memcpy(out + i * glyph_width, &painted, sizeof painted);
        }
    }
    return difference != 0;
}

void Screen::set_cursor(int row, int column) {
    TextGrid& grid = shown_grid();
    grid.row_ = row;
    grid.column_ = column;
}

void Screen::set_colour(std::uint8_t colour) {
    if (colour == colour_) return;
    colour_ = colour;
    // The line input's mark is drawn in the current colour.
    ++version_;
}

void Screen::fill_pixels(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, page_width - 1);
    y2 = std::min(y2, page_height - 1);
    if (x1 > x2 || y1 > y2) return;
    for (int y = y1; y <= y2; ++y)
        std::fill_n(pixels_.data() + static_cast<std::size_t>(y * page_width + x1), x2 - x1 + 1,
                    colour);
    mark_rows(y1 / glyph_height + 1, y2 / glyph_height + 1);
}

void Screen::set_input_cursor(std::optional<InputCursor> cursor) {
    if (cursor == input_cursor_) return;
    input_cursor_ = cursor;
    ++version_;
}

void Screen::ring_bell() {
    ++bells_;
    ++version_;
}

void Screen::append_startup_output(std::string_view text) {
    startup_output_.append(text);
    ++version_;
}

}  // namespace lf
