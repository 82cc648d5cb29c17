/*
 * Turns a boxer's record into the numbers and texts of the value column and prints them. Showing a
 * record first refills the sheet state and then prints the height, weight, ratings, counts and
 * money from it, so that the two agree. The name alone is printed straight from the record.
 * Clearing the column blanks the screen and leaves the state as it was.
 */
#include "sheet/sheet.hpp"

#include <string_view>

#include "screen/number_format.hpp"
#include "screen/page.hpp"

namespace lf {

std::string height_text_of(std::uint8_t height_cell) {
    return number_text(static_cast<std::int16_t>(height_cell)) + "\"";
}

std::string weight_text_of(std::uint8_t weight_cell) {
    return number_text(static_cast<double>(weight_of(weight_cell)));
}

std::string money_text_of(std::uint32_t money) {
    // Single precision holds every whole number only up to 16,777,216; a larger amount may be
    // rounded, as 16,777,217 is to 16,777,216.
    return number_text(static_cast<float>(money));
}

void clear_value_column(Screen& screen) {
    for (int row = layout::name_row; row <= layout::last_value_row; ++row) {
        move_cursor(screen, row, layout::entry_column);
        put_blanks(screen, layout::value_blanks);
        if (row >= layout::first_rating_row) {
            // Carries on where the first blanks ended, at column 17 + 22 = 39.
            put_blanks(screen, layout::bar_blanks);
            line_feed(screen);
        }
    }
}

void read_sheet_values(const WorkingRecord& record, SheetState& sheet) {
    sheet.height_text = height_text_of(record[cell::height]);
    sheet.weight_text = weight_text_of(record[cell::weight]);
    for (const Field field : edited_fields)
        sheet[field] = static_cast<float>(value_of(record, field));
    sheet.money_value = static_cast<float>(money_of(record));
    sheet.money_text = money_text_of(money_of(record));
}

void show_sheet_values(Screen& screen, const WorkingRecord& record, SheetState& sheet) {
    read_sheet_values(record, sheet);
    set_colour(screen, layout::value_colour);
    move_cursor(screen, layout::name_row, layout::entry_column);
    put_items(screen, name_bytes_of(record));
    move_cursor(screen, layout::height_row, layout::value_column);
    put_text_line(screen, sheet.height_text);
    move_cursor(screen, layout::weight_row, layout::value_column);
    put_text_line(screen, sheet.weight_text);
    for (const Field field : edited_fields) {
        const int row = layout::row_of(field);
        move_cursor(screen, row, layout::value_column);
        // Rows above 14 hold a bare number. From there on the number must leave its line open,
        // since the "of 255 " follows it on the same row.
        if (row < layout::first_rating_row) {
            put_number_line(screen, sheet[field]);
        } else {
            put_number(screen, sheet[field]);
            put_text_line(screen, layout::out_of_255);
        }
    }
    move_cursor(screen, layout::money_row, layout::value_column);
    put_text_line(screen, sheet.money_text);
    // Printing that follows starts in white, not in the value colour.
    set_colour(screen, colour::white);
}

}  // namespace lf
