/*
 * Checks the texts of a boxer's sheet, first as plain strings and then as they stand on the
 * screen. The text tests call the formatting functions directly. The fixture turns a boxer's
 * description into record bytes, copies them into a working record and draws it with
 * show_sheet_values(); the tests then read cells back by row and column. The graphics page has to
 * be up before anything is drawn, which the fixture's constructor sees to.
 */
#include "sheet/sheet.hpp"

#include "screen/page.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

using test::cells_at;

TEST(SheetTexts, Weight) {
    // The expected weights fit this reading: take the byte's two hex digits as a decimal number,
    // stop at the first letter, and add 102. So 0x45 gives 45 + 102 = 147, 0x1E gives 1 + 102 =
    // 103, and 0xA0 starts with a letter and gives 102.
    const std::pair<int, const char*> cases[] = {{0x00, " 102"}, {0x09, " 111"}, {0x0A, " 102"},
                                                 {0x0F, " 102"}, {0x10, " 112"}, {0x45, " 147"},
                                                 {0x99, " 201"}, {0x1E, " 103"}, {0x2D, " 104"},
                                                 {0x4A, " 106"}, {0xA0, " 102"}, {0xFF, " 102"}};
    for (const auto& [cell_value, text] : cases)
        EXPECT_EQ(weight_text_of(static_cast<std::uint8_t>(cell_value)), text) << cell_value;
}

TEST(SheetTexts, HeightAndMoney) {
    EXPECT_EQ(height_text_of(70), " 70\"");
    EXPECT_EQ(height_text_of(0), " 0\"");
    EXPECT_EQ(height_text_of(255), " 255\"");
    // Up to seven digits an amount is written whole. From 10000000 on it takes an exponent and at
    // most seven significant digits, the last one rounded: 12345678 becomes 1.234568E+07.
    const std::pair<std::uint32_t, const char*> money[] = {{0, " 0"},
                                                           {773, " 773"},
                                                           {1000000, " 1000000"},
                                                           {9999999, " 9999999"},
                                                           {10000000, " 1E+07"},
                                                           {12345678, " 1.234568E+07"},
                                                           {16777215, " 1.677722E+07"}};
    for (const auto& [amount, text] : money) EXPECT_EQ(money_text_of(amount), text) << amount;
}

class SheetTest : public ::testing::Test {
protected:
    SheetTest() { show_graphics_page(screen); }
    void show(const BoxerSpec& boxer) {
        const auto bytes = test::make_record(boxer);
        std::copy(bytes.begin(), bytes.end(), record.cells.begin());
        // The name starts at cell 2, so Rocco, with five letters, ends at cell 2 + 5 - 1 = 6. It
        // must agree with the bytes just copied.
        record.last_name_cell = 2 + static_cast<int>(boxer.name.size()) - 1;
        show_sheet_values(screen, record, sheet);
    }
    Screen screen;
    WorkingRecord record;
    SheetState sheet;
};

TEST_F(SheetTest, ValuesStandInTheirRowsWithDigitsFromColumn17) {
    show({.name = "Rocco",
          .height = 72,
          .weight_cell = 0x45,
          .rank = 5,
          .speed = 200,
          .power = 0,
          .stamina = 51,
          .overall = 255,
          .total_fights = 255,
          .wins = 20,
          .losses = 10,
          .kos = 150,
          .tkos = 152,
          .disqualified = 158,
          .money = 16777215});
    EXPECT_EQ(cells_at(screen, 4, 17, 5), "Rocco");
    // Read from column 16 because a number's text starts with a blank; its first digit then stands
    // in column 17.
    EXPECT_EQ(cells_at(screen, 5, 16, 4), " 72\"");
    EXPECT_EQ(cells_at(screen, 6, 16, 4), " 147");
    EXPECT_EQ(cells_at(screen, 7, 16, 3), " 5 ");
    EXPECT_EQ(cells_at(screen, 8, 16, 5), " 255 ");
    EXPECT_EQ(cells_at(screen, 11, 16, 5), " 150 ");  // KO's is cell 150
    EXPECT_EQ(cells_at(screen, 12, 16, 5), " 152 ");
    EXPECT_EQ(cells_at(screen, 13, 16, 5), " 158 ");
    EXPECT_EQ(cells_at(screen, 14, 16, 12), " 200 of 255 ");
    EXPECT_EQ(cells_at(screen, 15, 16, 10), " 0 of 255 ");
    EXPECT_EQ(cells_at(screen, 18, 16, 13), " 1.677722E+07");
    EXPECT_EQ(test::colour_at(screen, 7, 17), colour::light_cyan);
    // The values are drawn in light cyan, yet the current colour afterwards is white.
    EXPECT_EQ(screen.colour(), colour::white);
    EXPECT_EQ(sheet[Field::kos], 150.0f);
    EXPECT_EQ(sheet.money_text, " 1.677722E+07");
}

TEST_F(SheetTest, LongNameRunsOnOverTheLabels) {
    show({.name = std::string(24, 'n')});
    // The name starts at column 17, so its 24th letter falls on column 40.
    EXPECT_EQ(cells_at(screen, 4, 40, 1), "n");
    // The value column is blanked only to column 38.
    clear_value_column(screen);
    // Columns 17 to 38 are 22 cells; the last two letters, at columns 39 and 40, stay.
    EXPECT_EQ(cells_at(screen, 4, 17, 24), std::string(22, ' ') + "nn");
}

TEST_F(SheetTest, NameWithALineEndContinuesOnRowFive) {
    show({.name = "Ab\rCd"});
    EXPECT_EQ(cells_at(screen, 4, 17, 2), "Ab");
    // The carriage return moves the rest of the name to column 1 of the next row, not to column
    // 17.
    EXPECT_EQ(cells_at(screen, 5, 1, 2), "Cd");
}

TEST_F(SheetTest, NoNameWhenNoCellHoldsZero) {
    // With x in every cell there is no zero byte to be found, and last_name_cell is 0 to match.
    record.cells.fill('x');
    record.last_name_cell = 0;
    show_sheet_values(screen, record, sheet);
    EXPECT_EQ(cells_at(screen, 4, 17, 22), std::string(22, ' '));
}

TEST_F(SheetTest, ClearValueColumnBlanksItsCellsOnly) {
    move_cursor(screen, 4, 1);
    for (int row = 1; row <= 30; ++row) {
        // Each row is addressed afresh, so it does not matter where the cursor stands after 80
        // characters.
        move_cursor(screen, row, 1);
        put_text(screen, std::string(80, '#'));
    }
    // A colour of the test's own, to show at the end that clearing leaves the current colour as it
    // was.
    set_colour(screen, colour::yellow);
    clear_value_column(screen);
    for (int row = 1; row <= 30; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // Two blocks of different width: 22 columns in rows 4 to 13 and 62 columns in rows 14
            // to 18.
            const bool blanked = (row >= 4 && row <= 13 && column >= 17 && column <= 38) ||
                                 (row >= 14 && row <= 18 && column >= 17 && column <= 78);
            ASSERT_EQ(cells_at(screen, row, column, 1), blanked ? " " : "#")
                << row << "," << column;
        }
    }
    EXPECT_EQ(screen.colour(), colour::yellow);
}

}  // namespace
}  // namespace lf
