#pragma once
// Numbers as the screen shows and reads them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lf {

// The display number format without the trailing blank: a sign place (blank for
// zero and positive values), at most 7 significant digits (16 for doubles), the
// exponent form from ten to the seventh (ten to the sixteenth for doubles) on.
std::string number_text(std::int16_t value);
std::string number_text(float value);
std::string number_text(double value);
// The text of number_text held in place, for callers that copy it on at once.
struct NumberChars {
    std::array<char, 24> chars;  // the longest text, of a double, has 23
    std::size_t length = 0;
    std::string_view view() const { return {chars.data(), length}; }
};
NumberChars number_chars(float value);
// The same format worked out from the exact decimal expansion of the value, as it is
// for every value that is not a whole number; number_text takes a shorter way for
// whole numbers, which gives the same text.
std::string number_text_from_expansion(double value, int precision, char exponent_letter);

// Upper-case hexadecimal digits without leading zeros; 0 gives "0".
std::string hex_text(std::int32_t value);

// The leading number of a text (blanks skipped, &H / &O prefixes, blanks inside the
// number skipped, at most 18 significant digits); 0 when there is none. Never refuses.
double parse_number(std::string_view text);

enum class LineReading { taken, refused, overflow };
struct LineNumber {
    LineReading reading = LineReading::taken;
    float value = 0;  // the value rounded to single precision, when taken
};
// A whole input line read as one number: only blanks may follow it, and a value
// beyond the single-precision range is an overflow.
LineNumber read_line_number(std::string_view line);

// Nearest integer, halves to the even neighbour.
std::int16_t round_to_integer(double value);
// Largest integer not greater than the value.
double integer_part(double value);

}  // namespace lf
