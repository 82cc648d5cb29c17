#pragma once
// The boxer sheet: the value column beside the field labels, and what it keeps
// for the boxer on screen.

#include <array>
#include <string>

#include "roster/boxer_record.hpp"
#include "screen/screen.hpp"
#include "sheet/layout.hpp"

namespace lf {

struct SheetState {
    std::array<float, field_count> shown{};  // whole numbers 0..255 in single precision
    std::string height_text;
    std::string weight_text;
    float money_value = 0;
    std::string money_text;

    float& operator[](Field field) { return shown[static_cast<std::size_t>(field)]; }
    float operator[](Field field) const { return shown[static_cast<std::size_t>(field)]; }
};

// The weight in pounds, 102 to 201, that the weight cell stands for.
int weight_of(std::uint8_t weight_cell);
std::string height_text_of(std::uint8_t height_cell);
std::string weight_text_of(std::uint8_t weight_cell);
std::string money_text_of(std::uint32_t money);

void clear_value_column(Screen& screen);
void show_sheet_values(Screen& screen, const WorkingRecord& record, SheetState& sheet);

}  // namespace lf
