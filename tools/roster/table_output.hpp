#pragma once
// Rows as aligned columns for people: numbers to the right, the name to the left,
// each column as wide as its header or its widest value.

#include <array>
#include <cstdint>
#include <string>

#include "tools/roster/columns.hpp"

namespace lf {

struct TableLayout {
    std::array<std::size_t, column_count> widths{};
};

// The widths for a roster of `record_count` records whose widest name takes
// `widest_name` places; every other column's values have a known widest.
TableLayout table_layout(std::uint64_t record_count, std::size_t widest_name);
void append_table_header(std::string& out, const TableLayout& layout);
void append_table_row(std::string& out, const TableLayout& layout, const BoxerRow& row);

}  // namespace lf
