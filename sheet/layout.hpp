#pragma once
// Where everything of the boxer sheet stands on the 80 x 30 page: the title block,
// the field labels on rows 4 to 18 with the value column beside them, the menu on
// rows 20 to 22 and the messages of row 24. The program flow, the edit pass and the
// money and save questions all place their texts by these.

#include <array>
#include <cstdint>

#include "roster/boxer_fields.hpp"
#include "screen/screen.hpp"

namespace lf::layout {

// A text with its place and colour.
struct PlacedText {
    int row;
    int column;
    std::uint8_t colour;
    const char* text;
};

inline constexpr std::array<PlacedText, 3> title_block{
    {{1, 22, colour::light_blue, "Character Editor -- Leatherfist"},
     {2, 35, colour::light_green, "by Brisko"},
     {3, 34, colour::red, "Version 3.0"}}};

// The labels stand in column 1 of rows 4 to 18, one a row, in cyan.
inline constexpr int first_label_row = 4;
inline constexpr std::uint8_t label_colour = colour::cyan;
inline constexpr std::array<const char*, 15> field_labels{
    "Name          :", "Height        :", "Weight        :", "Rank          :", "Total Fights  :",
    "Wins          :", "Losses        :", "KO's          :", "TKO's         :", "Disqualified  :",
    "Speed         :", "Power         :", "Stamina       :", "Overall       :", "Money         :"};

static_assert(field_labels.size() == field_count);

// Each field's value stands on its label's row, and the labels follow the fields.
constexpr int row_of(Field field) {
    return first_label_row + static_cast<int>(index_of(field));
}

inline constexpr int name_row = row_of(Field::name);
inline constexpr int height_row = row_of(Field::height);
inline constexpr int weight_row = row_of(Field::weight);
inline constexpr int first_rating_row = row_of(Field::speed);  // Power, Stamina, Overall follow
inline constexpr int money_row = row_of(Field::money);
inline constexpr int last_value_row = money_row;
static_assert(name_row == 4 && first_rating_row == 14 && money_row == 18);

// Values are printed from column 16, so that after the blank of their sign place
// their digits start in column 17, where the name, hints, entries and questions go.
inline constexpr int value_column = 16;
inline constexpr int entry_column = 17;
inline constexpr std::uint8_t value_colour = colour::light_cyan;
inline constexpr std::uint8_t hint_colour = colour::white;

// What follows a rating on the sheet; the edit pass reprints it in two other forms.
inline constexpr const char* out_of_255 = "of 255 ";
inline constexpr const char* out_of_255_rejected = " of 255";
inline constexpr const char* out_of_255_accepted = "of 255";

// The blanking of the value column: 22 cells from column 17 on every row, and on the
// rating and money rows 40 more from column 39, over the percentages and the bars.
inline constexpr int value_blanks = 22;
inline constexpr int bar_blanks = 40;

// A bar's percentage stands from column 36, its "%" in column 40.
inline constexpr int percentage_column = 36;
inline constexpr int percent_sign_column = 40;

inline constexpr std::array<PlacedText, 3> menu{{{20, 34, colour::light_grey, "N>ext Boxer "},
                                                 {21, 34, colour::light_grey, "E>dit Boxer"},
                                                 {22, 33, colour::light_grey, "ESC>ape - Quit"}}};

inline constexpr int message_row = 24;
inline constexpr PlacedText last_boxer{message_row, 31, colour::yellow, "Last Boxer On File"};
inline constexpr PlacedText save_question{message_row, 34, colour::yellow, "Save (Y/n):"};
inline constexpr PlacedText money_question{money_row, entry_column, colour::white,
                                           "(Max Money Out?) (y/N)"};
// Blanks that erase the money question, whatever the answer.
inline constexpr int money_question_blanks = 25;

}  // namespace lf::layout
