/*
 * Every access goes through the rule table: the field picks its rule, and the rule's encoding
 * picks how the cells are read or written. The name is the exception, since only the record's
 * last_name_cell says where it ends.
 */
#include "roster/boxer_fields.hpp"

namespace lf {

std::span<const std::uint8_t> name_bytes_of(const WorkingRecord& record) {
    if (record.last_name_cell == 0) return {};
    // Both ends belong to the name, hence the + 1: a last name cell of 11 gives cells 2 to 11, ten
    // bytes.
    return std::span<const std::uint8_t>(record.cells)
        .subspan(cell::name_start,
                 static_cast<std::size_t>(record.last_name_cell - cell::name_start + 1));
}

std::uint32_t value_of(const WorkingRecord& record, Field field) {
    const FieldRule& rule = rule_of(field);
    switch (rule.encoding) {
        case Encoding::byte:
            return record[rule.first_cell];
        case Encoding::packed_weight:
            return static_cast<std::uint32_t>(weight_of(record[rule.first_cell]));
        case Encoding::money:
            return money_of(record);
        case Encoding::characters:
            break;
    }
    return 0;
}

void store(WorkingRecord& record, Field field, std::uint32_t value) {
    const FieldRule& rule = rule_of(field);
    // A field with no range, such as height, is left unchanged.
    if (!rule.writable) return;
    if (rule.encoding == Encoding::money)
        set_money(record, value);
    else
        record[rule.first_cell] = static_cast<std::uint8_t>(value);
}

std::optional<CellSpan> cells_of(const WorkingRecord& record, Field field) {
    const FieldRule& rule = rule_of(field);
    if (field != Field::name) return CellSpan{rule.first_cell, rule.last_cell};
    if (record.last_name_cell == 0) return std::nullopt;
    return CellSpan{rule.first_cell, record.last_name_cell};
}

}  // namespace lf
