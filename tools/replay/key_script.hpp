#pragma once
// Key scripts: each character is its key (non-ASCII characters as their code page
// 437 byte), names in angle brackets stand for the others; line breaks only lay
// the script out.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "input/key.hpp"

namespace lf {

// Reads a script fed in pieces of any size: each key comes out as soon as it is
// whole, so memory stays a few bytes however long the script is.
class KeyScriptParser {
public:
    // Appends the keys of `bytes` to `keys`; stops at the first error.
    Result<> feed(std::string_view bytes, std::vector<Key>& keys);
    // The script has ended: a name or a character left open is an error.
    Result<> finish() const;

private:
    enum class State { between, name, character };
    Result<> end_name(std::vector<Key>& keys);
    Result<> end_character(std::vector<Key>& keys);

    State state_ = State::between;
    std::string pending_;  // the name so far, or the bytes of a character
    bool name_too_long_ = false;
    std::size_t character_length_ = 0;
};

// A whole script at once.
Result<std::deque<Key>> parse_key_script(std::string_view script);

}  // namespace lf
