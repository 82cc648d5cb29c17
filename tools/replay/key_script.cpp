#include "tools/replay/key_script.hpp"

#include <array>
#include <optional>

#include "screen/code_page_437.hpp"
#include "screen/keys.hpp"

namespace lf {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<std::string> named_key(std::string_view name) {
    struct Named {
        const char* name;
        std::string key;
    };
    static const std::array<Named, 26> names{{
        {"lt", "<"},
        {"esc", character_key(27)},
        {"cr", character_key(13)},
        {"enter", character_key(13)},
        {"return", character_key(13)},
        {"bs", character_key(8)},
        {"tab", character_key(9)},
        {"space", " "},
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

// Decodes one UTF-8 character at `at`, advancing it; nullopt for malformed bytes.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
    char32_t cp = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (next & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return cp;
}

}  // namespace

std::variant<std::deque<std::string>, KeyScriptError> parse_key_script(std::string_view script) {
    std::deque<std::string> keys;
    std::size_t at = 0;
    while (at < script.size()) {
        const char c = script[at];
        if (c == '\n' || c == '\r') {
            ++at;
        } else if (c == '<') {
            const std::size_t close = script.find('>', at);
            if (close == std::string_view::npos)
                return KeyScriptError{"unclosed '<' in the key script (write <lt> for the < key)"};
            const std::string_view name = script.substr(at + 1, close - at - 1);
            auto key = named_key(name);
            if (!key) return KeyScriptError{"unknown key name <" + std::string(name) + ">"};
            keys.push_back(*key);
            at = close + 1;
        } else {
            const auto cp = next_code_point(script, at);
            if (!cp) return KeyScriptError{"the key script is not valid UTF-8"};
            // ASCII stands for itself, control characters too; the rest goes through code page 437.
            const auto byte = *cp < 0x80
                                  ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*cp))
                                  : cp437_of_unicode(*cp);
            if (!byte)
                return KeyScriptError{"a character of the key script has no code page 437 key"};
            keys.push_back(character_key(*byte));
        }
    }
    return keys;
}

}  // namespace lf
