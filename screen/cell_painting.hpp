#pragma once
// How the screen paints a page cell: its glyph's rows, eight pixels a word, and the
// parts of fills that lie in it. Shared by the text runs and the fills.

#include <cstdint>
#include <cstring>
#include <span>

#include "screen/font.hpp"
#include "screen/glyph_rows.hpp"
#include "screen/pixel_page.hpp"
#include "screen/screen.hpp"

namespace lf::painting {

inline std::uint8_t* pixel_row_start(PixelPage& pixels, int row) {
    return pixels.data() + static_cast<std::size_t>(row - 1) * text_row_pixels;
}

inline bool is_empty(const Glyph& glyph) {
    std::uint64_t halves[2] = {};
    static_assert(sizeof halves == sizeof(Glyph));
    std::memcpy(halves, glyph.data(), sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// Whether a cell's glyph in its colour paints only black pixels.
inline bool is_black(TextCell cell, const Glyph& glyph) {
    return cell.colour == colour::black || is_empty(glyph);
}

inline std::uint64_t load_word(const std::uint8_t* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The 16 pixel rows of one cell at `out`, black or with a glyph. The pixels before
// are folded into the difference only when they are compared.
template <bool compare>
void paint_black(std::uint8_t* out, std::uint64_t& difference) {
    constexpr std::uint64_t black = 0;
    for (int y = 0; y < glyph_height; ++y, out += page_width) {
        if constexpr (compare) difference |= load_word(out);
        std::memcpy(out, &black, sizeof black);
    }
}

template <bool compare>
void paint_glyph(std::uint8_t* out, const Glyph& glyph, std::uint8_t colour,
                 std::uint64_t& difference) {
    for (const std::uint8_t bits : glyph) {
        const std::uint64_t painted = glyph_row_pixels(bits, colour);
        if constexpr (compare) difference |= load_word(out) ^ painted;
        std::memcpy(out, &painted, sizeof painted);
        out += page_width;
    }
}

// paint_glyph without comparing, for the cells a browse step changes: unrolled, a
// row is four instructions, and the loop's own would be as many again.
inline void paint_glyph_unrolled(std::uint8_t* out, const Glyph& glyph, std::uint8_t colour) {
#pragma GCC unroll 16
    for (int y = 0; y < glyph_height; ++y) {
        const std::uint64_t painted = glyph_row_pixels(glyph[static_cast<std::size_t>(y)], colour);
        std::memcpy(out + y * page_width, &painted, sizeof painted);
    }
}

// A fill's part in one cell.
struct CellFill {
    std::uint16_t rows;  // bit y: the cell's pixel row y
    std::uint8_t bits;   // the pixels of a row it covers, bit 7 the leftmost
    std::uint8_t colour;
    std::uint64_t mask;    // the bytes of a pixel row it covers
    std::uint64_t pixels;  // its colour in every byte
};

// What a cell that looked like `look` looks like once `fills` are painted over it.
// Fills over the same rows may cover a row in part, two colours at most between them.
inline CellLook look_after(CellLook look, std::span<const CellFill> fills) {
    constexpr CellLook unknown{0, 0, true};
    // One fill over a cell that shows its glyph, as along a bar, is the usual case.
    if (fills.size() == 1 && look == CellLook{})
        return {fills[0].rows, fills[0].colour, false, fills[0].bits};
    for (const CellFill& fill : fills) {
        if (look.unknown) return unknown;
        if (look.line_rows == 0 || look.line_rows == fill.rows) {
            std::uint8_t first = look.line_bits & ~fill.bits;
            std::uint8_t second = look.second_bits & ~fill.bits;
            std::uint8_t first_colour = look.line_colour;
            std::uint8_t second_colour = look.second_colour;
            if (first != 0 && first_colour == fill.colour) {
                first |= fill.bits;
            } else if (second != 0 && second_colour == fill.colour) {
                second |= fill.bits;
            } else if (first == 0) {
                first = fill.bits;
                first_colour = fill.colour;
            } else if (second == 0) {
                second = fill.bits;
                second_colour = fill.colour;
            } else {
                return unknown;
            }
            if (first == 0) {
                first = second;
                first_colour = second_colour;
                second = 0;
            }
            look = {fill.rows, first_colour, false,
                    first,     second,       second != 0 ? second_colour : std::uint8_t{0}};
            continue;
        }
        // Whole rows over other rows: the rows left must be of the fill's colour.
        const bool whole_lines = look.line_bits == 0xFF && look.second_bits == 0;
        if (fill.bits != 0xFF || (!(whole_lines && look.line_colour == fill.colour) &&
                                  (look.line_rows & ~fill.rows) != 0))
            return unknown;
        look = {static_cast<std::uint16_t>(look.line_rows | fill.rows), fill.colour, false, 0xFF};
    }
    return look;
}

// A line row of a cell that looks like `look`, over its glyph row.
inline std::uint64_t line_row_pixels(const CellLook& look, std::uint64_t glyph_row) {
    const std::uint64_t first = glyph_row_pixels(look.line_bits, 0xFF);
    const std::uint64_t second = glyph_row_pixels(look.second_bits, 0xFF);
    return (glyph_row & ~(first | second)) | (first & 0x0101010101010101ull * look.line_colour) |
           (second & 0x0101010101010101ull * look.second_colour);
}

inline std::uint64_t overlay(std::uint64_t pixels, std::span<const CellFill> fills, int y) {
    for (const CellFill& fill : fills)
        if ((fill.rows >> y & 1u) != 0) pixels = (pixels & ~fill.mask) | (fill.pixels & fill.mask);
    return pixels;
}

}  // namespace lf::painting
