/*
 * Checks the shapes of the 256 glyphs by their pixels, without a stored picture of the font. A
 * glyph is 16 rows of one byte each, with the leftmost pixel in the highest bit. The small helpers
 * turn a glyph into something that can be compared, such as a pixel count or the edges it touches,
 * and each test states a rule on the result.
 */
#include "screen/font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>

namespace lf {
namespace {

bool blank(const Glyph& glyph) {
    return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

int pixel_count(const Glyph& glyph) {
    int count = 0;
    for (const auto row : glyph) count += std::popcount(row);
    return count;
}

// Goes through all 256 bytes both ways: a visible character without pixels fails, and so does a
// blank one with some.
TEST(Font, OnlyNulBlankAndNoBreakSpaceAreBlank) {
    for (int value = 0; value < 256; ++value) {
        const bool expected_blank = value == 0 || value == ' ' || value == 0xFF;
        EXPECT_EQ(blank(glyph_of(static_cast<std::uint8_t>(value))), expected_blank)
            << "byte " << value;
    }
}

// Bytes 0, 32 and 255 are left out, as they are all blank and would count as the same glyph.
TEST(Font, VisibleGlyphsAreAllDifferent) {
    std::map<Glyph, int> owner;
    for (int value = 1; value < 255; ++value) {
        if (value == ' ') continue;
        // emplace() keeps the entry already there, so on a clash the message can name both bytes.
        const auto [it, fresh] = owner.emplace(glyph_of(static_cast<std::uint8_t>(value)), value);
        EXPECT_TRUE(fresh) << "bytes " << it->second << " and " << value << " look the same";
    }
}

// The halves meet without gap or overlap: rows 0 to 7 against 8 to 15, and 0xF0 against 0x0F,
// which together make the full 0xFF.
TEST(Font, BlockElementsFillTheirPartOfTheCell) {
    for (std::size_t row = 0; row < 16; ++row) {
        EXPECT_EQ(glyph_of(0xDB)[row], 0xFF) << "full block, row " << row;
        EXPECT_EQ(glyph_of(0xDC)[row], row < 8 ? 0x00 : 0xFF) << "lower half, row " << row;
        EXPECT_EQ(glyph_of(0xDF)[row], row < 8 ? 0xFF : 0x00) << "upper half, row " << row;
        EXPECT_EQ(glyph_of(0xDD)[row], 0xF0) << "left half, row " << row;
        EXPECT_EQ(glyph_of(0xDE)[row], 0x0F) << "right half, row " << row;
    }
}

TEST(Font, ShadesGrowDarkerFromLightToDark) {
    const int light = pixel_count(glyph_of(0xB0));
    const int medium = pixel_count(glyph_of(0xB1));
    const int dark = pixel_count(glyph_of(0xB2));
    EXPECT_GT(light, 0);
    EXPECT_LT(light, medium);
    EXPECT_LT(medium, dark);
    // A full cell has 8 * 16 = 128 pixels, so even the dark shade has to leave some empty and
    // differ from the full block.
    EXPECT_LT(dark, 8 * 16);
}

// Which edges of the cell a glyph reaches; box drawings must join their neighbours.
struct Edges {
    bool top, bottom, left, right;
    bool operator==(const Edges&) const = default;
};

// Top and bottom need any pixel in the first or last row; left and right need bit 0x80 or 0x01 in
// some row. A row of 0x1F, for instance, touches the right edge and not the left.
Edges edges_of(const Glyph& glyph) {
    Edges edges{glyph.front() != 0, glyph.back() != 0, false, false};
    for (const auto row : glyph) {
        edges.left = edges.left || (row & 0x80) != 0;
        edges.right = edges.right || (row & 0x01) != 0;
    }
    return edges;
}

TEST(Font, BoxDrawingsReachTheEdgesTheyJoin) {
    // The edges are in the order top, bottom, left, right. An edge that should stay free is
    // checked too, so a corner with a line too many fails.
    const struct {
        std::uint8_t byte;
        Edges edges;
    } cases[] = {
        {0xB3, {true, true, false, false}},  // │
        {0xC4, {false, false, true, true}},  // ─
        {0xC5, {true, true, true, true}},    // ┼
        {0xDA, {false, true, false, true}},  // ┌
        {0xD9, {true, false, true, false}},  // ┘
        {0xB4, {true, true, true, false}},   // ┤
        {0xC3, {true, true, false, true}},   // ├
        {0xC9, {false, true, false, true}},  // ╔
        {0xBC, {true, false, true, false}},  // ╝
        {0xCD, {false, false, true, true}},  // ═
        {0xBA, {true, true, false, false}},  // ║
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edges_of(glyph_of(c.byte)), c.edges) << "byte " << int{c.byte};
    }
}

// Bit 0 goes to 0x80 and bit 7 to 0x01: 0x38 becomes 0x1C, while 0x18 stays as it is.
std::uint8_t mirrored(std::uint8_t row) {
    unsigned out = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((row & (1u << bit)) != 0) out |= 0x80u >> bit;
    }
    return static_cast<std::uint8_t>(out);
}

TEST(Font, LetterAIsPointedAndSymmetric) {
    const Glyph& a = glyph_of('A');
    const auto inked = std::find_if(a.begin(), a.end(), [](std::uint8_t row) { return row != 0; });
    ASSERT_NE(inked, a.end());
    EXPECT_LE(std::popcount(*inked), 2) << "the apex";
    // Takes the row with the most pixels, wherever it lies, so the crossbar's height is left open.
    EXPECT_GE(std::popcount(*std::max_element(
                  a.begin(), a.end(),
                  [](auto l, auto r) { return std::popcount(l) < std::popcount(r); })),
              5)
        << "the crossbar";
    // A row equal to its mirror image has an even number of pixels, so together with the limits
    // above the apex has exactly 2 and the crossbar at least 6.
    for (const auto row : a) EXPECT_EQ(mirrored(row), row);
}

}  // namespace
}  // namespace lf
