#include "tools/roster/visible_text.hpp"

#include <cstdint>

#include "screen/code_page_437.hpp"
#include "screen/utf8.hpp"

namespace lf {
namespace {

struct Character {
    char32_t code_point = 0;
    std::size_t length = 0;  // 0: the byte at the start is not valid UTF-8
};

// The character at the start of `text`, refusing what a lenient decoder lets
// through: overlong forms, surrogates and code points past U+10FFFF.
Character character_at(std::string_view text) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) return {};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {};
        code_point = (code_point << 6) | (byte(k) & 0x3Fu);
    }
    if (code_point < lowest || code_point > 0x10FFFF) return {};
    if (code_point >= 0xD800 && code_point <= 0xDFFF) return {};
    return {code_point, length};
}

void append_escaped(std::string& out, std::string_view bytes) {
    constexpr const char* digits = "0123456789abcdef";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
}

// Appends the visible form of the character or stray byte at the start of `text`
// and returns how many bytes it took.
std::size_t append_visible(std::string& out, std::string_view text) {
    const Character character = character_at(text);
    if (character.length == 0) {
        append_escaped(out, text.substr(0, 1));
        return 1;
    }
    const char32_t code_point = character.code_point;
    if (code_point == 0) {
        append_utf8(out, U'\u2400');
    } else if (code_point < 0x20 || code_point == 0x7F) {
        append_utf8(out, unicode_of_cp437(static_cast<std::uint8_t>(code_point)));
    } else if (code_point >= 0x80 && code_point <= 0x9F) {
        append_escaped(out, text.substr(0, character.length));
    } else {
        out.append(text.substr(0, character.length));
    }
    return character.length;
}

}  // namespace

std::string visible_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) text.remove_prefix(append_visible(out, text));
    return out;
}

std::string visible_excerpt(std::string_view text) {
    std::string out;
    for (std::size_t shown = 0; !text.empty(); ++shown) {
        if (shown == excerpt_characters) return out + "...";
        text.remove_prefix(append_visible(out, text));
    }
    return out;
}

}  // namespace lf
