#pragma once
// The four rating bars with their percentages.

#include "screen/screen.hpp"
#include "sheet/sheet.hpp"

namespace lf {

// `field` is one of the ratings: speed, power, stamina or overall.
void draw_stat_bar(Screen& screen, const SheetState& sheet, Field field);
void draw_stat_bars(Screen& screen, const SheetState& sheet);

}  // namespace lf
