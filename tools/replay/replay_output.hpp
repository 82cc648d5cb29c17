#pragma once
// Where leatherfist-replay writes the picture, the page and the report: a file, or
// standard output for -.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace lf {

inline constexpr const char* standard_output_name = "-";

// The bytes to `path`, or to `out` for -. The error names where and why.
Result<> write_output(const std::filesystem::path& path, std::string_view bytes, std::ostream& out);

// The picture as a PNG to `path`, or to `out` for -.
Result<> write_png_output(const std::filesystem::path& path, int width, int height,
                          const std::vector<std::uint8_t>& colour_indices, std::ostream& out);

}  // namespace lf
