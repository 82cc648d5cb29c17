// The one UTF-8 decoder and those that read typed characters through it: a byte
// sequence is read as a character only when it is that character's own shortest
// form, so no overlong form can smuggle in Ctrl+C or a letter.

#include "screen/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "input/key.hpp"
#include "presenters/terminal/private/terminal_keys.hpp"
#include "tools/replay/key_script.hpp"

namespace lf {
namespace {

// One row of the decoder table: a label for the failure trace, the bytes, and what the whole
// string must decode to.
struct DecodeCase {
    const char* what;
    // A std::string and not a bare pointer, because the row for character 0 holds a zero byte;
    // taken from a C string it would end at once and become the empty row, which expects the
    // opposite.
    std::string bytes;
    std::optional<char32_t> code_point;  // none: malformed
};

// The good rows sit at the limits of each length, and the refused ones just outside them. An
// overlong row carries a real value in too many bytes: C1 81 gives 1 * 64 + 1 = 0x41, the letter
// A, and E0 9F BF gives 0x7FF, which DF BF already holds in two bytes.
const DecodeCase decode_cases[] = {
    {"ASCII", "A", U'A'},
    {"character 0", std::string(1, '\0'), U'\0'},
    {"the last of ASCII", "\x7F", U'\x7F'},
    {"the first of two bytes", "\xC2\x80", U'\u0080'},
    {"the last of two bytes", "\xDF\xBF", U'\u07FF'},
    {"the first of three bytes", "\xE0\xA0\x80", U'\u0800'},
    {"a full block", "\xE2\x96\x88", U'\u2588'},
    {"just below the surrogates", "\xED\x9F\xBF", U'\uD7FF'},
    {"just above the surrogates", "\xEE\x80\x80", U'\uE000'},
    {"the last of three bytes", "\xEF\xBF\xBF", U'\uFFFF'},
    {"the first of four bytes", "\xF0\x90\x80\x80", U'\U00010000'},
    {"the last code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
    {"nothing", "", std::nullopt},
    {"Ctrl+C in two bytes", "\xC0\x83", std::nullopt},
    {"A in two bytes", "\xC1\x81", std::nullopt},
    {"character 0 in two bytes", "\xC0\x80", std::nullopt},
    {"the last overlong two bytes", "\xC1\xBF", std::nullopt},
    {"A in three bytes", "\xE0\x81\x81", std::nullopt},
    {"the last overlong three bytes", "\xE0\x9F\xBF", std::nullopt},
    {"A in four bytes", "\xF0\x80\x81\x81", std::nullopt},
    {"the last overlong four bytes", "\xF0\x8F\xBF\xBF", std::nullopt},
    {"the first surrogate", "\xED\xA0\x80", std::nullopt},
    {"the last surrogate", "\xED\xBF\xBF", std::nullopt},
    {"just past the last code point", "\xF4\x90\x80\x80", std::nullopt},
    {"a lead byte past F4", "\xF5\x80\x80\x80", std::nullopt},
    {"five bytes", "\xF8\x88\x80\x80\x80", std::nullopt},
    {"a continuation byte alone", "\x80", std::nullopt},
    {"a character cut short", "\xE2\x96", std::nullopt},
    {"a lead byte and then ASCII", "\xC3(", std::nullopt},
};

// Both entry points must agree on each row: one takes the bytes as a whole, the other as the start
// of longer text. The added z is no continuation byte, so it cannot complete a sequence that was
// cut short.
TEST(Utf8Decoder, TakesEachCharacterOnlyInItsShortestForm) {
    for (const DecodeCase& c : decode_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(code_point_of(c.bytes), c.code_point);
        // With the z added the empty row would hold one good character, though the row expects
        // none.
        if (c.bytes.empty()) continue;
        // As the start of longer text it is the same character, or none.
        const std::optional<Utf8Character> first = first_character(c.bytes + "z");
        ASSERT_EQ(first.has_value(), c.code_point.has_value());
        if (!first) continue;
        EXPECT_EQ(first->code_point, *c.code_point);
        // The length leaves out the z: for E2 96 88 it is 3.
        EXPECT_EQ(first->length, c.bytes.size());
    }
}

// Two good characters in a row are refused as well, so a caller of code_point_of knows that
// nothing follows the character it got.
TEST(Utf8Decoder, TakesOneWholeCharacterOnly) {
    EXPECT_EQ(code_point_of("AB"), std::nullopt);
    EXPECT_EQ(code_point_of("\xC3\xA9\xC3\xA9"), std::nullopt);
    EXPECT_EQ(first_character(""), std::nullopt);
}

TEST(Utf8Decoder, ReadsBackEveryCodePointItWrites) {
    for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
        // Surrogates, D800 to DFFF, have no UTF-8 form, so the loop jumps over them and tests E000
        // in the same pass.
        if (code_point == 0xD800) code_point = 0xE000;
        std::string bytes;
        append_utf8(bytes, code_point);
        // An assertion that ends the test, so a broken decoder gives one message and not up to a
        // million.
        ASSERT_EQ(code_point_of(bytes), code_point) << std::hex << std::uint32_t{code_point};
        ASSERT_EQ(utf8_length(static_cast<unsigned char>(bytes.front())), bytes.size());
    }
}

// A length of 0 means that no character starts with this byte: 80 to BF only continue one, C0 and
// C1 could lead only overlong forms, and F5 would start at 0x140000, past the last code point.
TEST(Utf8Decoder, NoLengthForBytesThatLeadNoCharacter) {
    const std::pair<unsigned char, std::size_t> leads[] = {
        {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2},
        {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0},
    };
    for (const auto& [lead, length] : leads) EXPECT_EQ(utf8_length(lead), length) << int{lead};
}

TEST(Utf8Decoder, TextKeepsOnlyItsWholeCharacters) {
    // The literal is split before B and C because both are hex digits and would be read as part of
    // the escape before them. Malformed bytes are dropped without taking the next good character
    // along, and the lone E2 at the end gives nothing.
    EXPECT_EQ(code_points_of("A\xC1\x81"
                             "B\xC0\x83\xED\xA0\x80"
                             "C\xF4\x90\x80\x80\xC3\xA9\xE2"),
              (std::vector<char32_t>{U'A', U'B', U'C', U'\u00E9'}));
}

// What typed characters become where keys come in: a key script and the terminal.
struct KeyCase {
    const char* what;
    std::string bytes;
    std::optional<Key> key;  // none: refused or dropped
};

// The e acute is code point E9 but its key holds 0x82, its place in code page 437, so this row
// also covers the conversion. E0 80 9B carries 0x1B, which is Esc.
const KeyCase key_cases[] = {
    {"A", "A", character_key('A')},
    {"an e acute", "\xC3\xA9", character_key(0x82)},
    {"A in two bytes", "\xC1\x81", std::nullopt},
    {"Ctrl+C in two bytes", "\xC0\x83", std::nullopt},
    {"Esc in three bytes", "\xE0\x80\x9B", std::nullopt},
    {"a surrogate", "\xED\xA0\x80", std::nullopt},
    {"past the last code point", "\xF4\x90\x80\x80", std::nullopt},
};

// One malformed sequence fails the script as a whole with an error, where the terminal below drops
// the bytes and goes on.
TEST(TypedCharacters, AKeyScriptRefusesAnyButTheShortestForm) {
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.what);
        const auto keys = parse_key_script(c.bytes);
        if (!c.key) {
            ASSERT_FALSE(keys);
            EXPECT_EQ(keys.error(), "the key script is not valid UTF-8");
            continue;
        }
        ASSERT_TRUE(keys) << keys.error();
        ASSERT_EQ(keys->size(), 1u);
        EXPECT_EQ(keys->front(), *c.key);
    }
}

TEST(TypedCharacters, TheTerminalDropsAnyButTheShortestForm) {
    KeyTable table;
    add_common_sequences(table);
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.what);
        std::string pending = c.bytes;
        // The first call may hold back bytes that could still grow into a longer sequence; the
        // second, with the pause over, settles what is left in pending. The keys of both are
        // joined, so one lost or given twice between the calls shows up.
        std::vector<Key> keys = decode_keys(table, pending, InputPause::may_continue);
        const std::vector<Key> rest = decode_keys(table, pending, InputPause::timed_out);
        keys.insert(keys.end(), rest.begin(), rest.end());
        EXPECT_EQ(keys, c.key ? std::vector<Key>{*c.key} : std::vector<Key>{});
        EXPECT_EQ(key_of_character(c.bytes), c.key);
    }
}

}  // namespace
}  // namespace lf
