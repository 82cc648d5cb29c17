#pragma once
// The browser's keydown events as the editor's keys, the same key texts the window
// gives: a key's name (KeyboardEvent.key) and the modifiers held with it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "input/key.hpp"

namespace lf {

namespace modifier {
inline constexpr unsigned ctrl = 1;
inline constexpr unsigned alt = 2;
inline constexpr unsigned shift = 4;
}  // namespace modifier

// The key of one keydown, or none for a key the editor has no use for. Typed
// characters come as their code page 437 byte; control characters a picture would
// stand for are dropped, as the line input would take them as editing keys.
std::optional<Key> key_of_browser_key(std::string_view name, unsigned modifiers);

}  // namespace lf
