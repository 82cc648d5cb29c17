#pragma once
// UTF-8, as far as the editor meets it: code page 437 characters going out to a
// terminal or a report, and typed characters coming in.
//
// Decoding is strict, so that no byte sequence is read as a character it does not
// spell: overlong forms (C0 83 for Ctrl+C, C1 81 for A), the surrogates U+D800 to
// U+DFFF and anything past U+10FFFF are malformed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf {

void append_utf8(std::string& out, char32_t code_point);

// How many bytes a character with this lead byte takes; 0 for a byte that cannot
// lead: a continuation byte, C0 and C1 (which lead only overlong forms) and F5 to FF.
std::size_t utf8_length(unsigned char lead);

// The code point of exactly one whole UTF-8 character; nullopt when malformed.
std::optional<char32_t> code_point_of(std::string_view utf8);

struct Utf8Character {
    char32_t code_point = 0;
    std::size_t length = 0;  // in bytes
};

// The whole character that `utf8` starts with; nullopt when it starts with none.
std::optional<Utf8Character> first_character(std::string_view utf8);

// The code points of UTF-8 text; a byte that starts no whole character is skipped.
std::vector<char32_t> code_points_of(std::string_view utf8);

}  // namespace lf
