#pragma once
// Screen pictures as files: any image of VGA colour indices written as an 8-bit
// palette PNG.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/result.hpp"
#include "screen/screen.hpp"

namespace lf {

// Writes `colour_indices` (row by row from the top, each 0..15) as an 8-bit palette
// PNG with the 16 VGA colours; a file it could not finish is removed. The error
// names the file and says why. Never throws.
Result<> write_png(const std::filesystem::path& path, int width, int height,
                   const std::vector<std::uint8_t>& colour_indices);

}  // namespace lf
