#pragma once
// The fields of a boxer record: the cells each is kept in, how those bytes read,
// and the values a writer may give it. The sheet, the edit pass, the money question
// and the roster tool all go by this one table, so none of them can disagree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "roster/boxer_record.hpp"

namespace lf {

// In the order of the sheet's rows, which is also the order of the tool's columns.
enum class Field {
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
    money
};
inline constexpr std::size_t field_count = 15;

constexpr std::size_t index_of(Field field) {
    return static_cast<std::size_t>(field);
}

enum class Encoding {
    characters,     // one byte a character, from cell 2 to the last name cell
    byte,           // unsigned 8-bit
    packed_weight,  // two decimal digits, one a half byte, over 102 pounds
    money,          // unsigned 24-bit little-endian
};

// The whole numbers a writer may store in a field.
struct FieldRange {
    std::uint32_t lowest;
    std::uint32_t highest;
};

struct FieldRule {
    Field field;
    const char* name;  // the tool's name for it, in its tables and on its command line
    int first_cell;
    int last_cell;  // for the name the first: where it ends differs from record to record
    Encoding encoding;
    std::optional<FieldRange> writable;  // none for a field that nothing writes
};

inline constexpr std::array<FieldRule, field_count> field_rules{{
    {Field::name, "name", cell::name_start, cell::name_start, Encoding::characters, {}},
    {Field::height, "height", cell::height, cell::height, Encoding::byte, {}},
    {Field::weight, "weight", cell::weight, cell::weight, Encoding::packed_weight, {}},
    {Field::rank, "rank", cell::rank, cell::rank, Encoding::byte, FieldRange{1, 51}},
    {Field::total_fights, "total_fights", cell::total_fights, cell::total_fights, Encoding::byte,
     FieldRange{0, 255}},
    {Field::wins, "wins", cell::wins, cell::wins, Encoding::byte, FieldRange{0, 255}},
    {Field::losses, "losses", cell::losses, cell::losses, Encoding::byte, FieldRange{0, 255}},
    {Field::kos, "kos", cell::kos, cell::kos, Encoding::byte, FieldRange{0, 255}},
    {Field::tkos, "tkos", cell::tkos, cell::tkos, Encoding::byte, FieldRange{0, 255}},
    {Field::disqualified, "disqualified", cell::disqualified, cell::disqualified, Encoding::byte,
     FieldRange{0, 255}},
    {Field::speed, "speed", cell::speed, cell::speed, Encoding::byte, FieldRange{1, 255}},
    {Field::power, "power", cell::power, cell::power, Encoding::byte, FieldRange{1, 255}},
    {Field::stamina, "stamina", cell::stamina, cell::stamina, Encoding::byte, FieldRange{1, 255}},
    {Field::overall, "overall", cell::overall, cell::overall, Encoding::byte, FieldRange{1, 255}},
    {Field::money, "money", cell::money_low, cell::money_high, Encoding::money,
     FieldRange{0, largest_money}},
}};

constexpr const FieldRule& rule_of(Field field) {
    return field_rules[index_of(field)];
}

// The eleven one-byte fields that the edit pass visits, in its order, one after
// another from rank.
inline constexpr std::array<Field, 11> edited_fields{
    Field::rank,  Field::total_fights, Field::wins,         Field::losses,
    Field::kos,   Field::tkos,         Field::disqualified, Field::speed,
    Field::power, Field::stamina,      Field::overall};

namespace fields_checked {

constexpr bool table_in_field_order() {
    for (std::size_t i = 0; i < field_rules.size(); ++i)
        if (index_of(field_rules[i].field) != i) return false;
    return true;
}
static_assert(table_in_field_order(), "field_rules must list the fields in their order");

constexpr bool edited_fields_are_bytes_from_rank() {
    for (std::size_t i = 0; i < edited_fields.size(); ++i) {
        const FieldRule& rule = rule_of(edited_fields[i]);
        if (index_of(edited_fields[i]) != index_of(Field::rank) + i) return false;
        if (rule.encoding != Encoding::byte || !rule.writable) return false;
    }
    return true;
}
static_assert(edited_fields_are_bytes_from_rank());

}  // namespace fields_checked

// The name's bytes, cells 2 to the last name cell; none when there is no name.
std::span<const std::uint8_t> name_bytes_of(const WorkingRecord& record);

// The weight in pounds, 102 to 201, that the weight cell stands for. Its hex digits
// read as a decimal number: a packed-decimal byte gives its two digits, any other
// stops at the first letter.
constexpr int weight_of(std::uint8_t weight_cell) {
    const int tens = weight_cell >> 4;
    const int units = weight_cell & 15;
    if (tens > 9) return 102;
    if (units > 9) return 102 + tens;
    return 102 + 10 * tens + units;
}

// The number a field stands for: inches, pounds, a count, a rating or money; 0 for
// the name.
std::uint32_t value_of(const WorkingRecord& record, Field field);

// Stores a writable field's value in its cells; the value must be in its range.
void store(WorkingRecord& record, Field field, std::uint32_t value);

// The cells the field takes in this record, first to last; none for a missing name.
struct CellSpan {
    int first;
    int last;
};
std::optional<CellSpan> cells_of(const WorkingRecord& record, Field field);

}  // namespace lf
