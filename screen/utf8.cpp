/*
 * Turns code points into UTF-8 bytes and back, keeping nothing between calls. Reading works from
 * the front of the text: the lead byte gives a length, that many bytes are cut off, and they are
 * decoded and checked as one character. Text that fails a check yields no code point.
 */
#include "screen/utf8.hpp"

namespace lf {

void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        // The lead byte takes the top four bits and two continuation bytes take six each: U+2588
        // goes out as E2 96 88.
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

std::optional<char32_t> code_point_of(std::string_view utf8) {
    if (utf8.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(utf8.front());
    const std::size_t length = utf8_length(lead);
    if (length == 0 || utf8.size() != length) return std::nullopt;
    // Returned before the mask below, which for length 1 would be 0x3F and turn 0x41 into 0x01.
    if (length == 1) return lead;
    // Keeps the lead's own bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t code_point = static_cast<char32_t>(lead & (0x7F >> length));
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        code_point = (code_point << 6) | static_cast<char32_t>(next & 0x3F);
    }
    // The smallest code point each length is for; below it the form is overlong.
    constexpr char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The upper bound is needed because F4 is accepted as a lead: F4 90 80 80 decodes to 0x110000.
    if (code_point < lowest[length] || code_point > 0x10FFFF) return std::nullopt;
    if (code_point >= 0xD800 && code_point <= 0xDFFF) return std::nullopt;
    return code_point;
}

std::optional<Utf8Character> first_character(std::string_view utf8) {
    if (utf8.empty()) return std::nullopt;
    const std::size_t length = utf8_length(static_cast<unsigned char>(utf8.front()));
    // A character cut off by the end of the text counts as none.
    if (length == 0 || length > utf8.size()) return std::nullopt;
    const std::optional<char32_t> code_point = code_point_of(utf8.substr(0, length));
    if (!code_point) return std::nullopt;
    return Utf8Character{*code_point, length};
}

std::vector<char32_t> code_points_of(std::string_view utf8) {
    std::vector<char32_t> out;
    while (!utf8.empty()) {
        const std::optional<Utf8Character> character = first_character(utf8);
        if (!character) {
            // Only one byte is dropped, so a character right after a broken lead is still found:
            // E2 41 yields 0x41.
            utf8.remove_prefix(1);
            continue;
        }
        out.push_back(character->code_point);
        utf8.remove_prefix(character->length);
    }
    return out;
}

}  // namespace lf
