#pragma once
// The 8 x 16 glyphs of the 256 code page 437 characters, built into the program.

#include <array>
#include <cstdint>

namespace lf {

// Row 0 is the top; bit 7 of a row is its leftmost pixel.
using Glyph = std::array<std::uint8_t, 16>;

// The generated table (screen/font_table.hpp), read here so that a lookup inlines.
extern const std::array<Glyph, 256> font_table;

inline const Glyph& glyph_of(std::uint8_t byte) {
    return font_table[byte];
}

}  // namespace lf
