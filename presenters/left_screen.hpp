#pragma once
// What a presenter that stays up after the run shows at the end: the text screen the
// editor left, and after an error trap the trap's lines below it, as a DOS prompt
// shows them after the program.

#include <span>
#include <string>

#include "screen/screen.hpp"

namespace lf {

Screen left_screen(const Screen& screen, std::span<const std::string> error_lines);

}  // namespace lf
