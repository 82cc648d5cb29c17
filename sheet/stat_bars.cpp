/*
 * Draws each rating as a bar of two runs of vertical lines that meet at the value, with its
 * percentage beside it. The same runs can also be planned without drawing them; both ways use the
 * same bounds, step and colours, and have to be changed together. Ratings are read from the sheet
 * state, which must be filled beforehand.
 */
#include "sheet/stat_bars.hpp"

#include "screen/number_format.hpp"
#include "screen/page.hpp"

namespace lf {
namespace {

struct BarPlace {
    float y1;
    float y2;
};

// The two heights a bar's lines run between. Overall has no case of its own and takes the default.
BarPlace bar_place(Field field) {
    switch (field) {
        case Field::speed:
            return {26, 32};
        case Field::power:
            return {9, 14};
        case Field::stamina:
            return {-10, -4};
        default:
            return {-28, -22};
    }
}

// 55/64 of a logical unit: a little less than one pixel column, so no column is skipped.
constexpr float bar_step = 0.859375f;
constexpr std::uint8_t bar_colour = colour::light_blue;
constexpr std::uint8_t bar_rest_colour = colour::blue;

}  // namespace

void draw_stat_bar(Screen& screen, const SheetState& sheet, Field field) {
    const float value = sheet[field];
    const BarPlace bar = bar_place(field);
    const int row = layout::row_of(field);

    set_colour(screen, bar_colour);
    draw_vertical_lines(screen, 0, value, bar_step, bar.y1, bar.y2);
    set_colour(screen, bar_rest_colour);
    draw_vertical_lines(screen, value, 255, bar_step, bar.y1, bar.y2);
    set_colour(screen, colour::white);

    move_cursor(screen, row, layout::percentage_column);
    put_number_line(screen, stat_bar_percentage(sheet, field));
    // Placed on its own, so that the sign keeps its column whether the number has one digit or
    // three.
    move_cursor(screen, row, layout::percent_sign_column);
    put_text_line(screen, "%");
}

void draw_stat_bars(Screen& screen, const SheetState& sheet) {
    for (Field field : {Field::speed, Field::power, Field::stamina, Field::overall})
        draw_stat_bar(screen, sheet, field);
}

std::array<VerticalLines, 2> stat_bar_lines(const Screen& screen, const SheetState& sheet,
                                            Field field) {
    const float value = sheet[field];
    const BarPlace bar = bar_place(field);
    std::array<VerticalLines, 2> lines{
        plan_vertical_lines(screen, 0, value, bar_step, bar.y1, bar.y2),
        plan_vertical_lines(screen, value, 255, bar_step, bar.y1, bar.y2)};
    // No colour is set on the screen before planning, so each fill is given its own here.
    lines[0].fill.colour = bar_colour;
    lines[1].fill.colour = bar_rest_colour;
    return lines;
}

float stat_bar_percentage(const SheetState& sheet, Field field) {
    // The fraction is dropped, not rounded: 254 gives 99.6 and shows 99, and only 255 reaches 100.
    return static_cast<float>(integer_part(static_cast<double>(sheet[field]) * 100.0 / 255.0));
}

}  // namespace lf
