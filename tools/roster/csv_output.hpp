#pragma once
// Rows as RFC 4180 CSV: a header of the column names, CRLF line ends, and a field
// in quotes (quotes doubled) when it holds a comma, a quote, CR or LF, or starts
// or ends with a blank, which spreadsheets would otherwise drop. The row's revision
// comes after the columns (tools/roster/revision.hpp).

#include <span>
#include <string>
#include <string_view>

#include "tools/roster/columns.hpp"

namespace lf {

inline constexpr std::string_view csv_line_end = "\r\n";

// A name that a spreadsheet would take for a formula (=, +, -, @, a tab or CR first)
// with a ' before it, which spreadsheets show as text and import reads back as the
// name; a name that starts with ' before such a character gets one more, so that the
// guard is never taken for part of a name. Every other name as it is.
std::string name_as_csv_guards_it(std::string_view name);

void append_csv_field(std::string& out, std::string_view text);
void append_csv_line(std::string& out, std::span<const std::string_view> fields);
void append_csv_header(std::string& out);
void append_csv_row(std::string& out, const BoxerRow& row);

}  // namespace lf
