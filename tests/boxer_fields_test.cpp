// The boxer record's fields: the table the sheet, the edit pass and the roster tool
// all read, its decodings and the one encoding of money.

#include "roster/boxer_fields.hpp"

#include <gtest/gtest.h>

#include <set>

#include "screen/number_format.hpp"

namespace lf {
namespace {

// The weight has always been read by the display's number parser; the model's own
// arithmetic must give the same pounds for every byte.
TEST(BoxerFields, WeightReadsAsTheDisplayParsesTheHexDigits) {
    for (int byte = 0; byte < 256; ++byte) {
        const auto cell_value = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(weight_of(cell_value), static_cast<int>(parse_number(hex_text(cell_value))) + 102)
            << byte;
    }
    const std::pair<int, int> cases[] = {{0x45, 147}, {0x00, 102}, {0x99, 201}, {0x1E, 103}};
    for (const auto& [cell_value, pounds] : cases)
        EXPECT_EQ(weight_of(static_cast<std::uint8_t>(cell_value)), pounds) << cell_value;
}

TEST(BoxerFields, MoneyIsWrittenAsItIsRead) {
    struct Case {
        std::uint32_t money;
        std::uint8_t low, middle, high;
    };
    const Case cases[] = {
        {0, 0, 0, 0},     {1, 1, 0, 0},          {255, 255, 0, 0},         {256, 0, 1, 0},
        {65536, 0, 0, 1}, {1000000, 64, 66, 15}, {16777215, 255, 255, 255}};
    for (const Case& c : cases) {
        WorkingRecord record;
        record.cells.fill(0x5A);
        set_money(record, c.money);
        EXPECT_EQ(record[cell::money_low], c.low) << c.money;
        EXPECT_EQ(record[cell::money_middle], c.middle) << c.money;
        EXPECT_EQ(record[cell::money_high], c.high) << c.money;
        EXPECT_EQ(money_of(record), c.money);
        EXPECT_EQ(value_of(record, Field::money), c.money);
        for (int j = 0; j < record_size; ++j) {
            if (j < cell::money_low || j > cell::money_high) {
                EXPECT_EQ(record[j], 0x5A) << j;
            }
        }
    }
}

// Storing the ends of each writable range reads back the same value and changes
// only the field's own cells; a read-only field takes nothing.
TEST(BoxerFields, EachFieldKeepsToItsCells) {
    for (const FieldRule& rule : field_rules) {
        WorkingRecord record;
        record.cells.fill(0x33);
        record.last_name_cell = last_name_cell_of(record.cells);
        const RecordBytes before = record.cells;
        if (!rule.writable) {
            store(record, rule.field, 7);
            EXPECT_EQ(record.cells, before) << rule.name;
            continue;
        }
        for (const std::uint32_t value : {rule.writable->lowest, rule.writable->highest}) {
            store(record, rule.field, value);
            EXPECT_EQ(value_of(record, rule.field), value) << rule.name;
            for (int j = 0; j < record_size; ++j) {
                if (j < rule.first_cell || j > rule.last_cell) {
                    EXPECT_EQ(record[j], before[static_cast<std::size_t>(j)]) << rule.name << j;
                }
            }
        }
    }
}

// The write-back writes the editable cells, so they must be the writable fields'
// cells, every one of them and no other.
TEST(BoxerFields, EditableCellsAreTheWritableFieldsCells) {
    std::set<int> writable;
    for (const FieldRule& rule : field_rules)
        if (rule.writable)
            for (int j = rule.first_cell; j <= rule.last_cell; ++j) writable.insert(j);
    EXPECT_EQ(writable, std::set<int>(editable_cells.begin(), editable_cells.end()));
}

TEST(BoxerFields, TheNameRunsToTheLastNameCell) {
    struct Case {
        int first_zero;  // the first cell above 2 that holds 0; 0 for none
        std::size_t name_length;
    };
    const Case cases[] = {{3, 1}, {40, 38}, {0, 0}};
    for (const Case& c : cases) {
        WorkingRecord record;
        record.cells.fill('x');
        if (c.first_zero != 0) record[c.first_zero] = 0;
        record.last_name_cell = last_name_cell_of(record.cells);
        EXPECT_EQ(name_bytes_of(record).size(), c.name_length) << c.first_zero;
        const std::optional<CellSpan> cells = cells_of(record, Field::name);
        ASSERT_EQ(cells.has_value(), c.name_length != 0) << c.first_zero;
        if (cells) {
            EXPECT_EQ(cells->first, cell::name_start);
            EXPECT_EQ(cells->last, c.first_zero - 1);
        }
        EXPECT_EQ(value_of(record, Field::name), 0u);
    }
}

}  // namespace
}  // namespace lf
