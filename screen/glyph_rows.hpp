#pragma once
// Glyph rows as pixels, eight at a time: a row of the font (bit 7 its leftmost pixel)
// becomes eight colour indices, lit pixels in the colour and the rest 0. The page,
// the pictures of the text screen and the terminal's cell rendering all use it.

#include <array>
#include <cstdint>
#include <cstring>

namespace lf {

namespace glyph_detail {
// Byte k of entry `bits` is 0xFF where pixel k is lit: a mask the colour is cut out of.
inline constexpr auto row_masks = [] {
    std::array<std::array<std::uint8_t, 8>, 256> masks{};
    for (std::size_t bits = 0; bits < masks.size(); ++bits)
        for (std::size_t x = 0; x < 8; ++x)
            masks[bits][x] = (bits & (0x80u >> x)) != 0 ? 0xFF : 0x00;
    return masks;
}();
}  // namespace glyph_detail

// The eight pixels of glyph row `bits` in `colour`, as they lie in memory.
inline std::uint64_t glyph_row_pixels(std::uint8_t bits, std::uint8_t colour) {
    std::uint64_t mask = 0;
    std::memcpy(&mask, glyph_detail::row_masks[bits].data(), sizeof mask);
    // Every byte of the mask is 0 or 0xFF, so the byte order does not matter.
    return mask & (0x0101010101010101ull * colour);
}

// Stores the eight pixels of glyph row `bits` in `colour` at `out`.
inline void put_glyph_row(std::uint8_t* out, std::uint8_t bits, std::uint8_t colour) {
    const std::uint64_t pixels = glyph_row_pixels(bits, colour);
    std::memcpy(out, &pixels, sizeof pixels);
}

}  // namespace lf
