#include "screen/font.hpp"

#include "screen/font_table.hpp"

namespace lf {

const Glyph& glyph_of(std::uint8_t byte) {
    return font_table[byte];
}

}  // namespace lf
