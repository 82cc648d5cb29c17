#pragma once
// SDL's keyboard events as the editor's keys. A printable key comes from SDL
// twice, as a key event and as a text event; only the text event makes its key, so
// layouts, dead keys and input methods all work. Keys without a character, and
// the control keys, come from the key event.

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "input/key.hpp"

namespace lf {

// The key of a pressed key, or none when its character will arrive as text (or it
// means nothing to the editor).
std::optional<Key> key_of_keydown(const SDL_Keysym& keysym);

// One key per character of the text that has a code page 437 byte of its own;
// characters without one, and the pictures of control bytes, are dropped.
std::vector<Key> keys_of_text(std::string_view utf8);

// What translation remembers between events: the letter of the last Ctrl+letter,
// whose own text some systems send as well and which must not be typed.
struct KeyTranslation {
    char control_letter = 0;
};

// The keys one SDL event stands for, in order.
std::vector<Key> keys_of_event(KeyTranslation& state, const SDL_Event& event);

}  // namespace lf
