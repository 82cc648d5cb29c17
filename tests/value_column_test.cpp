// The browse step's value column in one pass leaves the page as the separate steps
// do, and marks exactly the cells that look different.

#include "sheet/value_column.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "screen/font.hpp"
#include "screen/page.hpp"
#include "sheet/stat_bars.hpp"

namespace lf {
namespace {

// A record of random bytes; some names are long or hold control bytes, some are empty.
WorkingRecord random_record(std::mt19937& random) {
    WorkingRecord record;
    for (std::uint8_t& byte : record.cells) byte = static_cast<std::uint8_t>(random());
    const auto name_length = static_cast<int>(random() % 8 == 0 ? random() % 90 : random() % 20);
    for (int i = 0; i < name_length; ++i) {
        auto& byte = record.cells[static_cast<std::size_t>(cell::name_start + i)];
        byte =
            static_cast<std::uint8_t>(random() % 16 == 0 ? 1 + random() % 31 : 'a' + random() % 26);
    }
    record.cells[static_cast<std::size_t>(cell::name_start + name_length)] = 0;
    record.last_name_cell = last_name_cell_of(record.cells);
    return record;
}

Screen sheet_page() {
    Screen screen;
    show_graphics_page(screen);
    set_logical_window(screen, -275, -275, 275, 275);
    set_colour(screen, colour::cyan);
    return screen;
}

bool cell_looks_different(const Screen& a, const Screen& b, int row, int column) {
    if (a.page().at(row, column) != b.page().at(row, column)) return true;
    for (int y = 0; y < glyph_height; ++y)
        if (std::memcmp(
                &a.pixels()[static_cast<std::size_t>(((row - 1) * glyph_height + y) * page_width +
                                                     (column - 1) * glyph_width)],
                &b.pixels()[static_cast<std::size_t>(((row - 1) * glyph_height + y) * page_width +
                                                     (column - 1) * glyph_width)],
                glyph_width) != 0)
            return true;
    return false;
}

// Whether the cell's pixels are its glyph in its colour.
bool holds_its_glyph(const Screen& screen, int row, int column) {
    const TextCell cell = screen.page().at(row, column);
    const Glyph& glyph = glyph_of(cell.byte);
    for (int y = 0; y < glyph_height; ++y) {
        for (int x = 0; x < glyph_width; ++x) {
            const bool lit = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
            const int px = (column - 1) * glyph_width + x;
            const int py = (row - 1) * glyph_height + y;
            if (screen.pixel(px, py) != (lit ? cell.colour : 0)) return false;
        }
    }
    return true;
}

TEST(ValueColumn, LeavesThePageAsTheSeparateStepsAndMarksWhatLooksDifferent) {
    std::mt19937 random(20261221);
    Screen separate = sheet_page();
    Screen together = sheet_page();
    SheetState separate_sheet;
    SheetState together_sheet;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const bool at_end = step % 37 == 36;
        const WorkingRecord record = random_record(random);
        // Now and then a line over the column, as the edit pass might leave one.
        if (step % 11 == 5) {
            for (Screen* screen : {&separate, &together}) {
                set_colour(*screen, colour::yellow);
                draw_line(*screen, -200, 30, 250, -20);
            }
        }
        clear_value_column(separate);
        if (!at_end) {
            show_sheet_values(separate, record, separate_sheet);
            draw_stat_bars(separate, separate_sheet);
        }
        // A name that the page would wrap or act on is left to the separate steps, whose
        // marks may take in cells written over with what they held.
        const auto name = name_bytes_of(record);
        const bool one_pass =
            name.size() <= 64 && std::none_of(name.begin(), name.end(), is_control_byte);
        const Screen before = together;
        show_value_column(together, at_end ? nullptr : &record, together_sheet);

        ASSERT_TRUE(together.pixels() == separate.pixels());
        ASSERT_EQ(together.page().cells(), separate.page().cells());
        ASSERT_EQ(together.page().row(), separate.page().row());
        ASSERT_EQ(together.page().column(), separate.page().column());
        ASSERT_EQ(together.colour(), separate.colour());
        if (!at_end) {
            ASSERT_EQ(together_sheet.shown, separate_sheet.shown);
        }
        for (int row = 1; row <= page_rows; ++row) {
            for (int column = 1; column <= text_columns; ++column) {
                const bool marked = together.cell_versions(row)[column - 1] > before.version();
                if (one_pass || at_end) {
                    ASSERT_EQ(marked, cell_looks_different(before, together, row, column))
                        << "row " << row << " column " << column;
                }
                if (together.shows_its_glyph(row, column)) {
                    ASSERT_TRUE(holds_its_glyph(together, row, column))
                        << "row " << row << " column " << column;
                }
            }
        }
        // The menu's colour blanks the next step's column.
        for (Screen* screen : {&separate, &together}) set_colour(*screen, colour::light_grey);
    }
}

}  // namespace
}  // namespace lf
