/*
 * Reads a whole number written plainly, with thousands commas, or with a fraction or exponent, and
 * gives its decimal digits as text, or nothing when it is not one. whole_number_digits tries the
 * three forms in that order, and each ends without leading zeros, so that equal numbers up to the
 * digit limit give equal text. truth_of relies on this to compare with "1" and "0". Column ranges
 * are not checked here.
 */
#include "tools/roster/import_numbers.hpp"

#include <algorithm>
#include <cstdint>

namespace lf {
namespace {

// Past every range by far, and short enough that an exponent costs no memory.
constexpr std::size_t digit_limit = 24;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// 1,250,000: groups of three behind one to three digits. No other form is taken, as
// 1,25 or 1.250 mean different amounts in different places.
std::optional<std::string> without_thousands(std::string_view text) {
    const std::size_t first = text.find(',');
    if (first == std::string_view::npos || first == 0 || first > 3) return std::nullopt;
    // Each group is a comma and three digits, so the rest must divide by 4: "1,250,000" leaves 8,
    // while "1,25" leaves 3 and is refused. The loop below can then take whole groups without
    // running past the end.
    if (!all_digits(text.substr(0, first)) || (text.size() - first) % 4 != 0) return std::nullopt;
    std::string digits(text.substr(0, first));
    for (std::size_t at = first; at < text.size(); at += 4) {
        const std::string_view group = text.substr(at + 1, 3);
        if (text[at] != ',' || !all_digits(group)) return std::nullopt;
        digits += group;
    }
    return digits;
}

// Needs at least one digit, as the size less one would wrap round for an empty text. Of "000" one
// zero stays, and a number of more than 24 digits becomes 24 nines, still too large for 64 bits.
std::string trimmed_digits(std::string digits) {
    const std::size_t first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() - 1 : first);
    if (digits.size() > digit_limit) digits.assign(digit_limit, '9');
    return digits;
}

// DIGITS[.DIGITS][e[+-]DIGITS] that is exactly whole.
std::optional<std::string> whole_decimal(std::string_view text) {
    std::size_t at = 0;
    // Takes the digits at `at`, perhaps none, and moves past them.
    const auto digit_run = [&] {
        const std::size_t from = at;
        while (at < text.size() && is_digit(text[at])) ++at;
        return text.substr(from, at - from);
    };
    const std::string_view whole = digit_run();
    std::string_view fraction;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = digit_run();
    }
    // "5." and ".5" both pass this check; a lone "." does not.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    std::int64_t exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        const std::string_view power = digit_run();
        if (power.empty()) return std::nullopt;
        // The cap keeps a long exponent from overflowing.
        for (char c : power) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1 << 20);
        if (negative) exponent = -exponent;
    }
    if (at != text.size()) return std::nullopt;

    const std::string mantissa = std::string(whole) + std::string(fraction);
    // Trailing zeros do not decide whether the number is whole. For a mantissa of zeros only, npos
    // + 1 is 0 and the view is empty.
    const std::string_view significant(mantissa.data(), mantissa.find_last_not_of('0') + 1);
    // Where the decimal point falls among the mantissa's digits.
    const std::int64_t point = static_cast<std::int64_t>(whole.size()) + exponent;
    if (significant.empty()) return "0";
    // "1.25e1" has the digits 125 and its point after 2 of them, so it is 12.5 and refused.
    // "1.250e3" has its point after 4 and gets one zero back: 1250.
    if (point < static_cast<std::int64_t>(significant.size())) return std::nullopt;
    // Answers before a huge exponent is written out as zeros. The mantissa's size is allowed for
    // because its leading zeros count towards `point` but not towards the number's length.
    if (point > static_cast<std::int64_t>(digit_limit + mantissa.size()))
        return std::string(digit_limit, '9');
    std::string digits(significant);
    digits.append(static_cast<std::size_t>(point) - significant.size(), '0');
    return trimmed_digits(std::move(digits));
}

}  // namespace

// The result is a view into the caller's text, empty when that holds only blanks.
std::string_view without_blanks(std::string_view text) {
    // Plain loops: find_first_not_of would look each byte up in the set of two.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::optional<std::string> whole_number_digits(std::string_view text) {
    text = without_blanks(text);
    if (all_digits(text)) return trimmed_digits(std::string(text));
    if (auto digits = without_thousands(text)) return trimmed_digits(std::move(*digits));
    return whole_decimal(text);
}

std::optional<bool> truth_of(std::string_view text) {
    text = without_blanks(text);
    // Only the text's letters are lowered, so `word` has to be in lower case.
    const auto is = [&](std::string_view word) {
        return text.size() == word.size() &&
               std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
               });
    };
    if (is("true")) return true;
    if (is("false")) return false;
    // "1.0", "001" and "10e-1" all come out as "1" and are true; any number but 1 and 0 is
    // neither.
    const std::optional<std::string> digits = whole_number_digits(text);
    if (digits == "1") return true;
    if (digits == "0") return false;
    return std::nullopt;
}

}  // namespace lf
