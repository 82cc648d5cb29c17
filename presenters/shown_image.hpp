#pragma once
// What a screen shows, as colour indices: the page itself in graphics mode, the
// glyphs of the 80 x 25 text screen (640 x 400) in text mode, and a black page
// before the page opens. The window uploads it and the replay pictures it.

#include <cstdint>
#include <span>
#include <vector>

#include "screen/screen.hpp"

namespace lf {

struct ShownImage {
    int width = page_width;
    int height = page_height;
    std::vector<std::uint8_t> pixels;  // row by row from the top, each 0..15
};

// The height in pixels of what the screen shows.
int shown_height(const Screen& screen);

// Text row `row` of what is shown, 640 x 16 colour indices, into `out`.
void render_shown_row(const Screen& screen, int row, std::span<std::uint8_t> out);

ShownImage shown_image(const Screen& screen);

// The grid's 80 x rows cells as 640 x 16 * rows colour indices: each glyph's pixels
// in its cell's colour, every other pixel 0.
std::vector<std::uint8_t> render_text_grid(const TextGrid& grid);

}  // namespace lf
