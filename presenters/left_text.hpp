#pragma once
// What a presenter leaves on the user's terminal when the editor ends: the lines the
// start-up terminal received, or the written part of the 80 x 25 text screen.

#include <string>

#include "screen/screen.hpp"

namespace lf {

enum class TerminalKind { plain, colour_terminal };

// The bytes to leave: the start-up output as it was, or the text screen's rows up to
// the last one written, each up to its last written cell, in UTF-8 and (on a colour
// terminal) light grey. Nothing while the graphics page is up.
std::string left_text(const Screen& screen, TerminalKind kind);

// Writes `left_text` to `fd`, in light grey when it is a terminal.
void write_left_text(const Screen& screen, int fd);

}  // namespace lf
