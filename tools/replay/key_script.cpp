/*
 * Turns the text of a key script into keys, one byte at a time. feed() moves between three states:
 * between keys, inside a bracketed name and inside a UTF-8 character; the state and the bytes
 * gathered so far are members, so a key may be split over calls. end_name() and end_character()
 * turn a finished buffer into one key and go back to the state between keys. A caller must end
 * with finish(), which alone notices a script that stops in the middle of a key.
 */
#include "tools/replay/key_script.hpp"

#include <array>
#include <optional>

#include "screen/code_page_437.hpp"
#include "screen/utf8.hpp"

namespace lf {
namespace {

// Longer than any key name: the rest of a longer one need not be kept.
constexpr std::size_t longest_name = 16;

// Changes ASCII letters alone, whatever the locale; other bytes pass as they are.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Looks the name up in the table first, then tries the two families that are worked out by
// counting: f1 to f9 and c-a to c-z. A name that fits none, the empty one of `<>` included, gives
// nothing.
std::optional<Key> named_key(std::string_view name) {
    struct Named {
        const char* name;
        Key key;
    };
    static constexpr std::array<Named, 26> names{{
        {"lt", character_key('<')},
        {"esc", character_key(27)},
        {"cr", character_key(13)},
        {"enter", character_key(13)},
        {"return", character_key(13)},
        {"bs", character_key(8)},
        {"tab", character_key(9)},
        {"space", character_key(' ')},
        {"del", extended_key(scan::del)},
        {"insert", extended_key(scan::insert)},
        {"ins", extended_key(scan::insert)},
        {"home", extended_key(scan::home)},
        {"end", extended_key(scan::end)},
        {"left", extended_key(scan::left)},
        {"right", extended_key(scan::right)},
        {"up", extended_key(scan::up)},
        {"down", extended_key(scan::down)},
        {"pageup", extended_key(scan::page_up)},
        {"pagedown", extended_key(scan::page_down)},
        {"c-left", extended_key(scan::ctrl_left)},
        {"c-right", extended_key(scan::ctrl_right)},
        {"c-home", extended_key(scan::ctrl_home)},
        {"c-end", extended_key(scan::ctrl_end)},
        {"f11", extended_key(scan::f11)},
        {"f12", extended_key(scan::f12)},
        {"f10", extended_key(static_cast<std::uint8_t>(scan::f1 + 9))},
    }};
    const std::string wanted = lower(name);
    for (const Named& n : names)
        if (wanted == n.name) return n.key;
    // `<F3>` gives scan::f1 + 2; f10 has two digits and so is in the table.
    if (wanted.size() == 2 && wanted[0] == 'f' && wanted[1] >= '1' && wanted[1] <= '9')
        return extended_key(static_cast<std::uint8_t>(scan::f1 + (wanted[1] - '1')));
    // `<C-A>` gives 1 and `<C-Z>` 26, so `<C-M>` is the same key as `<CR>`, 13.
    if (wanted.size() == 3 && wanted.starts_with("c-") && wanted[2] >= 'a' && wanted[2] <= 'z')
        return character_key(static_cast<std::uint8_t>(wanted[2] - 'a' + 1));
    return std::nullopt;
}

}  // namespace

Result<> KeyScriptParser::end_name(std::vector<Key>& keys) {
    state_ = State::between;
    const std::optional<Key> key = name_too_long_ ? std::nullopt : named_key(pending_);
    if (!key) return Error{"unknown key name <" + pending_ + (name_too_long_ ? "...>" : ">")};
    keys.push_back(*key);
    return {};
}

Result<> KeyScriptParser::end_character(std::vector<Key>& keys) {
    state_ = State::between;
    // feed() counts bytes by the first one alone, so a wrong byte later in the character can only
    // show here.
    const auto code_point = code_point_of(pending_);
    if (!code_point) return Error{"the key script is not valid UTF-8"};
    // ASCII stands for itself, control characters too; the rest goes through code page 437.
    const auto byte = *code_point < 0x80
                          ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*code_point))
                          : cp437_of_unicode(*code_point);
    if (!byte) return Error{"a character of the key script has no code page 437 key"};
    keys.push_back(character_key(*byte));
    return {};
}

Result<> KeyScriptParser::feed(std::string_view bytes, std::vector<Key>& keys) {
    for (const char c : bytes) {
        switch (state_) {
            case State::name:
                if (c == '>') {
                    if (Result<> ended = end_name(keys); !ended) return ended;
                } else if (pending_.size() < longest_name) {
                    // A name keeps at most 16 bytes; a 17th only sets the flag, so an unclosed `<`
                    // cannot gather the rest of a long script.
                    pending_ += c;
                } else {
                    name_too_long_ = true;
                }
                continue;
            case State::character:
                pending_ += c;
                if (pending_.size() == character_length_)
                    if (Result<> ended = end_character(keys); !ended) return ended;
                continue;
            case State::between:
                break;
        }
        // Line breaks are skipped only between keys; inside a name they count as part of it and
        // make it unknown.
        if (c == '\n' || c == '\r') continue;
        pending_.clear();
        if (c == '<') {
            state_ = State::name;
            name_too_long_ = false;
            continue;
        }
        // `é` comes as C3 A9: the first byte gives a length of 2, and the second completes the
        // character.
        character_length_ = utf8_length(static_cast<unsigned char>(c));
        if (character_length_ == 0) return Error{"the key script is not valid UTF-8"};
        state_ = State::character;
        pending_ += c;
        if (character_length_ == 1)
            if (Result<> ended = end_character(keys); !ended) return ended;
    }
    return {};
}

Result<> KeyScriptParser::finish() const {
    switch (state_) {
        case State::name:
            return Error{"unclosed '<' in the key script (write <lt> for the < key)"};
        case State::character:
            return Error{"the key script is not valid UTF-8"};
        case State::between:
            break;
    }
    return {};
}

Result<std::deque<Key>> parse_key_script(std::string_view script) {
    KeyScriptParser parser;
    std::vector<Key> keys;
    // Keys decoded before an error are dropped with the local vector: the caller gets a whole
    // script or the error.
    if (Result<> fed = parser.feed(script, keys); !fed) return Error{fed.error()};
    if (Result<> finished = parser.finish(); !finished) return Error{finished.error()};
    return std::deque<Key>(keys.begin(), keys.end());
}

}  // namespace lf
