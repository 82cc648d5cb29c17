#pragma once
// The boxer sheet: the value column beside the field labels, and what it keeps
// for the boxer on screen.

#include <array>
#include <string>

#include "roster/boxer_record.hpp"
#include "screen/screen.hpp"

namespace lf {

// The eleven numeric fields, in the order of their rows (7 to 17).
enum class Field {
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
    overall
};
inline constexpr int field_count = 11;

struct FieldPlace {
    int row;
    int cell;
};
// KO's, TKO's and Disqualified follow the label order, not the cell order.
inline constexpr std::array<FieldPlace, field_count> field_places{{{7, cell::rank},
                                                                   {8, cell::total_fights},
                                                                   {9, cell::wins},
                                                                   {10, cell::losses},
                                                                   {11, cell::kos},
                                                                   {12, cell::tkos},
                                                                   {13, cell::disqualified},
                                                                   {14, cell::speed},
                                                                   {15, cell::power},
                                                                   {16, cell::stamina},
                                                                   {17, cell::overall}}};

inline constexpr const FieldPlace& place_of(Field field) {
    return field_places[static_cast<std::size_t>(field)];
}

struct SheetState {
    std::array<float, field_count> shown{};  // whole numbers 0..255 in single precision
    std::string height_text;
    std::string weight_text;
    float money_value = 0;
    std::string money_text;

    float& operator[](Field field) { return shown[static_cast<std::size_t>(field)]; }
    float operator[](Field field) const { return shown[static_cast<std::size_t>(field)]; }
};

std::string height_text_of(std::uint8_t height_cell);
std::string weight_text_of(std::uint8_t weight_cell);
std::string money_text_of(std::uint32_t money);

void clear_value_column(Screen& screen);
void show_sheet_values(Screen& screen, const WorkingRecord& record, SheetState& sheet);

}  // namespace lf
