#pragma once
// The bytes a terminal sends for keys, decoded to the editor's keys: the same keys
// the window gives. Decoding is a step function over the bytes received so
// far, so it needs no terminal to be tested.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/key.hpp"

namespace lf {

struct KeySequence {
    std::string bytes;
    Key key;
};

// The escape sequences known for the terminal in use: those its description names
// first, then the common ones of xterm, rxvt, screen, tmux and the Linux console.
struct KeyTable {
    std::vector<KeySequence> sequences;
};

// Adds a sequence unless the table already knows those bytes; only sequences that
// start with Esc are kept, since single bytes decode on their own.
void add_key_sequence(KeyTable& table, std::string bytes, Key key);

// The built-in sequences, for keys the terminal's description leaves out or names
// differently.
void add_common_sequences(KeyTable& table);

// Terminal description names (terminfo capabilities) and the keys they stand for.
const std::vector<std::pair<const char*, Key>>& terminfo_key_names();

// Whether more bytes may still complete what is pending (a lone Esc, half a
// sequence or half a UTF-8 character), or the wait for them is over.
enum class InputPause { may_continue, timed_out };

// Takes the keys that the pending bytes make; bytes that may still become part of a
// longer key stay pending unless `pause` says the wait is over. Unknown sequences
// are dropped whole; characters without a code page 437 byte are dropped.
std::vector<Key> decode_keys(const KeyTable& table, std::string& pending, InputPause pause);
// The same, the keys put into `keys` in place of what it held, so that its room is
// used again from key to key.
void decode_keys(const KeyTable& table, std::string& pending, InputPause pause,
                 std::vector<Key>& keys);

// The code page 437 key of one UTF-8 character, or none.
std::optional<Key> key_of_character(std::string_view utf8);

}  // namespace lf
