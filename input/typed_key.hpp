#pragma once
// A typed character as the editor's key, the same from the window, the browser and
// the terminal.

#include <optional>

#include "input/key.hpp"

namespace lf {

// The code page 437 key of a typed character, or none: control characters, and the
// pictures of control bytes (a smiley, the section sign), which the line input would
// take as editing keys, are dropped, as characters without a byte are.
std::optional<Key> key_of_typed(char32_t code_point);

}  // namespace lf
