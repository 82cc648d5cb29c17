#pragma once
// The roster as a table: one row a boxer, one column a field. The columns are the
// record's fields between the record number and whether the file holds all of it,
// and every value is decoded by the record's own rules, so the tool shows what the
// editor shows.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "roster/boxer_fields.hpp"

namespace lf {

constexpr int column_of_field(Field field) {
    return 1 + static_cast<int>(index_of(field));
}

// Each field's column is named by its field, so the two cannot fall out of step.
enum class Column {
    record = 0,
    name = column_of_field(Field::name),
    height = column_of_field(Field::height),
    weight = column_of_field(Field::weight),
    rank = column_of_field(Field::rank),
    total_fights = column_of_field(Field::total_fights),
    wins = column_of_field(Field::wins),
    losses = column_of_field(Field::losses),
    kos = column_of_field(Field::kos),
    tkos = column_of_field(Field::tkos),
    disqualified = column_of_field(Field::disqualified),
    speed = column_of_field(Field::speed),
    power = column_of_field(Field::power),
    stamina = column_of_field(Field::stamina),
    overall = column_of_field(Field::overall),
    money = column_of_field(Field::money),
    complete
};
inline constexpr std::size_t column_count = field_count + 2;
static_assert(static_cast<std::size_t>(Column::complete) + 1 == column_count,
              "every field has a column");

inline constexpr std::array<Column, column_count> all_columns = [] {
    std::array<Column, column_count> columns{};
    for (std::size_t i = 0; i < column_count; ++i) columns[i] = static_cast<Column>(i);
    return columns;
}();

std::optional<Column> column_named(std::string_view name);

// The field a column shows; none for record and complete. Inline, as an import asks
// it for every value of a million rows.
constexpr std::optional<Field> field_of(Column column) {
    if (column == Column::record || column == Column::complete) return std::nullopt;
    return static_cast<Field>(static_cast<int>(column) - column_of_field(Field::name));
}

constexpr const char* column_name(Column column) {
    if (column == Column::record) return "record";
    if (column == Column::complete) return "complete";
    return rule_of(*field_of(column)).name;
}

// The values a writer may give a column; nullopt for a read-only one.
std::optional<FieldRange> writable_range(Column column);

// One boxer as the tool shows it.
struct BoxerRow {
    std::uint64_t record = 0;  // from 1
    std::string name;          // code page 437 in UTF-8, control bytes as their pictures
    std::array<std::uint32_t, field_count> values{};  // each field's value_of; 0 for the name
    bool complete = true;      // false for a last record the file holds only part of
    std::uint64_t digest = 0;  // of the bytes the file holds, for the revision

    std::uint32_t operator[](Field field) const { return values[index_of(field)]; }
};

// `bytes_in_file` of the record came from the file; the rest read as 0.
BoxerRow row_of(const WorkingRecord& record, std::uint64_t record_number,
                std::size_t bytes_in_file);

// The name cells as text: byte 0 is U+2400 and 1 to 31 and 127 the pictures the PC
// shows for them, so that no byte of a roster reaches a terminal or a spreadsheet
// as a control character.
std::string name_text_of(const WorkingRecord& record);
// The same text appended to `out`, for callers that keep one string for many names.
void append_name_text(std::string& out, const WorkingRecord& record);

// The value of a numeric column (every column but name and complete).
std::uint64_t number_in(const BoxerRow& row, Column column);

// Stores a writable column's value in its cells; the value must be in its range.
void store(WorkingRecord& record, Column column, std::uint32_t value);

}  // namespace lf
