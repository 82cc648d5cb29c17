#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/screen.hpp"

namespace lf {
namespace {

// What a run of cells leaves behind: the page, the cells, and which rows moved.
struct Outcome {
    std::vector<std::uint8_t> pixels;
    std::vector<TextCell> cells;
    std::array<bool, page_rows> rows_moved{};
    bool operator==(const Outcome&) const = default;
};

enum class Background { cleared, painted, same_text, other_colour };

Screen prepared(Background background, int row, int column, const std::string& bytes,
                std::uint8_t colour) {
    Screen screen;
    screen.set_mode(DisplayMode::graphics);
    screen.reset_grid();
    if (background == Background::painted) screen.fill_pixels(0, 0, 639, 479, colour::light_blue);
    const auto earlier =
        background == Background::other_colour ? static_cast<std::uint8_t>(colour ^ 5) : colour;
    if (background == Background::same_text || background == Background::other_colour) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            screen.put_cell(row, column + static_cast<int>(i),
                            TextCell{static_cast<std::uint8_t>(bytes[i]), earlier});
    }
    return screen;
}

template <typename Write>
Outcome outcome_of(Background background, int row, int column, const std::string& bytes,
                   std::uint8_t colour, Write write) {
    Screen screen = prepared(background, row, column, bytes, colour);
    const std::uint64_t before = screen.version();
    write(screen);
    Outcome outcome{screen.pixels(), screen.page().cells(), {}};
    for (int r = 1; r <= page_rows; ++r)
        outcome.rows_moved[static_cast<std::size_t>(r - 1)] = screen.row_version(r) > before;
    return outcome;
}

// A run of cells paints, and marks its row, exactly as its cells do one by one.
TEST(ScreenCells, RunsMatchCellByCell) {
    std::vector<std::string> runs = {" ",
                                     std::string(22, ' '),
                                     std::string(40, ' '),
                                     std::string(80, ' '),
                                     "Boxer 12",
                                     " 147",
                                     "N>ext Boxer ",
                                     std::string("\0\0\xff \xff", 5),
                                     "a  b"};
    for (int first = 0; first < 256; first += 64) {
        std::string all;
        for (int b = first; b < first + 64; ++b) all += static_cast<char>(b);
        runs.push_back(all);
    }
    for (const std::string& bytes : runs) {
        const int length = static_cast<int>(bytes.size());
        for (const int column : {1, 17, 39, text_columns - length + 1}) {
            if (column < 1 || column + length - 1 > text_columns) continue;
            for (const std::uint8_t colour : {colour::black, colour::light_grey, colour::white}) {
                for (const Background background :
                     {Background::cleared, Background::painted, Background::same_text,
                      Background::other_colour}) {
                    const int row = 14;
                    const Outcome together =
                        outcome_of(background, row, column, bytes, colour,
                                   [&](Screen& s) { s.put_cells(row, column, bytes, colour); });
                    const Outcome one_by_one =
                        outcome_of(background, row, column, bytes, colour, [&](Screen& s) {
                            for (int i = 0; i < length; ++i)
                                s.put_cell(row, column + i,
                                           TextCell{static_cast<std::uint8_t>(
                                                        bytes[static_cast<std::size_t>(i)]),
                                                    colour});
                        });
                    ASSERT_TRUE(together == one_by_one)
                        << "run of " << length << " at column " << column << " colour "
                        << int{colour} << " background " << static_cast<int>(background);
                }
            }
        }
    }
}

}  // namespace
}  // namespace lf
