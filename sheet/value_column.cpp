// The column is put together row by row first, in the order the separate steps
// would write it, and each row then goes to the page in one run with its bar's
// fills. Whatever would not stay in its row (a control byte, a text too long, bars
// drawn line by line) is left to the separate steps.

#include "sheet/value_column.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "screen/number_format.hpp"
#include "screen/page.hpp"
#include "sheet/layout.hpp"
#include "sheet/stat_bars.hpp"

namespace lf {
namespace {

constexpr int row_count = layout::last_value_row - layout::name_row + 1;
constexpr int first_column = layout::value_column;

// One row of the column: the cells it writes, from `first` to `last` (columns from
// 1), then its fills.
struct ComposedRow {
    TextCell* cells;  // columns 1 to 80
    int first = text_columns + 1;
    int last = 0;
    std::array<PixelFill, most_cell_fills> fills;
    std::size_t fill_count = 0;
};

void note_written(ComposedRow& row, int first, int last) {
    row.first = std::min(row.first, first);
    row.last = std::max(row.last, last);
}

void blank(ComposedRow& row, int column, int count,
           const std::array<TextCell, text_columns>& blanks) {
    std::memcpy(row.cells + column - 1, blanks.data(),
                static_cast<std::size_t>(count) * sizeof(TextCell));
    note_written(row, column, column + count - 1);
}

// Writes `bytes` from `column` on as one item would; false when the item would not
// stay where it starts.
bool place(ComposedRow& row, int column, std::string_view bytes, std::uint8_t colour) {
    if (bytes.empty()) return true;
    if (column + static_cast<int>(bytes.size()) - 1 > text_columns) return false;
    TextCell* out = row.cells + column - 1;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (is_control_byte(byte)) return false;
        *out++ = TextCell{byte, colour};
    }
    note_written(row, column, column + static_cast<int>(bytes.size()) - 1);
    return true;
}

// Writes a number with the blank put_number follows it with; the column after them,
// or 0 when they would not stay where they start.
int place_number(ComposedRow& row, int column, float value, std::uint8_t colour) {
    NumberChars number = number_chars(value);
    // A single's text is far shorter than the room.
    number.chars[number.length++] = ' ';
    return place(row, column, number.view(), colour) ? column + static_cast<int>(number.length) : 0;
}

// Adds a run of lines as its fill, clipped to the page, without the pixels of the
// cells from `first_after` to `last_after` and of `also_after`, which are written
// over it later; false when it is not one fill or leaves too many pieces.
bool add_lines(ComposedRow& row, const VerticalLines& lines, int first_after, int last_after,
               int also_after) {
    if (lines.kind == VerticalLines::Kind::nothing) return true;
    if (lines.kind == VerticalLines::Kind::line_by_line) return false;
    PixelFill fill = lines.fill;
    fill.x1 = std::max(fill.x1, 0);
    fill.y1 = std::max(fill.y1, 0);
    fill.x2 = std::min(fill.x2, page_width - 1);
    fill.y2 = std::min(fill.y2, page_height - 1);
    if (fill.x1 > fill.x2 || fill.y1 > fill.y2) return true;
    // The bars start right of the cells written later: nothing to cut, as a rule.
    const int first_cut_x = (std::min(first_after, also_after) - 1) * glyph_width;
    const int last_cut_x = std::max(last_after, also_after) * glyph_width - 1;
    if (fill.x1 > last_cut_x || fill.x2 < first_cut_x) {
        if (row.fill_count == row.fills.size()) return false;
        row.fills[row.fill_count++] = fill;
        return true;
    }
    std::array<PixelFill, most_cell_fills> pieces{fill, {}, {}, {}};
    std::size_t count = 1;
    for (const auto& [from, to] :
         {std::pair{first_after, last_after}, std::pair{also_after, also_after}}) {
        const int cut_x1 = (from - 1) * glyph_width;
        const int cut_x2 = to * glyph_width - 1;
        std::array<PixelFill, most_cell_fills> kept;
        std::size_t kept_count = 0;
        for (std::size_t i = 0; i < count; ++i) {
            PixelFill left = pieces[i];
            PixelFill right = pieces[i];
            left.x2 = std::min(left.x2, cut_x1 - 1);
            right.x1 = std::max(right.x1, cut_x2 + 1);
            for (const PixelFill& piece : {left, right}) {
                if (piece.x1 > piece.x2) continue;
                if (kept_count == kept.size()) return false;
                kept[kept_count++] = piece;
            }
        }
        pieces = kept;
        count = kept_count;
    }
    if (row.fill_count + count > row.fills.size()) return false;
    std::copy_n(pieces.begin(), count,
                row.fills.begin() + static_cast<std::ptrdiff_t>(row.fill_count));
    row.fill_count += count;
    return true;
}

// The record's values and bars over the blanked rows, in the order show_sheet_values
// and draw_stat_bars write them.
bool compose_record(const Screen& screen, const WorkingRecord& record, const SheetState& sheet,
                    std::array<ComposedRow, row_count>& rows) {
    const auto at = [&](int row) -> ComposedRow& {
        return rows[static_cast<std::size_t>(row - layout::name_row)];
    };
    constexpr std::uint8_t value_colour = layout::value_colour;
    const auto name = name_bytes_of(record);
    bool ok = place(at(layout::name_row), layout::entry_column,
                    std::string_view(reinterpret_cast<const char*>(name.data()), name.size()),
                    value_colour);
    ok = ok && place(at(layout::height_row), first_column, sheet.height_text, value_colour);
    ok = ok && place(at(layout::weight_row), first_column, sheet.weight_text, value_colour);
    for (const Field field : edited_fields) {
        const int row = layout::row_of(field);
        const int after = place_number(at(row), first_column, sheet[field], value_colour);
        ok = ok && after != 0;
        if (row >= layout::first_rating_row)
            ok = ok && place(at(row), after, layout::out_of_255, value_colour);
    }
    ok = ok && place(at(layout::money_row), first_column, sheet.money_text, value_colour);
    for (const Field field : {Field::speed, Field::power, Field::stamina, Field::overall}) {
        ComposedRow& row = at(layout::row_of(field));
        const int after = place_number(row, layout::percentage_column,
                                       stat_bar_percentage(sheet, field), colour::white);
        ok = ok && after != 0;
        for (const VerticalLines& lines : stat_bar_lines(screen, sheet, field))
            ok = ok && add_lines(row, lines, layout::percentage_column, after - 1,
                                 layout::percent_sign_column);
        ok = ok && place(row, layout::percent_sign_column, "%", colour::white);
    }
    return ok;
}

}  // namespace

void show_value_column(Screen& screen, const WorkingRecord* record, SheetState& sheet) {
    if (record != nullptr) read_sheet_values(*record, sheet);
    bool ok = screen.mode() == DisplayMode::graphics;
    std::array<TextCell, text_columns> blanks;
    blanks.fill(TextCell{' ', screen.colour()});
    // The rows' cells start as a copy of the page's, in room that is not filled
    // with blank cells first; the copy itself makes them.
    alignas(TextCell) std::array<std::byte, sizeof(TextCell) * text_columns * row_count> room;
    auto* const cells = static_cast<TextCell*>(
        std::memcpy(room.data(), &screen.page().at(layout::name_row, 1), room.size()));
    std::array<ComposedRow, row_count> rows;
    for (int r = layout::name_row; r <= layout::last_value_row && ok; ++r) {
        ComposedRow& row = rows[static_cast<std::size_t>(r - layout::name_row)];
        row.cells = cells + (r - layout::name_row) * text_columns;
        blank(row, layout::entry_column, layout::value_blanks, blanks);
        if (r >= layout::first_rating_row)
            blank(row, layout::entry_column + layout::value_blanks, layout::bar_blanks, blanks);
    }
    ok = ok && (record == nullptr || compose_record(screen, *record, sheet, rows));
    if (!ok) {
        clear_value_column(screen);
        if (record != nullptr) {
            show_sheet_values(screen, *record, sheet);
            draw_stat_bars(screen, sheet);
        }
        return;
    }
    for (int r = layout::name_row; r <= layout::last_value_row; ++r) {
        const ComposedRow& row = rows[static_cast<std::size_t>(r - layout::name_row)];
        screen.put_cells_and_fills(
            r, row.first,
            std::span<const TextCell>(row.cells + row.first - 1,
                                      static_cast<std::size_t>(row.last - row.first + 1)),
            std::span(row.fills).first(row.fill_count));
    }
    if (record == nullptr) {
        screen.set_cursor(layout::last_value_row + 1, 1);
        return;
    }
    set_colour(screen, colour::white);
    screen.set_cursor(layout::row_of(Field::overall) + 1, 1);
}

}  // namespace lf
