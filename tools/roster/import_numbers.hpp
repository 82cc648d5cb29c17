#pragma once
// Values as spreadsheets and data libraries write back what export wrote: a whole
// number may come as 3.0, 1.0e6, 1,250,000 or with blanks around it, and true as
// True, TRUE or 1. Each is read here as the one value it stands for.

#include <optional>
#include <string>
#include <string_view>

namespace lf {

// The text without the blanks and tabs around it.
std::string_view without_blanks(std::string_view text);

// The whole number `text` stands for, in plain decimal digits without leading zeros,
// or nullopt when it stands for none (a fraction, a negative number, a word). A number
// of more digits than any field holds comes back as a long run of nines.
std::optional<std::string> whole_number_digits(std::string_view text);

// true for true or 1, false for false or 0, in any letter case and form of number.
std::optional<bool> truth_of(std::string_view text);

}  // namespace lf
