/*
 * Checks the pixels, percentage text, colour and cursor that drawing a rating bar leaves behind.
 * Each case builds a BarFixture, whose screen has a graphics page and a logical window, stores
 * ratings in its sheet, draws, and reads the page back. Expectations come from three sources: a
 * table of known columns, a rounding formula, and a slow reference that draws line by line on a
 * second screen. The last tests draw several bars, or one bar twice, to pin down what stays on the
 * page.
 */
#include "sheet/stat_bars.hpp"

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "screen/page.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

struct BarFixture {
    Screen screen;
    SheetState sheet;
    BarFixture() {
        show_graphics_page(screen);
        set_logical_window(screen, -275, -275, 275, 275);
    }
    // First and last column of `colour` on a bar row, from 320 on; -1 when absent.
    std::pair<int, int> run_of(int y, std::uint8_t colour) const {
        // Only the two ends are kept, so a hole between them would not show in the pair; the
        // column-by-column test below covers that.
        int first = -1;
        int last = -1;
        for (int x = 320; x < page_width; ++x) {
            if (screen.pixel(x, y) != colour) continue;
            if (first < 0) first = x;
            last = x;
        }
        return {first, last};
    }
};

TEST(StatBars, KnownValuesGiveTheirColumnsAndPercentages) {
    struct Case {
        int v;
        const char* percentage;  // columns 36..40
        int lit_last;            // -1: no light blue
        int unlit_first, unlit_last;
    };
    // For 128, (128 + 275) * 639 / 550 is about 468.2, so blue starts at 468 and light blue ends
    // at 467. Percentages are cut, not rounded: 254 of 255 is 99.6 and shows 99.
    const Case cases[] = {{0, " 0  %", -1, 320, 615},    {1, " 0  %", 320, 321, 615},
                          {3, " 1  %", 322, 323, 616},   {51, " 20 %", 378, 379, 615},
                          {128, " 50 %", 467, 468, 615}, {200, " 78 %", 551, 552, 616},
                          {254, " 99 %", 614, 615, 616}, {255, " 100%", 615, 616, 616}};
    for (const Case& c : cases) {
        BarFixture f;
        f.sheet[Field::speed] = static_cast<float>(c.v);
        draw_stat_bar(f.screen, f.sheet, Field::speed);
        for (int y = 212; y <= 217; ++y) {
            const auto lit = f.run_of(y, colour::light_blue);
            const auto unlit = f.run_of(y, colour::blue);
            EXPECT_EQ(lit.first, c.lit_last < 0 ? -1 : 320) << c.v;
            EXPECT_EQ(lit.second, c.lit_last) << c.v;
            EXPECT_EQ(unlit, std::make_pair(c.unlit_first, c.unlit_last)) << c.v;
        }
        EXPECT_EQ(test::cells_at(f.screen, 14, 36, 5), c.percentage) << c.v;
        // The draw must also leave white as the colour and the cursor at the start of the row
        // below the bar's row 14.
        EXPECT_EQ(f.screen.colour(), colour::white);
        EXPECT_EQ(f.screen.page().row(), 15);
        EXPECT_EQ(f.screen.page().column(), 1);
    }
}

TEST(StatBars, EveryValueFollowsTheColumnRule) {
    const double sx = static_cast<double>(1.1618181467056274f);
    for (int v = 0; v <= 255; ++v) {
        BarFixture f;
        f.sheet[Field::overall] = static_cast<float>(v);
        draw_stat_bar(f.screen, f.sheet, Field::overall);
        // First unlit column: the value's own position, rounded to a pixel column.
        const int p = static_cast<int>(std::nearbyint((v + 275) * sx));
        // The unlit lines start at v and step by 55/64, so the last one falls short of 255 by this
        // remainder in 64ths. Up to 14/64 it still rounds to column 616. For v = 3 the remainder
        // is 13, giving 616; for v = 51 it is 21, giving 615.
        const int e = (64 * (255 - v)) % 55 <= 14 ? 616 : 615;
        for (int x = 320; x <= 616; ++x) {
            const int expected = x < p ? 9 : x <= e ? 1 : 0;
            ASSERT_EQ(f.screen.pixel(x, 262), expected) << "v=" << v << " x=" << x;
        }
    }
}

// A bar drawn plainly: every vertical line of its lit part, then of its unlit part,
// through draw_line, as the loops of the original drew them.
void draw_bar_line_by_line(Screen& screen, float value, float y1, float y2) {
    set_colour(screen, colour::light_blue);
    // The step is 55/64 of a unit, just under one pixel column, so no column is skipped.
    for (float x = 0; x <= value; x += 0.859375f) draw_line(screen, x, y1, x, y2);
    set_colour(screen, colour::blue);
    // Blue must come second: where a lit line falls exactly on the value, as at 0 or 55, the unlit
    // part takes that column.
    for (float x = value; x <= 255; x += 0.859375f) draw_line(screen, x, y1, x, y2);
    set_colour(screen, colour::white);
}

// The first pixel where two pages differ, leaving out the percentage of the bar's
// row, which only draw_stat_bar writes; none when they agree.
std::optional<std::pair<int, int>> first_difference(const Screen& a, const Screen& b, int row) {
    const auto differs = [&](int x1, int x2, int y) {
        // Comparing bytes this way relies on one byte per pixel, stored row after row; x2 is
        // exclusive.
        const std::size_t start = static_cast<std::size_t>(y * page_width + x1);
        return std::memcmp(a.pixels().data() + start, b.pixels().data() + start,
                           static_cast<std::size_t>(x2 - x1)) != 0;
    };
    constexpr int percentage_start = 35 * glyph_width;
    constexpr int percentage_end = 40 * glyph_width;
    for (int y = 0; y < page_height; ++y) {
        const bool percentage_row = y / glyph_height + 1 == row;
        const bool different = percentage_row ? differs(0, percentage_start, y) ||
                                                    differs(percentage_end, page_width, y)
                                              : differs(0, page_width, y);
        if (!different) continue;
        // Reached only for a row known to differ, so the slow search for the exact column runs at
        // most once.
        for (int x = 0; x < page_width; ++x) {
            if (percentage_row && x >= percentage_start && x < percentage_end) continue;
            if (a.pixel(x, y) != b.pixel(x, y)) return std::make_pair(x, y);
        }
    }
    return std::nullopt;
}

TEST(StatBars, EveryBarAndValueGivesThePixelsOfItsLines) {
    struct Bar {
        Field field;
        float y1, y2;
    };
    const Bar bars[] = {{Field::speed, 26, 32},
                        {Field::power, 9, 14},
                        {Field::stamina, -10, -4},
                        {Field::overall, -28, -22}};
    std::vector<float> values;
    // Quarters are exact in a float, so these 1021 values bring no rounding of their own.
    for (int quarters = 0; quarters <= 4 * 255; ++quarters)
        values.push_back(static_cast<float>(quarters) / 4);
    // Values outside 0 to 255 leave one part without lines: below 0 the lit loop never runs, above
    // 255 the unlit one never does. The others are fractions that are not quarters.
    for (float v : {-3.0f, -0.5f, 0.1f, 77.7f, 254.99f, 255.5f, 300.0f}) values.push_back(v);
    BarFixture drawn;
    BarFixture plain;
    for (const Bar& bar : bars) {
        const int row = layout::row_of(bar.field);
        for (const float v : values) {
            for (BarFixture* f : {&drawn, &plain}) {
                show_graphics_page(f->screen);
                set_logical_window(f->screen, -275, -275, 275, 275);
            }
            // Over an earlier bar of another length, so that what stays of it counts too.
            const float earlier = 255 - v;
            drawn.sheet[bar.field] = earlier;
            draw_stat_bar(drawn.screen, drawn.sheet, bar.field);
            drawn.sheet[bar.field] = v;
            draw_stat_bar(drawn.screen, drawn.sheet, bar.field);
            draw_bar_line_by_line(plain.screen, earlier, bar.y1, bar.y2);
            draw_bar_line_by_line(plain.screen, v, bar.y1, bar.y2);
            const auto difference = first_difference(drawn.screen, plain.screen, row);
            // The message reads the optional only when the assertion fails, which is when it holds
            // a position.
            ASSERT_FALSE(difference) << "row " << row << " v=" << v << " at x=" << difference->first
                                     << " y=" << difference->second;
        }
    }
}

TEST(StatBars, FourBarsDrawOnlyOnTheirOwnPixelRows) {
    BarFixture f;
    f.sheet[Field::speed] = 10;
    f.sheet[Field::power] = 100;
    f.sheet[Field::stamina] = 150;
    f.sheet[Field::overall] = 250;
    draw_stat_bars(f.screen, f.sheet);
    for (int y = 0; y < page_height; ++y) {
        const bool bar_row = (y >= 212 && y <= 217) || (y >= 227 && y <= 232) ||
                             (y >= 243 && y <= 248) || (y >= 259 && y <= 264);
        // Column 616 belongs to a bar only when its unlit part reaches it.
        for (int x = 320; x <= 616; ++x) {
            const auto p = f.screen.pixel(x, y);
            // With these values speed and stamina reach column 616, while power and overall stop
            // at 615.
            if (x == 616 && bar_row) continue;
            ASSERT_EQ(p == 9 || p == 1, bar_row) << x << "," << y;
        }
    }
}

TEST(StatBars, RedrawWithAShorterUnlitPartLeavesColumn616) {
    BarFixture f;
    f.sheet[Field::power] = 200;  // unlit part ends at 616
    draw_stat_bar(f.screen, f.sheet, Field::power);
    f.sheet[Field::power] = 128;  // ends at 615
    draw_stat_bar(f.screen, f.sheet, Field::power);
    // The second draw ends at 615 and does not clear beyond its own lines, so the blue of the
    // first one remains.
    EXPECT_EQ(f.screen.pixel(616, 230), colour::blue);
    EXPECT_EQ(f.screen.pixel(467, 230), colour::light_blue);
    EXPECT_EQ(f.screen.pixel(468, 230), colour::blue);
}

TEST(StatBars, OneDigitPercentageAfter100LeavesTheOldZero) {
    BarFixture f;
    f.sheet[Field::stamina] = 255;
    draw_stat_bar(f.screen, f.sheet, Field::stamina);
    f.sheet[Field::stamina] = 20;
    draw_stat_bar(f.screen, f.sheet, Field::stamina);
    // 20 of 255 is 7.8, cut to 7. The last digit of 100 stands in column 39, which a one-digit
    // number does not overwrite.
    EXPECT_EQ(test::cells_at(f.screen, 16, 36, 5), " 7 0%");
}

}  // namespace
}  // namespace lf
