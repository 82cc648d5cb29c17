/*
 * Turns the text of a value, or of a whole FIELD=VALUE, into a number within its column's range,
 * or into an Error that says why not. parse_assignment finds the column and leaves the value to
 * value_for, which also works on its own. Both ask writable_range, where no range means that the
 * column is read only.
 */
#include "tools/roster/field_values.hpp"

#include <algorithm>

#include "tools/roster/commands.hpp"

namespace lf {
namespace {

std::string range_text(Column column, const FieldRange& range) {
    std::string text =
        "from " + std::to_string(range.lowest) + " to " + std::to_string(range.highest);
    if (column == Column::money) text += " or max";
    return text;
}

}  // namespace

Result<std::uint32_t> value_for(Column column, std::string_view text) {
    const std::optional<FieldRange> range = writable_range(column);
    if (!range) return Error{std::string(column_name(column)) + " is read only"};
    // Only this exact spelling counts; "MAX" goes on to the digit check and is refused there.
    if (column == Column::money && text == "max") return largest_money;
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
        return Error{"'" + std::string(text) + "' is not a whole number " +
                     range_text(column, *range)};
    // Past any range well before it could overflow.
    std::uint64_t value = 0;
    // Held at 2^40 after each digit, so thirty nines end there and are refused instead of wrapping
    // round to a small number.
    for (char c : text)
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(c - '0'),
                                        std::uint64_t{1} << 40);
    if (value < range->lowest || value > range->highest)
        return Error{std::string(text) + " is outside the range " + range_text(column, *range)};
    return static_cast<std::uint32_t>(value);
}

std::string writable_column_names() {
    std::string names;
    for (Column column : writable_columns) {
        if (!names.empty()) names += ", ";
        names += column_name(column);
    }
    return names;
}

Result<Assignment> parse_assignment(std::string_view text) {
    // Splits at the first '=', so "wins=1=2" has the value "1=2", which value_for refuses, as it
    // does the empty one of "wins=".
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return Error{"'" + std::string(text) + "' is not FIELD=VALUE"};
    const std::string_view field = text.substr(0, equals);
    const std::optional<Column> column = column_named(field);
    if (!column)
        return Error{"'" + std::string(field) + "' is not a field; the writable ones are " +
                     writable_column_names()};
    // value_for would refuse this too, but without listing the writable fields.
    if (!writable_range(*column))
        return Error{std::string(field) + " is read only; the writable fields are " +
                     writable_column_names()};
    const Result<std::uint32_t> value = value_for(*column, text.substr(equals + 1));
    if (!value) return Error{std::string(field) + ": " + value.error()};
    return Assignment{*column, *value};
}

}  // namespace lf
