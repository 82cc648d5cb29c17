/*
 * Maps a typed character to its code page 437 key, checking both code point and byte for control
 * values.
 */
#include "input/typed_key.hpp"

#include "screen/code_page_437.hpp"

namespace lf {

std::optional<Key> key_of_typed(char32_t code_point) {
    if (code_point < 0x20 || code_point == 0x7F) return std::nullopt;
    const std::optional<std::uint8_t> byte = cp437_of_unicode(code_point);
    if (!byte || *byte < 0x20 || *byte == 0x7F) return std::nullopt;
    return character_key(*byte);
}

}  // namespace lf
