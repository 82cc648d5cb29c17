#pragma once
// The values a writer may give the writable fields, as `set` and `import` read them.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "tools/roster/columns.hpp"

namespace lf {

// A whole decimal number within the column's range ("max" for money), or why not,
// in words that follow "FIELD: ".
Result<std::uint32_t> value_for(Column column, std::string_view text);

// What store() put into a writable column's cells. Inline, as an import and its
// report ask it a dozen times a row.
inline std::uint32_t stored_value(const WorkingRecord& record, Column column) {
    const std::optional<Field> field = field_of(column);
    if (!field) return 0;
    const FieldRule& rule = rule_of(*field);
    if (rule.encoding == Encoding::byte) return record[rule.first_cell];
    if (rule.encoding == Encoding::money) return money_of(record);
    return value_of(record, *field);
}

// "rank, total_fights, ..., money": the columns a writer may change.
std::string writable_column_names();

// The writable columns in the order of the table.
inline constexpr std::array<Column, 12> writable_columns{
    Column::rank,  Column::total_fights, Column::wins,         Column::losses,
    Column::kos,   Column::tkos,         Column::disqualified, Column::speed,
    Column::power, Column::stamina,      Column::overall,      Column::money};

}  // namespace lf
