#pragma once
// The boxer record: 208 one-byte cells, and the cells the editor knows by name.

#include <algorithm>
#include <array>
#include <cstdint>

namespace lf {

inline constexpr int record_size = 208;

namespace cell {
inline constexpr int name_start = 2;
inline constexpr int height = 27;
inline constexpr int weight = 28;
inline constexpr int rank = 31;
inline constexpr int speed = 32;
inline constexpr int power = 33;
inline constexpr int stamina = 34;
inline constexpr int overall = 35;
inline constexpr int total_fights = 138;
inline constexpr int wins = 140;
inline constexpr int losses = 142;
inline constexpr int money_low = 146;
inline constexpr int money_middle = 147;
inline constexpr int money_high = 148;
inline constexpr int kos = 150;
inline constexpr int tkos = 152;
inline constexpr int disqualified = 158;
}  // namespace cell

// The only cells ever written back, in the order of the write-back.
inline constexpr std::array<int, 14> editable_cells{
    cell::rank,         cell::speed, cell::power,  cell::stamina,     cell::overall,
    cell::total_fights, cell::wins,  cell::losses, cell::money_low,   cell::money_middle,
    cell::money_high,   cell::kos,   cell::tkos,   cell::disqualified};

using RecordBytes = std::array<std::uint8_t, record_size>;

// The name runs from cell 2 to the cell before the first 0 above cell 2; with no
// such 0 there is no name, and 0 says so.
inline int last_name_cell_of(const RecordBytes& cells) {
    const auto name_end = std::find(cells.begin() + cell::name_start + 1, cells.end(), 0);
    return name_end == cells.end() ? 0 : static_cast<int>(name_end - cells.begin()) - 1;
}

// The boxer on screen. The name is cells 2 to last_name_cell; 0 means no name.
struct WorkingRecord {
    RecordBytes cells{};
    int last_name_cell = 0;

    std::uint8_t& operator[](int index) { return cells[static_cast<std::size_t>(index)]; }
    std::uint8_t operator[](int index) const { return cells[static_cast<std::size_t>(index)]; }
};

// Money is an unsigned 24-bit little-endian amount over cells 146 to 148.
inline constexpr std::uint32_t largest_money = 16777215;

inline std::uint32_t money_of(const WorkingRecord& record) {
    return record[cell::money_low] + 256u * record[cell::money_middle] +
           65536u * record[cell::money_high];
}

// `money` must be at most largest_money. The high cell goes first, as the money
// question has always set them.
inline void set_money(WorkingRecord& record, std::uint32_t money) {
    record[cell::money_high] = static_cast<std::uint8_t>((money >> 16) & 0xFF);
    record[cell::money_middle] = static_cast<std::uint8_t>((money >> 8) & 0xFF);
    record[cell::money_low] = static_cast<std::uint8_t>(money & 0xFF);
}

}  // namespace lf
