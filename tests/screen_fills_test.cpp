// A run of cells with fills over it, put in one go, leaves the page as putting each
// cell and then painting each fill does, and marks exactly the cells that look
// different. The fills are bars' pieces: over the same pixel rows or others, whole
// cells or parts of them, one colour after another, as a bar's two runs meet.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "screen/page.hpp"
#include "screen/screen.hpp"

namespace lf {
namespace {

constexpr int fill_row = 14;
constexpr int first_column = 30;
constexpr int column_count = 12;

bool cell_looks_different(const Screen& a, const Screen& b, int row, int column) {
    if (a.page().at(row, column) != b.page().at(row, column)) return true;
    for (int y = 0; y < glyph_height; ++y) {
        const auto at = static_cast<std::size_t>(((row - 1) * glyph_height + y) * page_width +
                                                 (column - 1) * glyph_width);
        if (std::memcmp(&a.pixels()[at], &b.pixels()[at], glyph_width) != 0) return true;
    }
    return false;
}

std::vector<PixelFill> random_fills(std::mt19937& random) {
    const int top = (fill_row - 1) * glyph_height;
    const int left = (first_column - 1) * glyph_width;
    // Most steps keep to two sets of rows, so that looks over the same rows build up.
    const int y1 = top + static_cast<int>(random() % 2) * 3;
    const int y2 = y1 + 5 + static_cast<int>(random() % 2) * (random() % 8 == 0 ? 4 : 0);
    const std::uint8_t colours[] = {colour::light_blue, colour::blue, colour::yellow,
                                    colour::black};
    std::vector<PixelFill> fills;
    const auto count = random() % 4;
    for (std::size_t i = 0; i < count; ++i) {
        const int x1 = left + static_cast<int>(random() % (column_count * glyph_width));
        const int x2 =
            std::min(x1 + static_cast<int>(random() % 40), left + column_count * glyph_width - 1);
        const bool other_rows = random() % 6 == 0;
        fills.push_back({x1, other_rows ? top + 8 : y1, x2, other_rows ? top + 12 : y2,
                         colours[random() % (random() % 4 == 0 ? 4 : 2)]});
    }
    return fills;
}

TEST(ScreenFills, RunsWithFillsPaintAsCellsThenFillsAndMarkWhatLooksDifferent) {
    std::mt19937 random(20261221);
    Screen separate;
    Screen together;
    show_graphics_page(separate);
    show_graphics_page(together);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        std::vector<TextCell> cells(column_count, TextCell{' ', colour::cyan});
        // Now and then a glyph in the run, as a percentage beside its bar.
        if (random() % 3 == 0)
            cells[random() % column_count] = {static_cast<std::uint8_t>('0' + random() % 10),
                                              colour::white};
        const std::vector<PixelFill> fills = random_fills(random);
        for (int i = 0; i < column_count; ++i)
            separate.put_cell(fill_row, first_column + i, cells[static_cast<std::size_t>(i)]);
        for (const PixelFill& f : fills) separate.fill_pixels(f.x1, f.y1, f.x2, f.y2, f.colour);
        const Screen before = together;
        together.put_cells_and_fills(fill_row, first_column, cells, fills);

        ASSERT_TRUE(together.pixels() == separate.pixels());
        ASSERT_EQ(together.page().cells(), separate.page().cells());
        for (int column = 1; column <= text_columns; ++column) {
            const bool marked = together.cell_versions(fill_row)[column - 1] > before.version();
            ASSERT_EQ(marked, cell_looks_different(before, together, fill_row, column))
                << "column " << column;
        }
    }
}

}  // namespace
}  // namespace lf
