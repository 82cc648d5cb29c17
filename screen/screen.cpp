#include "screen/screen.hpp"

#include <algorithm>
#include <cstring>

#include "screen/cell_painting.hpp"
#include "screen/font.hpp"

namespace lf {
namespace {

using painting::is_black;
using painting::paint_black;
using painting::paint_glyph;
using painting::pixel_row_start;

// Cells next to each other that are painted alike: all black, or glyph by glyph.
struct PaintSpan {
    std::size_t first;
    std::size_t count;
    bool black;
};

// From this width on a call to memset a pixel row beats the stores cell by cell.
constexpr std::size_t wide_span = 8 * glyph_width;

template <bool compare>
std::uint64_t paint_cells(std::uint8_t* out, const PaintSpan& span,
                          const std::array<const Glyph*, text_columns>& glyphs,
                          std::uint8_t colour) {
    std::uint64_t difference = 0;
    for (std::size_t i = 0; i < span.count; ++i, out += glyph_width) {
        if (span.black)
            paint_black<compare>(out, difference);
        else
            paint_glyph<compare>(out, *glyphs[span.first + i], colour, difference);
    }
    return difference;
}

// Paints a span of the cells from `out` on, with their glyphs from `glyphs` (a black
// span needs none). Pixels are compared only when asked; true when any of them
// changed then.
bool paint_span(std::uint8_t* out, const PaintSpan& span,
                const std::array<const Glyph*, text_columns>& glyphs, std::uint8_t colour,
                bool compare) {
    out += span.first * glyph_width;
    const std::size_t width = span.count * glyph_width;
    if (span.black && width >= wide_span) {
        static constexpr std::array<std::uint8_t, page_width> black_row{};
        bool difference = false;
        for (int y = 0; y < glyph_height; ++y, out += page_width) {
            if (compare && !difference) difference = std::memcmp(out, black_row.data(), width) != 0;
            std::memset(out, 0, width);
        }
        return difference;
    }
    if (compare) return paint_cells<true>(out, span, glyphs, colour) != 0;
    paint_cells<false>(out, span, glyphs, colour);
    return false;
}

}  // namespace

TextGrid::TextGrid(int rows, int text_area_rows)
    : rows_(rows),
      text_area_rows_(text_area_rows),
      cells_(static_cast<std::size_t>(rows * text_columns)) {}

Screen::Screen()
    : pixels_(static_cast<std::size_t>(page_width * page_height)),
      page_(page_rows, page_rows - 1),
      text_screen_(text_screen_rows, text_screen_rows - 1),
      cell_versions_(static_cast<std::size_t>(text_columns) * page_rows),
      looks_(static_cast<std::size_t>(text_columns) * page_rows, CellLook{}) {
    // Blank cells in colour 0 over a black page: every glyph in colour 0 is black.
}

void Screen::mark_rows(int first_row, int last_row) {
    ++version_;
    for (int r = first_row; r <= last_row; ++r)
        row_versions_[static_cast<std::size_t>(r - 1)] = version_;
    std::fill(
        cell_versions_.begin() + static_cast<std::ptrdiff_t>(TextGrid::index(first_row, 1)),
        cell_versions_.begin() + static_cast<std::ptrdiff_t>(TextGrid::index(last_row + 1, 1)),
        version_);
}

void Screen::mark_cells(int row, int first_column, int last_column) {
    ++version_;
    row_versions_[static_cast<std::size_t>(row - 1)] = version_;
    std::fill(
        cell_versions_.begin() + static_cast<std::ptrdiff_t>(TextGrid::index(row, first_column)),
        cell_versions_.begin() + static_cast<std::ptrdiff_t>(TextGrid::index(row, last_column + 1)),
        version_);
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
    if (on_page() && !pixels_black_) std::memset(pixels_.data(), colour::black, pixels_.size());
    if (on_page()) pixels_black_ = true;
    if (&grid == &page_) set_painted(1, page_rows, on_page());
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
    if (&grid == &page_) set_painted(first_row, last_row, on_page());
    mark_rows(first_row, last_row);
}

void Screen::scroll_text_area() {
    TextGrid& grid = shown_grid();
    const int bottom = grid.text_area_rows_;
    std::move(grid.cells_.begin() + text_columns,
              grid.cells_.begin() + static_cast<std::ptrdiff_t>(TextGrid::index(bottom + 1, 1)),
              grid.cells_.begin());
    if (on_page()) {
        std::memmove(pixels_.data(), pixel_row_start(pixels_, 2),
                     static_cast<std::size_t>(bottom - 1) * text_row_pixels);
        std::move(looks_.begin() + text_columns,
                  looks_.begin() + static_cast<std::ptrdiff_t>(TextGrid::index(bottom + 1, 1)),
                  looks_.begin());
    } else if (&grid == &page_) {
        set_painted(1, bottom, false);
    }
    clear_rows(bottom, bottom);
    mark_rows(1, bottom);
}

// A cell that keeps its byte and colour and whose pixels are its glyph needs nothing.
// A cell that changes is marked anyway, so its pixels need no comparing.
template <class ByteAt>
void Screen::write_cells(int row, int column, std::size_t count, ByteAt byte_at,
                         std::uint8_t colour) {
    TextGrid& grid = shown_grid();
    const std::size_t first = TextGrid::index(row, column);
    TextCell* target = &grid.cells_[first];
    const bool page_grid = &grid == &page_;
    // The first and last of the cells written that may look different now.
    std::size_t first_changed = count;
    std::size_t last_changed = 0;
    const auto note_change = [&](std::size_t i) {
        first_changed = std::min(first_changed, i);
        last_changed = i;
    };
    if (!on_page()) {
        for (std::size_t i = 0; i < count; ++i) {
            const TextCell cell{byte_at(i), colour};
            if (target[i] != cell) note_change(i);
            target[i] = cell;
        }
        // Cells of the page written while it is not shown leave its pixels behind.
        if (page_grid)
            std::fill_n(looks_.begin() + static_cast<std::ptrdiff_t>(first), count,
                        CellLook{0, 0, true});
        if (first_changed <= last_changed)
            mark_cells(row, column + static_cast<int>(first_changed),
                       column + static_cast<int>(last_changed));
        return;
    }
    // Most runs put the cells the page shows already: a tight loop finds them.
    std::size_t kept = 0;
    while (kept < count && target[kept] == TextCell{byte_at(kept), colour} &&
           looks_[first + kept] == CellLook{})
        ++kept;
    if (kept == count) return;
    // Only the entries of cells to paint are ever read.
    std::array<const Glyph*, text_columns> glyphs;
    std::array<PaintSpan, text_columns> spans;
    std::size_t span_count = 0;
    bool changed = false;
    for (std::size_t i = kept; i < count; ++i) {
        const TextCell cell{byte_at(i), colour};
        const bool same = target[i] == cell;
        const bool was_painted = looks_[first + i] == CellLook{};
        if (same && was_painted) continue;
        note_change(i);
        glyphs[i] = &glyph_of(cell.byte);
        const bool black = is_black(cell, *glyphs[i]);
        const bool stays_black =
            was_painted && black && is_black(target[i], glyph_of(target[i].byte));
        changed = changed || !same;
        target[i] = cell;
        looks_[first + i] = CellLook{};
        // A black cell over a black one leaves its pixels as they are.
        if (stays_black) continue;
        PaintSpan* last = span_count > 0 ? &spans[span_count - 1] : nullptr;
        if (last != nullptr && last->first + last->count == i && last->black == black)
            ++last->count;
        else
            spans[span_count++] = PaintSpan{i, 1, black};
    }
    std::uint8_t* out = pixel_row_start(pixels_, row) + (column - 1) * glyph_width;
    // Only a run whose cells all stay the same may have pixels to compare.
    const bool compare = !changed;
    for (std::size_t k = 0; k < span_count; ++k) {
        if (!spans[k].black) pixels_black_ = false;
        if (paint_span(out, spans[k], glyphs, colour, compare)) changed = true;
    }
    if (changed)
        mark_cells(row, column + static_cast<int>(first_changed),
                   column + static_cast<int>(last_changed));
}

void Screen::put_cell(int row, int column, TextCell cell) {
    write_cells(
        row, column, 1, [byte = cell.byte](std::size_t) { return byte; }, cell.colour);
}

void Screen::put_cells(int row, int column, std::string_view bytes, std::uint8_t colour) {
    write_cells(
        row, column, bytes.size(),
        [bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }, colour);
}

void Screen::fill_cells(int row, int column, int count, TextCell cell) {
    write_cells(
        row, column, static_cast<std::size_t>(count),
        [byte = cell.byte](std::size_t) { return byte; }, cell.colour);
}

void Screen::set_painted(int first_row, int last_row, bool painted) {
    // As whole words: filled as a struct, each look is eight byte stores.
    const auto word = __builtin_bit_cast(std::uint64_t, CellLook{0, 0, !painted});
    CellLook* const first = looks_.data() + TextGrid::index(first_row, 1);
    const std::size_t count = TextGrid::index(last_row + 1, 1) - TextGrid::index(first_row, 1);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(static_cast<void*>(first + i), &word, sizeof word);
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

void Screen::set_title_note(std::string note) {
    if (note == title_note_) return;
    title_note_ = std::move(note);
    ++version_;
}

}  // namespace lf
