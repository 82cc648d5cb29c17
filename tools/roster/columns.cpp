/*
 * Builds table rows from records and stores single values back, leaving the layout of the cells to
 * the field rules. Only record and complete have no field behind them, so each function settles
 * those two before it asks a rule.
 */
#include "tools/roster/columns.hpp"

#include "screen/code_page_437.hpp"
#include "screen/utf8.hpp"
#include "tools/roster/revision.hpp"

namespace lf {

// The match is exact, letter case included; an unknown name gives nullopt.
std::optional<Column> column_named(std::string_view name) {
    for (Column column : all_columns)
        if (name == column_name(column)) return column;
    return std::nullopt;
}

std::optional<FieldRange> writable_range(Column column) {
    const std::optional<Field> field = field_of(column);
    if (!field) return std::nullopt;
    return rule_of(*field).writable;
}

void append_name_text(std::string& out, const WorkingRecord& record) {
    const std::span<const std::uint8_t> bytes = name_bytes_of(record);
    // Text already in the string is kept. The room counts one byte for each name byte, and the
    // string grows further when a character needs two or three.
    out.reserve(out.size() + bytes.size());
    for (const std::uint8_t byte : bytes) {
        // Printable ASCII is the same in code page 437 and UTF-8.
        if (byte >= 0x20 && byte < 0x7F)
            out += static_cast<char>(byte);
        else
            append_utf8(out, byte == 0 ? U'\u2400' : unicode_of_cp437(byte));
    }
}

std::string name_text_of(const WorkingRecord& record) {
    std::string text;
    // Appended in place: the export decodes a million names this way.
    append_name_text(text, record);
    return text;
}

BoxerRow row_of(const WorkingRecord& record, std::uint64_t record_number,
                std::size_t bytes_in_file) {
    BoxerRow row;
    row.record = record_number;
    row.name = name_text_of(record);
    // Each value is placed by its field's own index, so the order of the rules does not matter
    // here.
    for (const FieldRule& rule : field_rules)
        row.values[index_of(rule.field)] = value_of(record, rule.field);
    row.complete = bytes_in_file == record.cells.size();
    row.digest = revision_digest(record, bytes_in_file);
    return row;
}

std::uint64_t number_in(const BoxerRow& row, Column column) {
    // These two must be answered first: they have no field, and the last line dereferences
    // field_of without a test.
    if (column == Column::record) return row.record;
    if (column == Column::complete) return row.complete ? 1 : 0;
    return row[*field_of(column)];
}

void store(WorkingRecord& record, Column column, std::uint32_t value) {
    // For record and complete nothing is stored and no error is given.
    if (const std::optional<Field> field = field_of(column)) store(record, *field, value);
}

}  // namespace lf
