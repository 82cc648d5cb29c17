/*
 * Compares two ways of writing a run of text cells with a result worked out inside the test.
 * prepared() builds a screen with a chosen earlier content in row 14, expected_outcome() applies
 * the run to copies of that screen's pixels and cells, and outcome_after() reads the same data
 * back from the real screens. The expectation has to be taken before the run is written, because
 * it starts from the screen's current state. A row counts as moved when its version is above the
 * one noted just before the write.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/font.hpp"
#include "screen/screen.hpp"

namespace lf {
namespace {

// What writing a run of cells leaves behind: the page, the cells, and which rows moved.
struct Outcome {
    // One byte per pixel, page_width bytes to a pixel row, top row first; 0 is an unlit pixel.
    std::vector<std::uint8_t> pixels;
    std::vector<TextCell> cells;
    // Index 0 is text row 1. The braces start every entry at false, so expected_outcome() needs to
    // set just the run's row.
    std::array<bool, page_rows> rows_moved{};
    // The defaulted comparison covers all three members, so a single assertion checks pixels,
    // cells and marks together.
    bool operator==(const Outcome&) const = default;
};

enum class Background {
    cleared,
    painted,        // every pixel lit by a fill
    same_text,      // the run already there
    other_colour,   // the run's bytes in another colour
    scrolled,       // the run in another colour and a fill, scrolled up into the row
    written_unseen  // the run written into the page's cells before the page was shown
};

// Rows count from 1. The scrolled background also uses the row below, so this must not be the last
// row.
constexpr int run_row = 14;

// The caller must make sure that the run fits between column and the right edge; nothing here
// clips it.
Screen prepared(Background background, int column, const std::string& bytes, std::uint8_t colour) {
    Screen screen;
    const auto put_run = [&](int row, std::uint8_t run_colour) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            screen.put_cell(row, column + static_cast<int>(i),
                            TextCell{static_cast<std::uint8_t>(bytes[i]), run_colour});
    };
    // This has to come before set_mode(), since the case is about cells filled while the graphics
    // page is not yet shown. It also skips reset_grid() below.
    if (background == Background::written_unseen) put_run(run_row, colour);
    screen.set_mode(DisplayMode::graphics);
    if (background != Background::written_unseen) screen.reset_grid();
    // XOR with a nonzero number always gives a different colour, and 5 touches the low three bits
    // alone: 7 becomes 2, 15 becomes 10.
    const auto other = static_cast<std::uint8_t>(colour ^ 5);
    switch (background) {
        case Background::painted:
            screen.fill_pixels(0, 0, 639, 479, colour::light_blue);
            break;
        case Background::same_text:
            put_run(run_row, colour);
            break;
        case Background::other_colour:
            put_run(run_row, other);
            break;
        case Background::scrolled:
            // Drawn one row too low on purpose: the scroll then carries both the text and the fill
            // up into row 14. With glyphs 16 pixels high the fill covers pixel rows 227 to 233,
            // which end up at 211 to 217.
            put_run(run_row + 1, other);
            screen.fill_pixels(300, run_row * glyph_height + 3, 400, run_row * glyph_height + 9,
                               colour::blue);
            screen.scroll_text_area();
            break;
        default:
            break;
    }
    return screen;
}

Outcome outcome_after(const Screen& screen, std::uint64_t before) {
    Outcome outcome{screen.pixels(), screen.page().cells(), {}};
    for (int r = 1; r <= page_rows; ++r)
        outcome.rows_moved[static_cast<std::size_t>(r - 1)] = screen.row_version(r) > before;
    return outcome;
}

// The plain way: every cell's glyph pixel by pixel, and its row moved when any cell
// or pixel of the run changed.
Outcome expected_outcome(const Screen& screen, int column, const std::string& bytes,
                         std::uint8_t colour) {
    Outcome outcome{screen.pixels(), screen.page().cells(), {}};
    // One flag is enough for the whole run, since a run stays within one row.
    bool changed = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const TextCell cell{static_cast<std::uint8_t>(bytes[i]), colour};
        const int c = column + static_cast<int>(i);
        TextCell& target =
            outcome.cells[static_cast<std::size_t>((run_row - 1) * text_columns + c - 1)];
        // The old cell must be compared before the next line overwrites it.
        changed = changed || target != cell;
        target = cell;
        const Glyph& glyph = glyph_of(cell.byte);
        for (int y = 0; y < glyph_height; ++y) {
            for (int x = 0; x < glyph_width; ++x) {
                // The top bit of a glyph byte is its leftmost pixel, so x = 0 tests 0x80 and x = 7
                // tests 0x01.
                const bool lit = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
                std::uint8_t& pixel = outcome.pixels[static_cast<std::size_t>(
                    ((run_row - 1) * glyph_height + y) * page_width + (c - 1) * glyph_width + x)];
                // Unlit glyph pixels are written as 0 and not skipped, so a cell wipes whatever
                // fill lay beneath it.
                const std::uint8_t painted = lit ? colour : 0;
                changed = changed || pixel != painted;
                pixel = painted;
            }
        }
    }
    outcome.rows_moved[run_row - 1] = changed;
    return outcome;
}

// Writing a run of cells, all at once or one cell at a time, paints and marks the
// page exactly as the plain way does, whatever the page held before.
TEST(ScreenCells, RunsPaintAsGlyphByGlyph) {
    std::vector<std::string> runs = {" ",
                                     std::string(22, ' '),
                                     std::string(40, ' '),
                                     std::string(80, ' '),
                                     "Boxer 12",
                                     " 147",
                                     "N>ext Boxer ",
                                     std::string("\0\0\xff \xff", 5),
                                     "a  b"};
    // Four runs of 64 bytes take in all 256 byte values; a single run of 256 would not fit a row.
    for (int first = 0; first < 256; first += 64) {
        std::string all;
        for (int b = first; b < first + 64; ++b) all += static_cast<char>(b);
        runs.push_back(all);
    }
    for (const std::string& bytes : runs) {
        const int length = static_cast<int>(bytes.size());
        for (const int column : {1, 17, 39, text_columns - length + 1}) {
            // Long runs do not fit at every start. A run of 64 at column 39 would end at column
            // 102, so it is skipped, while its last start, 80 - 64 + 1 = 17, ends exactly at
            // column 80.
            if (column < 1 || column + length - 1 > text_columns) continue;
            for (const std::uint8_t colour : {colour::black, colour::light_grey, colour::white}) {
                for (const Background background :
                     {Background::cleared, Background::painted, Background::same_text,
                      Background::other_colour, Background::scrolled, Background::written_unseen}) {
                    Screen together = prepared(background, column, bytes, colour);
                    // Noted after the background is drawn, so that the background's own changes do
                    // not count as moved rows.
                    const std::uint64_t before = together.version();
                    const Outcome expected = expected_outcome(together, column, bytes, colour);
                    // The copy carries the same versions, so the one value of before serves both
                    // screens.
                    Screen one_by_one = together;
                    together.put_cells(run_row, column, bytes, colour);
                    for (int i = 0; i < length; ++i)
                        one_by_one.put_cell(
                            run_row, column + i,
                            TextCell{static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]),
                                     colour});
                    const auto where = ::testing::Message()
                                       << "run of " << length << " at column " << column
                                       << " colour " << int{colour} << " background "
                                       << static_cast<int>(background);
                    ASSERT_TRUE(outcome_after(together, before) == expected) << where;
                    ASSERT_TRUE(outcome_after(one_by_one, before) == expected) << where;
                }
            }
        }
    }
}

}  // namespace
}  // namespace lf
