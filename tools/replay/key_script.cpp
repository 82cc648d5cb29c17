#include "tools/replay/key_script.hpp"

#include <array>
#include <optional>

#include "input/key.hpp"
#include "screen/code_page_437.hpp"
#include "screen/utf8.hpp"

namespace lf {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<Key> named_key(std::string_view name) {
    struct Named {
        const char* name;
        Key key;
    };
    static const std::array<Named, 26> names{{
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
    if (wanted.size() == 2 && wanted[0] == 'f' && wanted[1] >= '1' && wanted[1] <= '9')
        return extended_key(static_cast<std::uint8_t>(scan::f1 + (wanted[1] - '1')));
    if (wanted.size() == 3 && wanted.starts_with("c-") && wanted[2] >= 'a' && wanted[2] <= 'z')
        return character_key(static_cast<std::uint8_t>(wanted[2] - 'a' + 1));
    return std::nullopt;
}

}  // namespace

Result<std::deque<Key>> parse_key_script(std::string_view script) {
    std::deque<Key> keys;
    std::size_t at = 0;
    while (at < script.size()) {
        const char c = script[at];
        if (c == '\n' || c == '\r') {
            ++at;
        } else if (c == '<') {
            const std::size_t close = script.find('>', at);
            if (close == std::string_view::npos)
                return Error{"unclosed '<' in the key script (write <lt> for the < key)"};
            const std::string_view name = script.substr(at + 1, close - at - 1);
            auto key = named_key(name);
            if (!key) return Error{"unknown key name <" + std::string(name) + ">"};
            keys.push_back(*key);
            at = close + 1;
        } else {
            const std::size_t length = utf8_length(static_cast<unsigned char>(c));
            const auto cp = code_point_of(script.substr(at, length));
            if (!cp) return Error{"the key script is not valid UTF-8"};
            at += length;
            // ASCII stands for itself, control characters too; the rest goes through code page 437.
            const auto byte = *cp < 0x80
                                  ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*cp))
                                  : cp437_of_unicode(*cp);
            if (!byte) return Error{"a character of the key script has no code page 437 key"};
            keys.push_back(character_key(*byte));
        }
    }
    return keys;
}

}  // namespace lf
