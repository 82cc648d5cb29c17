#pragma once
// UTF-8, as far as the editor meets it: code page 437 characters going out to a
// terminal or a report, and typed characters coming in.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf {

void append_utf8(std::string& out, char32_t code_point);

// How many bytes a character with this lead byte takes; 0 for a byte that cannot lead.
std::size_t utf8_length(unsigned char lead);

// The code point of exactly one whole UTF-8 character; nullopt when malformed.
std::optional<char32_t> code_point_of(std::string_view utf8);

// The code points of UTF-8 text; a byte that starts no whole character is skipped.
std::vector<char32_t> code_points_of(std::string_view utf8);

}  // namespace lf
