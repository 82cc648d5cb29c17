#pragma once
// The title a window or a terminal shows for the editor: its name, and the screen's
// note beside it in brackets.

#include <string>

#include "screen/screen.hpp"

namespace lf {

inline constexpr const char* program_title = "Leatherfist Character Editor";

inline std::string title_of(const Screen& screen) {
    std::string title = program_title;
    if (!screen.title_note().empty()) title += " (" + screen.title_note() + ")";
    return title;
}

}  // namespace lf
