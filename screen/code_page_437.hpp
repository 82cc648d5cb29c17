#pragma once
// Code page 437 and Unicode: 0 is U+0000, 1..31 and 127 are their pictures.

#include <cstdint>
#include <optional>
#include <string>

namespace lf {

char32_t unicode_of_cp437(std::uint8_t byte);
std::optional<std::uint8_t> cp437_of_unicode(char32_t code_point);
// The UTF-8 bytes of the character a code page 437 byte stands for.
std::string utf8_of_cp437(std::uint8_t byte);

}  // namespace lf
