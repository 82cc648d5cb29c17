#include "tools/roster/table_output.hpp"

#include <algorithm>
#include <cstring>

#include "tools/roster/text_output.hpp"

namespace lf {
namespace {

constexpr std::string_view gap = "  ";

std::size_t widest_value(Column column, std::uint64_t record_count, std::size_t widest_name) {
    switch (column) {
        case Column::record:
            return std::to_string(std::max<std::uint64_t>(record_count, 1)).size();
        case Column::name:
            return widest_name;
        case Column::money:
            return std::to_string(largest_money).size();
        case Column::complete:
            return std::strlen("false");
        default:
            return 3;  // one byte, or a weight of up to 201
    }
}

Align align_of(Column column) {
    return column == Column::name || column == Column::complete ? Align::left : Align::right;
}

void append_cell(std::string& out, const TableLayout& layout, Column column,
                 std::string_view text) {
    if (column != Column::record) out += gap;
    // The last column needs no blanks after it.
    const std::size_t width =
        column == Column::complete ? 0 : layout.widths[static_cast<std::size_t>(column)];
    append_padded(out, text, width, align_of(column));
}

}  // namespace

TableLayout table_layout(std::uint64_t record_count, std::size_t widest_name) {
    TableLayout layout;
    for (const Column column : all_columns)
        layout.widths[static_cast<std::size_t>(column)] = std::max(
            std::strlen(column_name(column)), widest_value(column, record_count, widest_name));
    return layout;
}

void append_table_header(std::string& out, const TableLayout& layout) {
    for (const Column column : all_columns) append_cell(out, layout, column, column_name(column));
    out += '\n';
}

void append_table_row(std::string& out, const TableLayout& layout, const BoxerRow& row) {
    std::string value;
    for (const Column column : all_columns) {
        value.clear();
        append_value(value, row, column);
        append_cell(out, layout, column, value);
    }
    out += '\n';
}

}  // namespace lf
