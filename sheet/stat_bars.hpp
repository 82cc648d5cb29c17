#pragma once
// The four rating bars with their percentages.

#include <array>

#include "screen/page.hpp"
#include "screen/screen.hpp"
#include "sheet/sheet.hpp"

namespace lf {

// `field` is one of the ratings: speed, power, stamina or overall.
void draw_stat_bar(Screen& screen, const SheetState& sheet, Field field);
void draw_stat_bars(Screen& screen, const SheetState& sheet);

// How draw_stat_bar paints a rating's bar: the light blue run to the value, then
// the blue run from it, each fill in its own colour.
std::array<VerticalLines, 2> stat_bar_lines(const Screen& screen, const SheetState& sheet,
                                            Field field);
// The percentage printed beside a rating's bar.
float stat_bar_percentage(const SheetState& sheet, Field field);

}  // namespace lf
