/*
 * Turns SDL's key-down and text events into the editor's keys. keys_of_event takes the events one
 * at a time: a key-down goes through key_of_keydown, and one that gives no key there is left for
 * the text event, which keys_of_text turns into keys. The two kinds of event are tied together by
 * KeyTranslation: a Ctrl+letter key-down leaves its letter there and the next text event takes it.
 * The same state must therefore be passed for the whole stream, with the events in the order SDL
 * gave them.
 */
#include "presenters/window/private/key_translation.hpp"

#include <optional>

#include "input/key.hpp"
#include "input/typed_key.hpp"
#include "screen/utf8.hpp"

namespace lf {

namespace {

bool held(const SDL_Keysym& keysym, int modifiers) {
    return (keysym.mod & modifiers) != 0;
}

// Ctrl has codes of its own only for left, right, home and end; the other keys here give the same
// code with or without it.
std::optional<std::uint8_t> scan_code_of(SDL_Keycode key, bool ctrl) {
    switch (key) {
        case SDLK_LEFT:
            return ctrl ? scan::ctrl_left : scan::left;
        case SDLK_RIGHT:
            return ctrl ? scan::ctrl_right : scan::right;
        case SDLK_HOME:
            return ctrl ? scan::ctrl_home : scan::home;
        case SDLK_END:
            return ctrl ? scan::ctrl_end : scan::end;
        case SDLK_UP:
            return scan::up;
        case SDLK_DOWN:
            return scan::down;
        case SDLK_PAGEUP:
            return scan::page_up;
        case SDLK_PAGEDOWN:
            return scan::page_down;
        case SDLK_INSERT:
            return scan::insert;
        case SDLK_DELETE:
            return scan::del;
        case SDLK_F11:
            return scan::f11;
        case SDLK_F12:
            return scan::f12;
        default:
            break;
    }
    // SDL numbers F1 to F10 in a row, so the distance from F1 carries over: F5 gives scan::f1 + 4.
    if (key >= SDLK_F1 && key <= SDLK_F10)
        return static_cast<std::uint8_t>(scan::f1 + (key - SDLK_F1));
    return std::nullopt;
}

// Without Num Lock the keypad is the cursor block it is printed with.
std::optional<SDL_Keycode> keypad_cursor_key(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_KP_0:
            return SDLK_INSERT;
        case SDL_SCANCODE_KP_1:
            return SDLK_END;
        case SDL_SCANCODE_KP_2:
            return SDLK_DOWN;
        case SDL_SCANCODE_KP_3:
            return SDLK_PAGEDOWN;
        case SDL_SCANCODE_KP_4:
            return SDLK_LEFT;
        case SDL_SCANCODE_KP_6:
            return SDLK_RIGHT;
        case SDL_SCANCODE_KP_7:
            return SDLK_HOME;
        case SDL_SCANCODE_KP_8:
            return SDLK_UP;
        case SDL_SCANCODE_KP_9:
            return SDLK_PAGEUP;
        case SDL_SCANCODE_KP_PERIOD:
            return SDLK_DELETE;
        default:
            return std::nullopt;
    }
}

std::optional<char> control_letter_of(const SDL_Keysym& keysym) {
    // With Alt held as well this is no control letter, so a character typed with Ctrl+Alt can
    // still arrive as text.
    if (!held(keysym, KMOD_CTRL) || held(keysym, KMOD_ALT)) return std::nullopt;
    if (keysym.sym < SDLK_a || keysym.sym > SDLK_z) return std::nullopt;
    // SDL's key codes for letters are lower-case ASCII even with Shift held, so the cast loses
    // nothing.
    return static_cast<char>(keysym.sym);
}

}  // namespace

std::optional<Key> key_of_keydown(const SDL_Keysym& keysym) {
    switch (keysym.sym) {
        case SDLK_ESCAPE:
            return character_key(key_escape);
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return character_key(key_enter);
        case SDLK_BACKSPACE:
        case SDLK_KP_BACKSPACE:
            return character_key(key_backspace);
        case SDLK_TAB:
        case SDLK_KP_TAB:
            return character_key(key_tab);
        default:
            break;
    }
    const bool ctrl = held(keysym, KMOD_CTRL);
    // Ctrl+Break stops a program as Ctrl+C does.
    if (keysym.sym == SDLK_PAUSE && ctrl) return character_key(key_interrupt);
    if (auto scan_code = scan_code_of(keysym.sym, ctrl)) return extended_key(*scan_code);
    // With Num Lock on, the keypad's digits are left to their text events.
    if (!held(keysym, KMOD_NUM)) {
        // Every key that keypad_cursor_key returns has a case in scan_code_of, which the
        // dereference below relies on; a key added there needs one here too.
        if (auto cursor_key = keypad_cursor_key(keysym.scancode))
            return extended_key(*scan_code_of(*cursor_key, ctrl));
    }
    // Ctrl+A gives 1, Ctrl+C gives 3 and Ctrl+Z gives 26.
    if (auto letter = control_letter_of(keysym))
        return character_key(static_cast<std::uint8_t>(*letter - 'a' + 1));
    return std::nullopt;
}

std::vector<Key> keys_of_text(std::string_view utf8) {
    std::vector<Key> keys;
    for (const char32_t code_point : code_points_of(utf8))
        if (const std::optional<Key> key = key_of_typed(code_point)) keys.push_back(*key);
    return keys;
}

std::vector<Key> keys_of_event(KeyTranslation& state, const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        const auto letter = control_letter_of(event.key.keysym);
        // Set on every key-down, so any key other than Ctrl+letter clears the old letter and its
        // text is not swallowed.
        state.control_letter = letter.value_or(0);
        if (const std::optional<Key> key = key_of_keydown(event.key.keysym)) return {*key};
        return {};
    }
    if (event.type == SDL_TEXTINPUT) {
        const std::string_view text(event.text.text);
        const char letter = state.control_letter;
        // Cleared before the test, so one key-down swallows at most one text event.
        state.control_letter = 0;
        // Setting bit 0x20 folds upper case into lower: 'C' (0x43) becomes 'c' (0x63). Text that
        // is longer or differs is typed as usual.
        if (letter != 0 && text.size() == 1 && (text[0] | 0x20) == letter) return {};
        return keys_of_text(text);
    }
    return {};
}

}  // namespace lf
