/*
 * Rewrites text one character at a time into a form fit for display. append_visible looks only at
 * the front of the text, appends what stands for the character or stray byte there and returns the
 * bytes it used; both public functions drop that many and go on with the rest.
 */
#include "tools/roster/visible_text.hpp"

#include <cstdint>
#include <optional>

#include "screen/code_page_437.hpp"
#include "screen/utf8.hpp"

namespace lf {
namespace {

void append_escaped(std::string& out, std::string_view bytes) {
    constexpr const char* digits = "0123456789abcdef";
    for (char c : bytes) {
        // char may be signed, and a byte from 0x80 up would then give a negative index; as
        // unsigned, 0xE9 splits into 14 and 9 and becomes \xe9.
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
}

// Appends the visible form of the character or stray byte at the start of `text`
// and returns how many bytes it took.
std::size_t append_visible(std::string& out, std::string_view text) {
    const std::optional<Utf8Character> character = first_character(text);
    if (!character) {
        append_escaped(out, text.substr(0, 1));
        return 1;
    }
    const char32_t code_point = character->code_point;
    if (code_point == 0) {
        append_utf8(out, U'\u2400');
    } else if (code_point < 0x20 || code_point == 0x7F) {
        append_utf8(out, unicode_of_cp437(static_cast<std::uint8_t>(code_point)));
    } else if (code_point >= 0x80 && code_point <= 0x9F) {
        // Escapes the bytes and not the code point: U+0085 is stored as C2 85 and shows as
        // \xc2\x85.
        append_escaped(out, text.substr(0, character->length));
    } else {
        out.append(text.substr(0, character->length));
    }
    return character->length;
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
        // Checked before the next character is taken, so a text of exactly 80 characters gets no
        // dots and one of 81 does.
        if (shown == excerpt_characters) return out + "...";
        text.remove_prefix(append_visible(out, text));
    }
    return out;
}

}  // namespace lf
