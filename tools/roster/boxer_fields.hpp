#pragma once
// The roster as a table: one row a boxer, one column a field. Every value is
// decoded by the sheet's own code, so the tool shows what the editor shows.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "roster/boxer_record.hpp"
#include "sheet/layout.hpp"

namespace lf {

enum class Column {
    record,
    name,
    height,
    weight,
    rank,
    total_fights,
    wins,
    losses,
    kos,
    tkos,
    disqualified,
    speed,
    power,
    stamina,
    overall,
    money,
    complete
};
inline constexpr std::size_t column_count = 17;
inline constexpr std::array<Column, column_count> all_columns{
    Column::record,       Column::name,    Column::height, Column::weight,  Column::rank,
    Column::total_fights, Column::wins,    Column::losses, Column::kos,     Column::tkos,
    Column::disqualified, Column::speed,   Column::power,  Column::stamina, Column::overall,
    Column::money,        Column::complete};

const char* column_name(Column column);
std::optional<Column> column_named(std::string_view name);

// The eleven numeric fields of the sheet are columns rank to overall, in order.
std::optional<Field> field_of(Column column);

inline constexpr std::uint32_t largest_money = 16777215;

// The values a writer may give a column; nullopt for a read-only one.
struct ColumnRange {
    std::uint32_t lowest;
    std::uint32_t highest;
};
std::optional<ColumnRange> writable_range(Column column);

// One boxer as the tool shows it.
struct BoxerRow {
    std::uint64_t record = 0;  // from 1
    std::string name;          // code page 437 in UTF-8, control bytes as their pictures
    int height = 0;
    int weight = 0;
    std::array<int, field_count> fields{};  // rank to overall, as Field orders them
    std::uint32_t money = 0;
    bool complete = true;  // false for a last record the file holds only part of

    int& operator[](Field field) { return fields[static_cast<std::size_t>(field)]; }
    int operator[](Field field) const { return fields[static_cast<std::size_t>(field)]; }
};

// `bytes_in_file` of the record came from the file; the rest read as 0.
BoxerRow row_of(const WorkingRecord& record, std::uint64_t record_number,
                std::size_t bytes_in_file);

// The name cells as text: byte 0 is U+2400 and 1 to 31 and 127 the pictures the PC
// shows for them, so that no byte of a roster reaches a terminal or a spreadsheet
// as a control character.
std::string name_text_of(const WorkingRecord& record);

// The value of a numeric column (every column but name and complete).
std::uint64_t number_in(const BoxerRow& row, Column column);

// Stores a writable column's value in its cells; the value must be in its range.
void store(WorkingRecord& record, Column column, std::uint32_t value);

}  // namespace lf
