#include "screen/number_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace lf {
namespace {

// Enough significant digits to print any double, denormals included, exactly.
constexpr int exact_digits = 770;

struct DecimalDigits {
    std::string digits;  // D, never empty, no trailing zeros (except the lone 0)
    int exponent = 0;    // e, with |value| = D x 10^e
};

// The significant digits of a positive finite value cut to `precision` digits and
// rounded half up on the next digit of its exact expansion; trailing zeros dropped.
DecimalDigits cut_digits(double magnitude, std::size_t precision) {
    if (magnitude == 0) return {"0", 0};
    // Scientific form with so many digits is the exact expansion, so no rounding
    // of the library can disturb the digit that decides ours.
    std::array<char, exact_digits + 16> buffer{};
#if defined(__cpp_lib_to_chars)
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                      std::chars_format::scientific, exact_digits);
    const std::string_view printed(buffer.data(),
                                   static_cast<std::size_t>(result.ptr - buffer.data()));
#else
    // Libraries without floating-point to_chars (libc++ 13 in the web build) still
    // print the exact expansion through printf.
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*e", exact_digits, magnitude);
    const std::string_view printed(buffer.data(), static_cast<std::size_t>(length));
#endif
    const std::size_t letter = printed.find('e');
    std::string all{printed.substr(0, 1)};
    all += printed.substr(2, letter - 2);
    int leading_power = 0;
    std::from_chars(printed.data() + letter + (printed[letter + 1] == '+' ? 2 : 1),
                    printed.data() + printed.size(), leading_power);

    std::string kept = all.substr(0, precision);
    if (all[precision] >= '5') {
        std::size_t place = precision;
        while (place > 0 && kept[place - 1] == '9') kept[--place] = '0';
        if (place == 0) {
            kept.insert(kept.begin(), '1');
            kept.pop_back();
            ++leading_power;
        } else {
            ++kept[place - 1];
        }
    }
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
    const int count = static_cast<int>(kept.size());
    return {kept, leading_power - count + 1};
}

std::string format_number(double value, int precision, char exponent_letter) {
    std::string text = value < 0 ? "-" : " ";
    // The editor never shows these; they get a readable text all the same.
    if (std::isnan(value)) return text + "NAN";
    if (std::isinf(value)) return text + "INF";

    const auto [digits, e] = cut_digits(std::fabs(value), static_cast<std::size_t>(precision));
    const int n = static_cast<int>(digits.size());
    if (std::abs(e) <= precision && e + n <= precision) {
        if (e + n <= 0) {
            text += '.';
            text.append(static_cast<std::size_t>(-(e + n)), '0');
            text += digits;
        } else if (e >= 0) {
            text += digits;
            text.append(static_cast<std::size_t>(e), '0');
        } else {
            const auto whole = static_cast<std::size_t>(e + n);
            text += digits.substr(0, whole);
            text += '.';
            text += digits.substr(whole);
        }
        return text;
    }
    text += digits[0];
    if (n > 1) {
        text += '.';
        text += digits.substr(1);
    }
    const int power = e + n - 1;
    text += exponent_letter;
    text += power < 0 ? '-' : '+';
    const std::string power_digits = std::to_string(std::abs(power));
    if (power_digits.size() < 2) text += '0';
    return text + power_digits;
}

// Below 2^53 every whole double is exact and fits 64 bits.
constexpr double whole_limit = 9007199254740992.0;

// The text of a whole number below the limit, from its integer digits: the cut to
// `precision` digits and its rounding on the next digit are those of format_number,
// whose exact expansion of a whole number is its digits followed by zeros.
// False, with `out` left as it was, for any other value.
bool whole_number_text(double value, int precision, char exponent_letter, NumberChars& out) {
    const double magnitude = std::fabs(value);
    if (!(magnitude < whole_limit)) return false;
    auto whole = static_cast<std::uint64_t>(magnitude);
    if (static_cast<double>(whole) != magnitude) return false;

    // The digits are made from the last one back, ending 20 bytes into the room, so
    // that a copy of a fixed 16 bytes from the first one stays within it.
    std::array<char, 36> room{};
    char* const end = room.data() + 20;
    char* digits = end;
    do {
        *--digits = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    const auto count = static_cast<int>(end - digits);
    // Sign place, up to 16 digits, point, letter, sign and two exponent digits.
    char* text = out.chars.data();
    std::size_t length = 0;
    text[length++] = value < 0 ? '-' : ' ';
    if (count <= precision) {
        std::memcpy(text + length, digits, 16);
        out.length = length + static_cast<std::size_t>(count);
        return true;
    }

    const auto kept_count = static_cast<std::size_t>(precision);
    int power = count - 1;
    if (digits[kept_count] >= '5') {
        std::size_t place = kept_count;
        while (place > 0 && digits[place - 1] == '9') digits[--place] = '0';
        if (place == 0) {
            digits[0] = '1';
            ++power;
        } else {
            ++digits[place - 1];
        }
    }
    std::size_t kept = kept_count;
    while (kept > 1 && digits[kept - 1] == '0') --kept;
    text[length++] = digits[0];
    if (kept > 1) {
        text[length++] = '.';
        for (std::size_t i = 1; i < kept; ++i) text[length++] = digits[i];
    }
    // The power of a whole number below 2^53 has two digits.
    text[length++] = exponent_letter;
    text[length++] = '+';
    text[length++] = static_cast<char>('0' + power / 10);
    text[length++] = static_cast<char>('0' + power % 10);
    out.length = length;
    return true;
}

std::string display_text(double value, int precision, char exponent_letter) {
    NumberChars whole;
    if (whole_number_text(value, precision, exponent_letter, whole))
        return std::string(whole.view());
    return format_number(value, precision, exponent_letter);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int digit_value(char c, int base) {
    int value = base;  // not a digit of the base
    if (is_digit(c)) {
        value = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    }
    return value < base ? value : -1;
}

struct Scan {
    std::string_view text;
    std::size_t at = 0;

    bool done() const { return at >= text.size(); }
    char peek() const { return done() ? '\0' : text[at]; }
    void skip_blanks() {
        while (!done() && is_blank(text[at])) ++at;
    }
};

// The digits after &H or &O. The value keeps only its low 32 bits, read unsigned,
// so that the result is never negative: &HFFFFFFFF is 4294967295 and a ninth hex
// digit pushes the first one out.
double read_based_integer(Scan& scan, int base) {
    std::uint32_t value = 0;
    for (;;) {
        scan.skip_blanks();
        const int digit = digit_value(scan.peek(), base);
        if (digit < 0) break;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        ++scan.at;
    }
    return value;
}

// Larger exponents change nothing but overflow or underflow; the cap keeps the
// arithmetic below in range.
constexpr long exponent_cap = 100000;
constexpr std::size_t max_significant_digits = 18;

double read_decimal(Scan& scan) {
    bool negative = false;
    if (scan.peek() == '+' || scan.peek() == '-') {
        negative = scan.peek() == '-';
        ++scan.at;
    }
    std::string significant;
    long shift = 0;  // powers of ten the kept digits are short of
    bool point = false;
    for (;;) {
        scan.skip_blanks();
        const char c = scan.peek();
        if (is_digit(c)) {
            if (significant.empty() && c == '0') {
                if (point) --shift;
            } else if (significant.size() < max_significant_digits) {
                significant += c;
                if (point) --shift;
            } else if (!point) {
                ++shift;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++scan.at;
    }

    long exponent = 0;
    const char letter = scan.peek();
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
        ++scan.at;
        scan.skip_blanks();
        bool exponent_negative = false;
        if (scan.peek() == '+' || scan.peek() == '-') {
            exponent_negative = scan.peek() == '-';
            ++scan.at;
        }
        for (;;) {
            scan.skip_blanks();
            if (!is_digit(scan.peek())) break;
            exponent = std::min(exponent * 10 + (scan.peek() - '0'), exponent_cap);
            ++scan.at;
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (significant.empty()) return 0;

    const long power = std::clamp(exponent + shift, -2 * exponent_cap, 2 * exponent_cap);
    const std::string decimal = significant + 'e' + std::to_string(power);
    double magnitude = 0;
#if defined(__cpp_lib_to_chars)
    const auto result = std::from_chars(decimal.data(), decimal.data() + decimal.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        const long leading_power = power + static_cast<long>(significant.size()) - 1;
        magnitude = leading_power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
#else
    // strtod in the C locale rounds as from_chars does, and gives infinity or 0
    // where the value is out of range.
    magnitude = std::strtod(decimal.c_str(), nullptr);
#endif
    return negative ? -magnitude : magnitude;
}

// Reads the number from the start of the text, leaving the scan just behind it
// (blanks after the number included).
double read_number(Scan& scan) {
    scan.skip_blanks();
    if (scan.peek() != '&') return read_decimal(scan);
    ++scan.at;
    const char kind = scan.peek();
    if (kind == 'H' || kind == 'h') {
        ++scan.at;
        return read_based_integer(scan, 16);
    }
    if (kind == 'O' || kind == 'o') ++scan.at;
    return read_based_integer(scan, 8);
}

}  // namespace

std::string number_text(std::int16_t value) {
    return display_text(value, 7, 'E');
}
std::string number_text(float value) {
    return display_text(value, 7, 'E');
}
std::string number_text(double value) {
    return display_text(value, 16, 'D');
}

NumberChars number_chars(float value) {
    NumberChars out;
    if (whole_number_text(value, 7, 'E', out)) return out;
    const std::string text = format_number(value, 7, 'E');
    out.length = text.copy(out.chars.data(), out.chars.size());
    return out;
}

std::string number_text_from_expansion(double value, int precision, char exponent_letter) {
    return format_number(value, precision, exponent_letter);
}

std::string hex_text(std::int32_t value) {
    // A negative value shows its 32-bit two's complement, as FFFFFFFF for -1.
    auto bits = static_cast<std::uint32_t>(value);
    std::string text;
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[bits % 16]);
        bits /= 16;
    } while (bits != 0);
    return text;
}

double parse_number(std::string_view text) {
    Scan scan{text};
    return read_number(scan);
}

// Type-suffix characters (! # % &) after a number are not blanks, so the line is
// refused.
LineNumber read_line_number(std::string_view line) {
    Scan scan{line};
    const double value = read_number(scan);
    scan.skip_blanks();
    if (!scan.done()) return {LineReading::refused, 0};
    // Halfway between the largest single and two to the 128th: from here on the
    // rounding to single precision gives infinity.
    constexpr double overflow_limit = 0x1.ffffffp127;
    if (std::fabs(value) >= overflow_limit) return {LineReading::overflow, 0};
    return {LineReading::taken, static_cast<float>(value)};
}

std::int16_t round_to_integer(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    // Outside the 16-bit range the result saturates; the editor never goes there.
    const double clamped = std::clamp(value, lowest, highest);
    double nearest = std::floor(clamped);
    const double fraction = clamped - nearest;  // exact for values of this size
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(nearest, 2.0) != 0)) nearest += 1;
    return static_cast<std::int16_t>(nearest);
}

double integer_part(double value) {
    return std::floor(value);
}

}  // namespace lf
