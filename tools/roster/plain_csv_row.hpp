#pragma once
// A CSV row that holds no quote splits exactly at its commas, as any reader of CSV
// would split it: export and spreadsheets write almost every row so. Such a row is
// split here without the general parser, in one look at each byte that takes no
// branch on it, since where the commas fall is past guessing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace lf {

// More fields than export writes by far; a row of more goes to the parser.
inline constexpr std::size_t plain_field_limit = 64;

struct PlainRow {
    std::size_t fields = 0;
    // One past each field's last byte; the slot past the limit takes the commas beyond it.
    std::array<std::size_t, plain_field_limit + 1> ends{};
};

// Whether `line`, a row without its line end, holds no quote and at most
// plain_field_limit fields; `row` then says where its fields end. An empty line has
// no field: it is no row.
inline bool split_plain_row(std::string_view line, PlainRow& row) {
    const std::size_t size = line.size();
    std::size_t commas = 0;
    bool quoted = false;
    for (std::size_t at = 0; at < size; ++at) {
        const char c = line[at];
        // The slot of the field being read is written at each byte, so that it ends
        // up holding where the comma after that field is.
        row.ends[std::min(commas, plain_field_limit)] = at;
        commas += c == ',' ? 1 : 0;
        quoted |= c == '"';
    }
    if (quoted || commas >= plain_field_limit) return false;
    row.ends[commas] = size;
    row.fields = size == 0 ? 0 : commas + 1;
    return true;
}

}  // namespace lf
