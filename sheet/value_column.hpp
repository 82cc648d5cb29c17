#pragma once
// A browse step's value column in one pass.

#include "roster/boxer_record.hpp"
#include "screen/screen.hpp"
#include "sheet/sheet.hpp"

namespace lf {

// Leaves the page, its cursor and colour as clear_value_column and then, for a
// record, show_sheet_values and draw_stat_bars would, and keeps the record's values
// in `sheet`; but each cell and bar pixel is written once, with its last content,
// and only what looks different is marked. No record: the column is only blanked.
void show_value_column(Screen& screen, const WorkingRecord* record, SheetState& sheet);

}  // namespace lf
