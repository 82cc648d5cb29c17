#pragma once
// The glyph table that tools/make_font_table.cpp generates at build time from GNU
// Unifont; glyph_of in screen/font.hpp reads it.

#include <array>

#include "screen/font.hpp"

namespace lf {

extern const std::array<Glyph, 256> font_table;

}  // namespace lf
