#pragma once
// The boxer sheet: the value column beside the field labels, and what it keeps
// for the boxer on screen.

#include <array>
#include <string>

#include "roster/boxer_fields.hpp"
#include "screen/screen.hpp"
#include "sheet/layout.hpp"

namespace lf {

struct SheetState {
    // The edited fields, rank to overall: whole numbers 0..255 in single precision.
    std::array<float, edited_fields.size()> shown{};
    std::string height_text;
    std::string weight_text;
    float money_value = 0;
    std::string money_text;

    // `field` is one of the edited fields.
    float& operator[](Field field) { return shown[shown_index(field)]; }
    float operator[](Field field) const { return shown[shown_index(field)]; }

private:
    static std::size_t shown_index(Field field) {
        return index_of(field) - index_of(edited_fields.front());
    }
};

std::string height_text_of(std::uint8_t height_cell);
std::string weight_text_of(std::uint8_t weight_cell);
std::string money_text_of(std::uint32_t money);

// The sheet's values of `record`, as show_sheet_values keeps them.
void read_sheet_values(const WorkingRecord& record, SheetState& sheet);
void clear_value_column(Screen& screen);
void show_sheet_values(Screen& screen, const WorkingRecord& record, SheetState& sheet);

}  // namespace lf
