/*
 * Checks the mappings between code page 437 bytes and Unicode code points against each other and
 * against known pairs, then the UTF-8 text made from single bytes. The round trip shows that no
 * two bytes share a code point but not that a byte has the right one; the table of pairs pins that
 * for chosen bytes, so neither test replaces the other.
 */
#include "screen/code_page_437.hpp"

#include <gtest/gtest.h>

#include <set>

namespace lf {
namespace {

TEST(CodePage437, EveryByteRoundTripsThroughItsOwnCodePoint) {
    std::set<char32_t> seen;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never reach 256.
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const char32_t code_point = unicode_of_cp437(byte);
        // insert gives false in second when an earlier byte already had this code point.
        EXPECT_TRUE(seen.insert(code_point).second) << "byte " << value << " shares its code point";
        EXPECT_EQ(cp437_of_unicode(code_point), byte) << "byte " << value;
    }
}

TEST(CodePage437, MapsTheBytesOfEachRangeToTheirCharacters) {
    const struct {
        std::uint8_t byte;
        char32_t code_point;
    } cases[] = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0A, 0x25D9}, {0x0D, 0x266A},
        {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E},
        {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9B, 0x00A2}, {0x9E, 0x20A7}, {0xA9, 0x2310},
        {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC5, 0x253C}, {0xCD, 0x2550}, {0xDA, 0x250C},
        {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE0, 0x03B1}, {0xE1, 0x00DF}, {0xEA, 0x03A9},
        {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFC, 0x207F}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const auto& c : cases) {
        // int{} prints the byte as a number; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(unicode_of_cp437(c.byte), c.code_point) << "byte " << int{c.byte};
    }
}

TEST(CodePage437, CodePointsWithoutAByteGiveNothing) {
    // Control characters have no byte: 1..31 and 127 stand for pictures.
    for (const char32_t code_point :
         {U'\n', U'\x1B', U'\x7F', U'€', U'β', U'\U0001F600', U'\xFFFD'}) {
        EXPECT_EQ(cp437_of_unicode(code_point), std::nullopt) << static_cast<unsigned>(code_point);
    }
}

TEST(CodePage437, Utf8OfABytePassesItsCharacterOn) {
    // The length is given because "\0" as a plain literal would make an empty string.
    EXPECT_EQ(utf8_of_cp437(0x00), std::string(1, '\0'));
    EXPECT_EQ(utf8_of_cp437('A'), "A");
    EXPECT_EQ(utf8_of_cp437(0x82), "\xC3\xA9");      // é
    EXPECT_EQ(utf8_of_cp437(0x01), "\xE2\x98\xBA");  // ☺
    EXPECT_EQ(utf8_of_cp437(0xFF), "\xC2\xA0");      // no-break space
}

}  // namespace
}  // namespace lf
