#pragma once
// Rows as aligned columns for people: numbers to the right, the name to the left.
// The table fits 80 columns under short headers, each column as wide as its widest
// value and a long name cut short; a wide one shows every column whole under its
// full name.

#include <array>
#include <cstdint>
#include <string>

#include "tools/roster/columns.hpp"
#include "tools/roster/commands.hpp"

namespace lf {

// What the first pass over the rows finds for the table that fits.
struct TableMeasure {
    std::array<std::size_t, column_count> widest{};
    std::uint64_t incomplete_record = 0;  // the last record when the file ends inside it
};
void measure_row(TableMeasure& measure, const BoxerRow& row);

struct TableLayout {
    TableWidth width = TableWidth::wide;
    std::array<std::size_t, column_count> widths{};
    std::uint64_t incomplete_record = 0;
};

// The widths for a roster of `record_count` records: a wide table's are every
// column's widest possible value (and the widest name); the fitting one's what
// `measure` found, the name cut to what 80 columns leave.
TableLayout table_layout(TableWidth width, std::uint64_t record_count, const TableMeasure& measure);
void append_table_header(std::string& out, const TableLayout& layout);
void append_table_row(std::string& out, const TableLayout& layout, const BoxerRow& row);
// The table that fits has no column "complete": a line after it names the record the
// file holds only part of.
void append_table_end(std::string& out, const TableLayout& layout);

}  // namespace lf
