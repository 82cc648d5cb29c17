#pragma once
// The core browse step's floor: writing exactly the page area one step changes and
// nothing else. What changed is found beforehand by comparing the page before and
// after the step; the floor then stores each changed cell with its glyph painted,
// and fills the changed pixels of the lines (the bars) a run of one colour at a time.

#include <cstdint>
#include <cstring>
#include <vector>

#include "screen/font.hpp"
#include "screen/glyph_rows.hpp"
#include "screen/screen.hpp"

namespace lf::bench {

struct PageChanges {
    struct Cell {
        std::size_t index;  // in the page's cells, row by row
        TextCell cell;
    };
    struct PixelRun {
        std::size_t first;  // in the page's pixels
        std::size_t count;
        std::uint8_t colour;
    };
    std::vector<Cell> cells;     // painted with their glyphs
    std::vector<PixelRun> runs;  // the rest of the changed pixels
};

// What the step from `before` to `after` changed on the page.
inline PageChanges page_changes(const Screen& before, const Screen& after) {
    PageChanges changes;
    std::vector<bool> glyph_pixels(after.pixels().size());
    const auto pixel_at = [](int row, int column, int y, int x) {
        return static_cast<std::size_t>(((row - 1) * glyph_height + y) * page_width +
                                        (column - 1) * glyph_width + x);
    };
    for (int row = 1; row <= page_rows; ++row) {
        // Most rows are as they were: the whole row is compared first.
        const std::size_t row_start = static_cast<std::size_t>(row - 1) * text_row_pixels;
        if (std::memcmp(&after.page().at(row, 1), &before.page().at(row, 1),
                        text_columns * sizeof(TextCell)) == 0 &&
            std::memcmp(&after.pixels()[row_start], &before.pixels()[row_start], text_row_pixels) ==
                0)
            continue;
        for (int column = 1; column <= text_columns; ++column) {
            const TextCell& cell = after.page().at(row, column);
            bool changed = !(cell == before.page().at(row, column));
            for (int y = 0; y < glyph_height && !changed; ++y)
                changed =
                    std::memcmp(&after.pixels()[pixel_at(row, column, y, 0)],
                                &before.pixels()[pixel_at(row, column, y, 0)], glyph_width) != 0;
            // A cell that shows no glyph holds line pixels, which the runs below fill.
            if (!changed || !after.shows_its_glyph(row, column)) continue;
            changes.cells.push_back(
                {static_cast<std::size_t>((row - 1) * text_columns + column - 1), cell});
            for (int y = 0; y < glyph_height; ++y)
                for (int x = 0; x < glyph_width; ++x)
                    glyph_pixels[pixel_at(row, column, y, x)] = true;
        }
    }
    for (std::size_t i = 0; i < after.pixels().size();) {
        if (i % page_width == 0 &&
            std::memcmp(&after.pixels()[i], &before.pixels()[i], page_width) == 0) {
            i += page_width;
            continue;
        }
        const std::uint8_t colour = after.pixels()[i];
        if (glyph_pixels[i] || colour == before.pixels()[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < after.pixels().size() && end % page_width != 0 && !glyph_pixels[end] &&
               after.pixels()[end] == colour && after.pixels()[end] != before.pixels()[end])
            ++end;
        changes.runs.push_back({i, end - i, colour});
        i = end;
    }
    return changes;
}

// Writes the changes into a page's cells and pixels. Kept out of its caller, so that
// the floor's code, and so its count, does not move with what else the caller inlines.
[[gnu::noinline]] inline void write_page_changes(const PageChanges& changes, TextCell* cells,
                                                 std::uint8_t* pixels) {
    for (const PageChanges::Cell& changed : changes.cells) {
        cells[changed.index] = changed.cell;
        const std::size_t row = changed.index / text_columns;
        const std::size_t column = changed.index % text_columns;
        std::uint8_t* out = pixels + row * text_row_pixels + column * glyph_width;
        for (const std::uint8_t bits : glyph_of(changed.cell.byte)) {
            put_glyph_row(out, bits, changed.cell.colour);
            out += page_width;
        }
    }
    for (const PageChanges::PixelRun& run : changes.runs)
        std::memset(pixels + run.first, run.colour, run.count);
}

}  // namespace lf::bench
