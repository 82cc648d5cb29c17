#pragma once
// A CSV row that holds no quote splits exactly at its commas, as any reader of CSV
// would split it: export and spreadsheets write almost every row so. Such a row is
// split here without the general parser, eight bytes at a time, taking no branch on
// where its commas fall, which is past guessing.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lf {

// More fields than export writes by far; a row of more goes to the parser.
inline constexpr std::size_t plain_field_limit = 64;

struct PlainRow {
    std::size_t fields = 0;
    // Where each field ends, one past its last byte; the slots past the limit take
    // what a word of commas writes beyond it.
    std::size_t ends[plain_field_limit + 16] = {};
};

namespace plain_csv {

constexpr std::uint64_t ones = 0x0101010101010101;
constexpr std::uint64_t high_bits = 0x8080808080808080;

// The high bit of each byte of `word` that is `c`, and no other bit.
inline std::uint64_t bytes_of(std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (ones * static_cast<unsigned char>(c));
    return ~(((x & ~high_bits) + ~high_bits) | x) & high_bits;
}

}  // namespace plain_csv

// Whether `line`, a row without its line end, holds no quote and at most
// plain_field_limit fields; `row` then says where its fields end. An empty line has
// no field: it is no row.
inline bool split_plain_row(std::string_view line, PlainRow& row) {
    const char* const data = line.data();
    const std::size_t size = line.size();
    std::size_t commas = 0;
    std::uint64_t quotes = 0;
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= size && commas <= plain_field_limit; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + at, sizeof word);
            quotes |= plain_csv::bytes_of(word, '"');
            std::uint64_t found = plain_csv::bytes_of(word, ',');
            // The high bits counted by a multiply: std::popcount is a call on plain x86-64.
            const auto count = static_cast<std::size_t>(((found >> 7) * plain_csv::ones) >> 56);
            // Four slots written whatever the count, then the rest, which few words have.
            for (std::size_t k = 0; k < 4; ++k) {
                row.ends[commas + k] = at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
                found &= found - 1;
            }
            for (std::size_t k = 4; k < count; ++k) {
                row.ends[commas + k] = at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
                found &= found - 1;
            }
            commas += count;
        }
    }
    for (; at < size && commas <= plain_field_limit; ++at) {
        quotes |= data[at] == '"' ? 1 : 0;
        if (data[at] == ',') row.ends[commas++] = at;
    }
    if (quotes != 0 || commas >= plain_field_limit) return false;
    row.ends[commas] = size;
    row.fields = size == 0 ? 0 : commas + 1;
    return true;
}

}  // namespace lf
