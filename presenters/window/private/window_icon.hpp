#pragma once
// The window's icon: the letters "LF" in the page's own font and VGA colours, each
// glyph enlarged four times, side by side on blue. The picture is made at build time
// (tools/make_window_icon.cpp), so the program carries it as a table.

#include <array>
#include <cstdint>

#include "screen/screen.hpp"

namespace lf {

inline constexpr int icon_scale = 4;
inline constexpr std::array<std::uint8_t, 2> icon_glyphs{'L', 'F'};
inline constexpr std::array<std::uint8_t, 2> icon_colours{colour::yellow, colour::light_red};
inline constexpr std::uint8_t icon_background = colour::blue;
inline constexpr int icon_width = glyph_width * icon_scale * 2;
inline constexpr int icon_height = glyph_height * icon_scale;
static_assert(icon_width == icon_height, "window managers expect a square icon");

// Row by row from the top left, each pixel 0xAARRGGBB (SDL's ARGB8888), fully opaque.
using IconPixels = std::array<std::uint32_t, static_cast<std::size_t>(icon_width* icon_height)>;
extern const IconPixels window_icon_pixels;

}  // namespace lf
