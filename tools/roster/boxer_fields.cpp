/*
 * Translates between a record's cells and the columns of a table. Reading goes through row_of,
 * which decodes a whole record into a BoxerRow, from which number_in then picks single values.
 * Writing goes through store, one column at a time and straight into the cells; writable_range
 * gives the limits a caller must apply first. The numeric fields from rank to overall are handled
 * by position, so the order of Column, Field and the tables must agree.
 */
#include "tools/roster/boxer_fields.hpp"

#include "screen/code_page_437.hpp"
#include "screen/utf8.hpp"
#include "sheet/sheet.hpp"

namespace lf {
namespace {

// Indexed by Column, so the order must be that of the enum. One name too few would still compile
// and leave a null pointer at the end.
constexpr std::array<const char*, column_count> names{
    "record", "name",    "height",  "weight", "rank",         "total_fights",
    "wins",   "losses",  "kos",     "tkos",   "disqualified", "speed",
    "power",  "stamina", "overall", "money",  "complete"};

constexpr std::size_t index_of(Column column) {
    return static_cast<std::size_t>(column);
}

}  // namespace

const char* column_name(Column column) {
    return names[index_of(column)];
}

std::optional<Column> column_named(std::string_view name) {
    for (Column column : all_columns)
        if (name == column_name(column)) return column;
    return std::nullopt;
}

std::optional<Field> field_of(Column column) {
    // Relies on rank to overall being consecutive: total_fights is column 5 and rank is 4, so it
    // becomes Field 1. Money lies outside this run, which is why its callers treat it apart.
    if (column < Column::rank || column > Column::overall) return std::nullopt;
    return static_cast<Field>(index_of(column) - index_of(Column::rank));
}

std::optional<ColumnRange> writable_range(Column column) {
    if (column == Column::money) return ColumnRange{0, largest_money};
    const std::optional<Field> field = field_of(column);
    if (!field) return std::nullopt;
    const FieldRange& range = range_of(*field);
    return ColumnRange{static_cast<std::uint32_t>(range.lowest),
                       static_cast<std::uint32_t>(range.highest)};
}

std::string name_text_of(const WorkingRecord& record) {
    std::string text;
    // A last cell of 0 means there is no name; leaving here keeps the length below from being
    // worked out from it.
    if (record.last_name_cell == 0) return text;
    // Appended in place: the export decodes a million names this way.
    text.reserve(static_cast<std::size_t>(record.last_name_cell - cell::name_start + 1));
    // The last name cell is included. A byte can become up to three in UTF-8, so the room reserved
    // is a least size, not a limit.
    for (int j = cell::name_start; j <= record.last_name_cell; ++j)
        append_utf8(text, record[j] == 0 ? U'\u2400' : unicode_of_cp437(record[j]));
    return text;
}

BoxerRow row_of(const WorkingRecord& record, std::uint64_t record_number,
                std::size_t bytes_in_file) {
    BoxerRow row;
    row.record = record_number;
    row.name = name_text_of(record);
    row.height = record[cell::height];
    row.weight = weight_of(record[cell::weight]);
    // The index is both the place in field_places and the Field by which the row is later read, so
    // the two orders must match.
    for (std::size_t i = 0; i < field_places.size(); ++i)
        row.fields[i] = record[field_places[i].cell];
    row.money = money_of(record);
    row.complete = bytes_in_file == record.cells.size();
    return row;
}

std::uint64_t number_in(const BoxerRow& row, Column column) {
    switch (column) {
        case Column::record:
            return row.record;
        case Column::height:
            return static_cast<std::uint64_t>(row.height);
        case Column::weight:
            return static_cast<std::uint64_t>(row.weight);
        case Column::money:
            return row.money;
        case Column::complete:
            return row.complete ? 1 : 0;
        default:
            break;
    }
    // The name column also ends here, has no Field and gives 0.
    const std::optional<Field> field = field_of(column);
    return field ? static_cast<std::uint64_t>(row[*field]) : 0;
}

// Money is split over three cells, lowest byte first: 70000 is stored as 112, 17 and 1, as 112 +
// 17 * 256 + 65536 is 70000. Nothing is checked here: bits above the third byte are dropped.
void store(WorkingRecord& record, Column column, std::uint32_t value) {
    if (column == Column::money) {
        record[cell::money_low] = static_cast<std::uint8_t>(value & 0xFF);
        record[cell::money_middle] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        record[cell::money_high] = static_cast<std::uint8_t>((value >> 16) & 0xFF);
        return;
    }
    // A column without a Field, such as height or name, leaves the record untouched and reports
    // nothing. A value above 255 would keep only its low byte.
    if (const std::optional<Field> field = field_of(column))
        record[place_of(*field).cell] = static_cast<std::uint8_t>(value);
}

}  // namespace lf
