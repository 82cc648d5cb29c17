/*
 * Lays out boxer rows as aligned text in a wide or a fitting table. The rows go through
 * measure_row first, then table_layout fixes the widths, and the header, the rows and the end line
 * are appended with that one layout so that their columns line up. The fitting table takes its
 * widths from the measured values; the wide one uses upper bounds for its numbers and needs only
 * the widest name from the measure. Everything is appended to the caller's string, and nothing is
 * written out here.
 */
#include "tools/roster/table_output.hpp"

#include <algorithm>
#include <cstring>

#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

constexpr std::size_t fitting_width = 80;
// Three bytes in UTF-8 but one place on the screen, so a cut name keeps one character fewer than
// its width.
constexpr std::string_view ellipsis = "\u2026";

// Zero counts as one digit: the count starts at 1 and the loop runs only from 10 up, so 9 gives 1
// and 1234 gives 4.
std::size_t digits_of(std::uint64_t value) {
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

// A column is at least as wide as its header, so these names of three characters or fewer keep
// columns of small numbers narrow. A column without a case here keeps its full name.
const char* short_name(Column column) {
    switch (column) {
        case Column::record:
            return "#";
        case Column::height:
            return "ht";
        case Column::weight:
            return "wt";
        case Column::rank:
            return "rk";
        case Column::total_fights:
            return "fts";
        case Column::wins:
            return "won";
        case Column::losses:
            return "lst";
        case Column::kos:
            return "ko";
        case Column::tkos:
            return "tko";
        case Column::disqualified:
            return "dq";
        case Column::speed:
            return "spd";
        case Column::power:
            return "pow";
        case Column::stamina:
            return "sta";
        case Column::overall:
            return "ovr";
        default:
            return column_name(column);
    }
}

const char* header_of(const TableLayout& layout, Column column) {
    return layout.width == TableWidth::wide ? column_name(column) : short_name(column);
}

// The header, the rows and the sum of widths in table_layout all ask this, so they agree on which
// columns take up places.
bool shown(const TableLayout& layout, Column column) {
    return layout.width == TableWidth::wide || column != Column::complete;
}

std::size_t widest_value(Column column, std::uint64_t record_count, std::size_t widest_name) {
    switch (column) {
        case Column::record:
            return digits_of(std::max<std::uint64_t>(record_count, 1));
        case Column::name:
            return widest_name;
        case Column::money:
            return digits_of(largest_money);
        case Column::complete:
            return std::strlen("false");
        default:
            return 3;  // one byte, or a weight of up to 201
    }
}

// Two blanks between wide columns. The fitting table has one, and two after the
// name, so that a name of its whole width does not run into the number after it.
std::string_view gap_before(const TableLayout& layout, Column column) {
    if (column == Column::record) return "";
    if (layout.width == TableWidth::wide || column == Column::height) return "  ";
    return " ";
}

Align align_of(Column column) {
    return column == Column::name || column == Column::complete ? Align::left : Align::right;
}

Column last_column(const TableLayout& layout) {
    return layout.width == TableWidth::wide ? Column::complete : Column::money;
}

void append_cell(std::string& out, const TableLayout& layout, Column column,
                 std::string_view text) {
    out += gap_before(layout, column);
    // The last column needs no blanks after it.
    const std::size_t width = column == Column::complete && column == last_column(layout)
                                  ? 0
                                  : layout.widths[static_cast<std::size_t>(column)];
    append_padded(out, text, width, align_of(column));
}

// The name in `width` places: a longer one loses its end to an ellipsis. Every
// character of a name takes one place.
std::string cut_to(const std::string& name, std::size_t width) {
    // With a width of 5, "Robert" keeps "Robe" and the ellipsis takes the fifth place. The loop
    // stops when the count equals the width, so the width must be at least 1; table_layout gives
    // the name four or more.
    if (display_width(name) <= width) return name;
    std::string cut;
    std::size_t places = 0;
    for (const char c : name) {
        // A byte of the form 10xxxxxx continues a UTF-8 character. Only the other bytes are
        // counted, so the loop stops before a whole character and never splits one.
        const bool starts_character = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts_character && ++places == width) break;
        cut += c;
    }
    return cut + std::string(ellipsis);
}

}  // namespace

void measure_row(TableMeasure& measure, const BoxerRow& row) {
    for (const Column column : all_columns) {
        // The complete column stays at 0: the fitting table leaves it out, and the wide one has
        // its own bound for it.
        std::size_t width = 0;
        if (column == Column::name)
            width = display_width(row.name);
        else if (column != Column::complete)
            width = digits_of(number_in(row, column));
        std::size_t& widest = measure.widest[static_cast<std::size_t>(column)];
        widest = std::max(widest, width);
    }
    // Stays 0 while the rows are whole, which append_table_end takes as nothing to report.
    if (!row.complete) measure.incomplete_record = row.record;
}

TableLayout table_layout(TableWidth width, std::uint64_t record_count,
                         const TableMeasure& measure) {
    TableLayout layout;
    layout.width = width;
    layout.incomplete_record = measure.incomplete_record;
    const std::size_t widest_name = measure.widest[static_cast<std::size_t>(Column::name)];
    for (const Column column : all_columns) {
        const std::size_t value = width == TableWidth::wide
                                      ? widest_value(column, record_count, widest_name)
                                      : measure.widest[static_cast<std::size_t>(column)];
        layout.widths[static_cast<std::size_t>(column)] =
            std::max(std::strlen(header_of(layout, column)), value);
    }
    if (width == TableWidth::wide) return layout;
    auto& record = layout.widths[static_cast<std::size_t>(Column::record)];
    // Makes room for the highest record number even if the measured rows stop short of it: with
    // 1200 records and rows measured up to 99, the column gets 4 places and not 2.
    record = std::max(record, digits_of(std::max<std::uint64_t>(record_count, 1)));
    // The name gets what the other columns leave of 80 places.
    std::size_t others = 0;
    for (const Column column : all_columns)
        if (column != Column::name && shown(layout, column))
            others +=
                gap_before(layout, column).size() + layout.widths[static_cast<std::size_t>(column)];
    auto& name = layout.widths[static_cast<std::size_t>(Column::name)];
    // The 1 is the blank before the name, which the sum above leaves out along with the name. If
    // the others take 60 places, 19 remain: a widest name of 25 is cut to 19, one of 12 keeps 12.
    // Comparing before subtracting keeps the unsigned result from wrapping round.
    const std::size_t room = fitting_width > others + 1 ? fitting_width - others - 1 : 0;
    // The header "name" needs its four places even when less room is left, so the line grows past
    // 80 once the other columns take more than 75.
    name = std::max(std::strlen("name"), std::min(name, room));
    return layout;
}

void append_table_header(std::string& out, const TableLayout& layout) {
    for (const Column column : all_columns)
        if (shown(layout, column)) append_cell(out, layout, column, header_of(layout, column));
    out += '\n';
}

void append_table_row(std::string& out, const TableLayout& layout, const BoxerRow& row) {
    std::string value;
    for (const Column column : all_columns) {
        if (!shown(layout, column)) continue;
        value.clear();
        append_value(value, row, column);
        if (column == Column::name && layout.width == TableWidth::fit)
            value = cut_to(value, layout.widths[static_cast<std::size_t>(Column::name)]);
        append_cell(out, layout, column, value);
    }
    out += '\n';
}

void append_table_end(std::string& out, const TableLayout& layout) {
    // A wide table already tells this in its complete column.
    if (layout.width == TableWidth::wide || layout.incomplete_record == 0) return;
    out += "record " + std::to_string(layout.incomplete_record) +
           " is incomplete: the file ends inside it, and its missing cells read as 0\n";
}

}  // namespace lf
