/*
 * Turns a browser key name into an editor key by trying the most specific meaning first: the
 * editing keys with a character of their own, then the table of extended keys, then a single typed
 * character. Only Ctrl and Alt affect the result; the Shift bit is not read, since the name
 * already carries the shifted character.
 */
#include "presenters/web/private/key_names.hpp"

#include <array>
#include <vector>

#include "input/typed_key.hpp"
#include "screen/utf8.hpp"

namespace lf {

namespace {

struct NamedKey {
    std::string_view name;
    std::uint8_t scan_code;
    std::uint8_t with_ctrl;  // the scan code with Ctrl held
};

// Where both codes are equal, Ctrl makes no difference to the key. The order of the rows does not
// matter, as each name appears once.
constexpr std::array<NamedKey, 22> named_keys{{
    {"ArrowLeft", scan::left, scan::ctrl_left},
    {"ArrowRight", scan::right, scan::ctrl_right},
    {"Home", scan::home, scan::ctrl_home},
    {"End", scan::end, scan::ctrl_end},
    {"ArrowUp", scan::up, scan::up},
    {"ArrowDown", scan::down, scan::down},
    {"PageUp", scan::page_up, scan::page_up},
    {"PageDown", scan::page_down, scan::page_down},
    {"Insert", scan::insert, scan::insert},
    {"Delete", scan::del, scan::del},
    {"F1", scan::f1, scan::f1},
    {"F2", scan::f1 + 1, scan::f1 + 1},
    {"F3", scan::f1 + 2, scan::f1 + 2},
    {"F4", scan::f1 + 3, scan::f1 + 3},
    {"F5", scan::f1 + 4, scan::f1 + 4},
    {"F6", scan::f1 + 5, scan::f1 + 5},
    {"F7", scan::f1 + 6, scan::f1 + 6},
    {"F8", scan::f1 + 7, scan::f1 + 7},
    {"F9", scan::f1 + 8, scan::f1 + 8},
    {"F10", scan::f1 + 9, scan::f1 + 9},
    {"F11", scan::f11, scan::f11},
    {"F12", scan::f12, scan::f12},
}};

}  // namespace

std::optional<Key> key_of_browser_key(std::string_view name, unsigned modifiers) {
    const bool ctrl = (modifiers & modifier::ctrl) != 0;
    const bool alt = (modifiers & modifier::alt) != 0;
    if (name == "Escape") return character_key(key_escape);
    if (name == "Enter") return character_key(key_enter);
    if (name == "Backspace") return character_key(key_backspace);
    if (name == "Tab") return character_key(key_tab);
    // Ctrl+Break stops a program as Ctrl+C does; browsers call it Cancel.
    if ((name == "Cancel" || name == "Pause") && ctrl) return character_key(key_interrupt);
    for (const NamedKey& key : named_keys)
        if (key.name == name) return extended_key(ctrl ? key.with_ctrl : key.scan_code);

    const std::vector<char32_t> code_points = code_points_of(name);
    // Names that matched nothing above, such as "Shift", have several code points and end here;
    // one typed character has exactly one.
    if (code_points.size() != 1) return std::nullopt;
    const char32_t typed = code_points.front();
    // Ctrl with Alt is AltGr on many keyboards, which types a character.
    if (ctrl && !alt) {
        // Setting bit 0x20 folds capitals onto small letters, so Ctrl+C gives 3 from either "c" or
        // "C". Digits and signs stay outside a to z and yield no key.
        const char32_t letter = typed | 0x20;
        if (letter >= U'a' && letter <= U'z')
            return character_key(static_cast<std::uint8_t>(letter - U'a' + 1));
        return std::nullopt;
    }
    return key_of_typed(typed);
}

}  // namespace lf
