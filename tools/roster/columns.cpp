#include "tools/roster/columns.hpp"

#include "screen/code_page_437.hpp"
#include "screen/utf8.hpp"
#include "tools/roster/revision.hpp"

namespace lf {

const char* column_name(Column column) {
    if (column == Column::record) return "record";
    if (column == Column::complete) return "complete";
    return rule_of(*field_of(column)).name;
}

std::optional<Column> column_named(std::string_view name) {
    for (Column column : all_columns)
        if (name == column_name(column)) return column;
    return std::nullopt;
}

std::optional<Field> field_of(Column column) {
    if (column == Column::record || column == Column::complete) return std::nullopt;
    return static_cast<Field>(static_cast<int>(column) - column_of_field(Field::name));
}

std::optional<FieldRange> writable_range(Column column) {
    const std::optional<Field> field = field_of(column);
    if (!field) return std::nullopt;
    return rule_of(*field).writable;
}

std::string name_text_of(const WorkingRecord& record) {
    const std::span<const std::uint8_t> bytes = name_bytes_of(record);
    std::string text;
    // Appended in place: the export decodes a million names this way.
    text.reserve(bytes.size());
    for (const std::uint8_t byte : bytes)
        append_utf8(text, byte == 0 ? U'\u2400' : unicode_of_cp437(byte));
    return text;
}

BoxerRow row_of(const WorkingRecord& record, std::uint64_t record_number,
                std::size_t bytes_in_file) {
    BoxerRow row;
    row.record = record_number;
    row.name = name_text_of(record);
    for (const FieldRule& rule : field_rules)
        row.values[index_of(rule.field)] = value_of(record, rule.field);
    row.complete = bytes_in_file == record.cells.size();
    row.digest = revision_digest(record, bytes_in_file);
    return row;
}

std::uint64_t number_in(const BoxerRow& row, Column column) {
    if (column == Column::record) return row.record;
    if (column == Column::complete) return row.complete ? 1 : 0;
    return row[*field_of(column)];
}

void store(WorkingRecord& record, Column column, std::uint32_t value) {
    if (const std::optional<Field> field = field_of(column)) store(record, *field, value);
}

}  // namespace lf
