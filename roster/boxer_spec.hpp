#pragma once
// Made-up boxers as roster records, for the bundled sample, the tests and the
// benchmarks: the fields the editor shows set from plain numbers, every other cell
// left as the caller's background has it.

#include <array>
#include <cstdint>
#include <string>

#include "roster/boxer_record.hpp"

namespace lf {

struct BoxerSpec {
    std::string name = "Test Boxer";  // up to 24 characters
    int height = 70;                  // inches
    int weight_cell = 0x45;           // packed decimal: 147 pounds
    int rank = 5;
    int speed = 200, power = 128, stamina = 51, overall = 255;
    int total_fights = 30, wins = 20, losses = 10, kos = 5, tkos = 3, disqualified = 1;
    std::uint32_t money = 1000000;
};

// The weight cell of 102 to 201 pounds: the two digits over 102, packed.
constexpr int packed_weight(int pounds) {
    return ((pounds - 102) / 10) * 16 + (pounds - 102) % 10;
}

// The boxer's record over `background`: the name from cell 2 with zeros after it up
// to cell 26, the fields in their cells, every other cell as the background has it.
RecordBytes make_record(const BoxerSpec& boxer, const RecordBytes& background);

}  // namespace lf
