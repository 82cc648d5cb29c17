/*
 * Checks how bytes read from a terminal become editor keys. A KeyTable maps escape sequences to
 * keys, and decode_keys() takes what it can from the front of a pending string, leaving there
 * whatever may still grow into a longer key. InputPause tells it whether more bytes may follow or
 * the wait is over, in which case the remainder is settled too. The table has to be filled before
 * decoding, with the terminal's own sequences ahead of the common ones.
 */
#include "presenters/terminal/private/terminal_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_names.hpp"
#include "input/key.hpp"

namespace lf {
namespace {

using Keys = std::vector<std::string>;

KeyTable common_table() {
    KeyTable table;
    add_common_sequences(table);
    return table;
}

// Keys are compared by their key texts, which show in a failure message.
std::string key(char c) {
    // The cast keeps bytes above 127 right where char is signed: '\x82' must become 130, not a
    // negative number.
    return character_key(static_cast<std::uint8_t>(c)).text();
}
// Takes an int so that sums such as scan::f1 + 4, which is F5, can be passed without a cast.
std::string ext(int scan_code) {
    return extended_key(static_cast<std::uint8_t>(scan_code)).text();
}
Keys texts(const std::vector<Key>& keys) {
    Keys out;
    for (const Key k : keys) out.push_back(k.text());
    return out;
}

struct DecodeCase {
    const char* what;
    // A std::string rather than a C string, because one case holds a zero byte and gives its
    // length explicitly.
    std::string bytes;
    Keys keys;
};

class TerminalKeyDecoding : public ::testing::TestWithParam<DecodeCase> {};

// The bytes arrive at once and nothing more comes: what they decode to, in the end.
TEST_P(TerminalKeyDecoding, BytesGiveTheWindowsKeyTexts) {
    const DecodeCase& c = GetParam();
    const KeyTable table = common_table();
    std::string pending = c.bytes;
    // The first pass returns what is certain and the second settles the rest. For a lone Esc the
    // first gives nothing and keeps the byte, as a sequence might follow, and the second gives key
    // 27. Joining both lists keeps the keys in the order typed.
    Keys keys = texts(decode_keys(table, pending, InputPause::may_continue));
    const Keys rest = texts(decode_keys(table, pending, InputPause::timed_out));
    keys.insert(keys.end(), rest.begin(), rest.end());
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(pending, "") << c.what;
}

// Bad input must not swallow its neighbours. An unknown sequence goes up to its final byte, so ESC
// O z followed by c still gives c. In \xC3( the broken lead byte is dropped but the bracket is
// kept. When the wait ends, an unfinished escape sequence comes out as the keys it spells, Esc and
// [, whereas an unfinished UTF-8 character gives nothing. In the code page case é, Ñ and ½ become
// the bytes 82, A5 and AB.
INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalKeyDecoding,
    ::testing::Values(
        DecodeCase{"lone Esc", "\x1b", {key(27)}},
        DecodeCase{"two Escs", "\x1b\x1b", {key(27), key(27)}},
        DecodeCase{"Esc then a letter", "\x1bn", {key(27), "n"}},
        DecodeCase{"arrows, normal mode",
                   "\x1b[A\x1b[B\x1b[C\x1b[D",
                   {ext(scan::up), ext(scan::down), ext(scan::right), ext(scan::left)}},
        DecodeCase{"arrows, keypad mode", "\x1bOA\x1bOD", {ext(scan::up), ext(scan::left)}},
        DecodeCase{"Home and End, four forms",
                   "\x1b[H\x1bOF\x1b[1~\x1b[8~",
                   {ext(scan::home), ext(scan::end), ext(scan::home), ext(scan::end)}},
        DecodeCase{"Ins, Del, PageUp, PageDown",
                   "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
                   {ext(scan::insert), ext(scan::del), ext(scan::page_up), ext(scan::page_down)}},
        DecodeCase{"F1 as xterm, vt220 and the Linux console",
                   "\x1bOP\x1b[11~\x1b[[A",
                   {ext(scan::f1), ext(scan::f1), ext(scan::f1)}},
        DecodeCase{"F5, F10, F11, F12",
                   "\x1b[15~\x1b[21~\x1b[23~\x1b[24~",
                   {ext(scan::f1 + 4), ext(scan::f1 + 9), ext(scan::f11), ext(scan::f12)}},
        DecodeCase{"Ctrl+arrows, Ctrl+Home, Ctrl+End as xterm",
                   "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F",
                   {ext(scan::ctrl_left), ext(scan::ctrl_right), ext(scan::ctrl_home),
                    ext(scan::ctrl_end)}},
        DecodeCase{"the same as rxvt",
                   "\x1bOd\x1bOc\x1b[7^\x1b[8^",
                   {ext(scan::ctrl_left), ext(scan::ctrl_right), ext(scan::ctrl_home),
                    ext(scan::ctrl_end)}},
        DecodeCase{"Backspace as 127 and as 8", "\x7f\x08", {key(8), key(8)}},
        DecodeCase{"Enter as CR, LF and keypad Enter", "\r\n\x1bOM", {key(13), key(13), key(13)}},
        DecodeCase{"Ctrl+C and Tab pass as themselves", "\x03\t", {key(3), key(9)}},
        DecodeCase{"unknown sequences go whole, keys around them stay",
                   "a\x1b[1;2A\x1b[200~b\x1bOzc",
                   {"a", "b", "c"}},
        DecodeCase{"half a sequence when the wait ends", "\x1b[", {key(27), "["}},
        DecodeCase{"UTF-8 letters become their code page 437 bytes",
                   "\xC3\xA9\xC3\x91\xC2\xBD",
                   {key('\x82'), key('\xA5'), key('\xAB')}},
        DecodeCase{"characters without a byte, and pictures of control bytes, are dropped",
                   "\xE2\x82\xAC\xE2\x98\xBA"
                   "x",
                   {"x"}},
        DecodeCase{"malformed UTF-8 is dropped", "\xC3(\xFFz", {"(", "z"}},
        DecodeCase{"half a UTF-8 character when the wait ends", "\xE2\x82", {}},
        DecodeCase{"character 0 would read as half an extended key", std::string("\0y", 2), {"y"}}),
    test::NamedByWhat{});

TEST(TerminalKeyDecoder, KeepsWhatMayStillBecomeALongerKeyUntilTheWaitEnds) {
    const KeyTable table = common_table();
    std::string pending = "n\x1b";
    EXPECT_EQ(texts(decode_keys(table, pending, InputPause::may_continue)), Keys{"n"});
    EXPECT_EQ(pending, "\x1b");
    // New bytes are appended to what the last call left, as a sequence may arrive in several
    // reads. ESC [ 1 ; 5 must stay whole until D makes it Ctrl+Left; giving up Esc early would
    // turn the rest into typed text.
    pending += "[1;5";
    EXPECT_EQ(texts(decode_keys(table, pending, InputPause::may_continue)), Keys{});
    EXPECT_EQ(pending, "\x1b[1;5");
    pending += "D";
    EXPECT_EQ(texts(decode_keys(table, pending, InputPause::may_continue)),
              Keys{ext(scan::ctrl_left)});
    EXPECT_EQ(pending, "");

    // The same holds for a UTF-8 character split between its two bytes.
    pending = "\xC3";
    EXPECT_EQ(texts(decode_keys(table, pending, InputPause::may_continue)), Keys{});
    pending += "\xA9";
    EXPECT_EQ(texts(decode_keys(table, pending, InputPause::may_continue)), Keys{key('\x82')});
}

TEST(TerminalKeyTable, TheTerminalsOwnSequencesComeFirstAndOthersFillIn) {
    KeyTable table;
    // A terminal whose description gives F1 a sequence of its own, and names
    // ESC [ 1 ~ as Find rather than Home: its meaning wins over the common one.
    add_key_sequence(table, "\x1b[1~", extended_key(scan::insert));
    add_key_sequence(table, "\x1b[[Z", extended_key(scan::f1));
    add_key_sequence(table, "x", extended_key(scan::f1 + 1));  // a single byte is no sequence
    // Must come after the terminal's own entries: a sequence already in the table keeps its key,
    // so ESC [ 1 ~ stays Insert here, while ESC [ A is still missing and gets filled in as Up.
    add_common_sequences(table);
    std::string pending =
        "\x1b[1~\x1b[[Z\x1b[A"
        "x";
    // The x comes back as a letter, not as F2, because its one-byte entry was refused. The
    // brackets around Keys{...} keep the macro from splitting the list at its commas.
    EXPECT_EQ(texts(decode_keys(table, pending, InputPause::timed_out)),
              (Keys{ext(scan::insert), ext(scan::f1), ext(scan::up), "x"}));
}

TEST(TerminalKeyTable, NamesEveryKeyTheEditorReadsInTheTerminalDescription) {
    std::vector<std::string> names;
    // Copied into std::string so that std::find compares the characters of the names, not
    // pointers. The check runs one way: further names in the table don't make it fail.
    for (const auto& [name, key_text] : terminfo_key_names()) names.emplace_back(name);
    for (const char* wanted :
         {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kich1", "kdch1", "kpp", "knp",
          "kf1", "kf12", "kLFT5", "kRIT5", "kHOM5", "kEND5"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
}

}  // namespace
}  // namespace lf
