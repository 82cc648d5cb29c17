#pragma once
// Screen pictures as files: the text cells rendered into pixels and any image of
// VGA colour indices written as an 8-bit palette PNG.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screen/screen.hpp"

namespace lf {

// Writes `colour_indices` (row by row from the top, each 0..15) as an 8-bit palette
// PNG with the 16 VGA colours. Returns nothing on success, otherwise one line that
// says why; a file it could not finish is removed. Never throws.
std::optional<std::string> write_png(const std::filesystem::path& path, int width, int height,
                                     const std::vector<std::uint8_t>& colour_indices);

// The grid's 80 x grid.rows cells as an image of 640 x 16 * grid.rows colour indices:
// each glyph's pixels in its cell's colour, every other pixel 0.
std::vector<std::uint8_t> render_text_grid(const TextGrid& grid);

}  // namespace lf
