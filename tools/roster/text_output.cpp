/*
 * Formats values as text and passes the collected text to a sink. Callers append to the buffer's
 * text and call flush_when_full as they go, which hands over only large pieces; flush_output must
 * come last, to hand over the rest and flush the sink. Both go through hand_over, where a failed
 * sink becomes a Failure.
 */
#include "tools/roster/text_output.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "common/failure.hpp"

namespace lf {

namespace {

constexpr std::size_t flush_size = 64 * 1024;

enum class Flush { later, now };

void hand_over(OutputBuffer& buffer, Flush flush) {
    // A sink may fail without setting errno, so an older value is cleared first; otherwise the
    // message could give a reason that belongs to some earlier call.
    errno = 0;
    buffer.out.write(buffer.text);
    buffer.text.clear();
    if (flush == Flush::now) buffer.out.flush();
    if (!buffer.out.good())
        throw Failure(FailureCode::other,
                      "cannot write " + buffer.name +
                          (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
}

// Most values are one byte, so those come from a table of their digits; three
// are always copied (the row buffer has room), and the length says how many count.
struct SmallNumber {
    std::array<char, 3> digits;
    std::size_t length;
};

constexpr std::array<SmallNumber, 1000> small_numbers = [] {
    std::array<SmallNumber, 1000> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        SmallNumber& number = table[value];
        number.length = value >= 100 ? 3 : value >= 10 ? 2 : 1;
        // Fills the digits from the last to the first: 47 has length 2, so '7' goes to index 1 and
        // then '4' to index 0, and the third char stays zero.
        for (std::size_t k = 0, rest = value; k < number.length; ++k, rest /= 10)
            number.digits[number.length - 1 - k] = static_cast<char>('0' + rest % 10);
    }
    return table;
}();

}  // namespace

char* put_number(char* at, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error
    // code needs no check.
    if (value >= small_numbers.size()) return std::to_chars(at, at + 20, value).ptr;
    const SmallNumber& number = small_numbers[static_cast<std::size_t>(value)];
    // For 7 this writes '7' and two zero bytes but returns at + 1, so whatever the caller puts
    // next overwrites the surplus.
    std::copy(number.digits.begin(), number.digits.end(), at);
    return at + number.length;
}

void flush_output(OutputBuffer& buffer) {
    hand_over(buffer, Flush::now);
}

void flush_when_full(OutputBuffer& buffer) {
    if (buffer.text.size() >= flush_size) hand_over(buffer, Flush::later);
}

void append_number(std::string& out, std::uint64_t value) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_value(std::string& out, const BoxerRow& row, Column column) {
    if (column == Column::name)
        out += row.name;
    else if (column == Column::complete)
        out += row.complete ? "true" : "false";
    else
        append_number(out, number_in(row, column));
}

std::string value_text(const BoxerRow& row, Column column) {
    std::string text;
    append_value(text, row, column);
    return text;
}

std::size_t display_width(std::string_view utf8) {
    std::size_t width = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
    return width;
}

void append_padded(std::string& out, std::string_view text, std::size_t width, Align align) {
    const std::size_t shown = display_width(text);
    // Text wider than the column is appended whole, never cut; the check also keeps the unsigned
    // subtraction from wrapping.
    const std::size_t padding = width > shown ? width - shown : 0;
    if (align == Align::right) out.append(padding, ' ');
    out += text;
    if (align == Align::left) out.append(padding, ' ');
}

}  // namespace lf
